// Hover labels: where each placement choice puts the label, and the poll
// that shows it while the mouse rests over the view and takes it away at the
// first poll after the mouse left; a grid's label waits for the button.

#include "sittings/BalloonBehaviors.h"
#include "framework/DrawnViews.h"
#include "framework/EventPump.h"
#include "framework/Window.h"
#include "graphics/QDQtBridge.h"
#include "support/ScriptedInput.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

using vorltest::GlobalPoint;

struct BalloonTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        fWindow = std::make_unique<TWindow>();
        fWindow->SetFrame(CLongRect_AC(100, 100, 400, 300), false); // 300 x 200
        fView = new TView;
        fView->SetFrame(CLongRect_AC(250, 20, 290, 40), false);
        fWindow->AddSubView(fView);
        fWindow->Show(true, true);
    }
    void TearDown() override { InjectMouseState(false, Point {}); }

    std::unique_ptr<TWindow> fWindow;
    TView* fView { nullptr };
};

TEST_F(BalloonTest, PlacementChoices)
{
    InjectMouseState(false, GlobalPoint(250, 180)); // (150, 80) in the window
    const CRect_AC untouched(1, 2, 3, 4);
    struct Case {
        short choice;
        CRect_AC area;
        CRect_AC box;
    };
    const CRect_AC mid(100, 20, 140, 40);
    const Case cases[] = {
        { 1, mid, CRect_AC(100, 10, 205, 24) },
        { 2, mid, CRect_AC(100, 24, 205, 36) },
        { 3, mid, CRect_AC(100, 36, 205, 50) },
        { 4, mid, CRect_AC(35, 10, 140, 24) },
        { 5, mid, CRect_AC(35, 24, 140, 36) },
        { 6, mid, CRect_AC(35, 36, 140, 50) },
        { 7, mid, CRect_AC(45, 68, 150, 80) },
        { 8, mid, CRect_AC(150, 68, 255, 80) },
        // Centred under the view; kept from starting left of 0; moved left
        // to end at the window's right edge.
        { 9, mid, CRect_AC(67, 40, 172, 54) },
        { 9, CRect_AC(10, 20, 50, 40), CRect_AC(0, 40, 105, 54) },
        { 9, CRect_AC(250, 20, 290, 40), CRect_AC(195, 40, 300, 54) },
        { 0, mid, untouched },
        { -1, mid, untouched },
        { 10, mid, untouched },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << c.choice << " area left " << c.area.left);
        TShowBalloonBehavior behavior(fView, 0, 0, c.choice);
        CRect_AC box = untouched;
        behavior.GetTextBox(12, 100, CLongRect_AC(c.area.left, c.area.top, c.area.right, c.area.bottom), box);
        EXPECT_EQ(box, c.box);
    }
}

TEST_F(BalloonTest, LabelShowsWhileTheMouseRestsAndGoesAtTheNextPoll)
{
    TShowBCImageBalloonBehavior behavior(fView, 9, CStr255_AC("A rather long file name.jpg"));
    auto pixel = [this](int h, int v) { return QDPortToQImage(fWindow->GetMacWindow()).pixel(h, v); };

    InjectMouseState(false, GlobalPoint(360, 130)); // inside the view
    behavior.DoIdle(idleContinue);
    ASSERT_TRUE(behavior.IsShowing());
    const CRect_AC box = behavior.GetShownTextBox();
    EXPECT_EQ(box.top, 40);
    EXPECT_EQ(box.right, 300); // wider than the view, held at the window's edge
    EXPECT_LT(box.left, 250);
    EXPECT_EQ(pixel(box.right - 2, box.top + 1), qRgb(255, 255, 127));
    EXPECT_EQ(pixel(box.left, box.top), qRgb(0, 0, 0));

    InjectMouseState(false, GlobalPoint(150, 250)); // off the view
    behavior.DoIdle(idleContinue);
    EXPECT_FALSE(behavior.IsShowing());
    EXPECT_TRUE(behavior.GetShownTextBox().IsEmpty());
    EXPECT_EQ(pixel(box.right - 2, box.top + 1), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(box.left, box.top), qRgb(255, 255, 255));

    // Back over the view: shown again.
    InjectMouseState(false, GlobalPoint(360, 130));
    behavior.DoIdle(idleContinue);
    EXPECT_TRUE(behavior.IsShowing());
}

TEST_F(BalloonTest, GridLabelNeverShowsWhileTheButtonIsDown)
{
    auto* holder = new TView;
    holder->SetFrame(CLongRect_AC(0, 80, 300, 200), false);
    fWindow->AddSubView(holder);
    auto* grid = new TTextGridView;
    grid->SetFrame(CLongRect_AC(20, 20, 220, 80), false);
    grid->SetCellSize(CPoint_AC(100, 20));
    grid->SetDimensions(3, 2);
    grid->SetText(GridCell { 2, 1 }, CStr255_AC("Surname"));
    holder->AddSubView(grid);
    THGridViewBalloonBehavior behavior(grid, 0, CLongPoint_AC(1, 1));
    EXPECT_EQ(behavior.GetInfoString().ToUtf8(), "Surname");

    const Point overCell = GlobalPoint(100 + 20 + 10, 100 + 80 + 20 + 5);
    InjectMouseState(true, overCell);
    behavior.DoIdle(idleContinue);
    EXPECT_FALSE(behavior.IsShowing());
    InjectMouseState(false, overCell);
    behavior.DoIdle(idleContinue);
    EXPECT_TRUE(behavior.IsShowing());
    InjectMouseState(false, GlobalPoint(100 + 20 + 150, 100 + 80 + 20 + 5)); // the next column
    behavior.DoIdle(idleContinue);
    EXPECT_FALSE(behavior.IsShowing());
}

} // namespace
