// The Core Image colour correction: the manager applies only the filters
// whose values differ from neutral, in its fixed order; the filter object
// applies every filter it was given, in its own order; wide images are
// corrected; blurring hands its input over; bands change nothing.

#include "imaging/ColorAdjustmentManager.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/ColorTreatments.h"
#include "imaging/ImageFilter.h"
#include "imaging/WorkerPool.h"

#include "imaging/WorldHelpers.h"
#include "support/ImageBytes.h"
#include "support/TestEnvironment.h"

#include "graphics/QDOffscreen.h"
#include "system/PlistValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Pixels = std::vector<unsigned char>;

// R, G, B, A rows with detail everywhere; alpha 255.
Pixels Pattern(size_t width, size_t height)
{
    // The sequence starts from a fixed seed, so two calls with the same size return the same
    // bytes; a test can compare a result with a second Pattern call instead of keeping the first.
    Pixels p;
    p.reserve(width * height * 4);
    unsigned seed = 11;
    for (size_t i = 0; i < width * height; ++i) {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Red and blue come
        // from the upper half of the seed, while green simply counts 0 to 255 and starts again.
        seed = seed * 1103515245u + 12345u;
        p.insert(p.end(), { static_cast<unsigned char>(seed >> 24), static_cast<unsigned char>(i % 256),
                            static_cast<unsigned char>(seed >> 16), 255 });
    }
    return p;
}

Pixels Bytes(CGImageRef image)
{
    return vorltest::ImageBytes(image);
}

// Builds the dictionary the manager reads: reset values for an 8-bit image of the given size, with
// the listed keys replaced.
PlistValue Settings(size_t width, size_t height, std::initializer_list<std::pair<const char*, double>> values)
{
    // The correction values are globals, so they are reset first to keep a value set by another
    // test, such as myRedness, out of this one.
    ResetColorCorrectionValues();
    PlistValue settings = CreateColorCorrectionSettings(width, height, 8);
    // Each value passes through float before it is stored as a double. 1.0000001 becomes the next
    // float above 1, about 1.00000012, and so still differs from a neutral 1.
    for (const auto& [key, value] : values)
        settings.insert(QString::fromLatin1(key), PlistValue::Real(double(float(value))));
    return settings;
}

// The result of one manager run. The bytes stay empty when the manager returned no image, so check
// their size before indexing.
struct Corrected {
    Pixels bytes;
    std::string log;
};

Corrected Correct(const Pixels& in, size_t width, size_t height, const PlistValue& settings)
{
    // The capture has to exist before the manager runs, because the log lines on stderr are the
    // evidence of which filters were applied.
    vorltest::StderrCapture capture;
    CGImageRef image = ColorAdjustmentManager().applyColorCorrection2(in.data(), settings);
    Corrected result;
    result.log = capture.Text();
    // EXPECT is used because googletest's ASSERT macros need a function returning void; the if
    // below then guards against a null image.
    EXPECT_NE(image, nullptr);
    if (image) {
        EXPECT_EQ(CGImageGetWidth(image), width);
        EXPECT_EQ(CGImageGetHeight(image), height);
        result.bytes = Bytes(image);
        // The returned image belongs to the caller, so it is released once its bytes have been
        // copied.
        CGImageRelease(image);
    }
    return result;
}

// Names as they appear in the log after "applying ". Keep them in the order the expected lists
// below use, since Applied returns its matches in this order.
const char* const kFilters[] = { "CIColorControls", "CIGammaAdjust", "CISharpenLuminance", "CIExposureAdjust",
                                 "CIHueAdjust", "CIColorMatrix" };

// Searches the log once per known filter. The result shows which filters ran, not when: its order
// is that of kFilters, and a filter logged twice appears once. The order of application is checked
// by pixel values in the test of the two paths.
std::vector<std::string> Applied(const std::string& log)
{
    std::vector<std::string> applied;
    for (const char* filter : kFilters)
        if (log.find(std::string("applying ") + filter) != std::string::npos)
            applied.push_back(filter);
    return applied;
}

