// The printer and canvas chooser of the print toolbar: the printer menu made
// from the master menu, the canvas item it opens on, the choices and what
// they make current, and the template thumbnail it shows.

#include "print/TOldLayoutView.h"

#include "CanvasTestSupport.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "imaging/OffscreenPicture.h"
#include "layout/TemplateThumbnails.h"
#include "printers/canvases/CanvasTables.h"

#include "foundation/FileTestSupport.h"
#include "support/EventRecorder.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/CStr255_AC.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using canvastest::PrepareTable;
using canvastest::SetText;

// Resource ID handed to NewTemplateWindow in Open; the window it builds must hold the chooser as a
// subview, since Open looks it up there by kOldLayoutViewID.
constexpr short kChooserHostView = 9780;
// Printer types whose names (list 4002) the tests put in the master menu.
constexpr short kOne = kSony8800PrinterType;   // "Sony 8800"
constexpr short kTwo = kSony5500PrinterType;   // "Sony 5500"
constexpr short kThree = kSony1500PrinterType; // "Sony 1500"
constexpr short kDS40 = kDNPDS40PrinterType;   // "DNP DS40"

// The name comes from the program's own type-to-name lookup, so the menu text a test builds agrees
// with what that lookup gives. The result is UTF-8, which MasterMenu converts back to a Pascal
// string.
std::string NameOf(short type)
{
    CStr255_AC name;
    GetStringFromPrinterType(type, name);
    return name.ToUtf8();
}

// A PICT version 2 picture of the given size with no drawing in it.
std::vector<unsigned char> EmptyPicture(int width, int height)
{
    // The result is 42 bytes whatever the size: a 2-byte size word, an 8-byte frame, 15 words of
    // version and header, and the end opcode. The thumbnail test compares this length with the
    // handle it gets back.
    std::vector<unsigned char> b;
    // PICT data is big-endian, so the high byte goes first whatever the host's byte order: 0x02FF
    // is stored as 02 FF. Values are cut to 16 bits.
    auto be16 = [&b](int v) {
        b.push_back(UInt8((v >> 8) & 0xFF));
        b.push_back(UInt8(v & 0xFF));
    };
    be16(0);
    // A QuickDraw Rect is stored top, left, bottom, right, hence height before width: a 64 by 48
    // picture gives 0, 0, 48, 64.
    for (int v : { 0, 0, height, width })
        be16(v);
    // Version opcode and version, then the header opcode with its 24 bytes: the extended header
    // mark, 72 dpi both ways as 16.16 fixed-point numbers, the source rectangle in the same order
    // as the frame, and reserved words.
    for (int v : { 0x0011, 0x02FF, 0x0C00, 0xFFFE, 0, 0x0048, 0, 0x0048, 0, 0, 0, height, width, 0, 0 })
        be16(v);
    be16(0x00FF);
    return b;
}

