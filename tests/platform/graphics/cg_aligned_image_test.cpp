// An opaque image drawn pixel for pixel (unscaled, on whole pixels) is
// copied without sampling: the result must be the sampled one, clipped to
// the port, with the port's alpha left alone.

#include "cg_world.h"

#include <vector>

using cgtest::ARGB;
using cgtest::World;

namespace {

CGImageRef ImageOverWorld(const World& world, CGBitmapInfo info)
{
    const size_t size = size_t(world.RowBytes()) * world.Height();
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, world.Row(0), size, nullptr);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(world.Width(), world.Height(), 8, 32, world.RowBytes(), rgb, info, provider,
        nullptr, true, kCGRenderingIntentDefault);
    CGColorSpaceRelease(rgb);
    CGDataProviderRelease(provider);
    return image;
}

} // namespace

TEST(CGAlignedImage, CopyMatchesTheSampledDrawingAndItsClip)
{
    // Sources whose alpha byte is 255 everywhere: read as opaque (skipped
    // alpha) they take the copy, read with alpha they go through sampling.
    // Every byte order and alpha place, so that the copy moves the colour
    // bytes to the port's places.
    struct Layout {
        CGBitmapInfo opaque, withAlpha;
        int alphaByte; // in memory
    };
    const Layout layouts[] = {
        { kCGImageAlphaNoneSkipFirst, kCGImageAlphaFirst, 0 },
        { kCGImageAlphaNoneSkipLast, kCGImageAlphaLast, 3 },
        { kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little, kCGImageAlphaFirst | kCGBitmapByteOrder32Little, 3 },
        { kCGImageAlphaNoneSkipLast | kCGBitmapByteOrder32Little, kCGImageAlphaLast | kCGBitmapByteOrder32Little, 0 },
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.opaque);
        World source(7, 5, ARGB { 255, 0, 0, 0 });
        for (int v = 0; v < 5; ++v)
            for (int u = 0; u < 7; ++u) {
                std::uint8_t bytes[4] = { std::uint8_t(30 * u), std::uint8_t(40 * v), std::uint8_t(u + v),
                    std::uint8_t(200 - u) };
                bytes[layout.alphaByte] = 255;
                source.Set(u, v, ARGB { bytes[0], bytes[1], bytes[2], bytes[3] });
            }
        CGImageRef opaque = ImageOverWorld(source, layout.opaque);
        CGImageRef sampled = ImageOverWorld(source, layout.withAlpha);
        // Placed so that it hangs over the target's left and bottom edges.
        const CGRect where { { -2, -1 }, { 7, 5 } };
        World a(6, 4, ARGB { 0x44, 9, 9, 9 });
        World b(6, 4, ARGB { 0x44, 9, 9, 9 });
        CGContextRef ca = a.Context();
        CGContextRef cb = b.Context();
        CGContextDrawImage(ca, where, opaque);
        CGContextDrawImage(cb, where, sampled);
        CGContextRelease(ca);
        CGContextRelease(cb);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 6; ++col)
                EXPECT_EQ(a.At(col, row), b.At(col, row)) << col << "," << row;
        EXPECT_EQ(a.At(0, 0).a, 0x44); // the port's alpha stays
        EXPECT_EQ(a.At(5, 3), ARGB({ 0x44, 9, 9, 9 })); // right of the image
        CGImageRelease(opaque);
        CGImageRelease(sampled);
    }

    World source(7, 5, ARGB { 255, 0, 0, 0 });
    for (int v = 0; v < 5; ++v)
        for (int u = 0; u < 7; ++u)
            source.Set(u, v, ARGB { 255, std::uint8_t(30 * u), std::uint8_t(40 * v), std::uint8_t(u + v) });
    CGImageRef opaque = ImageOverWorld(source, kCGImageAlphaNoneSkipFirst);
    const CGRect where { { -2, -1 }, { 7, 5 } };
    World a(6, 4, ARGB { 0x44, 9, 9, 9 });
    CGContextRef ca = a.Context();
    CGContextDrawImage(ca, where, opaque);
    CGContextRelease(ca);
    EXPECT_EQ(a.At(0, 0).r, 60);   // image column 2 at the left edge
    EXPECT_EQ(a.At(0, 3).g, 120);  // image row 3 at the bottom edge

    // A bitmap context keeps real alpha: the copied pixels become opaque.
    std::vector<std::uint8_t> bytes(6 * 4 * 4, 0);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef bitmap = CGBitmapContextCreate(bytes.data(), 6, 4, 8, 24, rgb, kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(rgb);
    CGContextDrawImage(bitmap, where, opaque);
    CGContextRelease(bitmap);
    EXPECT_EQ(bytes[0], 255);      // row 0, column 0: alpha
    EXPECT_EQ(bytes[1], 60);       // red of image column 2
    EXPECT_EQ(bytes[4 * 4 + 0], 255); // column 4: the image's last
    EXPECT_EQ(bytes[4 * 5 + 0], 0);   // column 5 lies right of the image
    CGImageRelease(opaque);
}
