// Many banded resizes in a row on the worker pool: each keeps its band
// semaphore on its own stack, so a worker still signalling it after the
// resize returned would write into a dead frame (the sanitizer builds catch
// that), and a lost signal would hang the test.

#include "imaging/Resampler.h"
#include "imaging/WorkerPool.h"

#include "WorldHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace imagingtest;

namespace {

int Idle(void* argument, void*)
{
    static_cast<std::atomic<int>*>(argument)->fetch_add(1);
    std::this_thread::yield();
    return 0;
}

TEST(ResampleStress, AThousandBandedResizesOfSmallWorlds)
{
    ASSERT_EQ(MPJobs_Init(), 0);
    const bool threaded = gThreaded;
    const int sw = 23, sh = 19, dw = 11, dh = 29;
    GWorldPtr src = MakeWorld(sw, sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            SetPixel(src, x, y, UInt32(x * 2654435761u ^ y * 40503u));
    const Rect from = { 0, 0, sh, sw }, to = { 0, 0, dh, dw };

    gThreaded = false;
    GWorldPtr single = MakeWorld(dw, dh);
    ASSERT_TRUE(betterResizeGworldToGworld(src, from, single, to, 4, false));
    const std::vector<UInt32> expected = Pixels(single, dw, dh);
    DisposeGWorld(single);

    // Other jobs keep the remaining workers busy meanwhile, so the bands run
    // on changing workers.
    gThreaded = true;
    std::atomic<int> idled { 0 };
    int mismatches = 0;
    for (int i = 0; i < 1000; ++i) {
        for (int k = 0; k < 6; ++k)
            ASSERT_EQ(MPJobs_Submit(Idle, &idled, nullptr), 0);
        GWorldPtr dst = MakeWorld(dw, dh);
        ASSERT_TRUE(betterResizeGworldToGworld(src, from, dst, to, short(1 + i % 4), false));
        if (i % 4 == 3 && Pixels(dst, dw, dh) != expected)
            ++mismatches;
        DisposeGWorld(dst);
    }
    EXPECT_EQ(MPJobs_Wait(), 0);
    EXPECT_EQ(idled.load(), 6000);
    EXPECT_EQ(mismatches, 0);
    gThreaded = threaded;
    DisposeGWorld(src);
}

} // namespace
