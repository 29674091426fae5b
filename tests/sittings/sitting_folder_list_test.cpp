// The list of sitting folders: what it lists and in which order, the check
// that a folder is a sitting folder, deleting and emptying the selected
// folders, deleting a folder picked in the dialog, the window's buttons, and
// handing folders to the backup application or converting them for upload.

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/BackupWindowPrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/BackupWindows.h"
#include "sittings/SittingFolderList.h"
#include "sittings/TGenericFileHandler.h"

#include "files/FinderInfo.h"
#include "files/MacNames.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/UserDefaults.h"

#include "../foundation/FileTestSupport.h"
#include "support/AnsweringCompanionPeer.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/PasswordTyper.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Drives the sitting folder list and the backup windows against scratch folders, while test
// doubles answer the alerts, file dialogs and modal windows. The base fixture points global
// preferences at a main images folder and an upload folder, and puts the old values back
// afterwards. A test usually makes its folders, opens the window, queues the answers and then
// triggers the action; it checks the recorded alerts, the rows and the disk. FolderBackup swaps in
// a scripts folder of its own, and BackupWindows answers the folder windows and records what they
// showed.
IDType Id(const char* code)
{
    // The first character goes into the top byte: "intr" gives 0x696E7472. The casts stop a
    // negative char from spreading its sign over the other bytes. Exactly four characters are
    // read, so "all " needs its trailing space.
    return IDType((UInt8(code[0]) << 24) | (UInt8(code[1]) << 16) | (UInt8(code[2]) << 8) | UInt8(code[3]));
}

namespace fs = std::filesystem;
using namespace filetest;

constexpr short kFolderListWindow = 2165;
// Ends a well-formed sitting name; in the name test the same date and name without it lead to a
// question.
const std::string kMark = "\xC6\x92"; // "ƒ" in UTF-8

// Mac seconds of day `day` of a year, for creation dates.
unsigned long Day(int day)
{
    // Only the differences matter, as the list sorts by creation date. Day 60 gives 3,505,184,000,
    // which still fits the 32 bits of a Mac date.
    return 3'500'000'000UL + static_cast<unsigned long>(day) * 86400UL;
}

// The code under test reads process-wide preferences, so they are copied before each test and
// written back after it. A derived fixture that overrides SetUp or TearDown has to call these too.
class SittingFolderList : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        fFolders = *getMySittingDirectoryPrefs();
        fUpload = *getMyInternetUploadPrefs();
        fStart = *getMyStartSittingPrefs();
        fMain = Scratch("Main Images");
        fInternet = Scratch("Upload");
        const FSSpec main = FolderSpec(fMain);
        getMySittingDirectoryPrefs()->mainVRefNum = main.vRefNum;
        // FolderSpec carries the folder's own id in parID, not that of its parent, so it can serve
        // directly as the directory id.
        getMySittingDirectoryPrefs()->mainDirID = main.parID;
        tInternetUploadPrefs* upload = getMyInternetUploadPrefs();
        // Comes before the upload folder is set, because the defaults would replace it.
        setMyInternetUploadPrefToFactoryDefaults(upload);
        FSSpec item {};
        ASSERT_EQ(PathToFSSpec(fInternet, &item), noErr);
        SetItemForm(upload->uploadFolder, item);
        fAliasKey = AliasHandleKey(upload->uploadFolder.aliasID);
        // Fetched before the save on the next line, so that TearDown can put the user's stored
        // alias back.
        fSavedAlias = UserDefaults::standardUserDefaults().objectForKey(fAliasKey);
        SaveFSSpecAsAliasHandle(&upload->uploadFolder);
    }
    void TearDown() override
    {
        // Stays null in a test that never opened the list window.
        if (fWindow)
            fWindow->Close();
        SetModalResponder(nullptr);
        // Modifiers are injected globally; Option and Command left down would turn the next test's
        // Delete button into the folder dialog.
        InjectModifiers(0);
        // Null means nothing was stored under the key before, so the key is removed again instead
        // of being given a value.
        if (fSavedAlias.isNull())
            UserDefaults::standardUserDefaults().removeObjectForKey(fAliasKey);
        else
            UserDefaults::standardUserDefaults().setObject(fSavedAlias, fAliasKey);
        *getMySittingDirectoryPrefs() = fFolders;
        *getMyInternetUploadPrefs() = fUpload;
        *getMyStartSittingPrefs() = fStart;
    }

    // A sitting folder of the main images folder created on `day`, with
    // `files` visible files.
    std::string Sitting(const std::string& name, int day, int files = 0, const std::string& in = {})
    {
        // An empty `in` means the main images folder. With files = 3 the folder gets IMG_1.JPG to
        // IMG_3.JPG.
        const std::string path = MakeFolders((in.empty() ? fMain : in) + "/" + name);
        for (int n = 1; n <= files; ++n)
            Touch(path + "/IMG_" + std::to_string(n) + ".JPG");
        // An EXPECT, since ASSERT returns without a value and cannot be used in a function that
        // returns a string.
        EXPECT_EQ(SetItemCreationDate(path, Day(day)), noErr);
        return path;
    }

    // The folder-list window, listing the main images folder.
    TFolderListView& OpenList()
    {
        // Kept in fWindow so that TearDown can close it; the preferences must point at the scratch
        // folders by now, as the list is filled from them.
        fWindow = NewTemplateWindow(kFolderListWindow, nullptr);
        auto* list = dynamic_cast<TFolderListView*>(fWindow->FindSubView(MakeOSType("fldr")));
        EXPECT_NE(list, nullptr);
        return *list;
    }

    // Rows count from 1. Each one is read both as a drawn cell and as an item, and the two must
    // agree.
    static std::vector<std::string> Rows(const TFolderListView& list)
    {
        std::vector<std::string> rows;
        for (short row = 1; row <= list.GetNumberOfRows(); ++row) {
            CStr255_AC shown;
            list.GetText(GridCell { row, 1 }, shown);
            EXPECT_EQ(shown.ToUtf8(), list.GetItemText(row).ToUtf8());
            rows.push_back(shown.ToUtf8());
        }
        return rows;
    }

    // The second argument, true, adds to the selection, so { 1, 3 } leaves both rows selected.
    // Tests that pass false there replace the selection instead.
    static void Select(TFolderListView& list, std::initializer_list<short> rows)
    {
        for (short row : rows)
            list.SelectCell(GridCell { row, 1 }, true, false, true);
    }

    std::string PathText() const
    {
        CStr255_AC text;
        if (auto* path = dynamic_cast<TTitledControl*>(fWindow->FindSubView(MakeOSType("path"))))
            path->GetText(text);
        // The bytes are taken as they stand, whereas Rows converts its text to UTF-8.
        return std::string(text.Bytes());
    }

    void Hit(const char* id)
    {
        // Goes straight to the window's event handler with the button as its source, so no mouse
        // position or drawing is involved.
        fWindow->DoEvent(mButtonHit, fWindow->FindSubView(Id(id)), nullptr);
    }


    std::string fMain;
    std::string fInternet;
    TWindow* fWindow { nullptr };
    vorltest::RecordingAlertPresenter fAlerts;

