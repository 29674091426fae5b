// Real PICT files written by other programs: header detection, frames and
// source rectangles, decoding, known pixels, and truncated or damaged copies.

#include "base/Geometry.h"
#include "graphics/PictFormat.h"
#include "graphics/Pictures.h"
#include "support/SpecialFiles.h"
#include "support/TestEnvironment.h"

#include "pict_builder.h"
#include "qd_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <cstring>

namespace {

using picttest::Decode;
using picttest::Decoded;
using picttest::HandleOf;
using picttest::PictBuilder;
using qdtest::Focus;
using qdtest::World;

struct Sample {
    int x;
    int y;
    UInt32 rgb;
};

struct FixtureCase {
    const char* name;
    Rect frame;
    Rect source;
    Fixed hRes;
    int width;  // decoded at the source rectangle
    int height;
    Rect largestImage; // bounds of the largest pixel image inside; empty: none
    std::vector<Sample> samples;
    int tolerance; // per component, for JPEG data
};

const std::vector<FixtureCase>& Fixtures()
{
    static const std::vector<FixtureCase> cases = {
        { "32bit.pict", { 0, 0, 201, 201 }, { 0, 0, 269, 269 }, 96 << 16, 269, 269, { 0, 0, 269, 270 },
            { { 0, 0, 0xD6D6C6 }, { 130, 170, 0x9C7B29 }, { 268, 268, 0xFFFFFF } }, 0 },
        { "4.pict", { 0, 0, 315, 515 }, { 0, 0, 315, 515 }, 72 << 16, 515, 315, { 0, 0, 0, 0 },
            // border (pen pattern), background (erase), first and second swatches
            { { 0, 0, 0xDDDDFF }, { 500, 300, 0xFFDDDD }, { 30, 30, 0x000000 }, { 100, 30, 0x400000 } }, 0 },
        { "BLK.PCT", { 0, 0, 144, 200 }, { 0, 0, 144, 200 }, 72 << 16, 200, 144, { 0, 0, 144, 200 },
            { { 0, 0, 0x020202 }, { 199, 143, 0x020202 } }, 0 },
        { "FLAG_B24.PCT", { 0, 0, 124, 124 }, { 0, 0, 124, 124 }, 72 << 16, 124, 124, { 0, 0, 124, 124 },
            // yellow, red, green and magenta fields of the flag
            { { 20, 20, 0xF8F800 }, { 20, 80, 0xF80000 }, { 90, 30, 0x00F800 }, { 118, 100, 0xF800F8 } }, 0 },
        { "mire32.pict", { 0, 0, 64, 64 }, { 0, 0, 64, 64 }, 72 << 16, 64, 64, { 0, 0, 64, 64 },
            // the colour bars from the top: red, green, blue, black, yellow, cyan, magenta, white
            { { 5, 0, 0xFF0000 }, { 5, 8, 0x00FF00 }, { 5, 16, 0x0000FF }, { 5, 24, 0x000000 }, { 5, 32, 0xFFFF00 },
                { 5, 40, 0x00FFFF }, { 5, 48, 0xFF00FF }, { 5, 60, 0xFFFFFF } },
            0 },
        { "qt_jpeg.pict", { 0, 0, 662, 500 }, { 0, 0, 662, 500 }, 72 << 16, 500, 662, { 0, 0, 662, 500 },
            // a grey drawing on white paper
            { { 0, 0, 0xA2A2A2 }, { 250, 330, 0xB5B5B5 }, { 499, 661, 0xFFFFFF } }, 6 },
    };
    return cases;
}

// A missing or cut fixture fails the test that needs it (callers assert on
// the size before they step over the 512-byte file header).
std::vector<UInt8> FileBytes(const char* name)
{
    std::vector<UInt8> bytes = vorltest::ReadFileBytes(vorltest::SharedFixture(std::string("pict/") + name));
    if (bytes.size() <= 512)
        ADD_FAILURE() << "pict/" << name << " is missing or holds no picture after its file header";
    return bytes;
}

void ExpectNear(UInt32 actual, UInt32 expected, int tolerance, const std::string& where)
{
    for (int shift : { 16, 8, 0 }) {
        const int a = int((actual >> shift) & 255);
        const int e = int((expected >> shift) & 255);
        EXPECT_LE(std::abs(a - e), tolerance) << where << std::hex << " actual " << actual << " expected " << expected;
    }
}

TEST(PictFixtures, FramesSourcesAndPixels)
{
    for (const FixtureCase& c : Fixtures()) {
        SCOPED_TRACE(c.name);
        const std::vector<UInt8> file = FileBytes(c.name);
        ASSERT_GT(file.size(), 512u);
        // With the file header and without it.
        for (std::size_t offset : { std::size_t(0), std::size_t(512) }) {
            PicHandle pic = nullptr;
            ASSERT_EQ(noErr, NewPictureFromFileData(file.data() + offset, file.size() - offset, &pic));
            ASSERT_NE(nullptr, pic);
            EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(pic)), Size(file.size() - 512));

            Rect frame;
            QDGetPictureBounds(pic, &frame);
            EXPECT_EQ(CRect_AC(frame), CRect_AC(c.frame));
            PictInfo info;
            ASSERT_EQ(noErr, GetPictInfo(pic, &info, 0, 0, 0, 0));
            EXPECT_EQ(2, info.version);
            EXPECT_EQ(CRect_AC(info.sourceRect), CRect_AC(c.source));
            EXPECT_EQ(c.hRes, info.hRes);
            EXPECT_EQ(c.hRes, info.vRes);

            std::vector<UInt32> argb;
            int w = 0;
            int h = 0;
            ASSERT_EQ(noErr, DecodePicture(pic, argb, w, h));
            EXPECT_EQ(c.width, w);
            EXPECT_EQ(c.height, h);
            for (const Sample& s : c.samples) {
                const UInt32 px = argb[std::size_t(s.y) * std::size_t(w) + std::size_t(s.x)];
                EXPECT_EQ(0xFF000000u, px & 0xFF000000u);
                ExpectNear(px & 0xFFFFFF, s.rgb, c.tolerance, "at " + std::to_string(s.x) + "," + std::to_string(s.y));
            }
            KillPicture(pic);
        }
    }
}

