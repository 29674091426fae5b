// The memory card of a hot-folder sitting, through the simulated volume
// provider: finding it (USB drives, the waiting windows, the folder on it)
// and its clean-up once its pictures are in the sitting.

#include "HotFolderTestSupport.h"

#include "app/Vorl2000Application.h"
#include "capture/FindPCCardWindow.h"
#include "foundation/RemovableVolumes.h"

#include "files/VolumeProviders.h"
#include "files/Volumes.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Window.h"

#include "support/CompanionPeer.h"
#include "support/FileDialogResponder.h"

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Identifiers are four characters long, so the two blanks in "ok  " belong to the code. A modal
// responder returns one of these as the item that ends the window.
constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kCancel = MakeOSType("canc");
constexpr IDType kFound = MakeOSType("foun");

std::string TextOf(const TTitledControl& control)
{
    CStr255_AC text;
    control.GetText(text);
    return text.ToUtf8();
}

// Adding the number moves the last character of the code on from '0': Button(3) is 'but3'. This
// holds for one digit; 10 would give the character after '9'.
IDType Button(int number)
{
    return MakeOSType("but0") + IDType(number);
}

// The volume provider, mount table, modifiers and card variables set up here live outside the
// fixture, so TearDown has to put each of them back or the next test starts with this one's card.
class CardImport : public hotfoldertest::HotFolderSitting {
protected:
    void SetUp() override
    {
        HotFolderSitting::SetUp();
        disk = filetest::Scratch("mnt/Work Disk");
        // Drive() derives a device letter from the size of this table, so adding or removing an
        // entry here shifts the devices of the simulated drives.
        fTable = {
            MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
            MountEntry { disk, "ext4", "/dev/sda2", "1111", "Work Disk", false },
        };
        SetMountTableForTesting(fTable);
        auto provider = std::make_unique<SimulatedVolumeProvider>();
        // The pointer has to be taken before the move below, which hands the provider over. From
        // then on sim only observes, and it must not be used once TearDown has replaced the
        // provider.
        sim = provider.get();
        sim->AddVolume({ "/", "/dev/vda1", "/b/vda1", false, false, "", {} });
        // Mount point and device repeat those of the mount table entry: the two describe the same
        // volumes and have to agree. Unlike the drives from Drive(), this one has "sata" as its
        // bus and false as its first flag.
        sim->AddVolume({ disk, "/dev/sda2", "/b/sda2", false, false, "sata", {} });
        SetVolumeProvider(std::move(provider));
        sittingPrefs = getMyStartSittingPrefs();
        sittingPrefs->useNewFindPCCardMethod = 1;
        input->kind = kInputKindFile;
        // A value no search has set, so a test can tell an untouched variable from a found card,
        // as the Cancel test does.
        gPCCardVRefNum = -99;
        gPCCardDirID = 0;
        // Starts each test with no modifier held; the hidden OK button depends on them.
        InjectModifiers(0);
    }

    void TearDown() override
    {
        // The responders capture locals of the test body by reference, and those are already
        // destroyed here.
        SetModalResponder(nullptr);
        SetVolumeProvider(nullptr);
        UseSystemMountTable();
        ClearInjectedModifiers();
        initializePCCardVariables();
        HotFolderSitting::TearDown();
    }

    // A USB drive (a card reader or stick) with that label, mounted now or,
    // with `later`, inserted to be mounted by the next search.
    std::string Drive(const std::string& label, bool later = false)
    {
        const std::string mountPoint = filetest::Scratch("mnt/" + label);
        // The letter comes from the table size before the new entry is added: with the two fixed
        // volumes, 'b' + 2 gives /dev/sdd1, the next drive /dev/sde1. None can collide with
        // /dev/sda2 of the disk.
        const std::string device = "/dev/sd" + std::string(1, char('b' + fTable.size())) + "1";
        // Mount point and ID are both built from the label, so labels must differ within one test.
        fTable.push_back(MountEntry { mountPoint, "vfat", device, "ID-" + label, label, false });
        // The mount table lists the drive at once, even with `later`; it is the provider that
        // holds it back until a search mounts it.
        SetMountTableForTesting(fTable);
        const ProvidedVolume volume { mountPoint, device, "/b" + device, true, false, "usb", {} };
        if (later)
            sim->InsertMedia(volume);
        else
            sim->AddVolume(volume);
        return mountPoint;
    }

