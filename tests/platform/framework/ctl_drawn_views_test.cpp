// The test window of view resource 9991: native sliders, scroll bars and tabs
// beside views drawn into the backing port (grid, text list, picture, icon,
// chasing arrows). What the operator does reaches the window as the
// framework's event numbers; every control stands at its resource frame.

#include "framework/Adorner.h"
#include "framework/Application.h"
#include "framework/ColorPicker.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/EventPump.h"
#include "framework/Tracker.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDQtBridge.h"
#include "support/ColorPickerResponder.h"
#include "support/FrameworkResponders.h"
#include "support/ScriptedInput.h"
#include "support/EventRecorder.h"
#include "support/TestEnvironment.h"

#include <QAbstractSlider>
#include <QImage>
#include <QTabBar>
#include <QWidget>

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

using vorltest::EventRecorder;

// A one-colour PNG as a picture or icon resource of the test Resources.
void WriteResourcePng(const std::string& folder, int id, int width, int height, QColor colour)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(vorltest::UseTestResources()) / folder;
    // A failed assertion leaves only this function: nothing is written, but the constructor that
    // called it goes on.
    ASSERT_FALSE(fs::is_symlink(dir)) << "the test would write into the source tree: " << dir;
    fs::create_directories(dir);
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString((dir / (std::to_string(id) + ".png")).string()), "PNG"));
}

struct ControlsWindow {
    ControlsWindow()
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        // The two files are written before the window is built and drawn, so that its picture and
        // icon find them. Plain red and plain blue let a single pixel tell which of the two was
        // drawn.
        WriteResourcePng("pictures", 9991, 40, 30, QColor(255, 0, 0));
        WriteResourcePng("icons", 9991, 16, 16, QColor(0, 0, 255));
        window.reset(NewTemplateWindow(9991, nullptr));
        window->SetNextHandler(&recorder);
        // Showing and updating put a complete drawing into the surface image before a test reads
        // its first pixel.
        window->Show(true, true);
        window->UpdateWindow();
    }
    template <class T>
    T* Find(const char (&id)[5])
    {
        return dynamic_cast<T*>(window->FindSubView(MakeOSType(id)));
    }
    // The mask drops the alpha byte, so the tests compare plain red, green and blue.
    QRgb Pixel(int h, int v) { return window->GetSurfaceImage().pixel(h, v) & 0xFFFFFF; }
    // Declared before the window so that it outlives it, as the window's next handler must.
    EventRecorder recorder;
    std::unique_ptr<TWindow> window;
};

// The identifier of four characters.
IDType IdOf(const char* s)
{
    // For identifiers that come as a pointer, which Find does not take; s needs at least four
    // characters. The first one goes into the highest byte, so "tabs" gives 0x74616273. The cast
    // to UInt8 keeps a character above 0x7F from filling the higher bytes with its sign.
    return IDType(UInt8(s[0])) << 24 | IDType(UInt8(s[1])) << 16 | IDType(UInt8(s[2])) << 8 | UInt8(s[3]);
}

// The event carries the modifiers and the number of clicks but not the place, which the tests hand
// to DoMouseCommand separately, in the view's own coordinates.
TToolboxEvent Click(UInt16 modifiers, short clickCount = 1)
{
    EventRecord record;
    record.what = mouseDown;
    record.modifiers = modifiers;
    TToolboxEvent event(record);
    event.fClickCount = clickCount;
    return event;
}

} // namespace

