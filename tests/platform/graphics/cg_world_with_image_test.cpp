// A new world made with an image drawn over it (NewGWorldErasedWithImage)
// must hold exactly the bytes of erasing a new world and then drawing the
// image through a context on its port, whatever the image and where it
// lies: the erase may only be left out where the image covers every pixel
// with opaque pixels.

#include "support/TestProfiles.h"

#include "base/MacErrors.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const RGBColor kWhite { 65535, 65535, 65535 };

// Every byte of a world's buffer, padding included.
std::vector<std::uint8_t> BytesOf(GWorldPtr world)
{
    PixMapHandle pixMap = GetGWorldPixMap(world);
    const Rect bounds = (*pixMap)->bounds;
    const auto* base = reinterpret_cast<const std::uint8_t*>(GetPixBaseAddr(pixMap));
    return { base, base + std::size_t(GetPixRowBytes(pixMap)) * std::size_t(bounds.bottom - bounds.top) };
}

// The world's bytes as the two steps leave them.
std::vector<std::uint8_t> ErasedThenDrawn(const Rect& bounds, CGImageRef image, CGRect rect)
{
    GWorldPtr world = nullptr;
    EXPECT_EQ(NewGWorldErased(&world, 32, &bounds, kWhite), noErr);
    CGContextRef context = nullptr;
    EXPECT_EQ(CreateCGContextForPort(world, &context), noErr);
    SyncCGContextOriginWithPort(context, world);
    if (image)
        CGContextDrawImage(context, rect, image);
    CGContextFlush(context);
    CGContextRelease(context);
    std::vector<std::uint8_t> bytes = BytesOf(world);
    DisposeGWorld(world);
    return bytes;
}

// Leaves a freed block of the size a world of `bounds` takes full of a
// pattern that is neither white nor the image, so that memory the new world
// does not write shows.
void SpoilFreedMemory(const Rect& bounds)
{
    const std::size_t rowBytes = (std::size_t(bounds.right - bounds.left) * 4 + 15) / 16 * 16;
    const std::size_t size = rowBytes * std::size_t(bounds.bottom - bounds.top) + 63;
    void* block = std::malloc(size);
    std::memset(block, 0x5A, size);
    std::free(block);
}

// An image of width x height 32-bit pixels of the layout, each pixel's four
// bytes from `pixel`, in the colour space given (device RGB when null).
CGImageRef MakeImage(int width, int height, CGBitmapInfo info,
    const std::function<void(int, int, std::uint8_t*)>& pixel, CGColorSpaceRef space = nullptr)
{
    const size_t rowBytes = size_t(width) * 4;
    auto* bytes = new std::vector<std::uint8_t>(rowBytes * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel(x, y, &(*bytes)[size_t(y) * rowBytes + size_t(x) * 4]);
    CGDataProviderRef provider = CGDataProviderCreateWithData(bytes, bytes->data(), bytes->size(),
        [](void* info, const void*, size_t) { delete static_cast<std::vector<std::uint8_t>*>(info); });
    CGColorSpaceRef rgb = space ? CGColorSpaceRetain(space) : CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(size_t(width), size_t(height), 8, 32, rowBytes, rgb, info, provider, nullptr,
        true, kCGRenderingIntentDefault);
    CGColorSpaceRelease(rgb);
    CGDataProviderRelease(provider);
    return image;
}

void Stripes(int x, int y, std::uint8_t* p)
{
    p[0] = 255;
    p[1] = std::uint8_t(17 * x + 3 * y);
    p[2] = std::uint8_t(40 + 9 * y);
    p[3] = std::uint8_t(250 - 5 * x);
}

} // namespace

