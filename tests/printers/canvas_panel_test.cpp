// The Output Canvases panel in the preferences window, the canvas editor
// (view 1093) and the print-to-file set item window (view 1803), driven
// through their widgets and the framework's modal and file-dialog seams.

#include "printers/CDWritePrefs.h"
#include "printers/MediaPrefs.h"
#include "printers/Print2FileSets.h"
#include "printers/PrintToFileSettingsWindow.h"
#include "printers/canvases/CanvasEditWindow.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/FactoryCanvases.h"
#include "printers/canvases/PrinterTypes.h"
#include "printers/canvases/TCanvasPrefs.h"

#include "CanvasTestSupport.h"
#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/FileTestSupport.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PanelControls.h"
#include "prefs/PanelTestSupport.h"
#include "prefs/PreferenceStore.h"
#include "sittings/OutputMediaPrefs.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/PreferencePanelWindow.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/PlistValue.h"
#include "system/SysBeep.h"
#include "system/UserDefaults.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using canvastest::SetText;
using canvastest::Text;
using paneltest::TextOf;
using vorltest::PreferencePanelWindow;

// The size popup shows this text for a canvas whose stored name is "-". The record and the name
// field keep the plain "-", so tests compare the popup with this constant and the other two with
// "-".
constexpr const char* kSeparatorText = "\xE2\x80\xA2 ---  Line Separator  --- \xE2\x80\xA2"; // UTF-8 bullets
constexpr const char* kFactoryListName = "Vorl-X Share v14 Default Pref.plist";

// Gives the printer's name as UTF-8, so that it can be compared with a popup item's text;
// PrinterItem finds a printer's item that way.
std::string PrinterName(short type)
{
    CStr255_AC name;
    GetStringFromPrinterType(type, name);
    return name.ToUtf8();
}

// The identifier of a four-character id given at run time.
IDType Id(const char* four)
{
    // Each character passes through UInt8 before it is widened, so a byte above 0x7F cannot
    // sign-extend into its neighbours. "prtr" gives 0x70727472. Exactly four characters are read,
    // so short ids need their trailing blanks, as in "use ".
    return IDType((UInt32(UInt8(four[0])) << 24) | (UInt32(UInt8(four[1])) << 16) | (UInt32(UInt8(four[2])) << 8)
                  | UInt32(UInt8(four[3])));
}

// A check box or radio button that is on.
bool Checked(const TView* root, const char (&id)[5])
{
    // A missing view fails both casts and returns false, the same as a box that is off. An
    // expectation of false therefore does not prove that the control exists. The array parameter
    // accepts only literals of four characters plus the terminator.
    const TView* view = root->FindSubView(MakeOSType(id));
    if (auto* box = dynamic_cast<const TCheckBox*>(view))
        return box->IsOn();
    auto* radio = dynamic_cast<const TRadio*>(view);
    return radio && radio->IsOn();
}

// The operator clicks a button, check box or radio of a posed window.
void Press(TWindow* window, const char* id)
{
    // Nothing is reported when the id is missing or its widget is no button, and Qt's click()
    // ignores a disabled button. The caller notices a lost press only through what it checks
    // afterwards.
    if (auto* control = dynamic_cast<TNativeControl*>(window->FindSubView(Id(id))))
        if (auto* button = qobject_cast<QAbstractButton*>(control->GetWidget()))
            button->click();
}

// The operator chooses item `item` of a popup of a posed window.
void Choose(TWindow* window, const char* id, short item)
{
    if (auto* popup = dynamic_cast<TPopup*>(window->FindSubView(Id(id))))
        if (auto* combo = qobject_cast<QComboBox*>(popup->GetWidget())) {
            // Popup items count from 1 and combo box entries from 0, so item 9 is index 8.
            combo->setCurrentIndex(item - 1);
            // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(),
            // so the signal is emitted by hand with the same index.
            emit combo->activated(item - 1);
        }
}

