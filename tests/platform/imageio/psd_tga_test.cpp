// Our own Photoshop and TARGA codecs: Photoshop files written by other
// programs, TARGA files of every type we read built byte by byte here, cut
// and damaged copies, and what our encoders write read back through the
// registry.

#include "imageio/ImageCodecs.h"
#include "imageio/ImageEncoding.h"

#include "base/MacErrors.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct ARGB {
    int a, r, g, b;
    bool operator==(const ARGB&) const = default;
};

ARGB At(const DecodedImage& image, int x, int y)
{
    const UInt32 px = image.pixels[std::size_t(y) * image.width + x]; // host words
    return ARGB { int(px >> 24), int((px >> 16) & 0xFF), int((px >> 8) & 0xFF), int(px & 0xFF) };
}

OSErr Decode(const Bytes& bytes, DecodedImage& out)
{
    DecodeRequest request;
    request.order = PixelOrder::kHostWords;
    return DecodeImage(bytes.data(), bytes.size(), request, out);
}

void PrintTo(const ARGB& p, std::ostream* os)
{
    *os << "(a " << p.a << ", r " << p.r << ", g " << p.g << ", b " << p.b << ")";
}

// A TARGA file: header, pixel bytes as given, and the 2.0 footer when asked.
Bytes TGA(int type, int width, int height, int depth, int descriptor, const Bytes& pixels, bool footer = false)
{
    Bytes file = { 0, 0, UInt8(type), 0, 0, 0, 0, 0, 0, 0, 0, 0, UInt8(width), UInt8(width >> 8), UInt8(height),
        UInt8(height >> 8), UInt8(depth), UInt8(descriptor) };
    file.insert(file.end(), pixels.begin(), pixels.end());
    if (footer) {
        file.insert(file.end(), 8, 0);
        const char signature[] = "TRUEVISION-XFILE.";
        file.insert(file.end(), signature, signature + sizeof signature);
    }
    return file;
}

// Encodes the pixels (host words, row by row) through a temporary file.
Bytes Encode(const std::vector<UInt32>& hostPixels, int width, int height, const EncodeRequest& request)
{
    std::vector<UInt8> memory;
    for (UInt32 px : hostPixels)
        for (int shift = 24; shift >= 0; shift -= 8)
            memory.push_back(UInt8(px >> shift));
    EncodeSource source;
    source.base = memory.data();
    source.rowBytes = std::size_t(width) * 4;
    source.width = width;
    source.height = height;
    const std::string path = vorltest::TestRoot() + "/encoded";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(EncodeImage(source, request, fd), noErr);
    ::close(fd);
    return vorltest::ReadFileBytes(path);
}

std::vector<UInt32> Sample(int width, int height, bool withAlpha)
{
    std::vector<UInt32> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const UInt32 a = withAlpha ? UInt32((x * 37 + y * 11) & 0xFF) : 0xFF;
            pixels.push_back(a << 24 | UInt32(x * 255 / width) << 16 | UInt32(y * 255 / height) << 8
                | UInt32((x * 7 + y * 13) & 0xFF));
        }
    return pixels;
}

} // namespace

TEST(PSDReader, ReadsFilesOtherProgramsWrote)
{
    struct Row {
        const char* file;
        int width, height;
        bool alpha;
        ImageColorModel model;
    };
    const Row rows[] = {
        { "psd/buttons.psd", 20, 20, false, ImageColorModel::kRGB },
        { "psd/32bit5x5.psd", 5, 5, false, ImageColorModel::kRGB },
        { "psd/transp.psd", 320, 200, true, ImageColorModel::kRGB },
        { "psd/test_grayscale_boxes.psd", 2100, 1500, false, ImageColorModel::kGray },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const Bytes bytes = vorltest::ReadFileBytes(vorltest::SharedFixture(row.file));
        ASSERT_EQ(DetectImageFormat(bytes.data(), bytes.size()), ImageFormat::kPSD);
        DecodedImage image;
        ASSERT_EQ(Decode(bytes, image), noErr);
        EXPECT_EQ(image.width, row.width);
        EXPECT_EQ(image.height, row.height);
        EXPECT_EQ(image.info.hasAlpha, row.alpha);
        EXPECT_EQ(image.info.model, row.model);
        EXPECT_GT(image.info.xDpi, 0);
    }
}

