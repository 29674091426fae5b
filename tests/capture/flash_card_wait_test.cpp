// Waiting for a flash card to write to, through the simulated volume
// provider: a fixed disk, and USB sticks mounted as the test goes.

#include "capture/FindFlashCardWindow.h"

#include "app/ViewClassRegistration.h"
#include "sittings/OutputMediaPrefs.h"

#include "files/VolumeProviders.h"
#include "files/Volumes.h"
#include "framework/Controls.h"
#include "framework/Events.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kCancel = MakeOSType("canc");

class FlashCardWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        disk = Folder("mnt/Work Disk");
        fTable = {
            MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
            MountEntry { disk, "ext4", "/dev/sda2", "1111", "Work Disk", false },
        };
        SetMountTableForTesting(fTable);
        auto provider = std::make_unique<SimulatedVolumeProvider>();
        sim = provider.get();
        sim->AddVolume({ "/", "/dev/vda1", "/b/vda1", false, false, "", {} });
        sim->AddVolume({ disk, "/dev/sda2", "/b/sda2", false, false, "sata", {} });
        SetVolumeProvider(std::move(provider));
        setMyFlashCardWritePrefsToFactoryDefaults(getMyFlashCardWritePrefs());
        InjectModifiers(0);
    }

    void TearDown() override
    {
        SetModalResponder(nullptr);
        SetVolumeProvider(nullptr);
        UseSystemMountTable();
        InjectModifiers(0);
    }

    std::string Folder(const std::string& name)
    {
        const std::string path = vorltest::TestRoot() + "/" + name;
        std::filesystem::create_directories(path);
        return std::filesystem::canonical(path).string();
    }

    // Mounts a USB stick (removable drive volume, kind 101).
    std::string MountStick(const std::string& label, const std::string& device)
    {
        const std::string mountPoint = Folder("mnt/" + label);
        // The volumes unmounted meanwhile have left the table.
        std::erase_if(fTable, [this](const MountEntry& e) { return WasUnmounted(e.mountPoint); });
        fTable.push_back(MountEntry { mountPoint, "vfat", device, "ID-" + label, label, false });
        SetMountTableForTesting(fTable);
        sim->AddVolume({ mountPoint, device, "/b" + device, true, false, "usb", {} });
        return mountPoint;
    }

    short RefNum(const std::string& mountPoint)
    {
        for (const MountedVolume& v : MountedVolumes())
            if (v.mountPoint == mountPoint)
                return v.vRefNum;
        return 0;
    }

    bool WasUnmounted(const std::string& mountPoint) const
    {
        for (const std::string& m : sim->UnmountedMountPoints())
            if (m == mountPoint)
                return true;
        return false;
    }

    static std::string Name(const unsigned char (&name)[256])
    {
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    }

    std::string disk;
    std::vector<MountEntry> fTable;
    SimulatedVolumeProvider* sim { nullptr };
    vorltest::RecordingAlertPresenter alerts;
};

} // namespace

TEST_F(FlashCardWait, AMountedStickIsOfferedAndTakenWithTheFirstItem)
{
    const std::string stick = MountStick("STICK", "/dev/sdb1");
    int posed = 0;
    SetModalResponder([&](TWindow*) { ++posed; return kCancel; });
    alerts.QueueAnswer(1);
    unsigned char name[256] = { 0 };
    short vRefNum = 0;

    EXPECT_EQ(myCheckForFlashCard(kRemovableMassStorageType, name, &vRefNum), 3);

    EXPECT_EQ(Name(name), "STICK");
    EXPECT_EQ(vRefNum, RefNum(stick));
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, kFlashCardFoundAlert);
    EXPECT_EQ(alerts.Alerts()[0].params[0], "STICK");
    EXPECT_EQ(posed, 0);
    EXPECT_TRUE(sim->UnmountedMountPoints().empty());
}

