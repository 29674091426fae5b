// The two colour-corrected getters of CImageFile: the ten current Core Image
// values through ColorAdjustmentManager (full-size and preview images) or
// through an ImageFilter (thumbnails).

#include "imaging/ImageFile.h"

#include "foundation/CocoaContext.h"
#include "imaging/ColorAdjustmentManager.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/ImageFilter.h"

#include "framework/Events.h"
#include "imageio/CoreImage.h"
#include "system/Log.h"

namespace {

// The image's pixels in the manager's layout: R, G, B, A rows without
// padding, alpha not premultiplied. An image already in it gives its bytes;
// any other layout is drawn into it through Core Image (no filter). Empty
// when the pixels cannot be had.
QByteArray RGBAPixels(CGImageRef image)
{
    const size_t width = CGImageGetWidth(image), height = CGImageGetHeight(image);
    const auto* bytes = static_cast<const char*>(CGDataProviderGetBytePtr(CGImageGetDataProvider(image)));
    if (bytes && CGColorSpaceGetModel(CGImageGetColorSpace(image)) == kCGColorSpaceModelRGB
        && CGImageGetBitsPerComponent(image) == 8 && CGImageGetBitsPerPixel(image) == 32
        && CGImageGetBitmapInfo(image) == kCGImageAlphaLast && CGImageGetBytesPerRow(image) == width * 4)
        return QByteArray(bytes, qsizetype(width * height * 4));
    const CIImage source = CIImage::imageWithCGImage(image);
    if (!source)
        return {};
    CGImageRef copy = CIContext::context()->createCGImage(source, source.extent());
    if (!copy)
        return {};
    QByteArray pixels(static_cast<const char*>(CGDataProviderGetBytePtr(CGImageGetDataProvider(copy))),
                      qsizetype(CGImageGetBytesPerRow(copy) * height));
    CGImageRelease(copy);
    return pixels;
}

// The held image through an ImageFilter with every one of the ten values;
// the result becomes the held image. The caller gets a reference to it.
CGImageRef CorrectThroughFilter(CGImageRef& held)
{
    std::unique_ptr<ImageFilter> filter = ImageFilter::initWithImage(held);
    if (filter) {
        CGImageRelease(held);
        filter->setSaturation(mySaturation);
        filter->setBrightness(myBrightness);
        filter->setContrast(myContrast);
        filter->setAllColor();
        filter->setSharpness(float(mySharpness));
        filter->setGamma(float(myGamma));
        filter->setExposure(float(myExposure));
        filter->setHue(float(myHue));
        held = filter->createCGImage();
    }
    return CGImageRetain(held);
}

} // namespace

CGImageRef CImageFile::GetCurrentCGImageWithColorCorrection()
{
    CocoaContext scope;
    if (!fImage)
        return nullptr;
    const bool optionHeld = (GetCurrentKeyModifiers() & optionKey) != 0;
    if (ColorCorrectionValuesAreNeutral() && !optionHeld)
        return CGImageRetain(fImage);
    fPixelData = RGBAPixels(fImage);
    if (!fPixelData.isEmpty()) {
        NSLog("Succesfully got CFDataRef");
        const PlistValue settings
            = CreateColorCorrectionSettings(CGImageGetWidth(fImage), CGImageGetHeight(fImage), 8);
        // A manager that gives nothing leaves the image to the filter path
        // rather than losing it.
        if (CGImageRef corrected = ColorAdjustmentManager().applyColorCorrection2(fPixelData.constData(), settings)) {
            CGImageRelease(fImage);
            fImage = corrected;
            return CGImageRetain(fImage);
        }
    }
    return CorrectThroughFilter(fImage);
}

CGImageRef CImageFile::GetCurrentCGImageWithColorCorrectionOld()
{
    CocoaContext scope;
    if (!fImage)
        return nullptr;
    if (ColorCorrectionValuesAreNeutral())
        return CGImageRetain(fImage);
    return CorrectThroughFilter(fImage);
}
