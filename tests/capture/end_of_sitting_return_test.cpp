// The return to the main window at the end of a hot-folder sitting: the
// deletion window comes first, and only when the operator goes on does the
// camera handler end its sitting (the hot folder's copied files, the list of
// saved files) and the card get unmounted; 'stop' keeps all of it.

#include "capture/HotFolderTestSupport.h"

#include "app/Vorl2000Application.h"
#include "foundation/RemovableVolumes.h"
#include "support/FrameworkResponders.h"

#include "files/VolumeProviders.h"
#include "files/Volumes.h"
#include "framework/Window.h"

namespace {

constexpr CommandNumber kReturnToMain = 1000;

class ReturnToMain : public hotfoldertest::HotFolderSitting {
protected:
    void SetUp() override
    {
        card = filetest::Scratch("mnt/EOS_DIGITAL");
        SetMountTableForTesting({
            MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
            MountEntry { card, "vfat", "/dev/sdb1", "AAAA-0001", "EOS_DIGITAL", false },
        });
        auto provider = std::make_unique<SimulatedVolumeProvider>();
        volumes = provider.get();
        volumes->AddVolume({ "/", "/dev/vda1", "/b/vda1", false, false, "", {} });
        volumes->AddVolume({ card, "/dev/sdb1", "/b/sdb1", true, false, "usb", { "flash_cf" } });
        SetVolumeProvider(std::move(provider));
        HotFolderSitting::SetUp();
        vorltest::UseTestResources();
        copy->doSittingFolderCopy = 1;
        input->deleteHotFolderOnReturnToMain = 1;
        for (const MountedVolume& volume : MountedVolumes())
            if (volume.mountPoint == card)
                gPCCardVRefNum = volume.vRefNum;
        gPCCardName = CStr255_AC("EOS_DIGITAL");
        SetModalResponder([this](TWindow*) {
            ++posed;
            return answer;
        });
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        HotFolderSitting::TearDown();
        SetVolumeProvider(nullptr);
        UseSystemMountTable();
        initializePCCardVariables();
    }

    std::string card;
    SimulatedVolumeProvider* volumes { nullptr };
    TVorl2000Application application;
    OSType answer = MakeOSType("main");
    int posed { 0 };
};

TEST_F(ReturnToMain, TheHotFoldersCopiedFilesGoOnlyWhenTheOperatorGoesOn)
{
    Drop("IMG_0001.JPG");
    Drop("IMG_0002.JPG");
    handler->Check4NewFiles();
    ASSERT_EQ(hotfoldertest::Names(sitting), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    ASSERT_EQ(handler->GetSavedFileList()->GetSize(), 2);

    answer = MakeOSType("stop");
    application.DoMenuCommand(kReturnToMain);
    EXPECT_EQ(posed, 1);
    EXPECT_EQ(hotfoldertest::Names(hot).size(), 2u);
    EXPECT_EQ(handler->GetSavedFileList()->GetSize(), 2);
    EXPECT_TRUE(handler->IsStartSitting());

    answer = MakeOSType("main");
    application.DoMenuCommand(kReturnToMain);
    EXPECT_EQ(posed, 2);
    EXPECT_TRUE(hotfoldertest::Names(hot).empty());
    EXPECT_EQ(handler->GetSavedFileList()->GetSize(), 0);
    EXPECT_EQ(hotfoldertest::Names(sitting).size(), 2u); // the images stay
    EXPECT_TRUE(volumes->UnmountedMountPoints().empty()); // a camera, no card
}

TEST_F(ReturnToMain, TheCardIsUnmountedOnceUnlessTheOperatorStays)
{
    input->kind = kInputKindFile;
    getMyStartSittingPrefs()->copyImagePref.unMountDiskAfterCopying = 1;
    Drop("IMG_0001.JPG");
    handler->Check4NewFiles();
    ASSERT_EQ(handler->GetNumberOfFiles(), 1);

    answer = MakeOSType("stop");
    application.DoMenuCommand(kReturnToMain);
    EXPECT_TRUE(volumes->UnmountedMountPoints().empty());

    answer = MakeOSType("main");
    application.DoMenuCommand(kReturnToMain);
    EXPECT_EQ(volumes->UnmountedMountPoints(), (std::vector<std::string> { card }));
}

} // namespace
