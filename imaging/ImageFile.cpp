/*
 * Reads image 0 of a file through an image source and holds the decoded image together with the
 * file's properties. The constructors differ only in the form they pass to Open, which decodes,
 * converts the colours and then fetches the properties, in that order, so a failed decode leaves
 * image and properties null. The orientation and resolution getters read the stored properties and
 * feed GetImageTransform. The free functions use none of that state: some turn, halve or wrap
 * images, and others ask the decoders directly whether a file's picture can be read at all.
 */
#include "imaging/ImageFile.h"

#include "foundation/CocoaContext.h"
#include "graphics/QDOffscreen.h"
#include "graphics/Pictures.h"
#include "graphics/QuickDraw.h"
#include "imageio/ImageIO.h"
#include "imageio/ImageCodecs.h"
#include "imaging/ImageScaling.h"
#include "imaging/Offscreen.h"
#include "imaging/ReadingColor.h"
#include "graphics/WorkingSpace.h"
#include "system/Log.h"
#include "base/MacErrors.h"
#include "base/WholeFile.h"

#include <QUrl>

#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr int kThumbnailMaxPixelSize = 160;

// An empty URL stands for failure: a null reference, or one for which no path can be had in the
// buffer.
QUrl URLFromFSRef(const FSRef* ref)
{
    UInt8 path[4096];
    if (!ref || FSRefMakePath(ref, path, sizeof path) != noErr)
        return QUrl();
    return QUrl::fromLocalFile(QString::fromUtf8(reinterpret_cast<const char*>(path)));
}

// The same pixels re-tagged as device RGB: an embedded profile is ignored.
// (Grey and CMYK files are RGB already: their decodes are converted.)
CGImageRef CopyAsDeviceRGB(CGImageRef image)
{
    CGColorSpaceRef deviceRGB = CGColorSpaceCreateDeviceRGB();
    CGImageRef copy = CGImageCreateCopyWithColorSpace(image, deviceRGB);
    CGColorSpaceRelease(deviceRGB);
    return copy;
}

} // namespace

CImageFile::CImageFile(FSRef* fileFSRef)
{
    Open(fileFSRef, Form::kFull);
}

// The two unnamed shorts only pick this overload; a short placed before the file reference picks
// the thumbnail instead.
CImageFile::CImageFile(FSRef* fileFSRef, short, short)
{
    Open(fileFSRef, Form::kHalf);
}

CImageFile::CImageFile(short, FSRef* fileFSRef)
{
    Open(fileFSRef, Form::kThumbnail);
}

CImageFile::CImageFile(FSRef* fileFSRef, bool)
{
    Open(fileFSRef, Form::kPropertiesOnly);
}

CImageFile::~CImageFile()
{
    CGImageRelease(fImage);
}

