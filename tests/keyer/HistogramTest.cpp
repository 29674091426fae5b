/*
 * Checks the histogram selection of the foreground from its parts upwards: the projection axes for
 * a backing colour, the bin of a projection, smoothing, thinning and bleaching, then whole runs on
 * small painted images. The selection tests share one pattern: selectedOn makes a key, a copy of
 * it is passed to the selection, and the copy is compared with the untouched key. A result of 0
 * goes with an unchanged record, a result of 1 with edited shells.
 */
#include "keyer/Histogram.h"
#include "keyer/KeyCoef.h"
#include "keyer/ShellEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const pixeli kBlue { 0, 0, 65535, 0 };

// A key freshly selected on `backing`, as the key manager has it before it
// selects the foreground.
fixcoef selectedOn(pixeli backing)
{
    gen_axtable();
    fixcoef record {};
    initialize_data(&record);
    shellkey_select_bg(&backing, &record);
    return record;
}

// Compares raw bytes, so a change in any field counts. This suits records that began as copies of
// the same key.
bool sameRecord(const fixcoef& a, const fixcoef& b) { return std::memcmp(&a, &b, sizeof(fixcoef)) == 0; }

void expectOrderedShells(const fixcoef& record)
{
    // One radius per vertex and shell. Neighbouring shells may touch, but they must not cross.
    for (int k = 0; k < 66; ++k) {
        EXPECT_LE(record.l_in[k], record.l_mid[k]) << k;
        EXPECT_LE(record.l_mid[k], record.l_out[k]) << k;
    }
}

TEST(ChromaFrame, BlueBackingFrameAndGreyDistances)
{
    // Three channel weights followed by a constant offset, for each of the two axes.
    float U[4];
    float V[4];
    pix_backcolor_proc(&kBlue, U, V);
    // c 0.40824828, a 0.70710677, d 0.8164966: the direction away from the
    // backing's hue is (-c, -a) / d in the chroma plane.
    const float cp = -0.40824828f / 0.8164966f;
    // The direction works out as (-0.5, -0.866), a unit vector. U then becomes about (0.408,
    // 0.408, -0.816): the weights add up to zero, so a grey of whatever brightness projects to the
    // offset U[3], about 53509, and pure blue projects to 0.
    const float ap = -0.70710677f / 0.8164966f;
    EXPECT_NEAR(U[3], 65535.0 * 0.8164966, 0.01);
    EXPECT_NEAR(U[0], -0.8164966f * cp, 1e-6);
    EXPECT_NEAR(U[1], 0.40824828f * cp - 0.70710677f * ap, 1e-6);
    EXPECT_NEAR(U[2], 0.70710677f * ap + 0.40824828f * cp, 1e-6);
    EXPECT_NEAR(V[0], -0.8164966f * ap, 1e-6);
    EXPECT_EQ(V[3], 0.0f);

    auto L = [&](pixeli p) { return int(float(p.r) * U[0] + float(p.g) * U[1] + float(p.b) * U[2] + U[3]); };
    auto K = [&](pixeli p) { return int(float(p.r) * V[0] + float(p.g) * V[1] + float(p.b) * V[2] + V[3]); };
    for (int grey : { 0, 1000, 30000, 65535 }) {
        const pixeli p { uint16_t(grey), uint16_t(grey), uint16_t(grey), 0 };
        EXPECT_EQ(L(p), int(U[3])) << grey;
        EXPECT_EQ(K(p), 0) << grey;
    }
    EXPECT_EQ(L(kBlue), 0);
    EXPECT_EQ(histogram_bin(L(kBlue)), 128);
    EXPECT_EQ(histogram_bin(int(U[3])), 23);

    // A grey backing: fixed axes, no distance offset.
    const pixeli grey { 30000, 30000, 30000, 0 };
    pix_backcolor_proc(&grey, U, V);
    EXPECT_LT(U[3], 0.01f);
    EXPECT_FLOAT_EQ(V[0], -0.8164966f);
    EXPECT_FLOAT_EQ(U[2], 0.70710677f);
}

TEST(ChromaFrame, Bins)
{
    const struct {
        int projection;
        // Bins count downwards as the projection grows. The figures fit steps of 512 that begin at
        // 64: 53508 lies 104 whole steps above 64, and 127 - 104 = 23. Negative projections stay
        // in bin 128, but large ones are not held at 0, so a bin must be checked before it is used
        // as an index.
        int bin;
    } cases[] = { { -5000, 128 }, { 0, 128 }, { 63, 128 }, { 64, 127 }, { 53508, 23 }, { 65535, 0 }, { 70000, -9 } };
    for (const auto& c : cases)
        EXPECT_EQ(histogram_bin(c.projection), c.bin) << c.projection;
}

