/*
 * Drives keying passes over small frames and checks both the state a record carries and the pixels
 * that come out. keycoef_begin turns the record's flags and shells into a row keyer and plane
 * sets, doKeyProc keys a frame with them, and keycoef_finish ends the use of the record. A record
 * has to go through keycoef_begin before its first pass and can then serve several, with other
 * margins or another background. Many checks compare two outputs byte for byte instead of fixing
 * pixel values. The allocator in key_def_cb is shared by the whole program, so the test that swaps
 * it puts it back.
 */
#include "keyer/KeyCoef.h"
#include "keyer/KeyPass.h"
#include "keyer/RowKeyers.h"

#include "GreenKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The tests below rely on this record having its backing at (10000, 50000, 10000) and its outer
// shell 30000 away from it in every direction.
fixcoef greenKey(int32_t flag)
{
    return greenKeyRecord(flag);
}

// A frame of backing, spill and foreground pixels.
std::vector<pixeli> frame(int width, int height)
{
    std::vector<pixeli> fg;
    // Seeding on each call makes two frames of the same size identical.
    std::srand(17);
    for (int i = 0; i < width * height; ++i) {
        // Every fourth pixel, from index 0, is exactly the backing colour, which the replacement
        // test counts on. The next one is about 20100 away from it, inside the outer shell radius
        // of 30000.
        switch (i % 4) {
        case 0:
            fg.push_back(pixeli { 10000, 50000, 10000, 0 });
            break;
        case 1:
            fg.push_back(pixeli { 30000, 50000, 12000, 0 });
            break;
        default:
            fg.push_back(pixeli { uint16_t(std::rand() & 0xFFFF), uint16_t(std::rand() & 0xFFFF),
                uint16_t(std::rand() & 0xFFFF), 0 });
        }
    }
    return fg;
}

// Channels differ by 100 and rise with the index, so in these small frames each pixel is unique,
// and one copied from the wrong place or without its alpha is noticed.
std::vector<pixeli> background(int width, int height)
{
    std::vector<pixeli> bg;
    for (int i = 0; i < width * height; ++i)
        bg.push_back(pixeli { uint16_t(100 + i), uint16_t(200 + i), uint16_t(300 + i), uint16_t(400 + i) });
    return bg;
}

TEST(KeyPass, FlagsChooseTheRowKeyer)
{
    struct Case {
        int32_t flag;
        rowkeyer_fn keyer;
    };
    const Case cases[] = {
        { kKeyFlagRT | kKeyFlagRTPlus, keyproc_rtplus },
        { kKeyFlagRT | kKeyFlagRTPlus | kKeyFlagExternalMask, keyproc_rtplus_extmask },
        { kKeyFlagRT, keyproc_rt },
        { kKeyFlagRT | kKeyFlagExternalMask, keyproc_rt_extmask },
        { 0, keyproc_0_0_0 },
        { kKeyFlagExternalMask, keyproc_0_0_1 },
        { kKeyFlagNoReplacement, keyproc_0_1_0 },
        { kKeyFlagFloat, keyproc_1_0_0 },
        { kKeyFlagFloat | kKeyFlagNoReplacement, keyproc_1_1_0 },
        { kKeyFlagFloat | kKeyFlagNoReplacement | kKeyFlagExternalMask, keyproc_1_1_1 },
    };
    for (const Case& c : cases) {
        fixcoef record = greenKey(c.flag);
        // Leftover values in the slots must not survive: keycoef_begin replaces the first with its
        // own choice and clears the other two. The row keyer slot is a number that row_keyer_for
        // turns into a function, not an address.
        record.row_keyer = 0x7777;
        record.row_keyer8 = 0x1234;
        record.pass_keyer = 0x5678;
        EXPECT_EQ(keycoef_begin(&record), 1);
        EXPECT_EQ(row_keyer_for(record.row_keyer), c.keyer) << std::hex << c.flag;
        EXPECT_EQ(record.row_keyer8, 0);
        EXPECT_EQ(record.pass_keyer, 0);
        EXPECT_EQ(keycoef_finish(&record), 1);
        EXPECT_EQ(record.pass_keyer, 0);
    }
}

