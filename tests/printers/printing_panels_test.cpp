// The printing panels of the preferences window as the operator uses them:
// "Setup Printing…", "Vorl-Processor", "  Print To File" and "CD-Write
// Prefs", each built offscreen inside the window on its row, folders chosen
// through the file-dialog responder.

#include "printers/PrintingPanels.h"

#include "printers/CDWritePrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "app/ViewClassRegistration.h"
#include "foundation/FolderAliases.h"
#include "prefs/CurrentPrinter.h"

#include "base/MacMemory.h"
#include "files/Aliases.h"
#include "files/DirectoryIDs.h"
#include "files/Volumes.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include "../foundation/FileTestSupport.h"
#include "prefs/PanelTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/PreferencePanelWindow.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using paneltest::IsUsable;
using paneltest::TextOf;
using vorltest::PreferencePanelWindow;

// Row numbers in the preferences window; the one handed to PreferencePanelWindow decides which
// panel is built.
constexpr short kVorlProcessor = 9;
constexpr short kSetupPrinting = 10;
constexpr short kPrintToFile = 21;
constexpr short kCDWrite = 32;

// The sub-folders expected in each chosen spooler folder. C6 92 is UTF-8 for the florin sign that
// ends each name. Order matters for index 1, the print jobs folder, which is looked up by position
// below.
const char* const kSubFolders[] = { "IMAGES FOLDER \xC6\x92",        "PRINT JOBS FOLDER \xC6\x92",
                                    "FINISHED JOBS FOLDER \xC6\x92", "UNKNOWN JOBS FOLDER \xC6\x92",
                                    "DATABASE FOLDER \xC6\x92",      "VORL GRAPHICS FOLDER \xC6\x92" };

// Four characters and the closing zero. Wrapping the array in a struct lets ids stand in a braced
// list, and a literal of more than four characters does not compile.
struct Id {
    char code[5];
};

// Clicks in the order given, which matters where one box enables another: "aurm" has to come
// before "depr".
void ClickAll(const PreferencePanelWindow& w, std::initializer_list<Id> ids)
{
    for (const Id& id : ids)
        w.Click(id.code);
}

// The array reference takes only five-byte ids, closing zero included. An id with no check box
// behind it counts as off.
bool IsOn(const PreferencePanelWindow& w, const char (&id)[5])
{
    auto* box = w.Find<TCheckBox>(id);
    return box && box->IsOn();
}

// The button is searched for through the window, not through the panel as the other controls are.
bool RevertEnabled(const PreferencePanelWindow& w)
{
    return IsUsable(w.FindInWindow<TView>("rvrt"));
}

// The path the alias stored under `id` resolves to ("" when none).
std::string AliasPath(short id)
{
    // The handle is this function's to dispose of, which happens once the path has been taken from
    // it. If resolving yields nothing, the path stays the empty string it began as.
    AliasHandle alias = ReadAliasHandle(id);
    if (!alias)
        return {};
    std::string path;
    ResolveAliasToPath(alias, path);
    DisposeHandle(alias);
    return path;
}

// The preference records are reached through global getters and outlive a test, so SetUp puts all
// four back to factory values before a panel is opened on them.
class PrintingPanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made, so this comes ahead of
        // the rest.
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        paneltest::UnlockAllRows();
        setMyPrintingPrefToFactoryDefaults(getMyPrintingPrefs());
        setMyPrintServerPrefToFactoryDefaults(getMyPrintServerPrefs());
        setMyPrintToFilePrefToFactoryDefaults(getMyPrintToFilePrefs());
        setMyCDWritePrefToFactoryDefaults(getMyCDWritePrefs());
    }
    // Undoes MountVolume, so a later test does not see the made-up volume.
    void TearDown() override { UseSystemMountTable(); }

    // A volume of its own mounted (in the mount table) at "<root>/<name>".
    std::string MountVolume(const std::string& name)
    {
        // Nothing is really mounted: an ordinary directory is created and a table naming it as a
        // mount point is installed. Paths below it then belong to the named volume and others to
        // "/". The table holds just these two entries, so a second call would not carry the first
        // volume over.
        const std::string mountPoint = vorltest::TestRoot() + "/" + name;
        fs::create_directories(mountPoint);
        SetMountTableForTesting({
            MountEntry { "/", "ext4", "/dev/vda1", "", "", false },
            MountEntry { mountPoint, "ext4", "/dev/sdb1", "5A5A-0001", name, false },
        });
        return mountPoint;
    }
};

