// The Core Image stand-in: filters by name with defaults and slider ranges,
// the formulas of each filter against values worked out here in double
// precision, edges of the neighbourhood filters, fused chains rendered in any
// number of bands, and the context's drawing into bitmaps.

#include "imageio/CoreImage.h"

#include "support/ImageBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Pixels = std::vector<unsigned char>; // R, G, B, A rows, no padding

void FreeVector(void* info, const void*, size_t)
{
    delete static_cast<Pixels*>(info);
}

CGImageRef MakeImage(const Pixels& rgba, size_t width, size_t height, CGBitmapInfo info = kCGImageAlphaLast)
{
    return vorltest::MakeRGBAImage(rgba, width, height, info);
}

Pixels Bytes(CGImageRef image)
{
    return vorltest::ImageBytes(image);
}

Pixels Render(const CIImage& image, int bands = 1)
{
    auto context = CIContext::context();
    context->setBandCount(bands);
    CGImageRef result = context->createCGImage(image, image.extent());
    EXPECT_NE(result, nullptr);
    if (!result)
        return {};
    Pixels bytes = Bytes(result);
    CGImageRelease(result);
    return bytes;
}

CIImage Apply(const char* name, const CIImage& input, const std::vector<std::pair<const char*, CIValue>>& values)
{
    auto filter = CIFilter::filterWithName(QString::fromLatin1(name));
    EXPECT_NE(filter, nullptr) << name;
    filter->setValue(input, QString::fromLatin1(kCIInputImageKey));
    for (const auto& [key, value] : values)
        EXPECT_TRUE(filter->setValue(value, QString::fromLatin1(key))) << key;
    return filter->outputImage();
}

// A row of test colours (opaque): greys, primaries, a few mixed ones.
const Pixels kColours = {
    0, 0, 0, 255, 255, 255, 255, 255, 128, 128, 128, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
    200, 100, 50, 255, 30, 60, 90, 255, 12, 250, 131, 255, 77, 77, 200, 255,
};
constexpr size_t kColourCount = 10;

unsigned char Quantise(double v)
{
    return static_cast<unsigned char>(std::floor(std::clamp(v, 0.0, 1.0) * 255 + 0.5));
}

using Formula = std::function<void(double rgb[3])>;

struct FormulaCase {
    const char* filter;
    std::vector<std::pair<const char*, CIValue>> values;
    Formula expected;
};

TEST(CoreImage, EachPointFilterFollowsItsFormula)
{
    const double pi = 3.14159265358979323846;
    const FormulaCase cases[] = {
        { "CIColorControls",
          { { "inputSaturation", 0.5 }, { "inputBrightness", 0.1 }, { "inputContrast", 1.5 } },
          [](double c[3]) {
              const double luma = 0.2125 * c[0] + 0.7154 * c[1] + 0.0721 * c[2];
              for (int i = 0; i < 3; ++i)
                  c[i] = ((luma + 0.5 * (c[i] - luma)) + 0.1 - 0.5) * 1.5 + 0.5;
          } },
        { "CIColorMatrix",
          { { "inputRVector", CIVector(1.2, 0, 0, 0) }, { "inputGVector", CIVector(0, 0.5, 0, 0) },
            { "inputBVector", CIVector(0.25, 0, 0.75, 0) }, { "inputBiasVector", CIVector(0, 0.1, 0, 0) } },
          [](double c[3]) {
              const double r = c[0], g = c[1], b = c[2];
              c[0] = 1.2 * r, c[1] = 0.5 * g + 0.1, c[2] = 0.25 * r + 0.75 * b;
          } },
        { "CIGammaAdjust", { { "inputPower", 2.2 } },
          [](double c[3]) {
              for (int i = 0; i < 3; ++i)
                  c[i] = std::pow(c[i], 2.2);
          } },
        { "CIExposureAdjust", { { "inputEV", -1.5 } },
          [](double c[3]) {
              for (int i = 0; i < 3; ++i)
                  c[i] *= std::exp2(-1.5);
          } },
        // A third of a turn about the grey axis takes red to green, green to blue.
        { "CIHueAdjust", { { "inputAngle", 2 * pi / 3 } },
          [](double c[3]) {
              const double r = c[0], g = c[1], b = c[2];
              c[0] = b, c[1] = r, c[2] = g;
          } },
    };
    CGImageRef source = MakeImage(kColours, kColourCount, 1);
    const CIImage input = CIImage::imageWithCGImage(source);
    for (const FormulaCase& test : cases) {
        const Pixels out = Render(Apply(test.filter, input, test.values));
        ASSERT_EQ(out.size(), kColours.size()) << test.filter;
        for (size_t i = 0; i < kColourCount; ++i) {
            double c[3] = { kColours[i * 4] / 255.0, kColours[i * 4 + 1] / 255.0, kColours[i * 4 + 2] / 255.0 };
            test.expected(c);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(out[i * 4 + size_t(k)], Quantise(c[k]), 1) << test.filter << " colour " << i << " channel " << k;
            EXPECT_EQ(out[i * 4 + 3], 255) << test.filter;
        }
    }
    CGImageRelease(source);
}

