#pragma once
// Core Image over our own float renderer: the few filters the system applies
// to its pictures (colour controls, colour matrix, luminance sharpening,
// gamma, exposure, hue, Gaussian blur and colour cube), images that are
// recipes (a source and the filters laid over it), and a context that renders
// them into Core Graphics bitmaps.
//
// Filters compute in float on the image's own values scaled to 0...1: there is
// no working colour space, so a gain of 1.2 gives 1.2 times the stored value.
// Colour filters work on colour that is not premultiplied by alpha; values
// are not clamped between filters, only when the result is stored in 8 bits.
// Consecutive colour (point) filters are applied together in one pass, and a
// render may be split into bands of rows run on several threads: every pixel
// is computed the same way whatever the bands are, so the bytes do not depend
// on their number. platform/imageio/README.md lists the formulas and the
// attribute table.
//
// Images (CIImage) are values that share their recipe; filters and contexts
// are owned by whoever makes them. Nothing here keeps state between renders.

#include "base/CGGeometry.h"
#include "graphics/CoreGraphics.h"
#include "system/PlistValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

namespace coreimage {
struct Node;
struct FilterKind;
} // namespace coreimage

// Four components (a colour matrix row, a bias).
class CIVector {
public:
    CIVector() = default;
    CIVector(CGFloat x, CGFloat y, CGFloat z, CGFloat w)
        : fValues { x, y, z, w }
    {
    }
    static CIVector vectorWithX(CGFloat x, CGFloat y, CGFloat z, CGFloat w) { return { x, y, z, w }; }

    CGFloat X() const { return fValues[0]; }
    CGFloat Y() const { return fValues[1]; }
    CGFloat Z() const { return fValues[2]; }
    CGFloat W() const { return fValues[3]; }
    CGFloat valueAtIndex(size_t index) const { return index < 4 ? fValues[index] : 0; }
    size_t count() const { return 4; }

    friend bool operator==(const CIVector&, const CIVector&) = default;

private:
    CGFloat fValues[4] { 0, 0, 0, 0 };
};

// An image: a source of pixels with the filters laid over it. Its extent is
// in Core Image coordinates (origin bottom left, y up); a source covers
// (0, 0, width, height). A default-constructed image is nil.
class CIImage {
public:
    CIImage() = default;

    // Reads any image Core Graphics makes (32-bit RGB with any alpha info,
    // 24-bit RGB, 8-bit grey). The image is retained, not copied. Nil for a
    // null image or a layout the renderer does not read.
    static CIImage imageWithCGImage(CGImageRef image);
    // Caller's bytes wrapped without a copy: height rows of bytesPerRow
    // bytes, 8-bit R, G, B with alpha as `bitmapInfo` says (the 32-bit
    // layouts of CGImageCreate). The bytes must stay as they are while any
    // image made from them is rendered. Nil for an impossible layout.
    static CIImage imageWithBitmapData(const void* data, size_t bytesPerRow, size_t width, size_t height,
                                       CGBitmapInfo bitmapInfo);

    bool isNull() const { return !fNode; }
    explicit operator bool() const { return bool(fNode); }
    CGRect extent() const; // empty for nil

    // The image moved by the transform (Core Image coordinates); sampled
    // bilinearly when rendered. Nil for nil.
    CIImage imageByApplyingTransform(const CGAffineTransform& transform) const;

    friend bool operator==(const CIImage& a, const CIImage& b) { return a.fNode == b.fNode; }

    // For the filters and the renderer.
    explicit CIImage(std::shared_ptr<const coreimage::Node> node)
        : fNode(std::move(node))
    {
    }
    const std::shared_ptr<const coreimage::Node>& node() const { return fNode; }

private:
    std::shared_ptr<const coreimage::Node> fNode;
};

// The value of a filter input: a number, a vector, an image or data.
using CIValue = std::variant<std::monostate, double, CIVector, CIImage, QByteArray>;

inline constexpr char kCIInputImageKey[] = "inputImage";
inline constexpr char kCIAttributeSliderMin[] = "CIAttributeSliderMin";
inline constexpr char kCIAttributeSliderMax[] = "CIAttributeSliderMax";

class CIFilter {
public:
    // "CIColorControls", "CIColorMatrix", "CISharpenLuminance",
    // "CIGammaAdjust", "CIExposureAdjust", "CIHueAdjust", "CIGaussianBlur",
    // "CIColorCube"; null for any other name. A new filter holds its defaults
    // and no input image.
    static std::unique_ptr<CIFilter> filterWithName(const QString& name);

    QString name() const;
    QStringList inputKeys() const; // "inputImage" first
    // Every input but the image back to its default.
    void setDefaults();
    // False (and nothing set) for a key the filter does not have or a value
    // of another kind than the input takes.
    bool setValue(const CIValue& value, const QString& key);
    // The input's value; an empty value for an unknown key.
    CIValue valueForKey(const QString& key) const;
    // The filtered image; nil without an input image or with inputs the
    // filter cannot use (colour-cube data of the wrong size).
    CIImage outputImage() const;
    // The attribute table: for each number input a dictionary with
    // "CIAttributeSliderMin" and "CIAttributeSliderMax" (reals).
    PlistValue attributes() const;

    ~CIFilter();
    CIFilter(const CIFilter&) = delete;
    CIFilter& operator=(const CIFilter&) = delete;

private:
    explicit CIFilter(const coreimage::FilterKind& kind);

    const coreimage::FilterKind& fKind;
    std::vector<CIValue> fValues; // in the order of the kind's inputs
    CIImage fInputImage;
};

// Rendering may be split into bands of rows that run at once. Whoever owns
// the threads installs a scheduler (imaging installs the worker pool's when
// it starts); without one every render is one band on the calling thread.
struct CIBandScheduler {
    // The bands a render uses now (1: one thread).
    int (*bandCount)() { nullptr };
    // Runs work(context, band) for band 0 ... bands - 1 and returns when all
    // are done.
    void (*run)(int bands, void (*work)(void* context, int band), void* context) { nullptr };
};
void CISetBandScheduler(const CIBandScheduler& scheduler);
// The scheduler installed last (empty members while there is none); other
// row-banded work of the platform runs through it too.
CIBandScheduler CICurrentBandScheduler();

class CIContext {
public:
    // A context that draws into a Core Graphics context (retained); null for
    // a null context.
    static std::unique_ptr<CIContext> contextWithCGContext(CGContextRef context);
    // A context without a destination, for createCGImage.
    static std::unique_ptr<CIContext> context();

    ~CIContext();
    CIContext(const CIContext&) = delete;
    CIContext& operator=(const CIContext&) = delete;

    // Draws the fromRect part of the image into inRect of the destination
    // (its user space), composited source-over. At the same size and on
    // whole pixels the pixels are written straight into a bitmap context;
    // otherwise the part is rendered and drawn as an image (scaled).
    void drawImage(const CIImage& image, CGRect inRect, CGRect fromRect);
    // The fromRect part as a new image the caller owns: 8-bit R, G, B, A,
    // alpha not premultiplied, device RGB. Parts outside the image's extent
    // are transparent. Null for nil or an empty or enormous rectangle.
    CGImageRef createCGImage(const CIImage& image, CGRect fromRect);
    // Nothing is kept between renders; there is nothing to clear.
    void clearCaches() { }

    // Bands for this context's renders (0: what the scheduler offers). More
    // bands than the scheduler offers run one after the other.
    void setBandCount(int bands) { fBands = bands; }

private:
    explicit CIContext(CGContextRef destination);

    CGContextRef fDestination { nullptr };
    int fBands { 0 };
};
