// The package window and the package editor: new, inserted, edited and
// deleted packages in the store and the list, the editor's fields, items and
// bounds, and a store that refuses the write.

#include "print/PackageWindows.h"

#include "app/ViewClassRegistration.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreviewPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "files/Files.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "foundation/Fields.h"

#include "print/JobTestSupport.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "foundation/CurrentInputHandler.h"
#include "sittings/TAllFilesHandler.h"
#include "support/FailingSync.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The printer type whose canvas table the tests overwrite. SetUp copies that table and TearDown
// puts it back, so canvases of another type must not be changed without saving them too.
constexpr short kType = 9;

// Packs four characters into one identifier, the first in the highest byte: "pack" gives
// 0x7061636B. Shorter codes need their trailing spaces, as in "ok  " and "min ". The UInt8 casts
// keep a character above 127 from spreading its sign into the higher bytes.
IDType Id(const char* code)
{
    return IDType((UInt8(code[0]) << 24) | (UInt8(code[1]) << 16) | (UInt8(code[2]) << 8) | UInt8(code[3]));
}

// Reads the name from the store, not from the list, so a test can hold the stored names against
// what Rows() shows.
std::string Name(short number)
{
    return GetMyPackageName(number).ToUtf8();
}

// Gives null for a null view, an unknown identifier or a subview of another type. Most callers use
// the result at once, so T must match the real class of the control.
template <typename T = TView>
T* Sub(TView* view, const char* id)
{
    return view ? dynamic_cast<T*>(view->FindSubView(Id(id))) : nullptr;
}

