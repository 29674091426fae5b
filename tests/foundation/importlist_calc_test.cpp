// The import list's cells (picture scaled into column 1), the scroller that
// clears a grid's selection, the modal window's key buttons and the
// calculator's running total.

#include "app/ViewClassRegistration.h"
#include "foundation/CalcDialog.h"
#include "foundation/ImportList.h"
#include "framework/Application.h"
#include "framework/Window.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"
#include "support/EventRecorder.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QWidget>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using vorltest::EventRecorder;

// A red picture of width x height.
PicHandle RedPicture(short width, short height)
{
    // A Rect is given as top, left, bottom, right, so height comes before width.
    const Rect bounds { 0, 0, height, width };
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr)
        return nullptr;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    // The current port is global state. It is saved here and restored before the offscreen world
    // is disposed of, or drawing would go on into a port that no longer exists.
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    OpenCPicParams params {};
    params.srcRect = bounds;
    params.hRes = params.vRes = 0x00480000;
    params.version = -2;
    // Everything drawn between OpenCPicture and ClosePicture is recorded into the picture, so the
    // colour and the rectangle have to be set and painted within this pair.
    PicHandle picture = OpenCPicture(&params);
    const RGBColor red { 0xFFFF, 0, 0 };
    RGBForeColor(&red);
    PaintRect(&bounds);
    ClosePicture();
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);
    return picture;
}

// Hands out a new picture on each call, since the list disposes of what it gets. The counter shows
// whether the list asked at all, even when nothing is drawn.
struct PictureList : TBaseImportList {
    PicHandle GetPictureHandle(GridCell) override
    {
        ++pictures;
        return RedPicture(200, 100);
    }
    CStr255_AC GetText(GridCell) override { return CStr255_AC("Name"); }
    int pictures { 0 };
};

// Builds a window holding a scroller that holds a 2 x 2 list, with the recorder as the window's
// next handler to catch events that travel up unhandled. Members are destroyed in reverse order,
// so the window goes before the recorder it points to and before the application.
struct ListWindow {
    ListWindow()
    {
        vorltest::EnsureQtApplication();
        window = std::make_unique<TWindow>();
        window->SetFrame(CLongRect_AC(0, 0, 300, 200), false);
        scroller = new TDeselectCellScroller;
        scroller->SetFrame(CLongRect_AC(10, 10, 290, 190), false);
        window->AddSubView(scroller);
        list = new PictureList;
        // The list is 240 wide but its two columns of 80 take only 160, and the scroller is larger
        // than the list on both sides.
        list->SetFrame(CLongRect_AC(0, 0, 240, 160), false);
        list->SetCellSize(CPoint_AC(80, 80));
        list->SetDimensions(2, 2);
        scroller->AddSubView(list);
        window->SetNextHandler(&recorder);
        window->Show(true, true);
    }
    TApplication app;
    EventRecorder recorder;
    std::unique_ptr<TWindow> window;
    TDeselectCellScroller* scroller { nullptr };
    PictureList* list { nullptr };
};

} // namespace

