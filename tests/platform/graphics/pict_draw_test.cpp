// Recording worlds as pictures and drawing pictures into ports: a world
// written as a picture and read back is the same; DrawPicture scales,
// clips, and leaves alpha and unpainted pixels alone.

#include "base/Geometry.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "support/TestEnvironment.h"

#include "pict_builder.h"

#include <gtest/gtest.h>

namespace {

using picttest::HandleOf;
using picttest::PictBuilder;

// A 32-bit world; pixels read and written as host words 0xAARRGGBB.
class World {
public:
    explicit World(const Rect& bounds)
        : fBounds(bounds)
    {
        EXPECT_EQ(noErr, NewGWorld(&fWorld, 32, &bounds, nullptr, nullptr, 0));
    }
    ~World() { DisposeGWorld(fWorld); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    GWorldPtr Get() const { return fWorld; }
    UInt8* Pixel(int h, int v) const
    {
        PixMapHandle pm = GetGWorldPixMap(fWorld);
        return reinterpret_cast<UInt8*>(GetPixBaseAddr(pm)) + std::size_t(v - fBounds.top) * std::size_t(GetPixRowBytes(pm))
            + std::size_t(h - fBounds.left) * 4;
    }
    UInt32 At(int h, int v) const
    {
        const UInt8* p = Pixel(h, v);
        return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
    }
    void Set(int h, int v, UInt32 argb) const
    {
        UInt8* p = Pixel(h, v);
        p[0] = UInt8(argb >> 24);
        p[1] = UInt8(argb >> 16);
        p[2] = UInt8(argb >> 8);
        p[3] = UInt8(argb);
    }
    void Fill(UInt32 argb) const
    {
        for (int v = fBounds.top; v < fBounds.bottom; ++v)
            for (int h = fBounds.left; h < fBounds.right; ++h)
                Set(h, v, argb);
    }

private:
    Rect fBounds;
    GWorldPtr fWorld { nullptr };
};

// Makes a port current for the life of the object.
class CurrentPort {
public:
    explicit CurrentPort(GWorldPtr port)
    {
        GetGWorld(&fPort, &fDevice);
        SetGWorld(port, nullptr);
    }
    ~CurrentPort() { SetGWorld(fPort, fDevice); }

private:
    CGrafPtr fPort { nullptr };
    GDHandle fDevice { nullptr };
};

// The world recorded as a picture the way the imaging code does it: a copy
// of the whole world onto itself while a picture is open.
PicHandle RecordWorld(const World& world, const Rect& bounds, short dpi)
{
    CurrentPort current(world.Get());
    const OpenCPicParams header { bounds, Fixed(dpi) << 16, Fixed(dpi) << 16, -2, 0, 0 };
    PicHandle pic = OpenCPicture(&header);
    EXPECT_NE(nullptr, pic);
    const BitMap* bits = GetPortBitMapForCopyBits(world.Get());
    CopyBits(bits, bits, &bounds, &bounds, srcCopy, nullptr);
    ClosePicture();
    EXPECT_EQ(noErr, PictureError());
    return pic;
}

TEST(PictWriting, WorldRoundTripsThroughAFile)
{
    struct Case {
        Rect bounds;
        short dpi;
    };
    const Case cases[] = {
        { { 20, 10, 43, 47 }, 150 }, // origin away from (0, 0)
        { { 0, 0, 3, 62 }, 72 },     // rows of 248 bytes: byte counts
        { { 0, 0, 3, 63 }, 72 },     // rows of 252 bytes: word counts
        { { 0, 0, 1, 1 }, 300 },     // a row under 8 bytes: not packed
        { { 0, 0, 2, 5000 }, 96 },   // wider than one copy can hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.bounds.right - c.bounds.left) + " dpi " + std::to_string(c.dpi));
        World world(c.bounds);
        for (int v = c.bounds.top; v < c.bounds.bottom; ++v)
            for (int h = c.bounds.left; h < c.bounds.right; ++h)
                world.Set(h, v, (UInt32((h * 7 + v) & 255) << 24) | (UInt32((h * 13) & 255) << 16) | (UInt32((v * 29) & 255) << 8)
                        | UInt32((h > c.bounds.left + 2) ? 200 : h & 255));

        PicHandle recorded = RecordWorld(world, c.bounds, c.dpi);
        ASSERT_NE(nullptr, recorded);

        // As the PICT file writer stores it: 512 zero bytes, then the picture.
        const Size size = GetHandleSize(reinterpret_cast<Handle>(recorded));
        std::vector<unsigned char> file(512, 0);
        file.insert(file.end(), reinterpret_cast<UInt8*>(*recorded), reinterpret_cast<UInt8*>(*recorded) + size);
        const std::string path = vorltest::TestRoot() + "/world.pict";
        vorltest::WriteFileBytes(path, file);
        KillPicture(recorded);
        PicHandle pic = nullptr;
        ASSERT_EQ(noErr, ReadPictureFile(path, &pic));

        // Frame at 72 dpi, source rectangle and resolution.
        Rect frame;
        QDGetPictureBounds(pic, &frame);
        auto at72 = [&](int coordinate) { return SInt16(coordinate * 72 / c.dpi); };
        EXPECT_EQ(CRect_AC(frame), CRect_AC(Rect { at72(c.bounds.top), at72(c.bounds.left), at72(c.bounds.bottom), at72(c.bounds.right) }));
        PictInfo info;
        ASSERT_EQ(noErr, GetPictInfo(pic, &info, 0, 0, 0, 0));
        EXPECT_EQ(CRect_AC(info.sourceRect), CRect_AC(c.bounds));
        EXPECT_EQ(Fixed(c.dpi) << 16, info.hRes);
        EXPECT_EQ(Fixed(c.dpi) << 16, info.vRes);
        EXPECT_EQ(2, info.version);
        EXPECT_EQ(32, info.depth);

        // Drawn into a new world of its source rectangle: the same red, green
        // and blue; alpha stays the new world's 0.
        World copy(info.sourceRect);
        {
            CurrentPort current(copy.Get());
            DrawPicture(pic, &info.sourceRect);
        }
        EXPECT_EQ(noErr, PictureError());
        for (int v = c.bounds.top; v < c.bounds.bottom; ++v)
            for (int h = c.bounds.left; h < c.bounds.right; ++h)
                ASSERT_EQ(world.At(h, v) & 0xFFFFFF, copy.At(h, v)) << h << "," << v;
        KillPicture(pic);
    }
}

TEST(PictWriting, RecordsWhatIsDrawnIntoThePort)
{
    World page(Rect { 0, 0, 100, 100 });
    World image(Rect { 0, 0, 100, 160 });
    image.Fill(0x0000FF00);
    for (int v = 0; v < 100; ++v)
        image.Set(0, v, 0x00FF0000);
    PicHandle pic = nullptr;
    {
        CurrentPort current(page.Get());
        // A thumbnail's shape: the image fitted into the frame, and a red box.
        const Rect frame { 0, 0, 80, 80 };
        pic = OpenPicture(&frame);
        ASSERT_NE(nullptr, pic);
        const Rect src { 0, 0, 100, 160 };
        const Rect fitted { 15, 0, 65, 80 };
        CopyBits(GetPortBitMapForCopyBits(image.Get()), GetPortBitMapForCopyBits(page.Get()), &src, &fitted, srcCopy, nullptr);
        const RGBColor red { 0xFFFF, 0, 0 };
        RGBForeColor(&red);
        const Rect box { 70, 70, 75, 75 };
        PaintRect(&box);
        ClosePicture();
    }
    ASSERT_EQ(noErr, PictureError());
    std::vector<UInt32> argb;
    int w = 0;
    int h = 0;
    ASSERT_EQ(noErr, DecodePicture(pic, argb, w, h));
    ASSERT_EQ(80, w);
    ASSERT_EQ(80, h);
    auto at = [&](int x, int y) { return argb[std::size_t(y * w + x)] & 0xFFFFFF; };
    EXPECT_EQ(0xFF0000u, at(0, 20));  // the image's red left column
    EXPECT_EQ(0x00FF00u, at(40, 40)); // the image
    EXPECT_EQ(0xFFFFFFu, at(40, 5));  // nothing drawn there
    EXPECT_EQ(0xFF0000u, at(72, 72)); // the box
    KillPicture(pic);
}

TEST(PictWriting, OpenAndCloseInTheWrongOrder)
{
    World world(Rect { 0, 0, 4, 4 });
    CurrentPort current(world.Get());
    ClosePicture();
    EXPECT_EQ(paramErr, PictureError());

    const OpenCPicParams noResolution { { 0, 0, 4, 4 }, 0, 0, -2, 0, 0 };
    EXPECT_EQ(nullptr, OpenCPicture(&noResolution));
    EXPECT_EQ(paramErr, PictureError());
    const OpenCPicParams empty { { 0, 0, 0, 4 }, 72 << 16, 72 << 16, -2, 0, 0 };
    EXPECT_EQ(nullptr, OpenCPicture(&empty));

    const Rect frame { 0, 0, 4, 4 };
    PicHandle first = OpenPicture(&frame);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, OpenPicture(&frame));
    EXPECT_EQ(paramErr, PictureError());
    ClosePicture();
    EXPECT_EQ(noErr, PictureError());
    // Nothing drawn: the picture is whole and white.
    std::vector<UInt32> argb;
    int w = 0;
    int h = 0;
    ASSERT_EQ(noErr, DecodePicture(first, argb, w, h));
    EXPECT_EQ(0xFFFFFFu, argb[5] & 0xFFFFFF);
    KillPicture(first);
}

// A 4 x 4 picture with a red square at (1, 1)-(3, 3) and nothing else.
std::vector<UInt8> RedSquarePicture()
{
    PictBuilder b = PictBuilder::Version2(Rect { 0, 0, 4, 4 });
    b.FgColor(0xFFFF, 0, 0).FillRect(Rect { 1, 1, 3, 3 });
    return b.Finish();
}

TEST(PictDrawing, ScalesKeepsAlphaAndUnpaintedPixels)
{
    struct Case {
        Rect dst;
        Rect clip;
        Rect red; // where the red lands in the 8 x 8 port
    };
    const Rect all { -32000, -32000, 32000, 32000 };
    const Case cases[] = {
        { { 0, 0, 8, 8 }, all, { 2, 2, 6, 6 } },      // doubled
        { { 0, 0, 4, 4 }, all, { 1, 1, 3, 3 } },      // at its size
        { { -4, -4, 4, 4 }, all, { 0, 0, 2, 2 } },    // partly outside the port
        { { 0, 0, 8, 8 }, { 0, 0, 4, 8 }, { 2, 2, 4, 6 } }, // clipped
        { { 0, 0, 2, 2 }, all, { 0, 0, 1, 1 } },      // halved: by pixel centres
    };
    const PicHandle pic = HandleOf(RedSquarePicture());
    for (const Case& c : cases) {
        SCOPED_TRACE("dst " + std::to_string(c.dst.left) + "," + std::to_string(c.dst.top) + "," + std::to_string(c.dst.right));
        World world(Rect { 0, 0, 8, 8 });
        world.Fill(0x800000FF);
        {
            CurrentPort current(world.Get());
            ClipRect(&c.clip);
            DrawPicture(pic, &c.dst);
            EXPECT_EQ(noErr, PictureError());
        }
        for (int v = 0; v < 8; ++v) {
            for (int h = 0; h < 8; ++h) {
                const bool red = h >= c.red.left && h < c.red.right && v >= c.red.top && v < c.red.bottom;
                // The picture paints only its square: the rest of its frame
                // keeps the world's blue; alpha is never touched.
                const UInt32 expected = red ? 0x80FF0000 : 0x800000FF;
                ASSERT_EQ(expected, world.At(h, v)) << h << "," << v;
            }
        }
    }
    KillPicture(pic);
}

TEST(PictDrawing, CorruptPicturesDrawNothing)
{
    std::vector<UInt8> bytes = RedSquarePicture();
    bytes.pop_back(); // no end of picture
    bytes.pop_back();
    const std::vector<std::vector<UInt8>> pictures = { bytes, std::vector<UInt8>(40, 0) };
    for (const auto& picture : pictures) {
        PicHandle pic = HandleOf(picture);
        World world(Rect { 0, 0, 8, 8 });
        world.Fill(0x800000FF);
        {
            CurrentPort current(world.Get());
            const Rect dst { 0, 0, 8, 8 };
            DrawPicture(pic, &dst);
        }
        EXPECT_EQ(pictureDataErr, PictureError());
        for (int v = 0; v < 8; ++v)
            for (int h = 0; h < 8; ++h)
                ASSERT_EQ(0x800000FFu, world.At(h, v));
        KillPicture(pic);
    }
    const Rect dst { 0, 0, 8, 8 };
    DrawPicture(nullptr, &dst);
    EXPECT_EQ(paramErr, PictureError());
}

} // namespace