TEST(ColorCorrection, ManagerRunsOnlyTheFiltersThatDifferFromNeutral)
{
    const size_t w = 16, h = 8;
    const Pixels in = Pattern(w, h);
    struct Case {
        std::initializer_list<std::pair<const char*, double>> values;
        std::vector<std::string> filters;
    };
    // The cases run from nothing set to all ten values set. The two 1.0000001 cases require an
    // exact comparison with neutral: a tolerance, however small, that swallowed one float step
    // would drop the filter and fail here.
    const Case cases[] = {
        { {}, {} },
        { { { "red", 1.2 } }, { "CIColorMatrix" } },
        { { { "sharpness", 0.4 } }, { "CISharpenLuminance" } },
        { { { "red", 1.0000001 } }, { "CIColorMatrix" } },
        { { { "contrast", 1.0000001 } }, { "CIColorControls" } },
        { { { "hue", 0.3 }, { "exposure", 0.5 } }, { "CIExposureAdjust", "CIHueAdjust" } },
        { { { "saturation", 0.2 }, { "brightness", 0.1 }, { "contrast", 1.2 }, { "red", 0.9 }, { "green", 1.1 },
            { "blue", 1.3 }, { "sharpness", 0.5 }, { "gamma", 0.7 }, { "exposure", 0.1 }, { "hue", -0.4 } },
          { "CIColorControls", "CIGammaAdjust", "CISharpenLuminance", "CIExposureAdjust", "CIHueAdjust",
            "CIColorMatrix" } },
    };
    for (const Case& c : cases) {
        const Corrected out = Correct(in, w, h, Settings(w, h, c.values));
        EXPECT_EQ(Applied(out.log), c.filters);
        // With no filter to run, the manager must still return an image, and its bytes must equal
        // the input exactly.
        if (c.filters.empty()) {
            EXPECT_EQ(out.bytes, in);
        }
    }

    // Red 1.2 alone: red times 1.2, clamped; green, blue and alpha unchanged.
    const Corrected red = Correct(in, w, h, Settings(w, h, { { "red", 1.2 } }));
    // Results are rounded to nearest and then clamped: red 100 gives 120, 212 gives 254 (254.4),
    // and 213 gives 255.6, which rounds to 256 and is held at 255.
    for (size_t i = 0; i < w * h; ++i) {
        EXPECT_EQ(red.bytes[i * 4], std::min(255L, std::lround(1.2 * in[i * 4]))) << i;
        EXPECT_EQ(red.bytes[i * 4 + 1], in[i * 4 + 1]);
        EXPECT_EQ(red.bytes[i * 4 + 2], in[i * 4 + 2]);
        EXPECT_EQ(red.bytes[i * 4 + 3], 255);
    }
}

// Missing pixels, a zero width and a depth other than 8 bits each give null. Red is set to 2 in
// each case, so a filter would have had work to do and the refusal comes from the bad input.
TEST(ColorCorrection, ManagerRefusesWhatItCannotRead)
{
    const Pixels in = Pattern(4, 4);
    EXPECT_EQ(ColorAdjustmentManager().applyColorCorrection2(nullptr, Settings(4, 4, { { "red", 2 } })), nullptr);
    EXPECT_EQ(ColorAdjustmentManager().applyColorCorrection2(in.data(), Settings(0, 4, { { "red", 2 } })), nullptr);
    PlistValue sixteen = Settings(4, 4, { { "red", 2 } });
    sixteen.insert(QStringLiteral("bitsPerColor"), PlistValue::Integer(16));
    EXPECT_EQ(ColorAdjustmentManager().applyColorCorrection2(in.data(), sixteen), nullptr);
}

// Images wider than 8,191 pixels (more than 32,767 bytes a row) are corrected.
TEST(ColorCorrection, ManagerCorrectsAnImage9000PixelsWide)
{
    // 9000 pixels of 4 bytes make rows of 36,000 bytes, beyond what a signed 16-bit row length can
    // hold.
    const size_t w = 9000, h = 100;
    const Pixels in = Pattern(w, h);
    const Corrected out = Correct(in, w, h, Settings(w, h, { { "red", 1.2 } }));
    // This must stop the test on failure, as the loops below index the output without further
    // checks.
    ASSERT_EQ(out.bytes.size(), in.size());
    // The columns sit on both sides of the limit: pixel 8191 starts at byte 32,764 and pixel 8192
    // at byte 32,768. The first and last rows and columns cover the edges.
    for (size_t y : { size_t(0), size_t(57), h - 1 })
        for (size_t x : { size_t(0), size_t(8191), size_t(8192), w - 1 }) {
            const size_t i = (y * w + x) * 4;
            EXPECT_EQ(out.bytes[i], std::min(255L, std::lround(1.2 * in[i]))) << x << "," << y;
            EXPECT_EQ(out.bytes[i + 2], in[i + 2]);
        }
}

// Wraps RGBA bytes with straight alpha in an image the caller must release. The optional flag
// becomes true when the image's data is let go, which the blur test uses to follow ownership.
CGImageRef ImageOf(const Pixels& rgba, size_t width, size_t height, bool* freed = nullptr)
{
    return vorltest::MakeRGBAImage(rgba, width, height, kCGImageAlphaLast, freed);
}

