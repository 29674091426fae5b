// The panels of the school photography groups in the preferences window, as
// the operator uses them.

#include "Shared Stuff/School Photography/SchoolPreferencePanels.h"

#include "Shared Stuff/School Photography/StudentDatabaseTexts.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/Fields.h"
#include "prefs/GeneralPanels.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreferenceStore.h"

#include "files/Catalog.h"
#include "files/FinderInfo.h"
#include "files/Files.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "system/PlistValue.h"

#include "foundation/FileTestSupport.h"
#include "prefs/PanelTestSupport.h"
#include "support/FileDialogResponder.h"
#include "support/PreferencePanelWindow.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

namespace {

using paneltest::ItemOf;
using vorltest::PreferencePanelWindow;

// These numbers choose which row of the preferences window a test opens. The row tests check the
// class of the panel that comes up, so a wrong number fails there before it confuses the tests of
// the controls.
constexpr short kCustomerOrderConstant = 34;
constexpr short kDatabaseConstant = 36;
constexpr short kBarcodeConstant = 16;

// Tries the control as an edit field first and as a titled control second, so one helper serves
// typed fields and static labels. When neither cast finds the id, the text keeps its default
// value. The id parameter takes a literal of exactly four characters plus the terminator.
std::string TextOf(const PreferencePanelWindow& w, const char (&id)[5])
{
    CStr255_AC text;
    if (auto* edit = w.Find<TEditText>(id))
        edit->GetText(text);
    else if (auto* label = w.Find<TTitledControl>(id))
        label->GetText(text);
    return text.ToUtf8();
}

bool IsOn(const PreferencePanelWindow& w, const char (&id)[5])
{
    // A check box that is not found reads as off.
    auto* box = w.Find<TCheckBox>(id);
    return box && box->IsOn();
}

// The window closed with OK or Cancel: the panel writes its group, then
// every group is saved, or read again from the store.
void CloseWith(PreferencePanelWindow& w, bool ok)
{
    // Close has to come first because it moves the controls into the group in memory. Saving
    // before it would store the old values, and on Cancel an earlier read would be overwritten by
    // the very edits it is meant to discard.
    w.Close();
    if (ok)
        SavePreferences();
    else
        ReadPreferences();
}

// The window is opened and updated before the grab so that its surface has been drawn. ASSERT_TRUE
// returns from this helper alone; the calling test carries on after a failed save.
void SavePanelImage(const PreferencePanelWindow& w, const char* name)
{
    TWindow* window = w.Window();
    window->Open();
    window->Update();
    const QImage image = window->GetSurface()->grab().toImage();
    const std::string png = vorltest::TestRoot() + "/" + name;
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    std::cout << "panel image: " << png << std::endl;
}

// Base fixture of all the panel tests. It puts a known customer order group both in memory and in
// the store, so a test can tell a value read again from one left behind by an edit. The database
// and barcode fixtures run this SetUp first and then add their own group.
struct SchoolPanelsTest : ::testing::Test {
    void SetUp() override
    {
        // Qt needs its application object before a widget is made, so this precedes everything
        // that builds a window.
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        ClearPreferenceLocks();
        // Kept because MakeGraphicsFolder points this global at a scratch folder; TearDown puts
        // the old value back for the tests that follow.
        savedGraphics = gOverlayFilesFSSpec;
        tCustomerOrderPref& prefs = *getMyCustomerOrderPrefs();
        // The whole record is reset first, so fields not set below, such as the overlay file,
        // start empty whatever an earlier test left in them.
        prefs = tCustomerOrderPref {};
        prefs.showEmptyOrders = 1;
        prefs.salesTax = 2.5f;
        prefs.shippingHandling = 4.25f;
        // The two texts are there to be left alone: the overlay file test expects both to survive
        // the factory button.
        prefs.category = CStr63_AC("Kept");
        prefs.fileName = CStr63_AC("Kept too");
        // Written to the store as well, since Cancel reads the group from there and must find 2.5
        // and 4.25.
        myWriteCustomerOrderPref(false);
    }
    void TearDown() override { gOverlayFilesFSSpec = savedGraphics; }

