// A barcode-card sitting started in the started application: the card on a
// simulated USB drive is loaded into "VORL TEMP FOLDER", the barcode
// companion (a peer owning its bus name) gets the folder and reports over
// the bus, and the final step makes the sitting folder with the matched
// pictures; a companion that already runs, an empty card and an abort end
// the start without a sitting folder.

#include "app/Vorl2000Application.h"
#include "capture/BarcodeCardImport.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/RemovableVolumes.h"
#include "prefs/DatabasePrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreferenceStore.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/BaseNames.h"
#include "sittings/TVORLFileHandler.h"
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"

#include "files/VolumeProviders.h"
#include "files/Volumes.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include "support/CompanionPeer.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Four-character codes are filled up with spaces, hence the two after "ok". The modal responder
// returns these values as the command that closes a window.
constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kCancel = MakeOSType("canc");

// Collects the alerts with ID 1001 in the order they were raised, each as its first two parameters
// joined. Alerts with another ID are left out, so an empty result does not mean that none was
// shown.
std::vector<std::string> Messages(const vorltest::RecordingAlertPresenter& alerts)
{
    std::vector<std::string> texts;
    for (const auto& call : alerts.Alerts())
        if (call.alertID == 1001)
            texts.push_back(call.params[0] + call.params[1]);
    return texts;
}

// A missing folder gives an empty list. Names starting with a dot are skipped, and the result is
// sorted because directory iteration has no fixed order.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string().rfind(".", 0) != 0)
                names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The empty name in the FSSpec makes it stand for the directory itself. The preferences are read
// on each call, so the answer follows their current values.
std::string MainImagesFolder()
{
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    std::string path;
    FSSpecToPath(FSSpec { prefs->mainVRefNum, prefs->mainDirID, {} }, path);
    return path;
}