// Saves the global printer state before a test and puts it back after it: the canvas tables, the
// use and changed flags, the current printer and canvas, and the templates folder. A test
// typically calls MakeCurrent, opens a PreferencePanelWindow, works its controls and reads the
// table records. Closing the panel stores the canvas shown, so many tests open it in an inner
// block and check after that block ends.
class CanvasPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        fResources = vorltest::UseTestResources();
        RegisterMacAppClasses();
        LoadMenus();
        paneltest::UnlockAllRows();
        // Type numbers without a canvas table are skipped here and in TearDown. The records are
        // kept as raw bytes, kCanvasesPerTable to a table.
        for (short type = 1; type <= kLastPrinterTypeNumber; ++type)
            if (HasCanvasTable(type))
                std::memcpy(static_cast<void*>(fTables[type].data()), getThePrinterCanvas(type),
                            sizeof(tNewCanvasSizesVersion14) * kCanvasesPerTable);
        std::memcpy(fUsePrinter, gUsePrinter, sizeof fUsePrinter);
        std::memcpy(fCanvasChanged, gCanvasChanged, sizeof fCanvasChanged);
        fPrinterType = gPrinterType;
        // The pointer is kept, not the record behind it. It can be set again in TearDown because
        // the records are copied back into the same tables.
        fCurrent = getCurrentCanvas();
        fTemplatesFolder = gTemplateFSSpec;
        fTemplates = filetest::Scratch("Templates");
        // Points the global templates folder at a scratch folder, so the files a test touches
        // there count as lying inside the templates folder.
        gTemplateFSSpec = filetest::FolderSpec(fTemplates);
        // An empty handler keeps the run silent. SysBeepCount() still goes up with it in place,
        // which the beep test relies on.
        SetSysBeepHandler([](short) { });
        ResetSysBeepCount();
    }

    void TearDown() override
    {
        // Responders capture a test's locals by reference. Clearing the responder here covers a
        // test that a failed ASSERT left before its own clearing call.
        SetModalResponder(nullptr);
        SetSysBeepHandler(nullptr);
        for (short type = 1; type <= kLastPrinterTypeNumber; ++type)
            if (HasCanvasTable(type))
                std::memcpy(static_cast<void*>(getThePrinterCanvas(type)), fTables[type].data(),
                            sizeof(tNewCanvasSizesVersion14) * kCanvasesPerTable);
        std::memcpy(gUsePrinter, fUsePrinter, sizeof fUsePrinter);
        std::memcpy(gCanvasChanged, fCanvasChanged, sizeof fCanvasChanged);
        gPrinterType = fPrinterType;
        SetCurrentCanvas(fCurrent);
        gTemplateFSSpec = fTemplatesFolder;
        // Does nothing unless ReplaceFactoryList ran. It stands here and not in the tests, so that
        // a failed ASSERT cannot leave the resources folder without its factory list.
        RestoreFactoryList();
    }

    // Printer `type` current with canvas `index` of a table named "Canvas n",
    // all used.
    tNewCanvasSizesVersion14* MakeCurrent(short type, short index)
    {
        // The caller's index counts from 1 and the table from 0: index 4 makes table[3] current,
        // named "Canvas 4". The returned pointer is the first record of the live table, so changes
        // through it are what the panel reads.
        tNewCanvasSizesVersion14* table = canvastest::PrepareTable(type, "Canvas ", {});
        for (short n = 0; n < kCanvasesPerTable; ++n)
            table[n].useCanvas = 1;
        gPrinterType = type;
        SetCurrentCanvas(&table[index - 1]);
        return table;
    }

    static short PrinterItem(const PreferencePanelWindow& w, short type)
    {
        // Returns 0 when the popup is missing or no item bears the name. Items start at 1, so 0
        // cannot be mistaken for one.
        auto* printers = w.Find<TPopup>("prtr");
        const std::string name = PrinterName(type);
        for (short item = 1; printers && item <= printers->GetNumberOfItems(); ++item) {
            CStr255_AC text;
            printers->GetItemText(item, text);
            if (text.ToUtf8() == name)
                return item;
        }
        return 0;
    }

    static std::string CanvasItem(const PreferencePanelWindow& w, short item)
    {
        CStr255_AC text;
        w.Find<TPopup>("size")->GetItemText(item, text);
        return text.ToUtf8();
    }

    static bool Shown(const PreferencePanelWindow& w, const char (&id)[5])
    {
        // A view that does not exist counts as hidden, just like one that is there but not shown.
        const TView* view = w.Find<TView>(id);
        return view && view->IsShownInWindow();
    }

    // The factory list of the resources: gone, or replaced by `dictionary`.
    void ReplaceFactoryList(const PlistValue* dictionary)
    {
        const std::string path = fResources + "/" + kFactoryListName;
        // remove() deletes a symbolic link itself and not its target, so the source list stays
        // when the entry is a link such as RestoreFactoryList makes.
        std::filesystem::remove(path);
        // Set before the new list is written, so TearDown puts the link back whether or not the
        // write succeeds.
        fFactoryListReplaced = true;
        if (dictionary) {
            PlistValue root = PlistValue::Dictionary();
            root.insert(QStringLiteral("Vorl-X v14 Prefs Dictionary"), *dictionary);
            root.WriteFile(path);
        }
    }

    void RestoreFactoryList()
    {
        if (!fFactoryListReplaced)
            return;
        const std::string path = fResources + "/" + kFactoryListName;
        // create_symlink() fails when the path is taken, so a replacement list has to go first.
        // After a replacement by nothing, remove() simply finds no file.
        std::filesystem::remove(path);
        std::filesystem::create_symlink(vorltest::SourceResourcesPath() + "/" + kFactoryListName, path);
        fFactoryListReplaced = false;
    }

    // Constructed with the fixture, before SetUp runs, so its constructor cannot count on
    // EnsureQtApplication() having been called.
    TApplication fApplication; // the keyboard target
    std::string fResources;
    std::string fTemplates;

private:
    // One slot more than the highest type number, so the type is the index. Slot 0 and the numbers
    // without a table stay zero and are never copied back.
    std::array<std::array<tNewCanvasSizesVersion14, kCanvasesPerTable>, kLastPrinterTypeNumber + 1> fTables {};
    // The sizes of these copies govern the memcpy calls in both directions, so they must match the
    // globals they mirror.
    UInt8 fUsePrinter[kUsePrinterFlagCount] {};
    UInt8 fCanvasChanged[kLastPrinterTypeNumber + 1] {};
    short fPrinterType { 0 };
    tNewCanvasSizesVersion14* fCurrent { nullptr };
    FSSpec fTemplatesFolder {};
    bool fFactoryListReplaced { false };
};