    FSSpec savedGraphics {};
};

// ---- Customer orders -----------------------------------------------------------------------

TEST_F(SchoolPanelsTest, CustomerOrderRowOpensItsPanelAndTheAdvancedRowKeepsItsOwn)
{
    {
        PreferencePanelWindow w(kCustomerOrderConstant);
        EXPECT_NE(dynamic_cast<TCustomerOrderPrefs*>(w.Panel()), nullptr);
        EXPECT_NE(w.Find<TFloatText>("stax"), nullptr);
        SavePanelImage(w, "customer-order-panel.png");
    }
    // The scope above has ended the customer order window before this row opens its own.
    PreferencePanelWindow advanced(48);
    EXPECT_NE(dynamic_cast<TAdvancedPreferences*>(advanced.Panel()), nullptr);
}

TEST_F(SchoolPanelsTest, TypedTaxIsStoredOnOkAndOnlyTheSwitchesCountAsChanges)
{
    {
        PreferencePanelWindow w(kCustomerOrderConstant);
        // The tax is shown with three decimals and the shipping amount with two, so the stored 2.5
        // becomes "2.500" and 4.25 stays "4.25".
        EXPECT_EQ(TextOf(w, "stax"), "2.500");
        EXPECT_EQ(TextOf(w, "shah"), "4.25");
        w.Type("stax", "7.5");
        // A typed amount leaves the changed state alone although OK stores it; the click on the
        // switch below is what sets it.
        EXPECT_FALSE(w.Panel()->IsChanged());
        w.Click("auto");
        EXPECT_TRUE(w.Panel()->IsChanged());
        CloseWith(w, true);
    }
    *getMyCustomerOrderPrefs() = tCustomerOrderPref {};
    // The group in memory was emptied just before, so the values checked next can have come from
    // nowhere but the store.
    myReadCustomerOrderPref();
    const tCustomerOrderPref& stored = *getMyCustomerOrderPrefs();
    EXPECT_FLOAT_EQ(stored.salesTax, 7.5f);
    EXPECT_FLOAT_EQ(stored.shippingHandling, 4.25f);
    EXPECT_EQ(stored.autoMarkOrderedImages, 1);
    // This switch was not touched in the panel and must come through the save with the 1 from
    // SetUp.
    EXPECT_EQ(stored.showEmptyOrders, 1);
    const PlistValue dumped = myConvertCustomerOrderPrefs(getMyCustomerOrderPrefs());
    EXPECT_DOUBLE_EQ(dumped.value(QStringLiteral("salesTax")).toReal(), 7.5);
    EXPECT_EQ(dumped.value(QStringLiteral("autoMarkOrderedImages")).toInteger(), 1);

    PreferencePanelWindow again(kCustomerOrderConstant);
    EXPECT_EQ(TextOf(again, "stax"), "7.500");
    EXPECT_TRUE(IsOn(again, "auto"));
}

TEST_F(SchoolPanelsTest, CancelReadsTheStoredGroupAgain)
{
    PreferencePanelWindow w(kCustomerOrderConstant);
    w.Type("stax", "9");
    w.Click("shem");
    // Closing puts the 9 and the toggled switch into the group, and the read that follows replaces
    // them with the stored 2.5 and 1.
    CloseWith(w, false);
    EXPECT_FLOAT_EQ(getMyCustomerOrderPrefs()->salesTax, 2.5f);
    EXPECT_EQ(getMyCustomerOrderPrefs()->showEmptyOrders, 1);
}

// Paths of the scratch tree: the graphics folder, one category folder inside it, and a cache file
// inside that category. The last is a file, not a folder.
struct OverlayFolders {
    std::string graphics;
    std::string frames;
    std::string cache;
};

// Builds the tree on disk and makes it the current graphics folder. It changes a global, so it
// belongs in tests whose fixture restores gOverlayFilesFSSpec.
OverlayFolders MakeGraphicsFolder()
{
    OverlayFolders f;
    f.graphics = filetest::MakeFolders(filetest::Scratch("school-graphics") + "/VORL GRAPHICS FOLDER \xC6\x92");
    f.frames = filetest::MakeFolders(f.graphics + "/Frames");
    filetest::Touch(f.frames + "/gold.png");
    f.cache = filetest::Touch(f.frames + "/gold cache");
    FSSpec file {};
    PathToFSSpec(f.cache, &file);
    FInfo info {};
    // The file exists by now, so its Finder type can be set. Together with the name it gives the
    // tests a cache file that the file dialog should not offer.
    info.fdType = MakeOSType("cach");
    FSpSetFInfo(&file, &info);
    gOverlayFilesFSSpec = filetest::FolderSpec(f.graphics);
    return f;
}

TEST_F(SchoolPanelsTest, OverlayFileFromACategoryFolderIsTakenAndKeptThroughFactoryAndRevert)
{
    const OverlayFolders folders = MakeGraphicsFolder();
    vorltest::FileDialogResponder responder;
    // Starts as false, so the test also fails if the dialog is never shown and the callback never
    // runs.
    bool cacheHiddenWhileShown = false;
    // The cache file is hidden just for the time the dialog is up, so its state has to be sampled
    // from inside the dialog; after the click it is visible again.
    responder.WhileShown([&](QDialog*) { cacheHiddenWhileShown = IsInvisibleItemAtPath(folders.cache); });
    // The answer is prepared before the click, because the dialog opens and is answered while
    // Click is still running.
    responder.AnswerPath(folders.frames + "/gold.png");

    PreferencePanelWindow w(kCustomerOrderConstant);
    w.Click("chng");
    // An assertion rather than an expectation, since the next lines index the first record.
    ASSERT_EQ(responder.Records().size(), 1u);
    // The dialog starts in the graphics folder, one level above the category folders the file must
    // come from.
    EXPECT_EQ(responder.Records()[0].folder.toStdString(), folders.graphics);
    EXPECT_FALSE(responder.Records()[0].prompt.isEmpty());
    EXPECT_TRUE(cacheHiddenWhileShown);
    EXPECT_FALSE(IsInvisibleItemAtPath(folders.cache));
    // Stored at once and shown.
    EXPECT_EQ(filetest::Name(getMyCustomerOrderPrefs()->fileSpec.name), "gold.png");
    EXPECT_EQ(TextOf(w, "file"), "gold.png");

    // Factory acts on the group at once: the switch goes from 1 to 0 and the tax from 2.5 to 0.
    // The chosen file and the two texts are outside its reach and keep their values.
    w.Click("fact");
    const tCustomerOrderPref& prefs = *getMyCustomerOrderPrefs();
    EXPECT_EQ(prefs.showEmptyOrders, 0);
    EXPECT_FLOAT_EQ(prefs.salesTax, 0.0f);
    EXPECT_EQ(TextOf(w, "stax"), "0.000");
    EXPECT_FALSE(IsOn(w, "shem"));
    EXPECT_EQ(filetest::Name(prefs.fileSpec.name), "gold.png");
    EXPECT_EQ(prefs.category, CStr63_AC("Kept"));
    EXPECT_EQ(prefs.fileName, CStr63_AC("Kept too"));

    // Revert shows the opening values; the file chosen stays.
    w.Click("rvrt");
    EXPECT_TRUE(IsOn(w, "shem"));
    EXPECT_EQ(TextOf(w, "stax"), "2.500");
    EXPECT_EQ(TextOf(w, "shah"), "4.25");
    EXPECT_EQ(TextOf(w, "file"), "gold.png");
    SavePanelImage(w, "customer-order-panel-chosen.png");
}

TEST_F(SchoolPanelsTest, OverlayFileOutsideACategoryFolderIsRefused)
{
    const OverlayFolders folders = MakeGraphicsFolder();
    // A folder of the same name elsewhere, and a file loose in the graphics
    // folder itself: neither lies in a category folder.
    const std::string elsewhere = filetest::MakeFolders(filetest::Scratch("school-elsewhere") + "/Frames");
    filetest::Touch(elsewhere + "/silver.png");
    filetest::Touch(folders.graphics + "/loose.png");
    // Each path gets its own alert recorder, responder and window, so the count of one message
    // below holds for that path alone.
    for (const std::string& path : { elsewhere + "/silver.png", folders.graphics + "/loose.png" }) {
        SCOPED_TRACE(path);
        vorltest::RecordingAlertPresenter alerts;
        vorltest::FileDialogResponder responder;
        responder.AnswerPath(path);
        PreferencePanelWindow w(kCustomerOrderConstant);
        auto* panel = dynamic_cast<TCustomerOrderPrefs*>(w.Panel());
        ASSERT_NE(panel, nullptr);
        // Called directly instead of through the button, because the return value reports the
        // refusal.
        EXPECT_FALSE(panel->SelectOverlayFile());
        const std::vector<std::string> messages = filetest::Messages(alerts);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Please select a file from a folder in the 'VORL GRAPHICS FOLDER \xC6\x92'");
        // The name is a Pascal string, so a zero length byte means that no file was stored.
        EXPECT_EQ(getMyCustomerOrderPrefs()->fileSpec.name[0], 0);
        EXPECT_EQ(TextOf(w, "file"), "");
        // The refused path must also make the cache file visible again, not just the accepted one.
        EXPECT_FALSE(IsInvisibleItemAtPath(folders.cache));
    }
}

// ---- Student database ----------------------------------------------------------------------

bool IsDimmed(const PreferencePanelWindow& w, const char (&id)[5])
{
    // A view that is not found counts as not dimmed.
    auto* view = w.Find<TView>(id);
    return view && !view->IsViewEnabled();
}

// Reads a Pascal string: the first byte is the length and the characters follow without a
// terminator. The bytes 2, space and parenthesis give " (".
std::string JoinText(const unsigned char* slot)
{
    return std::string(reinterpret_cast<const char*>(slot + 1), slot[0]);
}

// Adds a stored database group to the base fixture. It begins with the factory values, and the
// tests rely on several of them, such as the tab delimiter and the joining texts " (" and ")".
struct DatabasePanelTest : SchoolPanelsTest {
    void SetUp() override
    {
        SchoolPanelsTest::SetUp();
        ASSERT_TRUE(LoadMenus());
        tDatabasePrefs& prefs = *getMyDatabasePrefs();
        setMyDatabasePrefsToFactoryDefaults(&prefs);
        // The factory values have the database switched off, which would open the panel with its
        // settings dimmed.
        prefs.useDatabase = 1;
        // The canvas number and the field number are the popup items themselves, counted from one:
        // the panel opens with item 2 in "size" and item 4 in "fld1".
        prefs.canvasNumber = 2;
        prefs.field1 = 4;
        myWriteDatabasePref(false);
    }
    void TearDown() override
    {
        // Takes the label callback out again, so NamedLabels does not reach the tests that run
        // later.
        setStudentDatabaseTexts(nullptr, nullptr);
        SchoolPanelsTest::TearDown();
    }
};

TEST_F(DatabasePanelTest, RowsOpenTheirPanels)
{
    getMyDatabasePrefs()->useDbFields4Name = 1; // the name parts shown too
    {
        PreferencePanelWindow w(kDatabaseConstant);
        EXPECT_TRUE(w.Find<TView>("view")->IsShown());
        EXPECT_NE(dynamic_cast<TDatabasePreferences*>(w.Panel()), nullptr);
        EXPECT_NE(w.Find<TPopup>("dlmt"), nullptr);
        SavePanelImage(w, "database-panel.png");
    }
    PreferencePanelWindow barcode(kBarcodeConstant);
    EXPECT_NE(dynamic_cast<TBarcodeAppPreferences*>(barcode.Panel()), nullptr);
    EXPECT_NE(barcode.Find<TCheckBox>("thre"), nullptr);
    SavePanelImage(barcode, "barcode-panel.png");
}

TEST_F(DatabasePanelTest, AnUnknownDelimiterIsShownUnchangedAndCommittedAsAComma)
{
    getMyDatabasePrefs()->delimiter = ';';
    myWriteDatabasePref(false);
    // A different value is put in memory first, so the semicolon checked below proves that the
    // read took it from the store.
    getMyDatabasePrefs()->delimiter = '\t';
    myReadDatabasePref();
    ASSERT_EQ(getMyDatabasePrefs()->delimiter, ';'); // no validation on a normal read

    PreferencePanelWindow w(kDatabaseConstant);
    EXPECT_EQ(ItemOf(w, "dlmt"), 1); // the item of the view resource, untouched
    w.ChooseItem("dlmt", 2);
    // Close alone commits the controls to the group in memory; nothing is saved to the store here.
    w.Close();
    EXPECT_EQ(getMyDatabasePrefs()->delimiter, ',');
}

TEST_F(DatabasePanelTest, OkStoresTheControlsWithJoiningTextsCutToEightCharacters)
{
    {
        PreferencePanelWindow w(kDatabaseConstant);
        EXPECT_EQ(ItemOf(w, "size"), 2);
        EXPECT_EQ(ItemOf(w, "fld1"), 4);
        EXPECT_EQ(TextOf(w, "txt2"), " (");
        // The joining text holds eight characters, so the twelve typed are cut to "twelve c", with
        // the space counted as one of them.
        w.Type("txt1", "twelve chars");
        w.Click("exct");
        w.ChooseItem("fld3", 9);
        w.Click("dbfd");
        // None of the edits above marks the panel as changed, yet OK must store them all the same.
        EXPECT_FALSE(w.Panel()->IsChanged());
        CloseWith(w, true);
    }
    *getMyDatabasePrefs() = tDatabasePrefs {};
    // Read into an emptied record, so each value below comes from the store. The delimiter and the
    // second text were not edited and show that untouched settings are written too.
    myReadDatabasePref();
    const tDatabasePrefs& stored = *getMyDatabasePrefs();
    EXPECT_EQ(JoinText(stored.text1), "twelve c");
    EXPECT_EQ(JoinText(stored.text2), " (");
    EXPECT_EQ(stored.useExactMatch, 1);
    EXPECT_EQ(stored.field3, 9);
    EXPECT_EQ(stored.useDbFields4Name, 1);
    EXPECT_EQ(stored.delimiter, '\t');
    const PlistValue dumped = myConvertDatabasePrefs(getMyDatabasePrefs());
    EXPECT_EQ(dumped.value(QStringLiteral("text 1")).toString(), QStringLiteral("twelve c"));
    EXPECT_EQ(dumped.value(QStringLiteral("field3")).toInteger(), 9);

    // Cancel reads the stored group again.
    PreferencePanelWindow w(kDatabaseConstant);
    w.Click("conf");
    w.Type("txt4", "]");
    // The switch and the "]" reach the group on closing and are then replaced by the stored 0 and
    // ")".
    CloseWith(w, false);
    EXPECT_EQ(getMyDatabasePrefs()->showDatabaseRecord, 0);
    EXPECT_EQ(JoinText(getMyDatabasePrefs()->text4), ")");
}

TEST_F(DatabasePanelTest, TheDatabaseSwitchTakesEffectAtOnceAndDimsTheSettings)
{
    PreferencePanelWindow w(kDatabaseConstant);
    EXPECT_FALSE(IsDimmed(w, "clus"));
    // An edit that is not committed yet; it shows below that the database switch fills the
    // controls again from the group.
    w.Type("txt2", "edited");
    w.Click("usdb");
    EXPECT_EQ(getMyDatabasePrefs()->useDatabase, 0);
    EXPECT_TRUE(IsDimmed(w, "clus"));
    // The typed text is gone: switching the database off showed the group again, where the text is
    // still " (".
    EXPECT_EQ(TextOf(w, "txt2"), " (");
    w.Click("usdb");
    EXPECT_EQ(getMyDatabasePrefs()->useDatabase, 1);
    EXPECT_FALSE(IsDimmed(w, "clus"));

    // Factory switches the database off; Revert shows it on again. The
    // panel never counts as changed, so the window's revert button stays
    // dimmed.
    w.Click("fact");
    EXPECT_EQ(getMyDatabasePrefs()->useDatabase, 0);
    EXPECT_TRUE(IsDimmed(w, "clus"));
    // Looked up in the window instead of in the panel, because this button is part of the window
    // around it.
    auto* revert = w.FindInWindow<TView>("rvrt");
    ASSERT_NE(revert, nullptr);
    EXPECT_FALSE(revert->IsViewEnabled());
    // Called directly, because the dimmed button could not be clicked.
    w.Panel()->Revert();
    EXPECT_FALSE(IsDimmed(w, "clus"));
    EXPECT_TRUE(IsOn(w, "usdb"));
}

TEST_F(DatabasePanelTest, TheNameRadiosShowAndHideTheNameParts)
{
    PreferencePanelWindow w(kDatabaseConstant);
    auto* parts = w.Find<TView>("view");
    ASSERT_NE(parts, nullptr);
    // The parts start hidden because the factory values leave the name to the other radio.
    // Checking this first makes the two changes below meaningful.
    EXPECT_FALSE(parts->IsShown());
    EXPECT_TRUE(w.Find<TRadio>("imnm")->IsOn());
    w.Click("dbfd");
    EXPECT_TRUE(parts->IsShown());
    w.Click("imnm");
    EXPECT_FALSE(parts->IsShown());
}

TEST_F(DatabasePanelTest, TheCanvasPopupListsTheYearbookCanvasesWithSeparators)
{
    // This is the live canvas table, not a copy. The test renames entries in place, so it saves
    // the 40 records here and copies them back at the end.
    tNewCanvasSizesVersion14* canvases = getThePrinterCanvas(17);
    ASSERT_NE(canvases, nullptr);
    std::unique_ptr<tNewCanvasSizesVersion14[]> saved(new tNewCanvasSizesVersion14[40]);
    std::memcpy(static_cast<void*>(saved.get()), canvases, 40 * sizeof(tNewCanvasSizesVersion14));
    // A leading hyphen is enough to make an entry a separator, whatever follows it. An empty name
    // stays an empty item, so the item numbers keep matching the table.
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        { "-", "\u2022 ---  Line Separator  --- \u2022" },
        { "-extra", "\u2022 ---  Line Separator  --- \u2022" },
        { "", "" },
        { "8x10", "8x10" },
    };
    for (int i = 0; i < 4; ++i) {
        // Names are Pascal strings: "8x10" is written as the length 4 followed by its four
        // characters, without the terminator.
        canvases[i].name[0] = static_cast<unsigned char>(std::strlen(cases[i].name));
        std::memcpy(canvases[i].name + 1, cases[i].name, canvases[i].name[0]);
    }
    {
        // Opened after the names are changed, because the popup takes its texts from the table
        // when the panel is built.
        PreferencePanelWindow w(kDatabaseConstant);
        auto* popup = w.Find<TPopup>("size");
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->GetNumberOfItems(), 40);
        for (int i = 0; i < 4; ++i) {
            CStr255_AC text;
            // Menu items count from one and the table from zero, so canvas 0 is item 1.
            popup->GetItemText(static_cast<short>(i + 1), text);
            EXPECT_EQ(text.ToUtf8(), cases[i].shown) << cases[i].name;
        }
        // The stored canvas number 2 stays selected even though that entry is now a separator.
        EXPECT_EQ(popup->GetCurrentItem(), 2);
    }
    std::memcpy(static_cast<void*>(canvases), saved.get(), 40 * sizeof(tNewCanvasSizesVersion14));
}