// ---- Setup Printing ----------------------------------------------------------------

TEST_F(PrintingPanelsTest, SetupPrintingOffersDeletingOnlyWithRemovingAndRevertsToTheCopy)
{
    // Set before the window is built, because the panel takes the copy it compares with and
    // reverts to when it opens.
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 1;
    getMyPrintingPrefs()->autoDeleteAfterPrinting = 1;
    PreferencePanelWindow w(kSetupPrinting);
    ASSERT_NE(dynamic_cast<TPrintingPrefs*>(w.Panel()), nullptr);
    EXPECT_TRUE(IsOn(w, "aurm"));
    EXPECT_TRUE(IsOn(w, "depr"));
    EXPECT_TRUE(IsUsable(w.Find<TView>("depr")));
    EXPECT_FALSE(RevertEnabled(w));

    // Removing off: deleting is unticked and dimmed.
    w.Click("aurm");
    EXPECT_FALSE(IsOn(w, "depr"));
    EXPECT_FALSE(IsUsable(w.Find<TView>("depr")));
    // Removing on again: deleting can be chosen, but is not ticked.
    w.Click("aurm");
    EXPECT_TRUE(IsUsable(w.Find<TView>("depr")));
    EXPECT_FALSE(IsOn(w, "depr"));
    // Removing is back at its opening value, but deleting was on and is now off, so the panel
    // still differs from its copy.
    EXPECT_TRUE(RevertEnabled(w));

    // Revert shows the record as it was when the panel opened.
    w.Panel()->Revert();
    EXPECT_TRUE(IsOn(w, "depr"));
    EXPECT_TRUE(IsUsable(w.Find<TView>("depr")));
    // Revert is called on the panel directly, so the button is brought up to date by this call
    // before it is looked at.
    w.Panel()->CheckIfChanged();
    EXPECT_FALSE(RevertEnabled(w));

    // A record without removing opens with deleting dimmed.
    w.Close();
    // Changed only after closing, since closing writes the panel's boxes to the record and would
    // overwrite a value set earlier.
    getMyPrintingPrefs()->autoRemoveAfterPrinting = 0;
    PreferencePanelWindow again(kSetupPrinting);
    EXPECT_FALSE(IsUsable(again.Find<TView>("depr")));
}

TEST_F(PrintingPanelsTest, SetupPrintingPackagePromptDoesNotCountAsAChangeButClosingWritesAllElevenSwitches)
{
    PreferencePanelWindow w(kSetupPrinting);
    // The package prompt is now ticked and stays so. That is why "prpa" is left out of the long
    // list of clicks below, yet promptForPackageNumber is expected to be 1.
    w.Click("prpa");
    EXPECT_FALSE(RevertEnabled(w));
    w.Click("shqd");
    EXPECT_TRUE(RevertEnabled(w));
    // A second click brings the box back to its stored value and the button dims again: the panel
    // compares values rather than remembering that something was touched.
    w.Click("shqd");
    EXPECT_FALSE(RevertEnabled(w));

    // Every box turned over (deleting needs removing first).
    ClickAll(w, { { "shst" }, { "ausa" }, { "shqd" }, { "ovef" }, { "mtmm" }, { "grou" }, { "aurm" }, { "prtx" },
                  { "prov" }, { "depr" } });
    // The boxes reach the record on closing, so the record is checked only after this.
    w.Close();
    const tPrintingPrefs& p = *getMyPrintingPrefs();
    // The factory switches 1,0,0,0,0,0,0,0,(5),0,1,1 all turned over.
    EXPECT_EQ(p.unmarkAfterPrinting, 0);
    EXPECT_EQ(p.autoSaveAfterPrinting, 1);
    EXPECT_EQ(p.showQuantityDialog, 1);
    EXPECT_EQ(p.overwriteExistingFiles, 1);
    EXPECT_EQ(p.autoDeleteAfterPrinting, 1);
    EXPECT_EQ(p.mediaTypeMustMatch, 1);
    EXPECT_EQ(p.showGroupPhotosBeforePrintingOrders, 1);
    EXPECT_EQ(p.promptForPackageNumber, 1);
    EXPECT_EQ(p.autoRemoveAfterPrinting, 1);
    EXPECT_EQ(p.doPromptForEditableText, 0);
    EXPECT_EQ(p.doPromptForFileOverlay, 0);
    // The block size has no box among those clicked and must come through the write untouched.
    EXPECT_EQ(p.useScsiAdapterBlockSize, 5);
}

