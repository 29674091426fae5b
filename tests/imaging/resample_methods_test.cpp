// The resampler's four methods on small images whose results are known, in
// both directions; sizes 0 and 1; clamping; equal sizes.

#include "imaging/Resampler.h"

#include "WorldHelpers.h"

#include "support/RecordingAlertPresenter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace imagingtest;

namespace {

UInt32 Grey(int v)
{
    return UInt32(v) * 0x01010101u;
}

// A world holding `values` as one row (horizontal) or one column (vertical),
// every channel alike.
GWorldPtr LineWorld(const std::vector<int>& values, bool vertical)
{
    const int n = int(values.size());
    GWorldPtr world = vertical ? MakeWorld(1, n) : MakeWorld(n, 1);
    for (int i = 0; i < n; ++i)
        SetPixel(world, vertical ? 0 : i, vertical ? i : 0, Grey(values[std::size_t(i)]));
    return world;
}

// Resizes a line to `size` pixels along it and answers the first channel
// (alpha) of each pixel, after checking that the four channels agree.
std::vector<int> ResizeLine(const std::vector<int>& values, int size, short method, bool vertical)
{
    GWorldPtr src = LineWorld(values, vertical);
    GWorldPtr dst = vertical ? MakeWorld(1, size) : MakeWorld(size, 1);
    const int n = int(values.size());
    const Rect from = { 0, 0, SInt16(vertical ? n : 1), SInt16(vertical ? 1 : n) };
    const Rect to = { 0, 0, SInt16(vertical ? size : 1), SInt16(vertical ? 1 : size) };
    EXPECT_TRUE(betterResizeGworldToGworld(src, from, dst, to, method, false));
    std::vector<int> out;
    for (int i = 0; i < size; ++i) {
        const UInt32 p = Pixel(dst, vertical ? 0 : i, vertical ? i : 0);
        EXPECT_EQ(p, Grey(int(p & 0xFF))) << "channels differ at " << i;
        out.push_back(int(p >> 24));
    }
    DisposeGWorld(src);
    DisposeGWorld(dst);
    return out;
}

std::uint32_t gSeed = 12345;
UInt32 Random()
{
    gSeed = gSeed * 1103515245u + 12345u;
    return (gSeed >> 8) * 2654435761u;
}

GWorldPtr RandomWorld(int width, int height)
{
    GWorldPtr world = MakeWorld(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            SetPixel(world, x, y, Random());
    return world;
}

struct LineCase {
    const char* name;
    short method;
    std::vector<int> source;
    int size;
    std::vector<int> expected;
};

TEST(ResampleMethods, KnownVectorsInBothDirections)
{
    const LineCase cases[] = {
        { "linear enlarges", 2, { 0, 255 }, 4, { 0, 85, 170, 255 } },
        { "box average shrinks", 2, { 10, 20, 30, 40 }, 2, { 15, 35 } },
        { "nearest halves", 1, { 11, 22, 33, 44 }, 2, { 22, 44 } },
        { "nearest enlarges", 1, { 11, 22 }, 4, { 11, 11, 22, 22 } },
        { "box average of three into one", 2, { 10, 20, 31 }, 1, { 20 } },
    };
    for (const LineCase& c : cases)
        for (bool vertical : { false, true })
            EXPECT_EQ(ResizeLine(c.source, c.size, c.method, vertical), c.expected)
                << c.name << (vertical ? " (vertical)" : " (horizontal)");
}

TEST(ResampleMethods, LanczosKeepsAFlatLineNearlyFlat)
{
    // The Lanczos weights at the taps do not add up to exactly one (up to
    // about 2% more between two source pixels), so a flat line may move by a
    // few steps; a wrong tap or weight moves it by far more.
    const std::vector<int> flat(10, 90);
    for (short method : { 3, 4 })
        for (int size : { 3, 7, 23 })
            for (bool vertical : { false, true })
                for (int v : ResizeLine(flat, size, method, vertical))
                    EXPECT_NEAR(v, 90, 2) << method << " to " << size << (vertical ? " vertical" : "");
}

TEST(ResampleMethods, LanczosIsClampedOnAStepEdge)
{
    // 0 then 255: the kernel's lobes under- and overshoot at the edge; the
    // result must saturate, never wrap round.
    const std::vector<int> edge = { 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255 };
    for (short method : { 3, 4 })
        for (int size : { 5, 29 })
            for (bool vertical : { false, true }) {
                const std::vector<int> out = ResizeLine(edge, size, method, vertical);
                for (int i = 0; i < size; ++i) {
                    if (i < size / 2 - 1) {
                        EXPECT_LE(out[std::size_t(i)], 127) << method << " " << size << " at " << i;
                    }
                    if (i > size / 2 + 1) {
                        EXPECT_GE(out[std::size_t(i)], 128) << method << " " << size << " at " << i;
                    }
                }
                if (size > int(edge.size())) { // enlarging keeps the corners
                    EXPECT_EQ(out.front(), 0);
                    EXPECT_EQ(out.back(), 255);
                }
            }
}

TEST(ResampleMethods, EnlargingKeepsTheCornerPixels)
{
    for (short method : { 2, 3, 4 }) {
        GWorldPtr src = RandomWorld(5, 4);
        GWorldPtr dst = MakeWorld(13, 11);
        const Rect from = { 0, 0, 4, 5 }, to = { 0, 0, 11, 13 };
        ASSERT_TRUE(betterResizeGworldToGworld(src, from, dst, to, method, false));
        EXPECT_EQ(Pixel(dst, 0, 0), Pixel(src, 0, 0)) << method;
        EXPECT_EQ(Pixel(dst, 12, 0), Pixel(src, 4, 0)) << method;
        EXPECT_EQ(Pixel(dst, 0, 10), Pixel(src, 0, 3)) << method;
        EXPECT_EQ(Pixel(dst, 12, 10), Pixel(src, 4, 3)) << method;
        DisposeGWorld(src);
        DisposeGWorld(dst);
    }
}

TEST(ResampleMethods, OnePixelAndEmptyRectanglesReturnCleanly)
{
    for (short method : { 1, 2, 3, 4 }) {
        // A constant image into one pixel, and one pixel into many.
        GWorldPtr flat = MakeWorld(9, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                SetPixel(flat, x, y, 0x40506070);
        GWorldPtr one = MakeWorld(1, 1);
        const Rect all = { 0, 0, 6, 9 }, single = { 0, 0, 1, 1 };
        ASSERT_TRUE(betterResizeGworldToGworld(flat, all, one, single, method, false)) << method;
        const UInt32 p = Pixel(one, 0, 0);
        for (int shift : { 0, 8, 16, 24 })
            EXPECT_NEAR(int((p >> shift) & 0xFF), int((0x40506070u >> shift) & 0xFF), 3) << method;

        GWorldPtr wide = MakeWorld(7, 5);
        const Rect many = { 0, 0, 5, 7 };
        ASSERT_TRUE(betterResizeGworldToGworld(one, single, wide, many, method, false)) << method;
        for (UInt32 q : Pixels(wide, 7, 5))
            EXPECT_EQ(q, p) << method;

        // A row of one pixel height into a column of one pixel width.
        GWorldPtr column = MakeWorld(1, 4);
        const Rect row = { 0, 0, 1, 9 }, tall = { 0, 0, 4, 1 };
        EXPECT_TRUE(betterResizeGworldToGworld(flat, row, column, tall, method, false)) << method;

        // Empty destinations are filled trivially; an empty source fills nothing.
        const Rect empty = { 0, 0, 0, 5 };
        const std::vector<UInt32> before = Pixels(wide, 7, 5);
        EXPECT_TRUE(betterResizeGworldToGworld(flat, all, wide, empty, method, false)) << method;
        EXPECT_EQ(Pixels(wide, 7, 5), before);
        EXPECT_FALSE(betterResizeGworldToGworld(flat, empty, wide, many, method, false)) << method;
        EXPECT_EQ(Pixels(wide, 7, 5), before);
        for (GWorldPtr w : { flat, one, wide, column })
            DisposeGWorld(w);
    }
}

TEST(ResampleMethods, ScalingStatesRefuseUnusableSizes)
{
    EXPECT_EQ(initScale(kScaleLinear, kScaleLinear, 4, 0, 5, 5, 5), nullptr);
    EXPECT_EQ(initScale(kScaleLinear, kScaleLinear, 4, 5, 5, 5, 0), nullptr);
    EXPECT_EQ(initScale(kScaleNone, kScaleLinear, 4, 4, 5, 5, 6), nullptr);
    EXPECT_EQ(initScale(scaleType(7), scaleType(7), 4, 4, 5, 5, 6), nullptr);
    scale* state = initScale(kScaleLanczos3, kScaleLanczos3, 4, 1, 1, 1, 1);
    ASSERT_NE(state, nullptr);
    finishScale(state);
}

TEST(ResampleMethods, EqualSizesCopyThePixelsUnchanged)
{
    for (short method : { 1, 2, 3, 4 }) {
        GWorldPtr src = RandomWorld(6, 5);
        GWorldPtr dst = MakeWorld(8, 8);
        const Rect from = { 0, 0, 5, 6 }, to = { 2, 1, 7, 7 };
        ASSERT_TRUE(betterResizeGworldToGworld(src, from, dst, to, method, false));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(Pixel(dst, x + 1, y + 2), Pixel(src, x, y));
        DisposeGWorld(src);
        DisposeGWorld(dst);
    }
}

TEST(ResampleMethods, RectanglesAreClampedToTheirWorlds)
{
    // A destination reaching past the world and one at negative coordinates
    // are clamped; the resize goes on into what is left.
    GWorldPtr src = MakeWorld(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(src, x, y, 0x11223344);
    GWorldPtr dst = MakeWorld(6, 6);
    const Rect from = { 0, 0, 4, 4 };
    const Rect past = { 3, 3, 40, 40 };
    ASSERT_TRUE(betterResizeGworldToGworld(src, from, dst, past, 2, false));
    EXPECT_EQ(Pixel(dst, 5, 5), 0x11223344u);
    EXPECT_EQ(Pixel(dst, 3, 3), 0x11223344u);
    EXPECT_EQ(Pixel(dst, 2, 2), 0u);
    const Rect negative = { -5, -5, 2, 2 };
    ASSERT_TRUE(betterResizeGworldToGworld(src, from, dst, negative, 2, false));
    EXPECT_EQ(Pixel(dst, 0, 0), 0x11223344u);
    EXPECT_EQ(Pixel(dst, 1, 1), 0x11223344u);
    EXPECT_EQ(Pixel(dst, 2, 2), 0u);
    DisposeGWorld(src);
    DisposeGWorld(dst);
}

TEST(ResampleMethods, NullWorldsAndUnusableRectanglesFailWithAMessage)
{
    vorltest::RecordingAlertPresenter alerts;
    GWorldPtr world = MakeWorld(4, 4);
    const Rect r = { 0, 0, 4, 4 };
    EXPECT_FALSE(betterResizeGworldToGworld(nullptr, r, world, r, 2, false));
    EXPECT_FALSE(betterResizeGworldToGworld(world, r, nullptr, r, 2, false));
    const Rect outside = { 10, 10, 20, 20 };
    EXPECT_FALSE(betterResizeGworldToGworld(world, r, world, outside, 2, false));
    EXPECT_EQ(alerts.Alerts().size(), 3u);
    DisposeGWorld(world);
}

} // namespace