// Shared by the window and the editor tests. A test fills the store, opens the window, installs an
// answer with AnswerEditor and then clicks. The order matters because the click poses the editor,
// which needs its answer ready. Printer type, canvas table and current package outlive a test, so
// they are saved and restored around each one.
class PackageWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        application = std::make_unique<TApplication>();
        application->Start(); // keys reach the target
        fSavedType = getMyPrinterType();
        ASSERT_TRUE(LoadMenus());
        // The whole table is copied, not just the canvases a test names, so LinkCanvas can change
        // any index and still be undone.
        fSavedTable.assign(getThePrinterCanvas(kType), getThePrinterCanvas(kType) + kCanvasesPerTable);
        fSavedPackage = getMyPreviewPrefs()->currentPackage;
    }
    void TearDown() override
    {
        // The responder holds this fixture and often references to locals of the test body, so it
        // is dropped before anything else is taken down.
        SetModalResponder(nullptr);
        if (window)
            window->Close();
        // The restoring comes after the window is closed, because closing can itself set the
        // current package, as the test that deletes package 3 shows. The application goes last,
        // when no window needs it.
        std::copy(fSavedTable.begin(), fSavedTable.end(), getThePrinterCanvas(kType));
        setMyPrinterType(fSavedType);
        getMyPreviewPrefs()->currentPackage = fSavedPackage;
        application.reset();
    }

    // Each package gets one item, on canvas 1 of kType, and a name that carries its number:
    // Store(3) makes "Package 1" to "Package 3". After a renumbering the name still tells where a
    // package came from.
    void Store(short count)
    {
        for (short n = 1; n <= count; ++n)
            jobtest::StorePackage(n, { { kType, 1, 1, {} } }, "Package " + std::to_string(n));
    }

    // Called after the packages are stored, so that the list has its rows from the start.
    void OpenWindow()
    {
        window = dynamic_cast<TPackageWindow*>(NewTemplateWindow(1380, nullptr));
        ASSERT_NE(window, nullptr);
        window->Open();
    }

    TPackageListView* List() const { return Sub<TPackageListView>(window, "pack"); }

    // Asks the list for each cell's text, with rows and columns counted from 1, so the result is
    // what the list would show and not a second reading of the store.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (short row = 1; row <= List()->GetNumberOfRows(); ++row) {
            CStr255_AC text;
            List()->GetText(GridCell { row, 1 }, text);
            rows.push_back(text.ToUtf8());
        }
        return rows;
    }

    // Clicks the middle of the cell, whose rectangle comes from the list itself, so the row height
    // is not assumed. Pass 2 as clicks for a double click. A click that does not land fails the
    // test with the reason.
    bool ClickRow(short row, int clicks = 1)
    {
        std::string why;
        const CLongRect_AC cell = List()->GetCellRect(GridCell { row, 1 });
        const bool clicked = vorltest::ClickView(List(), CLongPoint_AC((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2), &why, clicks);
        EXPECT_TRUE(clicked) << why;
        return clicked;
    }

    // For controls that must be enabled: a refused click fails the test. Where a dimmed control is
    // expected, the tests call vorltest::ClickControl themselves and expect false.
    bool Click(TView* owner, const char* id)
    {
        std::string why;
        const bool clicked = vorltest::ClickControl(Sub(owner, id), &why);
        EXPECT_TRUE(clicked) << id << ": " << why;
        return clicked;
    }

    // The editor posed by the next click answers through `edit`.
    void AnswerEditor(std::function<IDType(TPackageEditWindow*)> edit)
    {
        // Stands in for the operator while a modal window is posed, and the identifier it returns
        // is the answer to that window. The function is copied into the responder, but what it
        // captures by reference must live until the click is over. A window that is not a package
        // editor fails the test and is answered with kNoIdentifier.
        SetModalResponder([this, edit](TWindow* posed) -> IDType {
            auto* editor = dynamic_cast<TPackageEditWindow*>(posed);
            EXPECT_NE(editor, nullptr);
            ++editorsPosed;
            return editor ? edit(editor) : kNoIdentifier;
        });
    }

    // A canvas of the test printer linked to a template file that exists.
    void LinkCanvas(short index, const char* canvasName, bool withTemplate)
    {
        // Canvas numbers start at 1 and the table at 0, so canvas 2 is entry 1.
        tNewCanvasSizesVersion14& canvas = getThePrinterCanvas(kType)[index - 1];
        // The name is a length byte followed by the characters, without a terminator: "Portrait"
        // is stored as 8 and its eight letters.
        canvas.name[0] = UInt8(std::strlen(canvasName));
        std::memcpy(canvas.name + 1, canvasName, canvas.name[0]);
        canvas.useCanvas = 1;
        const std::string templateName = std::string("T") + std::to_string(index);
        // The canvas record names its template either way; only the file on disk differs. Without
        // the file the canvas has a template name that leads nowhere, which is the case the editor
        // has to refuse.
        if (withTemplate)
            vorltest::WriteFileBytes(templates.Path() + "/" + templateName, { 1 });
        // Cleared first so that nothing of an earlier file remains in the record. Only the name is
        // then filled in, and the file of that name lies in the folder held by templates.
        canvas.templateInfo.templateFile = FSSpec {};
        canvas.templateInfo.templateFile.name[0] = UInt8(templateName.size());
        std::memcpy(canvas.templateInfo.templateFile.name + 1, templateName.data(), templateName.size());
    }

    std::unique_ptr<TApplication> application;
    // A test that closes the window itself must set this to null, or TearDown would close it a
    // second time.
    TPackageWindow* window { nullptr };
    // Counts the editors that were really posed, so a test can tell an answered editor from a
    // click that opened none.
    int editorsPosed { 0 };
    vorltest::RecordingAlertPresenter alerts;
    jobtest::TemplatesFolderScope templates;

private:
    short fSavedType { 0 };
    std::vector<tNewCanvasSizesVersion14> fSavedTable;
    short fSavedPackage { 0 };
};

// Clicks a button from inside a responder and returns its identifier. Unlike
// PackageWindowTest::Click it needs no fixture, so lambdas that capture nothing can use it.
IDType Press(TWindow* window, const char* id)
{
    std::string why;
    EXPECT_TRUE(vorltest::ClickControl(window->FindSubView(Id(id)), &why)) << id << ": " << why;
    return Id(id);
}

} // namespace