// Every way out after the source has been created must release it, as the return after a failed
// decode does.
void CImageFile::Open(FSRef* fileFSRef, Form form)
{
    CocoaContext context;
    InstallReaderScaler();
    InstallProfileCMYKConversion();
    const QUrl url = URLFromFSRef(fileFSRef);
    if (url.isEmpty())
        NSLog("CImageFile(FSRef *fileFSRef) CFURLCreateFromFSRef returned NIL???");
    // An empty URL takes the same way out as a file that cannot be opened, so a bad reference logs
    // both messages.
    CGImageSourceRef source = url.isEmpty() ? nullptr : CGImageSourceCreateWithURL(url, PlistValue());
    if (!source) {
        NSLog("CImageFile(FSRef *fileFSRef) CGImageSourceCreateWithURL returned NIL???");
        return;
    }
    PlistValue options = PlistValue::Dictionary();
    options.insert(kCGImageSourceShouldCache, PlistValue::Boolean(true));
    options.insert(kCGImageSourceShouldAllowFloat, PlistValue::Boolean(true));
    if (form == Form::kThumbnail) {
        options.insert(kCGImageSourceCreateThumbnailFromImageIfAbsent, PlistValue::Boolean(true));
        options.insert(kCGImageSourceThumbnailMaxPixelSize, PlistValue::Integer(kThumbnailMaxPixelSize));
    } else if (form == Form::kHalf) {
        // Decoded at half size directly (the DCT scale 1/2 of a JPEG, the
        // half-size development of a raw file) instead of halving a full decode.
        options.insert(kCGImageSourceSubsampleFactor, PlistValue::Integer(2));
    }

    if (form != Form::kPropertiesOnly) {
        CGImageRef decoded = form == Form::kThumbnail ? CGImageSourceCreateThumbnailAtIndex(source, 0, options)
                                                      : CGImageSourceCreateImageAtIndex(source, 0, options);
        // Returning here skips the properties too, so GetOrientation then answers -1 and the
        // resolutions are 0 even if the file records them.
        if (!decoded) {
            NSLog("CImageFile(FSRef *fileFSRef) CGImageSourceCreateImageAtIndex returned NIL???");
            CGImageSourceRelease(source);
            return;
        }
        // The colour-space step: the thumbnail always, the others with the
        // preference on, take the default colour space and are matched from
        // it to the working space here, once, so that whatever draws, corrects
        // or saves the image has its colours; with the preference off the
        // image is device RGB, so an embedded profile is ignored.
        if (form == Form::kThumbnail || ReadersApplyEmbeddedProfile()) {
            // Each create or copy call gives a reference of its own: tagged and decoded are
            // released here, and only fImage outlives Open.
            CGImageRef tagged = CopyImageWithDefaultSpace(decoded);
            fImage = CGImageCreateCopyMatchedToWorkingSpace(tagged);
            CGImageRelease(tagged);
        } else {
            fImage = CopyAsDeviceRGB(decoded);
        }
        CGImageRelease(decoded);
    }
    // The properties-only form comes straight here and leaves fImage null.
    fProperties = CGImageSourceCopyPropertiesAtIndex(source, 0, options);
    CGImageSourceRelease(source);
    if (form == Form::kThumbnail)
        GetOrientation();
}

CGImageRef CImageFile::GetCurrentCGImage()
{
    fPixelData.clear();
    return CGImageRetain(fImage);
}

int CImageFile::GetOrientation()
{
    if (fProperties.isNull())
        return -1;
    // A missing entry reads as 0, so it and a recorded 0 both give -1, while a recorded 9 gives 1.
    const std::int64_t orientation = fProperties.value(kCGImagePropertyOrientation).toInteger(0);
    if (orientation == 0)
        return -1;
    if (orientation < 1 || orientation > 8)
        return 1;
    return static_cast<int>(orientation);
}

CGRect CImageFile::GetImageRect()
{
    return CGRect { CGPoint { 0, 0 },
        CGSize { static_cast<float>(CGImageGetWidth(fImage)), static_cast<float>(CGImageGetHeight(fImage)) } };
}

float CImageFile::GetDpiWidth()
{
    if (fProperties.isNull())
        return 0;
    // A missing or zero entry becomes 72, so once there are properties the result is not 0 and
    // GetImageTransform can divide by it.
    const float dpi = static_cast<float>(fProperties.value(kCGImagePropertyDPIWidth).toReal(0));
    return dpi == 0 ? 72.0f : dpi;
}

float CImageFile::DpiHeight()
{
    if (fProperties.isNull())
        return 0;
    const float dpi = static_cast<float>(fProperties.value(kCGImagePropertyDPIHeight).toReal(0));
    return dpi == 0 ? 72.0f : dpi;
}