TEST(KeyPass, PlaneSetsFollowTheShellBits)
{
    fixcoef all = greenKey(kKeyFlagAllMiddle);
    // With this bit the inner and outer plane sets both become byte copies of the middle one.
    keycoef_begin(&all);
    EXPECT_EQ(std::memcmp(all.pl_in, all.pl_mid, sizeof all.pl_in), 0);
    EXPECT_EQ(std::memcmp(all.pl_out, all.pl_mid, sizeof all.pl_in), 0);
    EXPECT_EQ(std::memcmp(all.a_in, all.a_out, sizeof all.a_in), 0);

    // Here it is the outer set that takes the middle planes, while the inner set keeps its own.
    fixcoef inner = greenKey(kKeyFlagInnerMiddle);
    keycoef_begin(&inner);
    EXPECT_EQ(std::memcmp(inner.pl_out, inner.pl_mid, sizeof inner.pl_in), 0);
    EXPECT_NE(std::memcmp(inner.pl_in, inner.pl_mid, sizeof inner.pl_in), 0);

    // Every plane passes through its face's three shell points.
    fixcoef plain = greenKey(0);
    keycoef_begin(&plain);
    for (int f = 0; f < 128; ++f) {
        const fixplane& pl = plain.pl_out[f];
        for (int v = 0; v < 3; ++v) {
            const float* ax = axtable[surax[f][v]];
            // A shell point is the backing plus radius times direction: (1, 0, 0) gives (40000,
            // 50000, 10000). Points are not clamped to the 16-bit range, so (0, 1, 0) gives a
            // green of 80000.
            const float p[3] = { 10000 + 30000 * ax[0], 50000 + 30000 * ax[1], 10000 + 30000 * ax[2] };
            const float len = std::sqrt(pl.k * pl.k + pl.l * pl.l + pl.m * pl.m);
            // Dividing by the normal's length turns the plane equation into a distance in colour
            // units, so the tolerance is one 16-bit step whatever the scale of k, l and m.
            EXPECT_NEAR((pl.k * p[0] + pl.l * p[1] + pl.m * p[2] + pl.n) / len, 0.0f, 1.0f) << f;
        }
        // b is the normal's product with the backing colour.
        EXPECT_FLOAT_EQ(plain.b_out[f], pl.k * 10000 + pl.l * 50000 + pl.m * 10000) << f;
    }
    EXPECT_EQ(plain.pass_center[1], 50000.0f);
}

// The keyer is chosen from the flag in keycoef_begin, before it is known whether a mask will come.
// A null mask must therefore give the unmasked result without changing the flag or the chosen
// keyer, so that the same record still works for a later pass with a mask.
TEST(KeyPass, MaskBitWithoutMaskKeysUnmaskedAndStaysSet)
{
    const int w = 16, h = 8;
    const auto fg = frame(w, h);
    fixcoef masked = greenKey(kKeyFlagFloat | kKeyFlagNoReplacement | kKeyFlagExternalMask);
    fixcoef plain = greenKey(kKeyFlagFloat | kKeyFlagNoReplacement);
    keycoef_begin(&masked);
    keycoef_begin(&plain);
    std::vector<pixeli> a(fg.size()), b(fg.size());
    doKeyProc(fg.data(), a.data(), nullptr, nullptr, w, h, &masked, nullptr);
    doKeyProc(fg.data(), b.data(), nullptr, nullptr, w, h, &plain, nullptr);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(pixeli)), 0);
    EXPECT_TRUE(masked.flag & kKeyFlagExternalMask);
    EXPECT_EQ(row_keyer_for(masked.row_keyer), keyproc_1_1_1);
}

