// Images, data providers, colour spaces and colours of Core Graphics.

#include "graphics/CGInternal.h"
#include "imageio/ColorSyncInternal.h"

#include <QByteArray>

#include <cstring>
#include <limits>
#include <vector>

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

CGColorSpaceRef CGColorSpaceCreateDeviceCMYK()
{
    return NewSpace(kCGColorSpaceModelCMYK);
}

CGColorSpaceRef CGColorSpaceCreateWithPlatformColorSpace(const void* platformColorSpaceReference)
{
    auto profile = static_cast<CMProfileRef>(const_cast<void*>(platformColorSpaceReference));
    CM2Header header {};
    if (CMGetProfileHeader(profile, &header) != noErr)
        return nullptr;
    CGColorSpaceModel model;
    switch (header.dataColorSpace) {
    case cmRGBData:
        model = kCGColorSpaceModelRGB;
        break;
    case cmGrayData:
        model = kCGColorSpaceModelMonochrome;
        break;
    case cmCMYKData:
        model = kCGColorSpaceModelCMYK;
        break;
    default:
        return nullptr;
    }
    CGColorSpaceRef space = NewSpace(model);
    CMCloneProfileRef(profile);
    space->profile = profile;
    return space;
}

CGColorSpaceRef CGColorSpaceCreateWithICCProfile(const QByteArray& data)
{
    CMProfileRef profile = nullptr;
    if (data.isEmpty() || CMOpenProfileFromData(&profile, data.constData(), UInt32(data.size())) != noErr)
        return nullptr;
    CGColorSpaceRef space = CGColorSpaceCreateWithPlatformColorSpace(profile);
    CMCloseProfile(profile);
    return space;
}

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space)
{
    if (space)
        space->refCount.fetch_add(1);
    return space;
}

void CGColorSpaceRelease(CGColorSpaceRef space)
{
    if (space && space->refCount.fetch_sub(1) == 1) {
        CMCloseProfile(space->profile);
        delete space;
    }
}

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space)
{
    return space ? space->model : kCGColorSpaceModelUnknown;
}

size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space)
{
    switch (CGColorSpaceGetModel(space)) {
    case kCGColorSpaceModelMonochrome:
        return 1;
    case kCGColorSpaceModelRGB:
        return 3;
    case kCGColorSpaceModelCMYK:
        return 4;
    default:
        return 0;
    }
}

QByteArray CGColorSpaceCopyICCProfile(CGColorSpaceRef space)
{
    std::vector<unsigned char> bytes;
    if (!space || CMCopyProfileData(space->profile, &bytes) != noErr)
        return {};
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

bool CGColorSpaceEqualToColorSpace(CGColorSpaceRef space1, CGColorSpaceRef space2)
{
    if (space1 == space2)
        return true;
    if (!space1 || !space2 || space1->model != space2->model)
        return false;
    if (!space1->profile || !space2->profile)
        return !space1->profile && !space2->profile;
    return CGColorSpaceCopyICCProfile(space1) == CGColorSpaceCopyICCProfile(space2);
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
    } else if (model == kCGColorSpaceModelCMYK && bitsPerPixel == 32) {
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

CGImageRef CGImageCreateCopyWithColorSpace(CGImageRef image, CGColorSpaceRef space)
{
    if (!image || !space || CGColorSpaceGetModel(space) != CGColorSpaceGetModel(image->space))
        return nullptr;
    return CGImageCreate(image->width, image->height, image->bitsPerComponent, image->bitsPerPixel, image->bytesPerRow,
        space, image->bitmapInfo, image->provider, nullptr, image->shouldInterpolate, image->intent);
}

namespace cgi {

namespace {

void ReleaseOwnedPixels(void* info, const void*, size_t)
{
    delete static_cast<std::vector<unsigned char>*>(info);
}

} // namespace

CGImageRef CopyCMYKAsRGB(const CGImage& image)
{
    const size_t rowBytes = image.width * 4;
    auto* pixels = new std::vector<unsigned char>(rowBytes * image.height);
    bool converted = false;
    if (CMProfileRef profile = image.space ? image.space->profile : nullptr) {
        cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
        cmsHTRANSFORM transform = sRGB ? cmsCreateTransform(CMProfileLCMSHandle(profile), TYPE_CMYK_8, sRGB,
                                             TYPE_ARGB_8, INTENT_PERCEPTUAL, 0)
                                       : nullptr;
        if (transform) {
            cmsDoTransformLineStride(transform, image.Bytes(), pixels->data(), cmsUInt32Number(image.width),
                cmsUInt32Number(image.height), cmsUInt32Number(image.bytesPerRow), cmsUInt32Number(rowBytes), 0, 0);
            cmsDeleteTransform(transform);
            converted = true;
        }
        if (sRGB)
            cmsCloseProfile(sRGB);
    }
    if (!converted) {
        // Device CMYK: each of red, green and blue is what its ink and black leave.
        for (size_t y = 0; y < image.height; ++y) {
            const unsigned char* in = image.Bytes() + y * image.bytesPerRow;
            unsigned char* out = pixels->data() + y * rowBytes;
            for (size_t x = 0; x < image.width; ++x, in += 4, out += 4) {
                const unsigned white = 255u - in[3];
                out[1] = UInt8((255u - in[0]) * white / 255u);
                out[2] = UInt8((255u - in[1]) * white / 255u);
                out[3] = UInt8((255u - in[2]) * white / 255u);
            }
        }
    }
    CGDataProviderRef provider = CGDataProviderCreateWithData(pixels, pixels->data(), pixels->size(), ReleaseOwnedPixels);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGImageRef copy = CGImageCreate(image.width, image.height, 8, 32, rowBytes, rgb, kCGImageAlphaNoneSkipFirst,
        provider, nullptr, image.shouldInterpolate, image.intent);
    CGColorSpaceRelease(rgb);
    CGDataProviderRelease(provider);
    return copy;
}

} // namespace cgi
CGDataProviderRef CGImageGetDataProvider(CGImageRef image)
{
    return image ? image->provider : nullptr;
}

const void* CGDataProviderGetBytePtr(CGDataProviderRef provider)
{
    return provider ? provider->data : nullptr;
}