TEST_F(PackageWindowTest, NewPackageIsStoredAsTheNextNumberOrNothingOnCancelOrRefusal)
{
    Store(5);
    OpenWindow();
    EXPECT_EQ(Rows(), std::vector<std::string>({ "Package 1", "Package 2", "Package 3", "Package 4", "Package 5" }));

    // Cancel: nothing changes.
    std::string shownName;
    AnswerEditor([&](TPackageEditWindow* editor) {
        CStr255_AC name;
        Sub<TEditText>(editor, "name")->GetText(name);
        shownName = name.ToUtf8();
        Press(editor, "canc");
        return Id("canc");
    });
    Click(window, "cpwn");
    // The proposed name carries the number the package would get: five are stored, so it is the
    // sixth.
    EXPECT_EQ(shownName, "Package 6");
    EXPECT_EQ(GetNumberOfPackages(), 5);
    EXPECT_EQ(List()->GetNumberOfRows(), 5);

    // A store that refuses the write: no row, the file-error message.
    {
        // Writes are refused only while this object lives. The block ends it before the next
        // click, which has to succeed.
        vorltest::FailingDataSync failing;
        AnswerEditor([](TPackageEditWindow*) { return Id("ok  "); });
        Click(window, "cpwn");
    }
    EXPECT_EQ(List()->GetNumberOfRows(), 5);
    // The list is compared as a whole, so it also proves that the cancelled editor before it
    // raised no message.
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "A file error occurred." });

    // OK: package 6, the count 6, one more row.
    AnswerEditor([](TPackageEditWindow* editor) {
        Press(editor, "ok  ");
        return Id("ok  ");
    });
    Click(window, "cpwn");
    EXPECT_EQ(GetNumberOfPackages(), 6);
    EXPECT_EQ(Name(6), "Package 6");
    EXPECT_EQ(Rows().back(), "Package 6");
    // One editor each for the cancelled, the refused and the accepted package: a refused write
    // does not pose the editor again.
    EXPECT_EQ(editorsPosed, 3);
}

TEST_F(PackageWindowTest, InsertBeforeRowTwoMovesTheLaterPackagesUp)
{
    Store(5);
    OpenWindow();
    EXPECT_FALSE(vorltest::ClickControl(Sub(window, "cpsi"))) << "dimmed without a selected row";
    ClickRow(2);
    AnswerEditor([](TPackageEditWindow* editor) {
        Sub<TEditText>(editor, "name")->SetText(CStr255_AC("Inserted"), false);
        return Id("ok  ");
    });
    Click(window, "cpsi");
    EXPECT_EQ(GetNumberOfPackages(), 6);
    // The new package takes number 2 and the old 2 to 5 become 3 to 6. Store and list are both
    // checked, since either could be renumbered without the other.
    const std::vector<std::string> expected { "Package 1", "Inserted", "Package 2", "Package 3", "Package 4", "Package 5" };
    std::vector<std::string> stored;
    for (short n = 1; n <= 6; ++n)
        stored.push_back(Name(n));
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(Rows(), expected);

    // A refused insert leaves the numbering as it was.
    ClickRow(1);
    {
        vorltest::FailingDataSync failing;
        AnswerEditor([](TPackageEditWindow*) { return Id("ok  "); });
        Click(window, "cpsi");
    }
    stored.clear();
    // The loop runs to the stored count, not to a fixed 6, so a count raised by the refused insert
    // would show as an extra name.
    for (short n = 1; n <= GetNumberOfPackages(); ++n)
        stored.push_back(Name(n));
    EXPECT_EQ(stored, expected);
}

TEST_F(PackageWindowTest, EditOverwritesInPlaceAndDeleteAsksFirst)
{
    Store(3);
    // Package 3 is made current because it is the one deleted at the end of the test.
    getMyPreviewPrefs()->currentPackage = 3;
    OpenWindow();
    EXPECT_FALSE(vorltest::ClickControl(Sub(window, "cpde")));
    ClickRow(2);
    AnswerEditor([](TPackageEditWindow* editor) {
        Sub<TEditText>(editor, "name")->SetText(CStr255_AC("Renamed"), false);
        return Id("ok  ");
    });
    Click(window, "cpde");
    EXPECT_EQ(GetNumberOfPackages(), 3);
    EXPECT_EQ(Name(2), "Renamed");
    EXPECT_EQ(Rows(), std::vector<std::string>({ "Package 1", "Renamed", "Package 3" }));

    // A double click edits too.
    AnswerEditor([](TPackageEditWindow* editor) {
        Sub<TEditText>(editor, "name")->SetText(CStr255_AC("Twice"), false);
        return Id("ok  ");
    });
    ClickRow(3, 2);
    EXPECT_EQ(Name(3), "Twice");

    // Delete: alert 1007 with the name; only its second button deletes.
    ClickRow(3);
    // The first button keeps the package, so the count below must still be 3.
    alerts.QueueAnswer(1);
    Click(window, "cpld");
    // Stops the test here if there was no alert, as the next lines index into the list.
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1007);
    EXPECT_EQ(alerts.Alerts()[0].params[0], "Twice");
    EXPECT_EQ(GetNumberOfPackages(), 3);
    alerts.QueueAnswer(2);
    Click(window, "cpld");
    EXPECT_EQ(GetNumberOfPackages(), 2);
    EXPECT_EQ(Rows(), std::vector<std::string>({ "Package 1", "Renamed" }));
    // The deleted row was the selected one. No other row is selected in its place, so both buttons
    // go dim.
    EXPECT_FALSE(Sub(window, "cpde")->IsViewEnabled());
    EXPECT_FALSE(Sub(window, "cpld")->IsViewEnabled());

    // The current package was deleted: package 1 when the window goes.
    window->Close();
    // Already closed, so TearDown must not close it again.
    window = nullptr;
    EXPECT_EQ(getMyPreviewPrefs()->currentPackage, 1);
}