// ---- Vorl-Processor ----------------------------------------------------------------

TEST_F(PrintingPanelsTest, VorlProcessorShowsAFolderNeverChosenAsNotSelected)
{
    // Two directory ids mean that no folder was chosen: the factory marker -9999 and a plain 0.
    for (SInt32 dirID : { SInt32(-9999), SInt32(0) }) {
        SCOPED_TRACE(dirID);
        // Factory values are set again in each round, so the rounds differ in spoolerDirID alone.
        setMyPrintServerPrefToFactoryDefaults(getMyPrintServerPrefs());
        getMyPrintServerPrefs()->spoolerDirID = dirID;
        PreferencePanelWindow w(kVorlProcessor);
        ASSERT_NE(dynamic_cast<TPrintServerPrefs*>(w.Panel()), nullptr);
        EXPECT_EQ(TextOf(w.Panel(), "psfl"), "No directory selected");
        EXPECT_EQ(TextOf(w.Panel(), "psf2"), "No directory selected");
        EXPECT_TRUE(IsOn(w, "autl"));
        EXPECT_TRUE(IsOn(w, "crsf"));
        EXPECT_FALSE(IsOn(w, "enbp"));
    }
}

TEST_F(PrintingPanelsTest, VorlProcessorRootOfAVolumeIsShownSavedAndGivenItsSubFolders)
{
    // The volume's own top directory is chosen here, a folder that has no name of its own to show.
    const std::string disk = MountVolume("Spool Disk");
    const std::string second = vorltest::TestRoot() + "/Second Spooler";
    fs::create_directories(second);
    vorltest::FileDialogResponder dialogs;
    // Answers are used up in the order given: the first goes to the "chps" click, the second to
    // "chp2".
    dialogs.AnswerPath(disk);
    dialogs.AnswerPath(second);
    PreferencePanelWindow w(kVorlProcessor);

    w.Click("chps");
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), "Please choose the print server folder.");
    EXPECT_EQ(TextOf(w.Panel(), "psfl"), "<Root>");
    EXPECT_EQ(TextOf(w.Panel(), "psvl"), "Spool Disk");
    EXPECT_EQ(AliasPath(kSpoolerFolderAliasID), disk);
    for (const char* name : kSubFolders)
        EXPECT_TRUE(fs::is_directory(disk + "/" + name)) << name;
    const tPrintServerPrefs& p = *getMyPrintServerPrefs();
    EXPECT_EQ(p.spoolerFolderSpec.volName.ToUtf8(), "Spool Disk");
    // The jobs folder is a sub-folder of the spooler folder, so both must carry the same volume
    // number.
    EXPECT_EQ(p.jobsVRefNum, p.spoolerVRefNum);
    SInt16 vRefNum = 0;
    SInt32 jobsID = 0;
    // The directory id is worked out afresh from the path on disk, so the stored jobsDirID is
    // checked against the folder itself and not against another field of the record.
    ASSERT_EQ(DirIDOfPath(disk + "/" + kSubFolders[1], &vRefNum, &jobsID), 0);
    EXPECT_EQ(SInt32(p.jobsDirID), jobsID);

    // The second spooler folder: its own alias and sub-folders, nothing of
    // the first changed.
    w.Click("chp2");
    EXPECT_EQ(TextOf(w.Panel(), "psf2"), "Second Spooler");
    // This folder lies outside the "Spool Disk" mount point, so it belongs to the "/" volume,
    // shown as "Linux HD".
    EXPECT_EQ(TextOf(w.Panel(), "psv2"), "Linux HD");
    EXPECT_EQ(AliasPath(kSpooler2FolderAliasID), second);
    for (const char* name : kSubFolders)
        EXPECT_TRUE(fs::is_directory(second + "/" + name)) << name;
    EXPECT_EQ(AliasPath(kSpoolerFolderAliasID), disk);
    EXPECT_EQ(TextOf(w.Panel(), "psfl"), "<Root>");
}