// Supplies the labels "Field;1" to "Field;20". The Menu Manager treats a semicolon in appended
// item text as the start of another item, so these labels show that the texts are set literally; a
// split would raise the item count.
StudentFieldTexts NamedLabels()
{
    StudentFieldTexts labels;
    for (std::size_t n = 0; n < labels.size(); ++n)
        labels[n] = CStr255_AC(("Field;" + std::to_string(n + 1)).c_str());
    return labels;
}

TEST_F(DatabasePanelTest, TheNameFieldMenuHoldsLeaveEmptyAndTheTwentyLabels)
{
    // Set before the window is made, so the panel finds the labels when it fills the menu.
    setStudentDatabaseTexts(&NamedLabels, nullptr);
    PreferencePanelWindow w(kDatabaseConstant);
    MenuRef menu = GetMenuHandle(1039);
    ASSERT_NE(menu, nullptr);
    // One item for "Leave Empty" and twenty labels. Label n is therefore item n + 1, and the last
    // one, "Field;20", is item 21.
    ASSERT_EQ(CountMenuItems(menu), 21);
    Str255 text {};
    GetMenuItemText(menu, 1, text);
    EXPECT_EQ(CStr255_AC(text).ToUtf8(), "Leave Empty");
    GetMenuItemText(menu, 21, text);
    EXPECT_EQ(CStr255_AC(text).ToUtf8(), "Field;20");
    // The popups show the labels on their stored items.
    auto* popup = w.Find<TPopup>("fld1");
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetNumberOfItems(), 21);
    CStr255_AC item;
    // The stored field number 4 is an item number, so it shows the third label.
    popup->GetItemText(4, item);
    EXPECT_EQ(item.ToUtf8(), "Field;3");
    EXPECT_EQ(popup->GetCurrentItem(), 4);
}

