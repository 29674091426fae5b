// A scroller linked to a scroll bar beside it: the bar's range follows the
// scrolled list, the bar scrolls the list, scrolling moves the bar, and the
// wheel over the scroller scrolls it.

#include "framework/BarScroller.h"
#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Window.h"
#include "support/EventRecorder.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr long kRow = 18;

// 30 rows of 18 pixels (540) in a scroller 100 wide and 90 high at (10, 10),
// the bar 16 wide at its right edge.
struct ScrolledList {
    ScrolledList()
    {
        vorltest::EnsureQtApplication();
        window.SetFrame(CLongRect_AC(0, 0, 200, 200), false);
        window.SetNextHandler(&recorder);
        scroller = new TBarScroller;
        scroller->SetFrame(CLongRect_AC(10, 10, 110, 100), false);
        window.AddSubView(scroller);
        list = new TTextListView;
        list->SetFrame(CLongRect_AC(0, 0, 100, 90), false);
        list->SetCellSize(CPoint_AC(100, short(kRow)));
        SetRows(30);
        scroller->AddSubView(list);
        bar = new TScrollBar;
        bar->SetIdentifier(MakeOSType("vbar"));
        bar->SetFrame(CLongRect_AC(110, 10, 126, 100), false);
        window.AddSubView(bar);
        scroller->SetScrollBarID(MakeOSType("vbar"));
    }
    void SetRows(int count)
    {
        std::vector<CStr255_AC> rows;
        for (int i = 1; i <= count; ++i)
            rows.push_back(CStr255_AC::FromUtf8("row " + std::to_string(i)));
        list->SetItems(rows);
    }
    QScrollBar* Widget() const { return qobject_cast<QScrollBar*>(bar->GetWidget()); }
    bool Wheel(int h, int v, int angle)
    {
        QWidget* surface = window.GetSurface();
        const QPointF at(h, v);
        QWheelEvent event(at, at, QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(surface, &event);
        return event.isAccepted();
    }

    vorltest::EventRecorder recorder;
    TWindow window;
    TBarScroller* scroller { nullptr };
    TTextListView* list { nullptr };
    TScrollBar* bar { nullptr };
};

TEST(BarScroller, TheBarsRangeFollowsTheScrolledRowsLessTheScroller)
{
    ScrolledList t;
    EXPECT_EQ(t.scroller->GetScrollBar(), t.bar);
    EXPECT_EQ(t.bar->GetMinimum(), 0);
    EXPECT_EQ(t.bar->GetMaximum(), 30 * kRow - 90);
    EXPECT_EQ(t.scroller->GetScrollLimit().v, 30 * kRow - 90);
    // The list is as tall as its rows, so that every row can be drawn.
    EXPECT_EQ(t.list->GetFrame().Height(), 30 * kRow);

    // More rows: the range grows once the scroller adjusts (it does before
    // drawing); fewer than it shows: no range, and the list goes back to the top.
    t.SetRows(40);
    t.scroller->AdjustScrollBars();
    EXPECT_EQ(t.bar->GetMaximum(), 40 * kRow - 90);
    t.scroller->ScrollTo(0, 600, true);
    EXPECT_EQ(t.bar->GetValue(), 600);
    t.SetRows(3);
    t.scroller->AdjustScrollBars();
    EXPECT_EQ(t.bar->GetMaximum(), 0);
    EXPECT_EQ(t.list->GetFrame().Height(), 90);
    EXPECT_EQ(t.scroller->GetScrollTranslation().v, 0);
    EXPECT_EQ(t.bar->GetValue(), 0);
}

TEST(BarScroller, MovingTheBarScrollsAndScrollingMovesTheBar)
{
    ScrolledList t;
    ASSERT_NE(t.Widget(), nullptr);

    // The operator moves the bar: the list scrolls, and 15 goes on up the chain.
    t.Widget()->setValue(100);
    EXPECT_EQ(t.scroller->GetScrollTranslation().v, 100);
    ASSERT_FALSE(t.recorder.Numbers().empty());
    EXPECT_EQ(t.recorder.Numbers().back(), mScrollBarHit);
    EXPECT_EQ(t.recorder.seen.back().source, t.bar);
    CLongRect_AC first = t.list->GetCellRect(GridCell { 1, 1 });
    t.list->LocalToWindow(first);
    EXPECT_EQ(first.top, 10 - 100);
    // A click in the window where row 6 now shows (100 + 5 scrolled) selects row 6.
    EventRecord record;
    record.what = mouseDown;
    TToolboxEvent click(record);
    click.fClickCount = 1;
    EXPECT_TRUE(t.window.HandleMouseDown(CLongPoint_AC(20, 15), &click, CPoint_AC(2, 2), kSingleClick));
    EXPECT_TRUE(t.list->IsCellSelected(GridCell { 6, 1 }));

    // Scrolling by other means moves the bar, without an event of the bar.
    t.recorder.seen.clear();
    t.scroller->ScrollTo(0, 250, true);
    EXPECT_EQ(t.bar->GetValue(), 250);
    EXPECT_EQ(t.Widget()->value(), 250);
    EXPECT_TRUE(t.recorder.Numbers().empty());

    // Revealing a row scrolls the least: up to a row above, down to one below;
    // a row already shown stays where it is.
    const struct {
        short row;
        long scroll;
    } reveals[] = { { 2, kRow }, { 3, kRow }, { 30, 30 * kRow - 90 }, { 28, 30 * kRow - 90 } };
    for (const auto& reveal : reveals) {
        t.scroller->RevealRect(t.list->GetCellRect(GridCell { reveal.row, 1 }), true);
        EXPECT_EQ(t.scroller->GetScrollTranslation().v, reveal.scroll) << "row " << reveal.row;
        EXPECT_EQ(t.bar->GetValue(), reveal.scroll) << "row " << reveal.row;
    }
    // Never beyond the range, either way.
    t.Widget()->setValue(t.Widget()->maximum() + 50);
    EXPECT_EQ(t.scroller->GetScrollTranslation().v, 30 * kRow - 90);
    t.scroller->ScrollTo(0, -20, true);
    EXPECT_EQ(t.bar->GetValue(), 0);
}

TEST(BarScroller, TheWheelOverTheScrollerScrollsIt)
{
    ScrolledList t;
    // One notch down: three rows; up again: back; outside: nothing.
    EXPECT_TRUE(t.Wheel(50, 50, -120));
    EXPECT_EQ(t.scroller->GetScrollTranslation().v, 3 * kRow);
    EXPECT_EQ(t.bar->GetValue(), 3 * kRow);
    EXPECT_TRUE(t.Wheel(50, 50, 120));
    EXPECT_EQ(t.scroller->GetScrollTranslation().v, 0);
    t.Wheel(150, 150, -120);
    EXPECT_EQ(t.scroller->GetScrollTranslation().v, 0);
    // A hidden scroller takes no wheel.
    t.scroller->Show(false, true);
    t.Wheel(50, 50, -120);
    EXPECT_EQ(t.scroller->GetScrollTranslation().v, 0);
}

} // namespace