// ---- Name field and canvas popup ----------------------------------------------------------------

TEST_F(CanvasPanel, TypingRenamesTheCanvasItemLetterByLetterAndTheFieldBeepsOnce)
{
    MakeCurrent(1, 4);
    PreferencePanelWindow w(kPrefConstantOutputCanvases);
    ASSERT_NE(dynamic_cast<TCanvasPrefs*>(w.Panel()), nullptr);
    EXPECT_EQ(paneltest::ItemOf(w, "size"), 4);

    auto* name = w.Find<TEditText>("name");
    ASSERT_NE(name, nullptr);
    name->BecomeTarget();
    // The one beep has sounded by the time the field is the target. The count is taken again after
    // the typing to show that the edits add none.
    EXPECT_EQ(SysBeepCount(), 1);
    const std::string typed = "5x7 2";
    // Types the growing prefixes "5", "5x", "5x7", "5x7 " and "5x7 2". Popup item 4 has to follow
    // after each, while the panel is still open.
    for (std::size_t n = 1; n <= typed.size(); ++n) {
        w.Type("name", QString::fromStdString(typed.substr(0, n)));
        EXPECT_EQ(CanvasItem(w, 4), typed.substr(0, n));
    }
    EXPECT_EQ(SysBeepCount(), 1);
}

TEST_F(CanvasPanel, ChoosingACanvasStoresTheOneShownFirstAndShowsSeparators)
{
    tNewCanvasSizesVersion14* table = MakeCurrent(1, 2);
    // table[2] is popup item 3. The name is set before the panel opens, because the popup's texts
    // are checked right after that.
    SetText(table[2].name, "-");
    PreferencePanelWindow w(kPrefConstantOutputCanvases);
    EXPECT_EQ(CanvasItem(w, 3), kSeparatorText);

    w.Type("name", QStringLiteral("Edited"));
    // Leaving canvas 2 stores its controls, so "Edited" lands in table[1] before canvas 3 is
    // shown. Stored in the other order, the name would reach the wrong record.
    w.ChooseItem("size", 3);
    EXPECT_EQ(Text(table[1].name), "Edited");
    EXPECT_EQ(TextOf(w.Panel(), "name"), "-");
    EXPECT_EQ(CanvasItem(w, 3), kSeparatorText);

    // The printer already shown: nothing is stored or shown anew.
    w.Type("name", QStringLiteral("Not stored"));
    // Canvas 3 is on show now, so a store would put "Not stored" into table[2], and a fresh
    // display would bring "-" back into the field. Neither happens when the current printer is
    // chosen again.
    w.ChooseItem("prtr", PrinterItem(w, 1));
    EXPECT_EQ(Text(table[2].name), "-");
    EXPECT_EQ(TextOf(w.Panel(), "name"), "Not stored");
}

TEST_F(CanvasPanel, ASeparatorOrAnotherPrintersCanvasOpensOnItsOwnIndexOrTheFirst)
{
    struct Case {
        // Index 9 is the separator, since table[8] is named "-" below; 1 and 40 are the ends of
        // the table. Each opens on its own item and none falls back to the first.
        short currentType, currentIndex;
        short expectedItem;
    } cases[] = { { 1, 9, 9 }, { 1, 1, 1 }, { 1, 40, 40 } };
    for (const Case& c : cases) {
        tNewCanvasSizesVersion14* table = MakeCurrent(c.currentType, c.currentIndex);
        SetText(table[8].name, "-");
        // Closing the panel stores the canvas shown. A panel that wrongly worked on canvas 1 would
        // alter this record, which the comparison after the block detects.
        const tNewCanvasSizesVersion14 first = table[0];
        {
            PreferencePanelWindow w(kPrefConstantOutputCanvases);
            EXPECT_EQ(paneltest::ItemOf(w, "size"), c.expectedItem) << c.currentIndex;
            EXPECT_EQ(static_cast<TCanvasPrefs*>(w.Panel())->GetCanvas(), &table[c.expectedItem - 1]);
        }
        if (c.expectedItem != 1) {
            EXPECT_EQ(std::memcmp(&table[0], &first, sizeof first), 0) << "canvas 1 untouched";
        }
    }
    // The current canvas belongs to another printer than the one shown.
    tNewCanvasSizesVersion14* other = MakeCurrent(2, 7);
    // The current canvas stays table[6] of printer 2 while the printer becomes 1. A pointer into
    // another printer's table has no item in this popup, so the panel opens on printer 1's first
    // canvas.
    gPrinterType = 1;
    canvastest::PrepareTable(1, "Sony ", {});
    PreferencePanelWindow w(kPrefConstantOutputCanvases);
    EXPECT_EQ(paneltest::ItemOf(w, "size"), 1);
    EXPECT_EQ(static_cast<TCanvasPrefs*>(w.Panel())->GetCanvas(), &getThePrinterCanvas(1)[0]);
    EXPECT_NE(static_cast<TCanvasPrefs*>(w.Panel())->GetCanvas(), &other[6]);
}

// ---- What is shown -------------------------------------------------------------------------------