// ---- Barcode workflow ----------------------------------------------------------------------

struct BarcodePanelTest : SchoolPanelsTest {
    // Stores three packages and a barcode group whose values differ from the factory ones where a
    // test needs to see the change, for example 3 for the second package, which the factory button
    // sets to 1.
    void SetUp() override
    {
        SchoolPanelsTest::SetUp();
        ASSERT_TRUE(LoadMenus()); // the package popups' menu
        for (short n = 1; n <= 3; ++n) {
            // Each package is named by its number as one digit, from "1" to "3". Adding to the
            // character '0' works here because the number stays below ten.
            tPrintPackage package;
            package.packageName[0] = 1;
            package.packageName[1] = static_cast<unsigned char>('0' + n);
            ASSERT_TRUE(writePackage(&package, n, true));
        }
        tBarcodeAppPrefs& prefs = *getMyBarcodeAppPrefs();
        prefs = tBarcodeAppPrefs {};
        prefs.autoSelect = 1;
        prefs.specialPackageNumber = 2;
        prefs.specialPackageNumber2 = 3;
        // This option and the next are on while the switch for the second package is left off, so
        // the panel opens with both dimmed but still checked.
        prefs.promptBeforeSending = 1;
        prefs.printSpecialPackage2OnReturnToMain = 1;
        prefs.enableJollivane = 1;
        prefs.enableNewCheckForEmailMethod = 1;
        prefs.getEmailAppMode = 3;
        prefs.sendWhatToEmailApp = 1;
        prefs.value1 = 1.5f;
        prefs.location = CStr31_AC("Gym");
        // The panel shows this switch inverted, so its notification box starts out off.
        prefs.doNotAcceptNotifications = 1;
        myWriteBarcodeAppPref(false);
    }
};

