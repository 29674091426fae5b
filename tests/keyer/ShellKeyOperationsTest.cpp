// The keyer classes' single-pixel keying forms (float and 16-bit), the
// status picture, blending two keys' radii, slider tuning from a remembered
// shape, the hexagon's halves, the alternative colour matrix and the height
// field's edge flags.

#include "keyer/Hexagon.h"
#include "keyer/KeyCoef.h"
#include "keyer/ShellKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const pixeli kGreen { 10000, 50000, 10000, 0 };
const pixeli kTrans { 30000, 30000, 30000, 0 };

// The chroma frame of a backing colour, worked out in double: the side row
// (across the backing's hue) and the away row (away from it), both applied
// to 16-bit channels, and the backing's chroma magnitude d.
struct Frame {
    double side[3];
    double away[3];
    double d;
};

Frame frameOf(pixeli backing)
{
    const double r = backing.r / 65535.0, g = backing.g / 65535.0, b = backing.b / 65535.0;
    const double u = -0.8164966 * r + 0.4082483 * g + 0.4082483 * b;
    const double v = -0.7071068 * g + 0.7071068 * b;
    Frame f;
    f.d = std::sqrt(u * u + v * v);
    const double cu = -u / f.d, cv = -v / f.d;
    f.side[0] = -0.8164966 * cv;
    f.side[1] = 0.4082483 * cv + 0.7071068 * cu;
    f.side[2] = 0.4082483 * cv - 0.7071068 * cu;
    f.away[0] = -0.8164966 * cu;
    f.away[1] = 0.4082483 * cu - 0.7071068 * cv;
    f.away[2] = 0.4082483 * cu + 0.7071068 * cv;
    return f;
}

double dot(const double row[3], pixeli p) { return row[0] * p.r + row[1] * p.g + row[2] * p.b; }

// A key on the green backing that keys over `trans`, with the radii
// (0.25, 0.5, 0.75) for both classes: every RT+ sector then reduces to the
// RT ramps, matte 0 at distance 0.25 rising to 65535 at 0.5, spill change
// fading from full at 0.25 to none at 0.75.
fixcoef uniformKey()
{
    gen_axtable();
    fixcoef record {};
    initialize_data(&record);
    record.center_r = kGreen.r;
    record.center_g = kGreen.g;
    record.center_b = kGreen.b;
    record.trans = kTrans;
    record.flag = kKeyFlagNoReplacement;
    record.tol16 = 1.0f;
    record.rt_base = 0.25f;
    record.rt_key = 0.5f;
    record.rt_col = 0.75f;
    for (rtplus_entry& e : record.rtplus_shape)
        e = rtplus_entry { 0.25f, 0.5f, 0.75f };
    return record;
}

pixelf toFloat(pixeli p) { return pixelf { float(p.r), float(p.g), float(p.b), float(p.a) }; }

// A colour at `distance` (0..1 of full scale) from the green backing,
// straight away from its hue.
pixeli awayFromGreen(double distance)
{
    const double step = distance * 65535.0 / std::sqrt(6.0);
    return pixeli { uint16_t(kGreen.r + step), uint16_t(kGreen.g - 2 * step), uint16_t(kGreen.b + step), 0 };
}

struct Expected {
    bool keyed;
    double rgb[3];
    double matte;
};

double limit(double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); }

// The RT keyer on one pixel: G = away . P + 65535 d; matte from the key
// ramp, spill weight 1 at the base radius falling to 0 at the col radius.
Expected rtExpected(pixeli p)
{
    const Frame f = frameOf(kGreen);
    const double G = dot(f.away, p) + 65535.0 * f.d;
    const double keySlope = 1.0 / (0.5 - 0.25), keyOffset = -0.25 / (0.5 - 0.25);
    const double colSlope = 1.0 / (0.75 - 0.25), colOffset = -0.25 / (0.75 - 0.25);
    Expected e {};
    e.matte = limit(keySlope * G + 65535.0 * keyOffset, 0, 65535);
    const bool backing = std::abs(p.r - kGreen.r) < 1 && std::abs(p.g - kGreen.g) < 1 && std::abs(p.b - kGreen.b) < 1;
    e.keyed = !(backing || e.matte == 0);
    const double W = 65536.0 - (colSlope * G + 65535.0 * colOffset);
    const double weight = W < 0 ? 0 : (W > 65535 ? 1 : W / 65535.0);
    e.rgb[0] = p.r + (kTrans.r - double(kGreen.r)) * weight;
    e.rgb[1] = p.g + (kTrans.g - double(kGreen.g)) * weight;
    e.rgb[2] = p.b + (kTrans.b - double(kGreen.b)) * weight;
    return e;
}