    // Gives 0 if no volume is found for the path. That differs from the -99 of SetUp, so a failed
    // lookup doesn't match a card number that was left untouched.
    short RefNum(const std::string& mountPoint)
    {
        MountedVolume volume;
        return VolumeOfPath(mountPoint, volume) ? volume.vRefNum : short(0);
    }

    std::string HotFolderPath() const
    {
        std::string path;
        // The name is left empty on purpose: parID is the hot folder itself, so volume and parID
        // alone give its path, while the name in the handler's spec would be looked up inside it.
        FSSpecToPath(FSSpec { handler->GetHotFolderFSSpec().vRefNum, handler->GetHotFolderFSSpec().parID, {} }, path);
        return path;
    }

    std::string disk;
    std::vector<MountEntry> fTable;
    SimulatedVolumeProvider* sim { nullptr };
    tStartSittingPrefStruct* sittingPrefs { nullptr };
};

} // namespace

TEST_F(CardImport, SixDrivesOfferOnlyTheFirstFiveAndTakeTheChosenOne)
{
    std::vector<std::string> drives;
    for (int i = 1; i <= 6; ++i)
        drives.push_back(Drive("CARD" + std::to_string(i)));
    std::vector<std::pair<bool, std::string>> buttons;
    // Plays the operator: it runs while the window is up, and its return value is the button
    // pressed.
    SetModalResponder([&](TWindow* window) {
        EXPECT_EQ(window->GetIdentifier(), MakeOSType("usbd"));
        for (int number = 1; number <= 5; ++number) {
            auto* button = dynamic_cast<TButton*>(window->FindSubView(Button(number)));
            // A button that is missing or of another type is recorded as unusable with an empty
            // title, so the checks after the search report it instead of the responder crashing.
            buttons.emplace_back(button && button->IsViewEnabled() && !button->IsDimmed(),
                                 button ? TextOf(*button) : "");
        }
        return Button(3);
    });

    // The 3 is the result for a card found, not the number of the button: the waiting window with
    // a single drive returns 3 too, and Cancel returns 2.
    EXPECT_EQ(myNewCheckForPCCard(), 3);

    // Stops the test before the indexing below if the window was never posed; more than five
    // entries would mean it was posed again.
    ASSERT_EQ(buttons.size(), 5u);
    for (int number = 1; number <= 5; ++number) {
        EXPECT_TRUE(buttons[number - 1].first) << number;
        EXPECT_EQ(buttons[number - 1].second, "CARD" + std::to_string(number));
    }
    // Button 3 stands for the third drive, which is index 2.
    EXPECT_EQ(gPCCardVRefNum, RefNum(drives[2]));
}

TEST_F(CardImport, TwoDrivesDimTheOtherButtonsAndCancelStopsTheSearch)
{
    Drive("LEFT");
    Drive("RIGHT");
    std::vector<bool> usable;
    SetModalResponder([&](TWindow* window) {
        for (int number = 1; number <= 5; ++number) {
            auto* button = dynamic_cast<TButton*>(window->FindSubView(Button(number)));
            usable.push_back(button && button->IsViewEnabled() && !button->IsDimmed());
        }
        return kCancel;
    });

    EXPECT_EQ(myNewCheckForPCCard(), 2);
    // Checked before FindCamera runs, because a window posed by that second search would append
    // five more entries.
    EXPECT_EQ(usable, (std::vector<bool> { true, true, false, false, false }));
    EXPECT_EQ(gPCCardVRefNum, -99);
    EXPECT_EQ(handler->FindCamera(), -1); // the sitting start ends silently
}