TEST_F(BarcodePanelTest, LongTextsAreCutAndOkStoresTheControls)
{
    {
        PreferencePanelWindow w(kBarcodeConstant);
        EXPECT_EQ(TextOf(w, "lcnm"), "Gym");
        EXPECT_EQ(TextOf(w, "val1"), "1.50");
        EXPECT_EQ(ItemOf(w, "gcem"), 3);
        // The package popups range over the three packages.
        for (TPopup* popup : { w.Find<TPopup>("pack"), w.Find<TPopup>("pac2") }) {
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(popup->GetNumberOfItems(), 3);
        }
        EXPECT_EQ(ItemOf(w, "pack"), 2);
        EXPECT_EQ(ItemOf(w, "pac2"), 3);
        // Both texts are longer than their fields: 40 characters are cut to the 31 that the
        // location holds, and the 70 below to the 63 of the address.
        w.Type("lcnm", QString(40, QLatin1Char('L')));
        w.Type("ipad", QString(70, QLatin1Char('a')));
        w.Type("val2", "2.25");
        w.ChooseItem("pack", 1);
        w.Click("acno"); // on: notifications are accepted
        // Texts, amounts, the package choice and the notification box all leave the changed state
        // alone, and OK stores them nevertheless.
        EXPECT_FALSE(w.Panel()->IsChanged());
        CloseWith(w, true);
    }
    *getMyBarcodeAppPrefs() = tBarcodeAppPrefs {};
    myReadBarcodeAppPrefs();
    const tBarcodeAppPrefs& stored = *getMyBarcodeAppPrefs();
    EXPECT_EQ(stored.location.Length(), 31);
    EXPECT_EQ(stored.ipAddress.Length(), 63);
    // The test macros take their arguments by reference, which must not be bound to an unaligned
    // float; the copies in the array are aligned.
    const float delays[2] = { stored.value1, stored.value2 }; // unaligned in the record
    EXPECT_FLOAT_EQ(delays[0], 1.5f);
    EXPECT_FLOAT_EQ(delays[1], 2.25f);
    EXPECT_EQ(stored.specialPackageNumber, 1);
    EXPECT_EQ(stored.doNotAcceptNotifications, 0);
    EXPECT_EQ(stored.autoSelect, 1);
    const PlistValue dumped = myConvertBarcodeAppPrefs(getMyBarcodeAppPrefs());
    EXPECT_EQ(dumped.value(QStringLiteral("location")).toString(), QString(31, QLatin1Char('L')));
    EXPECT_EQ(dumped.value(QStringLiteral("specialPackageNumber")).toInteger(), 1);
}