private:
    QString fAliasKey;
    PlistValue fSavedAlias;
    tSittingDirectoryStruct fFolders;
    tInternetUploadPrefs fUpload;
    tStartSittingPrefStruct fStart;
};

TEST_F(SittingFolderList, ListsVisibleFoldersNewestFirstAndReadsAFolderOnce)
{
    // The folders are made neither in date order nor in alphabetical order, so the expected rows
    // can come only from the creation dates.
    Sitting("Oldest", 1, 2);
    Sitting("Newest", 30);
    Sitting("Middle", 12);
    // Newer than the three visible ones, so it would head the list if it were not left out.
    Sitting(".hidden", 40);
    const std::string flagged = Sitting("Flagged", 50);
    DInfo info {};
    FSSpec flaggedItem {};
    ASSERT_EQ(PathToFSSpec(flagged, &flaggedItem), noErr);
    FSpGetDInfo(&flaggedItem, &info);
    // The leading dot is not the only way to be hidden: this Finder flag keeps the folder out as
    // well. The info is read first so that the other flags stay as they are.
    info.frFlags |= 0x4000;
    ASSERT_EQ(FSpSetDInfo(&flaggedItem, &info), noErr);
    Touch(fMain + "/notes.txt");
    Sitting("Internet Sitting", 3, 0, fInternet);

    TFolderListView& list = OpenList();
    EXPECT_EQ(Rows(list), (std::vector<std::string> { "Newest", "Middle", "Oldest" }));
    EXPECT_EQ(PathText(), fMain);
    // Rows 0 and 4 lie just outside the three listed ones and must give an empty text.
    EXPECT_EQ(list.GetItemText(0).Length(), 0);
    EXPECT_EQ(list.GetItemText(4).Length(), 0);

    // The list shows the folder as it was read: the same code reads nothing.
    Sitting("Later", 60);
    // "Later" is on disk by now but does not show until the list has switched to the other folder
    // and back.
    list.SwitchFolder(kMainImagesListCode);
    EXPECT_EQ(Rows(list).size(), 3u);

    Hit("intr");
    EXPECT_EQ(Rows(list), (std::vector<std::string> { "Internet Sitting" }));
    EXPECT_EQ(PathText(), fInternet);
    Hit("main");
    EXPECT_EQ(Rows(list), (std::vector<std::string> { "Later", "Newest", "Middle", "Oldest" }));

    // A folder that cannot be read lists nothing and leaves the path.
    fs::remove_all(fInternet);
    list.SwitchFolder(kInternetListCode);
    EXPECT_TRUE(Rows(list).empty());
    // The rows are already those of the missing folder, that is none, while the path still names
    // the last folder that could be read.
    EXPECT_EQ(PathText(), fMain);
}