TEST_F(CanvasPanel, SettingsButtonPriorityAndModeGroupsShowWhereTheyApply)
{
    MakeCurrent(1, 1);
    PreferencePanelWindow w(kPrefConstantOutputCanvases);
    auto* panel = static_cast<TCanvasPrefs*>(w.Panel());
    auto* printers = w.Find<TPopup>("prtr");
    ASSERT_NE(printers, nullptr);
    // Counts the printers really checked. Without it the test would pass if the loop skipped each
    // item.
    int seen = 0;
    for (short item = 1; item <= printers->GetNumberOfItems(); ++item) {
        CStr255_AC name;
        printers->GetItemText(item, name);
        // The type is looked up by name, because an item's position in the popup is not its type
        // number.
        const short type = GetPrinterTypeFromMenu(name);
        if (!HasCanvasTable(type) || !printers->IsItemEnabled(item))
            continue;
        w.ChooseItem("prtr", item);
        ASSERT_EQ(panel->GetPrinterType(), type) << name.ToUtf8();
        ++seen;
        // The types with a settings button, written out apart from the panel's own logic. Types 34
        // and 35 fall between the two ranges and have none.
        const bool settings = type == 4 || type == 9 || type == 11 || type == 15 || type == 16
            || (type >= 21 && type <= 33) || (type >= 36 && type <= 58);
        // The types that use print-to-file sets, 25 to 28 and 49 to 52. Both ranges lie inside the
        // settings ranges above, so these printers show the button as well.
        const bool set = (type >= 25 && type <= 28) || (type >= 49 && type <= 52);
        EXPECT_EQ(Shown(w, "pset"), settings) << type;
        EXPECT_EQ(Shown(w, "prio"), set) << type;
        EXPECT_EQ(Shown(w, "spst"), set) << type;
    }
    EXPECT_GT(seen, 0);

    // Mode 1 hides all three groups, mode 2 shows all three, and mode 3 leaves only "rpea".
    for (short mode = 1; mode <= 3; ++mode) {
        w.ChooseItem("prnt", mode);
        EXPECT_EQ(Shown(w, "rpea"), mode != 1) << mode;
        EXPECT_EQ(Shown(w, "view"), mode == 2) << mode;
        EXPECT_EQ(Shown(w, "minm"), mode == 2) << mode;
    }
}

// ---- What is stored ------------------------------------------------------------------------------

TEST_F(CanvasPanel, StoringKeepsTheArrangementCodeUnlessAToneIsSwitchedAndCutsTheName)
{
    struct Case {
        // 99 and 98 are the codes behind the "cpia" and "otph" boxes. Code 5 with neither box
        // touched stays 5; 99 opens with "cpia" on, and switching it off stores 1, not an earlier
        // code. When 25 gets both boxes, clicked in this order, 98 is stored.
        short before;
        bool sepia, oldTime;
        short stored;
    } cases[] = { { 5, false, false, 5 },  { 16, false, false, 16 }, { 99, false, false, 1 },
                  { 98, false, false, 1 }, { 5, true, false, 99 },   { 1, false, true, 98 },
                  { 25, true, true, 98 } };
    for (const Case& c : cases) {
        tNewCanvasSizesVersion14* table = MakeCurrent(1, 1);
        table[0].canvasType = c.before;
        table[0].isColorPrint = 1;
        {
            // The inner block closes the panel, and that close does the storing, so the record is
            // read only after it.
            PreferencePanelWindow w(kPrefConstantOutputCanvases);
            // A click toggles, so a box is clicked only when it differs from the wanted state. For
            // code 99 and sepia false it is on and gets clicked; for code 5 it is already off.
            if (Checked(w.Panel(), "cpia") != c.sepia)
                w.Click("cpia");
            if (Checked(w.Panel(), "otph") != c.oldTime)
                w.Click("otph");
            // This box works the other way round from its field: on is stored as isColorPrint 0.
            // The record starts at 1, so the 0 expected below must come from the store.
            if (!Checked(w.Panel(), "colr"))
                w.Click("colr");
            // Forty letters go in and 31 come back: the stored name is cut, not refused.
            w.Type("name", QString(40, QChar('N')));
            // Item 2 of "page" is stored as doMultiplePages 1.
            w.ChooseItem("page", 2);
        }
        EXPECT_EQ(table[0].canvasType, c.stored) << c.before;
        EXPECT_EQ(table[0].isColorPrint, 0);
        EXPECT_EQ(Text(table[0].name), std::string(31, 'N'));
        EXPECT_EQ(table[0].templateInfo.doMultiplePages, 1);
    }
}

TEST_F(CanvasPanel, ClosingStoresTheCanvasAndUsePrinterButOnlyTheFlagWhileAPreviewIsOpen)
{
    for (bool previewOpen : { false, true }) {
        tNewCanvasSizesVersion14* table = MakeCurrent(1, 2);
        table[1].templateInfo.dpi = 300;
        gUsePrinter[1] = 1;
        // The preview opens before the panel and closes after the panel's block, so it is still
        // open when the panel closes and decides what to store.
        TWindow* preview = previewOpen ? NewTemplateWindow(9740, nullptr) : nullptr;
        {
            PreferencePanelWindow w(kPrefConstantOutputCanvases);
            // Set in code: with a preview window open the panel's controls are disabled.
            w.Find<TNumberText>("dpi ")->SetValue(600, false);
            SetPanelCheckBox(w.Panel(), MakeOSType("usep"), false);
        }
        if (preview)
            preview->Close();
        // With a preview open the canvas keeps its 300 dpi although the field held 600. The
        // use-printer flag goes to 0 in both rounds.
        EXPECT_EQ(table[1].templateInfo.dpi, previewOpen ? 300 : 600) << previewOpen;
        EXPECT_EQ(gUsePrinter[1], 0) << previewOpen;
    }
}