TEST_F(CardImport, OneDriveIsTakenWithoutAWindowAndItsRootBecomesTheHotFolder)
{
    const std::string card = Drive("EOS_DIGITAL");
    int posed = 0;
    // Cancel would make FindCamera fail, so a window posed by mistake shows up in its result as
    // well as in the count.
    SetModalResponder([&](TWindow*) { ++posed; return kCancel; });
    vorltest::FileDialogResponder dialogs;

    EXPECT_EQ(handler->FindCamera(), 0);

    EXPECT_EQ(posed, 0);
    EXPECT_TRUE(dialogs.Records().empty());
    EXPECT_EQ(gPCCardVRefNum, RefNum(card));
    EXPECT_EQ(gPCCardName.ToUtf8(), "EOS_DIGITAL");
    EXPECT_EQ(handler->GetHotFolderFSSpec().vRefNum, RefNum(card));
    EXPECT_EQ(HotFolderPath(), card);
    // For the root of a volume the name in the spec is the volume's own name.
    EXPECT_EQ(filetest::Name(handler->GetHotFolderFSSpec().name), "EOS_DIGITAL");
}

TEST_F(CardImport, ADriveMountedWhileTheWindowWaitsEndsIt)
{
    std::string card;
    std::vector<IDType> posed;
    std::string volumeText;
    sittingPrefs->pcCardVolumeName = CStr31_AC("NIKON D5");
    SetModalResponder([&](TWindow* window) {
        posed.push_back(window->GetIdentifier());
        if (auto* text = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("volu"))))
            volumeText = TextOf(*text);
        EXPECT_FALSE(window->DoIdle(idleContinue)); // nothing mounted yet
        card = Drive("NIKON D5", true);
        // InsertMedia leaves the drive unmounted until the next search, so this idle both mounts
        // and finds it; true means that the window is finished.
        EXPECT_TRUE(window->DoIdle(idleContinue));
        return kCancel; // not used: the window ended itself
    });

    // The 3 shows that the idle's result won: the kCancel returned by the responder would have
    // given 2.
    EXPECT_EQ(myNewCheckForPCCard(), 3);

    EXPECT_EQ(posed, std::vector<IDType> { MakeOSType("pccd") });
    EXPECT_EQ(volumeText, "NIKON D5");
    EXPECT_EQ(gPCCardVRefNum, RefNum(card));
}

TEST_F(CardImport, CommandAndControlShowTheHiddenOKWhichLeadsToTheFolderDialog)
{
    const std::string chosen = filetest::Scratch("Chosen Card Folder");
    struct Case {
        UInt16 modifiers;
        bool shown;
    };
    std::vector<bool> shown;
    SetModalResponder([&](TWindow* window) {
        TView* ok = window->FindSubView(kOK);
        // OK shows for exactly Command and Control; a further Shift or Option hides it again. The
        // last row repeats the valid pair, which checks that the button comes back and leaves it
        // visible for the kOK returned below.
        for (const Case& c : { Case { 0, false }, Case { cmdKey | controlKey, true },
                               Case { cmdKey | controlKey | shiftKey, false }, Case { cmdKey | controlKey | optionKey, false },
                               Case { cmdKey, false }, Case { cmdKey | controlKey, true } }) {
            InjectModifiers(c.modifiers);
            // The button is compared after an idle, since that is where the window reacts to the
            // injected modifiers.
            window->DoIdle(idleContinue);
            EXPECT_EQ(ok && ok->IsShown(), c.shown) << c.modifiers;
            shown.push_back(ok && ok->IsShown());
        }
        return kOK;
    });
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(chosen);

    EXPECT_EQ(handler->FindCamera(), 0);

    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), filetest::ListText(4112, kChooseCardFolderPrompt));
    EXPECT_EQ(HotFolderPath(), chosen);
    // One entry for each row, so the waiting window was posed once.
    EXPECT_EQ(shown.size(), 6u);
}

