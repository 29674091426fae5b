// Bitmap contexts: their own alpha (premultiplied or straight), row 0 at the
// top, images copied out of them, and the turned copy the image reader makes.

#include "graphics/CoreGraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Pixels = std::vector<std::uint8_t>;

// Returns the four bytes in memory order, so their meaning depends on the bitmap's layout: R, G,
// B, A for the alpha-last contexts here, A, R, G, B for the alpha-first one. The caller must keep
// col and row inside the bitmap, as nothing is checked.
Pixels PixelAt(const std::uint8_t* data, size_t bytesPerRow, int col, int row)
{
    const std::uint8_t* p = data + row * bytesPerRow + col * 4;
    return { p[0], p[1], p[2], p[3] };
}

} // namespace

TEST(CGBitmap, PremultipliedContextWritesAlphaWithRowZeroAtTheTop)
{
    std::vector<std::uint8_t> data(4 * 4 * 4, 0);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(data.data(), 4, 4, 8, 16, rgb, kCGImageAlphaPremultipliedLast);
    CGColorSpaceRelease(rgb);
    ASSERT_NE(context, nullptr);
    CGContextSetRGBFillColor(context, 1, 0, 0, 0.5f);
    // User space starts at the bottom-left, so this 2 x 2 square covers columns 0-1 of rows 2 and
    // 3 in memory.
    CGContextFillRect(context, CGRect { { 0, 0 }, { 2, 2 } });
    CGContextFillRect(context, CGRect { { 0, 0 }, { 1, 1 } }); // twice over the corner
    // The image has to be taken between the red and the blue fills: the blue one then changes data
    // but must not show in the image.
    CGImageRef image = CGBitmapContextCreateImage(context);
    CGContextSetRGBFillColor(context, 0, 0, 1, 1);
    CGContextFillRect(context, CGRect { { 0, 0 }, { 4, 4 } }); // after the copy
    CGContextRelease(context);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(CGImageGetAlphaInfo(image), kCGImageAlphaPremultipliedLast);
    EXPECT_EQ(CGImageGetBytesPerRow(image), 16u);

    // The copy shows the state at the time it was made: draw it into a straight RGBA bitmap.
    std::vector<std::uint8_t> out(4 * 4 * 4, 0);
    // A straight context stores colour divided by alpha, so the premultiplied 128 at alpha 128
    // must come back as 255. Its bytes per row are passed as 0 and left to the context; the checks
    // below read it with rows of 16 bytes, 4 pixels x 4.
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef straight = CGBitmapContextCreate(out.data(), 4, 4, 8, 0, space, kCGImageAlphaLast);
    CGColorSpaceRelease(space);
    ASSERT_NE(straight, nullptr);
    CGContextDrawImage(straight, CGRect { { 0, 0 }, { 4, 4 } }, image);
    CGContextRelease(straight);
    CGImageRelease(image);

    // Premultiplied half red: 128, 0, 0, 128; twice: 128 + 128 x (1 - a) = 192 at alpha 192.
    EXPECT_EQ(PixelAt(data.data(), 16, 0, 0), (Pixels { 0, 0, 255, 255 }));
    EXPECT_EQ(PixelAt(out.data(), 16, 0, 3), (Pixels { 255, 0, 0, 192 })); // bottom-left, painted twice
    EXPECT_EQ(PixelAt(out.data(), 16, 1, 2), (Pixels { 255, 0, 0, 128 }));
    EXPECT_EQ(PixelAt(out.data(), 16, 2, 2), (Pixels { 0, 0, 0, 0 }));
    EXPECT_EQ(PixelAt(out.data(), 16, 0, 0), (Pixels { 0, 0, 0, 0 }));
}