TEST(PictFixtures, PixelImagesInside)
{
    for (const FixtureCase& c : Fixtures()) {
        SCOPED_TRACE(c.name);
        const std::vector<UInt8> file = FileBytes(c.name);
        ASSERT_GT(file.size(), 512u);
        PictContents contents;
        ASSERT_EQ(noErr, PlayPicture(file.data() + 512, file.size() - 512, nullptr, &contents));
        Rect largest { 0, 0, 0, 0 };
        for (const PictImageRecord& image : contents.images) {
            if ((image.bounds.right - image.bounds.left) * (image.bounds.bottom - image.bounds.top)
                > (largest.right - largest.left) * (largest.bottom - largest.top))
                largest = image.bounds;
        }
        EXPECT_EQ(CRect_AC(largest), CRect_AC(c.largestImage));
    }
    // The QuickTime picture holds one JPEG image of 500 x 662.
    const std::vector<UInt8> file = FileBytes("qt_jpeg.pict");
    ASSERT_GT(file.size(), 512u);
    PictContents contents;
    ASSERT_EQ(noErr, PlayPicture(file.data() + 512, file.size() - 512, nullptr, &contents));
    ASSERT_EQ(1u, contents.images.size());
    EXPECT_EQ(MakeOSType("jpeg"), contents.images[0].codec);
    EXPECT_EQ(CRect_AC(contents.images[0].dstRect), CRect_AC(Rect { 0, 0, 662, 500 }));
}