TEST_F(PrintingPanelsTest, VorlProcessorDeletedFolderKeepsItsVolumeAndACancelStillSavesTheAlias)
{
    const std::string folder = vorltest::TestRoot() + "/Spooler";
    const std::string other = vorltest::TestRoot() + "/Elsewhere";
    fs::create_directories(folder);
    fs::create_directories(other);
    {
        // The block ends the window's and the responder's lives before the alias is altered; the
        // chosen folder stays in the global record.
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(folder);
        PreferencePanelWindow w(kVorlProcessor);
        w.Click("chps");
        EXPECT_EQ(TextOf(w.Panel(), "psfl"), "Spooler");
        EXPECT_EQ(AliasPath(kSpoolerFolderAliasID), folder);
    }
    // The alias went astray; a cancelled choice saves it again from the
    // folder the record holds.
    FSSpec elsewhere {};
    // Only the alias is pointed at the other folder. The record still names "Spooler", so the two
    // disagree when the panel opens next.
    ASSERT_EQ(PathToFSSpec(other, &elsewhere), noErr);
    SaveFSSpecAsAliasHandle(&elsewhere, kSpoolerFolderAliasID);
    ASSERT_EQ(AliasPath(kSpoolerFolderAliasID), other);
    {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerCancel();
        PreferencePanelWindow w(kVorlProcessor);
        w.Click("chps");
        // One record shows that the dialog was really posed and cancelled, so the saved alias is
        // not due to a click that did nothing.
        EXPECT_EQ(dialogs.Records().size(), 1u);
        EXPECT_EQ(TextOf(w.Panel(), "psfl"), "Spooler");
        EXPECT_EQ(AliasPath(kSpoolerFolderAliasID), folder);
    }

    // Removed behind the panel's back: the record still holds the folder, which can no longer be
    // found on disk.
    fs::remove_all(folder);
    PreferencePanelWindow w(kVorlProcessor);
    EXPECT_EQ(TextOf(w.Panel(), "psfl"), "[Can not find directory]");
    EXPECT_EQ(TextOf(w.Panel(), "psvl"), "Linux HD");
}