std::vector<std::string> FoldersIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_directory())
                names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class BarcodeSittingStart : public ::testing::Test {
protected:
    // The order matters: preferences, mount table, volume provider and companion bundle are in
    // place before the application starts. The folder snapshot comes after the start, so that
    // folders made during start-up are not taken for sitting folders.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        ReadPreferences();
        getMyInputPrefs()->input = 15;
        getMyInputPrefs()->kind = kInputKindFile;
        getMyInputPrefs()->cameraSource.type = 5;
        getMyInputPrefs()->enableCustomerOrderMode = 0;
        // The reset to defaults has to come before the assignments below, which it would otherwise
        // overwrite.
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
        sitting->folderCreationStringOrder = 5;
        sitting->useNewFindPCCardMethod = 1;
        sitting->useCustomFolderName = 0;
        sitting->doNotPromptForSittingFolderCreation = 0;
        sitting->copyImagePref.doSittingFolderCopy = 1;
        sitting->copyImagePref.enterOperationWindow = 1;
        getBaseNamePrefPtr()->type = 4; // the card's own names
        SavePreferences();

        card = vorltest::TestRoot() + "/mnt/CARD";
        fs::create_directories(card);
        // The mount table and the volume provider below describe the same two volumes, so the
        // card's path and device name must agree in both. The card itself is an ordinary folder
        // under the test root.
        fTable = {
            MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
            MountEntry { card, "vfat", "/dev/sdb1", "ID-CARD", "CARD", false },
        };
        SetMountTableForTesting(fTable);
        auto provider = std::make_unique<SimulatedVolumeProvider>();
        provider->AddVolume({ "/", "/dev/vda1", "/b/vda1", false, false, "", {} });
        provider->AddVolume({ card, "/dev/sdb1", "/b/sdb1", true, false, "usb", {} });
        SetVolumeProvider(std::move(provider));
        gPCCardVRefNum = -99;

        // "Vorl-Barcode.app": its executable writes the path it was started
        // with into `launched`.
        bundle = vorltest::TestApplicationFolder() + "/Vorl-Barcode.app";
        launched = vorltest::TestRoot() + "/barcode-launched.txt";
        // A file left by an earlier test would satisfy the wait for `launched` before the script
        // had run.
        fs::remove(launched);
        fs::create_directories(bundle);
        // The script writes to a ".part" file and then renames it, so a test that sees `launched`
        // finds the whole argument in it. printf '%s' adds no newline, which allows an exact
        // comparison with the folder path.
        const std::string script = "#!/bin/sh\nprintf '%s' \"$1\" > \"" + launched + ".part\" && mv \"" + launched
            + ".part\" \"" + launched + "\"\n";
        vorltest::WriteFileBytes(bundle + "/Vorl-Barcode", std::vector<unsigned char>(script.begin(), script.end()));
        fs::permissions(bundle + "/Vorl-Barcode", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

        fApp = vorltest::StartApplication(1000);
        // A fatal failure in SetUp makes the test framework skip the test body, but TearDown still
        // runs.
        ASSERT_NE(fApp->fMainWindow, nullptr);
        temp = vorltest::TestApplicationFolder() + "/VORL TEMP FOLDER";
        fs::remove_all(temp);
        fFoldersBefore = FoldersIn(MainImagesFolder());
        // The comma matches the separator in the list that Answer writes.
        getMyDatabasePrefs()->delimiter = ',';
        getMyBarcodeAppPrefs()->threeIDs = 0;
    }
    // The responder holds a pointer to this fixture, so it is removed first. The input handler is
    // cleared while the application still exists, and the simulated volumes stay in place until
    // the application has stopped.
    void TearDown() override
    {
        SetModalResponder(nullptr);
        if (TVORLFileHandler* handler = getCurrentInputHandler()) {
            handler->SetStartSitting(false);
            handler->ClearFileList();
        }
        vorltest::StopApplication(fApp);
        barcode.reset();
        SetVolumeProvider(nullptr);
        UseSystemMountTable();
        initializePCCardVariables();
        fs::remove_all(temp);
        fs::remove_all(bundle);
    }

    // The files differ in length (6001, 6002 and 6003 bytes) and in pattern, so a swapped or
    // truncated copy cannot pass the byte comparison. For picture 1, byte 2 is 2 * 8 + 1 = 17.
    void PutPicturesOnCard()
    {
        for (int i = 1; i <= 3; ++i) {
            std::vector<unsigned char> bytes(6000 + i);
            for (std::size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = static_cast<unsigned char>(k * (7 + i) + i);
            // FF D8 is the marker that opens a JPEG file; the bytes after it are just the pattern
            // and no real image.
            bytes[0] = 0xFF;
            bytes[1] = 0xD8;
            vorltest::WriteFileBytes(card + "/IMG_000" + std::to_string(i) + ".JPG", bytes);
        }
    }

    // The operator's and the companion's part: 8001 is confirmed, 8002
    // waits for the companion, which comes up, writes its list and reports
    // `report`; the folder-name window gets a name.
    void Answer(const char* report)
    {
        // Runs for each modal window and notes its identifier before answering, so `posed` gives
        // the order of the windows. The lambda keeps the `report` pointer, which must outlive it;
        // the tests pass string literals.
        SetModalResponder([this, report](TWindow* window) {
            posed.push_back(window->GetIdentifier());
            if (window->GetIdentifier() == MakeOSType("bcst"))
                return kOK;
            if (window->GetIdentifier() == MakeOSType("bcwd")) {
                // The companion started with the temp folder comes up.
                barcode = std::make_unique<vorltest::CompanionPeer>("Vorl-Barcode");
                EXPECT_TRUE(barcode->OwnsName());
                // Taken before the list file is written, so the snapshot shows just what the start
                // itself put into the folder.
                tempAtReport = FilesIn(temp);
                std::string list;
                // IDs count up from 12 over the sorted names, giving lines such as
                // "IMG_0001.JPG,12,1,1" ended by a carriage return. The first test finds these IDs
                // again in the file names of the sitting.
                int id = 12;
                for (const std::string& name : tempAtReport)
                    list += name + "," + std::to_string(id++) + ",1,1\r";
                vorltest::WriteFileBytes(temp + "/BarcodeMatchedList.txt",
                                         std::vector<unsigned char>(list.begin(), list.end()));
                // The list must be on disk before this message goes out, because the report lets
                // the start go on to the matched pictures.
                EXPECT_TRUE(barcode->Send("barc", "barc", report).ok);
                return kCancel; // the report's 'but1' already ended the wait
            }
            if (window->GetIdentifier() == MakeOSType("ctfw")) {
                if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("ctnm"))))
                    field->SetText(CStr255_AC("Barcode Sitting"), false);
                return kOK;
            }
            // A window not foreseen here is cancelled, but its identifier stays in `posed`.
            return kCancel;
        });
    }

    // Compares with the snapshot from SetUp, so folders that were already there do not count.
    std::vector<std::string> NewFolders() const
    {
        std::vector<std::string> now = FoldersIn(MainImagesFolder());
        std::vector<std::string> added;
        for (const std::string& name : now)
            if (std::find(fFoldersBefore.begin(), fFoldersBefore.end(), name) == fFoldersBefore.end())
                added.push_back(name);
        return added;
    }

    // Members are destroyed in reverse order, so the alert recorder, declared first, outlives the
    // application and the companion.
    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TVorl2000Application> fApp;
    std::unique_ptr<vorltest::CompanionPeer> barcode;
    std::vector<MountEntry> fTable;
    std::vector<std::string> fFoldersBefore;
    std::vector<IDType> posed;
    std::vector<std::string> tempAtReport;
    std::string card;
    std::string temp;
    std::string bundle;
    std::string launched;
};

} // namespace

