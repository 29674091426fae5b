// Grey, sepia, old-time photo and the six-value colour adjustment of worlds:
// the worked values, refusals that leave the destination alone, and the
// old-time blend of the colour image over its sepia version.

#include "imaging/ColorTreatments.h"
#include "imaging/ColourTables.h"
#include "imaging/SepiaPrefs.h"

#include "imaging/WorldHelpers.h"
#include "support/TestEnvironment.h"

#include "base/MacMemory.h"
#include "graphics/QDOffscreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace imagingtest;

namespace {

// The fields are red, green, blue, dark, light and gamma. The sepia curves read the first three as
// hundredths: 43 here is the 0.43 passed to SCadjustRGB below.
constexpr myImageColorAdjustInfo kFactoryTint { 43, -9, -31, 0, 0, 0 };

// Nothing is masked, so each part must lie within 0 to 255; a larger one would spill into the
// channel above it.
UInt32 Argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

unsigned R(UInt32 p) { return (p >> 16) & 0xFF; }
unsigned G(UInt32 p) { return (p >> 8) & 0xFF; }
unsigned B(UInt32 p) { return p & 0xFF; }
unsigned A(UInt32 p) { return p >> 24; }

// Owns its world and disposes of it at the end of the scope, also when an ASSERT leaves the test
// early. Pass it by reference: a copy would hold the same pointer and dispose of it a second time.
struct World {
    GWorldPtr world;
    World(int width, int height)
        : world(MakeWorld(width, height))
    {
    }
    ~World() { DisposeGWorld(world); }
};

TEST(ColorTreatments, GreyWeighsRedGreenBlueAndKeepsAlpha)
{
    World w(3, 1);
    SetPixels(w.world, 3, { Argb(0x40, 255, 0, 0), Argb(0x7F, 255, 255, 255), Argb(0, 10, 200, 90) });
    // Marks the bytes between the end of each row and the next, so PaddingIntact can tell whether
    // the treatment wrote past the visible pixels.
    FillPadding(w.world, 3, 1);
    EXPECT_EQ(doGrayScaleTheImageInGWorld(w.world), 0);
    // 3 + 9.9 + 118 is 130.9, and the cast cuts it to 130; grey levels are truncated, not rounded.
    // Pure red shows the same, 76.5 giving 76.
    const unsigned mixed = unsigned(0.3f * 10 + 0.11f * 90 + 0.59f * 200);
    EXPECT_EQ(Pixels(w.world, 3, 1),
              (std::vector<UInt32> { Argb(0x40, 76, 76, 76), Argb(0x7F, 255, 255, 255), Argb(0, mixed, mixed, mixed) }));
    EXPECT_TRUE(PaddingIntact(w.world, 3, 1));

    unsigned char out = 0;
    EXPECT_EQ(convertToGrayScaleByte(255, 0, 0, &out), 0);
    EXPECT_EQ(out, 76);
    EXPECT_EQ(convertToGrayScaleByte(255, 255, 255, &out), 0);
    EXPECT_EQ(out, 255);
    EXPECT_EQ(convertToGrayScaleByte(1, 2, 3, nullptr), -1);
    EXPECT_EQ(doGrayScaleTheImageInGWorld(nullptr), -1);
}

TEST(ColorTreatments, FactoryTintTonesMidGreyAndARefusedTintLeavesTheDestination)
{
    World src(2, 1), dst(2, 1);
    SetPixels(src.world, 2, { Argb(0x11, 128, 128, 128), Argb(0x22, 128, 128, 128) });
    SetPixels(dst.world, 2, { Argb(0x33, 1, 2, 3), Argb(0x44, 4, 5, 6) });
    // Mid grey 128 is 0.5 of 256. Red is 0.5 to the power 1/1.43, times 256, or 157.7, giving 158;
    // green uses the power 1.09 for 120 and blue 1.31 for 103. The alphas 0x33 and 0x44 show that
    // the destination keeps its own.
    EXPECT_TRUE(ConvertOffscreenToSepia(src.world, kFactoryTint, dst.world));
    EXPECT_EQ(Pixels(dst.world, 2, 1), (std::vector<UInt32> { Argb(0x33, 158, 120, 103), Argb(0x44, 158, 120, 103) }));

    // Red 100 is refused: false, the destination as it was.
    SetPixels(dst.world, 2, { Argb(0x33, 1, 2, 3), Argb(0x44, 4, 5, 6) });
    EXPECT_FALSE(ConvertOffscreenToSepia(src.world, { 100, 0, 0, 0, 0, 0 }, dst.world));
    EXPECT_EQ(Pixels(dst.world, 2, 1), (std::vector<UInt32> { Argb(0x33, 1, 2, 3), Argb(0x44, 4, 5, 6) }));

    // Worlds of different sizes are refused too.
    World other(3, 1);
    EXPECT_FALSE(ConvertOffscreenToSepia(src.world, kFactoryTint, other.world));

    // Sepia mode (99): grey first, then the tint, in place and into another world.
    World colour(1, 1), into(1, 1);
    // The grey level is 60 + 5.5 + 59 = 124.5, cut to 124. Sepia mode writes that grey back into
    // the source, so a caller who needs the colours afterwards must keep a copy.
    SetPixels(colour.world, 1, { Argb(0x55, 200, 100, 50) });
    SetPixels(into.world, 1, { Argb(0x66, 0, 0, 0) });
    EXPECT_TRUE(ConvertOffscreenToSepiaNew(colour.world, kFactoryTint, into.world, kSepiaMode));
    // A new world is needed here, as the call above has already turned colour grey.
    World same(1, 1);
    SetPixels(same.world, 1, { Argb(0x55, 200, 100, 50) });
    EXPECT_TRUE(ConvertOffscreenToSepiaNew(same.world, kFactoryTint, same.world, kSepiaMode));
    const unsigned grey = unsigned(0.3f * 200 + 0.11f * 50 + 0.59f * 100);
    EXPECT_EQ(R(Pixel(colour.world, 0, 0)), grey); // the source was made grey
    // Alpha is masked out because the two destinations started with different ones, 0x55 and 0x66,
    // and each keeps its own.
    EXPECT_EQ(Pixel(same.world, 0, 0) & 0xFFFFFF, Pixel(into.world, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(A(Pixel(into.world, 0, 0)), 0x66u);
}

TEST(ColorTreatments, SepiaCurvesCheckTheirArguments)
{
    unsigned char rgb[6] = { 128, 128, 128, 0, 255, 64 };
    // The amounts are fractions and must stay strictly between -1 and 1. One channel at either
    // limit is enough for the whole call to be refused.
    EXPECT_EQ(SCadjustRGB(rgb, 6, 0.43, -0.09, -0.31), 0);
    EXPECT_EQ(rgb[0], 158);
    EXPECT_EQ(rgb[1], 120);
    EXPECT_EQ(rgb[2], 103);
    EXPECT_EQ(SCadjustRGB(rgb, 6, 1.0, 0, 0), -1);
    EXPECT_EQ(SCadjustRGB(rgb, 6, 0, -1.0, 0), -1);
    // An inverting table makes a processed byte easy to tell from an untouched one: 0 becomes 255
    // and 12 becomes 243.
    unsigned char table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(255 - i);
    // The three refusals are a null buffer, a pixel size of 2 bytes, and a length of 5 that is no
    // whole number of 4-byte pixels.
    EXPECT_EQ(SCcurveRGB(nullptr, 3, table, table, table, 3), -1);
    EXPECT_EQ(SCcurveRGB(rgb, 6, table, table, table, 2), -1);
    EXPECT_EQ(SCcurveRGB(rgb, 5, table, table, table, 4), -1);
    unsigned char four[8] = { 0, 1, 2, 77, 10, 11, 12, 88 };
    EXPECT_EQ(SCcurveRGB(four, 8, table, table, table, 4), 0);
    EXPECT_EQ(four[0], 255);
    EXPECT_EQ(four[3], 77); // the fourth byte of a pixel is left alone
    EXPECT_EQ(four[6], 243);
}

TEST(ColorTreatments, SixValueAdjustmentWorkedValues)
{
    struct Case {
        myImageColorAdjustInfo settings;
        unsigned char in, out; // red channel
    };
    // Dark and the channel values count double: dark -32 lifts 0 to 64, and red 10 stretches white
    // to 275. Gamma works as an exponent, 32 squaring the level (128 x 128 / 255 = 64.3) and -32
    // taking its root.
    const Case cases[] = {
        { { 0, 0, 0, -32, 0, 0 }, 0, 64 },
        { { 0, 0, 0, -32, 0, 0 }, 255, 255 },
        { { 0, 0, 0, 0, 0, 32 }, 128, 64 },
        { { 0, 0, 0, 0, 0, -32 }, 64, 128 }, // sqrt(64/255) x 255 = 127.7
        { { 10, 0, 0, 0, 0, 0 }, 200, 216 }, // (255 + 20) x 200/255 = 215.7
        { { 0, 0, 0, 0, 16, 0 }, 255, 255 }, // clamped
    };
    // Each case runs twice, once through whole worlds and once through the single-byte function,
    // which changes its argument in place. Both must agree, so a change to one formula has to be
    // made in the other.
    for (const Case& c : cases) {
        World src(1, 1), dst(1, 1);
        SetPixels(src.world, 1, { Argb(0x10, c.in, c.in, c.in) });
        SetPixels(dst.world, 1, { Argb(0x99, 0, 0, 0) });
        EXPECT_TRUE(ApplyColorSettingsToOffscreen(src.world, c.settings, dst.world));
        EXPECT_EQ(R(Pixel(dst.world, 0, 0)), c.out) << int(c.in);
        EXPECT_EQ(A(Pixel(dst.world, 0, 0)), 0x99u);
        unsigned char value = c.in;
        getNewByteValueLUT(value, c.settings.red, c.settings.dark, c.settings.light, c.settings.gamma);
        EXPECT_EQ(value, c.out);
    }
    // The limits themselves are allowed: -32 and 32 pass, 33 does not.
    EXPECT_TRUE(checkColorAdjRange(-32));
    EXPECT_TRUE(checkColorAdjRange(32));
    EXPECT_FALSE(checkColorAdjRange(33));
}

TEST(ColorTreatments, AllZeroChangesNothingQuietlyAndRefusedValuesCopyTheColours)
{
    World src(1, 1), dst(1, 1);
    SetPixels(src.world, 1, { Argb(0x10, 30, 60, 90) });
    SetPixels(dst.world, 1, { Argb(0x99, 1, 2, 3) });
    {
        // The capture lives only within these braces, so each call's log is read apart from the
        // other's.
        vorltest::StderrCapture capture;
        EXPECT_TRUE(ApplyColorSettingsToOffscreen(src.world, {}, dst.world));
        EXPECT_EQ(capture.Text(), "");
    }
    // With all six values zero the call succeeds without even copying: the destination still holds
    // 1, 2, 3 and not the source's 30, 60, 90.
    EXPECT_EQ(Pixel(dst.world, 0, 0), Argb(0x99, 1, 2, 3));
    {
        vorltest::StderrCapture capture;
        // Red 40 is over the limit of 32. The call still returns true, but it copies the source
        // colours unadjusted and logs the settings. This differs from the sepia conversion, which
        // returns false and leaves the destination alone.
        EXPECT_TRUE(ApplyColorSettingsToOffscreen(src.world, { 40, 0, 0, -5, 6, 7 }, dst.world));
        const std::string text = capture.Text();
        EXPECT_NE(text.find("settings.dark == -5"), std::string::npos);
        EXPECT_NE(text.find("settings.light == 6"), std::string::npos);
        EXPECT_NE(text.find("settings.gamma == 7"), std::string::npos);
    }
    EXPECT_EQ(Pixel(dst.world, 0, 0), Argb(0x99, 30, 60, 90));
}

TEST(ColorTreatments, HandleAdjustmentRefusesBadHandlesAndValues)
{
    // Six bytes are two RGB pixels without alpha.
    Handle h = NewHandle(6);
    auto* bytes = reinterpret_cast<unsigned char*>(*h);
    const unsigned char start[6] = { 0, 128, 255, 0, 128, 255 };
    std::memcpy(bytes, start, 6);
    EXPECT_EQ(upd2500ColorAdjustRGBHandle(h, 0, 0, 0, -32, 0, 0), 0);
    EXPECT_EQ(bytes[0], 64);
    EXPECT_EQ(bytes[2], 255);
    // The lookup tables are shared and keep the values of the last adjustment; entry 0 of table 1
    // shows dark -32 lifting black to 64.
    EXPECT_EQ(myLUT[1][0], 64);
    // A value of 33, a null handle and a size of 4 bytes, which is not a multiple of 3, are each
    // refused with -1.
    EXPECT_EQ(upd2500ColorAdjustRGBHandle(h, 0, 0, 0, 0, 0, 33), -1);
    EXPECT_EQ(upd2500ColorAdjustRGBHandle(nullptr, 0, 0, 0, 0, 0, 1), -1);
    Handle odd = NewHandle(4);
    EXPECT_EQ(upd2500ColorAdjustRGBHandle(odd, 0, 0, 0, 0, 0, 1), -1);
    DisposeHandle(h);
    DisposeHandle(odd);
}

// The sepia version of one colour as the conversion makes it: grey, then the
// curve of each channel.
unsigned SepiaOf(unsigned r, unsigned g, unsigned b, int channel, const myImageColorAdjustInfo& tint)
{
    // Red, blue and green are added one at a time in single precision. Another order or a double
    // sum could round differently and move the truncated level by one.
    float sum = 0.3f * float(r);
    sum += 0.11f * float(b);
    sum += 0.59f * float(g);
    const int level = std::min(255, int(sum));
    const double v = (channel == 0 ? tint.red : channel == 1 ? tint.green : tint.blue) / 100.0;
    // A positive tint gives an exponent below 1, which brightens the channel, and a negative one
    // an exponent above 1, which darkens it. A tint of 0 gives 1 and leaves the grey level as it
    // is.
    const double e = v > 0 ? 1 / (v + 1) : 1 - v;
    // Levels are scaled by 256, not 255, and rounded to nearest. For level 124 and tint 43 this is
    // 154.2, giving 154.
    return unsigned(int(0.5 + std::pow(level / 256.0, e) * 256));
}

// The treatments' vector loops against plain ones: a world 37 pixels wide
// (no multiple of the 16 pixels a vector step takes), rows padded, holding
// every byte value in every channel and in alpha. The colour tables give the
// same bytes with byte permutes (where the processor has them) as one lookup
// at a time, from another world and in place; grey gives each pixel
// convertToGrayScaleByte's level; sepia in place is grey then the tint.
TEST(ColorTreatments, VectorLoopsGiveThePlainLoopsBytes)
{
    // A row is two steps of 16 pixels and 5 left over, so the tail of each row is exercised too.
    // 37 x 12 is 444 pixels, more than the 256 needed for each byte value.
    constexpr int kWidth = 37, kHeight = 12;
    std::vector<UInt32> pattern;
    // The multipliers 7, 13 and 29 are odd, so over 256 consecutive pixels each channel passes
    // through all 256 values, in a different order from its neighbours.
    for (unsigned i = 0; i < kWidth * kHeight; ++i)
        pattern.push_back(Argb(i & 255, (i * 7) & 255, (i * 13 + 5) & 255, (i * 29 + 11) & 255));
    auto fresh = [&](World& w) {
        SetPixels(w.world, kWidth, pattern);
        FillPadding(w.world, kWidth, kHeight);
    };
    struct Treatment {
        const char* name;
        std::function<void(GWorldPtr src, GWorldPtr dst)> run;
    };
    const Treatment treatments[] = {
        { "six values, in place",
          [](GWorldPtr src, GWorldPtr) { ApplyColorSettingsToOffscreen(src, { 3, -2, 4, -6, 5, 8 }, src); } },
        { "six values, into another world",
          [](GWorldPtr src, GWorldPtr dst) { ApplyColorSettingsToOffscreen(src, { -7, 9, 0, 2, -3, -20 }, dst); } },
        { "tint, into another world",
          [](GWorldPtr src, GWorldPtr dst) { ConvertOffscreenToSepia(src, kFactoryTint, dst); } },
        { "sepia in place",
          [](GWorldPtr src, GWorldPtr) { ConvertOffscreenToSepiaNew(src, kFactoryTint, src, kSepiaMode); } },
    };
    for (const Treatment& t : treatments) {
        SCOPED_TRACE(t.name);
        std::vector<UInt32> results[2];
        // Pass 0 uses plain lookups and pass 1 the vector code. Both start from new worlds with
        // the same pattern, since some treatments overwrite their source.
        for (int vectorised = 0; vectorised < 2; ++vectorised) {
            SetColourTablesVectorised(vectorised != 0);
            World src(kWidth, kHeight), dst(kWidth, kHeight);
            fresh(src);
            fresh(dst);
            t.run(src.world, dst.world);
            EXPECT_TRUE(PaddingIntact(src.world, kWidth, kHeight));
            EXPECT_TRUE(PaddingIntact(dst.world, kWidth, kHeight));
            // Source and destination are joined into one result, so the comparison also catches a
            // source that only one of the two passes changed.
            results[vectorised] = Pixels(src.world, kWidth, kHeight);
            const std::vector<UInt32> other = Pixels(dst.world, kWidth, kHeight);
            results[vectorised].insert(results[vectorised].end(), other.begin(), other.end());
        }
        EXPECT_EQ(results[0], results[1]);
    }
    // The switch outlives this test, so it is left on for the code that follows.
    SetColourTablesVectorised(true);

    World grey(kWidth, kHeight), twoSteps(kWidth, kHeight), inPlace(kWidth, kHeight);
    fresh(grey);
    fresh(twoSteps);
    fresh(inPlace);
    EXPECT_EQ(doGrayScaleTheImageInGWorld(grey.world), 0);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const UInt32 in = pattern[size_t(i)];
        unsigned char level = 0;
        convertToGrayScaleByte(static_cast<unsigned char>(R(in)), static_cast<unsigned char>(G(in)),
                               static_cast<unsigned char>(B(in)), &level);
        ASSERT_EQ(Pixel(grey.world, i % kWidth, i / kWidth), Argb(A(in), level, level, level)) << i;
    }
    EXPECT_TRUE(PaddingIntact(grey.world, kWidth, kHeight));
    // twoSteps starts with the same pattern as the other worlds, so its alpha, which the tint
    // leaves alone, already matches and whole pixels can be compared with inPlace.
    EXPECT_TRUE(ConvertOffscreenToSepia(grey.world, kFactoryTint, twoSteps.world));
    EXPECT_TRUE(ConvertOffscreenToSepiaNew(inPlace.world, kFactoryTint, inPlace.world, kSepiaMode));
    EXPECT_EQ(Pixels(inPlace.world, kWidth, kHeight), Pixels(twoSteps.world, kWidth, kHeight));
}

TEST(ColorTreatments, OldTimePhotoShowsTheColourImageThroughBy100LessOpacity)
{
    const std::vector<UInt32> colours = { Argb(255, 200, 100, 50), Argb(255, 0, 0, 0),       Argb(255, 255, 255, 255),
                                          Argb(255, 30, 220, 140), Argb(255, 128, 128, 128), Argb(255, 250, 10, 10) };
    // 100 must give the pure sepia image and 0 the original colours; 20 and 55 check the mixture
    // between them.
    for (short opacity : { 20, 100, 0, 55 }) {
        // The preferences are shared, so each round restores the factory values before changing
        // the opacity alone. The expected sepia below depends on the factory tint being in place.
        setMyOldTimePhotoPrefToFactoryDefaults(getMyOldTimePhotoPrefs());
        getMyOldTimePhotoPrefs()->opacityValue = opacity;
        World w(3, 2);
        SetPixels(w.world, 3, colours);
        // The tint argument is not used: the old-time preferences give it.
        EXPECT_TRUE(ConvertOffscreenToSepiaNew(w.world, { 90, 90, 90, 0, 0, 0 }, w.world, kOldTimePhotoMode));
        // At opacity 20 the colour counts for 0.8. Red 200 of the first pixel has the sepia value
        // 154, so 160 + 30.8 gives 190.8.
        const double colourShare = (100 - opacity) / 100.0;
        for (size_t i = 0; i < colours.size(); ++i) {
            const UInt32 in = colours[i], out = Pixel(w.world, int(i % 3), int(i / 3));
            const unsigned channel[3] = { R(in), G(in), B(in) };
            const unsigned got[3] = { R(out), G(out), B(out) };
            for (int c = 0; c < 3; ++c) {
                const double sepia = SepiaOf(R(in), G(in), B(in), c, kFactoryTint);
                // A difference of 1 is allowed because the expected mixture is a fraction while
                // the stored channel is a whole number.
                EXPECT_NEAR(got[c], colourShare * channel[c] + (1 - colourShare) * sepia, 1.0)
                    << "opacity " << opacity << " pixel " << i << " channel " << c;
            }
        }
    }
    // Undoes the last opacity, 55, which would otherwise remain in the shared preferences.
    setMyOldTimePhotoPrefToFactoryDefaults(getMyOldTimePhotoPrefs());
}

} // namespace
