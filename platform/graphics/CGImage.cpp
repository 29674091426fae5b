// Images, data providers, colour spaces and colours of Core Graphics.

#include "graphics/CGInternal.h"

#include <cstring>
#include <limits>

namespace cgi {

bool OffsetsFor32Bit(CGBitmapInfo info, int& offR, int& offG, int& offB, int& offA)
{
    const CGBitmapInfo order = info & kCGBitmapByteOrderMask;
    if (order != kCGBitmapByteOrderDefault && order != kCGBitmapByteOrder32Big && order != kCGBitmapByteOrder32Little)
        return false;
    if (info & ~(kCGBitmapAlphaInfoMask | kCGBitmapByteOrderMask))
        return false; // float components and other flags are not offered
    switch (info & kCGBitmapAlphaInfoMask) {
    case kCGImageAlphaPremultipliedLast:
    case kCGImageAlphaLast:
    case kCGImageAlphaNoneSkipLast:
        offR = 0, offG = 1, offB = 2, offA = 3;
        break;
    case kCGImageAlphaPremultipliedFirst:
    case kCGImageAlphaFirst:
    case kCGImageAlphaNoneSkipFirst:
        offA = 0, offR = 1, offG = 2, offB = 3;
        break;
    default:
        return false;
    }
    if (order == kCGBitmapByteOrder32Little) {
        offR = 3 - offR, offG = 3 - offG, offB = 3 - offB, offA = 3 - offA;
    }
    return true;
}

} // namespace cgi

// --- Data providers ---------------------------------------------------------------

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
    CGDataProviderReleaseDataCallback releaseData)
{
    auto* provider = new CGDataProvider;
    provider->info = info;
    provider->data = data;
    provider->size = size;
    provider->releaseData = releaseData;
    return provider;
}

CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider)
{
    if (provider)
        provider->refCount.fetch_add(1);
    return provider;
}

void CGDataProviderRelease(CGDataProviderRef provider)
{
    if (!provider || provider->refCount.fetch_sub(1) != 1)
        return;
    if (provider->releaseData)
        provider->releaseData(provider->info, provider->data, provider->size);
    delete provider;
}

// --- Colour spaces --------------------------------------------------------------------

namespace {

CGColorSpaceRef NewSpace(CGColorSpaceModel model)
{
    auto* space = new CGColorSpace;
    space->model = model;
    return space;
}

} // namespace

CGColorSpaceRef CGColorSpaceCreateDeviceRGB()
{
    return NewSpace(kCGColorSpaceModelRGB);
}

CGColorSpaceRef CGColorSpaceCreateDeviceGray()
{
    return NewSpace(kCGColorSpaceModelMonochrome);
}

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space)
{
    if (space)
        space->refCount.fetch_add(1);
    return space;
}

void CGColorSpaceRelease(CGColorSpaceRef space)
{
    if (space && space->refCount.fetch_sub(1) == 1)
        delete space;
}

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space)
{
    return space ? space->model : kCGColorSpaceModelUnknown;
}

// --- Colours ----------------------------------------------------------------------------

CGColorRef CGColorGetConstantColor(CGColorConstantName name)
{
    static CGColor* const clear = [] {
        auto* c = new CGColor;
        c->components[3] = 0;
        c->constant = true;
        return c;
    }();
    if (name && std::strcmp(name, kCGColorClear) == 0)
        return clear;
    return nullptr;
}

CGColorRef CGColorRetain(CGColorRef color)
{
    if (color && !color->constant)
        color->refCount.fetch_add(1);
    return color;
}

void CGColorRelease(CGColorRef color)
{
    if (color && !color->constant && color->refCount.fetch_sub(1) == 1)
        delete color;
}

// --- Images --------------------------------------------------------------------------------

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
    size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo, CGDataProviderRef provider,
    const CGFloat* decode, bool shouldInterpolate, CGColorRenderingIntent intent)
{
    if (width == 0 || height == 0 || !provider || !provider->data || decode || bitsPerComponent != 8)
        return nullptr;
    constexpr size_t kMaxSide = 1u << 20; // far beyond any picture, inside the renderer's coordinates
    if (width > kMaxSide || height > kMaxSide)
        return nullptr;
    const CGColorSpaceModel model = space ? space->model : kCGColorSpaceModelUnknown;
    if (model == kCGColorSpaceModelRGB && bitsPerPixel == 32) {
        int r, g, b, a;
        if (!cgi::OffsetsFor32Bit(bitmapInfo, r, g, b, a))
            return nullptr;
    } else if (model == kCGColorSpaceModelRGB && bitsPerPixel == 24) {
        if (bitmapInfo != kCGImageAlphaNone)
            return nullptr;
    } else if (model == kCGColorSpaceModelMonochrome && bitsPerPixel == 8) {
        if (bitmapInfo != kCGImageAlphaNone)
            return nullptr;
    } else {
        return nullptr;
    }
    const size_t rowUsed = width * (bitsPerPixel / 8);
    if (bytesPerRow < rowUsed)
        return nullptr;
    if (height - 1 > (std::numeric_limits<size_t>::max() - rowUsed) / bytesPerRow)
        return nullptr;
    if (provider->size < (height - 1) * bytesPerRow + rowUsed)
        return nullptr;

    auto* image = new CGImage;
    image->width = width;
    image->height = height;
    image->bitsPerComponent = bitsPerComponent;
    image->bitsPerPixel = bitsPerPixel;
    image->bytesPerRow = bytesPerRow;
    image->space = CGColorSpaceRetain(space);
    image->bitmapInfo = bitmapInfo;
    image->provider = CGDataProviderRetain(provider);
    image->shouldInterpolate = shouldInterpolate;
    image->intent = intent;
    return image;
}

CGImageRef CGImageRetain(CGImageRef image)
{
    if (image)
        image->refCount.fetch_add(1);
    return image;
}

void CGImageRelease(CGImageRef image)
{
    if (!image || image->refCount.fetch_sub(1) != 1)
        return;
    CGDataProviderRelease(image->provider);
    CGColorSpaceRelease(image->space);
    delete image;
}

size_t CGImageGetWidth(CGImageRef image)
{
    return image ? image->width : 0;
}

size_t CGImageGetHeight(CGImageRef image)
{
    return image ? image->height : 0;
}

size_t CGImageGetBitsPerComponent(CGImageRef image)
{
    return image ? image->bitsPerComponent : 0;
}

size_t CGImageGetBitsPerPixel(CGImageRef image)
{
    return image ? image->bitsPerPixel : 0;
}

size_t CGImageGetBytesPerRow(CGImageRef image)
{
    return image ? image->bytesPerRow : 0;
}

CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image)
{
    return image ? image->bitmapInfo : 0;
}

CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image)
{
    return image ? CGImageAlphaInfo(image->bitmapInfo & kCGBitmapAlphaInfoMask) : kCGImageAlphaNone;
}

CGColorSpaceRef CGImageGetColorSpace(CGImageRef image)
{
    return image ? image->space : nullptr;
}