TEST(DrawnViews, EveryControlStandsAtItsResourceFrameInTheSurfaceImage)
{
    ControlsWindow t;
    // Native controls: their widgets at the view's window frame.
    for (const char* id : { "tabs", "sldr", "scrl" }) {
        auto* control = dynamic_cast<TNativeControl*>(t.window->FindSubView(IdOf(id)));
        ASSERT_NE(control, nullptr) << id;
        ASSERT_NE(control->GetWidget(), nullptr) << id;
        const CLongRect_AC frame = control->GetFrame();
        // QRect wants a width and a height where the frame has edges. The frame can be compared
        // with window coordinates only because these controls lie directly in the window.
        EXPECT_EQ(control->GetWidget()->geometry(), QRect(frame.left, frame.top, frame.Width(), frame.Height())) << id;
    }
    // Drawn views: their pixels inside their frames, white just outside.
    EXPECT_EQ(t.Pixel(10, 90), 0xFF0000u);   // picture (10, 90)-(50, 120)
    EXPECT_EQ(t.Pixel(49, 119), 0xFF0000u);
    // The right and bottom edges are not part of the frame: 40 pixels from 10 end at 49, and 30
    // from 90 end at 119.
    EXPECT_EQ(t.Pixel(50, 119), 0xFFFFFFu);
    EXPECT_EQ(t.Pixel(49, 120), 0xFFFFFFu);
    EXPECT_EQ(t.Pixel(70, 90), 0x0000FFu);   // icon (70, 90)-(86, 106)
    EXPECT_EQ(t.Pixel(85, 105), 0x0000FFu);
    EXPECT_EQ(t.Pixel(86, 105), 0xFFFFFFu);
    auto* grid = t.Find<TGridView>("grid");
    ASSERT_NE(grid, nullptr);
    grid->SelectCell(GridCell { 2, 2 }, false, true, true);
    // The selection was made after the window was drawn, so the surface has to be updated before
    // its pixels are read.
    t.window->UpdateWindow();
    // Cell (2, 2) of the grid at (10, 10): (70, 30)-(130, 50), inverted.
    EXPECT_EQ(t.Pixel(70, 30), 0x000000u);
    // Cells are 60 by 20, so column 2 starts at 10 + 60 = 70 and row 2 at 10 + 20 = 30, and the
    // last pixel of the cell is (129, 49).
    EXPECT_EQ(t.Pixel(129, 49), 0x000000u);
    EXPECT_EQ(t.Pixel(69, 30), 0xFFFFFFu);
    EXPECT_EQ(t.Pixel(130, 49), 0xFFFFFFu);
    auto* list = t.Find<TTextListView>("list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->CountItems(), 3);
    CStr255_AC text;
    list->GetText(GridCell { 3, 1 }, text);
    EXPECT_EQ(text, "Three");
}

TEST(DrawnViews, ShiftExtendsAGridSelectionAndCommandTogglesIt)
{
    ControlsWindow t;
    auto* grid = t.Find<TGridView>("grid");
    ASSERT_NE(grid, nullptr);
    // Aims five pixels inside the cell, in the grid's own coordinates: row 3, column 2 becomes
    // (65, 45). The click goes directly to the grid and does not pass through the window.
    auto clickCell = [&](short row, short column, UInt16 modifiers) {
        TToolboxEvent event = Click(modifiers);
        CLongPoint_AC where(SInt32(60 * (column - 1) + 5), SInt32(20 * (row - 1) + 5));
        grid->DoMouseCommand(where, &event, CPoint_AC(2, 2));
    };
    // Cells are collected row by row, so the result has a fixed order and can be compared with a
    // written list.
    auto selected = [&] {
        std::vector<std::pair<int, int>> cells;
        for (short r = 1; r <= 3; ++r)
            for (short c = 1; c <= 2; ++c)
                if (grid->IsCellSelected(GridCell { r, c }))
                    cells.emplace_back(r, c);
        return cells;
    };
    using Cells = std::vector<std::pair<int, int>>;
    clickCell(1, 1, 0);
    EXPECT_EQ(selected(), (Cells { { 1, 1 } }));
    clickCell(3, 2, shiftKey); // the rectangle from (1, 1) to (3, 2)
    EXPECT_EQ(selected(), (Cells { { 1, 1 }, { 1, 2 }, { 2, 1 }, { 2, 2 }, { 3, 1 }, { 3, 2 } }));
    clickCell(2, 1, cmdKey); // off, the others stay
    EXPECT_EQ(selected(), (Cells { { 1, 1 }, { 1, 2 }, { 2, 2 }, { 3, 1 }, { 3, 2 } }));
    clickCell(2, 1, cmdKey); // on again
    EXPECT_EQ(selected().size(), 6u);
    clickCell(3, 1, 0); // a plain click selects the cell alone
    EXPECT_EQ(selected(), (Cells { { 3, 1 } }));
    GridCell cell;
    // Two columns of 60 and three rows of 20 make the grid 120 by 60. (119, 59) is the last point
    // of its last cell, and 120 across is the first one outside.
    EXPECT_EQ(grid->IdentifyPoint(CLongPoint_AC(119, 59), cell), inCell);
    EXPECT_EQ(cell, (GridCell { 3, 2 }));
    EXPECT_EQ(grid->IdentifyPoint(CLongPoint_AC(120, 10), cell), badChoice);
}

TEST(DrawnViews, ADoubleClickInATextListActsAsReturn)
{
    ControlsWindow t;
    auto* list = t.Find<TTextListView>("list");
    ASSERT_NE(list, nullptr);
    // One event with a click count of 2 is enough for a double click; no first click has to come
    // before it.
    TToolboxEvent event = Click(0, 2);
    CLongPoint_AC where(10, 25);
    list->DoMouseCommand(where, &event, CPoint_AC(2, 2));
    // The double click arrives at the window's next handler as a key, hence the check of keys and
    // not of seen.
    ASSERT_EQ(t.recorder.keys.size(), 1u);
    EXPECT_EQ(t.recorder.keys[0], kReturnCharCode);
}

TEST(DrawnViews, OperatorChangesReachTheWindowAsEventNumbers)
{
    ControlsWindow t;
    struct Case {
        const char* id;
        EventNumber number;
    } cases[] = { { "sldr", mSliderHit }, { "scrl", mScrollBarHit }, { "tabs", mTabChanged } };
    for (const Case& c : cases) {
        t.recorder.seen.clear();
        auto* control = dynamic_cast<TNativeControl*>(t.window->FindSubView(IdOf(c.id)));
        ASSERT_NE(control, nullptr) << c.id;
        // The slider and the scroll bar both have a QAbstractSlider as widget, so one branch
        // serves them; the tabs need the other. Qt signals only a real change, so the new value
        // and index must differ from those the resource sets.
        if (auto* slider = qobject_cast<QAbstractSlider*>(control->GetWidget()))
            slider->setValue(7);
        else if (auto* tabs = qobject_cast<QTabBar*>(control->GetWidget()))
            tabs->setCurrentIndex(1);
        ASSERT_EQ(t.recorder.seen.size(), 1u) << c.id;
        EXPECT_EQ(t.recorder.seen[0].number, c.number) << c.id;
        EXPECT_EQ(t.recorder.seen[0].source, control) << c.id;
    }
    // Both changes were made on the widgets and must have reached the views. Qt's tab index 1 is
    // the framework's tab 2.
    EXPECT_EQ(t.Find<TSlider>("sldr")->GetValue(), 7);
    EXPECT_EQ(t.Find<TTabbedView>("tabs")->GetCurrentTab(), 2);
    // Values set by code send nothing and are kept in range.
    t.recorder.seen.clear();
    // 99 is cut to the slider's maximum of 10. The widget is one whose changes sent events just
    // above, yet a change made by code must not.
    t.Find<TSlider>("sldr")->SetValue(99, true);
    EXPECT_EQ(t.Find<TSlider>("sldr")->GetValue(), 10);
    EXPECT_TRUE(t.recorder.seen.empty());
}

TEST(DrawnViews, PicturesAndIconsSendTheirClickEvents)
{
    ControlsWindow t;
    // A single click sends an event of the view's own kind, while a double click sends the same
    // number from both.
    struct Case {
        const char* id;
        short clicks;
        EventNumber number;
    } cases[] = { { "pict", 1, mClick }, { "pict", 2, mDoubleClick }, { "icon", 1, mIconHit }, { "icon", 2, mDoubleClick } };
    for (const Case& c : cases) {
        t.recorder.seen.clear();
        TView* view = t.window->FindSubView(IdOf(c.id));
        TToolboxEvent event = Click(0, c.clicks);
        CLongPoint_AC where(2, 2);
        view->DoMouseCommand(where, &event, CPoint_AC(2, 2));
        // A double click must send its own event alone, without the event of a single click as
        // well.
        ASSERT_EQ(t.recorder.seen.size(), 1u) << c.id << " " << c.clicks;
        EXPECT_EQ(t.recorder.seen[0].number, c.number) << c.id << " " << c.clicks;
        EXPECT_EQ(t.recorder.seen[0].source, view);
    }
}

TEST(DrawnViews, TheChasingArrowsMoveAtEveryIdlePass)
{
    ControlsWindow t;
    auto* arrows = t.Find<TChasingArrows>("arrw");
    ASSERT_NE(arrows, nullptr);
    // A Rect lists top and left before bottom and right, so this is the square from (110, 90) to
    // (134, 114).
    const Rect area { 90, 110, 114, 134 };
    auto pixels = [&] {
        // Focus is set anew for every capture, because the rectangle means this place only in
        // window coordinates.
        t.window->Focus(); // window coordinates
        return QDPortToQImage(t.window->GetMacWindow(), area);
    };
    const QImage before = pixels();
    // The idle pass is called by hand, so exactly one lies between two captures and each has to
    // change the picture.
    arrows->DoIdle(idleContinue);
    const QImage first = pixels();
    arrows->DoIdle(idleContinue);
    const QImage second = pixels();
    EXPECT_NE(before, first);
    EXPECT_NE(first, second);
    EXPECT_NE(arrows->GetIdleFreq(), kMaxIdleTime);
}

TEST(DrawnViews, AScrollerMovesTheNativeControlsInside)
{
    vorltest::EnsureQtApplication();
    TWindow window;
    window.SetFrame(CLongRect_AC(0, 0, 200, 200), false);
    auto* scroller = new TScroller;
    scroller->SetFrame(CLongRect_AC(10, 10, 110, 110), false);
    window.AddSubView(scroller);
    auto* slider = new TSlider;
    slider->SetFrame(CLongRect_AC(0, 50, 80, 70), false);
    scroller->AddSubView(slider);
    ASSERT_NE(slider->GetWidget(), nullptr);
    EXPECT_EQ(slider->GetWidget()->geometry().topLeft(), QPoint(10, 60));
    // The slider lies at (0, 50) in a scroller at (10, 10), which puts its widget at (10, 60).
    // Scrolling down by 30 moves the widget up to (10, 30), while the slider's place inside the
    // scroller is not touched by the test.
    scroller->ScrollTo(0, 30, true);
    EXPECT_EQ(slider->GetWidget()->geometry().topLeft(), QPoint(10, 30));
    EXPECT_EQ(scroller->GetScrolledView(), slider);
}

TEST(Tracker, TracksPressEveryStepAndReleaseInGlobalCoordinatesWithoutAView)
{
    // Has neither a view nor a document and does nothing but note what it is called with, so the
    // test sees the tracking loop alone.
    struct Recording : TTracker {
        Recording()
            : TTracker(cNoCommand, nullptr, false, false, nullptr, nullptr, nullptr, CLongPoint_AC(5, 5))
        {
        }
        TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC&, CLongPoint_AC&, CLongPoint_AC& next, bool moved) override
        {
            // The point is copied into the record, since next is a reference that the caller can
            // change for the following step.
            calls.push_back({ phase, next, moved });
            // Answering with itself keeps this tracker in charge for the next step.
            return this;
        }
        struct Call {
            TrackPhase phase;
            CLongPoint_AC next;
            bool moved;
        };
        std::vector<Call> calls;
    } tracker;
    // Down at (5, 5); at (9, 5) from tick 4; released at tick 8.
    vorltest::ScriptedInput input(vorltest::ScriptedInput::HoldAt(vorltest::GlobalPoint(5, 5), 8, 4, vorltest::GlobalPoint(9, 5)));
    // Runs the whole loop from press to release against the scripted input, so the record is
    // complete when it returns.
    tracker.DoIt();
    // The least there can be is a press, one step that moved, one that did not, and a release.
    // Stopping here also keeps front and back from being called on an empty record.
    ASSERT_GE(tracker.calls.size(), 4u);
    EXPECT_EQ(tracker.calls.front().phase, trackPress);
    EXPECT_EQ(tracker.calls.back().phase, trackRelease);
    EXPECT_EQ(tracker.calls.back().next, CLongPoint_AC(9, 5));
    int moves = 0, still = 0;
    // Leaves out the first and the last call, the press and the release checked above. Adding 1 to
    // i instead of subtracting from the size keeps the unsigned arithmetic from wrapping.
    for (std::size_t i = 1; i + 1 < tracker.calls.size(); ++i) {
        EXPECT_EQ(tracker.calls[i].phase, trackMove);
        (tracker.calls[i].moved ? moves : still) += 1;
    }
    EXPECT_EQ(moves, 1);   // the one step that moved
    EXPECT_GE(still, 1);   // steps without movement are tracked as well
}

