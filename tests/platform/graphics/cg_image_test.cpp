// Images: wrapping a world's pixels, the pixel layouts an image may have,
// drawing under rotation and scaling, alpha compositing and reference counts.

#include "cg_world.h"

#include <cmath>

using cgtest::ARGB;
using cgtest::World;

namespace {

// An alpha that is neither 0 nor 255 makes a write to the target's alpha byte visible, whether it
// clears the byte or makes it opaque.
constexpr ARGB kWhite { 0x33, 255, 255, 255 };
const float kQuarterTurn = float(std::acos(-1.0) / 2);

// An image over the world's own pixels, read as A, R, G, B, not premultiplied
// (as an offscreen is handed to Core Graphics).
CGImageRef ImageOverWorld(const World& world, bool interpolate = true)
{
    // The provider refers to the world's memory without copying it, and the null callback frees
    // nothing, so the world must outlive the image. Row 0 is the top row of both.
    const size_t size = size_t(world.RowBytes()) * world.Height();
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, world.Row(0), size, nullptr);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(world.Width(), world.Height(), 8, 32, world.RowBytes(), rgb,
        kCGImageAlphaFirst, provider, nullptr, interpolate, kCGRenderingIntentDefault);
    // The image holds what it needs of the colour space and the provider, so both local references
    // can go and the caller has only the image to release.
    CGColorSpaceRelease(rgb);
    CGDataProviderRelease(provider);
    return image;
}

ARGB Opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return { 255, r, g, b };
}

} // namespace

TEST(CGImage, QuarterTurnPutsEveryPixelWhereTheRotationSends)
{
    // Source 3 wide, 2 high; drawn turned a quarter turn counter-clockwise
    // into a world 2 wide, 3 high.
    World source(3, 2, Opaque(0, 0, 0));
    // Red encodes the column and green the row, so each pixel is unique and a mirrored or
    // transposed result cannot pass.
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 3; ++u)
            source.Set(u, v, Opaque(std::uint8_t(10 + u), std::uint8_t(20 + v), 99));
    CGImageRef image = ImageOverWorld(source);
    ASSERT_NE(image, nullptr);

    World target(2, 3, kWhite);
    CGContextRef context = target.Context();
    // The rotation sends (x, y) to (-y, x), which lies left of the port; the shift by 2, the
    // image's height, brings it back to (2 - y, x). The centre of image pixel (0, 0) is at (0.5,
    // 1.5) and goes to (0.5, 0.5): column 0, bottom row.
    CGContextTranslateCTM(context, 2, 0);
    CGContextRotateCTM(context, kQuarterTurn);
    CGContextDrawImage(context, CGRect { { 0, 0 }, { 3, 2 } }, image);
    CGContextRelease(context);
    CGImageRelease(image);

    // Image pixel (u, v), v from the top, lands at column v, row 2 - u.
    for (int v = 0; v < 2; ++v)
        for (int u = 0; u < 3; ++u) {
            const ARGB expected { 0x33, std::uint8_t(10 + u), std::uint8_t(20 + v), 99 };
            EXPECT_EQ(target.At(v, 2 - u), expected) << u << "," << v;
        }
}

TEST(CGImage, HalfTurnFlipOfTheImageReader)
{
    // Translate by the rect's size, rotate by -pi, draw into the rect: (x, y) lands at (w - x, h - y).
    World source(2, 2, Opaque(0, 0, 0));
    // The four red values number the pixels in reading order, so the checks at the end show which
    // source pixel arrived where.
    source.Set(0, 0, Opaque(1, 0, 0));
    source.Set(1, 0, Opaque(2, 0, 0));
    source.Set(0, 1, Opaque(3, 0, 0));
    source.Set(1, 1, Opaque(4, 0, 0));
    CGImageRef image = ImageOverWorld(source);
    World target(2, 2, kWhite);
    CGContextRef context = nullptr;
    ASSERT_EQ(CreateCGContextForPort(target.Port(), &context), noErr);
    ASSERT_EQ(SyncCGContextOriginWithPort(context, target.Port()), noErr);
    // The rotation alone would send the rectangle to negative coordinates, outside the port; the
    // shift by its full size puts it back, since (x, y) becomes (2 - x, 2 - y).
    CGContextTranslateCTM(context, 2, 2);
    CGContextRotateCTM(context, -2 * kQuarterTurn);
    CGContextDrawImage(context, CGRect { { 0, 0 }, { 2, 2 } }, image);
    CGContextFlush(context);
    CGContextRelease(context);
    CGImageRelease(image);
    // The order 4, 3, 2, 1 needs both axes reversed. A vertical flip alone would give 3, 4, 1, 2
    // and a horizontal one 2, 1, 4, 3.
    EXPECT_EQ(target.At(0, 0).r, 4);
    EXPECT_EQ(target.At(1, 0).r, 3);
    EXPECT_EQ(target.At(0, 1).r, 2);
    EXPECT_EQ(target.At(1, 1).r, 1);
}