TEST_F(SittingFolderList, ValidNameChecksTheShapeOrTheCommentAndAsksOtherwise)
{
    const std::string commented = Sitting("Anything", 1);
    // This comment alone makes a folder valid: the last case passes without a question although
    // "Anything" has no date.
    ASSERT_EQ(SetItemComment(commented, "Vorl1000 Folder"), noErr);
    TFolderListView& list = OpenList();

    // Order 2 wants the name before the date; 1 and 0 both want the date first. When the shape
    // does not fit, the user decides: answer 2 accepts the name and 1 refuses it. "ab" and a dash
    // with the mark are too short to hold a date.
    const struct {
        short order;
        std::string name;
        short answer; // 0: no question
        bool valid;
    } cases[] = {
        { 2, "Smith-12-31-2009" + kMark, 0, true },
        { 1, "12-31-2009-Smith" + kMark, 0, true },
        { 0, "12-31-2009-Smith" + kMark, 0, true },
        { 2, "12-31-2009-Smith" + kMark, 1, false },
        { 1, "Smith-12-31-2009" + kMark, 2, true },
        { 1, "12-31-2009-Smith", 1, false },
        { 1, "Smith", 2, true },
        { 1, "Smith", 1, false },
        { 2, "ab", 1, false },
        { 2, "ab", 2, true },
        { 1, "-" + kMark, 1, false },
        { 1, "Anything", 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " order " + std::to_string(c.order));
        getMyStartSittingPrefs()->folderCreationStringOrder = c.order;
        // The presenter keeps the alerts of all earlier cases, so only the growth since here
        // counts.
        const std::size_t before = fAlerts.Alerts().size();
        if (c.answer)
            fAlerts.QueueAnswer(c.answer);
        EXPECT_EQ(list.ValidName(CStr255_AC::FromUtf8(c.name)), c.valid);
        const auto alerts = fAlerts.Alerts();
        ASSERT_EQ(alerts.size(), before + (c.answer ? 1 : 0));
        if (c.answer) {
            EXPECT_EQ(alerts.back().alertID, 1023);
            EXPECT_EQ(alerts.back().params[0], c.name);
        }
    }
}

TEST_F(SittingFolderList, DeletingSelectedFoldersKeepsBusyOnesAndSkipsInvalidNames)
{
    // Date first, which fits both dated names, so that only "Odd" can raise the name question.
    getMyStartSittingPrefs()->folderCreationStringOrder = 1;
    const std::string name1 = "01-02-2010-Jones" + kMark;
    const std::string name2 = "01-03-2010-Brown" + kMark;
    // Holds what must not stop a deletion: images, a .DS_Store and an upload log folder with a
    // file in it.
    const std::string plain = Sitting(name1, 3, 3);
    Touch(plain + "/.DS_Store");
    MakeFolders(plain + "/Upload Log Folder");
    Touch(plain + "/Upload Log Folder/log.txt");
    const std::string busy = Sitting(name2, 2, 2);
    // A subfolder with a picture in it does keep its sitting folder, although the images beside it
    // are deleted.
    MakeFolders(busy + "/Cropped Files");
    Touch(busy + "/Cropped Files/IMG_1.jpg");
    const std::string odd = Sitting("Odd", 1, 1);

    TFolderListView& list = OpenList();
    ASSERT_EQ(Rows(list), (std::vector<std::string> { name1, name2, "Odd" }));

    // Cancelled: nothing changes.
    Select(list, { 1, 2 });
    // Answer 1 cancels. The selection survives it, as the second call works on the same two rows
    // without selecting them again.
    fAlerts.QueueAnswer(1);
    list.DeleteSelectedFolders();
    EXPECT_TRUE(Exists(plain));
    EXPECT_EQ(fAlerts.Alerts().back().params[0], "2");

    fAlerts.QueueAnswer(2);
    list.DeleteSelectedFolders();
    // The last alert is the message about the busy folder; the question that answer 2 confirmed
    // came before it.
    EXPECT_EQ(fAlerts.Alerts().back().alertID, 1001);
    EXPECT_FALSE(Exists(plain));
    EXPECT_TRUE(Exists(busy + "/Cropped Files/IMG_1.jpg"));
    EXPECT_FALSE(Exists(busy + "/IMG_1.JPG"));
    EXPECT_EQ(Messages(fAlerts), (std::vector<std::string> { "Folder is busy or not empty; it may contain invisible file(s)…" }));
    EXPECT_EQ(Rows(list), (std::vector<std::string> { name2, "Odd" }));
    // The busy folder moved up from row 2 to row 1 when the other one went, and its selection
    // moved with it.
    EXPECT_TRUE(list.IsCellSelected(GridCell { 1, 1 }));

    // An odd name asked about and declined stays with its files.
    list.SelectCell(GridCell { 2, 1 }, false, false, true);
    // Two questions follow each other: 2 confirms the deletion as a whole, then 1 declines the odd
    // name.
    fAlerts.QueueAnswer(2);
    fAlerts.QueueAnswer(1);
    list.DeleteSelectedFolders();
    EXPECT_EQ(fAlerts.Alerts().back().alertID, 1023);
    EXPECT_TRUE(Exists(odd + "/IMG_1.JPG"));
    EXPECT_EQ(Rows(list).size(), 2u);

    // Nothing selected: no question.
    list.SelectCell(GridCell { 2, 1 }, false, false, false);
    const std::size_t asked = fAlerts.Alerts().size();
    list.DeleteSelectedFolders();
    EXPECT_EQ(fAlerts.Alerts().size(), asked);
}

