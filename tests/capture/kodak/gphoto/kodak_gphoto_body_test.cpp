// The Kodak 4-series handler with the camera library's camera half over
// libgphoto2 for real: its "Directory Browse" camera over a folder stands
// for a Kodak body libgphoto2 drives (no Kodak professional body tethers
// through libgphoto2).

#include "capture/kodak/KodakTestPicture.h"

#include "capture/kodak/KodakCameraEvents.h"
#include "capture/kodak/TBaseKodakProCameraHandler.h"

#include "devices/GPhotoCamera.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "system/CodeFragments.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The single test drives a 4-series handler against a folder that libgphoto2 presents as a camera:
// a raw picture moved into the folder must be announced, counted, copied out and deleted, while a
// JPEG beside it stays. FileBytes reads whole files so that the copy can be compared with the
// original. The folder and device must be set up before FindCamera, and the handler must be gone
// before the device is taken away.
std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(KodakGPhotoBody, DirectoryBrowseStandsForABody)
{
    // Another test in the same program may have registered a simulated lookup.
    for (auto& [name, symbols] : KodakCodeFragments())
        RegisterCodeFragment(name, kPowerPCCFragArch, symbols);
    vorltest::RecordingAlertPresenter presenter;
    const std::string sitting = vorltest::TestRoot() + "/sitting";
    const std::string body = vorltest::TestRoot() + "/body";
    for (const std::string& path : { sitting, body }) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ForgetGPhotoDirectoryCamerasForTesting();
    AddGPhotoDirectoryCameraForTesting(body);
    SetCameraDeviceForTesting(GPhotoCameraDevice());
    // These flags belong to the program, not to a handler, and could still be set from an earlier
    // test.
    TBaseKodakProCameraHandler::resetKPDCCheckFolderContent();
    gFolderContentChanged = false;
    std::ofstream(body + "/IMG_0002.JPG") << "a JPEG";

    {
        TKodakPro4SLRCameraHandler handler;
        ASSERT_EQ(handler.FindCamera(), 0);

        // The picture turns up in the body's memory: announced (9 then 4),
        // counted, copied out whole and deleted there; the JPEG stays.
        const std::string made = kodaktest::WriteKodakDNG("gphoto", 160, 200);
        const std::vector<unsigned char> original = FileBytes(made);
        // A rename brings the picture into the folder whole, so it can't be found half written.
        fs::rename(made, body + "/IMG_0001.dcr");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The announcement comes from another thread; the loop ends as soon as it arrives and
        // gives up after ten seconds.
        while (!gFolderContentChanged.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(gFolderContentChanged.load());
        EXPECT_EQ(handler.CheckFor760MemoryBuffer(), 1);

        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        ASSERT_EQ(DirIDOfPath(sitting, &vRefNum, &dirID), noErr);
        const std::string name = "DCS0001.DCR";
        Str255 macName {};
        // A Pascal string has its length in the first byte, here 11, and no closing zero.
        macName[0] = static_cast<unsigned char>(name.size());
        std::memcpy(macName + 1, name.data(), name.size());
        FSSpec destination {};
        FSMakeFSSpec(vRefNum, dirID, macName, &destination);
        EXPECT_TRUE(handler.CopyImageToFolder(&destination));
        EXPECT_EQ(FileBytes(sitting + "/DCS0001.DCR"), original);
        EXPECT_FALSE(fs::exists(body + "/IMG_0001.dcr"));
        EXPECT_TRUE(fs::exists(body + "/IMG_0002.JPG"));
        EXPECT_EQ(handler.CheckFor760MemoryBuffer(), 0);
        EXPECT_TRUE(presenter.Messages().empty());
    }
    // The inner block has ended, so the handler was destroyed while its device was still there.
    SetCameraDeviceForTesting(nullptr);
    ForgetGPhotoDirectoryCamerasForTesting();
}

} // namespace