TEST(PSDReader, SamplesOfEveryDepthAndTheMattedAlphaComeOutRight)
{
    DecodedImage floats;
    ASSERT_EQ(Decode(vorltest::ReadFileBytes(vorltest::SharedFixture("psd/32bit5x5.psd")), floats), noErr);
    // 32-bit float channels 0.8353, 0.8862, 0.9608 and the black ones.
    EXPECT_EQ(At(floats, 0, 0), (ARGB { 255, 213, 226, 245 }));
    EXPECT_EQ(At(floats, 3, 0), (ARGB { 255, 0, 0, 0 }));

    // transp.psd: a black layer fading out over transparency. Photoshop
    // stored its colour matted against white (129 at alpha 126); the reader
    // gives the layer's own colour back.
    DecodedImage transparent;
    ASSERT_EQ(Decode(vorltest::ReadFileBytes(vorltest::SharedFixture("psd/transp.psd")), transparent), noErr);
    EXPECT_EQ(At(transparent, 12961 % 320, 12961 / 320), (ARGB { 126, 0, 0, 0 }));
    EXPECT_EQ(At(transparent, 17946 % 320, 17946 / 320), (ARGB { 246, 0, 0, 0 }));
    EXPECT_EQ(At(transparent, 0, 0).a, 0);

    DecodedImage grey;
    ASSERT_EQ(Decode(vorltest::ReadFileBytes(vorltest::SharedFixture("psd/test_grayscale_boxes.psd")), grey), noErr);
    for (int i = 0; i < 50; ++i) {
        const ARGB px = At(grey, i * 41, i * 29);
        EXPECT_TRUE(px.r == px.g && px.g == px.b && px.a == 255) << i;
    }
}

TEST(PSDReader, DamagedAndCutFilesGiveAnErrorNeverAnImage)
{
    const Bytes shortPackBits = vorltest::ReadFileBytes(vorltest::SharedFixture("psd/short-packbits.psd"));
    DecodedImage image;
    EXPECT_EQ(Decode(shortPackBits, image), codecBadDataErr);
    EXPECT_TRUE(image.pixels.empty());

    // Every section cut short: the header, the resources, the layers, the
    // row counts and the rows themselves.
    const Bytes buttons = vorltest::ReadFileBytes(vorltest::SharedFixture("psd/buttons.psd"));
    for (std::size_t length : { std::size_t(20), std::size_t(30), std::size_t(5000), std::size_t(17554),
             std::size_t(17600), buttons.size() - 1 }) {
        SCOPED_TRACE(length);
        const Bytes cut(buttons.begin(), buttons.begin() + long(length));
        EXPECT_NE(Decode(cut, image), noErr);
        EXPECT_TRUE(image.pixels.empty());
    }
    // A header claiming more than Photoshop's sides, and an indexed file.
    Bytes huge = buttons;
    huge[18] = 0x00, huge[19] = 0x01, huge[20] = 0x00, huge[21] = 0x00; // width 65536
    EXPECT_EQ(Decode(huge, image), codecBadDataErr);
    Bytes indexed = buttons;
    indexed[25] = 2;
    EXPECT_EQ(Decode(indexed, image), noCodecErr);
}