TEST_F(SittingFolderList, EmptyingFoldersKeepsTheFoldersAndTheFreeFormKeepsInvisibleFiles)
{
    const std::string first = Sitting("First", 2, 2);
    Touch(first + "/.DS_Store");
    Touch(first + "/.lock");
    MakeFolders(first + "/Sub");
    Touch(first + "/Sub/keep.jpg");
    const std::string second = Sitting("Second", 1, 1);

    TFolderListView& list = OpenList();
    Select(list, { 1, 2 });
    fAlerts.QueueAnswer(2);
    list.DeleteSelectedFilesInFolders();
    // "First" and "Second" are not well-formed sitting names, yet no name question follows this
    // alert; emptying leaves the folders themselves in place.
    EXPECT_EQ(fAlerts.Alerts().back().alertID, 1541);
    EXPECT_EQ(fAlerts.Alerts().back().params[0], "2");
    // The images and .DS_Store are gone; another invisible file and a subfolder with its contents
    // stay.
    EXPECT_EQ(ItemsWithoutSidecars(first), (std::vector<std::string> { ".lock", "Sub" }));
    EXPECT_TRUE(Exists(first + "/Sub/keep.jpg"));
    EXPECT_TRUE(ItemsWithoutSidecars(second).empty());
    EXPECT_EQ(Rows(list).size(), 2u);

    const std::string third = Sitting("Third", 3, 2);
    Touch(third + "/.DS_Store");
    FSSpec item {};
    ASSERT_EQ(PathToFSSpec(third, &item), noErr);
    // The free function is stricter than the list's command: here even .DS_Store is left behind.
    DeleteFilesInFolder(item);
    EXPECT_EQ(ItemsWithoutSidecars(third), (std::vector<std::string> { ".DS_Store" }));
}

TEST_F(SittingFolderList, AFolderPickedInTheDialogIsDeletedOnlyFromInsideTheImagesFolder)
{
    const std::string inside = Sitting("Picked", 1, 2);
    const std::string outside = Scratch("Elsewhere");
    Touch(outside + "/IMG_1.JPG");

    // The first two rows use the same folder, so the refusal has to come before the deletion. In
    // this alert 2 keeps the folder and 3 deletes it. A folder elsewhere, and the images folder
    // itself, are turned down without a question.
    const struct {
        std::string path;
        short answer; // 0: no question
        bool deleted;
    } cases[] = {
        { inside, 2, false },
        { inside, 3, true },
        { outside, 0, false },
        { fMain, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " answer " + std::to_string(c.answer));
        // A new responder for each case, so that exactly one dialog is on record below.
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(c.path);
        const std::size_t before = fAlerts.Alerts().size();
        if (c.answer)
            fAlerts.QueueAnswer(c.answer);
        chooseAndDeleteFolder(kMainImagesListCode);
        ASSERT_EQ(dialogs.Records().size(), 1u);
        EXPECT_EQ(dialogs.Records()[0].folder.toStdString(), fMain);
        const auto alerts = fAlerts.Alerts();
        // One alert either way: the question for a folder inside, the message for any other.
        ASSERT_EQ(alerts.size(), before + 1);
        if (c.answer) {
            EXPECT_EQ(alerts.back().alertID, 2165);
            EXPECT_EQ(alerts.back().params[0], "Picked");
        } else {
            EXPECT_EQ(alerts.back().params[0], "The folder is not inside the images folder.");
        }
        EXPECT_EQ(!Exists(c.path), c.deleted);
    }
    EXPECT_TRUE(Exists(outside + "/IMG_1.JPG"));
}