TEST_F(PrintingPanelsTest, VorlProcessorCountsThreeSwitchesRevertsThemAndWritesFiveOnClosing)
{
    // The flag tells whether a click on that box enables Revert. The two that do not count are
    // still put back by Revert and still written on closing.
    const struct {
        char id[5];
        bool counts;
    } boxes[] = { { "enbp", true }, { "autl", true }, { "crsf", true }, { "crs2", false }, { "Wxml", false } };
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.id);
        // A new window for each box gives it a fresh copy to compare with, so one box's click
        // cannot light Revert for the next.
        PreferencePanelWindow w(kVorlProcessor);
        const bool before = IsOn(w, b.id);
        w.Click(b.id);
        EXPECT_NE(IsOn(w, b.id), before);
        EXPECT_EQ(RevertEnabled(w), b.counts);
        w.Panel()->Revert();
        EXPECT_EQ(IsOn(w, b.id), before);
    }

    // A folder chosen stays chosen through Revert; the factory button
    // unsets both folders.
    const std::string folder = vorltest::TestRoot() + "/Spooler";
    fs::create_directories(folder);
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(folder);
    PreferencePanelWindow w(kVorlProcessor);
    w.Click("enbp");
    w.Click("chps");
    // Only the switch goes back. The folder went into the record as soon as it was chosen, so
    // Revert leaves it alone.
    w.Panel()->Revert();
    EXPECT_FALSE(IsOn(w, "enbp"));
    EXPECT_EQ(TextOf(w.Panel(), "psfl"), "Spooler");
    EXPECT_NE(getMyPrintServerPrefs()->spoolerVRefNum, -9999);

    // The second folder is filled in by hand from the first, so that the factory settings have two
    // folders to clear.
    getMyPrintServerPrefs()->spooler2VRefNum = getMyPrintServerPrefs()->spoolerVRefNum;
    getMyPrintServerPrefs()->spooler2DirID = getMyPrintServerPrefs()->spoolerDirID;
    w.Panel()->SetFactorySettings();
    // Both folders are unset in the record at once, before the panel is closed.
    EXPECT_EQ(getMyPrintServerPrefs()->spoolerVRefNum, -9999);
    EXPECT_EQ(getMyPrintServerPrefs()->spooler2VRefNum, -9999);
    EXPECT_EQ(TextOf(w.Panel(), "psfl"), "No directory selected");
    EXPECT_EQ(TextOf(w.Panel(), "psf2"), "No directory selected");

    // Closing writes the five check boxes.
    ClickAll(w, { { "enbp" }, { "autl" }, { "crsf" }, { "crs2" }, { "Wxml" } });
    w.Close();
    const tPrintServerPrefs& p = *getMyPrintServerPrefs();
    EXPECT_EQ(p.enableBackgroundPrinting, 1);
    EXPECT_EQ(p.autoLaunchSpoolerApp, 0);
    EXPECT_EQ(p.createLocalSpoolerFolder, 0);
    EXPECT_EQ(p.createLocalSpooler2Folder, 0);
    EXPECT_EQ(p.writeXmlJobFiles, 1);
    // Not one of the five boxes, so closing must leave it at 1.
    EXPECT_EQ(p.autoStartQueue, 1);
}

// ---- Print To File -----------------------------------------------------------------

TEST_F(PrintingPanelsTest, PrintToFileTypeSetsTheExtensionAndNamingShowsTheBaseName)
{
    PreferencePanelWindow w(kPrintToFile);
    ASSERT_NE(dynamic_cast<TPrintToFilePrefs*>(w.Panel()), nullptr);
    EXPECT_EQ(TextOf(w.Panel(), "exte"), ".jpg");
    EXPECT_EQ(TextOf(w.Panel(), "bsnm"), "Print");
    EXPECT_EQ(TextOf(w.Panel(), "fldr"), "No directory selected");
    // Pairs of a popup item and the extension it must show. Item 1 has no real extension and shows
    // question marks, and the item after it proves that the text recovers.
    const struct {
        short item;
        const char* extension;
    } types[] = { { 8, ".PSD" }, { 1, ".???" }, { 9, ".PNG" }, { 2, ".tif" } };
    for (const auto& t : types) {
        w.ChooseItem("frmt", t.item);
        EXPECT_EQ(TextOf(w.Panel(), "exte"), t.extension) << t.item;
    }
    // The group that holds the base name. It is shown for naming method 1 and hidden for the other
    // methods tried here, 2 and 5.
    TView* names = w.Find<TView>("view");
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(names->IsShown());
    w.ChooseItem("nmtp", 2);
    EXPECT_FALSE(names->IsShown());
    w.ChooseItem("nmtp", 1);
    EXPECT_TRUE(names->IsShown());

    // A record with another naming method opens with the group hidden.
    w.Close();
    // Written after the first window has closed, so that its closing cannot put the old naming
    // method back.
    getMyPrintToFilePrefs()->nameType = 5;
    PreferencePanelWindow again(kPrintToFile);
    EXPECT_FALSE(again.Find<TView>("view")->IsShown());
    EXPECT_EQ(paneltest::ItemOf(again, "nmtp"), 5);
}

