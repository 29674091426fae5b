// The zoomable view: the scale at every zoom level, the beep at both ends,
// the size limits of zooming and their cursors, and the conversions between
// real units and view coordinates.

#include "layout/TScalableView.h"

#include "base/FixMath.h"
#include "framework/Events.h"
#include "system/SysBeep.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// A view with a content of a given real size that counts its frame changes.
class TSizedView : public TScalableView {
public:
    void GetRealSize(CLongPoint_AC& size) override { size = fContentSize; }
    void RealSizeChanged() override
    {
        ++fAdjusts;
        TScalableView::RealSizeChanged();
    }
    CLongPoint_AC fContentSize;
    int fAdjusts { 0 };
};

// The scale at each zoom level from a base of 1.0.
constexpr double kLevelScales[] = { 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.25, 1.5,
                                    1.75, 2.0, 2.25, 2.5, 2.75, 3.0, 3.25, 3.5, 3.75, 4.0 };

void ExpectScale(const TScalableView& view, short level)
{
    const double want = kLevelScales[level + 8] * 65536.0;
    EXPECT_LE(std::abs(view.GetScale().h - want), 1.0) << "level " << level;
    EXPECT_LE(std::abs(view.GetScale().v - want), 1.0) << "level " << level;
}

TEST(ScalableView, ZoomLevelsFollowTheTableAndStopWithABeep)
{
    for (bool zoomOut : { true, false }) {
        TScalableView view;
        ResetSysBeepCount();
        const short steps = zoomOut ? 8 : 12;
        for (short i = 1; i <= steps; ++i) {
            view.DoZoom(zoomOut, CLongPoint_AC(10, 10));
            ASSERT_EQ(view.GetZoomLevel(), zoomOut ? -i : i);
            ExpectScale(view, view.GetZoomLevel());
        }
        EXPECT_EQ(SysBeepCount(), 0);
        const CLongPoint_AC scale = view.GetScale();
        view.DoZoom(zoomOut, CLongPoint_AC(10, 10));
        EXPECT_EQ(SysBeepCount(), 1);
        EXPECT_EQ(view.GetZoomLevel(), zoomOut ? -8 : 12);
        EXPECT_EQ(view.GetScale(), scale);
    }

    // Back and forth: every level is worked out from the base, so level 0
    // is the base again exactly.
    TScalableView view;
    for (int i = 0; i < 5; ++i)
        view.DoZoom(true, CLongPoint_AC());
    for (int i = 0; i < 5; ++i)
        view.DoZoom(false, CLongPoint_AC());
    EXPECT_EQ(view.GetScale(), CLongPoint_AC(fixed1, fixed1));
}

TEST(ScalableView, SizeLimitsOfZoomingAndTheirCursors)
{
    struct Case {
        long height;
        long width;
        bool option;
        short cursor;
    };
    const Case cases[] = {
        { 16384, 100, false, TScalableView::kNoZoomCursorID },
        { 100, 16384, false, TScalableView::kNoZoomCursorID },
        { 16384, 100, true, TScalableView::kZoomOutCursorID },
        { 16383, 16383, false, TScalableView::kZoomInCursorID },
        { 15, 100, true, TScalableView::kNoZoomCursorID },
        { 100, 15, true, TScalableView::kNoZoomCursorID },
        { 15, 100, false, TScalableView::kZoomInCursorID },
        { 16, 16, true, TScalableView::kZoomOutCursorID },
    };
    for (const Case& c : cases) {
        TSizedView view;
        view.fContentSize = CLongPoint_AC(Long2Fix(c.width), Long2Fix(c.height));
        view.AdjustFrame();
        ASSERT_EQ(view.GetSize(), CLongPoint_AC(c.width, c.height));
        InjectModifiers(c.option ? optionKey : 0);
        EXPECT_EQ(view.GetCursorID(), c.cursor) << c.height << " x " << c.width << " option " << c.option;

        // A refused click changes nothing.
        EventRecord record {};
        record.modifiers = c.option ? optionKey : 0;
        TToolboxEvent event(record);
        CLongPoint_AC where(5, 5);
        view.DoMouseCommand(where, &event, CPoint_AC());
        const bool zoomed = view.GetZoomLevel() != 0;
        EXPECT_EQ(zoomed, c.cursor != TScalableView::kNoZoomCursorID);
    }
    InjectModifiers(0);
}

TEST(ScalableView, ConversionsRoundToTheNearestViewUnit)
{
    TScalableView view;
    for (int i = 0; i < 3; ++i)
        view.DoZoom(true, CLongPoint_AC()); // 0.7
    const Fixed scale = view.GetScale().h;
    for (Fixed real : { Long2Fix(100), 0x000A8000, 0x000A7FFF, Long2Fix(-33), 12345678 }) {
        CLongPoint_AC pt(real, real);
        view.Real2ViewPt(pt);
        const double exact = double(real) / 65536.0 * double(scale) / 65536.0;
        EXPECT_LE(std::abs(pt.h - exact), 0.5 + 1e-4) << real;
        view.View2RealPt(pt);
        EXPECT_LE(std::abs(double(pt.h - real)), 65536.0 * 65536.0 / scale / 2 + 2) << real;
    }
    // Sizes keep their fraction.
    CLongPoint_AC size(Long2Fix(10), Long2Fix(10));
    view.Real2UserSize(size);
    EXPECT_EQ(size.h, FixMul(Long2Fix(10), scale));
}

TEST(ScalableView, FrameFollowsTheRealSizeOnlyWhenItChanges)
{
    TSizedView view;
    view.fContentSize = CLongPoint_AC(Long2Fix(576), Long2Fix(720));
    view.DoPostCreate(nullptr);
    EXPECT_EQ(view.GetZoomFactor(), fixed1);
    EXPECT_EQ(view.fAdjusts, 1);
    EXPECT_EQ(view.GetSize(), CLongPoint_AC(576, 720));
    view.SetRealSize(CLongPoint_AC(Long2Fix(1000), Long2Fix(1000)));
    EXPECT_EQ(view.fAdjusts, 1);

    view.DoZoom(false, CLongPoint_AC()); // 1.25
    EXPECT_EQ(view.GetSize(), CLongPoint_AC(720, 900));

    // The base class has no content: an empty frame.
    TScalableView plain;
    plain.DoPostCreate(nullptr);
    EXPECT_EQ(plain.GetSize(), CLongPoint_AC());
}

// After a zoom the view is asked to show the clicked point, now at the new
// scale, in the middle of what it shows.
TEST(ScalableView, ZoomAsksToRevealTheClickedPoint)
{
    class TRevealingView : public TSizedView {
    public:
        void RevealRect(const CLongRect_AC& rect, const CLongPoint_AC& minToSee, bool) override
        {
            fRevealed = rect;
            fMinToSee = minToSee;
        }
        CLongRect_AC fRevealed;
        CLongPoint_AC fMinToSee;
    };
    TRevealingView view;
    view.fContentSize = CLongPoint_AC(Long2Fix(576), Long2Fix(720));
    view.DoPostCreate(nullptr);
    view.DoZoom(false, CLongPoint_AC(100, 50)); // 1.25: (125, 62.5) rounds to (125, 63)
    EXPECT_EQ(view.fRevealed, CLongRect_AC(125, 63, 125, 63)); // nothing shown: no window
    view.DoZoom(true, CLongPoint_AC(125, 63)); // back to 1.0
    EXPECT_EQ(view.fRevealed, CLongRect_AC(100, 50, 100, 50));
}

} // namespace
