// The barcode-card import of the hot-folder handler: the preparation before
// the card is searched, the hand-over to the barcode companion and the wait
// for its report, the waiting windows, and the card's clean-up that deletes
// only the card files whose copies reached the sitting folder.

#include "HotFolderTestSupport.h"

#include "app/Vorl2000Application.h"
#include "capture/BarcodeCardImport.h"
#include "foundation/AppFolders.h"
#include "foundation/RemovableVolumes.h"

#include "files/VolumeProviders.h"
#include "files/Volumes.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Window.h"

#include "support/CompanionPeer.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;
using vorltest::CompanionPeer;

// The identifiers are four characters long, so the two spaces belong to 'ok  '.
constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kCancel = MakeOSType("canc");
constexpr IDType kReport = MakeOSType("but1");

// Shared between the tests and the import: the import gets pointers to the two flags, its
// preparation resets them, and the test's modal responder sets them as an arriving report would.
short sDone = 0;
bool sAborted = false;
int sFinalSteps = 0;
// What the application's last step does in these tests: copies the temp
// folder's pictures into the sitting folder.
std::string sTempPath;
std::string sSittingPath;

// Counts its calls and copies only names ending in ".JPG", in capitals. copy_file throws if the
// target exists, so the sitting folder must be emptied before the step runs a second time.
short FinalStep()
{
    ++sFinalSteps;
    for (const auto& entry : fs::directory_iterator(sTempPath))
        if (entry.path().extension() == ".JPG")
            fs::copy_file(entry.path(), sSittingPath + "/Matched_" + entry.path().filename().string());
    return 0;
}

// The texts of the 1001 alerts, oldest first, each joined from its two parameters. The presenter
// keeps its alerts for the whole test, so later checks compare with an earlier count or look at
// the last text.
std::vector<std::string> MessagesOf(const vorltest::RecordingAlertPresenter& alerts)
{
    std::vector<std::string> texts;
    for (const auto& call : alerts.Alerts())
        if (call.alertID == 1001)
            texts.push_back(call.params[0] + call.params[1]);
    return texts;
}

// The numbers of all alerts in the order they were raised, questions and messages alike.
std::vector<short> AlertIDsOf(const vorltest::RecordingAlertPresenter& alerts)
{
    std::vector<short> ids;
    for (const auto& call : alerts.Alerts())
        ids.push_back(call.alertID);
    return ids;
}

// Turns the hot-folder sitting into a barcode import: file input, folder naming 5, an application
// folder of its own, and connections to the flags and the final step above.
class BarcodeCardImport : public hotfoldertest::HotFolderSitting {
protected:
    void SetUp() override
    {
        HotFolderSitting::SetUp();
        vorltest::UseUniqueBusNames();
        const std::string app = filetest::Scratch("Application");
        const FSSpec appFolder = filetest::FolderSpec(app);
        // The application folder is global, so the old values are kept and put back in TearDown.
        fSavedVRefNum = appvRefNum;
        fSavedDirID = appDirID;
        appvRefNum = appFolder.vRefNum;
        appDirID = appFolder.parID;
        // Only the path is set here; a test that needs the folder creates it.
        temp = app + "/VORL TEMP FOLDER";
        // The base fixture chose the camera kind. The import takes place only with the file kind
        // together with folder naming 5; with either one different, ProcessFunction1 answers 0
        // without asking.
        input->kind = kInputKindFile;
        getMyStartSittingPrefs()->folderCreationStringOrder = 5;
        // The flags start at values a fresh import would not have, so a test can see that the
        // preparation resets them.
        sDone = 7;
        sAborted = true;
        sFinalSteps = 0;
        sTempPath = temp;
        sSittingPath = sitting;
        setBarcodeImportConnections({ &sDone, &sAborted, FinalStep });
    }
    void TearDown() override
    {
        // The responders capture local variables of the test body by reference, and those are gone
        // by now.
        SetModalResponder(nullptr);
        setBarcodeImportConnections({});
        appvRefNum = fSavedVRefNum;
        appDirID = fSavedDirID;
        // The base comes last because it destroys the handler.
        HotFolderSitting::TearDown();
    }