// The RT+ keyer on one pixel of the uniform key: in every sector c0, c1,
// c4, c5 and c6 (and their spill twins) vanish, so matte = c7 (O + c3) and
// spill = c15 (O + c11), over 65535.
Expected rtPlusExpected(pixeli p)
{
    const Frame f = frameOf(kGreen);
    const double O = dot(f.away, p) + 65535.0 * f.d;
    Expected e {};
    e.matte = limit((65535.0 / 0.25) * (O - 0.25 * 65535.0) / 65535.0, 0, 65535);
    const double spill = limit((65535.0 / 0.5) * (O - 0.25 * 65535.0) / 65535.0, 0, 65535);
    const bool backing = std::abs(p.r - kGreen.r) < 1 && std::abs(p.g - kGreen.g) < 1 && std::abs(p.b - kGreen.b) < 1;
    e.keyed = !(backing || e.matte == 0);
    const double a = 1.0 - spill / 65535.0;
    e.rgb[0] = p.r + (kTrans.r - double(kGreen.r)) * a;
    e.rgb[1] = p.g + (kTrans.g - double(kGreen.g)) * a;
    e.rgb[2] = p.b + (kTrans.b - double(kGreen.b)) * a;
    return e;
}

struct PixelCase {
    const char* name;
    pixeli p;
};

const PixelCase kPixelCases[] = {
    { "the backing colour", kGreen },
    { "partial matte, strong spill change", awayFromGreen(0.3) },
    { "a light grey pushed past 65535", { 60000, 60000, 60000, 0 } },
    { "far from the backing, opaque and unchanged", awayFromGreen(0.9) },
};

void checkFloatForms(ShellKeyBase& key, const fixcoef& record, Expected (*expected)(pixeli))
{
    for (const PixelCase& c : kPixelCases) {
        SCOPED_TRACE(c.name);
        const Expected e = expected(c.p);
        const pixelf in = toFloat(c.p);

        pixelf raw;
        key.super_pixelproc(&in, &in, nullptr, &raw, &record);
        pixelf limited;
        key.pixelproc(&in, &in, nullptr, &limited, &record);
        pixelf status;
        key.status_pixelproc(&in, &in, nullptr, &status, &record);
        pixeli out16;
        key.pixelproc(&c.p, &c.p, nullptr, &out16, &record);

        if (!e.keyed) {
            EXPECT_EQ(raw.r, 0.0f);
            EXPECT_EQ(raw.a, 0.0f);
            EXPECT_EQ(limited.g, 0.0f);
            EXPECT_EQ(status.r, 0.0f);
            EXPECT_EQ(status.b, 0.0f);
            EXPECT_EQ(status.a, 0.0f);
            EXPECT_EQ(out16.r, 0);
            EXPECT_EQ(out16.a, 0);
            continue;
        }
        const float* rawRgb[3] = { &raw.r, &raw.g, &raw.b };
        const float* limitedRgb[3] = { &limited.r, &limited.g, &limited.b };
        const uint16_t rgb16[3] = { out16.r, out16.g, out16.b };
        for (int ch = 0; ch < 3; ++ch) {
            // The row operation on a float pixel leaves colours unlimited...
            EXPECT_NEAR(*rawRgb[ch], e.rgb[ch], 0.5) << ch;
            // ... the float pixelproc limits them to 0..65535 ...
            EXPECT_NEAR(*limitedRgb[ch], limit(e.rgb[ch], 0, 65535), 0.5) << ch;
            // ... and the 16-bit form is the same arithmetic, truncated.
            EXPECT_EQ(rgb16[ch], uint16_t(*limitedRgb[ch])) << ch;
        }
        EXPECT_NEAR(raw.a, e.matte, 0.5);
        EXPECT_EQ(limited.a, raw.a);
        EXPECT_EQ(out16.a, uint16_t(raw.a));

        // The status picture: white where opaque, blue for a partial matte.
        if (e.matte == 65535) {
            EXPECT_EQ(status.r, 65535.0f);
            EXPECT_EQ(status.g, 65535.0f);
            EXPECT_EQ(status.b, 65535.0f);
        } else {
            EXPECT_EQ(status.r, 0.0f);
            EXPECT_EQ(status.g, 0.0f);
            EXPECT_EQ(status.b, raw.a);
        }
        EXPECT_EQ(status.a, raw.a);
    }
}