TEST_F(SittingFolderList, TheWindowsButtonsDriveTheList)
{
    Sitting("A", 1);
    Sitting("B", 2);
    Sitting("C", 3);
    TFolderListView& list = OpenList();

    Hit("slal");
    EXPECT_EQ(list.SelectedRows(), (std::vector<short> { 1, 2, 3 }));

    // Delete with Option and Command picks a folder in the dialog instead.
    {
        // Limited to this block, so the plain Delete that follows runs without a dialog responder.
        vorltest::FileDialogResponder dialogs;
        InjectModifiers(optionKey | cmdKey);
        Hit("dele");
        EXPECT_EQ(dialogs.Records().size(), 1u);
        EXPECT_TRUE(fAlerts.Alerts().empty());
    }
    // With the keys still down, the next hit would open the dialog again instead of asking about
    // the three selected folders.
    InjectModifiers(0);
    fAlerts.QueueAnswer(1);
    Hit("dele");
    ASSERT_EQ(fAlerts.Alerts().size(), 1u);
    EXPECT_EQ(fAlerts.Alerts()[0].alertID, 1021);
    EXPECT_EQ(fAlerts.Alerts()[0].params[0], "3");

    fAlerts.QueueAnswer(1);
    Hit("deco");
    EXPECT_EQ(fAlerts.Alerts().back().alertID, 1541);
}

TEST_F(SittingFolderList, ConvertingLeavesJPEGsInUploadFoldersNamedAfterTheSittings)
{
    const std::string first = Sitting("First Sitting", 2);
    const std::string second = Sitting("Second Sitting", 1);
    const auto jpeg = imagefixtures::MakeJPEG(40, 30);
    vorltest::WriteFileBytes(first + "/IMG_1.JPG", jpeg);
    vorltest::WriteFileBytes(first + "/IMG_2.JPG", jpeg);
    vorltest::WriteFileBytes(second + "/IMG_9.JPG", jpeg);
    // The location ID must not be 0 for the backup window's steps, as the test for a missing one
    // shows.
    getMyInternetUploadPrefs()->locationID = 12;

    TGenericFileHandler handler;
    // The conversion goes through the current handler. It is a local object, so the global pointer
    // is cleared again before the test ends.
    setCurrentInputHandler(&handler);
    TFolderListView& list = OpenList();
    Select(list, { 1, 2 });
    list.ConvertSelectedFolders();
    setCurrentInputHandler(nullptr);

    EXPECT_EQ(ItemsWithoutSidecars(fInternet + "/First Sitting"), (std::vector<std::string> { "IMG_1.jpg", "IMG_2.jpg" }));
    // Only its own image: the files of the first sitting are not carried over into the second.
    EXPECT_EQ(ItemsWithoutSidecars(fInternet + "/Second Sitting"), (std::vector<std::string> { "IMG_9.jpg" }));
    // The borrowed handler is handed back empty.
    EXPECT_EQ(handler.GetNumberOfFiles(), 0);
}