TEST(KeyPass, MarginsKeyOnlyTheInnerRectangle)
{
    const int w = 10, h = 10;
    const auto fg = frame(w, h);
    const auto bg = background(w, h);
    fixcoef record = greenKey(kKeyFlagFloat | kKeyFlagNoReplacement);
    keycoef_begin(&record);
    std::vector<pixeli> whole(fg.size());
    doKeyProc(fg.data(), whole.data(), bg.data(), nullptr, w, h, &record, nullptr);

    // Left, right, top, bottom: on 10 by 10 pixels this keys columns 2 to 6 and rows 1 to 5. The
    // 25 pixels inside match the full pass, and those outside are the background with its alpha.
    const keymargins margins { 2, 3, 1, 4 };
    std::vector<pixeli> out(fg.size(), pixeli { 1, 1, 1, 1 });
    doKeyProc(fg.data(), out.data(), bg.data(), nullptr, w, h, &record, &margins);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y * w + x);
            const bool keyed = y >= 1 && y <= 5 && x >= 2 && x <= 6;
            const pixeli& expected = keyed ? whole[i] : bg[i];
            EXPECT_EQ(std::memcmp(&out[i], &expected, sizeof(pixeli)), 0) << x << "," << y;
        }
    }

    // Zero margins key the whole frame in one run.
    const keymargins none { 0, 0, 0, 0 };
    std::vector<pixeli> again(fg.size());
    doKeyProc(fg.data(), again.data(), bg.data(), nullptr, w, h, &record, &none);
    EXPECT_EQ(std::memcmp(again.data(), whole.data(), whole.size() * sizeof(pixeli)), 0);

    // Margins that leave nothing, or negative ones, never key outside the frame.
    const keymargins wide { 6, 6, -3, 20 };
    doKeyProc(fg.data(), out.data(), bg.data(), nullptr, w, h, &record, &wide);
    EXPECT_EQ(std::memcmp(out.data(), bg.data(), bg.size() * sizeof(pixeli)), 0);
}

TEST(KeyPass, OnePixelAndPassThrough)
{
    fixcoef record = greenKey(kKeyFlagFloat | kKeyFlagNoReplacement | kKeyFlagGrain);
    record.grain_level = 3;
    keycoef_begin(&record);
    // This red is 40000 from the backing, beyond the outer shell, so the pixel stays and its alpha
    // becomes 65535, not the 3 it came with. A single pixel also gives the grain step no
    // neighbours.
    const pixeli fg { 50000, 50000, 10000, 3 };
    pixeli out { 1, 1, 1, 1 };
    doKeyProc(&fg, &out, nullptr, nullptr, 1, 1, &record, nullptr);
    EXPECT_EQ(out.r, 50000);
    EXPECT_EQ(out.a, 65535);

    // Set after keycoef_begin and without calling it again, so doKeyProc has to read this bit from
    // the flag itself. A backing pixel, which would otherwise be keyed out, now keeps its green
    // and gets full alpha.
    record.flag |= kKeyFlagPassThrough;
    const pixeli backing { 10000, 50000, 10000, 3 };
    doKeyProc(&backing, &out, nullptr, nullptr, 1, 1, &record, nullptr);
    EXPECT_EQ(out.g, 50000);
    EXPECT_EQ(out.a, 65535);
}

TEST(KeyPass, StaleSlotsKeyIdentically)
{
    const int w = 12, h = 9;
    const auto fg = frame(w, h);
    const auto bg = background(w, h);
    for (int32_t flag : { kKeyFlagFloat | kKeyFlagNoReplacement, 0, kKeyFlagRT | kKeyFlagNoReplacement,
             kKeyFlagRTPlus | kKeyFlagFixedReplacement }) {
        SCOPED_TRACE(flag);
        fixcoef fresh = greenKey(flag);
        // Copied before either record is begun, so the two differ only in the five slots
        // overwritten next.
        fixcoef stored = fresh;
        stored.row_keyer = int32_t(0xDEADBEEF);
        stored.row_keyer8 = 0x41414141;
        stored.pass_keyer = 0x12345678;
        // Without the mask-shapes flag these two values must be ignored, whatever they hold.
        stored.mask_shapes = int32_t(0xCAFEBABE);
        stored.mask_shapes2 = 0x1;
        std::vector<pixeli> a(fg.size()), b(fg.size());
        keycoef_begin(&fresh);
        doKeyProc(fg.data(), a.data(), bg.data(), nullptr, w, h, &fresh, nullptr);
        keycoef_finish(&fresh);
        keycoef_begin(&stored);
        doKeyProc(fg.data(), b.data(), bg.data(), nullptr, w, h, &stored, nullptr);
        keycoef_finish(&stored);
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(pixeli)), 0);
    }
}