// Each test prepares tables with PrepareTable, builds a menu with MasterMenu, sets gPrinterType
// and gCanvasSize, and only then calls Open, because the chooser takes its starting state from
// these globals. Choose then acts as the operator, and the test checks the globals, the popups,
// the recorded events and the alerts. SetUp and TearDown save and restore the globals the tests
// change.
class CanvasChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        LoadMenus();
        savedPrinterType = gPrinterType;
        savedCanvas = gCurrentCanvas;
        savedCanvasNumber = gCanvasNumber;
        savedCanvasSize = gCanvasSize;
        savedTemplates = gTemplateFSSpec;
        std::memcpy(savedUse, gUsePrinter, sizeof savedUse);
        // Only these four tables are saved, as full copies. A test that prepares the table of
        // another printer type must add that type here and in TearDown, or its canvases leak into
        // later tests.
        for (short type : { kOne, kTwo, kThree, kDS40 })
            savedTables[type].assign(getThePrinterCanvas(type), getThePrinterCanvas(type) + kCanvasesPerTable);
        // With every printer type marked as used, a test only has to clear the flags of those it
        // wants left out of the menu.
        for (short type = kFirstPrinterType; type <= kLastPrinterTypeNumber; ++type)
            gUsePrinter[type] = 1;
        templates = filetest::Scratch("Templates");
        gTemplateFSSpec = filetest::FolderSpec(templates);
    }

    void TearDown() override
    {
        SetPopupMenuResponder(nullptr);
        // A test that closes its window itself must set `window` to nullptr, or it would be closed
        // a second time here.
        if (window)
            window->Close();
        // The records are copied back into the tables' own storage rather than the tables being
        // replaced, so the pointer kept in savedCanvas still refers to the right entry.
        for (short type : { kOne, kTwo, kThree, kDS40 })
            std::copy(savedTables[type].begin(), savedTables[type].end(), getThePrinterCanvas(type));
        std::memcpy(gUsePrinter, savedUse, sizeof savedUse);
        gPrinterType = savedPrinterType;
        gCurrentCanvas = savedCanvas;
        gCanvasNumber = savedCanvasNumber;
        gCanvasSize = savedCanvasSize;
        gTemplateFSSpec = savedTemplates;
        LoadMenus();
    }

    // Menu 1008 with these items ("-" a separator).
    static void MasterMenu(const std::vector<std::string>& items)
    {
        // Must run before Open, which fills the printer popup from this menu. Inserting after the
        // current item count appends, so the items keep the order of the list, and separators take
        // up item numbers as well.
        MenuRef menu = NewMenu(kMasterPrinterMenu, CStr255_AC("Printers"));
        for (const std::string& item : items)
            InsertMenuItem(menu, CStr255_AC::FromUtf8(item), short(CountMenuItems(menu)));
    }

    // The recorder is linked in behind the window before it opens, so it may also hold events sent
    // during opening. Tests that count events therefore clear `recorder.seen` after this call. The
    // result is nullptr when the window has no such view.
    TOldLayoutView* Open()
    {
        window = NewTemplateWindow(kChooserHostView, nullptr);
        EXPECT_NE(window, nullptr);
        window->SetNextHandler(&recorder);
        window->Open();
        return dynamic_cast<TOldLayoutView*>(window->FindSubView(kOldLayoutViewID));
    }

    // Looks the popup up afresh in the current window, so it needs an open one; the pointer must
    // not be kept once that window is closed.
    TPopup* Popup(IDType id) const { return dynamic_cast<TPopup*>(window->FindSubView(id)); }

    // Menu items count from 1. An item with empty text is reported as "-", the notation MasterMenu
    // takes, so expected lists can be written the same way as the master menu.
    std::vector<std::string> Items(IDType id) const
    {
        std::vector<std::string> items;
        TPopup* popup = Popup(id);
        for (short i = 1; i <= popup->GetNumberOfItems(); ++i) {
            CStr255_AC text;
            popup->GetItemText(i, text);
            items.push_back(text.Length() ? text.ToUtf8() : "-");
        }
        return items;
    }

    // The operator picks `item` from the popup's menu.
    void Choose(IDType id, short item)
    {
        // The responder answers in place of a real menu, so TrackPopup gets the item without any
        // user input. It is removed right after the choice so that it cannot answer a later one.
        SetPopupMenuResponder([item](TPopup*) { return item; });
        Popup(id)->TrackPopup(CLongPoint_AC(0, 0));
        SetPopupMenuResponder(nullptr);
    }

    // A template file in the templates folder, with a thumbnail of that size
    // (none when width is 0).
    FSSpec Template(const std::string& name, int width, int height)
    {
        const std::string path = filetest::Touch(templates + "/" + name);
        const FSSpec file = filetest::ItemSpec(templates, name);
        if (width > 0) {
            // The thumbnail is a PICT resource, so the file needs a resource fork before it can be
            // opened for writing.
            FSpCreateResFile(&file, MakeOSType("VORL"), MakeOSType("TMPL"), 0);
            const SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
            EXPECT_NE(ref, -1);
            const std::vector<unsigned char> bytes = EmptyPicture(width, height);
            Handle h = nullptr;
            EXPECT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
            // AddResource turns the handle into a resource of the open file, and closing the file
            // writes it out and releases it. The handle must therefore not be disposed of here.
            AddResource(h, MakeOSType("PICT"), kTemplateThumbnailID, CStr255_AC("Thumbnail").Data());
            CloseResFile(ref);
        }
        return file;
    }

    short savedPrinterType {};
    // Points into one of the canvas tables and owns nothing.
    tNewCanvasSizesVersion14* savedCanvas {};
    // The canvas number is a 1-based index into the printer's table. The canvas size, despite its
    // name, is the 1-based item in the canvas popup, which counts used canvases only: with
    // canvases 2, 10 and 20 in use, size 2 goes with number 10.
    short savedCanvasNumber {};
    short savedCanvasSize {};
    FSSpec savedTemplates {};
    UInt8 savedUse[kUsePrinterFlagCount] {};
    // Keyed by printer type, with kCanvasesPerTable records for each.
    std::map<short, std::vector<tNewCanvasSizesVersion14>> savedTables;
    std::string templates;
    vorltest::RecordingAlertPresenter alerts;
    vorltest::EventRecorder recorder;
    // Non-null only while a test has a window open; TearDown closes whatever is left here.
    TWindow* window { nullptr };
};