TEST(TGAReader, ReadsEveryTypeAndOrigin)
{
    // 2 x 2 images: top-left red, top-right green, bottom-left blue,
    // bottom-right white (alpha 0x80 where the format has alpha).
    const ARGB red { 255, 255, 0, 0 }, green { 255, 0, 255, 0 }, blue { 255, 0, 0, 255 }, white { 255, 255, 255, 255 };
    struct Row {
        const char* what;
        Bytes file;
        ARGB expected[4]; // top-left, top-right, bottom-left, bottom-right
    };
    const Row rows[] = {
        { "type 2, 24-bit, bottom row first",
            TGA(2, 2, 2, 24, 0x00, { 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0 }), { red, green, blue, white } },
        { "type 2, 32-bit with alpha, top row first",
            TGA(2, 2, 2, 32, 0x28, { 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 0x80 }),
            { red, green, blue, { 0x80, 255, 255, 255 } } },
        { "type 2, 32-bit without alpha bits, right to left",
            TGA(2, 2, 2, 32, 0x30, { 0, 255, 0, 9, 0, 0, 255, 9, 255, 255, 255, 9, 255, 0, 0, 9 }),
            { red, green, blue, white } },
        { "type 2, 16-bit 5-5-5",
            TGA(2, 2, 2, 16, 0x20, { 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F }), { red, green, blue, white } },
        { "type 3, 8-bit grey", TGA(3, 2, 2, 8, 0x20, { 0, 85, 170, 255 }),
            { { 255, 0, 0, 0 }, { 255, 85, 85, 85 }, { 255, 170, 170, 170 }, white } },
        // One run of two pixels and one raw packet of two, the run crossing
        // no row; then a run that crosses from one row into the next.
        { "type 10, run-length, bottom row first",
            TGA(10, 2, 2, 24, 0x00, { 0x81, 255, 0, 0, 0x01, 0, 0, 255, 0, 255, 0 }), { red, green, blue, blue } },
        { "type 10, a run across rows",
            TGA(10, 2, 2, 24, 0x20, { 0x00, 0, 0, 255, 0x82, 255, 255, 255 }), { red, white, white, white } },
        { "type 11, run-length grey", TGA(11, 2, 2, 8, 0x20, { 0x83, 170 }),
            { { 255, 170, 170, 170 }, { 255, 170, 170, 170 }, { 255, 170, 170, 170 }, { 255, 170, 170, 170 } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(DetectImageFormat(row.file.data(), row.file.size()), ImageFormat::kTGA);
        DecodedImage image;
        ASSERT_EQ(Decode(row.file, image), noErr);
        ASSERT_EQ(image.width, 2);
        ASSERT_EQ(image.height, 2);
        EXPECT_EQ(At(image, 0, 0), row.expected[0]);
        EXPECT_EQ(At(image, 1, 0), row.expected[1]);
        EXPECT_EQ(At(image, 0, 1), row.expected[2]);
        EXPECT_EQ(At(image, 1, 1), row.expected[3]);
    }
}

TEST(TGAReader, RefusesCutRunsAndHeadersThatDoNotHold)
{
    const Bytes rows[] = {
        TGA(10, 2, 2, 24, 0, { 0x83, 255 }),                  // a run's pixel cut off
        TGA(10, 2, 2, 24, 0, { 0x84, 255, 0, 0 }),            // a run past the image's end
        TGA(10, 2, 2, 24, 0, { 0x01, 255, 0, 0 }),            // a raw packet cut off
        TGA(2, 2, 2, 24, 0, Bytes(11, 0), true),              // one byte of pixels missing (with the footer)
        TGA(1, 2, 2, 8, 0, Bytes(4, 0), true),                // colour-mapped
        TGA(2, 0, 2, 24, 0, Bytes(12, 0), true),              // no width
        TGA(2, 2, 2, 12, 0, Bytes(12, 0), true),              // no such depth
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        DecodedImage image;
        EXPECT_NE(DecodeTGA(rows[i].data(), rows[i].size(), DecodeRequest(), image), noErr);
        EXPECT_TRUE(image.pixels.empty());
    }
    // Without the footer, text is not a TARGA, nor a header the file's size
    // does not hold.
    Bytes text = { 0, 0, 2 };
    for (char c : std::string(" plain text that is no image at all"))
        text.push_back(UInt8(c));
    EXPECT_EQ(DetectImageFormat(text.data(), text.size()), ImageFormat::kUnknown);
    const Bytes shortRaw = TGA(2, 200, 200, 24, 0, Bytes(100, 0));
    EXPECT_EQ(DetectImageFormat(shortRaw.data(), shortRaw.size()), ImageFormat::kUnknown);
}

TEST(ImageEncoders, WhatWeWriteReadsBackWithTheSameColours)
{
    constexpr int kWidth = 37, kHeight = 23; // rows that PackBits and strips do not divide evenly
    struct Row {
        ImageFormat format;
        bool withAlpha;
        bool keepsAlpha;
    };
    const Row rows[] = {
        { ImageFormat::kPSD, true, true },
        { ImageFormat::kPSD, false, false },
        { ImageFormat::kTGA, true, false }, // TARGA is written 24-bit
        { ImageFormat::kPNG, true, true },
        { ImageFormat::kTIFF, true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.format) * 10 + row.withAlpha);
        const std::vector<UInt32> pixels = Sample(kWidth, kHeight, true);
        EncodeRequest request;
        request.format = row.format;
        request.withAlpha = row.withAlpha;
        request.xDpi = request.yDpi = 300;
        const Bytes file = Encode(pixels, kWidth, kHeight, request);
        DecodedImage image;
        ASSERT_EQ(Decode(file, image), noErr);
        EXPECT_EQ(image.info.format, row.format);
        ASSERT_EQ(image.width, kWidth);
        ASSERT_EQ(image.height, kHeight);
        EXPECT_EQ(image.info.hasAlpha, row.keepsAlpha);
        if (row.format != ImageFormat::kTGA) {
            EXPECT_NEAR(image.info.xDpi, 300, 0.01); // PNG keeps pixels per metre
        }
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const UInt32 expected = row.keepsAlpha ? pixels[i] : (pixels[i] | 0xFF000000u);
            ASSERT_EQ(image.pixels[i], expected) << i;
        }
    }
}