TEST(PictFixtures, ReadFromFile)
{
    PicHandle pic = nullptr;
    ASSERT_EQ(noErr, ReadPictureFile(vorltest::SharedFixture("pict/FLAG_B24.PCT"), &pic));
    Rect frame;
    EXPECT_EQ(CRect_AC(*QDGetPictureBounds(pic, &frame)), CRect_AC(Rect { 0, 0, 124, 124 }));
    KillPicture(pic);

    EXPECT_EQ(fnfErr, ReadPictureFile(vorltest::TestRoot() + "/missing.pict", &pic));
    EXPECT_EQ(nullptr, pic);
    const std::string notPicture = vorltest::TestRoot() + "/text.pict";
    vorltest::WriteFileBytes(notPicture, std::vector<unsigned char>(2000, 'x'));
    EXPECT_EQ(pictureDataErr, ReadPictureFile(notPicture, &pic));
    EXPECT_EQ(nullptr, pic);

    // What is not a plain file is no picture file, found at once: no abort on
    // a folder, no wait on a pipe, no endless read of a device; a file larger
    // than any picture is not read.
    const std::string folder = vorltest::TestRoot() + "/folder.pict";
    std::filesystem::create_directories(folder);
    const std::string pipe = vorltest::MakeNamedPipe(vorltest::TestRoot() + "/pipe.pict");
    const std::string huge = vorltest::MakeSparseFile(vorltest::TestRoot() + "/huge.pict", 3LL * 1024 * 1024 * 1024);
    const std::pair<std::string, OSErr> cases[] = {
        { folder, fnfErr }, { pipe, fnfErr }, { "/dev/zero", fnfErr }, { huge, memFullErr },
    };
    for (const auto& [name, expected] : cases) {
        const std::string& path = name;
        OSErr err = noErr;
        EXPECT_TRUE(vorltest::ReturnsWithin(std::chrono::seconds(1), [&] { err = ReadPictureFile(path, &pic); }, { pipe }))
            << path;
        EXPECT_EQ(err, expected) << path;
        EXPECT_EQ(nullptr, pic);
    }
}

// Every cut of a picture is an error, never a crash or a read past the end
// (the sanitizers watch the reads): in the file reader, GetPictInfo, the
// decoder and DrawPicture.
TEST(PictFixtures, TruncatedCopiesAreErrors)
{
    for (const FixtureCase& c : Fixtures()) {
        SCOPED_TRACE(c.name);
        const std::vector<UInt8> file = FileBytes(c.name);
        ASSERT_GT(file.size(), 512u);
        const std::vector<UInt8> picture(file.begin() + 512, file.end());
        const std::size_t n = picture.size();
        std::vector<std::size_t> cuts = { 0, 5, 11, 13, 20, 39, 40, 60, n / 4, n / 2, n - 100, n - 3, n - 2, n - 1 };
        for (std::size_t cut : cuts) {
            if (cut >= n)
                continue;
            SCOPED_TRACE("cut at " + std::to_string(cut));
            std::vector<UInt8> shortCopy(picture.begin(), picture.begin() + std::ptrdiff_t(cut));
            PicHandle pic = nullptr;
            EXPECT_NE(noErr, NewPictureFromFileData(shortCopy.data(), shortCopy.size(), &pic));
            EXPECT_EQ(nullptr, pic);
            if (cut == 0)
                continue;
            pic = HandleOf(shortCopy);
            PictInfo info;
            EXPECT_NE(noErr, GetPictInfo(pic, &info, 0, 0, 0, 0));
            std::vector<UInt32> argb;
            int w = 0;
            int h = 0;
            EXPECT_NE(noErr, DecodePicture(pic, argb, w, h));
            EXPECT_TRUE(argb.empty());
            KillPicture(pic);
        }
    }
}

// Damaged bytes anywhere: whatever the reader makes of them, it stays inside
// the data.
TEST(PictFixtures, DamagedBytesStayInside)
{
    for (const char* name : { "32bit.pict", "4.pict", "FLAG_B24.PCT", "mire32.pict", "qt_jpeg.pict" }) {
        SCOPED_TRACE(name);
        const std::vector<UInt8> file = FileBytes(name);
        ASSERT_GT(file.size(), 512u);
        const std::vector<UInt8> picture(file.begin() + 512, file.end());
        // Densely over the header and the first records, then spread over the rest.
        std::vector<std::size_t> positions;
        for (std::size_t at = 10; at < std::min<std::size_t>(picture.size(), 160); at += 3)
            positions.push_back(at);
        for (std::size_t k = 1; k < 16; ++k)
            positions.push_back(picture.size() * k / 16);
        for (std::size_t at : positions) {
            for (UInt8 value : { UInt8(0x00), UInt8(0xFF), UInt8(picture[at] ^ 0x80) }) {
                std::vector<UInt8> damaged = picture;
                damaged[at] = value;
                const Decoded d = Decode(damaged);
                if (d.err == noErr) {
                    EXPECT_EQ(std::size_t(d.width) * std::size_t(d.height), d.argb.size());
                }
            }
        }
    }
}

