/*
 * Adjusts one image by passing it through Core Image filters kept in slots that stay empty until a
 * setter first needs them. The setters store inputs and draw nothing; an image is produced when
 * one is asked for, by linking the filled slots so that the output of one is the input of the
 * next. A full render uses the profile as the colour space of its bitmap, while the transformed
 * image uses it as a colour cube inside the chain. Values last set stay in force for later
 * renders.
 */
#include "imaging/ImageFilter.h"

#include "foundation/CocoaContext.h"
#include "imaging/ColorCorrectionValues.h"

#include "system/Log.h"

std::unique_ptr<ImageFilter> ImageFilter::initWithImage(CGImageRef image)
{
    CIImage ciImage = CIImage::imageWithCGImage(image);
    if (!ciImage) {
        NSLog("ImageFilter: no Core Image image for %p", static_cast<void*>(image));
        return nullptr;
    }
    // The new object takes its own reference, so the caller still has to release the one it passed
    // in, on success and on failure alike.
    return std::unique_ptr<ImageFilter>(new ImageFilter(image, std::move(ciImage)));
}

ImageFilter::ImageFilter(CGImageRef image, CIImage ciImage)
    : mImage(CGImageRetain(image))
    , mCIImage(std::move(ciImage))
{
}

ImageFilter::~ImageFilter()
{
    CGImageRelease(mImage);
}

// The slot is a reference to the member, so the filter made here stays for later calls. Once it is
// filled the name is ignored: a slot must always go with one name, and a new name must be one the
// platform knows, as the result is dereferenced unchecked.
CIFilter& ImageFilter::Filter(std::unique_ptr<CIFilter>& slot, const char* name)
{
    if (!slot) {
        NSLog("ImageFilter: making %s", name);
        slot = CIFilter::filterWithName(QString::fromLatin1(name));
    }
    return *slot; // every name used here is one the platform makes
}

void ImageFilter::setSaturation(double saturation)
{
    // Saturation, brightness and contrast share one slot, so setting one brings the whole filter
    // into the chain.
    Filter(mCIColorControls, "CIColorControls").setValue(saturation, QStringLiteral("inputSaturation"));
}

void ImageFilter::setBrightness(double brightness)
{
    Filter(mCIColorControls, "CIColorControls").setValue(brightness, QStringLiteral("inputBrightness"));
}

void ImageFilter::setContrast(double contrast)
{
    Filter(mCIColorControls, "CIColorControls").setValue(contrast, QStringLiteral("inputContrast"));
}

void ImageFilter::setAllColor()
{
    // One reset followed by three vectors lets the gains stand together: 1.2, 1 and 0.9 turn a
    // grey of 0.5, 0.5, 0.5 into 0.6, 0.5, 0.45.
    CIFilter& matrix = Filter(mCIColorMatrix, "CIColorMatrix");
    matrix.setDefaults();
    matrix.setValue(CIVector(CGFloat(myRedness), 0, 0, 0), QStringLiteral("inputRVector"));
    matrix.setValue(CIVector(0, CGFloat(myGreenness), 0, 0), QStringLiteral("inputGVector"));
    matrix.setValue(CIVector(0, 0, CGFloat(myBlueness), 0), QStringLiteral("inputBVector"));
}

void ImageFilter::SetMatrixVector(const char* key, const CIVector& vector)
{
    CIFilter& matrix = Filter(mCIColorMatrix, "CIColorMatrix");
    matrix.setDefaults();
    matrix.setValue(vector, QString::fromLatin1(key));
}

void ImageFilter::setRedness(float red)
{
    SetMatrixVector("inputRVector", CIVector(red, 0, 0, 0));
}

void ImageFilter::setGreenness(float green)
{
    SetMatrixVector("inputGVector", CIVector(0, green, 0, 0));
}

void ImageFilter::setBlueness(float blue)
{
    SetMatrixVector("inputBVector", CIVector(0, 0, blue, 0));
}

void ImageFilter::setSharpness(float sharpness)
{
    Filter(mCISharpnessControls, "CISharpenLuminance").setValue(double(sharpness), QStringLiteral("inputSharpness"));
}

void ImageFilter::setGamma(float gamma)
{
    // The value is an exponent: a component of 0.25 becomes 0.5 with a power of 0.5, and 1 changes
    // nothing.
    Filter(mCIGammaControls, "CIGammaAdjust").setValue(double(gamma), QStringLiteral("inputPower"));
}

void ImageFilter::setExposure(float exposure)
{
    // Counted in stops: 1 doubles the light, -1 halves it.
    Filter(mCIExposureControls, "CIExposureAdjust").setValue(double(exposure), QStringLiteral("inputEV"));
}

void ImageFilter::setHue(float hue)
{
    // The angle is in radians, so half a turn is about 3.14.
    Filter(mCIHueControls, "CIHueAdjust").setValue(double(hue), QStringLiteral("inputAngle"));
}

void ImageFilter::setBlur(float radius)
{
    Filter(mCIBlurControls, "CIGaussianBlur").setValue(double(radius), QStringLiteral("inputRadius"));
}