    // "Vorl-Barcode.app" in the application folder: its executable writes
    // the path it was started with into `launched`.
    void InstallCompanion()
    {
        const std::string bundle = vorltest::TestRoot() + "/Application/Vorl-Barcode.app";
        launched = vorltest::TestRoot() + "/barcode-launched.txt";
        // The file's presence is the sign that the companion ran, so one left from earlier must
        // go.
        fs::remove(launched);
        fs::create_directories(bundle);
        // The script writes to a ".part" file and then renames it. A test waiting for `launched`
        // to appear can therefore never read a half-written path.
        const std::string script = "#!/bin/sh\nprintf '%s' \"$1\" > \"" + launched + ".part\" && mv \"" + launched
            + ".part\" \"" + launched + "\"\n";
        vorltest::WriteFileBytes(bundle + "/Vorl-Barcode", std::vector<unsigned char>(script.begin(), script.end()));
        ::chmod((bundle + "/Vorl-Barcode").c_str(), 0755);
    }

    std::string temp;
    std::string launched;
    short fSavedVRefNum { 0 };
    long fSavedDirID { 0 };
};

} // namespace

TEST_F(BarcodeCardImport, ThePreparationEmptiesTheTempFolderAndAsksInWindow8001)
{
    fs::create_directories(temp);
    hotfoldertest::WriteBytes(temp + "/old.JPG", 100, 1);
    hotfoldertest::WriteBytes(temp + "/.hidden", 10, 1);
    hotfoldertest::WriteBytes(temp + "/BarcodeMatchedList.txt", 10, 1);
    std::vector<TWindow*> posed;
    // Used up from the front: the first window is answered with OK, the second is cancelled. There
    // is no third answer, so no further window may be posed.
    std::vector<IDType> answers { kOK, kCancel };
    SetModalResponder([&](TWindow* window) {
        posed.push_back(window);
        EXPECT_NE(dynamic_cast<TCheck4AppleEventsWindow*>(window), nullptr);
        EXPECT_EQ(window->GetIdentifier(), MakeOSType("bcst"));
        const IDType answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });

    EXPECT_EQ(handler->ProcessFunction1(), 0);
    EXPECT_TRUE(fs::is_directory(temp));
    // is_empty counts dot-files, which Names would leave out, so ".hidden" has to be gone too.
    EXPECT_TRUE(fs::is_empty(temp));
    EXPECT_EQ(sDone, 0);
    EXPECT_FALSE(sAborted);
    EXPECT_EQ(handler->ProcessFunction1(), -1); // cancelled
    EXPECT_EQ(posed.size(), 2u);
    EXPECT_TRUE(MessagesOf(alerts).empty());

    // Another folder naming, or the camera kind, is not the import.
    getMyStartSittingPrefs()->folderCreationStringOrder = 3;
    // Answers 0, so the load may go on, but no window is posed: the count below is still 2.
    EXPECT_EQ(handler->ProcessFunction1(), 0);
    getMyStartSittingPrefs()->folderCreationStringOrder = 5;
    input->kind = kInputKindCamera;
    EXPECT_EQ(handler->ProcessFunction1(), 0);
    EXPECT_EQ(posed.size(), 2u);
}

TEST_F(BarcodeCardImport, ARunningCompanionOrAMissingConnectionRefusesTheStart)
{
    int posed = 0;
    SetModalResponder([&](TWindow*) { ++posed; return kOK; });
    {
        // The peer holds the companion's name only inside this block, so the first refusal is due
        // to the running companion.
        CompanionPeer barcode("Vorl-Barcode");
        ASSERT_TRUE(barcode.OwnsName());
        EXPECT_EQ(handler->ProcessFunction1(), -1);
    }
    EXPECT_EQ(MessagesOf(alerts), std::vector<std::string> { "Barcode App is running; please quit it!" });
    // With the peer gone, the missing connections alone cause the second refusal. Neither refusal
    // gets as far as posing the start window.
    setBarcodeImportConnections({});
    EXPECT_EQ(handler->ProcessFunction1(), -1);
    EXPECT_EQ(posed, 0);
}