TEST_F(BarcodePanelTest, TheNotificationBoxShowsAndCommitsTheInvertedSwitch)
{
    for (SInt16 refused : { 0, 1 }) {
        SCOPED_TRACE(refused);
        // Set in memory without a write to the store: the panel fills its controls from the group
        // as it stands when the window opens.
        getMyBarcodeAppPrefs()->doNotAcceptNotifications = refused;
        PreferencePanelWindow w(kBarcodeConstant);
        EXPECT_EQ(IsOn(w, "acno"), refused == 0);
        // With 0 the box starts on, and the click turns it off and commits 1. With 1 it starts
        // off, and the click commits 0.
        w.Click("acno");
        w.Close();
        EXPECT_EQ(getMyBarcodeAppPrefs()->doNotAcceptNotifications, refused == 0 ? 1 : 0);
    }
}

TEST_F(BarcodePanelTest, FactoryChangesTheGroupAtOnceAndRevertShowsTheOpeningValues)
{
    PreferencePanelWindow w(kBarcodeConstant);
    w.Click("fact");
    EXPECT_TRUE(IsOn(w, "thre"));
    EXPECT_EQ(getMyBarcodeAppPrefs()->threeIDs, 1);
    EXPECT_EQ(getMyBarcodeAppPrefs()->specialPackageNumber2, 1);
    EXPECT_EQ(getMyBarcodeAppPrefs()->promptBeforeSending, 1); // no factory value
    // Factory turned the three-ID switch on, and that is the switch that counts as a change here.
    EXPECT_TRUE(w.Panel()->IsChanged());
    // Revert fills the controls and leaves the group alone. The box shows off and the location
    // shows "Gym", while in memory the switch is still 1 and the location still empty, as the
    // factory button left them.
    w.Click("rvrt");
    EXPECT_FALSE(IsOn(w, "thre"));
    EXPECT_EQ(ItemOf(w, "pac2"), 3);
    EXPECT_EQ(TextOf(w, "lcnm"), "Gym");
    EXPECT_EQ(getMyBarcodeAppPrefs()->threeIDs, 1);
    EXPECT_EQ(getMyBarcodeAppPrefs()->location.Length(), 0);
}

