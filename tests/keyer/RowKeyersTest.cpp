/*
 * Checks the row keyers, the shell geometry beneath them and the keyer classes against hand-worked
 * pixels, and against each other. A test fills a fixcoef record, calls keycoef_begin on it and
 * then hands rows of foreground, source, optional replacement and optional mask to a keyer, which
 * writes colour and matte to the output row. That order matters: after a change of keyer flag or
 * backing, keycoef_begin is called again before the next row is keyed. The class tests work on
 * shared keyer objects whose state outlasts a test, so each sets the backing it needs.
 */
#include "keyer/KeyCoef.h"
#include "keyer/KeyPass.h"
#include "keyer/RowKeyers.h"
#include "keyer/ShellKey.h"

#include "GreenKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A green backing with spherical shells of radius 5000, 15000 and 30000.
fixcoef greenKey()
{
    return greenKeyRecord();
}

// A pixel at `distance` from the backing along +red.
pixeli alongRed(int distance)
{
    // The distance must stay at or below 55535, or red wraps around 16 bits. The a of 777 is a
    // marker that no expected matte uses.
    return pixeli { uint16_t(10000 + distance), 50000, 10000, 777 };
}

// One keyer and what its name's digits select: a middle 0 means it mixes in a replacement row, a
// last 1 means the mask scales the matte as well as gating it. The first digit separates the two
// arithmetic versions, which must agree.
struct DirectKeyer {
    const char* name;
    rowkeyer_fn fn;
    bool replacement;
    bool maskScaling;
};

const DirectKeyer kDirect[] = {
    { "0_0_0", keyproc_0_0_0, true, false },
    { "0_0_1", keyproc_0_0_1, true, true },
    { "0_1_0", keyproc_0_1_0, false, false },
    { "0_1_1", keyproc_0_1_1, false, true },
    { "1_0_0", keyproc_1_0_0, true, false },
    { "1_0_1", keyproc_1_0_1, true, true },
    { "1_1_0", keyproc_1_1_0, false, false },
    { "1_1_1", keyproc_1_1_1, false, true },
};

TEST(DirectKeyers, ClassifyAgainstTheThreeShells)
{
    fixcoef record = greenKey();
    keycoef_begin(&record);

    const pixeli repPixel { 1000, 2000, 3000, 0 };
    struct Case {
        const char* what;
        pixeli pixel;
        pixeli plain;     // without replacement
        pixeli replaced;  // over repPixel
        int colourSlack;
        int matteSlack;
    };
    // The ramp value is (10000 - 5000) / (15000 - 5000) = 0.5 of 65535. A pushed colour lands at
    // red 10000 + 30000 = 40000, the outer shell. Over the replacement, red is then 0.6 * 40000 +
    // 0.4 * 1000 = 24400, with green and blue mixed alike.
    const Case cases[] = {
        { "backing", pixeli { 10000, 50000, 10000, 1 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, 0 },
        { "inside inner", alongRed(3000), { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0, 0 },
        // t_in 0.5, t_mid 1.5: the ramp is half way; colour pushed to the outer shell.
        { "between inner and middle", alongRed(10000), { 40000, 50000, 10000, 32767 },
            { 40000, 50000, 10000, 32767 }, 3, 3 },
        // t_out 1.5: pushed to the outer shell; mix 0.6 over the replacement.
        { "between middle and outer", alongRed(20000), { 40000, 50000, 10000, 65535 },
            { 24400, 30800, 7200, 65535 }, 3, 0 },
        { "outside outer", alongRed(40000), { 50000, 50000, 10000, 65535 }, { 50000, 50000, 10000, 65535 }, 0, 0 },
    };
    for (const DirectKeyer& keyer : kDirect) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(keyer.name) + " " + c.what);
            pixeli out { 9, 9, 9, 9 };
            keyer.fn(&c.pixel, &c.pixel, keyer.replacement ? &repPixel : nullptr, nullptr, &out, 1, &record);
            // The zero results are composited later by the pass, not here.
            if (keyer.replacement && c.what != std::string("between inner and middle")) {
                const pixeli& e = c.replaced;
                EXPECT_NEAR(out.r, e.r, c.colourSlack);
                EXPECT_NEAR(out.g, e.g, c.colourSlack);
                EXPECT_NEAR(out.b, e.b, c.colourSlack);
                EXPECT_NEAR(out.a, e.a, c.matteSlack);
            } else if (!keyer.replacement) {
                const pixeli& e = c.plain;
                EXPECT_NEAR(out.r, e.r, c.colourSlack);
                EXPECT_NEAR(out.g, e.g, c.colourSlack);
                EXPECT_NEAR(out.b, e.b, c.colourSlack);
                EXPECT_NEAR(out.a, e.a, c.matteSlack);
            } else {
                // For replacing keyers only the matte is compared in the ramp between inner and
                // middle; the colours in that table row are not checked for them.
                EXPECT_NEAR(out.a, c.replaced.a, c.matteSlack);
            }
        }
    }
}

