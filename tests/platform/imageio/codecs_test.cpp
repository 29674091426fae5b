// The codec registry: detection from bytes, every decoder on files the
// libraries themselves wrote, DCT-scaled and half-size decodes, the
// embedded profile, the pixel budget, and damaged copies.

#include "imageio/ImageCodecs.h"

#include "base/MacErrors.h"
#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace imagefixtures;

namespace {

// Builds encoded images, runs them through the codec entry points and checks the result against a
// synthetic picture whose colour can be recomputed at any point. The encoded bytes come from
// fixture makers, with TIFF and DNG given a scratch path, then go through Decode and are read back
// one pixel at a time through At. Channels are held as signed ints so that differences taken
// between two pixels can go negative. Alpha is the first member despite the order in the type's
// name, and the brace initialisation in At depends on that.
struct RGBA {
    int a, r, g, b;
};

RGBA At(const DecodedImage& image, int x, int y)
{
    // The swap to host order puts alpha in the top byte on either endianness, so the shifts below
    // hold everywhere. Rows are packed at exactly width pixels, and x and y are not range checked.
    const UInt32 px = BigToHost(image.pixels[std::size_t(y) * image.width + x]); // memory order A, R, G, B
    return RGBA { int(px >> 24), int((px >> 16) & 0xFF), int((px >> 8) & 0xFF), int(px & 0xFF) };
}

// Mean absolute difference of red, green and blue between the decode and
// the pattern, sampled over the image.
double MeanErrorToPattern(const DecodedImage& image, int fullWidth, int fullHeight, int scale)
{
    // Every third pixel is sampled in both directions, leaving out the outermost rows and columns.
    // A 64 x 48 image gives 21 x 16 = 336 samples, or 1008 channel differences.
    double sum = 0;
    int count = 0;
    for (int y = 1; y + 1 < image.height; y += 3) {
        for (int x = 1; x + 1 < image.width; x += 3) {
            unsigned char rgb[3];
            // A decoded pixel stands for a scale x scale block of the full picture, so the pattern
            // is taken at the middle of that block: at scale 2, x = 4 maps to 9. At scale 1 the
            // offset is 0 and the coordinates are unchanged.
            PatternRGB(x * scale + scale / 2, y * scale + scale / 2, fullWidth, fullHeight, rgb);
            const RGBA px = At(image, x, y);
            sum += std::abs(px.r - rgb[0]) + std::abs(px.g - rgb[1]) + std::abs(px.b - rgb[2]);
            count += 3;
        }
    }
    // An image under 3 pixels in either direction yields no samples. The huge value makes it fail
    // a tolerance check, where 0 would pass as a perfect match.
    return count ? sum / count : 1e9;
}

// PNG's chunk checksum (CRC-32 of ISO 3309).
UInt32 ChunkCRC(const unsigned char* data, std::size_t size)
{
    // The register starts as all ones and is complemented at the end; both are part of the
    // checksum. In the inner loop, 0 - (crc & 1) is an all-ones mask when the low bit is set and 0
    // otherwise, which applies the polynomial without a branch.
    UInt32 crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string Scratch(const char* name)
{
    // Callers in different tests pass different names, so no test overwrites another's file.
    return vorltest::TestRoot() + "/" + name;
}

// The defaults ask for a full-size decode: no subsampling, and a minimum of 0 x 0 sets no target
// size.
OSErr Decode(const Bytes& bytes, DecodedImage& out, int subsample = 1, int minWidth = 0, int minHeight = 0)
{
    DecodeRequest request;
    request.subsample = subsample;
    request.minWidth = minWidth;
    request.minHeight = minHeight;
    return DecodeImage(bytes.data(), bytes.size(), request, out);
}

} // namespace

TEST(ImageCodecs, FormatComesFromTheBytes)
{
    const Bytes jpeg = MakeJPEG(16, 16);
    const Bytes png = MakePNG(16, 16, PNGKind::kRGB);
    const Bytes tiff = MakeTIFF(16, 16, 8, Scratch("t.tif"));
    const Bytes dng = MakeDNG(16, 16, Scratch("t.dng"));
    Bytes crw(64, 0);
    // The length is explicit because the signature contains zero bytes, at which a string copy
    // would stop: 2 + 1 + 3 + 8 = 14. The rest of the 64 bytes stay zero, so detection has only
    // this header to go on.
    std::memcpy(crw.data(), "II\x1A\0\0\0HEAPCCDR", 14);
    const Bytes text = { 'h', 'e', 'l', 'l', 'o', '\n' };
    const std::vector<unsigned char> pict = vorltest::ReadFileBytes(vorltest::SharedFixture("pict/qt_jpeg.pict"));
    const struct {
        const char* what;
        // Held by reference, so the byte arrays above must outlive the table.
        const Bytes& bytes;
        ImageFormat format;
    } cases[] = {
        { "JPEG", jpeg, ImageFormat::kJPEG },
        { "PNG", png, ImageFormat::kPNG },
        { "plain TIFF", tiff, ImageFormat::kTIFF },
        { "DNG (a TIFF-shaped raw)", dng, ImageFormat::kCameraRaw },
        { "CRW", crw, ImageFormat::kCameraRaw },
        { "PICT with its 512-byte header", pict, ImageFormat::kPICT },
        { "text", text, ImageFormat::kUnknown },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectImageFormat(c.bytes.data(), c.bytes.size()), c.format) << c.what;
    EXPECT_EQ(DetectImageFormat(nullptr, 0), ImageFormat::kUnknown);
}

TEST(ImageCodecs, EveryFormatDecodesToOpaqueOrAlphaPixels)
{
    JPEGOptions gray;
    gray.color = JPEGColor::kGray;
    JPEGOptions cmyk;
    cmyk.color = JPEGColor::kCMYK;
    const struct {
        const char* what;
        Bytes bytes;
        ImageColorModel model;
        bool alpha;
        // Lossless formats must match exactly, including 16-bit samples reduced to 8 bits. The
        // RGBA case also has 0, so colours must not come back multiplied by alpha. The grey JPEG
        // has a wide limit because one grey value is compared with three different pattern
        // channels.
        int tolerance; // mean error to the pattern
    } cases[] = {
        { "JPEG RGB", MakeJPEG(64, 48), ImageColorModel::kRGB, false, 3 },
        { "JPEG grey", MakeJPEG(64, 48, gray), ImageColorModel::kGray, false, 90 },
        { "JPEG CMYK (Adobe, inverted)", MakeJPEG(64, 48, cmyk), ImageColorModel::kCMYK, false, 4 },
        { "PNG RGB", MakePNG(64, 48, PNGKind::kRGB), ImageColorModel::kRGB, false, 0 },
        { "PNG RGBA", MakePNG(64, 48, PNGKind::kRGBA), ImageColorModel::kRGB, true, 0 },
        { "PNG 16-bit", MakePNG(64, 48, PNGKind::kRGB, 16), ImageColorModel::kRGB, false, 0 },
        { "TIFF 8-bit", MakeTIFF(64, 48, 8, Scratch("a.tif")), ImageColorModel::kRGB, false, 0 },
        { "TIFF 16-bit", MakeTIFF(64, 48, 16, Scratch("b.tif")), ImageColorModel::kRGB, false, 0 },
    };
    for (const auto& c : cases) {
        DecodedImage image;
        // A failed decode ends the whole test here, before the pixel checks below can index an
        // empty buffer.
        ASSERT_EQ(Decode(c.bytes, image), noErr) << c.what;
        EXPECT_EQ(image.width, 64) << c.what;
        EXPECT_EQ(image.height, 48) << c.what;
        EXPECT_EQ(image.info.model, c.model) << c.what;
        EXPECT_EQ(image.info.hasAlpha, c.alpha) << c.what;
        if (!c.alpha) {
            EXPECT_EQ(At(image, 10, 10).a, 255) << c.what;
        }
        EXPECT_LE(MeanErrorToPattern(image, 64, 48, 1), c.tolerance) << c.what;
    }
}

TEST(ImageCodecs, PNGPaletteTransparencyAndAlphaStay)
{
    DecodedImage palette;
    ASSERT_EQ(Decode(MakePNG(8, 2, PNGKind::kPaletteWithTRNS), palette), noErr);
    EXPECT_TRUE(palette.info.hasAlpha);
    EXPECT_EQ(At(palette, 0, 0).a, 0);   // index 0 is transparent
    const RGBA red = At(palette, 1, 0);  // index 1: opaque red
    EXPECT_EQ(red.a, 255);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);