TEST(CGWorldWithImage, HoldsTheBytesOfEraseThenDrawWhereverTheImageLies)
{
    const QByteArray adobe = [] {
        const std::vector<unsigned char> profile
            = vorltest::MakeRGBProfile({ 0x6D6E7472, 2.2, true, "Adobe RGB (1998)" });
        return QByteArray(reinterpret_cast<const char*>(profile.data()), qsizetype(profile.size()));
    }();
    CGColorSpaceRef adobeSpace = CGColorSpaceCreateWithICCProfile(adobe);
    CGColorSpaceRef cmyk = CGColorSpaceCreateDeviceCMYK();
    auto halfAlpha = [](int x, int y, std::uint8_t* p) {
        Stripes(x, y, p);
        p[0] = std::uint8_t(x % 2 ? 128 : 0);
        for (int i = 1; i < 4; ++i)
            p[i] = std::uint8_t(p[i] * p[0] / 255); // premultiplied
    };
    auto lastAlpha = [](int x, int y, std::uint8_t* p) {
        std::uint8_t q[4];
        Stripes(x, y, q);
        p[0] = q[3], p[1] = q[2], p[2] = q[1], p[3] = q[0]; // B, G, R, X
    };

    struct Case {
        const char* what;
        Rect bounds;
        int width, height; // of the image
        CGBitmapInfo info;
        std::function<void(int, int, std::uint8_t*)> pixel;
        CGRect rect;
        CGColorSpaceRef space;
    };
    const Case cases[] = {
        // The image on every pixel of the world, opaque: the erase can go.
        { "opaque, whole world", { 0, 0, 30, 40 }, 40, 30, kCGImageAlphaNoneSkipFirst, Stripes, { { 0, 0 }, { 40, 30 } }, nullptr },
        { "opaque, world not at 0,0", { 5, 10, 35, 50 }, 40, 30, kCGImageAlphaNoneSkipFirst, Stripes, { { 0, 0 }, { 40, 30 } }, nullptr },
        { "opaque, other byte order", { 0, 0, 30, 40 }, 40, 30, kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Little, lastAlpha, { { 0, 0 }, { 40, 30 } }, nullptr },
        { "opaque, padded rows", { 0, 0, 7, 5 }, 5, 7, kCGImageAlphaNoneSkipFirst, Stripes, { { 0, 0 }, { 5, 7 } }, nullptr },
        // Anything else keeps the erase under the drawing.
        { "with alpha", { 0, 0, 30, 40 }, 40, 30, kCGImageAlphaPremultipliedFirst, halfAlpha, { { 0, 0 }, { 40, 30 } }, nullptr },
        { "smaller than the world", { 0, 0, 30, 40 }, 39, 30, kCGImageAlphaNoneSkipFirst, Stripes, { { 0, 0 }, { 39, 30 } }, nullptr },
        { "moved by a pixel", { 0, 0, 30, 40 }, 40, 30, kCGImageAlphaNoneSkipFirst, Stripes, { { 1, 0 }, { 40, 30 } }, nullptr },
        { "moved by half a pixel", { 0, 0, 30, 40 }, 40, 30, kCGImageAlphaNoneSkipFirst, Stripes, { { 0, 0.5 }, { 40, 30 } }, nullptr },
        { "scaled onto the world", { 0, 0, 30, 40 }, 20, 15, kCGImageAlphaNoneSkipFirst, Stripes, { { 0, 0 }, { 40, 30 } }, nullptr },
        { "larger than the world", { 0, 0, 30, 40 }, 42, 31, kCGImageAlphaNoneSkipFirst, Stripes, { { 0, 0 }, { 42, 31 } }, nullptr },
        { "drawn smaller than its world", { 0, 0, 30, 40 }, 40, 30, kCGImageAlphaNoneSkipFirst, Stripes, { { 0, 0 }, { 40, 29 } }, nullptr },
        { "profile to match", { 0, 0, 30, 40 }, 40, 30, kCGImageAlphaNoneSkipFirst, Stripes, { { 0, 0 }, { 40, 30 } }, adobeSpace },
        { "CMYK", { 0, 0, 30, 40 }, 40, 30, kCGImageAlphaNone, Stripes, { { 0, 0 }, { 40, 30 } }, cmyk },
        { "no image", { 0, 0, 30, 40 }, 0, 0, kCGImageAlphaNoneSkipFirst, Stripes, { { 0, 0 }, { 40, 30 } }, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGImageRef image = c.width ? MakeImage(c.width, c.height, c.info, c.pixel, c.space) : nullptr;
        ASSERT_TRUE(image || !c.width);
        const std::vector<std::uint8_t> expected = ErasedThenDrawn(c.bounds, image, c.rect);
        SpoilFreedMemory(c.bounds);
        GWorldPtr world = nullptr;
        ASSERT_EQ(NewGWorldErasedWithImage(&world, &c.bounds, kWhite, image, c.rect), noErr);
        EXPECT_EQ(BytesOf(world), expected);
        Rect portRect;
        GetPortBounds(world, &portRect);
        EXPECT_EQ(std::memcmp(&portRect, &c.bounds, sizeof portRect), 0);
        DisposeGWorld(world);
        CGImageRelease(image);
    }
    CGColorSpaceRelease(adobeSpace);
    CGColorSpaceRelease(cmyk);
}

TEST(CGWorldWithImage, RefusesWhatNewGWorldRefuses)
{
    CGImageRef image = MakeImage(4, 4, kCGImageAlphaNoneSkipFirst, Stripes);
    GWorldPtr world = reinterpret_cast<GWorldPtr>(1);
    const Rect empty { 0, 0, 0, 4 };
    EXPECT_EQ(NewGWorldErasedWithImage(&world, &empty, kWhite, image, { { 0, 0 }, { 4, 4 } }), paramErr);
    EXPECT_EQ(world, nullptr);
    EXPECT_EQ(NewGWorldErasedWithImage(&world, nullptr, kWhite, image, { { 0, 0 }, { 4, 4 } }), paramErr);
    EXPECT_EQ(NewGWorldErasedWithImage(nullptr, &empty, kWhite, image, { { 0, 0 }, { 4, 4 } }), paramErr);
    CGImageRelease(image);
}