TEST_F(CanvasPanel, ARenamedCanvasReadsBackAfterARestart)
{
    ReadPreferences();
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(26);
    gPrinterType = 26;
    SetCurrentCanvas(&table[4]);
    {
        // The block ends before SavePreferences(), because the new name reaches the table only
        // when the panel closes.
        PreferencePanelWindow w(kPrefConstantOutputCanvases);
        w.Type("name", QStringLiteral("Wallet 8"));
    }
    SavePreferences();
    EXPECT_TRUE(ReadFromMyUserDefaults(QStringLiteral("OutputCanvases 26")).isArray());
    // Spoils the name in memory, so "Wallet 8" can come back only from the saved preferences.
    SetText(table[4].name, "Lost");
    ReadPreferences();
    EXPECT_EQ(Text(getThePrinterCanvas(26)[4].name), "Wallet 8");
}

// ---- Template link -------------------------------------------------------------------------------

TEST_F(CanvasPanel, LinkingATemplateNamesTheCanvasAndRefusesFilesOutsideTheTemplatesFolder)
{
    filetest::Touch(fTemplates + "/Portrait 5x7");
    const std::string elsewhere = filetest::Scratch("Elsewhere");
    filetest::Touch(elsewhere + "/Stray");
    tNewCanvasSizesVersion14* table = MakeCurrent(1, 3);
    // Starts the canvas as not in use, so that the tick after a successful link is seen to come
    // from the link.
    table[2].useCanvas = 0;
    vorltest::RecordingAlertPresenter alerts;
    PreferencePanelWindow w(kPrefConstantOutputCanvases);
    EXPECT_EQ(TextOf(w.Panel(), "file"), kUnlinkedTemplateText);

    vorltest::FileDialogResponder dialogs;
    // The answer is set before the click, because the file dialog runs within it.
    dialogs.AnswerPath(elsewhere + "/Stray");
    w.Click("link");
    // A file from another folder brings the alert and leaves the canvas out of use. The valid file
    // afterwards must not add a second message.
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { kNotAValidFileText });
    EXPECT_FALSE(Checked(w.Panel(), "use "));

    dialogs.AnswerPath(fTemplates + "/Portrait 5x7");
    w.Click("link");
    EXPECT_EQ(alerts.Messages().size(), 1u);
    EXPECT_EQ(TextOf(w.Panel(), "name"), "Portrait 5x7");
    EXPECT_EQ(CanvasItem(w, 3), "Portrait 5x7");
    EXPECT_EQ(TextOf(w.Panel(), "file"), "Portrait 5x7");
    EXPECT_TRUE(Checked(w.Panel(), "use "));
    ASSERT_EQ(dialogs.Records().size(), 2u);
    EXPECT_EQ(dialogs.Records()[0].prompt, "Please choose a template.");
}

// ---- Factory button -------------------------------------------------------------------------------

TEST_F(CanvasPanel, FactoryButtonWithoutAFactoryListRunsThePrintersFactoryFunction)
{
    // The 8x10 list as the factory function writes it.
    canvastest::PrepareTable(1, "Mine ", {});
    doSony8800FactorySettings();
    std::vector<std::string> factory;
    for (short n = 1; n <= 21; ++n)
        factory.push_back(Text(getThePrinterCanvas(1)[n - 1].name));
    // The ninth factory name begins with "-", so the popup shows the separator text there and the
    // name itself cannot be compared in the loop below.
    ASSERT_EQ(factory[8].substr(0, 1), "-");

    MakeCurrent(1, 1);
    // Renames the whole table again, so an entry that the factory function leaves alone can be
    // told by its "Mine n" name.
    canvastest::PrepareTable(1, "Mine ", {});
    gUsePrinter[1] = 0;
    ReplaceFactoryList(nullptr);
    PreferencePanelWindow w(kPrefConstantOutputCanvases);
    EXPECT_FALSE(Checked(w.Panel(), "usep"));
    w.Click("fact");
    for (short n = 1; n <= 21; ++n)
        EXPECT_EQ(CanvasItem(w, n), n == 9 ? kSeparatorText : factory[n - 1]) << n;
    // The factory function writes the first 21 canvases. Items 22 to 40 keep their old names, so
    // the button does not clear the rest of the table.
    for (short n = 22; n <= 40; ++n)
        EXPECT_EQ(CanvasItem(w, n), "Mine " + std::to_string(n)) << n;
    EXPECT_TRUE(Checked(w.Panel(), "usep"));
}