TEST_F(FlashCardWait, AnotherAnswerUnmountsTheStickAndWaitsForTheNextOne)
{
    const std::string first = MountStick("OLD STICK", "/dev/sdb1");
    std::string second;
    std::vector<IDType> seen;
    SetModalResponder([&](TWindow* window) {
        seen.push_back(window->GetIdentifier());
        // Nothing of the kind is mounted yet: the window goes on waiting.
        EXPECT_FALSE(window->DoIdle(idleContinue));
        second = MountStick("NEW STICK", "/dev/sdc1");
        EXPECT_TRUE(window->DoIdle(idleContinue));
        return kCancel; // not used: the window ended itself
    });
    alerts.QueueAnswer(2);
    unsigned char name[256] = { 0 };
    short vRefNum = 0;

    EXPECT_EQ(myCheckForFlashCard(kRemovableMassStorageType, name, &vRefNum), 3);

    EXPECT_TRUE(WasUnmounted(first));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(Name(name), "NEW STICK");
    EXPECT_EQ(vRefNum, RefNum(second));
    EXPECT_FALSE(WasUnmounted(disk));
}

TEST_F(FlashCardWait, TheDebugMethodUnmountsTheRemovableVolumesAndEndsOnANewlyCountedOne)
{
    // A disc in a removable drive: not of the kind searched, so not offered.
    const std::string disc = Folder("mnt/DISC");
    fTable.push_back(MountEntry { disc, "iso9660", "/dev/sr0", "2026-01-01", "DISC", true });
    SetMountTableForTesting(fTable);
    sim->AddVolume({ disc, "/dev/sr0", "/b/sr0", true, true, "ata", { "optical_cd" } });
    getMyFlashCardWritePrefs()->useDebugMethod = 1;
    std::string reader;
    SetModalResponder([&](TWindow* window) {
        // The disc went when the window opened; the fixed disk stayed.
        EXPECT_TRUE(WasUnmounted(disc));
        EXPECT_FALSE(window->DoIdle(idleContinue));
        reader = MountStick("CARD READER", "/dev/sdd1");
        EXPECT_TRUE(window->DoIdle(idleContinue));
        return kCancel; // not used: the window ended itself
    });
    unsigned char name[256] = { 0 };
    short vRefNum = 0;

    EXPECT_EQ(myCheckForFlashCard(kRemovableMassStorageType, name, &vRefNum), 3);

    EXPECT_TRUE(alerts.Alerts().empty());
    EXPECT_EQ(vRefNum, RefNum(reader));
    EXPECT_EQ(Name(name), "CARD READER");
    EXPECT_FALSE(WasUnmounted(disk));
    EXPECT_FALSE(WasUnmounted("/"));
}

TEST_F(FlashCardWait, TheHiddenOKButtonShowsOnlyWithCommandAndControl)
{
    struct Case {
        UInt16 modifiers;
        bool shown;
    };
    const Case cases[] = {
        { 0, false },
        { cmdKey, false },
        { controlKey, false },
        { cmdKey | controlKey, true },
        { cmdKey | controlKey | shiftKey, false },
        { cmdKey | controlKey | optionKey, false },
    };
    SetModalResponder([&](TWindow* window) {
        TView* ok = window->FindSubView(kOK);
        EXPECT_NE(ok, nullptr);
        if (!ok)
            return kCancel;
        for (const Case& c : cases) {
            InjectModifiers(c.modifiers);
            window->DoIdle(idleContinue);
            EXPECT_EQ(ok->IsShown(), c.shown) << c.modifiers;
        }
        InjectModifiers(cmdKey | controlKey);
        window->DoIdle(idleContinue);
        window->DoEvent(mButtonHit, ok, nullptr);
        return kCancel; // not used: the button ended the window
    });
    unsigned char name[256] = { 0 };
    short vRefNum = 0;

    EXPECT_EQ(myCheckForFlashCard(kRemovableMassStorageType, name, &vRefNum), 1);
    EXPECT_TRUE(alerts.Alerts().empty());
    EXPECT_EQ(vRefNum, -99);
}

TEST_F(FlashCardWait, CancelAnswersTwo)
{
    SetModalResponder([&](TWindow* window) {
        window->DoEvent(mButtonHit, window->FindSubView(kCancel), nullptr);
        return kOK; // not used: the button ended the window
    });
    unsigned char name[256] = { 0 };
    short vRefNum = 0;
    EXPECT_EQ(myCheckForFlashCard(kRemovableMassStorageType, name, &vRefNum), 2);
    EXPECT_EQ(name[0], 0);

    // Cancelled from outside (the window closed without a button).
    SetModalResponder([&](TWindow*) { return kNoIdentifier; });
    EXPECT_EQ(myCheckForFlashCard(kRemovableMassStorageType, name, &vRefNum), 2);
    EXPECT_TRUE(sim->UnmountedMountPoints().empty());
}