TEST(HistogramSmoothing, WeightsOneTwoOne)
{
    int32_t bins[6] = { 8, 0, 0, 40, 0, 4 };
    hgram h { bins, 6 };
    h.smooth();
    // Each bin becomes (left + 2 * own + right) / 4, and an end bin stands in for its missing
    // neighbour: (8 + 16 + 0) / 4 = 6. The old values must be used throughout, as bin 1 shows: (8
    // + 0 + 0) / 4 = 2, where the new 6 would give 1.
    const int32_t expected[6] = { 6, 2, 10, 20, 11, 3 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bins[i], expected[i]) << i;
}

TEST(ColourLists, ThinningKeepsTenThousandEvenlySpaced)
{
    struct Case {
        int count;
        int step;
    };
    // The step is the count divided by 10000 and rounded down, so 39999 entries give 3.
    for (const Case c : { Case { 25000, 2 }, Case { 10001, 1 }, Case { 39999, 3 } }) {
        SCOPED_TRACE(c.count);
        std::vector<pixeli> list(size_t(c.count));
        // Each entry carries its own index, split over two 16-bit channels, so the kept entries
        // show where they came from.
        for (int i = 0; i < c.count; ++i)
            list[size_t(i)] = pixeli { uint16_t(i & 0xffff), uint16_t(i >> 16), 0, 0 };
        ASSERT_EQ(thin_colour_list(list.data(), c.count), 10000);
        auto index = [&](int k) { return int(list[size_t(k)].r) | (int(list[size_t(k)].g) << 16); };
        EXPECT_EQ(index(0), 0);
        for (int k = 1; k <= 9998; ++k)
            ASSERT_EQ(index(k), k * c.step) << k;
        EXPECT_EQ(index(9999), 9999);
    }
    std::vector<pixeli> small(10000, pixeli { 1, 2, 3, 4 });
    EXPECT_EQ(thin_colour_list(small.data(), 10000), 10000);
}

TEST(Bleach, MovesASpillColourToTheEdgeOfTheSpillRegion)
{
    const pixeli spill { 20000, 24000, 60000, 9 };
    ASSERT_TRUE(is_spill_colour(spill.r, spill.g, spill.b, &kBlue, 1.02));
    pixeli out { 1, 1, 1, 5 };
    // Strength 0 copies the colour. The output's fourth field stays 5 and does not take the 9 of
    // the input.
    bleach(&spill, &kBlue, &out, 0.0f, 1.02f);
    EXPECT_EQ(out.r, spill.r);
    EXPECT_EQ(out.g, spill.g);
    EXPECT_EQ(out.b, spill.b);
    EXPECT_EQ(out.a, 5);

    bleach(&spill, &kBlue, &out, 1.0f, 1.02f);
    // Further along the line from the backing colour, close to where blue
    // stops leading by 2 %.
    EXPECT_GT(out.r, spill.r);
    EXPECT_GT(out.g, spill.g);
    EXPECT_NEAR(double(out.b) / std::max<double>(out.r, out.g), 1.02, 0.01);
    EXPECT_EQ(out.a, 5);

    // The backing colour itself stays where it is.
    bleach(&kBlue, &kBlue, &out, 1.0f, 1.02f);
    EXPECT_EQ(out.b, 65535);
    EXPECT_EQ(out.r, 0);
}