    DecodedImage rgba;
    ASSERT_EQ(Decode(MakePNG(64, 4, PNGKind::kRGBA), rgba), noErr);
    // Alpha runs from 0 at the left edge to 255 at the right, so both ends are checked to catch a
    // decoder that flattens or inverts it.
    EXPECT_EQ(At(rgba, 0, 0).a, 0);
    EXPECT_EQ(At(rgba, 63, 0).a, 255);
}

TEST(ImageCodecs, GreyJPEGIsExpandedToRGB)
{
    JPEGOptions gray;
    gray.color = JPEGColor::kGray;
    DecodedImage image;
    ASSERT_EQ(Decode(MakeJPEG(32, 64, gray), image), noErr);
    const RGBA px = At(image, 5, 40);
    EXPECT_EQ(px.r, px.g);
    EXPECT_EQ(px.g, px.b);
    // The expected grey grows linearly with the row, from 0 at the top to 255 at row 63. Row 40
    // gives 10200 / 63 = 161 in integer division, and 4 levels are allowed for JPEG loss.
    EXPECT_NEAR(px.g, 40 * 255 / 63, 4);
}

TEST(ImageCodecs, JPEGDecodesAtTheSmallestDCTScaleNotBelowTheMinimum)
{
    const Bytes jpeg = MakeJPEG(800, 600);
    const struct {
        // Scales go in eighths, and both minimums must be met. For 150 x 100, 1/8 gives 100 x 75,
        // which is too small, so 2/8 gives 200 x 150. For 700 x 10 the width alone decides.
        int minWidth, minHeight, width, height;
    } cases[] = {
        { 0, 0, 800, 600 },     // full size
        { 100, 75, 100, 75 },   // 1/8
        { 101, 75, 200, 150 },  // just above 1/8: 2/8
        { 150, 100, 200, 150 },
        { 400, 300, 400, 300 }, // 4/8
        { 700, 10, 700, 525 },  // 7/8
        { 801, 10, 800, 600 },  // never above full size
    };
    for (const auto& c : cases) {
        DecodedImage image;
        ASSERT_EQ(Decode(jpeg, image, 1, c.minWidth, c.minHeight), noErr);
        EXPECT_EQ(image.width, c.width) << c.minWidth << " x " << c.minHeight;
        EXPECT_EQ(image.height, c.height) << c.minWidth << " x " << c.minHeight;
        // The info keeps the size stored in the file, whatever scale was decoded.
        EXPECT_EQ(image.info.width, 800);
    }
}