namespace {

// The image through the filters that exist, in the order given.
CIImage Through(CIImage image, std::initializer_list<CIFilter*> filters)
{
    for (CIFilter* filter : filters) {
        if (!filter)
            continue;
        filter->setValue(image, QString::fromLatin1(kCIInputImageKey));
        // A filter without output is passed over: the next one gets the image as it stood before
        // it.
        const CIImage output = filter->outputImage();
        if (output)
            image = output;
        else
            NSLog("ImageFilter: %s gave no image, left out", qUtf8Printable(filter->name()));
    }
    return image;
}

} // namespace

void ImageFilter::setProfile(ProfilePtr profile)
{
    mProfile = std::move(profile);
    if (!mProfile) {
        // An empty slot is skipped by the chain, so no cube of the former profile lingers.
        mCIColorCube.reset();
        return;
    }
    // The data and the dimension must agree, hence one constant for both: 32 x 32 x 32 is 32,768
    // colours.
    constexpr std::size_t kGridPoints = 32;
    CIFilter& cube = Filter(mCIColorCube, "CIColorCube");
    cube.setValue(mProfile->dataForCISoftproofTextureWithGridSize(kGridPoints), QStringLiteral("inputCubeData"));
    cube.setValue(double(kGridPoints), QStringLiteral("inputCubeDimension"));
}

CGImageRef ImageFilter::createCGImage()
{
    CocoaContext scope;
    if (!mImage)
        return nullptr;
    const size_t width = CGImageGetWidth(mImage), height = CGImageGetHeight(mImage);
    ProfilePtr profile = mProfile ? mProfile : Profile::profileWithGenericRGB();
    CGColorSpaceRef space = profile ? profile->colorspace() : nullptr;
    const CGColorSpaceModel model = space ? CGColorSpaceGetModel(space) : kCGColorSpaceModelRGB;
    if (model != kCGColorSpaceModelRGB) {
        NSLog("ImageFilter: no bitmap in a colour space of model %d", int(model));
        return nullptr;
    }
    // Core Graphics allocates the pixels itself; four 8-bit components make a row of width * 4
    // bytes, 400 for a width of 100.
    CGContextRef bitmap = CGBitmapContextCreate(nullptr, width, height, 8, width * 4, space,
                                                kCGImageAlphaPremultipliedLast);
    if (!bitmap) {
        NSLog("ImageFilter: no bitmap of %zu x %zu", width, height);
        return nullptr;
    }
    std::unique_ptr<CIContext> context = CIContext::contextWithCGContext(bitmap);
    const CIImage result
        = Through(mCIImage, { mCIExposureControls.get(), mCIColorControls.get(), mCIColorMatrix.get(),
                              mCISharpnessControls.get(), mCIGammaControls.get(), mCIHueControls.get(),
                              mCIBlurControls.get() });
    context->drawImage(result, CGRectMake(0, 0, float(width), float(height)), result.extent());
    // The snapshot must follow the drawing and precede the release of the bitmap, which it
    // outlives.
    CGImageRef image = CGBitmapContextCreateImage(bitmap);
    context->clearCaches();
    context.reset();
    CGContextRelease(bitmap);
    NSLog("ImageFilter: rendered %zu x %zu", width, height);
    return image;
}

CIImage ImageFilter::imageWithTransform(const CGAffineTransform& transform)
{
    // The transform comes first, so sharpening works on the pixels at their new scale. Matrix,
    // gamma, hue and blur are not applied here, even when set.
    return Through(mCIImage.imageByApplyingTransform(transform),
                   { mCIExposureControls.get(), mCIColorControls.get(), mCIColorCube.get(),
                     mCISharpnessControls.get() });
}

CGImageRef ImageFilter::createScaledCGImage()
{
    CocoaContext scope;
    // Whole-number division drops an odd pixel: 101 x 75 gives 50 x 37. A side of 1 becomes 0, for
    // which no bitmap can be made.
    const size_t width = CGImageGetWidth(mImage) / 2, height = CGImageGetHeight(mImage) / 2;
    CGContextRef bitmap = CGBitmapContextCreate(nullptr, width, height, 8, width * 4, CGImageGetColorSpace(mImage),
                                                kCGImageAlphaPremultipliedLast);
    if (!bitmap)
        return nullptr;
    std::unique_ptr<CIContext> context = CIContext::contextWithCGContext(bitmap);
    context->drawImage(mCIImage, CGRectMake(0, 0, float(width), float(height)), mCIImage.extent());
    CGImageRef image = CGBitmapContextCreateImage(bitmap);
    context.reset();
    CGContextRelease(bitmap);
    return image;
}

CGImageRef blurMyImage(CGImageRef image, float radius)
{
    std::unique_ptr<ImageFilter> filter = ImageFilter::initWithImage(image);
    if (!filter)
        return image;
    CGImageRelease(image); // the filter holds its own reference
    filter->setBlur(radius);
    // When the render fails this is null, and the caller's reference is already spent.
    CGImageRef blurred = filter->createCGImage();
    return blurred;
}