// Deleting or inserting a package renumbers the later ones: the toolbar's
// chosen package and the sitting's order files follow their packages.
TEST_F(PackageWindowTest, TheChosenPackageAndTheOrdersFollowTheRenumbering)
{
    Store(4);
    const std::string sitting = vorltest::TestRoot() + "/Renumbered Sitting";
    // A folder left by an earlier run could hold an order file with other quantities.
    std::filesystem::remove_all(sitting);
    std::filesystem::create_directories(sitting);
    vorltest::WriteFileBytes(sitting + "/S1_1.jpg", { 1, 2, 3 });
    FSSpec image {};
    ASSERT_EQ(PathToFSSpec(sitting + "/S1_1.jpg", &image), noErr);
    // Every slot gets its own package number, i + 1, but only the first four have a quantity: 10,
    // 20, 30 and 40. As the quantities differ, each one shows where its package went.
    tStudentOrderStruct order[kStudentOrderSlots];
    for (short i = 0; i < kStudentOrderSlots; ++i)
        order[i] = { SInt16(i + 1), SInt16(i < 4 ? 10 * (i + 1) : 0) }; // package p: 10 p
    writeStudentOrderFile(image, order);
    TAllFilesHandler handler;
    handler.SetCurrentFile(image);
    // Through the current handler the window reaches the sitting whose orders must follow. The
    // handler is a local, so it is taken out again at the end of the test.
    setCurrentInputHandler(&handler);
    // The quantity ordered of packages 1 to 4.
    auto ordered = [&image] {
        // Reads the file afresh on each call. Quantities are added up per package, so two entries
        // that ended on the same number would show as a sum, and entries outside 1 to 4 are left
        // out.
        tStudentOrderStruct read[kStudentOrderSlots];
        EXPECT_TRUE(readStudentOrderFile(image, read));
        std::vector<int> quantities(4, 0);
        for (const tStudentOrderStruct& entry : read)
            if (entry.packageNumber >= 1 && entry.packageNumber <= 4)
                quantities[std::size_t(entry.packageNumber - 1)] += entry.quantity;
        return quantities;
    };
    getMyPreviewPrefs()->currentPackage = 3;
    OpenWindow();

    ClickRow(1);
    alerts.QueueAnswer(2);
    Click(window, "cpld");
    EXPECT_EQ(getMyPreviewPrefs()->currentPackage, 2) << "package 3 is now 2";
    // The 10 of the deleted package 1 is gone, and 20, 30 and 40 each move down by one number.
    EXPECT_EQ(ordered(), (std::vector<int> { 20, 30, 40, 0 }));

    ClickRow(1);
    AnswerEditor([](TPackageEditWindow*) { return Id("ok  "); });
    Click(window, "cpsi");
    EXPECT_EQ(getMyPreviewPrefs()->currentPackage, 3);
    // The new package 1 has no orders, so its quantity is 0 and the others move back up. The
    // chosen package goes from 2 to 3 with them.
    EXPECT_EQ(ordered(), (std::vector<int> { 0, 20, 30, 40 }));

    // The chosen package deleted: package 1 is chosen.
    ClickRow(3);
    alerts.QueueAnswer(2);
    Click(window, "cpld");
    EXPECT_EQ(getMyPreviewPrefs()->currentPackage, 1);
    // Package 3 with its 30 is gone and the 40 moves from 4 to 3. Packages below the deleted one
    // keep their numbers.
    EXPECT_EQ(ordered(), (std::vector<int> { 0, 20, 40, 0 }));
    setCurrentInputHandler(nullptr);
}