TEST_F(BarcodePanelTest, TheSecondPackageSwitchDimsItsOptionsWhichKeepTheirValues)
{
    PreferencePanelWindow w(kBarcodeConstant);
    EXPECT_TRUE(IsDimmed(w, "prom"));
    EXPECT_TRUE(IsDimmed(w, "befq"));
    // Dimming does not clear the box: it still shows the stored 1.
    EXPECT_TRUE(IsOn(w, "prom"));
    w.Click("prs2");
    EXPECT_FALSE(IsDimmed(w, "prom"));
    EXPECT_FALSE(IsDimmed(w, "befq"));
    w.Click("prs2");
    EXPECT_TRUE(IsDimmed(w, "prom"));
    // Only the three-ID switch counts as a change.
    w.Click("ause");
    w.Click("dem2");
    EXPECT_FALSE(w.Panel()->IsChanged());
    w.Click("thre");
    EXPECT_TRUE(w.Panel()->IsChanged());
    // Closing commits dimmed boxes like the others, so both options keep their 1. The two switches
    // clicked while the panel counted as unchanged are committed too: automatic selection goes to
    // 0 and the date fill to 1.
    w.Close();
    EXPECT_EQ(getMyBarcodeAppPrefs()->promptBeforeSending, 1);
    EXPECT_EQ(getMyBarcodeAppPrefs()->printSpecialPackage2OnReturnToMain, 1);
    EXPECT_EQ(getMyBarcodeAppPrefs()->autoSelect, 0);
    EXPECT_EQ(getMyBarcodeAppPrefs()->autoFillWithDate, 1);
}

TEST_F(BarcodePanelTest, AMissingControlClearsOnlyTheSixClearedSwitches)
{
    PreferencePanelWindow w(kBarcodeConstant);
    // Both controls stand for switches that SetUp turned on, so a cleared value can be told from
    // one left alone.
    for (TView* control : { w.Find<TView>("joll"), w.Find<TView>("chck") }) {
        ASSERT_NE(control, nullptr);
        // Taken out of its superview before it is deleted, so the superview does not keep a
        // pointer to a dead view.
        control->GetSuperView()->RemoveSubView(control);
        delete control;
    }
    w.Close();
    // Committing without its control clears this switch, while the one below keeps its 1. The two
    // follow different rules, and a change that treats them alike fails here.
    EXPECT_EQ(getMyBarcodeAppPrefs()->enableJollivane, 0);
    EXPECT_EQ(getMyBarcodeAppPrefs()->enableNewCheckForEmailMethod, 1);
}

} // namespace