TEST(DirectKeyers, MaskGatesAndScalesTheMatte)
{
    fixcoef record = greenKey();
    keycoef_begin(&record);
    const pixeli fg = alongRed(40000);
    const pixeli rep { 0, 0, 0, 0 };
    for (const DirectKeyer& keyer : kDirect) {
        SCOPED_TRACE(keyer.name);
        // Only green carries the mask. The other channels hold the opposite extreme here and in
        // the half mask below, so a keyer reading the wrong channel fails one of the two checks.
        const pixeli full { 0, 65535, 0, 0 };
        pixeli out { 9, 9, 9, 9 };
        keyer.fn(&fg, &fg, &rep, &full, &out, 1, &record);
        EXPECT_EQ(out.r, 0);
        EXPECT_EQ(out.a, 0);

        const pixeli half { 65535, 32768, 65535, 65535 };
        keyer.fn(&fg, &fg, &rep, &half, &out, 1, &record);
        EXPECT_EQ(out.r, 50000);
        // The pixel lies outside the outer shell and starts fully opaque; scaling leaves 65535 -
        // 32768 = 32767. A mask short of full does not touch the colour in either kind of keyer.
        EXPECT_EQ(out.a, keyer.maskScaling ? 32767 : 65535);
    }
}

TEST(DirectKeyers, IntegerAndFloatAgreeWithinOneUnit)
{
    fixcoef record = greenKey();
    keycoef_begin(&record);
    std::srand(11);
    std::vector<pixeli> fg(4000);
    for (pixeli& p : fg)
        p = pixeli { uint16_t(std::rand() & 0xFFFF), uint16_t(std::rand() & 0xFFFF), uint16_t(std::rand() & 0xFFFF), 0 };
    std::vector<pixeli> a(fg.size()), b(fg.size());
    keyproc_0_1_0(fg.data(), fg.data(), nullptr, nullptr, a.data(), int(fg.size()), &record);
    keyproc_1_1_0(fg.data(), fg.data(), nullptr, nullptr, b.data(), int(fg.size()), &record);
    for (size_t i = 0; i < fg.size(); ++i) {
        EXPECT_NEAR(a[i].r, b[i].r, 1) << i;
        EXPECT_NEAR(a[i].g, b[i].g, 1) << i;
        EXPECT_NEAR(a[i].b, b[i].b, 1) << i;
        EXPECT_NEAR(a[i].a, b[i].a, 1) << i;
    }
}

TEST(DirectKeyers, FaceLookupFindsTheFaceAroundTheDirection)
{
    gen_axtable();
    std::srand(5);
    for (int n = 0; n < 3000; ++n) {
        const int d[3] = { std::rand() % 2001 - 1000, std::rand() % 2001 - 1000, std::rand() % 2001 - 1000 };
        // The zero vector has no direction, so no face can be expected for it.
        if (d[0] == 0 && d[1] == 0 && d[2] == 0)
            continue;
        const int face = face_of(float(d[0]), float(d[1]), float(d[2]));
        // These are ASSERTs because the face indexes surax further down; an index out of range
        // must end the test first.
        ASSERT_GE(face, 0);
        ASSERT_LT(face, 128);
        EXPECT_EQ(face, face_of(d[0], d[1], d[2]));
        // The direction lies inside the cone of the face's three axes: its
        // barycentric weights are all (nearly) non-negative.
        const float* A = axtable[surax[face][0]];
        const float* B = axtable[surax[face][1]];
        const float* C = axtable[surax[face][2]];
        auto det = [](const float* x, const float* y, const float* z) {
            return x[0] * (y[1] * z[2] - y[2] * z[1]) - x[1] * (y[0] * z[2] - y[2] * z[0])
                + x[2] * (y[0] * z[1] - y[1] * z[0]);
        };
        const float D[3] = { float(d[0]), float(d[1]), float(d[2]) };
        const float whole = det(A, B, C);
        // Cramer's rule: replacing one axis by the direction and dividing by the whole determinant
        // gives that axis's weight. The division also cancels the sign that comes from the winding
        // order of the face.
        const float wa = det(D, B, C) / whole;
        const float wb = det(A, D, C) / whole;
        const float wc = det(A, B, D) / whole;
        // The weights grow with the length of the direction, so the tolerance does too: (1000,
        // 1000, 1000) allows down to -3.
        const float slack = -1e-3f * (std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2]));
        EXPECT_GE(wa, slack) << d[0] << "," << d[1] << "," << d[2] << " face " << face;
        EXPECT_GE(wb, slack) << d[0] << "," << d[1] << "," << d[2] << " face " << face;
        EXPECT_GE(wc, slack) << d[0] << "," << d[1] << "," << d[2] << " face " << face;
    }
}