TEST_F(BarcodeSittingStart, TheCompanionsReportMakesTheSittingFolderWithTheMatchedPictures)
{
    PutPicturesOnCard();
    // The answers must be set before the start, since the windows are posed and answered inside
    // that call.
    Answer("ok01");

    fApp->StartDirectConnectWithoutCard();

    EXPECT_EQ(Messages(fAlerts), std::vector<std::string> {});
    ASSERT_GE(posed.size(), 2u);
    EXPECT_EQ(posed[0], MakeOSType("bcst"));
    EXPECT_NE(std::find(posed.begin(), posed.end(), MakeOSType("bcwd")), posed.end());
    EXPECT_EQ(tempAtReport, (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG" }));
    // The companion was started with the temp folder.
    ASSERT_TRUE(vorltest::PumpUntil([&] { return fs::exists(launched); }));
    // The script is a process of its own and may finish after the start has returned, hence the
    // wait before this read.
    const std::vector<unsigned char> argument = vorltest::ReadFileBytes(launched);
    EXPECT_EQ(std::string(argument.begin(), argument.end()), temp);
    EXPECT_TRUE(gBarcodeAppDone);
    EXPECT_FALSE(gAbortOperation);

    const std::string sitting = MainImagesFolder() + "/Barcode Sitting";
    ASSERT_EQ(NewFolders(), std::vector<std::string> { "Barcode Sitting" });
    // The names join the ID, padded to four digits, with a picture number: ID 12 gives 0012_001.
    // Each ID has one picture here, so the number stays 001.
    EXPECT_EQ(FilesIn(sitting), (std::vector<std::string> { "0012_001.JPG", "0013_001.JPG", "0014_001.JPG" }));
    for (int i = 1; i <= 3; ++i) {
        const std::vector<unsigned char> original = vorltest::ReadFileBytes(card + "/IMG_000" + std::to_string(i) + ".JPG");
        // The pictures are copied, not moved: the originals are still on the card, and the temp
        // folder keeps its copies after the sitting is made.
        EXPECT_EQ(vorltest::ReadFileBytes(temp + "/IMG_000" + std::to_string(i) + ".JPG"), original);
        EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/00" + std::to_string(11 + i) + "_001.JPG"), original);
    }
    // The start must leave the order set in SetUp unchanged.
    EXPECT_EQ(getMyStartSittingPrefs()->folderCreationStringOrder, 5);
}

TEST_F(BarcodeSittingStart, AnAbortEndsTheStartWithoutASittingFolder)
{
    PutPicturesOnCard();
    Answer("abrt");

    fApp->StartDirectConnectWithoutCard();

    EXPECT_TRUE(gAbortOperation);
    EXPECT_EQ(Messages(fAlerts),
              std::vector<std::string> { "Barcode Process Aborted by User;\rPlease Retry the Start Sitting Process Again." });
    // The abort takes effect before the folder name is asked for, so that window is not posed.
    EXPECT_EQ(std::find(posed.begin(), posed.end(), MakeOSType("ctfw")), posed.end());
    EXPECT_TRUE(NewFolders().empty());
    // The peer is created inside the responder, so this also shows that the wait window was
    // reached. Its message arrives through the event loop and has to be pumped for.
    ASSERT_NE(barcode, nullptr);
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !barcode->Received().empty(); }));
    EXPECT_EQ(barcode->Received()[0].eventClass + "/" + barcode->Received()[0].eventID, "ZARe/quit");
}

TEST_F(BarcodeSittingStart, ARunningCompanionOrAnEmptyCardEndsTheStart)
{
    {
        // The inner scope destroys this peer before the second start, which would otherwise meet a
        // running companion again.
        vorltest::CompanionPeer running("Vorl-Barcode");
        ASSERT_TRUE(running.OwnsName());
        Answer("ok01");
        fApp->StartDirectConnectWithoutCard();
        // The running companion is noticed before the first window is posed, so `posed` is still
        // empty for the second half.
        EXPECT_TRUE(posed.empty());
        EXPECT_EQ(Messages(fAlerts), std::vector<std::string> { "Barcode App is running; please quit it!" });
    }

    // No pictures on the card: nothing reaches the temp folder.
    fs::create_directories(temp);
    // A picture from an earlier sitting must be cleared from the temp folder, or it would pass for
    // one from the card.
    vorltest::WriteFileBytes(temp + "/left over.JPG", { 1, 2, 3 });
    Answer("ok01");
    fApp->StartDirectConnectWithoutCard();
    EXPECT_TRUE(FilesIn(temp).empty());
    // The alerts of both starts add up in one recorder, so the second message is at index 1. The
    // size is asserted first to keep that index valid.
    ASSERT_EQ(Messages(fAlerts).size(), 2u);
    EXPECT_EQ(Messages(fAlerts)[1], "No Images Found on this PC-Card!!!\r\rPlease make sure You are using the Correct "
                                    "Combination of PC-Card and Zebex Barcode Unit?");
    EXPECT_EQ(std::find(posed.begin(), posed.end(), MakeOSType("bcwd")), posed.end());
    EXPECT_TRUE(NewFolders().empty());
}