// Every byte value in every channel, on a row whose length is no multiple
// of the converting loops' steps: rendered with no filter the bytes come
// back as they were; through the red gain of 1.2 red is scaled (and
// clamped) and the rest kept.
TEST(CoreImage, EveryByteValueReadsAndStoresExactly)
{
    constexpr size_t kWidth = 259;
    Pixels rgba;
    for (size_t i = 0; i < kWidth; ++i)
        for (size_t c : { 0, 1, 2, 3 })
            rgba.push_back(static_cast<unsigned char>((i * (2 * c + 1) + 17 * c) & 255));
    CGImageRef source = MakeImage(rgba, kWidth, 1);
    const CIImage input = CIImage::imageWithCGImage(source);
    EXPECT_EQ(Render(input), rgba);
    const Pixels red = Render(Apply("CIColorMatrix", input, { { "inputRVector", CIVector(1.2, 0, 0, 0) } }));
    ASSERT_EQ(red.size(), rgba.size());
    for (size_t i = 0; i < kWidth; ++i) {
        EXPECT_NEAR(red[i * 4], Quantise(rgba[i * 4] / 255.0 * 1.2), 1) << i;
        for (size_t c : { 1, 2, 3 })
            EXPECT_EQ(red[i * 4 + c], rgba[i * 4 + c]) << i << " channel " << c;
    }
    CGImageRelease(source);
}

// Colour cubes are interpolated trilinearly: an identity cube changes
// nothing, a cube that swaps red and blue swaps them, and data of the wrong
// size gives no image.
TEST(CoreImage, ColourCubeInterpolatesAndChecksItsData)
{
    auto cube = [](int n, bool swap) {
        std::vector<float> v;
        for (int b = 0; b < n; ++b)
            for (int g = 0; g < n; ++g)
                for (int r = 0; r < n; ++r) {
                    const float fr = float(r) / float(n - 1), fg = float(g) / float(n - 1), fb = float(b) / float(n - 1);
                    v.insert(v.end(), { swap ? fb : fr, fg, swap ? fr : fb, 1.0f });
                }
        return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size() * sizeof(float)));
    };
    CGImageRef source = MakeImage(kColours, kColourCount, 1);
    const CIImage input = CIImage::imageWithCGImage(source);
    const Pixels same = Render(Apply("CIColorCube", input, { { "inputCubeDimension", 5.0 }, { "inputCubeData", cube(5, false) } }));
    const Pixels swapped = Render(Apply("CIColorCube", input, { { "inputCubeDimension", 3.0 }, { "inputCubeData", cube(3, true) } }));
    for (size_t i = 0; i < kColourCount; ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(same[i * 4 + size_t(k)], kColours[i * 4 + size_t(k)], 1);
            EXPECT_NEAR(swapped[i * 4 + size_t(k)], kColours[i * 4 + size_t(2 - k)], 1);
        }
    auto filter = CIFilter::filterWithName(QStringLiteral("CIColorCube"));
    filter->setValue(input, QString::fromLatin1(kCIInputImageKey));
    filter->setValue(4.0, QStringLiteral("inputCubeDimension"));
    filter->setValue(cube(3, false), QStringLiteral("inputCubeData"));
    EXPECT_TRUE(filter->outputImage().isNull());
    CGImageRelease(source);
}