class FolderBackup : public SittingFolderList {
protected:
    void SetUp() override
    {
        SittingFolderList::SetUp();
        fScripts = Scratch("VORL SCRIPTS FOLDER");
        fSavedScripts = gScriptFolder;
        gScriptFolder = FolderSpec(fScripts);
        // A zero length byte empties the Pascal-style name, leaving the form that names a folder
        // by its own id.
        gScriptFolder.name[0] = 0;
    }
    void TearDown() override
    {
        gScriptFolder = fSavedScripts;
        SittingFolderList::TearDown();
    }
    // A script that appends its name and arguments to "ran.txt".
    void Script(const std::string& name)
    {
        // Each run adds one line of name, argument count and arguments; a run without arguments
        // gives "Write To CD Script|0|".
        const std::string path = fScripts + "/" + name;
        // The temporary stream is closed at the end of this statement, so the script is complete
        // before it is made executable.
        std::ofstream(path) << "#!/bin/sh\necho \"" << name << "|$#|$*\" >> \"" << fScripts << "/ran.txt\"\n";
        ::chmod(path.c_str(), 0755);
    }
    std::vector<std::string> Ran() const
    {
        std::vector<std::string> lines;
        // Before any script has run there is no such file, and the result is an empty list.
        std::ifstream in(fScripts + "/ran.txt");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Lets a script that would still come run.
    static void Settle() { vorltest::PumpUntil([] { return false; }, 300); }
    std::string fScripts;
    FSSpec fSavedScripts {};
};

TEST_F(FolderBackup, SelectedFoldersGoToTheBackupApplicationLastFirst)
{
    // Days 3, 2 and 1 make the rows One, Two, Three, so rows 1 and 3 are One and Three.
    const std::string one = Sitting("One", 3);
    Sitting("Two", 2);
    const std::string three = Sitting("Three", 1);
    Script("Launch Backup App Script");
    Script("Write To CD Script PelmoToast");
    Script("Quit Backup App Script");
    // Present only to show that it is not run when the hand-off succeeds.
    Script("Write To CD Script");

    vorltest::AnsweringCompanionPeer backup("Vorl-Backup");
    // The peer has to hold its name before the hand-off starts, or the events would not reach it.
    ASSERT_TRUE(backup.OwnsName());
    TFolderListView& list = OpenList();
    Select(list, { 1, 3 });
    list.BackupSelectedFolders();
    ASSERT_TRUE(backup.WaitForEvents(4));
    std::vector<std::string> handed;
    // Other events arrive as well; only the open-documents ones carry folders, as a list in their
    // direct object "----".
    for (const auto& event : backup.Received())
        if (event.eventID == "odoc") {
            const PlistValue& list = event.parameters.value(QStringLiteral("----"));
            for (std::size_t i = 0; i < list.count(); ++i)
                handed.push_back(list.at(i).toString().toStdString());
        }
    // Row 3 before row 1: the selection is worked through from the bottom up.
    EXPECT_EQ(handed, (std::vector<std::string> { three, one }));
    Settle();
    for (const std::string& line : Ran())
        EXPECT_NE(line.rfind("Write To CD Script|", 0), 0u) << line;
}

TEST_F(FolderBackup, AFailedHandOffRunsTheWriteScriptOnceWithoutAShell)
{
    Sitting("One", 1);
    // Without the backup application's scripts the hand-off fails.
    Script("Write To CD Script");
    TFolderListView& list = OpenList();
    Select(list, { 1 });
    list.BackupSelectedFolders();
    ASSERT_TRUE(vorltest::PumpUntil([&] { return !Ran().empty(); }));
    // The first line has arrived; this wait gives a second, unwanted run the time to show itself.
    Settle();
    EXPECT_EQ(Ran(), (std::vector<std::string> { "Write To CD Script|0|" }));
}


// ---- The backup window and its folder window ------------------------------------------------

class BackupWindows : public SittingFolderList {
protected:
    void SetUp() override
    {
        SittingFolderList::SetUp();
        fSwitches = *getBackupWindowPrefs();
        // Any value but 0 would do: with 0 every step ends in a message instead of its window.
        getMyInternetUploadPrefs()->locationID = 7;
        getMyStartSittingPrefs()->useCustomFolderName = 0;
    }
    void TearDown() override
    {
        // Closing writes the ticks into the preferences, so it must come before the saved switches
        // are put back.
        if (fBackup)
            fBackup->Close();
        *getBackupWindowPrefs() = fSwitches;
        SittingFolderList::TearDown();
    }

    // A test that closes this window itself must also reset fBackup, or TearDown would close it a
    // second time.
    TBackupWindow& OpenBackupWindow()
    {
        fBackup = dynamic_cast<TBackupWindow*>(NewTemplateWindow(kBackupWindowViewResource, nullptr));
        EXPECT_NE(fBackup, nullptr);
        return *fBackup;
    }
    TCheckBox* Box(const char* id) const { return dynamic_cast<TCheckBox*>(fBackup->FindSubView(Id(id))); }
    void Tick(const char* id)
    {
        TCheckBox* box = Box(id);
        // The box changes first and the event follows, as with a real click. The window therefore
        // sees the new state and has to turn it back when the password is refused.
        box->SetState(!box->IsOn(), false);
        fBackup->DoEvent(mCheckBoxHit, box, nullptr);
    }