TEST_F(CardImport, TheCardFolderFallsBackAndBrowseFoldersAlwaysAsks)
{
    // The old search: the window waits for a volume named as the preferences say.
    sittingPrefs->useNewFindPCCardMethod = 0;
    input->kind = kInputKindCamera;
    sittingPrefs->pcCardVolumeName = CStr31_AC("CARD");
    const std::string card = Drive("CARD");
    fs::create_directories(card + "/DCIM/100CANON");
    fs::create_directories(card + "/FORCED");
    const std::string other = filetest::Scratch("Other Folder");
    SetModalResponder([&](TWindow* window) {
        EXPECT_EQ(window->GetIdentifier(), MakeOSType("pcco"));
        // Ends the window as found only if its own idle reports the card; otherwise the Cancel
        // makes FindCamera fail in the loop below.
        return window->DoIdle(idleContinue) ? kFound : kCancel;
    });
    struct Case {
        const char* path;
        bool forcedExists;
        bool browse;
        std::string expected; // the hot folder
        bool asked;
    };
    // The order tried is path, then forced directory, then dialog. "CARD:DCIM:999NONE" doesn't
    // exist, so row three lands in FORCED; row four has no forced directory either and asks. In
    // the last row the path is valid, yet browseFolders still brings up the dialog.
    const Case cases[] = {
        { "CARD:DCIM:100CANON", true, false, card + "/DCIM/100CANON", false },
        { ":DCIM:100CANON", true, false, card + "/DCIM/100CANON", false },
        { "CARD:DCIM:999NONE", true, false, card + "/FORCED", false },
        { "CARD:DCIM:999NONE", false, false, other, true },
        { "CARD:DCIM:100CANON", true, true, other, true },
    };
    for (const Case& c : cases) {
        sittingPrefs->pathNameForPCCard = CStr255_AC(c.path);
        // 999999 plays a directory ID that leads nowhere.
        sittingPrefs->forcedPCCardDirID = c.forcedExists ? filetest::DirIDOf(card + "/FORCED") : 999999;
        sittingPrefs->browseFolders = c.browse;
        // A new responder for each row starts with no records and no leftover answer, so the count
        // below belongs to this row alone.
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(other);

        EXPECT_EQ(handler->FindCamera(), 0) << c.path;

        EXPECT_EQ(HotFolderPath(), c.expected) << c.path << " browse " << c.browse;
        EXPECT_EQ(dialogs.Records().size(), c.asked ? 1u : 0u) << c.path;
    }
    EXPECT_EQ(pathName2DirID(CStr255_AC("Work Disk:")), -1); // another volume

}