TEST(CGImage, ImageAlphaCompositesAndTheTargetAlphaStays)
{
    World source(2, 1, Opaque(0, 0, 0));
    // Over white, green and blue become 255 x (1 - 128/255) = 127, while red stays at 255 because
    // source and destination are both full.
    source.Set(0, 0, ARGB { 128, 255, 0, 0 }); // half-transparent red
    // The colour of a pixel with alpha 0 must not leak into the target, so a strong green is
    // stored there.
    source.Set(1, 0, ARGB { 0, 0, 255, 0 });   // fully transparent green
    CGImageRef image = ImageOverWorld(source);
    World target(2, 1, kWhite);
    CGContextRef context = target.Context();
    CGContextDrawImage(context, CGRect { { 0, 0 }, { 2, 1 } }, image);
    CGContextRelease(context);
    CGImageRelease(image);
    EXPECT_EQ(target.At(0, 0), (ARGB { 0x33, 255, 127, 127 }));
    EXPECT_EQ(target.At(1, 0), kWhite);
}

TEST(CGImage, WithoutInterpolationScalingRepeatsPixels)
{
    World source(2, 1, Opaque(0, 0, 0));
    source.Set(0, 0, Opaque(200, 0, 0));
    source.Set(1, 0, Opaque(0, 0, 200));
    // Each source pixel is stretched over a 2 x 2 block. With interpolation the two middle columns
    // could mix red and blue; without it the change falls sharply between columns 1 and 2.
    CGImageRef image = ImageOverWorld(source, false);
    World target(4, 2, kWhite);
    CGContextRef context = target.Context();
    CGContextSetAlpha(context, 0.5f); // as a faded preview draws it
    CGContextDrawImage(context, CGRect { { 0, 0 }, { 4, 2 } }, image);
    CGContextRelease(context);
    CGImageRelease(image);
    // 200 x a + 255 x (1 - a) with a = 128/255: 227; 255 x (1 - a): 127.
    const ARGB left { 0x33, 227, 127, 127 };
    const ARGB right { 0x33, 127, 127, 227 };
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(target.At(0, row), left);
        EXPECT_EQ(target.At(1, row), left);
        EXPECT_EQ(target.At(2, row), right);
        EXPECT_EQ(target.At(3, row), right);
    }
}