CGAffineTransform CImageFile::GetImageTransform()
{
    const float x = GetDpiWidth();
    const float y = DpiHeight();
    // Only the axis with the lower resolution is stretched: 72 by 144 dpi gives sx = 144 / 72 = 2
    // and sy = 1, so 100 by 100 pixels measure w = 200 and h = 100. Without properties both
    // resolutions are 0, neither comparison holds and both scales stay 1, which avoids a division
    // by zero.
    const float sx = y > x ? y / x : 1.0f;
    const float sy = x > y ? x / y : 1.0f;
    const float w = static_cast<float>(CGImageGetWidth(fImage)) * sx;
    const float h = static_cast<float>(CGImageGetHeight(fImage)) * sy;
    // A matrix (a, b, c, d, tx, ty) takes x to a*x + c*y + tx and y to b*x + d*y + ty. Where an
    // axis is reversed, the offset w or h moves the result back to the origin. Orientation 6, for
    // example, gives x' = sy*y and y' = w - sx*x, an area h wide and w high. The -1 of a file
    // without orientation falls to the default, which only scales.
    switch (GetOrientation()) {
    case 2:
        return CGAffineTransformMake(-sx, 0, 0, sy, w, 0);
    case 3:
        return CGAffineTransformMake(-sx, 0, 0, -sy, w, h);
    case 4:
        return CGAffineTransformMake(sx, 0, 0, -sy, 0, h);
    case 5:
        return CGAffineTransformMake(0, -sx, -sy, 0, h, w);
    case 6:
        return CGAffineTransformMake(0, -sx, sy, 0, 0, w);
    case 7:
        return CGAffineTransformMake(0, sx, sy, 0, 0, 0);
    case 8:
        return CGAffineTransformMake(0, sx, -sy, 0, h, 0);
    default:
        return CGAffineTransformMake(sx, 0, 0, sy, 0, 0);
    }
}

CGImageRef createNewRotatedImageRef(CGImageRef image, int orientation)
{
    if (!image)
        return nullptr;
    const float w = static_cast<float>(CGImageGetWidth(image));
    const float h = static_cast<float>(CGImageGetHeight(image));
    NSLog("image size width = %f, height = %f", w, h);
    CGBitmapInfo info = CGImageGetBitmapInfo(image);
    // Zero means no alpha at all, which a bitmap context does not take with four bytes per pixel,
    // so the fourth byte is declared as skipped.
    if (info == 0)
        info = kCGImageAlphaNoneSkipLast;
    const bool upright = orientation == 1 || orientation == 3;
    if (!upright)
        NSLog("rotating context");
    // A quarter turn swaps the sides: 300 by 200 pixels turned by 6 or 8 need a context 200 wide
    // and 300 high.
    const size_t contextWidth = upright ? CGImageGetWidth(image) : CGImageGetHeight(image);
    const size_t contextHeight = upright ? CGImageGetHeight(image) : CGImageGetWidth(image);
    CGContextRef context = CGBitmapContextCreate(nullptr, contextWidth, contextHeight,
        CGImageGetBitsPerComponent(image), contextWidth * 4, CGImageGetColorSpace(image), info);
    if (!context)
        return nullptr;
    // The transform call made last acts on a point first. For 8, (x, y) is shifted to (x, y - h)
    // and then rotated to (h - y, x), which lies inside the context; with the two calls exchanged
    // the image would land outside it.
    if (orientation == 8) {
        CGContextRotateCTM(context, static_cast<CGFloat>(radians(90)));
        CGContextTranslateCTM(context, 0, -h);
        NSLog("rotating context 90 CW");
    } else if (orientation == 6) {
        CGContextRotateCTM(context, static_cast<CGFloat>(radians(-90)));
        CGContextTranslateCTM(context, -w, 0);
        NSLog("rotating context 90 CCW");
    } else if (orientation == 3) {
        // Here the calls come in the other order: a point is rotated to (-x, -y) first and then
        // shifted to (w - x, h - y).
        CGContextTranslateCTM(context, w, h);
        CGContextRotateCTM(context, static_cast<CGFloat>(radians(-180)));
    }
    CGContextDrawImage(context, CGRect { CGPoint { 0, 0 }, CGSize { w, h } }, image);
    CGImageRef rotated = CGBitmapContextCreateImage(context);
    CGContextRelease(context);
    return rotated;
}