TEST(CoreImage, FiltersByNameKeepDefaultsAndOfferSliderRanges)
{
    EXPECT_EQ(CIFilter::filterWithName(QStringLiteral("CIPixellate")), nullptr);
    struct Range {
        const char* filter;
        const char* input;
        double defaultValue, sliderMin, sliderMax;
    };
    const Range ranges[] = {
        { "CIColorControls", "inputSaturation", 1, 0, 2 },
        { "CIColorControls", "inputBrightness", 0, -1, 1 },
        { "CIColorControls", "inputContrast", 1, 0.25, 4 },
        { "CISharpenLuminance", "inputSharpness", 0.4, 0, 2 },
        { "CIGammaAdjust", "inputPower", 1, 0.25, 4 },
        { "CIExposureAdjust", "inputEV", 0, -10, 10 },
        { "CIGaussianBlur", "inputRadius", 10, 0, 100 },
    };
    for (const Range& r : ranges) {
        auto filter = CIFilter::filterWithName(QString::fromLatin1(r.filter));
        ASSERT_NE(filter, nullptr) << r.filter;
        const QString key = QString::fromLatin1(r.input);
        EXPECT_EQ(std::get<double>(filter->valueForKey(key)), r.defaultValue) << r.input;
        const PlistValue attributes = filter->attributes().value(key);
        EXPECT_EQ(attributes.value(QString::fromLatin1(kCIAttributeSliderMin)).toReal(), r.sliderMin) << r.input;
        EXPECT_EQ(attributes.value(QString::fromLatin1(kCIAttributeSliderMax)).toReal(), r.sliderMax) << r.input;
        // A value of the wrong kind or an unknown key is refused; setDefaults restores.
        EXPECT_FALSE(filter->setValue(CIVector(1, 2, 3, 4), key));
        EXPECT_FALSE(filter->setValue(1.0, QStringLiteral("inputNothing")));
        EXPECT_TRUE(filter->setValue(r.sliderMax, key));
        filter->setDefaults();
        EXPECT_EQ(std::get<double>(filter->valueForKey(key)), r.defaultValue);
        EXPECT_TRUE(filter->outputImage().isNull()); // no input image
    }
    auto matrix = CIFilter::filterWithName(QStringLiteral("CIColorMatrix"));
    EXPECT_EQ(std::get<CIVector>(matrix->valueForKey(QStringLiteral("inputAVector"))), CIVector(0, 0, 0, 1));
    EXPECT_EQ(std::get<CIVector>(matrix->valueForKey(QStringLiteral("inputBiasVector"))), CIVector(0, 0, 0, 0));
}

// A picture with detail everywhere, for the neighbourhood filters.
Pixels Pattern(size_t width, size_t height)
{
    Pixels p;
    unsigned seed = 7;
    for (size_t i = 0; i < width * height; ++i) {
        seed = seed * 1103515245u + 12345u;
        p.insert(p.end(), { static_cast<unsigned char>(seed >> 24), static_cast<unsigned char>(seed >> 16),
                            static_cast<unsigned char>((i * 7) & 0xFF), 255 });
    }
    return p;
}

TEST(CoreImage, BlurClampsItsEdgesAndKeepsTheExtent)
{
    // A flat picture stays flat up to its edges (no darkening from outside).
    Pixels flat;
    for (int i = 0; i < 12 * 9; ++i)
        flat.insert(flat.end(), { 90, 160, 30, 255 });
    CGImageRef flatImage = MakeImage(flat, 12, 9);
    const CIImage blurred = Apply("CIGaussianBlur", CIImage::imageWithCGImage(flatImage), { { "inputRadius", 3.0 } });
    EXPECT_EQ(blurred.extent().size.width, 12);
    EXPECT_EQ(blurred.extent().size.height, 9);
    EXPECT_EQ(Render(blurred), flat);

    // One white dot spreads evenly around itself; radius 0 changes nothing.
    Pixels dot(15 * 15 * 4, 0);
    for (size_t i = 3; i < dot.size(); i += 4)
        dot[i] = 255;
    std::memset(&dot[(7 * 15 + 7) * 4], 255, 3);
    CGImageRef dotImage = MakeImage(dot, 15, 15);
    const Pixels spread = Render(Apply("CIGaussianBlur", CIImage::imageWithCGImage(dotImage), { { "inputRadius", 1.5 } }));
    auto at = [&](int x, int y) { return spread[size_t(y * 15 + x) * 4]; };
    EXPECT_LT(at(7, 7), 255);
    EXPECT_GT(at(7, 7), at(8, 7));
    EXPECT_GT(at(8, 7), at(9, 7));
    EXPECT_EQ(at(6, 7), at(8, 7));
    EXPECT_EQ(at(7, 6), at(7, 8));
    EXPECT_EQ(at(6, 6), at(8, 8));
    EXPECT_EQ(Render(Apply("CIGaussianBlur", CIImage::imageWithCGImage(dotImage), { { "inputRadius", 0.0 } })), dot);
    CGImageRelease(flatImage);
    CGImageRelease(dotImage);
}