TEST_F(CanvasChooserTest, PrinterMenuKeepsOneSeparatorBetweenOfferedPrinters)
{
    struct Case {
        std::vector<std::string> master;
        std::vector<short> notUsed;
        std::vector<std::string> expected;
    };
    const std::string one = NameOf(kOne), two = NameOf(kTwo), three = NameOf(kThree);
    // In the first case the leading separator goes, and leaving out the second printer brings
    // three separators together, of which one remains: seven master items become three.
    const std::vector<Case> cases = {
        // Never two separators in a row, never one first.
        { { "-", one, "-", two, "-", "-", three }, { kTwo }, { one, "-", three } },
        // A separator after printers that are not offered stays last.
        { { one, "-", two, "-" }, { kTwo }, { one, "-" } },
        // A name that is no printer type is not offered.
        { { one, "Not A Printer", three }, {}, { one, three } },
    };
    for (const Case& c : cases) {
        // The current printer needs a canvas in use, or the chooser would have nothing to show for
        // it.
        PrepareTable(kOne, "One ", { 1 });
        MasterMenu(c.master);
        // Sets the flags again for each case, since the one before may have cleared some.
        for (short type = kFirstPrinterType; type <= kLastPrinterTypeNumber; ++type)
            gUsePrinter[type] = 1;
        for (short type : c.notUsed)
            gUsePrinter[type] = 0;
        gPrinterType = kOne;
        Open();
        EXPECT_EQ(Items(kPrinterPopupID), c.expected);
        window->Close();
        window = nullptr;
    }
}

TEST_F(CanvasChooserTest, NoPrinterToOfferLeavesBothPopupsEmpty)
{
    MasterMenu({ NameOf(kOne), "-", NameOf(kTwo) });
    // With both printers left out, the separator between them has nothing to follow and is dropped
    // too. The current type is expected to become kNoPrinterType, without an alert.
    gUsePrinter[kOne] = gUsePrinter[kTwo] = 0;
    gPrinterType = kOne;
    Open();
    EXPECT_EQ(gPrinterType, kNoPrinterType);
    EXPECT_TRUE(Items(kPrinterPopupID).empty());
    EXPECT_TRUE(Items(kCanvasPopupID).empty());
    EXPECT_TRUE(alerts.Alerts().empty());
}

