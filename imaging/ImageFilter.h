#pragma once
// One image wrapped with a chain of Core Image filters, each made on first use
// and kept, and rendered at the image's size: the colour-adjust sheet's
// picture, thumbnails and blurring. Every filter that was set is applied,
// neutral or not, in this order: exposure, colour controls, colour matrix,
// luminance sharpening, gamma, hue, Gaussian blur. An ImageFilter lives for
// one rendering; main thread only.

#include "imaging/Profile.h"

#include "imageio/CoreImage.h"

#include <memory>

class ImageFilter {
public:
    // Keeps one reference to the image and makes its Core Image image; null
    // when that cannot be made (no image, a layout Core Image does not read).
    static std::unique_ptr<ImageFilter> initWithImage(CGImageRef image);
    ~ImageFilter();
    ImageFilter(const ImageFilter&) = delete;
    ImageFilter& operator=(const ImageFilter&) = delete;

    // Inputs of the colour-controls filter.
    void setSaturation(double saturation);
    void setBrightness(double brightness);
    void setContrast(double contrast);
    // The colour matrix back to its defaults, then its R, G and B vectors
    // from the current red, green and blue values.
    void setAllColor();
    void setSharpness(float sharpness);
    void setGamma(float gamma);
    void setExposure(float exposure);
    void setHue(float hue);
    void setBlur(float radius);
    // One vector of the colour matrix after resetting it to its defaults (so
    // each call undoes the other two).
    void setRedness(float red);
    void setGreenness(float green);
    void setBlueness(float blue);

    // Keeps the profile. With one, the colour-cube filter is made and loaded
    // with the profile's soft-proof cube of 32 points a side; without one it
    // is dropped.
    void setProfile(ProfilePtr profile);

    // The chain rendered at the image's size in the colour space of the
    // filter's profile (the generic RGB profile when it has none): an RGB
    // profile gives a bitmap with premultiplied alpha last. A new image the
    // caller owns; null without an image, and for a grey or CMYK profile,
    // whose bitmaps Core Graphics does not make here.
    CGImageRef createCGImage();
    // The Core Image image moved by the transform and passed through the
    // exposure, colour-controls, colour-cube and sharpening filters that
    // exist, in that order.
    CIImage imageWithTransform(const CGAffineTransform& transform);
    // The unfiltered image at half size (width and height / 2) in the source
    // image's colour space; a new image the caller owns, null when there is
    // no such bitmap.
    CGImageRef createScaledCGImage();

    // The filters made so far (null until first set), for those who look.
    const CIFilter* colorControls() const { return mCIColorControls.get(); }
    const CIFilter* colorMatrix() const { return mCIColorMatrix.get(); }
    const CIFilter* colorCube() const { return mCIColorCube.get(); }

private:
    explicit ImageFilter(CGImageRef image, CIImage ciImage);
    CIFilter& Filter(std::unique_ptr<CIFilter>& slot, const char* name);
    void SetMatrixVector(const char* key, const CIVector& vector);

    CGImageRef mImage { nullptr };
    CIImage mCIImage;
    ProfilePtr mProfile;
    std::unique_ptr<CIFilter> mCIColorControls;
    std::unique_ptr<CIFilter> mCISharpnessControls;
    std::unique_ptr<CIFilter> mCIGammaControls;
    std::unique_ptr<CIFilter> mCIExposureControls;
    std::unique_ptr<CIFilter> mCIHueControls;
    std::unique_ptr<CIFilter> mCIColorMatrix;
    std::unique_ptr<CIFilter> mCIColorCube;
    std::unique_ptr<CIFilter> mCIBlurControls;
};

// Gaussian blur of an image with the radius in pixels. Consumes the caller's
// reference to `image` and returns an image the caller owns; when the filter
// cannot be made, `image` itself is handed back.
CGImageRef blurMyImage(CGImageRef image, float radius);