// Gamma 2 with red 1.2: the manager applies gamma before the matrix
// (1.2 x^2), the filter object the matrix before gamma ((1.2 x)^2).
TEST(ColorCorrection, TheTwoPathsApplyTheirFiltersInTheirOwnOrders)
{
    // Red runs from 0 to 255 in steps of 5, giving a single row of 52 pixels; the other channels
    // are constant.
    Pixels in;
    for (int v = 0; v < 256; v += 5)
        in.insert(in.end(), { static_cast<unsigned char>(v), 100, 200, 255 });
    const size_t w = in.size() / 4;
    const Corrected managed = Correct(in, w, 1, Settings(w, 1, { { "red", 1.2 }, { "gamma", 2 } }));

    ResetColorCorrectionValues();
    // setAllColor takes its red from this global, so it has to be set before that call.
    myRedness = 1.2;
    CGImageRef source = ImageOf(in, w, 1);
    auto filter = ImageFilter::initWithImage(source);
    ASSERT_NE(filter, nullptr);
    filter->setAllColor();
    filter->setGamma(2);
    CGImageRef rendered = filter->createCGImage();
    ASSERT_NE(rendered, nullptr);
    const Pixels filtered = Bytes(rendered); // premultiplied, alpha 255: the same bytes
    // For red 100 the manager gives 1.2 x 100 x 100 / 255, about 47, and the filter object 1.44 x
    // 100 x 100 / 255, about 56. The gap is far wider than the tolerance of 1, so swapped orders
    // cannot pass.
    for (size_t i = 0; i < w; ++i) {
        const double x = in[i * 4] / 255.0;
        EXPECT_NEAR(managed.bytes[i * 4], std::min(255.0, 1.2 * x * x * 255 + 0.5), 1) << i;
        EXPECT_NEAR(filtered[i * 4], std::min(255.0, std::pow(1.2 * x, 2) * 255 + 0.5), 1) << i;
    }
    CGImageRelease(rendered);
    CGImageRelease(source);
    // Puts myRedness back to its reset value, so later tests do not inherit the 1.2.
    ResetColorCorrectionValues();
}

TEST(ColorCorrection, FilterObjectMatrixVectorsAndNeutralFilters)
{
    CGImageRef source = ImageOf(Pattern(6, 5), 6, 5);
    auto filter = ImageFilter::initWithImage(source);
    ASSERT_NE(filter, nullptr);
    filter->setRedness(1.5f);
    filter->setGreenness(0.5f);
    const CIFilter* matrix = filter->colorMatrix();
    ASSERT_NE(matrix, nullptr);
    // After setRedness(1.5f) the red vector is expected to hold 1, while the green 0.5 reads back
    // as given. Blue was never set and keeps its identity vector.
    EXPECT_EQ(std::get<CIVector>(matrix->valueForKey(QStringLiteral("inputRVector"))), CIVector(1, 0, 0, 0));
    EXPECT_EQ(std::get<CIVector>(matrix->valueForKey(QStringLiteral("inputGVector"))), CIVector(0, 0.5f, 0, 0));
    EXPECT_EQ(std::get<CIVector>(matrix->valueForKey(QStringLiteral("inputBVector"))), CIVector(0, 0, 1, 0));

    // Filters set to neutral values render the image unchanged.
    ResetColorCorrectionValues();
    // Unlike the manager, this object is given every filter, so the test shows that a neutral
    // filter that is present does no rounding damage. setAllColor relies on the reset globals just
    // above.
    auto neutral = ImageFilter::initWithImage(source);
    neutral->setSaturation(1);
    neutral->setBrightness(0);
    neutral->setContrast(1);
    neutral->setAllColor();
    neutral->setExposure(0);
    neutral->setGamma(1);
    neutral->setHue(0);
    CGImageRef rendered = neutral->createCGImage();
    EXPECT_EQ(Bytes(rendered), Pattern(6, 5));
    EXPECT_EQ(ImageFilter::initWithImage(nullptr), nullptr);
    CGImageRelease(rendered);
    CGImageRelease(source);
}