    // Answers the folder windows in turn (true: OK, false: Cancel; none
    // left: Cancel) and records each one's step and what it showed.
    struct Posed {
        std::string type, text, count1, count2;
        std::vector<std::string> rows;
        std::vector<short> selected;
    };
    // Answers are counted by the size of fPosed, so a test clears it before calling this again.
    // With { false, true } the first window is cancelled, the second confirmed and a third
    // cancelled.
    void AnswerFolderWindows(std::vector<bool> answers, std::function<void(TSelectOneFolderWindow*)> before = {})
    {
        // The responder outlives this call, so it holds copies of the answers and the callback. It
        // also uses the fixture; the base TearDown removes it.
        SetModalResponder([this, answers, before](TWindow* window) -> IDType {
            auto* folderWindow = dynamic_cast<TSelectOneFolderWindow*>(window);
            // Any other modal window is cancelled and leaves no record.
            if (!folderWindow)
                return MakeOSType("canc");
            const OSType type = folderWindow->GetIDType();
            Posed posed;
            // Turns the code back into its four characters, top byte first, the reverse of Id.
            posed.type = std::string { char(type >> 24), char(type >> 16), char(type >> 8), char(type) };
            posed.text = Text(window, "text");
            posed.count1 = Text(window, "cnt1");
            posed.count2 = Text(window, "cnt2");
            if (TFolderListView* list = folderWindow->GetFolderListView()) {
                posed.rows = Rows(*list);
                posed.selected = list->SelectedRows();
            }
            fPosed.push_back(posed);
            // Runs after the record is made, so the record shows the window as it opened, without
            // what the callback changes.
            if (before)
                before(folderWindow);
            const std::size_t n = fPosed.size() - 1;
            return n < answers.size() && answers[n] ? MakeOSType("ok  ") : MakeOSType("canc");
        });
    }
    static std::string Text(TWindow* window, const char* id)
    {
        CStr255_AC text;
        if (auto* view = dynamic_cast<TTitledControl*>(window->FindSubView(Id(id))))
            view->GetText(text);
        return text.ToUtf8();
    }
    std::vector<std::string> PosedTypes() const
    {
        std::vector<std::string> types;
        for (const Posed& p : fPosed)
            types.push_back(p.type);
        return types;
    }

    TBackupWindow* fBackup { nullptr };
    std::vector<Posed> fPosed;

private:
    tBackupWindowPrefs fSwitches;
};

TEST_F(BackupWindows, WithoutALocationIdNoStepOpensItsWindow)
{
    getMyInternetUploadPrefs()->locationID = 0;
    TBackupWindow& window = OpenBackupWindow();
    // Would confirm a window if one came up, so the empty record at the end means that none did.
    AnswerFolderWindows({ true });
    for (const char* step : { "cnvr", "bpmi", "bckp", "delt" }) {
        SCOPED_TRACE(step);
        EXPECT_FALSE(window.GotoSelectFolderWindow(Id(step)));
        EXPECT_EQ(fAlerts.Messages().back(), "Location ID can not be 0");
    }
    EXPECT_EQ(fAlerts.Messages().size(), 4u);
    EXPECT_TRUE(fPosed.empty());
}

TEST_F(BackupWindows, AllRunsTheTickedStepsInOrderUntilOneIsCancelled)
{
    // The last case shows that the second and fourth switches both open 'bckp', so 'cnvr' and
    // 'bpmi' come from the first and third, which run ahead of the second. Cancelling either of
    // those ends the run; cancelling the second does not stop the fourth.
    const struct {
        const char* label;
        UInt8 switches[4]; // 'aut1' .. 'aut4'
        std::vector<bool> answers;
        std::vector<std::string> posed;
    } cases[] = {
        { "none ticked", { 0, 0, 0, 0 }, { true }, {} },
        { "convert cancelled", { 1, 0, 1, 0 }, { false, true }, { "cnvr" } },
        { "all confirmed", { 1, 1, 1, 1 }, { true, true, true, true }, { "cnvr", "bpmi", "bckp", "bckp" } },
        { "main images cancelled", { 1, 1, 1, 1 }, { true, false }, { "cnvr", "bpmi" } },
        { "internet cancelled, the fourth still runs", { 0, 1, 0, 1 }, { false, true }, { "bckp", "bckp" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Set before the window opens, because the boxes take their ticks from the preferences at
        // that point. The last two switches are left alone.
        std::copy(std::begin(c.switches), std::end(c.switches), getBackupWindowPrefs()->switches);
        TBackupWindow& window = OpenBackupWindow();
        fPosed.clear();
        AnswerFolderWindows(c.answers);
        window.DoEvent(mButtonHit, window.FindSubView(MakeOSType("all ")), nullptr);
        EXPECT_EQ(PosedTypes(), c.posed);
        // Each case needs a new window to pick up its own switches.
        fBackup->Close();
        fBackup = nullptr;
    }
}

TEST_F(BackupWindows, TicksChangeOnlyWithThePasswordAndAreKeptWhenTheWindowCloses)
{
    getBackupWindowPrefs()->switches[0] = 1;
    OpenBackupWindow();
    EXPECT_TRUE(Box("aut1")->IsOn());
    EXPECT_FALSE(Box("aut3")->IsOn());
    {
        vorltest::PasswordTyper typer;
        typer.Type("", vorltest::kCancel);
        Tick("aut3");
        EXPECT_EQ(typer.Windows().size(), 1u);
    }
    EXPECT_FALSE(Box("aut3")->IsOn());
    {
        vorltest::PasswordTyper typer;
        // Typed twice because each of the two ticks asks for the password anew.
        typer.Type("lampwick").Type("lampwick");
        Tick("aut3");
        Tick("aut1");
    }
    EXPECT_TRUE(Box("aut3")->IsOn());
    EXPECT_FALSE(Box("aut1")->IsOn());
    // Changed behind the open window's back. It is still 1 after closing, so closing does not put
    // back an old copy of this switch.
    getBackupWindowPrefs()->switches[4] = 1;
    fBackup->Close();
    fBackup = nullptr;
    const UInt8 expected[6] = { 0, 0, 1, 0, 1, 0 };
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), getBackupWindowPrefs()->switches));