TEST(ImportList, APictureIsScaledIntoItsCellAndCentred)
{
    ListWindow t;
    t.window->UpdateWindow();
    const QImage port = QDPortToQImage(t.window->GetMacWindow());
    // Cell (1, 1) lies at (10, 10)-(90, 90): 200 x 100 is drawn 80 x 40,
    // 20 pixels below its top.
    EXPECT_EQ(port.pixel(10, 29) & 0xFFFFFF, 0xFFFFFFu);
    // The mask drops the alpha byte. The picture covers rows 30 to 69: the cell starts at 10, the
    // space above is (80 - 40) / 2 = 20, and 40 rows follow.
    EXPECT_EQ(port.pixel(10, 30) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(port.pixel(89, 69) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(port.pixel(89, 70) & 0xFFFFFF, 0xFFFFFFu);
    // A picture is shrunk by the tighter of the two ratios and never enlarged. 200 x 100 in 80 x
    // 80 gives 80 / 200 = 0.4, so 80 x 40, with top 20 and bottom 60. 40 x 20 already fits and is
    // only centred, with left (80 - 40) / 2 = 20.
    struct Case {
        Rect cell;
        long w, h;
        Rect drawn;
    } cases[] = {
        { { 0, 0, 80, 80 }, 200, 100, { 20, 0, 60, 80 } },   // top, left, bottom, right
        { { 0, 0, 80, 80 }, 100, 200, { 0, 20, 80, 60 } },
        { { 0, 0, 80, 80 }, 40, 20, { 30, 20, 50, 60 } },    // smaller: its own size, centred
        { { 0, 0, 0, 80 }, 200, 100, { 0, 0, 0, 0 } },       // a cell of height 0 has no room
        { { 0, 0, 80, 0 }, 200, 100, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        const Rect r = ImportListPictureRect(c.cell, c.w, c.h);
        EXPECT_TRUE(EqualRect(&r, &c.drawn)) << c.w << "x" << c.h << " -> " << r.left << "," << r.top << ","
                                             << r.right << "," << r.bottom;
    }
}

TEST(ImportList, ACellWithoutHeightDrawsNoPicture)
{
    ListWindow t;
    // With row 1 at height 0, row 2 moves up to 10 through 90 in the window and its picture covers
    // rows 30 to 69, so the pixel at (50, 50) must be red.
    t.list->SetRowHeight(1, 0);
    t.window->UpdateWindow();
    EXPECT_GT(t.list->pictures, 0); // asked for, and disposed of, without dividing by zero
    const QImage port = QDPortToQImage(t.window->GetMacWindow());
    EXPECT_EQ(port.pixel(50, 50) & 0xFFFFFF, 0xFF0000u); // row 2 now starts at the top
}

TEST(DeselectCellScroller, ClearsEverySelectedCellAndSends102OnlyWhenThereWasASelection)
{
    ListWindow t;
    // Inside the scroller, which is 280 x 180, but outside the 240 x 160 list, so the click
    // belongs to the scroller.
    CLongPoint_AC empty(260, 170);
    t.scroller->DoMouseCommand(empty, nullptr, CPoint_AC(2, 2));
    EXPECT_TRUE(t.recorder.seen.empty());

    EventRecord record;
    record.what = mouseDown;
    record.modifiers = shiftKey;
    TToolboxEvent shift(record);
    // Both points lie in column 1, one in each 80 pixel row. The shift click extends the
    // selection, and all four cells end up selected because the list selects whole rows.
    CLongPoint_AC firstRow(5, 5), secondRow(5, 85);
    t.list->DoMouseCommand(firstRow, nullptr, CPoint_AC(2, 2));
    // Selecting goes through a posted command, so the queue has to run before the next click or
    // check can rely on the new selection.
    t.app.RunPostedCommands();
    t.list->DoMouseCommand(secondRow, &shift, CPoint_AC(2, 2));
    t.app.RunPostedCommands();
    for (short row = 1; row <= 2; ++row)
        for (short column = 1; column <= 2; ++column)
            EXPECT_TRUE(t.list->IsCellSelected(GridCell { row, column })) << row << "," << column;

    t.scroller->DoMouseCommand(empty, nullptr, CPoint_AC(2, 2));
    EXPECT_FALSE(t.list->AnyCellSelected());
    // One event for the whole clearing, not one for each of the four cells, and none from the
    // selecting before it.
    ASSERT_EQ(t.recorder.seen.size(), 1u);
    EXPECT_EQ(t.recorder.seen[0].number, mGridSelectionCleared);
    EXPECT_EQ(t.recorder.seen[0].source, t.scroller);
}

TEST(MyModalWindow, ItsKeyButtonsActAsEscapeAndReturn)
{
    vorltest::EnsureQtApplication();
    TApplication app;
    app.Start();
    // Records the characters that reach the window in place of acting on them, so the test sees
    // what the buttons turned into.
    struct KeyWindow : TMyModalWindow {
        void DoKeyEvent(TToolboxEvent* event) override { keys.push_back(event->GetCharacter()); }
        std::vector<unsigned char> keys;
    };
    auto* window = new KeyWindow;
    window->SetFrame(CLongRect_AC(50, 50, 250, 150), false);
    auto button = [window](const char (&id)[5]) {
        auto* view = new TView;
        view->SetIdentifier(MakeOSType(id));
        window->AddSubView(view);
        return view;
    };
    TView* escape = button("aaaa");
    TView* enter = button("bbbb");
    // Has an identifier the window does not know, and so must produce no key.
    TView* other = button("cccc");
    window->Open();
    // The keys travel through the event queue to the target, so the window has to be target and
    // active before a button is pressed. The repeated processEvents calls leave time for that and
    // for each delivery.
    window->BecomeTarget();
    window->GetSurface()->activateWindow();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    auto pressAndDeliver = [&](TView* source) {
        window->DoEvent(mClick, source, nullptr);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    pressAndDeliver(escape);
    pressAndDeliver(enter);
    pressAndDeliver(other);
    EXPECT_EQ(window->keys, (std::vector<unsigned char> { kEscapeCharCode, kReturnCharCode }));
    window->Close();
}

namespace {

// A calculator whose display is a text.
struct Calculator : TCalcDialog {
    void ClearAll() override
    {
        display = "0";
        fTotal = 0;
        fPendingOperator = kCalcEquals;
        ++clears;
    }
    // The display is the only store for the entry. A total shown by ShowTotal and read back here
    // carries just the six significant digits that %g prints.
    double GetEntry() override { return std::strtod(display.c_str(), nullptr); }
    void ShowTotal() override
    {
        char text[32];
        // %g drops trailing zeros, so 42 shows as 42, and it prints an infinite total as inf,
        // which the division by zero case expects.
        std::snprintf(text, sizeof text, "%g", fTotal);
        display = text;
    }
    void EnterKey(char key) override
    {
        // A fresh entry or a lone 0 is replaced, not extended, so pressing 1 on a cleared display
        // shows 1 and not 01.
        if (fNewEntry || display == "0")
            display.clear();
        fNewEntry = false;
        display += key;
    }
    // Presses the buttons, one character each.
    void Press(const std::string& keys)
    {
        for (char key : keys) {
            TView button;
            // The key's character replaces the last byte of the identifier: the mask clears the
            // trailing space and the OR puts in the character, so 7 gives key7.
            button.SetIdentifier((MakeOSType("key ") & 0xFFFFFF00) | UInt8(key));
            DoEvent(1, &button, nullptr);
        }
    }
    std::string display { "0" };
    int clears { 0 };
};

} // namespace

TEST(CalcDialog, KeepsARunningTotalFromLeftToRight)
{
    struct Case {
        const char* keys;
        // Operators have no precedence, each is applied as the next one arrives: 8/2*3 is 4, then
        // 12. E works like the equals sign.
        const char* shown;
    } cases[] = { { "12+30=", "42" }, { "8/2*3=", "12" }, { "5-7E", "-2" }, { "1/0=", "inf" } };
    for (const Case& c : cases) {
        Calculator calculator;
        calculator.Press(c.keys);
        EXPECT_EQ(calculator.display, c.shown) << c.keys;
    }
    Calculator calculator;
    calculator.Press("12+C");
    EXPECT_EQ(calculator.clears, 1);
    EXPECT_EQ(calculator.display, "0");
}
