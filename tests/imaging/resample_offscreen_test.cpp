// The offscreen functions that resample: copies that enlarge, drawing to the
// current port, and cropping to a new size.

#include "imaging/Offscreen.h"

#include "WorldHelpers.h"

#include "graphics/QuickDraw.h"

#include "support/RecordingAlertPresenter.h"

#include <gtest/gtest.h>

#include <set>

using namespace imagingtest;

namespace {

// A world of two halves, black on the left and white on the right.
GWorldPtr TwoHalves(int width, int height)
{
    GWorldPtr world = MakeWorld(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(world, x, y, x < width / 2 ? 0x00000000 : 0x00FFFFFF);
    return world;
}

std::set<UInt32> Colours(GWorldPtr world, int width, int height)
{
    const std::vector<UInt32> pixels = Pixels(world, width, height);
    return { pixels.begin(), pixels.end() };
}

TEST(ResampleOffscreen, EnlargingCopiesResampleOnlyAboveTenPixels)
{
    // Resampled: the edge gets grey steps; a plain copy only repeats pixels.
    GWorldPtr big = TwoHalves(12, 12);
    GWorldPtr bigOut = MakeWorld(30, 30);
    ASSERT_TRUE(myNewCopyGWorldToGWorld(big, bigOut, CRect_AC(0, 0, 12, 12), CRect_AC(0, 0, 30, 30)));
    EXPECT_GT(Colours(bigOut, 30, 30).size(), 2u);

    GWorldPtr small = TwoHalves(10, 10);
    GWorldPtr smallOut = MakeWorld(30, 30);
    ASSERT_TRUE(myNewCopyGWorldToGWorld(small, smallOut, CRect_AC(0, 0, 10, 10), CRect_AC(0, 0, 30, 30)));
    EXPECT_EQ(Colours(smallOut, 30, 30).size(), 2u);
    for (GWorldPtr w : { big, bigOut, small, smallOut })
        DisposeGWorld(w);
}

TEST(ResampleOffscreen, DrawingLargerThanTheWorldReplacesIt)
{
    GWorldPtr screen = MakeWorld(40, 40);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(screen, nullptr);

    GWorldPtr world = TwoHalves(12, 12);
    GWorldPtr kept = copyGWorldToScreen(world, CRect_AC(0, 0, 12, 12), CRect_AC(5, 5, 35, 35), false);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, world);
    EXPECT_FALSE(QDIsValidPort(world)); // disposed
    Rect bounds;
    GetPortBounds(kept, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 30);
    EXPECT_EQ(bounds.bottom - bounds.top, 30);
    EXPECT_EQ(Pixel(screen, 5, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(screen, 34, 34) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Pixel(screen, 4, 4), 0u); // outside the destination

    // Smaller: the world passed in is kept and drawn as it is.
    GWorldPtr same = copyGWorldToScreen(kept, CRect_AC(0, 0, 30, 30), CRect_AC(0, 0, 10, 10), false);
    EXPECT_EQ(same, kept);
    EXPECT_TRUE(QDIsValidPort(kept));

    CGrafPtr current = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&current, &device);
    EXPECT_EQ(current, screen); // the current port is left as it was
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(kept);
    DisposeGWorld(screen);

    vorltest::RecordingAlertPresenter alerts;
    EXPECT_EQ(copyGWorldToScreen(nullptr, CRect_AC(0, 0, 1, 1), CRect_AC(0, 0, 1, 1), true), nullptr);
    EXPECT_EQ(alerts.Alerts().size(), 1u);
}

TEST(ResampleOffscreen, CroppingToANewSize)
{
    GWorldPtr square = TwoHalves(500, 500);
    for (short method : { 1, 2, 4 }) {
        // A square counts as portrait: 400 wide, 600 high.
        GWorldPtr cropped = cropGWorldToNewSize(square, CPoint_AC(600, 400), method);
        ASSERT_NE(cropped, nullptr);
        ASSERT_NE(cropped, square);
        Rect bounds;
        GetPortBounds(cropped, &bounds);
        EXPECT_EQ(bounds.right - bounds.left, 400) << method;
        EXPECT_EQ(bounds.bottom - bounds.top, 600) << method;
        EXPECT_EQ(Pixel(cropped, 0, 300) & 0xFFFFFF, 0u) << method;
        EXPECT_EQ(Pixel(cropped, 399, 300) & 0xFFFFFF, 0xFFFFFFu) << method;
        DisposeGWorld(cropped);
    }
    GWorldPtr landscape = TwoHalves(60, 40);
    GWorldPtr wide = cropGWorldToNewSize(landscape, CPoint_AC(30, 20), 2); // h 30, v 20
    Rect bounds;
    GetPortBounds(wide, &bounds);
    EXPECT_EQ(bounds.right, 30);
    EXPECT_EQ(bounds.bottom, 20);

    vorltest::RecordingAlertPresenter alerts;
    EXPECT_EQ(cropGWorldToNewSize(square, CPoint_AC(0, 0), 2), square);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_NE(alerts.Alerts()[0].params[0].find("Invalid Crop Size!"), std::string::npos);
    EXPECT_TRUE(QDIsValidPort(square));
    for (GWorldPtr w : { square, landscape, wide })
        DisposeGWorld(w);
}

} // namespace