TEST_F(BarcodeCardImport, AnEmptyTempFolderOrNoCompanionEndsTheLoadWithItsMessage)
{
    fs::create_directories(temp);
    SetModalResponder([&](TWindow*) { return kReport; });
    // A completed import answers -1 as well, so it is the message and the count of final steps
    // that show the load ended early.
    EXPECT_EQ(handler->ProcessFunction7(), -1);
    // With one picture present the empty-folder check passes, and the missing companion becomes
    // the reason to stop.
    hotfoldertest::WriteBytes(temp + "/IMG_0001.JPG", 100, 1);
    fs::remove_all(vorltest::TestApplicationFolder() + "/Vorl-Barcode.app");
    EXPECT_EQ(handler->ProcessFunction7(), -1);
    EXPECT_EQ(MessagesOf(alerts),
              (std::vector<std::string> { "No Images Found on this PC-Card!!!\r\rPlease make sure You are using the "
                                          "Correct Combination of PC-Card and Zebex Barcode Unit?",
                                          "Could not find Barcode App!" }));
    EXPECT_EQ(sFinalSteps, 0);
    EXPECT_TRUE(handler->IsLoadDone());
}

TEST_F(BarcodeCardImport, TheCompanionGetsTheTempFolderAndItsReportEndsTheWait)
{
    fs::create_directories(temp);
    hotfoldertest::WriteBytes(temp + "/IMG_0001.JPG", 300, 1);
    hotfoldertest::WriteBytes(temp + "/IMG_0002.JPG", 300, 2);
    InstallCompanion();
    // One display of known size, so that the frame of the wait window can be compared with it
    // below.
    SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 768, 1024) }; });

    struct Case {
        bool aborted;
        int finalSteps;
        std::vector<std::string> listed;
    };
    // The same hand-over with both kinds of report: a finished one runs the final step once and
    // lists its two copies, an aborted one runs nothing and lists nothing.
    for (const Case& c : { Case { false, 1, { "Matched_IMG_0001.JPG", "Matched_IMG_0002.JPG" } },
                           Case { true, 0, {} } }) {
        SCOPED_TRACE(c.aborted);
        // The final step cannot copy over existing files, and leftovers would also be listed.
        for (const auto& entry : fs::directory_iterator(sitting))
            fs::remove(entry.path());
        sFinalSteps = 0;
        sDone = 0;
        setCheckForNewFiles(true);
        // A file left by the first case would satisfy the wait below before the companion had run.
        fs::remove(launched);
        std::vector<CLongRect_AC> frames;
        SetModalResponder([&](TWindow* window) {
            EXPECT_EQ(window->GetIdentifier(), MakeOSType("bcwd"));
            frames.push_back(window->GetFrame());
            // The report's handling: the flags, then 'but1'.
            sDone = c.aborted ? 0 : 1;
            sAborted = c.aborted;
            window->Dismiss(kReport);
            // The window has already been dismissed with 'but1', and that answer stands; the value
            // returned here does not replace it.
            return kCancel;
        });
        EXPECT_EQ(handler->ProcessFunction7(), -1);

        // The companion was started with the temp folder.
        ASSERT_TRUE(vorltest::PumpUntil([&] { return fs::exists(launched); }));
        const std::vector<unsigned char> argument = vorltest::ReadFileBytes(launched);
        EXPECT_EQ(std::string(argument.begin(), argument.end()), temp);
        EXPECT_EQ(frames, std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 768, 1024) });
        EXPECT_EQ(sFinalSteps, c.finalSteps);
        EXPECT_EQ(Listed(), c.listed); // the sitting folder's pictures, each once
        EXPECT_EQ(handler->GetDummyFileList()->GetSize(), 0);
        // The search for new files is off after a finished import and still on after an aborted
        // one.
        EXPECT_EQ(getCheckForNewFiles(), c.aborted);
        EXPECT_EQ(filetest::Name(handler->GetHotFolderFSSpec().name), "Hot Folder"); // restored
        // Empties the list so that the next case does not see these pictures.
        handler->ClearFileList();
    }
    SetDisplayProvider(nullptr);
    EXPECT_TRUE(MessagesOf(alerts).empty());
}