TEST(ShellKeyPixelForms, RTKeysOneFloatOrSixteenBitPixel)
{
    fixcoef record = uniformKey();
    ShellKeyRT key;
    key.translate(&record);
    checkFloatForms(key, record, rtExpected);

    // The grey case is the one whose red leaves the 16-bit range.
    const pixeli grey { 60000, 60000, 60000, 0 };
    const pixelf in = toFloat(grey);
    pixelf raw;
    key.super_pixelproc(&in, &in, nullptr, &raw, &record);
    EXPECT_GT(raw.r, 65535.0f);
    EXPECT_GT(raw.a, 0.0f);
    EXPECT_LT(raw.a, 65535.0f);
}

TEST(ShellKeyPixelForms, RTPlusKeysOneFloatOrSixteenBitPixel)
{
    fixcoef record = uniformKey();
    ShellKeyRTPlus key;
    key.translate(&record);
    checkFloatForms(key, record, rtPlusExpected);
}

TEST(ShellKeyPixelForms, WorkingPixelDecidesFirstAndReplacementRow)
{
    const pixeli far = awayFromGreen(0.3);
    const pixelf farF = toFloat(far);
    const pixelf backingF = toFloat(kGreen);
    const pixeli repl { 20000, 40000, 0, 0 };
    const pixelf replF = toFloat(repl);
    ShellKeyRT rt;
    ShellKeyRTPlus rtPlus;
    ShellKeyBase* keys[] = { &rt, &rtPlus };
    for (ShellKeyBase* key : keys) {
        SCOPED_TRACE(key == &rt ? "RT" : "RT+");
        fixcoef record = uniformKey();
        key->translate(&record);

        // A working copy that is backing keys the pixel out, whatever the
        // foreground; a backing foreground is checked again after its copy.
        pixelf out;
        key->super_pixelproc(&farF, &backingF, nullptr, &out, &record);
        EXPECT_EQ(out.a, 0.0f);
        key->super_pixelproc(&backingF, &farF, nullptr, &out, &record);
        EXPECT_EQ(out.a, 0.0f);

        // Without the replacement bits the replacement pixel is keyed over.
        record.flag = 0;
        key->super_pixelproc(&farF, &farF, &replF, &out, &record);
        const Expected e = key == &rt ? rtExpected(far) : rtPlusExpected(far);
        const double weight = (e.rgb[0] - far.r) / (kTrans.r - double(kGreen.r));
        EXPECT_NEAR(out.r, far.r + (repl.r - double(kGreen.r)) * weight, 0.5);
        EXPECT_NEAR(out.g, far.g + (repl.g - double(kGreen.g)) * weight, 0.5);
        EXPECT_NEAR(out.b, far.b + (repl.b - double(kGreen.b)) * weight, 0.5);
        EXPECT_NEAR(out.a, e.matte, 0.5);
    }

    // A black backing passes the pixel through, opaque.
    fixcoef black = uniformKey();
    black.center_r = black.center_g = black.center_b = 0;
    rtPlus.translate(&black);
    pixelf out;
    rtPlus.super_pixelproc(&farF, &farF, nullptr, &out, &black);
    EXPECT_EQ(out.r, farF.r);
    EXPECT_EQ(out.g, farF.g);
    EXPECT_EQ(out.b, farF.b);
    EXPECT_EQ(out.a, 65535.0f);
}