TEST_F(CanvasPanel, FactoryButtonTakesTheShippedListAndFallsBackWhenItLacksThePrinter)
{
    ReadPreferences();
    ASSERT_TRUE(CopyPrinterCanvasesFromDefaultPrefFile(1)) << "the shipped list holds the 8800's canvases";
    const std::string shippedName = Text(getThePrinterCanvas(1)[0].name);
    ASSERT_FALSE(shippedName.empty());
    // Both reference names are read from the same live table, one after the other. The first is
    // copied into a string before the table is prepared again for the factory function.
    canvastest::PrepareTable(1, "Mine ", {});
    doSony8800FactorySettings();
    const std::string functionName = Text(getThePrinterCanvas(1)[0].name);

    gPrinterType = 1;
    SetText(getThePrinterCanvas(1)[0].name, "Renamed");
    {
        // This panel must be closed before the table is prepared for the second half, because its
        // closing stores the canvas it shows.
        PreferencePanelWindow w(kPrefConstantOutputCanvases);
        // The test sets no current canvas, so item 1 is chosen explicitly. The name field then
        // shows the record whose name is compared.
        w.ChooseItem("size", 1);
        w.Click("fact");
        EXPECT_EQ(TextOf(w.Panel(), "name"), shippedName);
    }

    // A factory list without the printer's canvases: the factory function.
    PlistValue lacking = PlistValue::Dictionary();
    // The list has a readable dictionary but no canvases for the printer, which is a different
    // case from the missing file in the test before.
    lacking.insert(QStringLiteral("printCountPref"), PlistValue(QByteArray(8, '\0')));
    ReplaceFactoryList(&lacking);
    canvastest::PrepareTable(1, "Mine ", {});
    SetText(getThePrinterCanvas(1)[0].name, "Renamed");
    PreferencePanelWindow w(kPrefConstantOutputCanvases);
    w.ChooseItem("size", 1);
    w.Click("fact");
    EXPECT_EQ(TextOf(w.Panel(), "name"), functionName);
    EXPECT_EQ(CanvasItem(w, 40), "Mine 40");
}

// ---- Printer settings windows ---------------------------------------------------------------------

TEST_F(CanvasPanel, SettingsButtonOpensThePrintersWindowOnTheCanvasRecord)
{
    // These settings records are not among the state the fixture saves, so they are copied here
    // and written back at the end.
    const tDefaultMediaTypePref ds40 = *getMyDNPDS40MediaPrefs();
    const tDefaultMediaTypePref mitsubishi9550 = *getMyMitsubishi9550MediaPrefs();
    const tCDWritePrefs cd = *getMyCDWritePrefs();
    const tFloppyWritePrefs floppy = *getMyFloppyWritePrefs();
    const tPrint2FileSetPref set2 = *getMyPrint2FileSetPref(26);
    // Each case names the window expected for a printer, what the operator does in it and how the
    // result is read. The settings records are indexed by the canvas number itself: canvas 3 is
    // entries[3], whereas in the canvas table it is table[2].
    struct Case {
        short type, canvas;
        const char* title; // empty: nothing posed
        std::function<void(TWindow*)> act;
        std::function<bool()> stored;
    } cases[] = {
        { 45, 3, "DNP DS-40 Media", [](TWindow* window) { Press(window, "turn"); },
          [] { return getMyDNPDS40MediaPrefs()->entries[3].turnOn != 0; } },
        { 31, 5, "Mitsubishi 9000 Media", [](TWindow* window) { Press(window, "turn"); },
          [] { return getMyMitsubishi9550MediaPrefs()->entries[5].turnOn != 0; } },
        { 22, 6, "Save File Settings", [](TWindow* window) { Choose(window, "frmt", 9); },
          [] { return getMyCDWritePrefs()->items[6].saveFileType == 9; } },
        { 4, 7, "Save File Settings", [](TWindow* window) { Choose(window, "frmt", 9); },
          [] { return getMyFloppyWritePrefs()->entries[7].saveFileType == 9; } },
        { 26, 8, "Print To File Set Settings", [](TWindow* window) { Choose(window, "type", 7); },
          [] { return getMyPrint2FileSetPref(26)->entries[8].setNumber == 7; } },
        { 7, 2, "", nullptr, [] { return true; } },
    };
    // Cleared first, because pressing "turn" toggles: from 0 it ends on, which is what the cases
    // look for.
    getMyDNPDS40MediaPrefs()->entries[3].turnOn = 0;
    getMyMitsubishi9550MediaPrefs()->entries[5].turnOn = 0;
    for (const Case& c : cases) {
        MakeCurrent(c.type, c.canvas);
        std::vector<std::string> titles;
        // Runs in place of the operator while the window is posed: it notes the title, acts on the
        // controls and returns the id that ends the window with OK. It captures locals of this
        // round and is cleared before they go.
        SetModalResponder([&](TWindow* window) -> IDType {
            titles.push_back(window->GetTitle().ToUtf8());
            if (c.act)
                c.act(window);
            return MakeOSType("ok  ");
        });
        PreferencePanelWindow w(kPrefConstantOutputCanvases);
        ASSERT_EQ(static_cast<TCanvasPrefs*>(w.Panel())->GetPrinterType(), c.type);
        w.Click("pset");
        // Type 7 has no settings button, so its title is empty and the list of posed windows must
        // be empty too.
        EXPECT_EQ(titles, c.title[0] ? std::vector<std::string> { c.title } : std::vector<std::string> {}) << c.type;
        EXPECT_TRUE(c.stored()) << c.type;
        SetModalResponder(nullptr);
    }
    *getMyDNPDS40MediaPrefs() = ds40;
    *getMyMitsubishi9550MediaPrefs() = mitsubishi9550;
    *getMyCDWritePrefs() = cd;
    *getMyFloppyWritePrefs() = floppy;
    *getMyPrint2FileSetPref(26) = set2;
}

