// The alpha rule: QuickDraw drawing writes red, green and blue and keeps the
// alpha byte; only srcCopy between offscreen worlds copies it.

#include "graphics/QDQtBridge.h"
#include "qd_world.h"

#include "support/TestEnvironment.h"

#include <functional>

using namespace qdtest;

namespace {

// Checks the stored 32-bit pixels of small worlds after QuickDraw calls. The main test runs a
// table: each case gets a newly filled source and destination, makes the destination the current
// port, draws, and compares one whole pixel plus the alpha byte of all sixteen. The other tests
// apply the same idea to text, a window port, a zero-filled world and QImage traffic in both
// directions. Source and destination fills differ in every byte, so a wrong result shows which
// side a byte came from.
constexpr std::uint32_t kDst = 0x5A102030; // alpha 0x5A, colour 10 20 30
constexpr std::uint32_t kSrc = 0xC3405060; // alpha 0xC3, colour 40 50 60

struct AlphaCase {
    const char* name;
    std::uint32_t srcFill;
    std::function<void(const World& src, const World& dst)> draw;
    std::uint32_t expected; // the pixel (1, 1) afterwards
};

void Copy(const World& src, const World& dst, short mode)
{
    const Rect r = R(0, 0, 4, 4);
    CopyBits(src.Bits(), dst.Bits(), &r, &r, mode, nullptr);
}

// The mask colour weights the source: white takes it fully and black leaves the destination. The
// cases pair white with alpha 0 and black with alpha 0xFF, so an implementation that read the
// mask's alpha as the weight would fail both.
void DeepMask(const World& src, const World& dst, std::uint32_t maskColour)
{
    World mask(4, 4, maskColour);
    const Rect r = R(0, 0, 4, 4);
    CopyDeepMask(src.Bits(), mask.Bits(), dst.Bits(), &r, &r, &r, srcCopy, nullptr);
}

} // namespace