TEST(ShellKeyTuning, WeightaveBlendsEveryRadiusOfTheClass)
{
    fixcoef a = uniformKey();
    fixcoef b = uniformKey();
    a.rt_base = 0.25f, a.rt_key = 0.5f, a.rt_col = 0.75f;
    b.rt_base = 0.5f, b.rt_key = 1.0f, b.rt_col = 1.0f;
    for (int k = 0; k < 7; ++k) {
        a.rtplus_shape[k] = rtplus_entry { 0.125f * k, 0.25f, 0.5f };
        b.rtplus_shape[k] = rtplus_entry { 0.0f, 0.75f, 0.125f * k };
    }
    struct Case {
        float x;
        float base, key, col;                   // the RT radii
        float plusBase6, plusKey, plusCol6;     // RT+ entry 6 (entry k scales with k)
    };
    // (1 - x) a + x b, with values exact in binary.
    const Case cases[] = {
        { 0.0f, 0.25f, 0.5f, 0.75f, 0.75f, 0.25f, 0.5f },
        { 1.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.75f, 0.75f },
        { 0.25f, 0.3125f, 0.625f, 0.8125f, 0.5625f, 0.375f, 0.5625f },
        { 2.0f, 0.75f, 1.5f, 1.25f, -0.75f, 1.25f, 1.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        fixcoef dst {};
        ShellKeyRT rt;
        rt.weightave(&dst, &a, &b, c.x);
        EXPECT_EQ(dst.rt_base, c.base);
        EXPECT_EQ(dst.rt_key, c.key);
        EXPECT_EQ(dst.rt_col, c.col);
        // Only the class's own radii are written.
        for (const rtplus_entry& e : dst.rtplus_shape)
            EXPECT_EQ(e.key, 0.0f);
        EXPECT_EQ(dst.center_g, 0.0f);

        fixcoef dstPlus {};
        ShellKeyRTPlus rtPlus;
        rtPlus.weightave(&dstPlus, &a, &b, c.x);
        EXPECT_EQ(dstPlus.rtplus_shape[6].base, c.plusBase6);
        EXPECT_EQ(dstPlus.rtplus_shape[6].key, c.plusKey);
        EXPECT_EQ(dstPlus.rtplus_shape[6].col, c.plusCol6);
        EXPECT_EQ(dstPlus.rtplus_shape[0].base, 0.0f);
        EXPECT_EQ(dstPlus.rtplus_shape[3].key, c.plusKey);
        EXPECT_EQ(dstPlus.rt_key, 0.0f);
    }
}

TEST(ShellKeyTuning, RTModifiesOneRadiusFromTheRememberedShape)
{
    struct Case {
        const char* name;
        void (ShellKeyBase::*modify)(float, fixcoef*);
        float value;
        float base, key, col; // from the remembered (0.125, 0.375, 0.625)
    };
    // radius = max(0, value - 0.5 + remembered); base and col then obey the
    // key, key obeys the base.
    const Case cases[] = {
        { "key up", &ShellKeyBase::modify_key, 0.75f, 0.125f, 0.625f, 0.625f },
        { "key up past col, col follows", &ShellKeyBase::modify_key, 1.0f, 0.125f, 0.875f, 0.875f },
        { "key below 0 stops at the base", &ShellKeyBase::modify_key, 0.0f, 0.125f, 0.125f, 0.625f },
        { "base up", &ShellKeyBase::modify_base, 0.75f, 0.375f, 0.375f, 0.625f },
        { "base past key stops at it", &ShellKeyBase::modify_base, 1.0f, 0.375f, 0.375f, 0.625f },
        { "base never below 0", &ShellKeyBase::modify_base, 0.25f, 0.0f, 0.375f, 0.625f },
        { "col down to key", &ShellKeyBase::modify_col, 0.25f, 0.125f, 0.375f, 0.375f },
        { "col below key stops at it", &ShellKeyBase::modify_col, 0.0f, 0.125f, 0.375f, 0.375f },
        { "col up", &ShellKeyBase::modify_col, 0.875f, 0.125f, 0.375f, 1.0f },
        { "0.5 keeps the radius", &ShellKeyBase::modify_key, 0.5f, 0.125f, 0.375f, 0.625f },
    };
    const pixeli colour = awayFromGreen(0.3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixcoef record = uniformKey();
        record.rt_base = 0.125f, record.rt_key = 0.375f, record.rt_col = 0.625f;
        ShellKeyRT key;
        key.registerTuneColor(&colour, &record);
        // The slider works from the remembered radii, not the current ones:
        // moving it twice to the same place gives the same key.
        (key.*c.modify)(c.value, &record);
        (key.*c.modify)(c.value, &record);
        EXPECT_EQ(record.rt_base, c.base);
        EXPECT_EQ(record.rt_key, c.key);
        EXPECT_EQ(record.rt_col, c.col);
    }
}

TEST(ShellKeyTuning, RTPlusModifiesEachEntryByItsWeight)
{
    // Each entry remembers its own radii.
    fixcoef record = uniformKey();
    auto shape = [](int k) { return rtplus_entry { 0.015625f * k, 0.25f + 0.03125f * k, 0.75f }; };
    for (int k = 0; k < 7; ++k)
        record.rtplus_shape[k] = shape(k);
    ShellKeyRTPlus key;
    key.translate(&record);

    // Near the backing colour only the centre weighs: entry 0 alone moves.
    const pixeli near { 11000, 51000, 11000, 0 };
    key.registerTuneColor(&near, &record);
    EXPECT_EQ(key.contribution(0), 1.0f);
    key.modify_base(0.0f, &record);
    key.modify_base(0.0f, &record);
    EXPECT_EQ(record.rtplus_shape[0].base, 0.0f); // max(0, -0.5 + 0)
    for (int k = 1; k < 7; ++k)
        EXPECT_EQ(record.rtplus_shape[k].base, shape(k).base) << k;

    // Far from it: the centre at 0.3 and two corners fully.
    fixcoef far = uniformKey();
    for (int k = 0; k < 7; ++k)
        far.rtplus_shape[k] = shape(k);
    const pixeli colour { 40000, 65535, 10000, 0 };
    key.registerTuneColor(&colour, &far);
    EXPECT_FLOAT_EQ(key.contribution(0), 0.3f);
    key.modify_key(0.75f, &far);
    key.modify_key(0.75f, &far);
    int corners = 0;
    for (int k = 0; k < 7; ++k) {
        const double w = key.contribution(k);
        EXPECT_NEAR(far.rtplus_shape[k].key, w * 0.25 + shape(k).key, 1e-6) << k;
        EXPECT_EQ(far.rtplus_shape[k].col, 0.75f) << k;
        corners += k > 0 && w == 1.0;
    }
    EXPECT_EQ(corners, 2);
    EXPECT_NEAR(far.rtplus_shape[0].key, 0.325, 1e-6);

    // Col below the key stops at it.
    key.modify_col(0.0f, &far);
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(far.rtplus_shape[k].col, std::max(far.rtplus_shape[k].key,
            std::max(0.0f, key.contribution(k) * -0.5f + 0.75f))) << k;
}

TEST(ShellKeyRTPlusHalves, PixelstatSplitsTheHexagonAcrossTheBackingsHue)
{
    fixcoef record = uniformKey();
    ShellKeyRTPlus key;
    key.translate(&record);
    const Frame f = frameOf(kGreen);
    const pixeli colours[] = {
        { 2000, 50000, 18000, 0 },  // backing moved toward blue
        { 18000, 50000, 2000, 0 },  // toward red
        { 40000, 20000, 60000, 0 },
        { 60000, 0, 30000, 0 },
        { 0, 65535, 65535, 0 },
        { 65535, 65535, 0, 0 },
    };
    int halves[2] = { 0, 0 };
    for (const pixeli& c : colours) {
        const double Y = dot(f.side, c);
        ASSERT_GT(std::abs(Y), 100.0); // well away from the dividing line
        const int expected = Y > 0 ? 0 : 1;
        EXPECT_EQ(key.pixelstat(&c), expected) << c.r << "," << c.g << "," << c.b;
        ++halves[expected];
    }
    EXPECT_GT(halves[0], 0);
    EXPECT_GT(halves[1], 0);
}

TEST(ShellKeyMatrixMode, TransferUsesTheChosenColumnOfTheMatrixTable)
{
    fixcoef record = uniformKey();
    ShellKeyRT key;
    key.translate(&record);
    float normal[3];
    key.transfer(0.25f, 0.5f, 0.75f, &normal[0], &normal[1], &normal[2]);

    // Every column holds 100 except column 2 (mode 3) and column 0 (mode 1).
    float table[ShellKeyBase::kMatrixRows * ShellKeyBase::kMatrixColumns];
    std::fill(std::begin(table), std::end(table), 100.0f);
    const float column2[12] = { 1, 0, 0, 0, /* o2 */ 0, 2, 0, 0.125f, /* o3 */ 1, 1, 1, -1 };
    const float column0[12] = { 0, 0, 0, 0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.5f };
    for (int row = 0; row < 12; ++row) {
        table[row * 5 + 2] = column2[row];
        table[row * 5 + 0] = column0[row];
    }
    key.set_matrix_table(table);

    struct Case {
        int mode;
        float o1, o2, o3;
    };
    const Case cases[] = {
        { 0, normal[0], normal[1], normal[2] },
        { 3, 0.25f, 1.125f, 0.5f },   // (r, g, b, 1) . column 2 of rows 0-3, 4-7, 8-11
        { 1, 0.5f, 0.25f, 0.5f },
        { 2, 250.0f, 250.0f, 250.0f }, // 100 (r + g + b + 1)
        { 6, normal[0], normal[1], normal[2] },        // no such column: the keyer's transform
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ShellKeyBase::aux_mtxmode = c.mode;
        float o[3];
        key.transfer(0.25f, 0.5f, 0.75f, &o[0], &o[1], &o[2]);
        EXPECT_EQ(o[0], c.o1);
        EXPECT_EQ(o[1], c.o2);
        EXPECT_EQ(o[2], c.o3);
    }

    // A shell edit measures through the matrix: mode 1 puts every sample at
    // distance 0.5, so clean background widens the base radius to 0.5.
    ShellKeyBase::aux_mtxmode = 1;
    record.rt_base = 0.05f;
    const pixeli sample = kGreen;
    key.csm_jut_base(&sample, 1, &record);
    // translate() inside the edit keeps the table.
    EXPECT_EQ(record.rt_base, 0.5f);
    ShellKeyBase::aux_mtxmode = 0;
}

TEST(HexagonEdgeFlags, ConvergenceFlagsTheEdgesOfTheWedgeItReshapes)
{
    const double flat[7] = { 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5 };
    struct Case {
        double px, py;
        int b, v; // the wedge's corners; its rim is rim b
    };
    const Case cases[] = {
        { 0.5, 0.3, 1, 2 },
        { 0.0, 0.6, 2, 3 },
        { -0.5, 0.3, 3, 4 },
        { -0.5, -0.3, 4, 5 },
        { 0.0, -0.6, 5, 6 },
        { 0.5, -0.3, 6, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b);
        Hexagon field(flat);
        for (int k = 1; k < 7; ++k) {
            EXPECT_FALSE(field.spokeFlag(k));
            EXPECT_FALSE(field.rimFlag(k));
        }
        // Lowering toward a point above the field changes nothing, flags nothing.
        const double above[3] = { c.px, c.py, 0.8 };
        field.convergence(above, Hexagon::Lower);
        for (int k = 1; k < 7; ++k)
            EXPECT_FALSE(field.spokeFlag(k) || field.rimFlag(k)) << k;

        field.convergence(above, Hexagon::Raise);
        for (int k = 1; k < 7; ++k) {
            EXPECT_EQ(field.spokeFlag(k), k == c.b || k == c.v) << k;
            EXPECT_EQ(field.rimFlag(k), k == c.b) << k;
        }
        field.clearEdgeFlags();
        for (int k = 1; k < 7; ++k)
            EXPECT_FALSE(field.spokeFlag(k) || field.rimFlag(k)) << k;
    }

    // Flags gather over calls until cleared.
    Hexagon field(flat);
    const double first[3] = { 0.5, 0.3, 0.8 };
    const double second[3] = { -0.5, -0.3, 0.2 };
    field.convergence(first, Hexagon::Raise);
    field.convergence(second, Hexagon::Lower);
    int spokes = 0, rims = 0;
    for (int k = 1; k < 7; ++k) {
        spokes += field.spokeFlag(k);
        rims += field.rimFlag(k);
    }
    EXPECT_EQ(spokes, 4);
    EXPECT_EQ(rims, 2);
    EXPECT_TRUE(field.rimFlag(1) && field.rimFlag(4));
}

} // namespace