TEST_F(BarcodeCardImport, TheWaitWindowEndsOnlyWithTheReportWhileTheStartWindowEndsWithOK)
{
    TWindow* wait = makeWindowOfView(kBarcodeWaitWindowID);
    TWindow* start = makeWindowOfView(kBarcodeStartWindowID);
    ASSERT_NE(dynamic_cast<TCheck4AppleEventsWindow*>(wait), nullptr);
    ASSERT_NE(dynamic_cast<TCheck4AppleEventsWindow*>(start), nullptr);
    // Presses a button by sending its hit event to the window, so the window's own handling
    // decides whether it closes.
    const auto press = [](TWindow* window, IDType id) {
        auto* button = dynamic_cast<TButton*>(window->FindSubView(id));
        ASSERT_NE(button, nullptr);
        window->DoEvent(mButtonHit, button, nullptr);
    };
    // Returns kCancel for both windows, so the expected answers can only come from the buttons
    // pressed here.
    SetModalResponder([&](TWindow* window) {
        press(window, kOK);
        if (window == wait) {
            EXPECT_TRUE(window->IsPosing()); // 'ok  ' only brings the companion forward
            press(window, kReport);
        }
        return kCancel;
    });
    // If 'ok  ' ended the wait window, the answer would be kOK, because it is pressed first.
    EXPECT_EQ(wait->PoseModally(), kReport);
    EXPECT_EQ(start->PoseModally(), kOK);
    wait->Close();
    start->Close();
}

// ---- The card's clean-up -----------------------------------------------------------------------

namespace {

// Adds a simulated memory card that FindCamera has found, and a sitting folder holding the final
// copies, which the clean-up compares with the card.
class BarcodeCardCleanUp : public BarcodeCardImport {
protected:
    void SetUp() override
    {
        BarcodeCardImport::SetUp();
        card = filetest::Scratch("mnt/CARD");
        // The card appears in the mount table and again as a volume of the provider below; mount
        // point and device must agree in both.
        fTable = {
            MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
            MountEntry { card, "vfat", "/dev/sdb1", "ID-CARD", "CARD", false },
        };
        SetMountTableForTesting(fTable);
        auto provider = std::make_unique<SimulatedVolumeProvider>();
        // The provider is handed over below, so `sim` only borrows it and is valid until TearDown
        // replaces it.
        sim = provider.get();
        sim->AddVolume({ "/", "/dev/vda1", "/b/vda1", false, false, "", {} });
        sim->AddVolume({ card, "/dev/sdb1", "/b/sdb1", true, false, "usb", {} });
        SetVolumeProvider(std::move(provider));
        getMyStartSittingPrefs()->useNewFindPCCardMethod = 1;
        gPCCardVRefNum = -99;
        // Has to come after the mount table, the provider and the preference are set, since the
        // search for the card depends on them.
        ASSERT_EQ(handler->FindCamera(), 0);
        matched = filetest::Scratch("Matched Sitting");
        fSavedSitting = sittingFSSpec;
        // The clean-up looks for the copies in the folder this global names, which here is not the
        // `sitting` folder of the base fixture.
        sittingFSSpec = filetest::FolderSpec(matched);
    }
    void TearDown() override
    {
        sittingFSSpec = fSavedSitting;
        SetVolumeProvider(nullptr);
        UseSystemMountTable();
        initializePCCardVariables();
        BarcodeCardImport::TearDown();
    }

