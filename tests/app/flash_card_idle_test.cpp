// The flash-card write that waits for its card: the idle work copies the
// flash folder onto the first USB stick that appears and unmounts it.
// Sticks are folders of the test mounted through the simulated volume
// provider.

#include "app/Vorl2000Application.h"

#include "foundation/RemovableVolumes.h"

#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include "files/VolumeProviders.h"
#include "files/Volumes.h"
#include "framework/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// A provider whose unmounts fail as a busy volume's do.
class BusyVolumes : public SimulatedVolumeProvider {
public:
    // Fails for whatever volume it is asked to unmount and does not pass the call on to the
    // simulated provider.
    OSErr Unmount(const ProvidedVolume&) override { return fBsyErr; }
};

// Lists folders as well as files, so a folder "sub" holding b.jpg gives both "sub" and
// "sub/b.jpg". Sorting makes the result comparable, since iteration order is not fixed.
Names Tree(const std::string& folder)
{
    Names names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

class FlashCardIdle : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        disk = Folder("mnt/Work Disk");
        // The test's own table stands in for the system's, so the disks really mounted on the
        // machine do not affect the result. It is kept in a member because UseProvider may add a
        // stick to it.
        fTable = {
            MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
            MountEntry { disk, "ext4", "/dev/sda2", "1111", "Work Disk", false },
        };
        SetMountTableForTesting(fTable);
        staging = vorltest::TestApplicationFolder() + "/VORL MISCELLANEOUS FOLDER \xC6\x92/Flash Card Folder \xC6\x92";
        fs::create_directories(staging + "/sub");
        vorltest::WriteFileBytes(staging + "/a.jpg", { 1, 2 });
        // Present in the source but absent from the trees expected on the stick, so the copy has
        // to skip it.
        vorltest::WriteFileBytes(staging + "/.DS_Store", { 3 });
        vorltest::WriteFileBytes(staging + "/sub/b.jpg", { 4 });
    }
    void TearDown() override
    {
        // Provider and mount table are process-wide settings, so both are reset for whatever test
        // runs next.
        SetVolumeProvider(nullptr);
        UseSystemMountTable();
        vorltest::StopApplication(fApp);
    }

    std::string Folder(const std::string& name)
    {
        const std::string path = vorltest::TestRoot() + "/" + name;
        fs::create_directories(path);
        // Symbolic links are resolved, so the same text serves in the mount table, in the provider
        // and in the expected unmounts.
        return fs::canonical(path).string();
    }
    // The provider knows the fixed disks and, when `stick`, a USB stick
    // (removable drive volume, kind 101) mounted on a folder of the test.
    template <class Provider = SimulatedVolumeProvider>
    Provider* UseProvider(bool stick)
    {
        auto provider = std::make_unique<Provider>();
        // The raw pointer is taken before ownership moves to SetVolumeProvider. It is good for
        // queries until TearDown replaces the provider.
        Provider* used = provider.get();
        provider->AddVolume({ "/", "/dev/vda1", "/b/vda1", false, false, "", {} });
        provider->AddVolume({ disk, "/dev/sda2", "/b/sda2", false, false, "sata", {} });
        if (stick) {
            stickFolder = Folder("mnt/STICK");
            // The stick has to appear in both the mount table and the provider, under the same
            // mount point and device, so that the two descriptions agree.
            fTable.push_back(MountEntry { stickFolder, "vfat", "/dev/sdb1", "ID-STICK", "STICK", false });
            SetMountTableForTesting(fTable);
            provider->AddVolume({ stickFolder, "/dev/sdb1", "/b/dev/sdb1", true, false, "usb", {} });
        }
        SetVolumeProvider(std::move(provider));
        return used;
    }

    vorltest::RecordingAlertPresenter alerts;
    std::unique_ptr<TVorl2000Application> fApp;
    // stickFolder stays empty unless UseProvider is called with true.
    std::string disk, staging, stickFolder;

private:
    std::vector<MountEntry> fTable;
};

TEST_F(FlashCardIdle, WithoutAStickTheWriteWaitsAndTheFixedDiskIsLeftAlone)
{
    SimulatedVolumeProvider* provider = UseProvider(false);
    // Set directly, so the test begins with a write already waiting.
    fApp->fFlashWritePending = true;
    fApp->DoIdle(idleContinue);
    // The flag stays set, which leaves the write to a later idle call.
    EXPECT_TRUE(fApp->fFlashWritePending);
    EXPECT_TRUE(provider->UnmountedMountPoints().empty());
    EXPECT_TRUE(Tree(disk).empty());
    EXPECT_TRUE(alerts.Messages().empty());
}

TEST_F(FlashCardIdle, TheStickGetsTheFlashFolderAndIsUnmounted)
{
    SimulatedVolumeProvider* provider = UseProvider(true);
    fApp->fFlashWritePending = true;
    // A single idle call finds the stick, copies, unmounts and clears the flag.
    fApp->DoIdle(idleContinue);
    EXPECT_FALSE(fApp->fFlashWritePending);
    EXPECT_EQ(Tree(stickFolder), (Names { "a.jpg", "sub", "sub/b.jpg" }));
    EXPECT_EQ(vorltest::ReadFileBytes(stickFolder + "/sub/b.jpg"), std::vector<unsigned char> { 4 });
    EXPECT_EQ(provider->UnmountedMountPoints(), Names { stickFolder });
    EXPECT_TRUE(alerts.Messages().empty());

    // Nothing is pending any more.
    fApp->DoIdle(idleContinue);
    // A count still at 1 shows that the second idle call did not unmount again.
    EXPECT_EQ(provider->UnmountedMountPoints().size(), 1u);
}

TEST_F(FlashCardIdle, AStickThatCannotBeUnmountedIsTold)
{
    UseProvider<BusyVolumes>(true);
    fApp->fFlashWritePending = true;
    fApp->DoIdle(idleContinue);
    // The flag is cleared even though the unmount failed, and the files are already on the stick:
    // the failure is told, not retried.
    EXPECT_FALSE(fApp->fFlashWritePending);
    EXPECT_EQ(Tree(stickFolder), (Names { "a.jpg", "sub", "sub/b.jpg" }));
    EXPECT_EQ(alerts.Messages(), Names { "An Error Occured while trying to unmount the Floppy Disk or Flash Drive volume" });
}

} // namespace