TEST_F(CanvasChooserTest, OpensOnTheNearestCanvasThatIsNoSeparator)
{
    struct Case {
        std::vector<short> used;
        std::vector<short> separators; // table indexes named "-..."
        // Value of gCanvasSize before the window opens; expectedItem is what it must be
        // afterwards, and expectedIndex the 1-based table entry that item stands for.
        short stored;
        short expectedItem;
        short expectedIndex;
    };
    const std::vector<Case> cases = {
        // Eight canvases and a stored item 9: the last item.
        { { 1, 2, 3, 4, 5, 6, 7, 8 }, {}, 9, 8, 8 },
        // ... whose last item is a separator: the one before.
        { { 1, 2, 3, 4, 5, 6, 7, 8 }, { 8 }, 9, 7, 7 },
        // A separator first and item 1 stored: item 2.
        { { 3, 5, 9 }, { 3 }, 1, 2, 5 },
        // Item numbers count used canvases only.
        { { 2, 10, 20 }, {}, 2, 2, 10 },
    };
    MasterMenu({ NameOf(kOne), NameOf(kTwo) });
    for (const Case& c : cases) {
        // PrepareTable takes an initializer_list, which cannot be made from the case's vector, so
        // it marks no canvas and the loop below sets the flags.
        tNewCanvasSizesVersion14* table = PrepareTable(kOne, "Canvas ", {});
        for (short index : c.used)
            table[index - 1].useCanvas = 1;
        // The leading dash is what makes a canvas a separator; the entry stays in use and keeps
        // its item number.
        for (short index : c.separators)
            SetText(table[index - 1].name, "------");
        gPrinterType = kOne;
        gCanvasSize = c.stored;
        TOldLayoutView* chooser = Open();
        EXPECT_EQ(gCanvasSize, c.expectedItem);
        EXPECT_EQ(Popup(kCanvasPopupID)->GetCurrentItem(), c.expectedItem);
        EXPECT_EQ(chooser->GetCanvasItem(), c.expectedItem);
        EXPECT_EQ(getCurrentCanvas(), &table[c.expectedIndex - 1]);
        EXPECT_EQ(getCurrentCanvasNumber(), c.expectedIndex);
        window->Close();
        window = nullptr;
    }
}

TEST_F(CanvasChooserTest, PrinterNoLongerInTheMenuFallsBackToTheFirst)
{
    // Canvas 4 is the only one in use, so stored item 1 leads to table entry 3 counted from zero.
    // The first printer is missing from the menu although it is still marked as used.
    PrepareTable(kTwo, "Two ", { 4 });
    MasterMenu({ NameOf(kTwo), NameOf(kThree) });
    gPrinterType = kOne;
    gCanvasSize = 1;
    TOldLayoutView* chooser = Open();
    EXPECT_EQ(gPrinterType, kTwo);
    EXPECT_EQ(chooser->GetPrinterItem(), 1);
    EXPECT_EQ(Popup(kPrinterPopupID)->GetCurrentItem(), 1);
    EXPECT_EQ(Items(kCanvasPopupID), std::vector<std::string>({ "Two 4" }));
    EXPECT_EQ(getCurrentCanvas(), &getThePrinterCanvas(kTwo)[3]);
}