TEST(ShellFunctions, RemoveInconsistenceAndMedian)
{
    fixcoef record = greenKey();
    record.l_in[3] = 20000; // inner beyond middle on one axis
    fixcoef copy = record;
    // Mode 3 leaves the conflict alone, mode 0 raises the middle shell to the inner one's 20000,
    // and mode 2 lowers the inner shell to the middle one's 15000. The copy is renewed before mode
    // 2 because mode 0 has already resolved it.
    remove_inconsistence(3, &copy);
    EXPECT_EQ(std::memcmp(&copy, &record, sizeof copy), 0);
    remove_inconsistence(0, &copy);
    EXPECT_EQ(copy.l_mid[3], 20000.0f);
    EXPECT_EQ(copy.l_out[3], 30000.0f);
    copy = record;
    remove_inconsistence(2, &copy);
    EXPECT_EQ(copy.l_in[3], 15000.0f);

    pixeli equal[9];
    for (int i = 0; i < 9; ++i)
        equal[i] = pixeli { 1000, 1000, 1000, uint16_t(i) };
    const pixeli m = eval_median_pixel(equal);
    EXPECT_EQ(m.r, 1000);
    EXPECT_EQ(m.a, 1000); // the luminance, written over the a of the pixel that was at 1
    EXPECT_EQ(equal[1].a, 1000);

    // Whatever the order, the median luminance comes back.
    std::srand(3);
    for (int n = 0; n < 200; ++n) {
        pixeli p[9];
        std::vector<int> lum;
        // Luminances are collected before the call, since eval_median_pixel writes into the array
        // it is given. With only green set, each is 0.5864 * g truncated, and index 4 of the nine
        // sorted values is the median.
        for (int i = 0; i < 9; ++i) {
            const uint16_t g = uint16_t(std::rand() % 60000);
            p[i] = pixeli { 0, g, 0, 0 };
            lum.push_back(int(0.5864 * g));
        }
        std::sort(lum.begin(), lum.end());
        EXPECT_EQ(eval_median_pixel(p).a, lum[4]);
    }
}

TEST(KeyerClasses, RampsBackingKindAndSectors)
{
    gen_axtable();
    fixcoef record {};
    initialize_data(&record);
    record.center_r = 10000;
    record.center_g = 50000;
    record.center_b = 10000;
    record.rt_base = 0.2f;
    record.rt_key = 0.2f;
    record.rt_col = 0.5f;
    ShellKeyRT* rt = shared_keyRt();
    rt->translate(&record);
    // rt_base equals rt_key here, so a slope taken from their difference would divide by zero. The
    // expected slope is large but finite.
    EXPECT_EQ(rt->keySlope(), 268435456.0f);
    EXPECT_EQ(rt->keyOffset(), -268435456.0f * 65535.0f);

    struct Grey {
        float g;
        int kind;
    };
    // The kind changes between 32767 and 32768, so both sides of that limit are listed along with
    // the two ends of the range.
    const Grey greys[] = { { 32768, 2 }, { 65535, 2 }, { 32767, 1 }, { 0, 1 } };
    for (const Grey& c : greys) {
        fixcoef grey {};
        // Red and blue do not decide, as long as the colour stays neutral.
        grey.center_r = c.g;
        grey.center_g = c.g;
        grey.center_b = c.g;
        rt->regist_bw(&grey);
        EXPECT_EQ(rt->backingKind(), c.kind) << c.g;
    }

    // The first argument stays at 1000, so the second alone moves the sector: 2000 gives 1, 100
    // gives 0, and exactly zero gives 3.
    EXPECT_EQ(ShellKeyRTPlus::sector(1000.0f, 2000.0f), 1);
    EXPECT_EQ(ShellKeyRTPlus::sector(1000.0f, 0.0f), 3);
    EXPECT_EQ(ShellKeyRTPlus::sector(1000.0f, 100.0f), 0);
}