TEST(Bleach, SpillColourTest)
{
    const pixeli green { 0, 50000, 0, 0 };
    const pixeli red { 50000, 0, 0, 0 };
    const struct {
        pixeli backing;
        int r, g, b;
        bool spill;
    } cases[] = {
        { kBlue, 100, 100, 103, true },
        { kBlue, 100, 100, 101, false },
        { green, 110, 100, 40, true }, // G > 2B: 1.2 G > R
        { green, 130, 100, 40, false },
        { green, 98, 100, 98, true },
        { green, 99, 100, 90, false },
        { red, 101, 100, 100, true },
        { red, 100, 100, 100, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_spill_colour(c.r, c.g, c.b, &c.backing, 1.02), c.spill) << c.r << "," << c.g << "," << c.b;
}

TEST(SelectForeground, ImageOfTheBackingColourAloneUsesNothing)
{
    const fixcoef key = selectedOn(kBlue);
    std::vector<pixeli> image(64 * 48, kBlue);
    fixcoef record = key;
    EXPECT_EQ(select_fg_histogram(image.data(), 64, 48, &record, false), 0);
    EXPECT_TRUE(sameRecord(record, key));
}

// Every projection beyond the histogram: nothing to normalise, nothing used.
TEST(SelectForeground, ProjectionsBeyondTheHistogramUseNothing)
{
    const fixcoef key = selectedOn(kBlue);
    // Yellow is opposite to blue: it projects to about 107000, well past 65535, where bin 0 lies,
    // so no pixel falls into the histogram.
    std::vector<pixeli> image(64 * 48, pixeli { 65535, 65535, 0, 0 });
    fixcoef record = key;
    EXPECT_EQ(select_fg_histogram(image.data(), 64, 48, &record, false), 0);
    EXPECT_TRUE(sameRecord(record, key));
    // A width of zero leaves no pixels to count and must end the same way.
    EXPECT_EQ(select_fg_histogram(image.data(), 0, 48, &record, false), 0);
    EXPECT_TRUE(sameRecord(record, key));
}

TEST(SelectForeground, GreySubjectDentsTheOuterShell)
{
    const fixcoef key = selectedOn(kBlue);
    const int width = 80, height = 60;
    std::vector<pixeli> image(size_t(width * height), kBlue);
    for (int y = 10; y < 50; ++y)
        for (int x = 20; x < 60; ++x)
            image[size_t(y * width + x)] = pixeli { 30000, 30000, 30000, 0 };
    for (bool midShell : { false, true }) {
        SCOPED_TRACE(midShell);
        fixcoef record = key;
        EXPECT_EQ(select_fg_histogram(image.data(), width, height, &record, midShell), 1);
        expectOrderedShells(record);
        int dented = 0;
        for (int k = 0; k < 66; ++k)
            dented += record.l_out[k] < key.l_out[k];
        EXPECT_GT(dented, 0);
        // The grey now lies outside the outer shell, in every face it looks through.
        const pixeli grey { 30000, 30000, 30000, 0 };
        int vertices[3];
        float weights[3];
        // Fatal, because the vertices index the shell radii on the next line.
        ASSERT_EQ(getcontrib(&grey, vertices, weights, &record), 1);
        const float radii[3] = { record.l_out[vertices[0]], record.l_out[vertices[1]], record.l_out[vertices[2]] };
        EXPECT_EQ(iocondition(radii, vertices, &grey, &record), 1);
    }
}

TEST(SelectForeground, SpillBandWidensTheOuterShell)
{
    // A grey subject on the blue backing, with and without a faintly blue
    // fringe (a spill colour near the greys' bin) beside it.
    const fixcoef key = selectedOn(kBlue);
    // The fringe colour leads in blue by 10 %, well over 2 %. Its projection is about 2450 below
    // that of the greys, which puts it in bin 28 against their 23.
    const int width = 90, height = 60;
    fixcoef results[2];
    for (int fringe = 0; fringe < 2; ++fringe) {
        std::vector<pixeli> image(size_t(width * height), kBlue);
        for (int y = 0; y < height; ++y) {
            for (int x = 30; x < 60; ++x)
                image[size_t(y * width + x)] = pixeli { 30000, 30000, 30000, 0 };
            // In the first pass fringe is 0, so this loop does not run and the six columns keep
            // the backing colour.
            for (int x = 60; x < 66 && fringe; ++x)
                image[size_t(y * width + x)] = pixeli { 30000, 30000, 33000, 0 };
        }
        results[fringe] = key;
        EXPECT_EQ(select_fg_histogram(image.data(), width, height, &results[fringe], false), 1);
        expectOrderedShells(results[fringe]);
    }
    int widened = 0;
    for (int k = 0; k < 66; ++k)
        widened += results[1].l_out[k] > results[0].l_out[k];
    EXPECT_GT(widened, 0);
}

TEST(SelectForeground, GridStepsVisitEveryNthPixel)
{
    // With steps of 2 only the even columns of the even rows are seen: a
    // subject there is found, one on the odd pixels is not.
    const fixcoef key = selectedOn(kBlue);
    const int width = 64, height = 64;
    for (int offset : { 0, 1 }) {
        SCOPED_TRACE(offset);
        std::vector<pixeli> image(size_t(width * height), kBlue);
        // Sets every second pixel of every second row in the left half. Offset 0 puts them on the
        // sampled grid, offset 1 between its points.
        for (int y = offset; y < height; y += 2)
            for (int x = offset; x < width / 2; x += 2)
                image[size_t(y * width + x)] = pixeli { 30000, 30000, 30000, 0 };
        fixcoef record = key;
        EXPECT_EQ(histogram_proc(&kBlue, image.data(), width, height, &record, false, true, 0, 0, false, false, 2, 2),
            offset == 0 ? 1 : 0);
        // The record must change exactly when the subject is seen, so offset 1 has to leave it as
        // it was.
        EXPECT_EQ(sameRecord(record, key), offset == 1);
    }
}

} // namespace