TEST(ColorPicker, AnswersThePickedColourOrLeavesTheColourOnACancel)
{
    const RGBColor start { 0x1000, 0x2000, 0x3000 };
    // A Pascal string: the first byte, 0x0b, is the length of the 11 characters that follow. The
    // escape ends there only because P is not a hexadecimal digit.
    const unsigned char prompt[] = "\x0bPick colour";
    {
        // Each responder lives in a block of its own, so the first is gone before the second one
        // answers.
        vorltest::ColorPickerResponder responder(RGBColor { 0, 65535, 0 });
        // Starts with values unlike the answer, so that all three components show whether they
        // were written.
        RGBColor out { 1, 1, 1 };
        EXPECT_TRUE(GetColor(Point {}, prompt, &start, &out));
        EXPECT_EQ(out.red, 0);
        EXPECT_EQ(out.green, 65535);
        EXPECT_EQ(out.blue, 0);
        ASSERT_EQ(responder.Pickers().size(), 1u);
        EXPECT_EQ(responder.Pickers()[0].prompt, "Pick colour");
        EXPECT_EQ(responder.Pickers()[0].start.green, 0x2000);
    }
    {
        vorltest::ColorPickerResponder responder(std::nullopt);
        RGBColor out { 1, 2, 3 };
        EXPECT_FALSE(GetColor(Point {}, prompt, &start, &out));
        // After a cancel the caller's colour is as before; the start colour is not copied into it
        // either.
        EXPECT_EQ(out.red, 1);
        EXPECT_EQ(out.blue, 3);
    }
}

