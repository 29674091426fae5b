// Banded resizes on the worker pool equal single-pass resizes byte for byte:
// each band keeps the phase of a whole pass and reads the real source rows
// on both sides of the band boundary.

#include "imaging/Resampler.h"
#include "imaging/WorkerPool.h"

#include "WorldHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace imagingtest;

namespace {

GWorldPtr PatternWorld(int width, int height)
{
    GWorldPtr world = MakeWorld(width, height);
    std::uint32_t seed = std::uint32_t(width * 7919 + height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Smooth gradients with noise: seams show up in both.
            const UInt32 smooth = UInt32((x * 255) / width) << 16 | UInt32((y * 255) / height) << 8;
            SetPixel(world, x, y, (seed & 0xFF00000Fu) ^ smooth);
        }
    return world;
}

std::vector<UInt32> Resize(GWorldPtr src, int sw, int sh, int dw, int dh, short method, bool banded)
{
    const bool threaded = gThreaded; // process-wide: put back after the resize
    gThreaded = banded;
    GWorldPtr dst = MakeWorld(dw, dh);
    const Rect from = { 0, 0, SInt16(sh), SInt16(sw) }, to = { 0, 0, SInt16(dh), SInt16(dw) };
    EXPECT_TRUE(betterResizeGworldToGworld(src, from, dst, to, method, false));
    gThreaded = threaded;
    std::vector<UInt32> pixels = Pixels(dst, dw, dh);
    DisposeGWorld(dst);
    return pixels;
}

TEST(ResampleBands, BandedEqualsSinglePassOnOddAndEvenHeights)
{
    ASSERT_EQ(MPJobs_Init(), 0);
    struct Size {
        int sw, sh, dw, dh;
    };
    const Size sizes[] = {
        { 37, 41, 13, 17 }, // shrinking, odd heights
        { 40, 40, 20, 22 }, // shrinking, even heights
        { 9, 7, 31, 23 },   // enlarging, odd
        { 10, 10, 25, 24 }, // enlarging, even
        { 30, 61, 30, 2 },  // a strong vertical shrink into two rows
        { 12, 3, 12, 40 },  // a strong vertical enlargement
        { 16, 16, 9, 3 },   // a band of one row
        { 45, 400, 14, 120 }, // a shrink by 10/3: bands of many rows, the ring refilled inside each
    };
    for (const Size& s : sizes) {
        GWorldPtr src = PatternWorld(s.sw, s.sh);
        for (short method : { 1, 2, 3, 4 }) {
            const std::vector<UInt32> banded = Resize(src, s.sw, s.sh, s.dw, s.dh, method, true);
            const std::vector<UInt32> single = Resize(src, s.sw, s.sh, s.dw, s.dh, method, false);
            EXPECT_EQ(banded, single) << "method " << method << ", " << s.sw << "x" << s.sh << " to " << s.dw
                                      << "x" << s.dh;
        }
        DisposeGWorld(src);
    }
}

TEST(ResampleBands, ABandStartedInTheMiddleProducesTheSameRows)
{
    // Driving the row protocol directly: the rows of a state seeked to the
    // second half equal those of a whole pass.
    const int sw = 11, sh = 29, dw = 7, dh = 13;
    std::vector<unsigned char> src(std::size_t(sw * sh * 4));
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<unsigned char>((i * 37) ^ (i >> 3));
    for (scaleType method : { kScaleNearest, kScaleLinear, kScaleLanczos2, kScaleLanczos3 }) {
        std::vector<unsigned char> whole(std::size_t(dw * dh * 4)), band(whole.size());
        auto run = [&](std::vector<unsigned char>& out, int first) {
            scale* state = initScale(method, method, 4, sw, dw, sh, dh);
            ASSERT_NE(state, nullptr);
            int row = seekScale(state, first, dh);
            for (int j = first; j < dh;) {
                const int r = doScale(&src[std::size_t(std::min(row, sh - 1) * sw * 4)], &out[std::size_t(j * dw * 4)],
                                      state);
                if (r != 0)
                    ++j;
                if (r != 1)
                    ++row;
            }
            finishScale(state);
        };
        run(whole, 0);
        run(band, dh / 2);
        EXPECT_TRUE(std::equal(whole.begin() + dh / 2 * dw * 4, whole.end(), band.begin() + dh / 2 * dw * 4))
            << "method " << method;
    }
}

} // namespace