TEST(CGImage, EveryLayoutDrawsTheSameColours)
{
    struct Layout {
        const char* name;
        size_t bitsPerPixel;
        bool grey;
        CGBitmapInfo info;
        std::vector<std::uint8_t> bytes; // two pixels: (40, 80, 120) opaque, then white at alpha 0
    };
    // A premultiplied pixel at alpha 0 has to store zeros, while a straight one may keep its
    // white. Reading a straight layout as premultiplied would therefore add that white to the
    // target and fail the second pixel's check. The little-endian entries hold the same four bytes
    // in reverse order.
    const Layout layouts[] = {
        { "RGBA premultiplied", 32, false, kCGImageAlphaPremultipliedLast, { 40, 80, 120, 255, 0, 0, 0, 0 } },
        { "ARGB premultiplied", 32, false, kCGImageAlphaPremultipliedFirst, { 255, 40, 80, 120, 0, 0, 0, 0 } },
        { "RGBA", 32, false, kCGImageAlphaLast, { 40, 80, 120, 255, 255, 255, 255, 0 } },
        { "ARGB", 32, false, kCGImageAlphaFirst, { 255, 40, 80, 120, 0, 255, 255, 255 } },
        { "BGRA (ARGB little-endian)", 32, false, kCGImageAlphaFirst | kCGBitmapByteOrder32Little,
            { 120, 80, 40, 255, 255, 255, 255, 0 } },
        { "ABGR (RGBA little-endian)", 32, false, kCGImageAlphaPremultipliedLast | kCGBitmapByteOrder32Little,
            { 255, 120, 80, 40, 0, 0, 0, 0 } },
    };
    for (const Layout& layout : layouts) {
        // The provider points into the vector held by the layouts array, which lives longer than
        // the image made in this pass.
        CGDataProviderRef provider
            = CGDataProviderCreateWithData(nullptr, layout.bytes.data(), layout.bytes.size(), nullptr);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        CGImageRef image = CGImageCreate(2, 1, 8, layout.bitsPerPixel, 8, rgb, layout.info, provider, nullptr,
            true, kCGRenderingIntentDefault);
        CGColorSpaceRelease(rgb);
        CGDataProviderRelease(provider);
        ASSERT_NE(image, nullptr) << layout.name;
        EXPECT_EQ(CGImageGetBitmapInfo(image), layout.info);
        // The target's three colour values differ from each other and from the source's, so a
        // pixel left alone can be told from one painted black, white or with swapped channels.
        World target(2, 1, ARGB { 9, 1, 2, 3 });
        CGContextRef context = target.Context();
        CGContextDrawImage(context, CGRect { { 0, 0 }, { 2, 1 } }, image);
        CGContextRelease(context);
        CGImageRelease(image);
        EXPECT_EQ(target.At(0, 0), (ARGB { 9, 40, 80, 120 })) << layout.name;
        EXPECT_EQ(target.At(1, 0), (ARGB { 9, 1, 2, 3 })) << layout.name;
    }

    // Opaque layouts: the skipped byte is ignored, 24-bit RGB and grey have none.
    const std::uint8_t skip[] = { 0, 40, 80, 120 };
    const std::uint8_t rgb24[] = { 40, 80, 120 };
    const std::uint8_t grey[] = { 80 };
    // From here to the end of the test this type hides the helper function of the same name.
    struct Opaque {
        const std::uint8_t* bytes;
        size_t bitsPerPixel;
        bool grey;
        CGBitmapInfo info;
        ARGB expected;
    };
    const Opaque opaque[] = {
        { skip, 32, false, kCGImageAlphaNoneSkipFirst, { 9, 40, 80, 120 } },
        { rgb24, 24, false, kCGImageAlphaNone, { 9, 40, 80, 120 } },
        { grey, 8, true, kCGImageAlphaNone, { 9, 80, 80, 80 } },
    };
    for (const Opaque& o : opaque) {
        // With a single pixel, bitsPerPixel / 8 is at once the pixel size, the row size and the
        // whole provider size: 4, 3 or 1 bytes.
        CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, o.bytes, o.bitsPerPixel / 8, nullptr);
        // A grey value must spread to all three channels, so 80 is expected as 80, 80, 80.
        CGColorSpaceRef space = o.grey ? CGColorSpaceCreateDeviceGray() : CGColorSpaceCreateDeviceRGB();
        CGImageRef image = CGImageCreate(1, 1, 8, o.bitsPerPixel, o.bitsPerPixel / 8, space, o.info, provider,
            nullptr, true, kCGRenderingIntentDefault);
        CGColorSpaceRelease(space);
        CGDataProviderRelease(provider);
        ASSERT_NE(image, nullptr) << o.bitsPerPixel;
        World target(1, 1, ARGB { 9, 1, 2, 3 });
        CGContextRef context = target.Context();
        CGContextDrawImage(context, CGRect { { 0, 0 }, { 1, 1 } }, image);
        CGContextRelease(context);
        CGImageRelease(image);
        EXPECT_EQ(target.At(0, 0), o.expected) << o.bitsPerPixel;
    }
}