void* failingAllocate(size_t)
{
    return nullptr;
}

TEST(KeyPass, PassesThatCannotRunLeaveTheOutputAlone)
{
    const int w = 8, h = 8;
    const auto fg = frame(w, h);
    const auto bg = background(w, h);
    const std::vector<pixeli> untouched(fg.size(), pixeli { 7, 7, 7, 7 });

    // Mask shapes are asked for but none can be attached.
    fixcoef shapes = greenKey(kKeyFlagFloat | kKeyFlagNoReplacement | kKeyFlagMaskShapes);
    // A nonzero value must not be taken for the address of shapes. The pass gives up before it
    // writes a single output pixel.
    shapes.mask_shapes = 0x10203040;
    keycoef_begin(&shapes);
    std::vector<pixeli> out = untouched;
    doKeyProc(fg.data(), out.data(), bg.data(), nullptr, w, h, &shapes, nullptr);
    EXPECT_EQ(std::memcmp(out.data(), untouched.data(), out.size() * sizeof(pixeli)), 0);

    // No buffer for the replacement map or the grain copy.
    const key_callbacks saved = key_def_cb;
    key_def_cb.allocate = failingAllocate;
    // The first two flag sets need a replacement map and the third needs the grain copy, so each
    // reaches an allocation that fails.
    for (int32_t flag : { int32_t(kKeyFlagFloat), kKeyFlagFloat | kKeyFlagFixedReplacement,
             kKeyFlagFloat | kKeyFlagNoReplacement | kKeyFlagGrain }) {
        SCOPED_TRACE(flag);
        fixcoef record = greenKey(flag);
        record.grain_level = 2;
        keycoef_begin(&record);
        doKeyProc(fg.data(), out.data(), bg.data(), nullptr, w, h, &record, nullptr);
        EXPECT_EQ(std::memcmp(out.data(), untouched.data(), out.size() * sizeof(pixeli)), 0);
    }
    key_def_cb = saved;
}

TEST(KeyPass, ReplacementFillsTheBackingPixels)
{
    const int w = 8, h = 4;
    const auto fg = frame(w, h);

    // Without a background the replacement is black.
    fixcoef record = greenKey(kKeyFlagFloat);
    keycoef_begin(&record);
    std::vector<pixeli> out(fg.size());
    doKeyProc(fg.data(), out.data(), nullptr, nullptr, w, h, &record, nullptr);
    // Steps through indices 0, 4, 8 and so on, where frame puts the exact backing colour.
    for (size_t i = 0; i < out.size(); i += 4) {
        EXPECT_EQ(out[i].a, 0);
        EXPECT_EQ(out[i].r, 0);
        EXPECT_EQ(out[i].g, 0);
        EXPECT_EQ(out[i].b, 0);
    }

    // A fixed colour shows through the backing.
    fixcoef fixed = greenKey(kKeyFlagFloat | kKeyFlagFixedReplacement);
    fixed.trans = pixeli { 0x7fff, 0x1000, 0x2000, 0 };
    keycoef_begin(&fixed);
    doKeyProc(fg.data(), out.data(), nullptr, nullptr, w, h, &fixed, nullptr);
    EXPECT_EQ(out[0].r, 0x7fff);
    EXPECT_EQ(out[0].g, 0x1000);
    EXPECT_EQ(out[0].b, 0x2000);
    EXPECT_EQ(out[0].a, 0);

    // Over a background, the backing shows its defocused colour.
    std::vector<pixeli> bg(fg.size(), pixeli { 3000, 4000, 5000, 0 });
    // Uses the record begun for the black case again, since the background belongs to the pass and
    // not to the record. Defocusing a uniform background leaves its colour as it was, so the
    // tolerances of 30 and 50, one percent of each value, only have to cover rounding.
    doKeyProc(fg.data(), out.data(), bg.data(), nullptr, w, h, &record, nullptr);
    EXPECT_NEAR(out[0].r, 3000, 30);
    EXPECT_NEAR(out[0].b, 5000, 50);
}

} // namespace