    // The card's pictures A-D; the final copy reached the sitting with A and
    // B under the customers' names, with C cut short, and without D.
    void FillCardAndSitting(bool everyCopy)
    {
        for (const auto& entry : fs::directory_iterator(card))
            fs::remove_all(entry.path());
        for (const auto& entry : fs::directory_iterator(matched))
            fs::remove_all(entry.path());
        const char* names[] = { "A.JPG", "B.JPG", "C.JPG", "D.JPG" };
        // The seeds 1, 11, 21 and 31 give four files of equal size that differ in every byte, so
        // size alone cannot match a copy to its original.
        for (unsigned char i = 0; i < 4; ++i)
            hotfoldertest::WriteBytes(card + "/" + names[i], 5000, static_cast<unsigned char>(10 * i + 1));
        // The copies have other names than the originals, so a picture can be recognised only by
        // its content.
        fs::copy_file(card + "/A.JPG", matched + "/0012_001.JPG");
        fs::copy_file(card + "/B.JPG", matched + "/0013_001.JPG");
        if (everyCopy) {
            fs::copy_file(card + "/C.JPG", matched + "/0014_001.JPG");
            fs::copy_file(card + "/D.JPG", matched + "/0015_001.JPG");
        } else {
            std::vector<unsigned char> part = vorltest::ReadFileBytes(card + "/C.JPG");
            // Half of C's 5000 bytes: the beginning matches, but the copy is not complete.
            part.resize(2500);
            vorltest::WriteFileBytes(matched + "/0014_001.JPG", part);
            // Same size as D, other bytes.
            hotfoldertest::WriteBytes(matched + "/0016_001.JPG", 5000, 99);
        }
    }

    std::string card;
    std::string matched;
    std::vector<MountEntry> fTable;
    SimulatedVolumeProvider* sim { nullptr };
    FSSpec fSavedSitting {};
};

} // namespace