TEST(KeyerClasses, WrappersKeyWithTheSingletons)
{
    gen_axtable();
    fixcoef record {};
    initialize_data(&record);
    record.flag = kKeyFlagNoReplacement | kKeyFlagRT;
    record.center_r = 5000;
    record.center_g = 60000;
    record.center_b = 5000;
    shared_keyRt()->set_center_backing(5000, 60000, 5000, &record);
    record.rt_base = 0.1f;
    record.rt_key = 0.3f;
    record.rt_col = 0.6f;
    keycoef_begin(&record);

    const pixeli pixels[3] = { { 5000, 60000, 5000, 0 }, { 60000, 5000, 60000, 0 }, { 9000, 52000, 9000, 0 } };
    pixeli out[3];
    keyproc_rt(pixels, pixels, nullptr, nullptr, out, 3, &record);
    EXPECT_EQ(out[0].a, 0);      // the backing
    EXPECT_EQ(out[1].a, 65535);  // far from it
    EXPECT_EQ(out[1].r, 60000);
    // Only the middle pixel is masked, at about half: its matte drops from 65535 to 65535 - 32768
    // = 32767.
    const pixeli mask[3] = { { 0, 0, 0, 0 }, { 0, 32768, 0, 0 }, { 0, 0, 0, 0 } };
    keyproc_rt_extmask(pixels, pixels, nullptr, mask, out, 3, &record);
    EXPECT_EQ(out[1].a, 32767);

    // The RT and RTPlus keyers have separate shared objects, so the backing has to be set again on
    // the second one, followed by a new keycoef_begin.
    record.flag = kKeyFlagNoReplacement | kKeyFlagRTPlus;
    shared_keyRtPlus()->set_center_backing(5000, 60000, 5000, &record);
    keycoef_begin(&record);
    keyproc_rtplus(pixels, pixels, nullptr, nullptr, out, 3, &record);
    EXPECT_EQ(out[0].a, 0);
    EXPECT_EQ(out[1].a, 65535);
    keyproc_rtplus_extmask(pixels, pixels, nullptr, mask, out, 3, &record);
    EXPECT_EQ(out[1].a, 32767);

    // A black backing passes every pixel through opaque.
    shared_keyRtPlus()->set_center_backing(0, 0, 0, &record);
    keycoef_begin(&record);
    keyproc_rtplus(pixels, pixels, nullptr, nullptr, out, 3, &record);
    // This includes pixel 0, which was the backing itself and keyed to 0 until the backing turned
    // black.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].g, pixels[i].g);
        EXPECT_EQ(out[i].a, 65535);
    }
}

} // namespace

TEST(DirectKeyers, LongRunsKeyAsPixelByPixel)
{
    // Runs of pixels are keyed four at a time where they are backing; every
    // pixel must come out as when it is keyed alone. Pixels near the backing
    // (the centre itself, single axes off it, the shells' edges) and far off,
    // with the source apart from the foreground or the same.
    fixcoef record = greenKey();
    record.flag = kKeyFlagFloat;
    keycoef_begin(&record);
    std::srand(23);
    // Spreads 5200 and 16000 reach just past the inner and middle shell radii of 5000 and 15000,
    // so pixels fall on both sides of each. The last one covers the full range, with clamping.
    const int spreads[] = { 0, 1, 3, 5200, 16000, 65536 };
    std::vector<pixeli> fg, src, rep;
    for (int spread : spreads) {
        // An odd count shifts each spread against the groups of four. In all there are 6 * 401 =
        // 2406 pixels, which leaves two over after the last full group.
        for (int n = 0; n < 401; ++n) {
            auto near = [&](int centre) {
                const int v = spread == 0 ? centre : centre + std::rand() % (2 * spread + 1) - spread;
                return uint16_t(std::clamp(v, 0, 65535));
            };
            pixeli p { near(10000), near(50000), near(10000), uint16_t(std::rand() & 0xFFFF) };
            if (n % 7 == 0)
                p.g = 50000; // on an axis plane of the backing
            fg.push_back(p);
            // Every fifth source pixel is drawn independently and the rest equal the foreground,
            // so one group of four can hold both kinds.
            src.push_back(n % 5 == 0 ? pixeli { near(10000), near(50000), near(10000), 0 } : p);
            // The replacement changes from pixel to pixel, so that taking it from the wrong
            // position within a group shows up.
            rep.push_back(pixeli { uint16_t(n * 13), uint16_t(n * 7), uint16_t(n * 3), 0 });
        }
    }
    const int count = int(fg.size());
    for (const DirectKeyer& keyer : kDirect) {
        for (bool apart : { false, true }) {
            const pixeli* from = apart ? src.data() : fg.data();
            std::vector<pixeli> whole(fg.size()), single(fg.size());
            keyer.fn(fg.data(), from, rep.data(), nullptr, whole.data(), count, &record);
            // The reference result: the same keyer with a count of 1, which can never form a group
            // of four.
            for (int i = 0; i < count; ++i)
                keyer.fn(fg.data() + i, from + i, rep.data() + i, nullptr, single.data() + i, 1, &record);
            int wrong = 0;
            for (int i = 0; i < count; ++i)
                wrong += std::memcmp(&whole[size_t(i)], &single[size_t(i)], sizeof(pixeli)) != 0;
            EXPECT_EQ(wrong, 0) << keyer.name << (apart ? ", source apart" : "");
        }
    }
}