TEST_F(PrintingPanelsTest, PrintToFileChosenFolderIsStoredAndADeletedOneIsNotTaken)
{
    const std::string folder = vorltest::TestRoot() + "/Pages";
    fs::create_directories(folder);
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(folder);
    PreferencePanelWindow w(kPrintToFile);
    w.Click("chng");
    ASSERT_EQ(dialogs.Records().size(), 1u);
    EXPECT_EQ(TextOf(w.Panel(), "fldr"), "Pages");
    EXPECT_EQ(TextOf(w.Panel(), "volu"), "Linux HD");
    EXPECT_EQ(AliasPath(kPrintToFileAliasID), folder);
    // Taken by value, because it serves further down as the starting point for the lost folder
    // whatever happens to the record.
    const tFolderFSSpec chosen = getMyPrintToFilePrefs()->folder;
    EXPECT_EQ(chosen.name.ToUtf8(), "Pages");
    EXPECT_EQ(chosen.volName.ToUtf8(), "Linux HD");
    EXPECT_EQ(chosen.aliasID, kPrintToFileAliasID);

    // A folder deleted since it was chosen is shown as lost and leaves the
    // record as it is.
    const std::string gone = vorltest::TestRoot() + "/Gone";
    fs::create_directories(gone);
    FSSpec goneSpec {};
    // The spec has to be made while the folder exists; removing the folder afterwards leaves a
    // spec that leads nowhere.
    ASSERT_EQ(PathToFSSpec(gone, &goneSpec), noErr);
    fs::remove(gone);
    tFolderFSSpec lost = chosen;
    // The copy keeps the chosen folder's other fields and takes its place on disk from the
    // vanished one.
    SetItemForm(lost, goneSpec);
    // The lost folder is handed straight to the panel's update method, without a click or a
    // dialog.
    static_cast<TPrintToFilePrefs*>(w.Panel())->UpdateFolderString(MakeOSType("chng"), &lost, true);
    EXPECT_EQ(TextOf(w.Panel(), "fldr"), "[Can not find directory]");
    EXPECT_EQ(getMyPrintToFilePrefs()->folder.name.ToUtf8(), "Pages");
    EXPECT_EQ(AliasPath(kPrintToFileAliasID), folder);

    // Reopened after the folder itself went: lost, with its volume kept.
    w.Close();
    // Done once the window is closed, so the next one has to judge the folder from the record
    // alone.
    fs::remove(folder);
    PreferencePanelWindow again(kPrintToFile);
    EXPECT_EQ(TextOf(again.Panel(), "fldr"), "[Can not find directory]");
    EXPECT_EQ(TextOf(again.Panel(), "volu"), "Linux HD");
}

TEST_F(PrintingPanelsTest, PrintToFileNamesCompareExactlyAndAreCutTo31OnClosing)
{
    PreferencePanelWindow w(kPrintToFile);
    // Differs from the stored "Print" only in the case of one letter, which must count as a
    // change.
    w.Type("bsnm", "print");
    EXPECT_TRUE(w.Panel()->IsChanged());
    w.Type("bsnm", "Print");
    EXPECT_FALSE(w.Panel()->IsChanged());
    w.ChooseItem("rota", 2);
    EXPECT_TRUE(w.Panel()->IsChanged());
    w.ChooseItem("rota", 1);
    w.Click("port");
    EXPECT_TRUE(w.Panel()->IsChanged());

    // Forty characters, where the record's name holds 31, so nine are dropped on closing.
    const std::string longName(40, 'n');
    w.Type("bsnm", QString::fromStdString(longName));
    w.Click("foor");
    w.Click("defa");
    // Item 9 gives both the stored file type and the ".PNG" extension checked below.
    w.ChooseItem("frmt", 9);
    w.Close();
    const tPrintToFilePrefs& p = *getMyPrintToFilePrefs();
    EXPECT_EQ(p.baseName.ToUtf8(), std::string(31, 'n'));
    EXPECT_EQ(p.extension.ToUtf8(), ".PNG");
    EXPECT_EQ(p.saveFileType, 9);
    EXPECT_EQ(p.orientation, 2);
    EXPECT_EQ(p.rotation, 2);
    EXPECT_EQ(p.forceOrientation, 1);
    EXPECT_EQ(p.folder.firstFlag, 0);
}