TEST(Adorners, DrawInPriorityOrderAndGoByIdentifier)
{
    vorltest::EnsureQtApplication();
    std::vector<int> order;
    // Notes its mark instead of drawing. It holds a pointer to the test's vector, which is
    // declared before the window and so outlives it and its views.
    struct Marking : TAdorner {
        Marking(UInt32 id, std::vector<int>& order, int mark)
            : TAdorner(id, true), fOrder(&order), fMark(mark)
        {
        }
        void Draw(TView*, const CLongRect_AC&) override { fOrder->push_back(fMark); }
        std::vector<int>* fOrder;
        int fMark;
    };
    TWindow window;
    window.SetFrame(CLongRect_AC(0, 0, 50, 50), false);
    auto* view = new TView;
    view->SetFrame(CLongRect_AC(0, 0, 20, 20), false);
    window.AddSubView(view);
    // Added with priorities 200, 10 and 122, so the order of adding would give 3, 1, 2. The
    // expected 1, 2, 3 comes only from drawing the lowest priority first.
    view->AddAdorner(new Marking(MakeOSType("late"), order, 3), 200, false);
    view->AddAdorner(new Marking(MakeOSType("erly"), order, 1), 10, false);
    view->AddAdorner(new Marking(MakeOSType("mid "), order, 2), 122, false);
    // The view is drawn by a direct call, so each adorner draws once and the window need not be
    // open.
    view->DrawContents(view->GetExtent());
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
    view->DeleteAdorner(MakeOSType("mid "), true);
    EXPECT_EQ(view->FindAdorner(MakeOSType("mid ")), nullptr);
    EXPECT_EQ(view->CountAdorners(), 2);
    view->DeleteAdorner(MakeOSType("none"), true); // nothing happens
    EXPECT_EQ(view->CountAdorners(), 2);
}