TEST(CoreImage, SharpenLuminanceLiftsEdgesAndKeepsColourDifferences)
{
    // Left half dark, right half light: the edge gets overshoot on both sides,
    // and red - green stays as it was everywhere (only the luma changes).
    Pixels edge;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            if (x < 4)
                edge.insert(edge.end(), { 80, 60, 60, 255 });
            else
                edge.insert(edge.end(), { 180, 160, 160, 255 });
    CGImageRef image = MakeImage(edge, 8, 4);
    const Pixels out = Render(Apply("CISharpenLuminance", CIImage::imageWithCGImage(image), { { "inputSharpness", 1.0 } }));
    for (int y = 0; y < 4; ++y) {
        auto px = [&](int x, int c) { return int(out[size_t(y * 8 + x) * 4 + size_t(c)]); };
        EXPECT_EQ(px(0, 0), 80);  // flat area: no change
        EXPECT_LT(px(3, 0), 80);  // dark side of the edge darker
        EXPECT_GT(px(4, 0), 180); // light side lighter
        for (int x = 0; x < 8; ++x)
            EXPECT_NEAR(px(x, 0) - px(x, 1), 20, 1) << x;
    }
    CGImageRelease(image);
}

// Several point filters, a sharpening and a blur, over a picture taller than
// a strip: the bytes are the same in one band and in any number of bands.
TEST(CoreImage, BandsDoNotChangeTheResult)
{
    const size_t width = 37, height = 301;
    CGImageRef image = MakeImage(Pattern(width, height), width, height);
    CIImage chain = CIImage::imageWithCGImage(image);
    chain = Apply("CIColorControls", chain, { { "inputSaturation", 1.3 }, { "inputContrast", 1.1 } });
    chain = Apply("CIGammaAdjust", chain, { { "inputPower", 0.8 } });
    chain = Apply("CISharpenLuminance", chain, { { "inputSharpness", 0.7 } });
    chain = Apply("CIExposureAdjust", chain, { { "inputEV", 0.3 } });
    chain = Apply("CIHueAdjust", chain, { { "inputAngle", 0.4 } });
    chain = Apply("CIGaussianBlur", chain, { { "inputRadius", 2.5 } });
    chain = Apply("CIColorMatrix", chain, { { "inputRVector", CIVector(1.1, 0, 0, 0) } });
    const Pixels one = Render(chain, 1);
    for (int bands : { 2, 3, 7, 64 })
        EXPECT_EQ(Render(chain, bands), one) << bands << " bands";
    CGImageRelease(image);
}