TEST_F(CanvasChooserTest, ChoosingAPrinterSelectsItsFirstCanvasAndTellsTheToolbar)
{
    PrepareTable(kOne, "One ", { 1, 2, 3 });
    tNewCanvasSizesVersion14* two = PrepareTable(kTwo, "Two ", { 6, 7 });
    // Entry 5 counted from zero is canvas 6, the first one in use and so popup item 1.
    SetText(two[5].name, "-----"); // its first canvas item is a separator line
    MasterMenu({ NameOf(kOne), "-", NameOf(kTwo) });
    gPrinterType = kOne;
    gCanvasSize = 3;
    TOldLayoutView* chooser = Open();
    ASSERT_EQ(gCanvasSize, 3);
    recorder.seen.clear();

    // The separator counts as item 2, so the second printer is item 3.
    Choose(kPrinterPopupID, 3);
    EXPECT_EQ(gPrinterType, kTwo);
    EXPECT_EQ(Items(kCanvasPopupID), std::vector<std::string>({ "-----", "Two 7" }));
    EXPECT_FALSE(Popup(kCanvasPopupID)->IsItemEnabled(1));
    // Unlike on opening, a printer choice does not step over a separator: item 1 becomes current
    // although it is disabled, and canvas 6 with it.
    EXPECT_EQ(Popup(kCanvasPopupID)->GetCurrentItem(), 1);
    EXPECT_EQ(gCanvasSize, 1);
    EXPECT_EQ(getCurrentCanvas(), &two[5]);
    EXPECT_EQ(getCurrentCanvasNumber(), 6);
    EXPECT_EQ(chooser->GetPrinterItem(), 3);
    EXPECT_EQ(chooser->GetCanvasItem(), 1);
    // One event for the whole change, even though the canvas popup was refilled and its selection
    // moved as well.
    EXPECT_EQ(recorder.Count(mChooserChanged), 1);

    // A canvas choice, then the same canvas again (ignored: no event).
    Choose(kCanvasPopupID, 2);
    EXPECT_EQ(getCurrentCanvas(), &two[6]);
    EXPECT_EQ(getCurrentCanvasNumber(), 7);
    EXPECT_EQ(gCanvasSize, 2);
    Choose(kCanvasPopupID, 2);
    EXPECT_EQ(recorder.Count(mChooserChanged), 2);
}

TEST_F(CanvasChooserTest, PrinterWithoutUsedCanvasKeepsThePreviousChoice)
{
    // After a factory reset the DS40's table has no canvas in use.
    tNewCanvasSizesVersion14* one = PrepareTable(kOne, "One ", { 1, 2 });
    PrepareTable(kDS40, "DS40 ", {});
    MasterMenu({ NameOf(kOne), NameOf(kDS40) });
    gPrinterType = kOne;
    // Item 2 rather than 1, so that a fall back to the first canvas could not pass for the
    // previous choice being kept.
    gCanvasSize = 2;
    Open();
    recorder.seen.clear();

    Choose(kPrinterPopupID, 2);
    // Fatal on failure, because the next line reads the first alert.
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, kNoUsedCanvasAlert);
    EXPECT_EQ(gPrinterType, kOne);
    EXPECT_EQ(getCurrentCanvas(), &one[1]);
    EXPECT_EQ(getCurrentCanvasNumber(), 2);
    EXPECT_EQ(gCanvasSize, 2);
    EXPECT_EQ(Popup(kPrinterPopupID)->GetCurrentItem(), 1);
    EXPECT_EQ(Items(kCanvasPopupID), std::vector<std::string>({ "One 1", "One 2" }));
    EXPECT_EQ(Popup(kCanvasPopupID)->GetCurrentItem(), 2);
    EXPECT_EQ(recorder.Count(mChooserChanged), 0);
}

TEST_F(CanvasChooserTest, SameNamedCanvasesChooseTheFirstInTableOrder)
{
    // Popup items 1 and 2 stand for canvases 4 and 9. Once all three names are equal, choosing
    // item 2 is expected to make canvas 2 current, as the lowest entry with that text, in use or
    // not.
    tNewCanvasSizesVersion14* table = PrepareTable(kOne, "Canvas ", { 4, 9 });
    // An unused canvas bears the same name before both of them.
    SetText(table[1].name, "4 x 6");
    SetText(table[3].name, "4 x 6");
    SetText(table[8].name, "4 x 6");
    MasterMenu({ NameOf(kOne) });
    gPrinterType = kOne;
    gCanvasSize = 1;
    Open();
    Choose(kCanvasPopupID, 2);
    EXPECT_EQ(getCurrentCanvas(), &table[1]);
    // The canvas number follows the canvas made current.
    EXPECT_EQ(getCurrentCanvasNumber(), 2);
}

