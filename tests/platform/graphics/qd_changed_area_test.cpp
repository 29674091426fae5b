// The changed area of a port: every drawing path adds what it wrote, in
// buffer coordinates, and handing out the base address counts as a change of
// the whole port for as long as the pixels stay locked.

#include "qd_world.h"

#include "graphics/CoreGraphics.h"
#include "graphics/Pictures.h"
#include "graphics/QDQtBridge.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <functional>
#include <string>

using namespace qdtest;

namespace {

// A world whose local coordinates do not start at (0, 0), so local and
// buffer coordinates differ: local (h, v) is buffer (h + 10, v + 5).
const Rect kBounds = R(-10, -5, 50, 35);

// The buffer rectangle of the pixels whose bytes differ, or empty.
Rect DifferingPixels(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after, long rowBytes)
{
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) {
            const int x = int((i % std::size_t(rowBytes)) / 4);
            const int y = int(i / std::size_t(rowBytes));
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    return right < 0 ? Rect { 0, 0, 0, 0 } : R(short(left), short(top), short(right), short(bottom));
}

bool Empty(const Rect& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

bool Inside(const Rect& inner, const Rect& outer)
{
    return Empty(inner)
        || (inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom);
}

std::string Text(const Rect& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", "
        + std::to_string(r.bottom) + ")";
}

Rect ToBuffer(const Rect& local)
{
    return R(short(local.left - kBounds.left), short(local.top - kBounds.top), short(local.right - kBounds.left),
        short(local.bottom - kBounds.top));
}

// A small recorded picture: a 6 x 4 world of one colour.
PicHandle SmallPicture()
{
    World source(R(0, 0, 6, 4), 0x00FF0000);
    Focus focus(source.Port());
    const Rect frame = R(0, 0, 6, 4);
    const OpenCPicParams header { frame, Fixed(72) << 16, Fixed(72) << 16, -2, 0, 0 };
    PicHandle pic = OpenCPicture(&header);
    CopyBits(source.Bits(), source.Bits(), &frame, &frame, srcCopy, nullptr);
    ClosePicture();
    return pic;
}

// Draws through a Core Graphics context on the current port.
void WithContext(const std::function<void(CGContextRef)>& draw)
{
    GrafPtr port = nullptr;
    GetPort(&port);
    CGContextRef context = nullptr;
    ASSERT_EQ(QDBeginCGContext(port, &context), noErr);
    draw(context);
    QDEndCGContext(port, &context);
}

} // namespace

// For each drawing call: the area taken afterwards holds every pixel the call
// changed and lies within what the call may write (exactly so where the call
// paints a whole rectangle).
TEST(QDChangedArea, EveryDrawingPathMarksWhatItWrote)
{
    vorltest::EnsureQtApplication(); // text
    World source(R(0, 0, 8, 8), 0x000000FF);
    PicHandle picture = SmallPicture();
    ASSERT_NE(picture, nullptr);

    struct Case {
        const char* name;
        std::function<void()> draw;
        Rect within;    // local coordinates
        bool exact;     // the taken area is `within` itself (else the edges of
                        // anti-aliased shapes may add a pixel)
    };
    const Case cases[] = {
        { "PaintRect", [] { const Rect r = R(5, 5, 15, 12); PaintRect(&r); }, R(5, 5, 15, 12), true },
        { "InvertRect over the edge", [] { const Rect r = R(-20, -20, 0, 0); InvertRect(&r); }, R(-10, -5, 0, 0), true },
        { "FrameOval", [] { const Rect r = R(0, 0, 20, 10); FrameOval(&r); }, R(0, 0, 20, 10), true },
        { "LineTo with a wide pen", [] { PenSize(2, 3); MoveTo(1, 1); LineTo(11, 6); PenNormal(); }, R(1, 1, 13, 9), true },
        { "SetCPixel", [] { SetCPixel(7, 8, &kBlack); }, R(7, 8, 8, 9), true },
        { "ScrollRect", [] { RgnHandle u = NewRgn(); const Rect r = R(0, 0, 10, 10); ScrollRect(&r, 2, 0, u); DisposeRgn(u); },
            R(0, 0, 10, 10), true },
        { "CopyBits", [&source] { const Rect s = R(0, 0, 8, 8), d = R(30, 20, 38, 28);
            CopyBits(source.Bits(), GetPortBitMapForCopyBits(GetQDGlobalsThePort()), &s, &d, srcCopy, nullptr); },
            R(30, 20, 38, 28), true },
        { "CopyBits under a clip", [&source] { const Rect s = R(0, 0, 8, 8), d = R(30, 20, 38, 28), c = R(32, 20, 34, 40);
            ClipRect(&c);
            CopyBits(source.Bits(), GetPortBitMapForCopyBits(GetQDGlobalsThePort()), &s, &d, srcCopy, nullptr);
            const Rect all = R(-32767, -32767, 32767, 32767);
            ClipRect(&all); },
            R(32, 20, 34, 28), true },
        { "DrawString", [] { static const unsigned char hi[] = { 2, 'H', 'i' }; MoveTo(2, 20); DrawString(hi); }, R(-10, 0, 30, 30), false },
        { "DrawPicture", [picture] { const Rect d = R(3, 3, 15, 11); DrawPicture(picture, &d); }, R(3, 3, 15, 11), false },
        { "QDDrawImageInPort", [] { QImage image(4, 4, QImage::Format_RGB32); image.fill(Qt::green);
            GrafPtr port = nullptr; GetPort(&port); QDDrawImageInPort(port, image, R(40, 0, 44, 4)); }, R(40, 0, 44, 4), true },
        { "CGContextFillRect", [] { WithContext([](CGContextRef c) {
            CGContextSetRGBFillColor(c, 0, 1, 0, 1); CGContextFillRect(c, CGRect { { 2, 3 }, { 5, 4 } }); }); },
            R(-9, 27, -2, 33), false }, // (-8, 28, -3, 32): y goes up from the bottom-left corner (-10, 35)
        { "CGContextStrokePath", [] { WithContext([](CGContextRef c) {
            CGContextSetLineWidth(c, 2); CGContextMoveToPoint(c, 20, 20); CGContextAddLineToPoint(c, 30, 20);
            CGContextStrokePath(c); }); }, R(9, 13, 21, 17), false }, // (10, 14, 20, 16)
        { "CGContextDrawImage", [&source] { WithContext([&source](CGContextRef c) {
            CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
            CGDataProviderRef data = CGDataProviderCreateWithData(nullptr, source.Base(), std::size_t(source.RowBytes()) * 8, nullptr);
            CGImageRef image = CGImageCreate(8, 8, 8, 32, std::size_t(source.RowBytes()), rgb, kCGImageAlphaNoneSkipFirst,
                data, nullptr, false, kCGRenderingIntentDefault);
            CGContextDrawImage(c, CGRect { { 0, 0 }, { 8, 8 } }, image);
            CGImageRelease(image); CGDataProviderRelease(data); CGColorSpaceRelease(rgb); }); },
            R(-10, 26, -1, 35), false }, // (-10, 27, -2, 35)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world(kBounds);
        for (int v = kBounds.top; v < kBounds.bottom; ++v)
            for (int h = kBounds.left; h < kBounds.right; ++h)
                world.Set(h, v, std::uint32_t(h * 7 + v * 131) & 0xFFFFFF);
        const std::vector<std::uint8_t> before = world.Bytes();
        Focus focus(world.Port());
        QDTakePortChangedArea(world.Port()); // a new world and its filling
        c.draw();
        const Rect taken = QDTakePortChangedArea(world.Port());
        EXPECT_TRUE(Empty(QDTakePortChangedArea(world.Port()))) << "taking empties it";
        const Rect changed = DifferingPixels(before, world.Bytes(), world.RowBytes());
        ASSERT_FALSE(Empty(changed)) << "the case draws nothing";
        EXPECT_TRUE(Inside(changed, taken)) << "changed " << Text(changed) << ", taken " << Text(taken);
        if (c.exact)
            EXPECT_EQ(Text(taken), Text(ToBuffer(c.within)));
        else
            EXPECT_TRUE(Inside(taken, ToBuffer(c.within))) << "taken " << Text(taken);
    }
    KillPicture(picture);
}

TEST(QDChangedArea, DrawingThatWritesNothingMarksNothing)
{
    World world(kBounds);
    Focus focus(world.Port());
    QDTakePortChangedArea(world.Port());
    const Rect outside = R(100, 100, 120, 120);
    PaintRect(&outside);
    HidePen();
    const Rect inside = R(0, 0, 5, 5);
    PaintRect(&inside);
    ShowPen();
    const Rect clip = R(0, 0, 0, 0);
    ClipRect(&clip);
    EraseRect(&inside);
    EXPECT_TRUE(Empty(QDTakePortChangedArea(world.Port())));
}

TEST(QDChangedArea, TheBaseAddressCountsAsAWholeChangeWhileThePixelsAreLocked)
{
    World world(kBounds);
    const Rect whole = R(0, 0, 60, 40);
    PixMapHandle pm = GetGWorldPixMap(world.Port());
    QDTakePortChangedArea(world.Port());

    // Unlocked: the writes are done before the next take.
    GetPixBaseAddr(pm);
    EXPECT_EQ(Text(QDTakePortChangedArea(world.Port())), Text(whole));
    EXPECT_TRUE(Empty(QDTakePortChangedArea(world.Port())));

    // Locked: every take until the pixels are unlocked.
    for (const bool bySetPixelsState : { false, true }) {
        SCOPED_TRACE(bySetPixelsState ? "SetPixelsState" : "UnlockPixels");
        const GWorldFlags saved = GetPixelsState(pm);
        ASSERT_TRUE(LockPixels(pm));
        EXPECT_TRUE(Empty(QDTakePortChangedArea(world.Port()))) << "locking alone changes nothing";
        GetPixBaseAddr(pm);
        EXPECT_EQ(Text(QDTakePortChangedArea(world.Port())), Text(whole));
        EXPECT_EQ(Text(QDTakePortChangedArea(world.Port())), Text(whole));
        if (bySetPixelsState)
            SetPixelsState(pm, saved);
        else
            UnlockPixels(pm);
        EXPECT_EQ(Text(QDTakePortChangedArea(world.Port())), Text(whole)) << "what was written before the unlock";
        EXPECT_TRUE(Empty(QDTakePortChangedArea(world.Port())));
    }

    // A new buffer is new all over; new coordinates alone change nothing.
    GWorldPtr port = world.Port();
    const Rect moved = R(0, 0, 60, 40);
    UpdateGWorld(&port, 32, &moved, nullptr, nullptr, 0);
    EXPECT_TRUE(Empty(QDTakePortChangedArea(port)));
    const Rect larger = R(0, 0, 70, 40);
    UpdateGWorld(&port, 32, &larger, nullptr, nullptr, clipPix);
    EXPECT_EQ(Text(QDTakePortChangedArea(port)), Text(R(0, 0, 70, 40)));

    QDMarkPortChanged(port, nullptr);
    EXPECT_EQ(Text(QDTakePortChangedArea(port)), Text(R(0, 0, 70, 40)));
    EXPECT_TRUE(Empty(QDTakePortChangedArea(nullptr)));
}