TEST_F(PackageWindowTest, ArrowKeysMoveTheSelectionAndAClickBesideTheRowsDimsTheButtons)
{
    Store(3);
    OpenWindow();
    ClickRow(2);
    EXPECT_TRUE(Sub(window, "cpde")->IsViewEnabled());
    const auto key = [&](unsigned char character) {
        vorltest::PressKey(window, character == kUpArrowCharCode ? Qt::Key_Up : Qt::Key_Down);
    };
    key(kDownArrowCharCode);
    EXPECT_EQ(List()->GetSelectedRow(), 3);
    key(kDownArrowCharCode);
    EXPECT_EQ(List()->GetSelectedRow(), 3) << "no row below the last";
    key(kUpArrowCharCode);
    key(kUpArrowCharCode);
    key(kUpArrowCharCode);
    // Three presses from row 3 go to 2, then 1, and the last one stays at 1.
    EXPECT_EQ(List()->GetSelectedRow(), 1);

    std::string why;
    // Counting 16 for each row, three rows end at 48; the click at 88 falls on the empty part of
    // the list.
    ASSERT_TRUE(vorltest::ClickView(List(), CLongPoint_AC(20, 16 * 3 + 40), &why)) << why;
    EXPECT_EQ(List()->GetSelectedRow(), 0);
    EXPECT_FALSE(Sub(window, "cpde")->IsViewEnabled());
    EXPECT_FALSE(Sub(window, "cpsi")->IsViewEnabled());
}

// ---- The editor ----------------------------------------------------------------------------

using PackageEditorTest = PackageWindowTest;

TEST_F(PackageEditorTest, FieldsAreCutAndBoundedAndTheFlashCardBoundsDefault)
{
    // Zeroed, so no flash card bounds are stored. The editor is expected to show 1 and 5 in their
    // place.
    tPrintPackage package {};
    package.packageName[0] = 5;
    std::memcpy(package.packageName + 1, "Flash", 5);
    package.flashCardAll = 1;
    ASSERT_TRUE(writePackage(&package, 1, true));
    OpenWindow();
    ClickRow(1);
    AnswerEditor([](TPackageEditWindow* editor) {
        EXPECT_TRUE(Sub<TCheckBox>(editor, "cdpc")->IsOn());
        EXPECT_TRUE(Sub(editor, "cdvw")->IsShown());
        EXPECT_EQ(Sub<TNumberText>(editor, "min ")->GetValue(), 1);
        EXPECT_EQ(Sub<TNumberText>(editor, "max ")->GetValue(), 5);
        CStr255_AC title;
        Sub<TCheckBox>(editor, "cdpc")->GetText(title);
        EXPECT_EQ(title.ToUtf8(), "Flash Card (All)");
        auto* price = Sub<TFloatText>(editor, "pric");
        price->SetValue(12345.678, false);
        CStr255_AC text;
        price->GetText(text);
        // Too large a price is cut to the field's upper bound. The negative price set next is
        // accepted and reaches the store.
        EXPECT_EQ(text.ToUtf8(), "999.99");
        price->SetValue(-4.5, false);
        Sub<TEditText>(editor, "name")->SetText(CStr255_AC(std::string(40, 'n').c_str()), false);
        Sub<TEditText>(editor, "upcc")->SetText(CStr255_AC("ABCDEFGHIJKLMNOPQRST"), false);
        // Unchecked, the bounds go away.
        EXPECT_TRUE(vorltest::ClickControl(editor->FindSubView(Id("cdpc"))));
        EXPECT_FALSE(Sub(editor, "cdvw")->IsShown());
        return Id("ok  ");
    });
    Click(window, "cpde");
    tPrintPackage stored {};
    ASSERT_TRUE(GetPackage(1, &stored));
    // Of the 40 letters typed 31 are kept, and of the 20 in the code field the first 14, A to N.
    EXPECT_EQ(CStr255_AC(stored.packageName).ToUtf8(), std::string(31, 'n'));
    EXPECT_EQ(GetMyPackageUPC(1).ToUtf8(), "ABCDEFGHIJKLMN");
    EXPECT_FLOAT_EQ(stored.price, -4.5f);
    EXPECT_EQ(stored.flashCardAll, 0);
}