// The subsampled decode matches a full decode halved by a 2 x 2 box.
TEST(ImageCodecs, HalfSizeMatchesABoxHalvedFullDecode)
{
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "JPEG (DCT 1/2)", MakeJPEG(101, 75) },
        { "PNG (box)", MakePNG(101, 75, PNGKind::kRGB) },
        { "TIFF (box)", MakeTIFF(101, 75, 8, Scratch("h.tif")) },
    };
    for (const auto& c : cases) {
        DecodedImage full, half;
        ASSERT_EQ(Decode(c.bytes, full), noErr) << c.what;
        ASSERT_EQ(Decode(c.bytes, half, 2), noErr) << c.what;
        // An odd last column and row do not add a pixel: 101 / 2 = 50 and 75 / 2 = 37.
        ASSERT_EQ(half.width, 50) << c.what;
        ASSERT_EQ(half.height, 37) << c.what;
        // Halves in place, so from here on `full` is the reference picture at half size.
        HalveDecodedImage(full);
        ASSERT_EQ(full.width, 50);
        double sum = 0;
        for (int y = 0; y < 37; ++y) {
            for (int x = 0; x < 50; ++x) {
                const RGBA a = At(full, x, y), b = At(half, x, y);
                sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            }
        }
        // The limit is an average over 5550 channel values. It is not zero because a DCT-domain
        // reduction is close to a box average but not identical to it.
        EXPECT_LT(sum / (50 * 37 * 3), 2.0) << c.what;
    }
}

TEST(ImageCodecs, DNGWrittenWithLibTIFFDevelopsAtFullAndHalfSize)
{
    const Bytes dng = MakeDNG(64, 48, Scratch("x.dng"));
    DecodedImage full, half;
    ASSERT_EQ(Decode(dng, full), noErr);
    EXPECT_EQ(full.info.format, ImageFormat::kCameraRaw);
    EXPECT_EQ(full.width, 64);
    EXPECT_EQ(full.height, 48);
    // Orientation 1 is the TIFF value for an upright image, so width and height are not exchanged.
    EXPECT_EQ(full.info.orientation, 1);
    ASSERT_EQ(Decode(dng, half, 2), noErr);
    EXPECT_EQ(half.width, 32);
    EXPECT_EQ(half.height, 24);
    // The development keeps the picture: right brighter in red than left,
    // bottom brighter in green than top.
    EXPECT_GT(At(full, 60, 24).r, At(full, 4, 24).r);
    EXPECT_GT(At(full, 32, 44).g, At(full, 32, 4).g);
}