TEST_F(CanvasChooserTest, ShowsTheThumbnailOfTheCurrentCanvasTemplate)
{
    tNewCanvasSizesVersion14* table = PrepareTable(kOne, "One ", { 1, 2 });
    table[0].templateInfo.templateFile = Template("Portrait", 64, 48);
    // The second canvas's template has no thumbnail.
    table[1].templateInfo.templateFile = Template("Plain", 0, 0);
    MasterMenu({ NameOf(kOne) });
    gPrinterType = kOne;
    gCanvasSize = 1;
    Open();
    // The same view is checked again after the second choice, so the pointer must stay valid while
    // the canvas changes.
    auto* picture = dynamic_cast<TOffscreenPicture*>(window->FindSubView(kThumbnailPictureID));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->GetOffscreen(), nullptr);
    Rect bounds;
    GetPortBounds(picture->GetOffscreen(), &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 64);
    EXPECT_EQ(bounds.bottom - bounds.top, 48);

    // A template without a thumbnail must clear the picture, or the one of the previous canvas
    // would stay on show.
    Choose(kCanvasPopupID, 2);
    EXPECT_EQ(picture->GetOffscreen(), nullptr);
}

// Calls the reader directly, without the fixture or a window, so it prepares the application and
// the templates folder itself.
TEST(TemplateThumbnail, ReadsTheNamedFileOfTheTemplatesFolder)
{
    vorltest::EnsureQtApplication();
    const FSSpec saved = gTemplateFSSpec;
    const std::string templates = filetest::Scratch("Templates");
    const std::string elsewhere = filetest::Scratch("Elsewhere");
    gTemplateFSSpec = filetest::FolderSpec(templates);
    const std::string path = filetest::Touch(templates + "/Wallet");
    const FSSpec file = filetest::ItemSpec(templates, "Wallet");
    FSpCreateResFile(&file, MakeOSType("VORL"), MakeOSType("TMPL"), 0);
    const SInt16 ref = OpenResFileAtPath(path, fsRdWrPerm);
    ASSERT_NE(ref, -1);
    const std::vector<unsigned char> bytes = EmptyPicture(80, 60);
    Handle h = nullptr;
    ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    AddResource(h, MakeOSType("PICT"), kTemplateThumbnailID, CStr255_AC("Thumbnail").Data());
    CloseResFile(ref);
    // An empty file without a resource fork: it exists, but there is no picture to read from it.
    filetest::Touch(templates + "/No Thumbnail");

    struct Case {
        FSSpec file;
        bool found;
    };
    const std::vector<Case> cases = {
        { file, true },
        // Only the name counts: the same name in another folder.
        { filetest::ItemSpec(elsewhere, "Wallet"), true },
        { filetest::ItemSpec(templates, "No Thumbnail"), false },
        { filetest::ItemSpec(templates, "Missing"), false },
        { filetest::ItemSpec(templates, ".."), false },
    };
    for (const Case& c : cases) {
        // The lookup has to open a resource file, which makes that file current. The check after
        // the call requires the former one to be current again, for a found thumbnail and a
        // missing one alike.
        const SInt16 current = CurResFile();
        PicHandle picture = getThumbnailFromTemplateFile(c.file);
        EXPECT_EQ(picture != nullptr, c.found) << filetest::Name(c.file.name);
        EXPECT_EQ(CurResFile(), current);
        if (picture) {
            // The picture must come back whole, with the same 42 bytes that were stored.
            EXPECT_EQ(std::size_t(GetHandleSize(reinterpret_cast<Handle>(picture))), bytes.size());
            // The caller owns the returned picture and has to release it.
            KillPicture(picture);
        }
    }
    gTemplateFSSpec = saved;
}

} // namespace