// Builds the editor straight from its template, without the package window, so only the printer
// type set beforehand decides what it opens on.
TEST_F(PackageEditorTest, OpensOnTheCurrentPrinterAndListsItsCanvases)
{
    LinkCanvas(2, "-", false);
    struct Case {
        short current, shown;
    };
    // 58 and kType are shown as they are; 0 and 59 fall back to printer 1.
    for (const Case c : { Case { 58, 58 }, Case { 0, 1 }, Case { 59, 1 }, Case { kType, kType } }) {
        setMyPrinterType(c.current);
        auto* editor = dynamic_cast<TPackageEditWindow*>(NewTemplateWindow(1381, nullptr));
        ASSERT_NE(editor, nullptr);
        auto* printers = Sub<TPopup>(editor, "prtr");
        CStr255_AC name;
        printers->GetItemText(printers->GetCurrentItem(), name);
        // Compared by the type behind the item's name, because an item's place in the popup need
        // not be its printer type.
        EXPECT_EQ(GetPrinterTypeFromMenu(name), c.shown) << c.current;
        auto* canvases = Sub<TPopup>(editor, "size");
        EXPECT_EQ(canvases->GetNumberOfItems(), 40) << c.current;
        if (c.shown == kType) {
            CStr255_AC separator;
            // Canvas 2 was named "-" above. Its popup item has the same number as the canvas and
            // shows a separator text instead of the name.
            canvases->GetItemText(2, separator);
            EXPECT_EQ(separator.ToUtf8(), "\u2022 ---  Line Separator  --- \u2022");
        }
        editor->Close();
    }
}

// A separator canvas is a line between the canvases, never a canvas of an
// item: its popup item is greyed, and the other canvases stay choosable.
TEST_F(PackageEditorTest, ALineSeparatorIsNoCanvasToChoose)
{
    setMyPrinterType(kType);
    LinkCanvas(1, "Portrait", true);
    // The separator has a template file like its neighbours, so a missing template cannot be the
    // reason it is refused.
    LinkCanvas(2, "-", true);
    LinkCanvas(3, "Wallets", true);
    jobtest::StorePackage(1, {}, "Empty");
    OpenWindow();
    ClickRow(1);
    AnswerEditor([](TPackageEditWindow* editor) {
        auto* canvases = Sub<TPopup>(editor, "size");
        EXPECT_EQ(canvases->GetCurrentItem(), 1);
        std::string why;
        EXPECT_FALSE(vorltest::ChoosePopupItem(canvases, 2, &why)) << "the separator was chosen";
        EXPECT_EQ(canvases->GetCurrentItem(), 1);
        EXPECT_TRUE(vorltest::ChoosePopupItem(canvases, 3, &why)) << why;
        Press(editor, "addi");
        return Id("ok  ");
    });
    Click(window, "cpde");
    tPrintPackage stored {};
    ASSERT_TRUE(GetPackage(1, &stored));
    ASSERT_EQ(stored.numOfItems, 1);
    // The separator still takes up number 2, so the canvas after it is stored as 3 and not as the
    // second one that can be chosen.
    EXPECT_EQ(stored.items[0].canvasNumber, 3);
}