TEST(ImageCodecs, EmbeddedProfileAndResolutionAreKept)
{
    JPEGOptions options;
    options.iccProfile = SmallICCProfile();
    // Unit 1 means dots per inch in a JFIF header. The two densities differ so that swapped axes
    // would show up.
    options.densityUnit = 1;
    options.xDensity = 300;
    options.yDensity = 150;
    ImageInfo info;
    const Bytes jpeg = MakeJPEG(16, 16, options);
    ASSERT_EQ(ReadImageInfo(jpeg.data(), jpeg.size(), info), noErr);
    EXPECT_EQ(info.iccProfile, SmallICCProfile());
    EXPECT_EQ(info.xDpi, 300);
    EXPECT_EQ(info.yDpi, 150);

    const Bytes tiff = MakeTIFF(16, 16, 8, Scratch("r.tif"));
    // The same info object is reused on purpose or not, but it still holds the JPEG's profile
    // here, so the empty profile expected below requires the read to clear old contents.
    ASSERT_EQ(ReadImageInfo(tiff.data(), tiff.size(), info), noErr);
    EXPECT_EQ(info.xDpi, 240);
    EXPECT_TRUE(info.iccProfile.empty());
}

// A header claiming more pixels than the budget is refused before anything
// is allocated for it, as out of memory.
TEST(ImageCodecs, HeaderOverThePixelBudgetIsOutOfMemory)
{
    Bytes jpeg = MakeJPEG(16, 16);
    // The SOF0 marker's height and width become 60000 x 60000.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // After the two marker bytes come a 2-byte length and a 1-byte precision, so height
            // starts at offset 5 and width at 7, both big-endian. 0xEA60 is 60000. The loop bound
            // keeps offset 8 inside the array.
            jpeg[i + 5] = 0xEA, jpeg[i + 6] = 0x60, jpeg[i + 7] = 0xEA, jpeg[i + 8] = 0x60;
            break;
        }
    }
    DecodedImage image;
    EXPECT_EQ(Decode(jpeg, image), memFullErr);
    EXPECT_TRUE(image.pixels.empty());

    Bytes png = MakePNG(16, 16, PNGKind::kRGB);
    // IHDR width and height (bytes 16-23) become 20000 x 20000; its CRC
    // (bytes 29-32) is fixed up so only the size is wrong.
    const unsigned char size[8] = { 0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20 };
    std::memcpy(&png[16], size, 8);
    // The checksum covers the chunk type and its data but not the length: 4 + 13 = 17 bytes from
    // offset 12, ending just before the stored CRC at 29. With a stale CRC the file could be
    // refused as corrupt, and the size check would go untested.
    const UInt32 crc = ChunkCRC(&png[12], 17);
    png[29] = static_cast<unsigned char>(crc >> 24), png[30] = static_cast<unsigned char>(crc >> 16);
    png[31] = static_cast<unsigned char>(crc >> 8), png[32] = static_cast<unsigned char>(crc);
    EXPECT_EQ(Decode(png, image), memFullErr);
}

// Cut-off and damaged copies of every format give no image, never a crash.
TEST(ImageCodecs, TruncatedAndCorruptedCopiesGiveNoImage)
{
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        { "JPEG", MakeJPEG(96, 64) },
        { "PNG", MakePNG(96, 64, PNGKind::kRGBA) },
        { "TIFF", MakeTIFF(96, 64, 8, Scratch("c.tif")) },
        { "DNG", MakeDNG(96, 64, Scratch("c.dng")) },
    };
    for (const auto& c : cases) {
        for (double keep : { 0.05, 0.3, 0.6, 0.9 }) {
            // Even a file with nine tenths of its bytes must be refused outright, with no partly
            // filled picture handed back.
            Bytes cut(c.bytes.begin(), c.bytes.begin() + std::ptrdiff_t(c.bytes.size() * keep));
            DecodedImage image;
            EXPECT_NE(Decode(cut, image), noErr) << c.what << " cut to " << keep;
            EXPECT_TRUE(image.pixels.empty()) << c.what;
            EXPECT_NE(Decode(cut, image, 2), noErr) << c.what << " cut to " << keep << ", half size";
        }
        // Damage: a run of bytes overwritten from a quarter of the way in.
        Bytes damaged = c.bytes;
        // The values count down and wrap at a byte: i = 300 writes 255 - 300 = -45, stored as 211.
        // The run stays in bounds for files of at least 32 bytes.
        for (std::size_t i = damaged.size() / 4; i < damaged.size() / 4 + 24; ++i)
            damaged[i] = static_cast<unsigned char>(0xFF - i);
        DecodedImage image;
        const OSErr err = Decode(damaged, image);
        // Either refused, or (where the damage lies in pixel data no
        // check covers) an image of the size the header gives.
        if (err == noErr) {
            // The buffer holds one 32-bit word per pixel, so its size is the pixel count, 6144,
            // and not a byte count.
            EXPECT_EQ(image.pixels.size(), std::size_t(96 * 64)) << c.what;
        }
    }
}