// ---- CD-Write ----------------------------------------------------------------------

class CDWritePanelTest : public PrintingPanelsTest {
protected:
    // These tests rename canvases in a table shared by the whole program, so its 40 entries are
    // saved first. If the table is missing, the assertion keeps the test body from running and
    // fSaved stays empty, which leaves TearDown nothing to copy.
    void SetUp() override
    {
        PrintingPanelsTest::SetUp();
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(kCDWritePrinterType);
        ASSERT_NE(table, nullptr);
        fSaved.assign(table, table + 40);
    }
    void TearDown() override
    {
        std::copy(fSaved.begin(), fSaved.end(), getThePrinterCanvas(kCDWritePrinterType));
        // Takes away any responder still set, so that a modal window in a later test is not
        // answered by this one's script.
        SetModalResponder(nullptr);
        PrintingPanelsTest::TearDown();
    }
    // The index counts from 0 while the popup counts its items from 1, so Name(4, ...) is what
    // item 5 shows.
    static void Name(int index, const char* name)
    {
        tNewCanvasSizesVersion14& canvas = getThePrinterCanvas(kCDWritePrinterType)[index];
        const CStr31_AC text(name);
        // Copies the whole 32-byte string, a length byte and up to 31 characters, so nothing of
        // the old name is left behind.
        std::copy(text.Data(), text.Data() + 32, canvas.name);
    }
    std::vector<tNewCanvasSizesVersion14> fSaved;
};

TEST_F(CDWritePanelTest, ListsTheCanvasesAndEditsTheChosenOnesSettingsInTheWindow)
{
    Name(1, "-");
    Name(4, "5x7 Disc");
    PreferencePanelWindow w(kCDWrite);
    ASSERT_NE(dynamic_cast<TCDWritePreferences*>(w.Panel()), nullptr);
    EXPECT_EQ(TextOf(w.Panel(), "text"), "Untitled CD");
    auto* canvases = w.Find<TPopup>("size");
    ASSERT_NE(canvases, nullptr);
    ASSERT_EQ(canvases->GetNumberOfItems(), 40);
    CStr255_AC item;
    canvases->GetItemText(2, item);
    // A canvas named "-" is listed as this separator text, not by its name.
    EXPECT_EQ(item.ToUtf8(), "\u2022 ---  Line Separator  --- \u2022");
    canvases->GetItemText(5, item);
    EXPECT_EQ(item.ToUtf8(), "5x7 Disc");
    EXPECT_EQ(canvases->GetCurrentItem(), 1);

    // The button poses the settings window on canvas 5's item.
    getMyCDWritePrefs()->items[5].saveFileType = 8;
    w.ChooseItem("size", 5);
    short shownType = 0;
    // Must be in place before the click, as the settings window runs inside it. The script notes
    // the type shown, picks 9 and answers OK; shownType stays 0 if the popup is not found.
    paneltest::ModalScript script([&shownType](TWindow* window) {
        auto* type = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("frmt")));
        shownType = type ? type->GetCurrentItem() : 0;
        if (type)
            type->SetCurrentItem(9, false);
        return paneltest::kOK;
    });
    w.Click("edit");
    ASSERT_EQ(script.posed.size(), 1u);
    EXPECT_EQ(shownType, 8);
    EXPECT_EQ(getMyCDWritePrefs()->items[5].saveFileType, 9);
    // The neighbours on both sides keep 3, which rules out an index that is off by one.
    EXPECT_EQ(getMyCDWritePrefs()->items[4].saveFileType, 3);
    EXPECT_EQ(getMyCDWritePrefs()->items[6].saveFileType, 3);
    // The settings window writes to the record itself, so its edits are not pending changes of the
    // panel.
    EXPECT_FALSE(w.Panel()->IsChanged());
}