TEST(PrintToFileSettingsWindow, RadiosSetTheSubFolderFieldsAndDimTheCustomLevels)
{
    // This test does not use the fixture, so it makes the same preparations itself before a window
    // can be built from the resources.
    vorltest::EnsureQtApplication();
    vorltest::UseTestResources();
    RegisterMacAppClasses();
    LoadMenus();
    auto dimmed = [](TWindow* window) {
        std::vector<bool> states;
        for (const char* id : { "cus1", "cus2", "cus3" })
            states.push_back(dynamic_cast<TControl*>(window->FindSubView(Id(id)))->IsDimmed());
        return states;
    };
    const std::vector<bool> allDimmed { true, true, true }, noneDimmed { false, false, false };

    tPrint2FileItem item {};
    // createSubFolder alone, with the other sub-folder fields at 0, opens the window with "sub2"
    // on. The set number 2 is there to show that the radios leave it alone.
    item.setNumber = 2;
    item.createSubFolder = 1;
    const tPrint2FileItem original = item;
    std::vector<std::vector<bool>> seen;
    bool parentAndCustomerOn = false;
    // Takes the dimming three times: as opened, after "sub5", and after "sub1". Only "sub5" frees
    // the three custom levels, and leaving it dims them again. The return value cancels, so the
    // item must stay byte for byte as it was.
    SetModalResponder([&](TWindow* window) -> IDType {
        EXPECT_TRUE(Checked(window, "sub2"));
        seen.push_back(dimmed(window));
        Press(window, "sub5");
        seen.push_back(dimmed(window));
        Press(window, "sub1");
        seen.push_back(dimmed(window));
        return MakeOSType("canc");
    });
    goToPrint2FileItemPrefSettingsWindow(&item);
    EXPECT_EQ(seen, (std::vector<std::vector<bool>> { allDimmed, noneDimmed, allDimmed }));
    EXPECT_EQ(std::memcmp(&item, &original, sizeof item), 0) << "a cancel changes nothing";

    SetModalResponder([&](TWindow* window) -> IDType {
        Press(window, "sub4");
        // Read while the window is still posed; the fields are checked after OK. "sub4" sets
        // createSubFolder and subFolderParentAndCustomer to 1 and leaves the parent-only and
        // custom fields at 0.
        parentAndCustomerOn = Checked(window, "sub4");
        return MakeOSType("ok  ");
    });
    goToPrint2FileItemPrefSettingsWindow(&item);
    // The responder refers to locals of this test, so it is cleared before they go out of scope.
    SetModalResponder(nullptr);
    EXPECT_TRUE(parentAndCustomerOn);
    EXPECT_EQ(item.createSubFolder, 1);
    EXPECT_EQ(item.subFolderParentAndCustomer, 1);
    EXPECT_EQ(item.subFolderParentOnly, 0);
    EXPECT_EQ(item.subFolderCustom, 0);
    EXPECT_EQ(item.setNumber, 2);
}

// Browsing the canvases in the popup stores each one shown: its arrangement
// code stays as it was.
TEST_F(CanvasPanel, BrowsingTheCanvasesKeepsTheirArrangementCodes)
{
    tNewCanvasSizesVersion14* table = MakeCurrent(1, 3);
    // None of the codes is 1, so a store that fell back to 1 would show.
    const short codes[] = { 2, 4, 16 };
    for (int i = 0; i < 3; ++i)
        table[i].canvasType = codes[i];
    {
        // The panel opens on canvas 3. Choosing 2, 3 and 1 stores canvases 3, 2 and 3, and closing
        // stores canvas 1, so each of the three is written at least once.
        PreferencePanelWindow w(kPrefConstantOutputCanvases);
        w.ChooseItem("size", 2);
        w.ChooseItem("size", 3);
        w.ChooseItem("size", 1);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table[i].canvasType, codes[i]) << i;
}


// ---- Canvas editor ----------------------------------------------------------------------------------