// The data of the qt_jpeg fixture's CompressedQuickTime opcode (after its
// length): the image description at 68, the JPEG after its 86 bytes.
std::vector<UInt8> QuickTimeJPEGOpData()
{
    const std::vector<UInt8> file = FileBytes("qt_jpeg.pict");
    const UInt8* d = file.data() + 512;
    const std::size_t size = file.size() - 512;
    for (std::size_t i = 40; i + 6 < size; i += 2) {
        if (d[i] != 0x82 || d[i + 1] != 0x00)
            continue;
        const std::size_t length = (std::size_t(d[i + 2]) << 24) | (std::size_t(d[i + 3]) << 16)
            | (std::size_t(d[i + 4]) << 8) | d[i + 5];
        if (i + 6 + length <= size)
            return std::vector<UInt8>(d + i + 6, d + i + 6 + length);
    }
    ADD_FAILURE() << "no QuickTime opcode in qt_jpeg.pict";
    return {};
}
constexpr std::size_t kDescriptionAt = 68;
constexpr std::size_t kJPEGAt = kDescriptionAt + 86;

// The JPEG photo followed by the stand-in a QuickTime writer adds for readers
// without QuickTime: a 1-bit bit map (here black) over the whole frame.
std::vector<UInt8> PhotoWithBitMapStandIn(const std::vector<UInt8>& opData)
{
    const Rect frame { 0, 0, 662, 500 };
    PictBuilder b = PictBuilder::Version2(frame);
    b.Op(0x8200).U32(UInt32(opData.size())).Bytes(opData);
    b.Op(0x0098).U16(8).R(Rect { 0, 0, 4, 64 }).R(Rect { 0, 0, 4, 64 }).R(frame).U16(srcCopy);
    for (int row = 0; row < 4; ++row)
        b.U8(2).U8(0xF9).U8(0xFF); // PackBits: eight 0xFF bytes
    return b.Finish();
}

TEST(PictFixtures, QuickTimePhotoDrawsWithoutItsStandIn)
{
    const std::vector<UInt8> opData = QuickTimeJPEGOpData();
    ASSERT_GT(opData.size(), kJPEGAt);
    ASSERT_EQ(0, std::memcmp(opData.data() + kDescriptionAt + 4, "jpeg", 4));
    const Decoded photo = Decode(PhotoWithBitMapStandIn(opData));
    ASSERT_EQ(noErr, photo.err);
    ExpectNear(photo.RGB(0, 0), 0xA2A2A2, 6, "top left");
    ExpectNear(photo.RGB(250, 330), 0xB5B5B5, 6, "middle");
    EXPECT_EQ(0xFFFFFFu, photo.RGB(499, 661));

    // Drawn into a port: the photo only.
    World world(Rect { 0, 0, 662, 500 });
    {
        Focus focus(world.Port());
        PicHandle pic = HandleOf(PhotoWithBitMapStandIn(opData));
        const Rect dst { 0, 0, 662, 500 };
        DrawPicture(pic, &dst);
        EXPECT_EQ(noErr, PictureError());
        KillPicture(pic);
    }
    EXPECT_EQ(0xFFFFFFu, world.Get(499, 661) & 0xFFFFFF);
    ExpectNear(world.Get(250, 330) & 0xFFFFFF, 0xB5B5B5, 6, "middle in the port");

    // Where the codec is not there, the stand-in is what is drawn.
    std::vector<UInt8> unknownCodec = opData;
    std::memcpy(unknownCodec.data() + kDescriptionAt + 4, "jpgX", 4);
    const Decoded standIn = Decode(PhotoWithBitMapStandIn(unknownCodec));
    ASSERT_EQ(noErr, standIn.err);
    EXPECT_EQ(0u, standIn.RGB(0, 0));
    EXPECT_EQ(0u, standIn.RGB(499, 661));

    // The fixture's own stand-in is three lines of text ("QuickTime and a
    // Photo - JPEG decompressor are needed to see this picture.") around
    // the middle: drawn only when the codec is missing.
    vorltest::EnsureQtApplication();
    std::vector<UInt8> file = FileBytes("qt_jpeg.pict");
    file.erase(file.begin(), file.begin() + 512);
    const auto codec = std::search(file.begin(), file.end(), opData.begin() + kDescriptionAt, opData.begin() + kDescriptionAt + 8);
    ASSERT_NE(file.end(), codec);
    std::memcpy(&codec[4], "jpgX", 4);
    const Decoded message = Decode(file);
    ASSERT_EQ(noErr, message.err);
    int inked = 0;
    for (int y = 300; y < 350; ++y)
        for (int x = 150; x < 350; ++x)
            inked += (message.At(x, y) >> 24) != 0 && (message.RGB(x, y) & 0xFF) < 0x80;
    EXPECT_GT(inked, 100);
    EXPECT_EQ(0x00FFFFFFu, message.At(5, 5)); // nothing else
}