TEST_F(CardImport, DeletionTakesOnlyTheCopiedFilesAndUnmountsTheCardNotTheDisk)
{
    const std::string card = Drive("CARD");
    ASSERT_EQ(handler->FindCamera(), 0);
    copy->doSittingFolderCopy = 1;
    sittingPrefs->deleteImagesAfterCopying = 1;
    copy->unMountDiskAfterCopying = 1;
    for (const char* name : { "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0001.JPEG" })
        hotfoldertest::WriteBytes(card + "/" + name, 4096, 3);
    ASSERT_EQ(handler->ProcessFunction7(), 0);
    // IMG_0001.JPEG wasn't taken into the sitting, although its base name equals that of a copied
    // picture. The deletion must therefore go by the full name.
    ASSERT_EQ(hotfoldertest::Names(sitting), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    hotfoldertest::WriteBytes(card + "/IMG_0003.JPG", 4096, 4); // arrived after the load: never copied
    TVorl2000Application application;

    // The operator keeps the pictures: nothing goes, and the card stays
    // mounted without unMountDiskAfterCopying.
    copy->unMountDiskAfterCopying = 0;
    // Answer 2 keeps the pictures and answer 1, further down, deletes them. The answer has to be
    // queued before the call that raises the alert.
    alerts.QueueAnswer(2);
    application.DeletePCCardAndUnmount();
    // Three files from before the load and the late IMG_0003.JPG.
    EXPECT_EQ(hotfoldertest::Names(card).size(), 4u);
    EXPECT_TRUE(sim->UnmountedMountPoints().empty());

    copy->unMountDiskAfterCopying = 1;
    alerts.QueueAnswer(1);
    application.DeletePCCardAndUnmount();

    ASSERT_FALSE(alerts.Alerts().empty());
    EXPECT_EQ(alerts.Alerts().back().alertID, 1016);
    // The card's folder can still be read after the unmount, because the simulated volume is a
    // scratch directory. What remains are the two files that were not copied.
    EXPECT_EQ(hotfoldertest::Names(card), (std::vector<std::string> { "IMG_0001.JPEG", "IMG_0003.JPG" }));
    EXPECT_EQ(hotfoldertest::Names(sitting), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    EXPECT_EQ(sim->UnmountedMountPoints(), std::vector<std::string> { card });

    // The fixed disk is never unmounted, whatever the card number says.
    gPCCardVRefNum = RefNum(disk);
    gPCCardName = CStr255_AC("Work Disk");
    application.DeletePCCardAndUnmount();
    EXPECT_EQ(sim->UnmountedMountPoints(), std::vector<std::string> { card });
}

TEST_F(CardImport, TheUnmountingHotFolderCleansTheCardAfterTheLoadAndAfterAPoll)
{
    input->kind = kInputKindCamera;
    input->newUnmountCameraHotFolderMode = 1;
    copy->doSittingFolderCopy = 1;
    sittingPrefs->deleteImagesAfterCopying = 1;
    TVorl2000Application application;

    // The initial load: the copied pictures go and the card is unmounted.
    const std::string card = Drive("CARD");
    ASSERT_EQ(handler->FindCamera(), 0);
    hotfoldertest::WriteBytes(card + "/IMG_0001.JPG", 4096, 5);
    ASSERT_EQ(handler->ProcessFunction8(), 0);
    // The clean-up runs inside ProcessFunction7 here, without a call to DeletePCCardAndUnmount by
    // the test, so its alert needs an answer beforehand.
    alerts.QueueAnswer(1);
    ASSERT_EQ(handler->ProcessFunction7(), 0);
    EXPECT_EQ(hotfoldertest::Names(sitting), std::vector<std::string> { "IMG_0001.JPG" });
    EXPECT_EQ(sim->UnmountedMountPoints(), std::vector<std::string> { card });
    EXPECT_TRUE(hotfoldertest::Names(card).empty());

    // The next card: a poll that finds a new picture in its folders cleans
    // it up in the same way.
    const std::string next = Drive("CARD2");
    ASSERT_EQ(handler->FindCamera(), 0);
    // Runs while the card is still empty, so the picture written below is new to the poll.
    // ProcessFunction7 isn't called for this card, which leaves the clean-up to Check4NewFiles.
    ASSERT_EQ(handler->ProcessFunction8(), 0);
    // The picture comes within the second whose date the handler stored.
    fs::create_directories(next + "/DCIM");
    hotfoldertest::WriteBytes(next + "/DCIM/IMG_0002.JPG", 4096, 6);
    alerts.QueueAnswer(1);
    EXPECT_TRUE(vorltest::PumpUntil(
        [&] {
            handler->Check4NewFiles();
            // The first card stays in the list, so the second unmount makes the size 2. Polling
            // repeats until then, or fails after the time limit.
            return sim->UnmountedMountPoints().size() == 2;
        },
        5000));
    EXPECT_EQ(sim->UnmountedMountPoints(), (std::vector<std::string> { card, next }));
    EXPECT_EQ(hotfoldertest::Names(sitting), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    EXPECT_TRUE(hotfoldertest::Names(next + "/DCIM").empty());
}