TEST(QDAlpha, DrawingKeepsAlphaAndSrcCopyCopiesIt)
{
    // The copy modes work on ink, where black is the set bit, so the arithmetic looks inverted.
    // Per channel, srcOr is dst AND src (0x30 & 0x60 = 0x20), srcXor is NOT (dst XOR src) (0x10 ^
    // 0x40 = 0x50, giving 0xAF), and srcBic is dst OR NOT src (0x30 | 0x9F = 0xBF). addOver sums
    // the channels, 0x10 + 0x40 = 0x50, and blend with a half weight averages them to 0x28.
    const std::vector<AlphaCase> cases = {
        { "EraseRect", kSrc, [](auto&, auto&) { const Rect r = R(0, 0, 4, 4); EraseRect(&r); }, 0x5AFFFFFF },
        { "PaintRect", kSrc, [](auto&, auto&) { const Rect r = R(0, 0, 4, 4); PaintRect(&r); }, 0x5A000000 },
        { "FrameRect", kSrc, [](auto&, auto&) { const Rect r = R(1, 1, 3, 3); FrameRect(&r); }, 0x5A000000 },
        { "InvertRect", kSrc, [](auto&, auto&) { const Rect r = R(0, 0, 4, 4); InvertRect(&r); }, 0x5AEFDFCF },
        { "PaintOval", kSrc, [](auto&, auto&) { const Rect r = R(0, 0, 4, 4); PaintOval(&r); }, 0x5A000000 },
        { "LineTo", kSrc, [](auto&, auto&) { MoveTo(0, 0); LineTo(3, 3); }, 0x5A000000 },
        { "FillRect black", kSrc,
          [](auto&, auto&) { Pattern p; const Rect r = R(0, 0, 4, 4); FillRect(&r, GetQDGlobalsBlack(&p)); }, 0x5A000000 },
        { "SetCPixel", kSrc, [](auto&, auto&) { const RGBColor c { 0xFFFF, 0, 0 }; SetCPixel(1, 1, &c); }, 0x5AFF0000 },
        { "srcCopy", kSrc, [](auto& s, auto& d) { Copy(s, d, srcCopy); }, 0xC3405060 },
        { "ditherCopy", kSrc, [](auto& s, auto& d) { Copy(s, d, ditherCopy); }, 0xC3405060 },
        { "srcOr", kSrc, [](auto& s, auto& d) { Copy(s, d, srcOr); }, 0x5A000020 },
        { "srcXor", kSrc, [](auto& s, auto& d) { Copy(s, d, srcXor); }, 0x5AAF8FAF },
        { "srcBic", kSrc, [](auto& s, auto& d) { Copy(s, d, srcBic); }, 0x5ABFAFBF },
        { "notSrcCopy", kSrc, [](auto& s, auto& d) { Copy(s, d, notSrcCopy); }, 0x5ABFAF9F },
        { "addOver", kSrc, [](auto& s, auto& d) { Copy(s, d, addOver); }, 0x5A507090 },
        { "blend half", kSrc,
          [](auto& s, auto& d) { const RGBColor half { 0x8000, 0x8000, 0x8000 }; OpColor(&half); Copy(s, d, blend); },
          0x5A283848 },
        { "transparent, other colour", kSrc, [](auto& s, auto& d) { Copy(s, d, transparent); }, 0x5A405060 },
        // Mode 36 compares red, green and blue only: a white pixel of any alpha is the background.
        { "transparent, background colour", 0x00FFFFFF, [](auto& s, auto& d) { Copy(s, d, transparent); }, kDst },
        { "transparent, almost background", 0xFFFFFFFE, [](auto& s, auto& d) { Copy(s, d, transparent); }, 0x5AFFFFFE },
        { "deep mask white", kSrc, [](auto& s, auto& d) { DeepMask(s, d, 0x00FFFFFF); }, 0x5A405060 },
        { "deep mask black", kSrc, [](auto& s, auto& d) { DeepMask(s, d, 0xFF000000); }, kDst },
        { "CopyMask white", kSrc,
          [](auto& s, auto& d) {
              // The mask's alpha is 0 and the source's is 0xC3, yet 0x5A is expected: a masked
              // copy takes colour only, unlike a plain srcCopy.
              World mask(4, 4, 0x00FFFFFF);
              const Rect r = R(0, 0, 4, 4);
              CopyMask(s.Bits(), mask.Bits(), d.Bits(), &r, &r, &r);
          },
          0x5A405060 },
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.name);
        World src(4, 4, c.srcFill);
        World dst(4, 4, kDst);
        // Shape calls such as PaintRect name no port and draw into the current one, so the focus
        // must be held until the draw has run.
        Focus focus(dst.Port());
        c.draw(src, dst);
        EXPECT_EQ(dst.Get(1, 1), c.expected) << std::hex << dst.Get(1, 1);
        // The top byte must match in every pixel, including those that FrameRect or LineTo never
        // touch. The srcCopy cases cover the full 4 x 4 area, so there 0xC3 is expected
        // throughout.
        const std::uint32_t alpha = c.expected >> 24;
        for (int v = 0; v < 4; ++v)
            for (int h = 0; h < 4; ++h) {
                EXPECT_EQ(dst.Get(h, v) >> 24, alpha) << h << "," << v;
            }
    }
}

TEST(QDAlpha, TextKeepsAlpha)
{
    // Qt needs its application object before fonts can be used, so this comes before any text
    // call.
    vorltest::EnsureQtApplication();
    World world(40, 20, 0x5AFFFFFF);
    Focus focus(world.Port());
    TextSize(14);
    MoveTo(2, 15);
    // A Pascal string: the first byte is the length, 2. The hex escape ends at H only because H is
    // not a hex digit; text starting with a digit or A to F would be swallowed by it.
    DrawString(reinterpret_cast<const unsigned char*>("\x02Hg"));
    int inked = 0;
    for (int v = 0; v < 20; ++v)
        for (int h = 0; h < 40; ++h) {
            EXPECT_EQ(world.Get(h, v) >> 24, 0x5Au);
            inked += (world.Get(h, v) & 0xFFFFFF) != 0xFFFFFF;
        }
    // Without this count the alpha check would also pass if no text had been drawn at all.
    EXPECT_GT(inked, 10);
}

