/*
 * Pins the matte and colour filters, the grain removal and the composite to exact or tightly
 * bounded pixel values on small synthetic images. Most tests build a row-major map, run one
 * library call over it in place, and compare the result with numbers worked out by hand or with a
 * copy taken beforehand. Working buffers come from the engine's global allocator pair, so
 * gen_axtable has to run first to bind it; defocusLine and doComposite, which get all their arrays
 * from the caller, are tested without it. One test swaps that global pair and has to put it back.
 */
#include "keyer/Composite.h"
#include "keyer/KeyCoef.h"
#include "keyer/MatteFilters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<pixeli> uniformMap(int width, int height, pixeli p)
{
    return std::vector<pixeli>(size_t(width) * size_t(height), p);
}

// The middle sample of a long line after one filter pass.
uint16_t filteredMiddle(std::vector<uint16_t> line, int radius)
{
    // defocusLine filters the line in place and needs two work arrays with one float per sample.
    // The middle of 301 samples lies 150 from either end, six times the largest radius tested, so
    // the line ends do not show in the result.
    std::vector<float> F(line.size()), B(line.size());
    defocusLine(line.data(), int(line.size()), 1, radius, F.data(), B.data());
    return line[line.size() / 2];
}

TEST(MatteDefocus, LineFilterHasUnitGainAndASmallBias)
{
    struct Case {
        int radius;
        uint16_t bias;
    };
    // The bias comes from the 0.5 added at each step of the recursion, as in referenceLine. At
    // radius 1 the decay is 0.04, so on a black line each direction settles at 0.5 / 0.96 =
    // 0.5208. Both directions times the normalising 12.5 make 13.02, and the final 0.5 brings
    // 13.52, truncated to 13. Radius 2 gives 3.1 in the same way.
    const Case cases[] = { { 1, 13 }, { 2, 3 }, { 5, 1 }, { 10, 1 }, { 25, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        EXPECT_EQ(filteredMiddle(std::vector<uint16_t>(301, 0), c.radius), c.bias);
        EXPECT_EQ(filteredMiddle(std::vector<uint16_t>(301, 32768), c.radius), 32768 + c.bias);
        // White plus the bias would not fit in 16 bits, so this checks the clamp.
        EXPECT_EQ(filteredMiddle(std::vector<uint16_t>(301, 65535), c.radius), 65535);
    }
}

TEST(MatteDefocus, LineFilterSpreadsOneSampleOverItsRadius)
{
    std::vector<uint16_t> line(41, 0);
    line[20] = 65535;
    std::vector<float> F(line.size()), B(line.size());
    defocusLine(line.data(), int(line.size()), 1, 1, F.data(), B.data());
    EXPECT_EQ(line[20], 65535);
    // At radius 1 a neighbour receives 65535 * 0.04 * 0.04 * 12.5 = 1311 plus the bias of 13. Two
    // samples away the subtracted term outweighs what is left of the peak, so the sum is negative
    // and clamps to 0, bias included.
    EXPECT_EQ(line[19], 1324);
    EXPECT_EQ(line[21], 1324);
    EXPECT_EQ(line[18], 0);
    EXPECT_EQ(line[22], 0);
}

TEST(MatteDefocus, ShrinkWithoutRadiusStretchesAboveTheBlackPoint)
{
    gen_axtable(); // binds the engine's allocator pair
    struct Case {
        uint16_t in;
        uint16_t out;
    };
    // With shrink 0.5 the black point is 32767.5 and the stretch 65536 / 32768.5, just under 2. So
    // 40000 becomes 7232.5 * 1.99997 + 0.5 = 14465, and 65535 ends one short of full.
    const Case cases[] = { { 0, 0 }, { 20000, 0 }, { 32767, 0 }, { 32768, 1 }, { 40000, 14465 }, { 65535, 65534 } };
    std::vector<pixeli> map;
    for (const Case& c : cases)
        map.push_back(pixeli { 100, 200, 300, c.in });
    doDefocusMask(map.data(), int(map.size()), 1, 0, 0, 0.5f);
    for (size_t i = 0; i < map.size(); ++i) {
        EXPECT_EQ(map[i].a, cases[i].out) << cases[i].in;
        EXPECT_EQ(map[i].r, 100);
        EXPECT_EQ(map[i].g, 200);
        EXPECT_EQ(map[i].b, 300);
    }

    // Without radius and shrink, inward does nothing.
    std::vector<pixeli> same = map;
    doDefocusMask(same.data(), int(same.size()), 1, 0, 1, 0.0f);
    EXPECT_EQ(std::memcmp(same.data(), map.data(), map.size() * sizeof(pixeli)), 0);
}

TEST(MatteDefocus, InwardPullsEdgeValuesTowardTransparent)
{
    gen_axtable(); // binds the engine's allocator pair
    // A uniform 32766 comes out of the two blur passes as 32768 (a bias of
    // one per pass at these radii), which the inward step then maps.
    struct Case {
        int radius;
        int inward;
        uint16_t out;
    };
    // The inward step scales the distance to 65535 by radius * 0.05. Radius 10 adds half of
    // -32767, truncated to -16383, and leaves 16385; radius 20 adds all of it and leaves 1.
    const Case cases[] = { { 10, 0, 32768 }, { 10, 1, 16385 }, { 20, 0, 32768 }, { 20, 1, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius * 10 + c.inward);
        auto map = uniformMap(80, 80, pixeli { 1, 2, 3, 32766 });
        doDefocusMask(map.data(), 80, 80, c.radius, c.inward, 0.0f);
        EXPECT_EQ(map[40 * 80 + 40].a, c.out);
    }
    // An opaque area has no distance to 65535 for the inward step to scale, so it has to stay
    // opaque.
    auto opaque = uniformMap(80, 80, pixeli { 1, 2, 3, 65535 });
    doDefocusMask(opaque.data(), 80, 80, 10, 1, 0.0f);
    EXPECT_EQ(opaque[40 * 80 + 40].a, 65535);
}

TEST(MatteDefocus, BlurKeepsColoursAndDarkensOnlyNearTheCorners)
{
    gen_axtable(); // binds the engine's allocator pair
    std::vector<pixeli> map;
    for (int i = 0; i < 144; ++i)
        map.push_back(pixeli { uint16_t(i * 7), uint16_t(i * 11), uint16_t(i * 13), 65535 });
    const std::vector<pixeli> before = map;
    doDefocusMask(map.data(), 12, 12, 5, 0, 0.0f);
    for (size_t i = 0; i < map.size(); ++i) {
        EXPECT_EQ(map[i].r, before[i].r);
        EXPECT_EQ(map[i].g, before[i].g);
        EXPECT_EQ(map[i].b, before[i].b);
    }
    EXPECT_EQ(map[6 * 12 + 6].a, 65535);
    EXPECT_EQ(map[6].a, 65535); // middle of the top edge
    // The padding repeats the edge pixels but leaves its corner squares empty, so only pixels near
    // a corner take in zeros. The loss is symmetric, hence equal corners.
    EXPECT_LT(map[0].a, map[1].a);
    EXPECT_LT(map[0].a, 65535);
    EXPECT_EQ(map[0].a, map[11].a);
    EXPECT_EQ(map[0].a, map[143].a);
}

void* failingAllocate(size_t)
{
    return nullptr;
}

TEST(MatteDefocus, NoBufferLeavesTheMapAsItWas)
{
    gen_axtable();
    // Saved after gen_axtable has bound the real pair, so that a working one is put back. The
    // checks below are EXPECTs, which continue after a failure; an ASSERT would return early and
    // leave failingAllocate in place for later tests.
    const key_callbacks saved = key_def_cb;
    key_def_cb.allocate = failingAllocate;

    std::vector<pixeli> map;
    for (int i = 0; i < 64; ++i)
        map.push_back(pixeli { uint16_t(i), uint16_t(2 * i), uint16_t(3 * i), uint16_t(i * 1000) });
    const std::vector<pixeli> before = map;
    doDefocusMask(map.data(), 8, 8, 3, 1, 0.25f);
    EXPECT_EQ(std::memcmp(map.data(), before.data(), map.size() * sizeof(pixeli)), 0);
    EXPECT_EQ(doDefocus(map.data(), 8, 8, 30), map.data());
    EXPECT_EQ(std::memcmp(map.data(), before.data(), map.size() * sizeof(pixeli)), 0);
    fixcoef record {};
    record.grain_level = 3;
    remove_grain(map.data(), 8, 8, &record, nullptr);
    EXPECT_EQ(std::memcmp(map.data(), before.data(), map.size() * sizeof(pixeli)), 0);

    key_def_cb = saved;
}

TEST(ColourDefocus, BorderRepeatsTheEdgePixels)
{
    gen_axtable();
    // A uniform picture stays uniform up to its edges (within the filter's
    // warm-up gain of under 1%), also where the work area reaches far beyond
    // a small picture: no pixel sees anything but the picture's colour.
    auto map = uniformMap(7, 5, pixeli { 1000, 30000, 65535, 1234 });
    doDefocus(map.data(), 7, 5, 30);
    for (const pixeli& p : map) {
        EXPECT_NEAR(p.r, 1000, 10);
        EXPECT_NEAR(p.g, 30000, 300);
        // Full blue has no headroom, so the warm-up gain clamps and the match is exact.
        EXPECT_EQ(p.b, 65535);
        EXPECT_EQ(p.a, 1234);
    }
    // A sharp edge is softened symmetrically.
    std::vector<pixeli> edge(40 * 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 40; ++x)
            edge[size_t(y * 40 + x)] = x < 20 ? pixeli { 0, 0, 0, 7 } : pixeli { 60000, 60000, 60000, 7 };
    doDefocus(edge.data(), 40, 3, 5);
    EXPECT_GT(edge[19].r, 0);
    EXPECT_LT(edge[20].r, 60000);
    EXPECT_LT(edge[18].r, edge[19].r);
    // Column 0 is twenty columns from the step, well outside radius 5, and must stay exactly 0;
    // the matte line filter would lift it to 1.
    EXPECT_EQ(edge[0].r, 0);
    EXPECT_EQ(edge[19].a, 7);
}

TEST(GrainRemoval, LevelsOutsideTheTableLeaveTheMapAlone)
{
    gen_axtable();
    std::vector<pixeli> noisy;
    std::srand(7);
    for (int i = 0; i < 100 * 100; ++i)
        noisy.push_back(pixeli { uint16_t(std::rand() & 0xFFFF), 20000, 30000, 5 });
    for (int32_t level : { -1, 0, 4, 7, 1000 }) {
        SCOPED_TRACE(level);
        fixcoef record {};
        record.grain_level = level;
        auto map = noisy;
        remove_grain(map.data(), 100, 100, &record, nullptr);
        EXPECT_EQ(std::memcmp(map.data(), noisy.data(), map.size() * sizeof(pixeli)), 0);
    }
    fixcoef record {};
    record.grain_level = 3;
    auto map = noisy;
    remove_grain(map.data(), 100, 100, &record, nullptr);
    EXPECT_NE(std::memcmp(map.data(), noisy.data(), map.size() * sizeof(pixeli)), 0);
    for (const pixeli& p : map) {
        // A level that takes effect also sets the matte to opaque, replacing the 5 put in above.
        EXPECT_EQ(p.a, 65535);
        EXPECT_EQ(p.g, 20000);
    }
}

TEST(GrainRemoval, BoxBlurRepeatsTheRowEnds)
{
    gen_axtable(); // binds the engine's allocator pair
    // Width 100 at 0.03 gives a horizontal radius of 1; height 2 no vertical pass.
    std::vector<uint16_t> image(100 * 2 * 3, 0);
    image[0] = 300;      // first pixel, red
    image[10 * 3] = 300; // pixel 10, red
    // Source and destination are the same buffer, so the blur must not read samples it has already
    // replaced: pixel 10 would become (100 + 300 + 0) / 3 = 133 instead of 100.
    boxBlurRGB16(0.03f, image.data(), image.data(), 100, 2);
    EXPECT_EQ(image[0], 200); // (300 + 300 + 0) / 3, the first sample repeated
    EXPECT_EQ(image[1 * 3], 100);
    EXPECT_EQ(image[9 * 3], 100);
    EXPECT_EQ(image[10 * 3], 100);
    EXPECT_EQ(image[11 * 3], 100);
    EXPECT_EQ(image[12 * 3], 0);
    EXPECT_EQ(image[10 * 3 + 1], 0);
}

TEST(Composite, MatteChoosesBetweenKeyedAndBackground)
{
    const pixeli keyed[3] = { { 60000, 100, 2000, 0 }, { 60000, 100, 2000, 65535 }, { 60000, 100, 2000, 32768 } };
    const pixeli bg[3] = { { 10, 20, 30, 40 }, { 10, 20, 30, 40 }, { 0, 40000, 2000, 40 } };
    pixeli composite[3] = { { 1, 1, 1, 9 }, { 1, 1, 1, 9 }, { 1, 1, 1, 9 } };
    pixeli matte[3] = { { 1, 1, 1, 9 }, { 1, 1, 1, 9 }, { 1, 1, 1, 9 } };
    doComposite(keyed, bg, composite, matte, 3, 1);

    EXPECT_EQ(std::memcmp(&composite[0], &bg[0], sizeof(pixeli)), 0);
    EXPECT_EQ(std::memcmp(&composite[1], &keyed[1], sizeof(pixeli)), 0);
    // A matte of 32768 mixes the two about evenly: green is (100 + 40000) / 2 = 20050. In a mixed
    // pixel the composite keeps its own a, whereas the two extremes above copy the whole pixel, a
    // included.
    EXPECT_NEAR(composite[2].r, 30000, 2);
    EXPECT_NEAR(composite[2].g, 20050, 2);
    EXPECT_NEAR(composite[2].b, 2000, 1);
    EXPECT_EQ(composite[2].a, 9);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(matte[i].r, keyed[i].a);
        EXPECT_EQ(matte[i].g, keyed[i].a);
        EXPECT_EQ(matte[i].b, keyed[i].a);
        EXPECT_EQ(matte[i].a, 9);
    }
}

} // namespace