    // Only 1 counts as on: 2, 255 and 3 all become 0.
    tBackupWindowPrefs odd { { 2, 1, 0, 255, 1, 3 } };
    validateBackupWindowPrefs(&odd);
    const UInt8 validated[6] = { 0, 1, 0, 0, 1, 0 };
    EXPECT_TRUE(std::equal(std::begin(validated), std::end(validated), odd.switches));
    validateBackupWindowPrefs(nullptr);
}

TEST_F(BackupWindows, TheFolderWindowTellsTheStepAndHighlightsTheDefaultFolder)
{
    getMyStartSittingPrefs()->defaultFolderName = CStr31_AC("Today");
    Sitting("Today", 5, 12);
    Sitting("Yesterday", 4, 1);
    MakeFolders(fMain + "/Yesterday/Sub");
    Sitting("Upload Sitting", 1, 0, fInternet);
    TBackupWindow& window = OpenBackupWindow();

    // Converting and the main images backup list the main folder; the internet backup and the
    // delete list the upload folder.
    const struct {
        const char* type;
        const char* text;
        std::vector<std::string> rows;
    } cases[] = {
        { "cnvr", "1. Please Select the Folder to Convert…", { "Today", "Yesterday" } },
        { "bpmi", "2. Please Select the MAIN IMAGES Folder to Backup…", { "Today", "Yesterday" } },
        { "bckp", "2. Please Select the INTERNET Folder to Backup…", { "Upload Sitting" } },
        { "delt", "3. Please Select the Folder to Delete…", { "Upload Sitting" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        fPosed.clear();
        AnswerFolderWindows({ false });
        EXPECT_FALSE(window.GotoSelectFolderWindow(Id(c.type)));
        ASSERT_EQ(fPosed.size(), 1u);
        EXPECT_EQ(fPosed[0].text, c.text);
        EXPECT_EQ(fPosed[0].rows, c.rows);
    }
    // In the main images folder the default sitting folder is highlighted
    // with its counts; elsewhere nothing of that name is found.
    EXPECT_EQ(fPosed[0].selected, std::vector<short> {});
    // From here on the first record is that of the new window, no longer that of the last case.
    fPosed.clear();
    AnswerFolderWindows({ false });
    window.GotoSelectFolderWindow(MakeOSType("bpmi"));
    EXPECT_EQ(fPosed[0].selected, (std::vector<short> { 1 }));
    EXPECT_EQ(fPosed[0].count1, "12");
    // The second count is that of subfolders, and none is shown as "no"; "Yesterday", with one
    // file and one subfolder, gives "1" for both further down.
    EXPECT_EQ(fPosed[0].count2, "no");

    // A click on another row shows its counts.
    fPosed.clear();
    std::string clicked1, clicked2;
    AnswerFolderWindows({ false }, [&](TSelectOneFolderWindow* folderWindow) {
        TFolderListView* list = folderWindow->GetFolderListView();
        list->SelectCell(GridCell { 2, 1 }, false, false, true);
        // Selecting the row is not taken as enough: the click event is sent too, as it would
        // follow a real click, before the counts are read.
        list->DoEvent(mClick, list, nullptr);
        clicked1 = Text(folderWindow, "cnt1");
        clicked2 = Text(folderWindow, "cnt2");
    });
    window.GotoSelectFolderWindow(MakeOSType("cnvr"));
    EXPECT_EQ(clicked1, "1");
    EXPECT_EQ(clicked2, "1");

    // OK runs the step on the selected folders: here the delete's question.
    fPosed.clear();
    // Nothing is selected when the upload folder opens, since "Today" is not in it, so a row has
    // to be picked before OK.
    AnswerFolderWindows({ true }, [](TSelectOneFolderWindow* folderWindow) {
        folderWindow->GetFolderListView()->SelectCell(GridCell { 1, 1 }, false, false, true);
    });
    fAlerts.QueueAnswer(1);
    // True because the folder window was confirmed, even though answer 1 then cancels the deletion
    // and the folder stays.
    EXPECT_TRUE(window.GotoSelectFolderWindow(MakeOSType("delt")));
    EXPECT_EQ(fAlerts.Alerts().back().alertID, 1021);
    EXPECT_EQ(fAlerts.Alerts().back().params[0], "1");
    EXPECT_TRUE(Exists(fInternet + "/Upload Sitting"));
}

} // namespace