TEST_F(PackageEditorTest, ItemsAreAddedUpToTenAndNeedATemplate)
{
    setMyPrinterType(kType);
    LinkCanvas(1, "No Template", false);
    LinkCanvas(2, "Portrait", true);
    jobtest::StorePackage(1, {}, "Empty");
    OpenWindow();
    ClickRow(1);
    AnswerEditor([this](TPackageEditWindow* editor) {
        auto* grid = Sub<TPackageItemGridView>(editor, "pack");
        EXPECT_EQ(grid->GetNumberOfRows(), 0);
        auto* canvases = Sub<TPopup>(editor, "size");
        // The popup starts on canvas 1, the one without a template file, so the first press below
        // must add nothing and raise the message.
        EXPECT_EQ(canvases->GetCurrentItem(), 1);
        Press(editor, "addi");
        EXPECT_EQ(grid->GetNumberOfRows(), 0);
        EXPECT_EQ(alerts.Messages(), std::vector<std::string> {
                                         "This canvas does not have a valid template file associated with it\u2026" });
        std::string why;
        EXPECT_TRUE(vorltest::ChoosePopupItem(canvases, 2, &why)) << why;
        // The same canvas is added each time: a repeat becomes a new item and does not raise the
        // quantity of the first.
        for (int n = 0; n < 10; ++n)
            Press(editor, "addi");
        EXPECT_EQ(grid->GetNumberOfRows(), 10);
        EXPECT_EQ(grid->GetRowHeight(10), 16);
        EXPECT_EQ(std::vector<long>({ grid->GetColumnWidth(1), grid->GetColumnWidth(2), grid->GetColumnWidth(3) }),
                  std::vector<long>({ 92, 129, 20 }));
        // The eleventh item is refused with a message and the grid stays at ten.
        Press(editor, "addi");
        EXPECT_EQ(grid->GetNumberOfRows(), 10);
        EXPECT_EQ(alerts.Messages().back(), "Please choose a file.");
        CStr255_AC text;
        grid->GetText(GridCell { 10, 2 }, text);
        EXPECT_EQ(text.ToUtf8(), "Portrait");
        grid->GetText(GridCell { 10, 3 }, text);
        EXPECT_EQ(text.ToUtf8(), "1");
        return Id("ok  ");
    });
    Click(window, "cpde");
    tPrintPackage stored {};
    ASSERT_TRUE(GetPackage(1, &stored));
    EXPECT_EQ(stored.numOfItems, 10);
    // Index 9 is the tenth item, so the last one added was stored too.
    EXPECT_EQ(stored.items[9].printerType, kType);
    EXPECT_EQ(stored.items[9].canvasNumber, 2);
    EXPECT_EQ(stored.items[9].quantity, 1);
}

TEST_F(PackageEditorTest, ItemClicksSetThePopupsAndDeleteRemovesTheItem)
{
    // Differs from the printer of the second item, so the click on that item has to change the
    // popup for the check to hold.
    setMyPrinterType(1);
    LinkCanvas(4, "Wallets", true);
    jobtest::StorePackage(1, { { 1, 1, 1, {} }, { kType, 4, 2, {} } }, "Two");
    OpenWindow();
    ClickRow(1);
    AnswerEditor([](TPackageEditWindow* editor) {
        auto* grid = Sub<TPackageItemGridView>(editor, "pack");
        // No item is selected yet, so the delete button refuses the click.
        EXPECT_FALSE(vorltest::ClickControl(editor->FindSubView(Id("deli"))));
        const CLongRect_AC cell = grid->GetCellRect(GridCell { 2, 1 });
        std::string why;
        EXPECT_TRUE(vorltest::ClickView(grid, CLongPoint_AC(cell.left + 4, cell.top + 4), &why)) << why;
        auto* printers = Sub<TPopup>(editor, "prtr");
        CStr255_AC name;
        printers->GetItemText(printers->GetCurrentItem(), name);
        EXPECT_EQ(GetPrinterTypeFromMenu(name), kType);
        EXPECT_EQ(Sub<TPopup>(editor, "size")->GetCurrentItem(), 4);
        // A double click asks the quantity.
        SetModalResponder([](TWindow* dialog) -> IDType {
            // This responder replaces the editor's own while the editor is still up, because the
            // quantity is asked in a second modal window.
            Sub<TNumberText>(dialog, "numb")->SetValue(7, false);
            return Id("ok  ");
        });
        EXPECT_TRUE(vorltest::ClickView(grid, CLongPoint_AC(cell.left + 4, cell.top + 4), &why, 2)) << why;
        CStr255_AC quantity;
        grid->GetText(GridCell { 2, 3 }, quantity);
        EXPECT_EQ(quantity.ToUtf8(), "7");
        // Delete removes the selected item.
        EXPECT_TRUE(vorltest::ClickControl(editor->FindSubView(Id("deli")), &why)) << why;
        EXPECT_EQ(grid->GetNumberOfRows(), 1);
        EXPECT_FALSE(editor->FindSubView(Id("deli"))->IsViewEnabled());
        return Id("ok  ");
    });
    Click(window, "cpde");
    tPrintPackage stored {};
    ASSERT_TRUE(GetPackage(1, &stored));
    EXPECT_EQ(stored.numOfItems, 1);
    // The item left is the first one, on printer 1, so the selected second item was the one
    // removed.
    EXPECT_EQ(stored.items[0].printerType, 1);
}