TEST(CGImage, CreateRefusesLayoutsItCannotRead)
{
    // 64 bytes are ample for the 2 x 2 cases, which need at most 32, so size is the reason for
    // refusal only where a case sets out to break it.
    static const std::uint8_t bytes[64] = {};
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes, sizeof bytes, nullptr);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGColorSpaceRef grey = CGColorSpaceCreateDeviceGray();
    struct Bad {
        const char* name;
        size_t width, height, bpc, bpp, bytesPerRow;
        CGColorSpaceRef space;
        CGBitmapInfo info;
    };
    // Two cases turn on arithmetic: 4 pixels x 4 bytes is 16, more than the row's 8, and 9 rows x
    // 8 bytes is 72, more than the provider's 64. The colour spaces are borrowed by the table and
    // must stay alive until the loop is done.
    const Bad bad[] = {
        { "32-bit without alpha info", 2, 2, 8, 32, 8, rgb, kCGImageAlphaNone },
        { "24-bit with alpha", 2, 2, 8, 24, 6, rgb, kCGImageAlphaLast },
        { "16 bits per component", 2, 2, 16, 64, 16, rgb, kCGImageAlphaLast },
        { "rows shorter than the width", 4, 2, 8, 32, 8, rgb, kCGImageAlphaFirst },
        { "more rows than the provider holds", 2, 9, 8, 32, 8, rgb, kCGImageAlphaFirst },
        { "grey with four bytes a pixel", 2, 2, 8, 32, 8, grey, kCGImageAlphaFirst },
        { "no colour space", 2, 2, 8, 32, 8, nullptr, kCGImageAlphaFirst },
        { "empty", 0, 2, 8, 32, 8, rgb, kCGImageAlphaFirst },
        { "16-bit byte order", 2, 2, 8, 32, 8, rgb, kCGImageAlphaFirst | (1 << 12) },
    };
    // The name tells which case failed, as the loop goes on after a mismatch. A refused image is
    // null, so there is nothing to release.
    for (const Bad& b : bad)
        EXPECT_EQ(CGImageCreate(b.width, b.height, b.bpc, b.bpp, b.bytesPerRow, b.space, b.info, provider, nullptr,
                      true, kCGRenderingIntentDefault),
            nullptr)
            << b.name;
    // The pairs map each of the three colour components from 1 down to 0, an inversion. The other
    // arguments form a readable layout, so the decode array alone must cause the refusal.
    const CGFloat decode[] = { 1, 0, 1, 0, 1, 0 };
    EXPECT_EQ(CGImageCreate(2, 2, 8, 32, 8, rgb, kCGImageAlphaFirst, provider, decode, true,
                  kCGRenderingIntentDefault),
        nullptr);
    CGColorSpaceRelease(grey);
    CGColorSpaceRelease(rgb);
    CGDataProviderRelease(provider);
}

TEST(CGImage, ProviderMemoryIsReleasedOnceWithTheLastReference)
{
    // The callback is a plain function pointer, so its lambda can capture nothing and needs a
    // static counter. Setting it to zero separately keeps the test right when it is run again in
    // the same process.
    static int releases;
    releases = 0;
    auto* bytes = new std::uint8_t[4] { 255, 1, 2, 3 };
    // The array is passed both as the data and as the info pointer, and the callback frees it
    // through info. A second call would free it twice, so the count must end at exactly 1.
    CGDataProviderRef provider = CGDataProviderCreateWithData(bytes, bytes, 4, [](void* info, const void*, size_t) {
        ++releases;
        delete[] static_cast<std::uint8_t*>(info);
    });
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGImageRef image
        = CGImageCreate(1, 1, 8, 32, 4, rgb, kCGImageAlphaFirst, provider, nullptr, true, kCGRenderingIntentDefault);
    CGColorSpaceRelease(rgb);
    CGDataProviderRelease(provider);
    // The test's own provider reference is gone, yet the bytes must stay because the image still
    // reads from them.
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(CGImageRetain(image), image); // a second owner, as a cloned overlay takes
    CGImageRelease(image);
    EXPECT_EQ(releases, 0);
    // One of two references has been released, so the image must still answer questions about
    // itself.
    EXPECT_EQ(CGImageGetWidth(image), 1u);
    EXPECT_EQ(CGColorSpaceGetModel(CGImageGetColorSpace(image)), kCGColorSpaceModelRGB);
    // This gives up the last reference: image, provider and bytes go together, and the pointer
    // must not be used afterwards.
    CGImageRelease(image);
    EXPECT_EQ(releases, 1);
}