TEST(ColorCorrection, BlurMyImageReleasesItsInputOrHandsItBack)
{
    bool freed = false;
    // Each pixel has the same colour, so a blur must return the same bytes. A blur that mixed in
    // transparent surroundings would change the pixels near the border.
    Pixels flat;
    for (int i = 0; i < 20 * 10; ++i)
        flat.insert(flat.end(), { 40, 90, 160, 255 });
    CGImageRef input = ImageOf(flat, 20, 10, &freed);
    // On success the function takes over the caller's reference, so input must be neither used nor
    // released after this call.
    CGImageRef blurred = blurMyImage(input, 4);
    EXPECT_TRUE(freed); // the caller's reference was the last one
    ASSERT_NE(blurred, nullptr);
    EXPECT_EQ(CGImageGetWidth(blurred), 20u);
    EXPECT_EQ(Bytes(blurred), flat);
    CGImageRelease(blurred);
    EXPECT_EQ(blurMyImage(nullptr, 4), nullptr);

    // A CMYK image has no Core Image image: the filter cannot be made, and
    // the input comes back, still held by the caller.
    bool cmykFreed = false;
    // 64 bytes serve as 4 by 4 pixels of four inks. Wrapping them in an RGBA image first is a way
    // to get a data provider with a freed flag.
    vorltest::RGBABytes inks(4 * 4 * 4, 0x40);
    CGImageRef rgbaForInks = vorltest::MakeRGBAImage(inks, 4, 4, kCGImageAlphaLast, &cmykFreed);
    CGColorSpaceRef cmykSpace = CGColorSpaceCreateDeviceCMYK();
    CGImageRef cmyk = CGImageCreate(4, 4, 8, 32, 16, cmykSpace, kCGImageAlphaNone,
                                    CGImageGetDataProvider(rgbaForInks), nullptr, false, kCGRenderingIntentDefault);
    CGColorSpaceRelease(cmykSpace);
    // The CMYK image keeps its own hold on the data provider, so from here the flag follows the
    // life of cmyk alone.
    CGImageRelease(rgbaForInks);
    ASSERT_NE(cmyk, nullptr);
    // Getting the same pointer back means the blur failed and ownership did not move; the caller
    // still has to release it.
    EXPECT_EQ(blurMyImage(cmyk, 4), cmyk);
    EXPECT_FALSE(cmykFreed);
    CGImageRelease(cmyk);
    EXPECT_TRUE(cmykFreed);
}

// Colour treatments of worlds and the correction give the same bytes on one
// thread and in bands on the worker pool.
TEST(ColorCorrection, BandedAndSingleThreadedResultsAreByteIdentical)
{
    // The worker pool has to be running before gThreaded is turned on below.
    ASSERT_EQ(MPJobs_Init(), 0);
    const bool threaded = gThreaded;
    // Neither side divides by 2, 3, 4 or 5, so an even split into that many bands leaves a
    // remainder to handle.
    const size_t w = 301, h = 203;
    const Pixels in = Pattern(w, h);
    const PlistValue all = Settings(w, h, { { "saturation", 1.3 }, { "brightness", -0.05 }, { "contrast", 1.1 },
                                            { "red", 1.1 }, { "green", 0.95 }, { "blue", 1.05 }, { "sharpness", 0.6 },
                                            { "gamma", 0.9 }, { "exposure", 0.2 }, { "hue", 0.25 } });
    // Builds a new world on each call, because both treatments write over their source; reusing
    // one world would feed the second run treated pixels.
    auto treat = [&] {
        GWorldPtr world = imagingtest::MakeWorld(int(w), int(h));
        for (size_t i = 0; i < w * h; ++i)
            imagingtest::SetPixel(world, int(i % w), int(i / w),
                                  (UInt32(in[i * 4]) << 16) | (UInt32(in[i * 4 + 1]) << 8) | in[i * 4 + 2] | 0x7F000000u);
        ApplyColorSettingsToOffscreen(world, { 5, -3, 2, -10, 4, 12 }, world);
        ConvertOffscreenToSepiaNew(world, { 43, -9, -31, 0, 0, 0 }, world, kSepiaMode);
        std::vector<UInt32> pixels = imagingtest::Pixels(world, int(w), int(h));
        DisposeGWorld(world);
        return pixels;
    };
    gThreaded = false;
    const Pixels single = Correct(in, w, h, all).bytes;
    const std::vector<UInt32> singleWorld = treat();
    gThreaded = true;
    const Pixels banded = Correct(in, w, h, all).bytes;
    const std::vector<UInt32> bandedWorld = treat();
    // The saved setting is restored before the comparisons, so the tests that follow see the mode
    // they would have had.
    gThreaded = threaded;
    EXPECT_EQ(single, banded);
    EXPECT_EQ(singleWorld, bandedWorld);
    ResetColorCorrectionValues();
}

} // namespace