CGImageRef createMyScaledImage(CGImageRef image)
{
    if (!image)
        return nullptr;
    // Whole-number division: 5 by 3 pixels become 2 by 1, and a side of one pixel becomes 0, which
    // gives a null result.
    const size_t hw = CGImageGetWidth(image) / 2;
    const size_t hh = CGImageGetHeight(image) / 2;
    if (hw == 0 || hh == 0)
        return nullptr;
    unsigned char* buffer = new (std::nothrow) unsigned char[hw * 4 * hh];
    if (!buffer) {
        NSLog("Memory not allocated!");
        return nullptr;
    }
    CGContextRef context = CGBitmapContextCreate(buffer, hw, hh, 8, hw * 4, CGImageGetColorSpace(image),
        kCGImageAlphaPremultipliedLast);
    CGImageRef scaled = nullptr;
    if (context) {
        CGContextSetInterpolationQuality(context, kCGInterpolationLow);
        CGContextDrawImage(context,
            CGRect { CGPoint { 0, 0 }, CGSize { static_cast<float>(hw), static_cast<float>(hh) } }, image);
        // The image must not depend on buffer, which is deleted before the return; this call gives
        // it the pixels as a copy.
        scaled = CGBitmapContextCreateImage(context);
        CGContextFlush(context);
        CGContextRelease(context);
    }
    delete[] buffer;
    return scaled;
}

CGImageRef OffscreenToImageRef(GWorldPtr offscreen)
{
    if (!offscreen)
        return nullptr;
    Rect bounds;
    GetPortBounds(offscreen, &bounds);
    UInt32 savedState = 0;
    // The lock is not undone here, because the image reads the pixels at this address whenever it
    // is drawn.
    PixMapHandle pm = GetPixMapAndLockIt(offscreen, &savedState);
    if (!pm)
        return nullptr;
    const size_t width = static_cast<size_t>(bounds.right - bounds.left);
    const size_t height = static_cast<size_t>(bounds.bottom - bounds.top);
    const size_t rowBytes = static_cast<size_t>(GetPixRowBytes(pm));
    // Without a release callback the provider does not free the pixels, which stay the world's.
    // The length counts whole rows, padding included.
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, GetPixBaseAddr(pm), height * rowBytes, nullptr);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(width, height, 8, 32, rowBytes, space, kCGImageAlphaFirst, provider, nullptr,
        false, kCGRenderingIntentDefault);
    // The image keeps its own references to the colour space and the provider, so the local ones
    // can go.
    CGColorSpaceRelease(space);
    CGDataProviderRelease(provider);
    return image;
}

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

OSErr ImageFileDecodeStatus(const FSSpec& file)
{
    FSRef ref {};
    UInt8 path[4096];
    // No path gives fnfErr and a failed read gives ioErr. IsUndecodableImageStatus accepts
    // neither, since they say nothing about the picture's data.
    if (FSpMakeFSRef(&file, &ref) != noErr || FSRefMakePath(&ref, path, sizeof path) != noErr)
        return fnfErr;
    QByteArray bytes;
    // The limit is 2 GiB; the shift is done in size_t because the value does not fit a 32-bit int.
    if (ReadWholeFile(std::string(reinterpret_cast<const char*>(path)), std::size_t(2) << 30, bytes) != 0)
        return ioErr;
    DecodeRequest request;
    request.minWidth = 1; // a JPEG's smallest scale still reads all its data
    request.minHeight = 1;
    DecodedImage decoded;
    return DecodeImage(reinterpret_cast<const UInt8*>(bytes.constData()), std::size_t(bytes.size()), request, decoded);
}

bool IsUndecodableImageStatus(OSErr status)
{
    return status == codecBadDataErr || status == noCodecErr || status == pictureDataErr;
}
