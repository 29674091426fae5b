// The first JPEG file of a folder, found by its name's extension.

#include "prefs/FirstJPEGFile.h"

#include "files/DirectoryIDs.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The folder's own ID goes into parID and the name stays empty, so the record stands for the
// folder itself.
FSSpec FolderRecord(const std::string& path)
{
    FSSpec fileSpec {};
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(path, &vRefNum, &dirID);
    fileSpec.vRefNum = vRefNum;
    fileSpec.parID = dirID;
    return fileSpec;
}

std::string Found(const std::string& folder)
{
    FSSpec file {};
    if (!getFirstJPEGFileInFolder(FolderRecord(folder), &file))
        return "none";
    // The name is a Pascal string: byte 0 holds the length and the characters start at byte 1.
    return std::string(reinterpret_cast<const char*>(file.name + 1), file.name[0]);
}

} // namespace

TEST(FirstJPEGFile, JpgAndJpegInAnyCaseAndNothingElse)
{
    const std::string folder = vorltest::TestRoot() + "/Logos";
    fs::create_directories(folder + "/x.jpg"); // a folder, however named
    EXPECT_EQ(Found(folder), "none");
    for (const char* name : { "c.jpe", ".hidden.jpg", "d.jpg.txt", "e" })
        std::ofstream(folder + "/" + name) << "x";
    EXPECT_EQ(Found(folder), "none");

    std::ofstream(folder + "/b.jpg") << "x";
    EXPECT_EQ(Found(folder), "b.jpg");
    std::ofstream(folder + "/a.JPEG") << "x";
    // a.JPEG was written after b.jpg and is still the one found, so the order of creation does not
    // decide.
    EXPECT_EQ(Found(folder), "a.JPEG");

    // Only the directory ID is replaced; the volume stays valid. The search must then return
    // false.
    FSSpec missing = FolderRecord(folder);
    missing.parID = 987654;
    FSSpec file {};
    EXPECT_FALSE(getFirstJPEGFileInFolder(missing, &file));
}