TEST_F(CDWritePanelTest, RevertGivesBackNameAndSwitchButNotTheWindowsEdits)
{
    PreferencePanelWindow w(kCDWrite);
    w.Type("text", "My CD");
    w.Click("newm");
    // Stands for an edit made in the settings window, which goes to the record and not through the
    // panel's own controls.
    getMyCDWritePrefs()->items[3].nameType = 5;
    // Neither the typed name nor the switch counts as a change, although Revert puts both back.
    EXPECT_FALSE(w.Panel()->IsChanged());
    w.Panel()->Revert();
    EXPECT_EQ(TextOf(w.Panel(), "text"), "Untitled CD");
    EXPECT_FALSE(IsOn(w, "newm"));
    EXPECT_EQ(getMyCDWritePrefs()->items[3].nameType, 5);

    w.Type("text", "My CD");
    w.Click("newm");
    w.Close();
    EXPECT_EQ(getMyCDWritePrefs()->cdVolumeName.ToUtf8(), "My CD");
    EXPECT_EQ(getMyCDWritePrefs()->useNewCDWriteSubFolderMethod, 1);

    // This text has 39 characters and the "C" added below makes 40. The stored name keeps the
    // first 31, which end after "Disc".
    const std::string forty = "Studio Christmas Portraits Disc 2026 AB";
    ASSERT_EQ(forty.size() + 1, 40u);
    PreferencePanelWindow again(kCDWrite);
    again.Type("text", QString::fromStdString(forty + "C"));
    again.Close();
    EXPECT_EQ(getMyCDWritePrefs()->cdVolumeName.ToUtf8(), (forty + "C").substr(0, 31));
}

// ---- On screen ---------------------------------------------------------------------

bool ShowsSomething(const QImage& image, const QRect& area)
{
    // QRect's bottom and right are the last row and column inside the area, hence <=. The mask
    // drops alpha, so one pixel that is not pure white is enough; points outside the image are
    // skipped.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return true;
    return false;
}

TEST_F(PrintingPanelsTest, OnScreenVorlProcessorShowsItsBoxesAndFolderTextsAtTheirFrames)
{
    PreferencePanelWindow w(kVorlProcessor);
    // The window is shown, updated and flushed before the grab, so that the image holds finished
    // drawing.
    w.Window()->Show(true, true);
    w.Window()->UpdateWindow();
    FlushAllWindows();
    EXPECT_FALSE(w.Window()->GetSurfaceImage().isNull());
    const QImage image = w.Window()->GetSurface()->grab().toImage();
    // The picture is kept for looking at; the test itself asks only that saving succeeds.
    const std::string saved = filetest::Scratch("screen") + "/vorl-processor-panel.png";
    EXPECT_TRUE(image.save(QString::fromStdString(saved)));
    for (const Id& id : { Id { "enbp" }, Id { "autl" }, Id { "Wxml" }, Id { "crsf" }, Id { "crs2" }, Id { "chps" },
                          Id { "psfl" }, Id { "chp2" }, Id { "psf2" } }) {
        SCOPED_TRACE(id.code);
        auto* control = dynamic_cast<TNativeControl*>(w.Panel()->FindSubView(MakeOSType(id.code)));
        ASSERT_NE(control, nullptr);
        ASSERT_NE(control->GetWidget(), nullptr);
        // The frame is in window coordinates and the widget's geometry in those of its parent, so
        // the two agree only while the widget sits directly on the window's surface.
        const CLongRect_AC frame = control->GetFrameInWindow();
        const QRect geometry = control->GetWidget()->geometry();
        EXPECT_EQ(geometry.left(), frame.left);
        EXPECT_EQ(geometry.top(), frame.top);
        EXPECT_TRUE(control->GetWidget()->isVisible());
        // The geometry is used as image coordinates as it stands, which takes one image pixel for
        // each widget pixel.
        EXPECT_TRUE(ShowsSomething(image, geometry));
    }
}

} // namespace