TEST(QDAlpha, SrcCopyIntoAWindowPortKeepsItsAlpha)
{
    World src(4, 4, kSrc);
    GrafPtr window = nullptr;
    const Rect bounds = R(0, 0, 4, 4);
    ASSERT_EQ(QDNewPort(&window, QDPortKind::window, &bounds), noErr);
    EXPECT_EQ(QDGetPortKind(window), QDPortKind::window);
    CopyBits(src.Bits(), GetPortBitMapForCopyBits(window), &bounds, &bounds, srcCopy, nullptr);
    const auto* px = reinterpret_cast<const std::uint8_t*>(GetPixBaseAddr(GetPortPixMap(window)));
    // The bytes lie in memory as alpha, red, green, blue. Alpha stays 0 although the source holds
    // 0xC3, so a window port differs from an offscreen world even for srcCopy.
    EXPECT_EQ(px[0], 0x00);
    EXPECT_EQ(px[1], 0x40);
    EXPECT_EQ(px[3], 0x60);
    DisposeGWorld(window);
}

TEST(QDAlpha, NewWorldIsZeroFilledAndErasesToWhiteWithAlphaZero)
{
    World world(3, 2); // 12 bytes of pixels in a 16-byte row
    // The padding check below reads byte 12, the first one after three 4-byte pixels, so it
    // depends on this row size.
    ASSERT_EQ(world.RowBytes(), 16);
    for (std::uint8_t b : world.Bytes())
        EXPECT_EQ(b, 0);
    Focus focus(world.Port());
    const Rect all = R(0, 0, 3, 2);
    EraseRect(&all);
    EXPECT_EQ(world.Get(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(world.Get(2, 1), 0x00FFFFFFu);
    EXPECT_EQ(world.Base()[12], 0) << "row padding is never drawn on";
}

TEST(QDAlpha, ScreenConversionShowsColoursOfAWorldWhoseAlphaIsZero)
{
    World world(R(10, 20, 13, 22), 0x00123456);
    world.Set(12, 21, 0x80ABCDEF);
    const QImage image = QDPortToQImage(world.Port());
    ASSERT_EQ(image.format(), QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(3, 2));
    EXPECT_EQ(image.pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(image.pixel(2, 1), 0xFFABCDEFu);
    // The requested rectangle is cut to the world's bounds: (12, 21, 20, 30) against (10, 20, 13,
    // 22) leaves the single pixel (12, 21).
    const QImage part = QDPortToQImage(world.Port(), R(12, 21, 20, 30));
    ASSERT_EQ(part.size(), QSize(1, 1));
    EXPECT_EQ(part.pixel(0, 0), 0xFFABCDEFu);
}

TEST(QDAlpha, ImagesDrawnIntoAPortKeepItsAlphaAndScaleLikeQuickDraw)
{
    World world(4, 2, 0x5A000000);
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, 0xFFFF0000);
    image.setPixel(1, 0, 0x800000FF); // half-covering blue
    {
        // The clip belongs to the port and outlives this focus; the image call below names its
        // port and must still obey it.
        Focus focus(world.Port());
        const Rect clip = R(0, 0, 4, 1);
        ClipRect(&clip);
    }
    // Each source pixel becomes two columns with no smoothing between them. The blue covers
    // 128/255 of black, which gives 0x80 in the blue channel.
    QDDrawImageInPort(world.Port(), image, R(0, 0, 4, 2));
    EXPECT_EQ(world.Get(0, 0), 0x5AFF0000u);
    EXPECT_EQ(world.Get(1, 0), 0x5AFF0000u);
    EXPECT_EQ(world.Get(2, 0), 0x5A000080u);
    EXPECT_EQ(world.Get(3, 0), 0x5A000080u);
    EXPECT_EQ(world.Get(0, 1), 0x5A000000u) << "outside the clip";
}