TEST_F(BarcodeCardCleanUp, TheOperatorsAnswersDecideAndOnlyCopiedFilesLeaveTheCard)
{
    // Stands in for the running companion and records the events sent to it.
    CompanionPeer barcode("Vorl-Barcode");
    ASSERT_TRUE(barcode.OwnsName());
    TVorl2000Application application;
    copy->unMountDiskAfterCopying = 0;
    struct Case {
        SInt16 deleteImagesAfterCopying;
        std::vector<short> answers;
        std::vector<short> asked;
        bool deletes;
    };
    // With the preference at 1, alert 1016 comes first: answer 1 deletes, answer 2 leads on to
    // 1087. With the preference at 0, 1087 is asked at once. The answers to 1087 run the other
    // way: 2 deletes and 1 keeps. The second row, for example, asks 1016, gets 2, asks 1087, gets
    // 2 and deletes.
    const Case cases[] = {
        { 1, { 1 }, { 1016 }, true },
        { 1, { 2, 2 }, { 1016, 1087 }, true },
        { 1, { 2, 1 }, { 1016, 1087 }, false },
        { 0, { 2 }, { 1087 }, true },
        { 0, { 1 }, { 1087 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deleteImagesAfterCopying << " " << c.answers.size() << c.deletes);
        // Refilled for each case, since an earlier one may have deleted A and B from the card.
        FillCardAndSitting(false);
        getMyStartSittingPrefs()->deleteImagesAfterCopying = c.deleteImagesAfterCopying;
        for (short answer : c.answers)
            alerts.QueueAnswer(answer);
        // Alerts and events pile up over all cases, so the counts taken here mark where this case
        // begins.
        const std::size_t alertsBefore = alerts.Alerts().size();
        const std::size_t eventsBefore = barcode.Received().size();

        application.DeletePCCardAndUnmount();

        std::vector<short> asked = AlertIDsOf(alerts);
        asked.erase(asked.begin(), asked.begin() + std::ptrdiff_t(alertsBefore));
        if (c.deletes) {
            // A file whose copy is missing or cut short stays, and the
            // operator is told; the barcode unit keeps its data.
            EXPECT_EQ(hotfoldertest::Names(card), (std::vector<std::string> { "C.JPG", "D.JPG" }));
            std::vector<short> expected = c.asked;
            // The message about the files left behind comes after the questions.
            expected.push_back(1001);
            EXPECT_EQ(asked, expected);
            EXPECT_EQ(MessagesOf(alerts).back(), "Problem with deleting pc-card\u2026");
            // An event that must not come cannot be waited for, so the loop runs until its time is
            // up before the count is compared.
            vorltest::PumpUntil([] { return false; }, 200);
            EXPECT_EQ(barcode.Received().size(), eventsBefore);
        } else {
            EXPECT_EQ(hotfoldertest::Names(card).size(), 4u);
            EXPECT_EQ(asked, c.asked);
            ASSERT_TRUE(vorltest::PumpUntil([&] { return barcode.Received().size() > eventsBefore; }));
            // When the operator keeps the pictures, the companion is told to quit and not to
            // erase.
            EXPECT_EQ(barcode.Received().back().eventClass + "/" + barcode.Received().back().eventID, "ZARe/quit");
        }
        EXPECT_EQ(hotfoldertest::Names(matched).size(), 4u); // the sitting is never touched
    }

    // Every copy there: the card is emptied, the barcode unit told to erase
    // its data, and the card unmounted as the preferences say.
    FillCardAndSitting(true);
    getMyStartSittingPrefs()->deleteImagesAfterCopying = 1;
    copy->unMountDiskAfterCopying = 1;
    // A single answer is enough: 1 to alert 1016 deletes without a second question.
    alerts.QueueAnswer(1);
    const std::size_t eventsBefore = barcode.Received().size();
    const std::size_t messagesBefore = MessagesOf(alerts).size();
    application.DeletePCCardAndUnmount();
    EXPECT_TRUE(hotfoldertest::Names(card).empty());
    EXPECT_EQ(hotfoldertest::Names(matched).size(), 4u);
    EXPECT_EQ(MessagesOf(alerts).size(), messagesBefore);
    ASSERT_TRUE(vorltest::PumpUntil([&] { return barcode.Received().size() > eventsBefore; }));
    // The order to erase is sent only when no file had to stay on the card, unlike in the deleting
    // cases above.
    EXPECT_EQ(barcode.Received().back().eventClass + "/" + barcode.Received().back().eventID, "ZARe/eras");
    EXPECT_EQ(sim->UnmountedMountPoints(), std::vector<std::string> { card });
}

TEST_F(BarcodeCardImport, ACancelledFinalStepCopiesNothingAndKeepsTheFolderNaming)
{
    fs::create_directories(temp);
    hotfoldertest::WriteBytes(temp + "/IMG_0001.JPG", 300, 1);
    const std::string list = "IMG_0001.JPG,12,1,1\r";
    vorltest::WriteFileBytes(temp + "/BarcodeMatchedList.txt", std::vector<unsigned char>(list.begin(), list.end()));
    std::vector<IDType> posed;
    // Cancels whatever window is posed, so the first one ends the final step.
    SetModalResponder([&](TWindow* window) {
        posed.push_back(window->GetIdentifier());
        return kCancel;
    });
    TVorl2000Application application;
    // The step could change the global sitting folder, so its value is kept for the comparison
    // below.
    const FSSpec before = sittingFSSpec;

    // Cancelling is answered with -99, distinct from the 0 that FinalStep above returns for
    // success.
    EXPECT_EQ(application.DoFinalStep(), -99);

    EXPECT_EQ(posed, std::vector<IDType> { MakeOSType("ctfw") }); // the folder name is asked for
    EXPECT_EQ(getMyStartSittingPrefs()->folderCreationStringOrder, 5);
    EXPECT_EQ(SInt32(sittingFSSpec.parID), SInt32(before.parID));
    EXPECT_TRUE(hotfoldertest::Names(sitting).empty());
    // Picture and list both stay in the temp folder; a cancelled step removes nothing.
    EXPECT_EQ(hotfoldertest::Names(temp), (std::vector<std::string> { "BarcodeMatchedList.txt", "IMG_0001.JPG" }));
}