TEST_F(CanvasPanel, EditorStoresOnOkSavesWithSvprAndShowsTheMinimumInMarkedMode)
{
    ReadPreferences();
    tNewCanvasSizesVersion14* canvas = &getThePrinterCanvas(1)[1];
    gPrinterType = 1;
    canvas->templateInfo.dpi = 300;
    canvas->templateInfo.templateMode1 = 1;
    canvas->canvasType = 7;
    canvas->isColorPrint = 1;
    const tNewCanvasSizesVersion14 before = *canvas;

    // The work runs in both rounds and adds three entries each time, so the list is compared after
    // the first round, while it holds just three.
    std::vector<bool> minimumShown;
    auto work = [&](TWindow* window) {
        auto shown = [window](const char* id) { return window->FindSubView(Id(id))->IsShownInWindow(); };
        dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("dpi ")))->SetValue(720, false);
        // Only mode 2 shows the two labels and the minimum field. Mode 3 comes last, so it is the
        // mode that OK stores.
        for (short mode : { 2, 1, 3 }) {
            Choose(window, "prnt", mode);
            minimumShown.push_back(shown("sta1") && shown("sta2") && shown("minm"));
        }
        Choose(window, "page", 2);
        Press(window, "mirr");
        Press(window, "colr");
    };
    // The first round makes the same changes and cancels. The record must match its copy byte for
    // byte, so the editor may not write to the canvas while it is open.
    SetModalResponder([&](TWindow* window) -> IDType {
        work(window);
        return MakeOSType("canc");
    });
    EditCanvas(canvas);
    EXPECT_EQ(std::memcmp(canvas, &before, sizeof before), 0) << "a cancel changes nothing";
    EXPECT_EQ(minimumShown, (std::vector<bool> { true, false, false }));

    // Cleared so that the 1 found afterwards is known to come from this edit.
    gCanvasChanged[1] = 0;
    SetModalResponder([&](TWindow* window) -> IDType {
        work(window);
        // Pressed only in the OK round; this box makes the editor save the canvases to the
        // preferences.
        Press(window, "svpr");
        return MakeOSType("ok  ");
    });
    EditCanvas(canvas);
    SetModalResponder(nullptr);
    EXPECT_EQ(canvas->templateInfo.dpi, 720);
    EXPECT_EQ(canvas->templateInfo.templateMode1, 3);
    EXPECT_EQ(canvas->templateInfo.doMultiplePages, 1);
    EXPECT_EQ(canvas->isMirror, 1);
    EXPECT_EQ(canvas->isColorPrint, 0);
    EXPECT_EQ(canvas->canvasType, 7) << "the arrangement code stays";
    EXPECT_EQ(gCanvasChanged[1], 1);
    // Saved: a restart reads the new resolution.
    canvas->templateInfo.dpi = 1;
    // The value in memory was just set to 1, so the 720 read back can come only from the
    // preferences.
    ReadPreferences();
    EXPECT_EQ(getThePrinterCanvas(1)[1].templateInfo.dpi, 720);
}

// OK in the editor after a change of resolution: the layout code changes only
// with the tone boxes.
TEST_F(CanvasPanel, EditorKeepsTheArrangementCodeUnlessAToneIsSwitched)
{
    ReadPreferences();
    tNewCanvasSizesVersion14* canvas = &getThePrinterCanvas(1)[1];
    gPrinterType = 1;
    struct Case {
        // With no box pressed the code survives the OK. Switching a tone on replaces it, 25
        // becoming 99 and 16 becoming 98; switching it off gives 1.
        short before;
        const char* press; // a tone box clicked, or none
        short stored;
    } cases[] = { { 2, nullptr, 2 },   { 4, nullptr, 4 },  { 16, nullptr, 16 }, { 25, nullptr, 25 },
                  { 25, "cpia", 99 }, { 16, "otph", 98 }, { 99, "cpia", 1 },   { 98, "otph", 1 } };
    for (const Case& c : cases) {
        canvas->canvasType = c.before;
        // Put back to 300 for each case, so that 334 afterwards shows that this round's OK stored
        // the record.
        canvas->templateInfo.dpi = 300;
        SetModalResponder([&](TWindow* window) -> IDType {
            dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("dpi ")))->SetValue(334, false);
            if (c.press)
                Press(window, c.press);
            return MakeOSType("ok  ");
        });
        EditCanvas(canvas);
        SetModalResponder(nullptr);
        EXPECT_EQ(canvas->templateInfo.dpi, 334) << c.before;
        // The null check is needed: writing a null char pointer to a stream is undefined.
        EXPECT_EQ(canvas->canvasType, c.stored) << c.before << (c.press ? c.press : "");
    }
}

// ---- On screen ---------------------------------------------------------------------------------------

TEST_F(CanvasPanel, ThePanelDrawsItsControlsAtTheirFrames)
{
    MakeCurrent(1, 1);
    PreferencePanelWindow w(kPrefConstantOutputCanvases);
    w.Window()->Open();
    w.Window()->UpdateWindow();
    const QImage shown = w.Window()->GetSurface()->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    // The picture is kept with the test's output, and a second copy goes to the folder named by
    // the environment variable when that is set.
    shown.save(QString::fromStdString(vorltest::TestRoot() + "/output-canvases.png"));
    if (const char* out = std::getenv("VORL_SCREENSHOT_DIR"))
        shown.save(QString::fromUtf8(out) + "/output-canvases.png");
    for (const char* id : { "prtr", "size", "name", "use ", "usep", "mirr", "colr" }) {
        auto* control = dynamic_cast<TNativeControl*>(w.Panel()->FindSubView(Id(id)));
        ASSERT_NE(control, nullptr) << id;
        QWidget* widget = control->GetWidget();
        ASSERT_NE(widget, nullptr) << id;
        EXPECT_TRUE(widget->isVisible()) << id;
        // The frame the framework keeps and the place of the Qt widget must agree in left edge and
        // width; top and height are not compared.
        const CLongRect_AC frame = control->GetFrameInWindow();
        const QRect placed = widget->geometry();
        EXPECT_EQ(placed.left(), frame.left) << id;
        EXPECT_EQ(placed.width(), frame.right - frame.left) << id;
        // Something is drawn there: not one colour all over.
        const QImage part = shown.copy(placed);
        // Compares each pixel with the top left one and stops at the first difference, so a
        // control that is placed but never painted fails.
        bool varied = false;
        for (int y = 0; y < part.height() && !varied; ++y)
            for (int x = 0; x < part.width() && !varied; ++x)
                varied = part.pixel(x, y) != part.pixel(0, 0);
        EXPECT_TRUE(varied) << id;
    }
}

} // namespace