// A JPEG whose header claims 16000 x 16000 inside a description of 500 x 662
// is refused before its pixels are allocated.
TEST(PictFixtures, JPEGLargerThanItsDescriptionIsRefused)
{
    std::vector<UInt8> opData = QuickTimeJPEGOpData();
    ASSERT_GT(opData.size(), kJPEGAt);
    bool patched = false;
    for (std::size_t i = kJPEGAt; i + 9 < opData.size() && !patched; ++i) {
        if (opData[i] == 0xFF && opData[i + 1] >= 0xC0 && opData[i + 1] <= 0xC2) { // start of frame
            for (std::size_t at : { i + 5, i + 7 }) {
                opData[at] = 0x3E; // 16000
                opData[at + 1] = 0x80;
            }
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    World world(Rect { 0, 0, 32, 32 }, 0x00123456);
    {
        Focus focus(world.Port());
        PicHandle pic = HandleOf(PhotoWithBitMapStandIn(opData));
        const Rect dst { 0, 0, 32, 32 };
        DrawPicture(pic, &dst);
        EXPECT_EQ(pictureDataErr, PictureError());
        KillPicture(pic);
    }
    EXPECT_EQ(0x00123456u, world.Get(16, 16));
    EXPECT_EQ(pictureDataErr, Decode(PhotoWithBitMapStandIn(opData)).err);
}

// A 42-byte picture whose frame is 16384 x 16384: decoding it would take
// 1 GiB, and is refused; drawing it small is fine.
TEST(PictFixtures, HugeFrameIsRefusedBeforeDecoding)
{
    const Rect frame { 0, 0, 16384, 16384 };
    const std::vector<UInt8> bytes = PictBuilder::Version2(frame).Finish();
    ASSERT_EQ(42u, bytes.size());
    const Decoded d = Decode(bytes);
    EXPECT_EQ(memFullErr, d.err);
    EXPECT_TRUE(d.argb.empty());

    World world(Rect { 0, 0, 8, 8 });
    Focus focus(world.Port());
    PicHandle pic = HandleOf(bytes);
    const Rect dst { 0, 0, 8, 8 };
    DrawPicture(pic, &dst);
    EXPECT_EQ(noErr, PictureError());
    KillPicture(pic);
}

TEST(PictFixtures, NotAPicture)
{
    std::vector<UInt8> zeros(600, 0);
    PicHandle pic = nullptr;
    EXPECT_EQ(pictureDataErr, NewPictureFromFileData(zeros.data(), zeros.size(), &pic));
    EXPECT_EQ(paramErr, NewPictureFromFileData(nullptr, 10, &pic));

    pic = HandleOf(zeros);
    PictInfo info;
    EXPECT_EQ(pictureDataErr, GetPictInfo(pic, &info, 0, 0, 0, 0));
    KillPicture(pic);
    EXPECT_EQ(nilHandleErr, GetPictInfo(nullptr, &info, 0, 0, 0, 0));
    Rect r { 1, 1, 1, 1 };
    EXPECT_EQ(CRect_AC(*QDGetPictureBounds(nullptr, &r)), CRect_AC(Rect { 0, 0, 0, 0 }));
}

} // namespace
