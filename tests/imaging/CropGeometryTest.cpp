/*
 * Checks the integer rectangle arithmetic for cropping, fitting, zooming and panning an image,
 * mostly as tables of inputs and expected rectangles run through a loop. The crop and fit
 * functions return a new rectangle, while InsetRects and OffsetRects change a source part and a
 * drawn rectangle in place, so their loops copy the table row into locals first. The expected
 * values fix the rounding and the origin as well as the size, so a result that moves by one pixel
 * fails.
 */
#include "foundation/CropGeometry.h"

#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Rectangles print as (left, top, right, bottom), the order CRect_AC takes.
void PrintTo(const CRect_AC& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// The order is left, top, right, bottom, unlike the plain QuickDraw Rect, which lists top and left
// first. The coordinates are shorts, so table values must fit 16 signed bits.
CRect_AC R(short left, short top, short right, short bottom)
{
    return CRect_AC(left, top, right, bottom);
}

// The largest part with the destination's aspect is kept and the anchor places it in the free
// space. A square out of 3000 x 2000 keeps 2000 x 2000 and leaves 1000 columns, so left is 500
// centred, 0 for anchor 2 and 1000 for anchor 3. For 4 x 5 out of 600 x 400 the width is 400 x 4 /
// 5 = 320, and half of the other 280 gives left 140.
TEST(CropGeometry, CropAndResizeTakesTheDestinationsAspectAtEachAnchor)
{
    struct Case {
        CRect_AC src;
        CRect_AC dst;
        short anchor;
        CRect_AC expected;
    };
    const std::vector<Case> cases = {
        // Horizontal free space.
        { R(0, 0, 3000, 2000), R(0, 0, 1000, 1000), 1, R(500, 0, 2500, 2000) },
        { R(0, 0, 3000, 2000), R(0, 0, 1000, 1000), 2, R(0, 0, 2000, 2000) },
        { R(0, 0, 3000, 2000), R(0, 0, 1000, 1000), 3, R(1000, 0, 3000, 2000) },
        // Any other anchor centres.
        { R(0, 0, 3000, 2000), R(0, 0, 1000, 1000), 0, R(500, 0, 2500, 2000) },
        // The source's own origin is not added.
        { R(100, 100, 3100, 2100), R(0, 0, 1000, 1000), 1, R(500, 0, 2500, 2000) },
        // Vertical free space of 3: centre 1, anchor 3 at 2 (one pixel stays at the far edge).
        { R(0, 0, 100, 103), R(0, 0, 1, 1), 1, R(0, 1, 100, 101) },
        { R(0, 0, 100, 103), R(0, 0, 1, 1), 2, R(0, 0, 100, 100) },
        { R(0, 0, 100, 103), R(0, 0, 1, 1), 3, R(0, 2, 100, 102) },
        // 4 x 5 out of a landscape image.
        { R(0, 0, 600, 400), R(0, 0, 4, 5), 1, R(140, 0, 460, 400) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CropAndResize(c.src, c.dst, c.anchor), c.expected) << "anchor " << c.anchor;
}

TEST(CropGeometry, FittingWithAndWithoutEnlarging)
{
    // CalculateMaximumRect: relative to (0, 0).
    EXPECT_EQ(CalculateMaximumRect(R(0, 0, 100, 100), R(0, 0, 200, 100), false), R(0, 25, 100, 75));
    // Without enlarging, the smaller image keeps its size and is only centred: (100 - 50) / 2 =
    // 25.
    EXPECT_EQ(CalculateMaximumRect(R(0, 0, 100, 100), R(0, 0, 50, 50), false), R(25, 25, 75, 75));
    EXPECT_EQ(CalculateMaximumRect(R(0, 0, 100, 100), R(0, 0, 50, 50), true), R(0, 0, 100, 100));
    // The scale is 100 / 300, so the width is cut to 33 and the left margin, (100 - 33) / 2, to 33
    // as well. The container's own offset of 50 does not appear in the result.
    EXPECT_EQ(CalculateMaximumRect(R(50, 50, 150, 150), R(0, 0, 100, 300), false), R(33, 0, 66, 100));

    // ResizeToFit: in the container's coordinates, always scaled.
    EXPECT_EQ(ResizeToFit(R(10, 20, 110, 120), R(0, 0, 200, 100)), R(10, 45, 110, 95));
    // The image doubles to 50 x 100, and left is the container's 10 plus a margin of 25.
    EXPECT_EQ(ResizeToFit(R(10, 20, 110, 120), R(0, 0, 25, 50)), R(35, 20, 85, 120));
}

// The result carries the print's proportions and may be larger than the image: 600 x 400 as 8 x 10
// keeps the width and asks for 600 x 8 / 10 = 480 rows. It has to be fitted into the image before
// use, as the last check does.
TEST(CropGeometry, CropRectsForThePrintFormats)
{
    struct Case {
        CRect_AC image;
        short type;
        float hRatio;
        float vRatio;
        CRect_AC expected;
        // Text to find in the captured stderr. With null, silence is required only for kNoCrop and
        // type 9; the 2 by 2 custom row has its log left unchecked.
        const char* log;
    };
    const std::vector<Case> cases = {
        { R(10, 20, 610, 420), kNoCrop, 0, 0, R(10, 20, 610, 420), nullptr },
        { R(0, 0, 600, 400), k8x10CropPortrait, 0, 0, R(0, 0, 600, 480), "Cropping occured: k8x10CropPortrait" },
        { R(0, 0, 400, 600), k8x10CropPortrait, 0, 0, R(0, 0, 320, 400), "Cropping occured: k8x10CropPortrait" },
        { R(0, 0, 700, 500), k5x7CropPortrait, 0, 0, R(0, 0, 700, 500), "Cropping occured: k5x7CropPortrait" },
        // The landscape types and the custom ratio read the ratio numbers.
        { R(0, 0, 600, 400), k8x10CropLandscape, 8, 10, R(0, 0, 600, 480), "Cropping occured: k8x10CropLandscape" },
        { R(0, 0, 600, 400), k5x7CropLandscape, 7, 5, R(0, 0, 400, 285), "Cropping occured: k5x7CropLandscape" },
        { R(0, 0, 600, 400), kCustomCrop, 3, 3, R(0, 0, 400, 400),
          "Cropping occured: hRatio = 3.000000 by vRatio = 3.000000" },
        { R(0, 0, 400, 600), kCustomCrop, 2, 2, R(0, 0, 400, 400), nullptr },
        // An unknown type uses the ratio numbers and logs nothing.
        { R(0, 0, 600, 400), 9, 8, 10, R(0, 0, 600, 480), nullptr },
    };
    for (const Case& c : cases) {
        // Opened before the call and closed with the row, so that one row's message cannot satisfy
        // the next.
        vorltest::StderrCapture capture;
        EXPECT_EQ(getCropRect(c.image, c.type, c.hRatio, c.vRatio, 300), c.expected) << "type " << c.type;
        const std::string log = capture.Text();
        if (c.log) {
            EXPECT_NE(log.find(c.log), std::string::npos) << log;
        } else if (c.type == 9 || c.type == kNoCrop) {
            EXPECT_EQ(log.find("Cropping occured"), std::string::npos) << log;
        }
    }

    // The crop of an 8 x 10 print out of a landscape image.
    const CRect_AC image = R(0, 0, 600, 400);
    const CRect_AC crop = getCropRect(image, k8x10CropPortrait, 0, 0, 72);
    // Fitting 600 x 480 into 600 x 400 scales by 400 / 480 to 500 x 400, which leaves 50 columns
    // on either side.
    EXPECT_EQ(CalculateMaximumRect(image, crop, false), R(50, 0, 550, 400));
}

TEST(CropGeometry, RectOrientation)
{
    EXPECT_EQ(GetRectOrientation(R(0, 0, 3, 2)), 1);
    EXPECT_EQ(GetRectOrientation(R(0, 0, 2, 3)), 2);
    EXPECT_EQ(GetRectOrientation(R(5, 5, 7, 7)), 3);
}

// A positive zoom moves the source edges inwards, here by 30 columns and 30 x 200 / 300 = 20 rows,
// and a negative one outwards. With the whole image shown the drawn rectangle also outgrows its
// fitted place: at zoom 0, (0, 17, 100, 84) gains 8 rows and 12 columns on each side.
TEST(CropGeometry, ZoomInsetsTheShownPartAndFitsTheFrame)
{
    struct Case {
        const char* name;
        CRect_AC src;
        CRect_AC dst;
        short zoom;
        short anchor;
        CRect_AC expectedSrc;
        CRect_AC expectedDst;
    };
    const CRect_AC bounds = R(0, 0, 300, 200);
    const CRect_AC frame = R(0, 0, 100, 100);
    const std::vector<Case> cases = {
        // Zoom 0 still fits the drawn rectangle to the frame; the whole image
        // shown widens it by the halved top margin.
        { "zero", bounds, R(0, 0, 10, 10), 0, 1, bounds, R(-12, 9, 112, 92) },
        { "in, centred", bounds, R(0, 0, 10, 10), 30, 1, R(30, 20, 270, 180), R(0, 17, 100, 84) },
        { "in, top-left", bounds, R(0, 0, 10, 10), 30, 2, R(30, 20, 270, 180), R(0, 17, 100, 84) },
        // Zooming out against the near edge moves the far edge twice.
        { "out, top-left", R(0, 0, 240, 160), R(0, 0, 100, 66), -30, 2, bounds, R(-6, 13, 106, 88) },
        { "out, bottom-right", R(60, 40, 300, 200), R(0, 0, 100, 66), -30, 3, bounds, R(-6, 13, 106, 88) },
        { "out, centred, clamped", R(10, 10, 290, 190), R(0, 0, 117, 66), -30, 1, bounds, R(-6, 13, 106, 88) },
    };
    for (const Case& c : cases) {
        CRect_AC src = c.src;
        CRect_AC dst = c.dst;
        // Zooming out with anchor 2 holds left at 0 and moves right by 2 x 30, from 240 to 300.
        // The centred row would reach 10 - 30 = -20 and is held at the image's edge.
        InsetRects(src, dst, bounds, frame, c.zoom, c.anchor);
        EXPECT_EQ(src, c.expectedSrc) << c.name;
        EXPECT_EQ(dst, c.expectedDst) << c.name;
    }
}

TEST(CropGeometry, ZoomFrameRulesChooseTheFittedDimension)
{
    struct Case {
        const char* name;
        CRect_AC image;
        CRect_AC frame;
        // True when the drawn rectangle must span the frame's width, false when it must span the
        // height.
        bool fullWidth;
    };
    const std::vector<Case> cases = {
        { "1: landscape frame, portrait image", R(0, 0, 100, 300), R(0, 0, 200, 100), false },
        { "2: portrait frame, landscape image", R(0, 0, 300, 100), R(0, 0, 100, 200), true },
        { "3: landscape frame, longer image", R(0, 0, 300, 100), R(0, 0, 200, 100), true },
        { "4: portrait frame, squarer image", R(0, 0, 100, 150), R(0, 0, 100, 200), true },
        { "5: square frame, landscape image", R(0, 0, 300, 200), R(0, 0, 100, 100), true },
        { "6: same landscape aspect", R(0, 0, 200, 100), R(0, 0, 400, 200), true },
        { "7: portrait frame, longer image", R(0, 0, 100, 300), R(0, 0, 100, 200), false },
        { "8: landscape frame, squarer image", R(0, 0, 150, 100), R(0, 0, 200, 100), false },
        { "9: square frame, portrait image", R(0, 0, 200, 300), R(0, 0, 100, 100), false },
        { "10: same portrait aspect", R(0, 0, 100, 200), R(0, 0, 200, 400), false },
    };
    for (const Case& c : cases) {
        // A small zoom, so that the drawn rectangle is exactly the fitted one
        // and the shown part's aspect differs a little from the image's.
        CRect_AC src = c.image;
        CRect_AC dst = R(0, 0, 1, 1);
        InsetRects(src, dst, c.image, c.frame, 3, 1);
        if (c.fullWidth) {
            EXPECT_EQ(dst.left, c.frame.left) << c.name;
            EXPECT_EQ(dst.right, c.frame.right) << c.name;
            // The strict comparison proves that one dimension alone was fitted; a rectangle
            // filling the whole frame would fail.
            EXPECT_LT(dst.Height(), c.frame.Height()) << c.name;
        } else {
            EXPECT_EQ(dst.top, c.frame.top) << c.name;
            EXPECT_EQ(dst.bottom, c.frame.bottom) << c.name;
            EXPECT_LT(dst.Width(), c.frame.Width()) << c.name;
        }
    }
}

// An empty image has no aspect to compare with the frame's, so no rule applies: the drawn
// rectangle stays as passed in and a single alert is raised.
TEST(CropGeometry, ZoomWithoutAMatchingRuleLeavesTheDrawnRectangle)
{
    vorltest::RecordingAlertPresenter presenter;
    CRect_AC src = R(0, 0, 0, 0);
    CRect_AC dst = R(5, 6, 50, 60);
    InsetRects(src, dst, R(0, 0, 0, 0), R(0, 0, 200, 100), 0, 1);
    EXPECT_EQ(dst, R(5, 6, 50, 60));
    // A fatal check, because the next line indexes the first alert.
    ASSERT_EQ(presenter.Alerts().size(), 1u);
    EXPECT_EQ(presenter.Alerts()[0].params[0], "Should never be here - InsetRectsFromWhere");
}

// The shown part moves against the shift, one image pixel per unit: left 100 - 30 = 70, top 50 +
// 20 = 70. Past an edge the part is cut, and the drawn rectangle loses the same side at the
// drawing scale. A shift of -150 gives 250 to 350, cut at 300, and the 50 columns left are drawn
// 100 wide.
TEST(CropGeometry, ShiftStopsTheShownPartAtTheImageEdges)
{
    struct Case {
        const char* name;
        CPoint_AC shift;
        CRect_AC expectedSrc;
        CRect_AC expectedDst;
    };
    // A 100 x 100 part of a 300 x 200 image drawn at twice its size.
    const CRect_AC bounds = R(0, 0, 300, 200);
    const CRect_AC frame = R(0, 0, 200, 200);
    const std::vector<Case> cases = {
        { "inside", CPoint_AC(30, -20), R(70, 70, 170, 170), R(0, 0, 200, 200) },
        { "past the right edge", CPoint_AC(-150, 0), R(250, 50, 300, 150), R(0, 0, 100, 200) },
        { "past the left edge", CPoint_AC(130, 0), R(0, 50, 70, 150), R(60, 0, 200, 200) },
        { "past the bottom edge", CPoint_AC(0, -80), R(100, 130, 200, 200), R(0, 0, 200, 140) },
    };
    for (const Case& c : cases) {
        CRect_AC src = R(100, 50, 200, 150);
        CRect_AC dst = frame;
        OffsetRects(src, dst, bounds, frame, c.shift);
        EXPECT_EQ(src, c.expectedSrc) << c.name;
        EXPECT_EQ(dst, c.expectedDst) << c.name;
    }
}

} // namespace