TEST(CGBitmap, TurnedCopyByRotatingTheContext)
{
    // A 3 x 1 image turned into a 1 x 3 context: +90 degrees then (0, -h) (EXIF
    // orientation 8) puts the image's left end at the bottom; -90 degrees then
    // (-w, 0) (orientation 6) puts it at the top.
    const std::uint8_t bytes[] = { 10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255 };
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes, sizeof bytes, nullptr);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    // The image keeps its own reference to the provider, which can be released right after. The
    // pixels stay in the local array, which outlives the image.
    CGImageRef image = CGImageCreate(3, 1, 8, 32, 12, rgb, kCGImageAlphaNoneSkipLast, provider, nullptr, true,
        kCGRenderingIntentDefault);
    CGDataProviderRelease(provider);
    ASSERT_NE(image, nullptr);
    const float quarter = float(std::acos(-1.0) / 2);
    struct Case {
        int orientation;
        std::vector<std::uint8_t> redFromTop;
    };
    for (const Case& c : { Case { 8, { 30, 20, 10 } }, Case { 6, { 10, 20, 30 } } }) {
        // With null data the context supplies its own memory, so the result is reached through an
        // image made from it. Width and height are swapped against the source, while colour space
        // and layout are taken over from it.
        CGContextRef context = CGBitmapContextCreate(nullptr, 1, 3, 8, 0, CGImageGetColorSpace(image),
            CGImageGetBitmapInfo(image));
        ASSERT_NE(context, nullptr);
        if (c.orientation == 8) {
            // The call made last acts on the drawn points first: (x, y) is shifted to (x, y - 1),
            // then turned to (1 - y, x). The image's x from 0 to 3 thus becomes the height above
            // the bottom, and red reads 30, 20, 10 from the top.
            CGContextRotateCTM(context, quarter);
            CGContextTranslateCTM(context, 0, -1);
        } else {
            // Here (x, y) goes to (x - 3, y) and then to (y, 3 - x), so the left end, x = 0, lands
            // at height 3, the top.
            CGContextRotateCTM(context, -quarter);
            CGContextTranslateCTM(context, -3, 0);
        }
        // The rectangle has the size of the unturned image, 3 x 1, because the context's matrix
        // does the turning.
        CGContextDrawImage(context, CGRect { { 0, 0 }, { 3, 1 } }, image);
        CGImageRef turned = CGBitmapContextCreateImage(context);
        CGContextRelease(context);
        ASSERT_NE(turned, nullptr);
        EXPECT_EQ(CGImageGetWidth(turned), 1u);
        EXPECT_EQ(CGImageGetHeight(turned), 3u);

        // Drawing the turned image once more, without rotation, gives bytes in a known layout, A,
        // R, G, B. The source skips its alpha byte, so alpha must read 255.
        std::vector<std::uint8_t> out(3 * 4, 0);
        CGContextRef reader = CGBitmapContextCreate(out.data(), 1, 3, 8, 4, rgb, kCGImageAlphaPremultipliedFirst);
        CGContextDrawImage(reader, CGRect { { 0, 0 }, { 1, 3 } }, turned);
        CGContextRelease(reader);
        CGImageRelease(turned);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(PixelAt(out.data(), 4, 0, row), (Pixels { 255, c.redFromTop[row], 0, 0 }))
                << "orientation " << c.orientation << " row " << row;
    }
    CGImageRelease(image);
    CGColorSpaceRelease(rgb);
}

TEST(CGBitmap, RefusesLayoutsItCannotDrawInto)
{
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGColorSpaceRef grey = CGColorSpaceCreateDeviceGray();
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 2, 2, 8, 0, rgb, kCGImageAlphaNone), nullptr);
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 2, 2, 8, 0, grey, kCGImageAlphaPremultipliedLast), nullptr);
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 2, 2, 16, 0, rgb, kCGImageAlphaPremultipliedLast), nullptr);
    // Four pixels of 4 bytes need 16 bytes a row, and only 8 are given.
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 4, 2, 8, 8, rgb, kCGImageAlphaPremultipliedLast), nullptr);
    EXPECT_EQ(CGBitmapContextCreate(nullptr, 0, 2, 8, 0, rgb, kCGImageAlphaPremultipliedLast), nullptr);
    // A layout that is accepted, at the same 2 x 2 size, shows that the refusals above come from
    // the arguments and not from a function that fails on everything.
    CGContextRef context = CGBitmapContextCreate(nullptr, 2, 2, 8, 0, rgb, kCGImageAlphaNoneSkipFirst);
    EXPECT_NE(context, nullptr);
    CGContextRelease(context);
    CGColorSpaceRelease(grey);
    CGColorSpaceRelease(rgb);
}
