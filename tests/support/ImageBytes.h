#pragma once
// Core Graphics images for the imaging tests: made from R, G, B, A bytes the
// test holds (alpha last, not premultiplied unless told), and their pixels
// read back row by row without padding.

#include "graphics/CoreGraphics.h"

#include <vector>

namespace vorltest {

using RGBABytes = std::vector<unsigned char>;

// `freed` (may be null) is set when the image's bytes are let go.
inline CGImageRef MakeRGBAImage(const RGBABytes& bytes, size_t width, size_t height,
                                CGBitmapInfo info = kCGImageAlphaLast, bool* freed = nullptr)
{
    struct Owned {
        RGBABytes bytes;
        bool* freed;
    };
    auto* owned = new Owned { bytes, freed };
    CGDataProviderRef provider = CGDataProviderCreateWithData(owned, owned->bytes.data(), owned->bytes.size(),
                                                              [](void* o, const void*, size_t) {
                                                                  auto* own = static_cast<Owned*>(o);
                                                                  if (own->freed)
                                                                      *own->freed = true;
                                                                  delete own;
                                                              });
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(width, height, 8, 32, width * 4, space, info, provider, nullptr, false,
                                     kCGRenderingIntentDefault);
    CGColorSpaceRelease(space);
    CGDataProviderRelease(provider);
    return image;
}

// The pixels of a 32-bit image, rows without padding.
inline RGBABytes ImageBytes(CGImageRef image)
{
    const auto* p = static_cast<const unsigned char*>(CGDataProviderGetBytePtr(CGImageGetDataProvider(image)));
    RGBABytes out;
    for (size_t y = 0; y < CGImageGetHeight(image); ++y)
        out.insert(out.end(), p + y * CGImageGetBytesPerRow(image),
                   p + y * CGImageGetBytesPerRow(image) + CGImageGetWidth(image) * 4);
    return out;
}

} // namespace vorltest
