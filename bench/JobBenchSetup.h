#pragma once
// What the job writers' benchmarks share: a sitting of JPEG-framed files of
// incompressible data (the copies move every byte) listed by the current
// input handler, and the spooler's folders (images, print jobs, unknown
// jobs) set in the print server's preferences, with a folder for the peer's
// copies beside them; printer type 9.

#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "prefs/CurrentPrinter.h"
#include "printers/PrintServerPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace bench {

// The folder id of the folder at `path`.
inline long DirIDOf(const std::string& path)
{
    FSSpec itemSpec {};
    PathToFSSpec(path, &itemSpec);
    return GetFolderDirID(itemSpec);
}

struct SpoolerSitting {
    std::string sitting, images, jobs, unknown, peer;
    // The sitting's files, IMG_1001.JPG on.
    std::vector<std::string> files;

    // Below `root`; `count` files of `bytes` bytes from the noise of `seed`,
    // added to `handler`, which becomes the current input handler.
    void Make(const std::string& root, TVORLFileHandler& handler, int count, std::size_t bytes, unsigned seed)
    {
        sitting = root + "/Sitting";
        images = root + "/Spooler/IMAGES FOLDER \xC6\x92";
        jobs = root + "/Spooler/PRINT JOBS FOLDER \xC6\x92";
        unknown = root + "/Spooler/UNKNOWN JOBS FOLDER \xC6\x92";
        peer = root + "/Peer";
        for (const std::string& folder : { sitting, images, jobs, unknown, peer })
            std::filesystem::create_directories(folder);
        std::minstd_rand noise(seed);
        std::vector<char> data(bytes);
        setCurrentInputHandler(&handler);
        for (int k = 1; k <= count; ++k) {
            for (char& b : data)
                b = char(noise());
            data[0] = char(0xFF), data[1] = char(0xD8);
            const std::string path = sitting + "/IMG_" + std::to_string(1000 + k) + ".JPG";
            std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
            files.push_back(path);
            FSSpec file {};
            PathToFSSpec(path, &file);
            handler.AddFileToList(file);
        }
        FSSpec spooler {};
        PathToFSSpec(root + "/Spooler", &spooler);
        tPrintServerPrefs* prefs = getMyPrintServerPrefs();
        prefs->spoolerVRefNum = prefs->imagesVRefNum = prefs->jobsVRefNum = prefs->unknownJobsVRefNum = spooler.vRefNum;
        prefs->spoolerDirID = DirIDOf(root + "/Spooler");
        prefs->imagesDirID = DirIDOf(images);
        prefs->jobsDirID = DirIDOf(jobs);
        prefs->unknownJobsDirID = DirIDOf(unknown);
        setMyPrinterType(9);
    }
};

} // namespace bench