TEST(CoreImage, ReadsEveryLayoutCoreGraphicsMakes)
{
    // The same two colours as R,G,B,A straight, A,R,G,B premultiplied, and 24-bit RGB.
    const Pixels straight = { 200, 100, 50, 255, 40, 80, 120, 128 };
    const Pixels argbPremultiplied = { 255, 200, 100, 50, 128, 20, 40, 60 };
    CGImageRef a = MakeImage(straight, 2, 1);
    CGImageRef b = MakeImage(argbPremultiplied, 2, 1, kCGImageAlphaPremultipliedFirst);
    const Pixels fromA = Render(CIImage::imageWithCGImage(a));
    const Pixels fromB = Render(CIImage::imageWithCGImage(b));
    EXPECT_EQ(fromA, straight);
    ASSERT_EQ(fromB.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(fromB[i], straight[i], 1) << i;

    auto* rgb = new Pixels { 1, 2, 3, 250, 251, 252 };
    CGDataProviderRef provider = CGDataProviderCreateWithData(rgb, rgb->data(), rgb->size(), FreeVector);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef c = CGImageCreate(2, 1, 8, 24, 6, space, kCGImageAlphaNone, provider, nullptr, false,
                                 kCGRenderingIntentDefault);
    EXPECT_EQ(Render(CIImage::imageWithCGImage(c)), (Pixels { 1, 2, 3, 255, 250, 251, 252, 255 }));
    EXPECT_TRUE(CIImage::imageWithCGImage(nullptr).isNull());
    CGImageRelease(a);
    CGImageRelease(b);
    CGImageRelease(c);
    CGDataProviderRelease(provider);
    CGColorSpaceRelease(space);
}

TEST(CoreImage, ContextDrawsIntoBitmapsAtSizeAndScaled)
{
    const Pixels picture = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128 };
    CGImageRef image = MakeImage(picture, 2, 2);
    const CIImage ci = CIImage::imageWithCGImage(image);

    // Straight into a premultiplied bitmap at (1, 1): source over, y up.
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef bitmap = CGBitmapContextCreate(nullptr, 4, 4, 8, 16, space, kCGImageAlphaPremultipliedLast);
    auto context = CIContext::contextWithCGContext(bitmap);
    context->drawImage(ci, CGRectMake(1, 1, 2, 2), ci.extent());
    const auto* px = static_cast<const unsigned char*>(CGBitmapContextGetData(bitmap));
    auto at = [&](int x, int row) { return px + row * 16 + x * 4; };
    // Image row 0 (red, green) lands on bitmap row 1; the half-transparent
    // white pixel is stored premultiplied.
    EXPECT_EQ(std::memcmp(at(1, 1), "\xFF\x00\x00\xFF", 4), 0);
    EXPECT_EQ(std::memcmp(at(2, 1), "\x00\xFF\x00\xFF", 4), 0);
    EXPECT_EQ(std::memcmp(at(1, 2), "\x00\x00\xFF\xFF", 4), 0);
    EXPECT_EQ(std::memcmp(at(2, 2), "\x80\x80\x80\x80", 4), 0);
    EXPECT_EQ(std::memcmp(at(0, 0), "\x00\x00\x00\x00", 4), 0);

    // At another size the part is drawn scaled: a flat picture stays flat.
    Pixels flat(8 * 8 * 4);
    for (size_t i = 0; i < flat.size(); i += 4)
        flat[i] = 10, flat[i + 1] = 200, flat[i + 2] = 30, flat[i + 3] = 255;
    CGImageRef flatImage = MakeImage(flat, 8, 8);
    CGContextRef half = CGBitmapContextCreate(nullptr, 4, 4, 8, 16, space, kCGImageAlphaPremultipliedLast);
    auto halfContext = CIContext::contextWithCGContext(half);
    const CIImage flatCI = CIImage::imageWithCGImage(flatImage);
    halfContext->drawImage(flatCI, CGRectMake(0, 0, 4, 4), flatCI.extent());
    const auto* h = static_cast<const unsigned char*>(CGBitmapContextGetData(half));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::memcmp(h + i * 4, "\x0A\xC8\x1E\xFF", 4), 0) << i;

    context.reset();
    halfContext.reset();
    CGContextRelease(bitmap);
    CGContextRelease(half);
    CGColorSpaceRelease(space);
    CGImageRelease(image);
    CGImageRelease(flatImage);
}

TEST(CoreImage, TransformMovesTheImageAndItsExtent)
{
    const Pixels picture = { 10, 20, 30, 255, 40, 50, 60, 255 };
    CGImageRef image = MakeImage(picture, 2, 1);
    const CIImage moved = CIImage::imageWithCGImage(image).imageByApplyingTransform(CGAffineTransformMakeTranslation(3, 0));
    EXPECT_EQ(moved.extent().origin.x, 3);
    EXPECT_EQ(moved.extent().size.width, 2);
    auto context = CIContext::context();
    CGImageRef out = context->createCGImage(moved, CGRectMake(2, 0, 4, 1));
    EXPECT_EQ(Bytes(out), (Pixels { 0, 0, 0, 0, 10, 20, 30, 255, 40, 50, 60, 255, 0, 0, 0, 0 }));
    // Doubled in width: twice as wide, the ends keep their colours.
    const CIImage wide = CIImage::imageWithCGImage(image).imageByApplyingTransform(CGAffineTransformMakeScale(2, 1));
    EXPECT_EQ(wide.extent().size.width, 4);
    const Pixels w = Render(wide);
    EXPECT_EQ(w[0], 10);
    EXPECT_EQ(w[12], 40);
    EXPECT_EQ(w[7], 255);
    CGImageRelease(out);
    CGImageRelease(image);
}

} // namespace
