#pragma once
// Image sources in ImageIO's shape over the codec registry and Exiv2: the
// first image of a file decoded into a CGImage (at full size or subsampled),
// its thumbnail (the one stored in the file first, else one made from the
// image) and its properties. Dictionaries (options, properties) are
// PlistValue dictionaries under the keys below.
//
// A source reads the file once when it is made; the image, thumbnail and
// properties calls decode from those bytes. Sources are independent of one
// another; the decoders keep no shared state, but the CMYK conversion the
// imaging library installs reads preferences and profiles of the main
// thread, so sources of CMYK files are read there.

#include "graphics/CoreGraphics.h"
#include "system/PlistValue.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstddef>

struct CGImageSource;
using CGImageSourceRef = CGImageSource*;

// Option keys.
extern const QString kCGImageSourceShouldCache;                   // boolean; accepted (every call decodes anew)
extern const QString kCGImageSourceShouldAllowFloat;              // boolean; accepted (pixels are 8-bit)
extern const QString kCGImageSourceCreateThumbnailFromImageIfAbsent; // boolean
extern const QString kCGImageSourceCreateThumbnailFromImageAlways;   // boolean
extern const QString kCGImageSourceThumbnailMaxPixelSize;        // integer: the thumbnail's longer side at most
// Ours: 2 decodes the image at half size, each side halved and rounded down
// (DCT scale 1/2 for a JPEG, LibRaw's half size for a raw file, a 2 x 2 box
// for the others). 1 or absent: full size.
extern const QString kCGImageSourceSubsampleFactor;

// Property keys of image 0. Orientation is present only when the file
// records one; the resolutions only when the file records one.
extern const QString kCGImagePropertyPixelWidth;     // integer
extern const QString kCGImagePropertyPixelHeight;    // integer
extern const QString kCGImagePropertyOrientation;    // integer, as stored
extern const QString kCGImagePropertyDPIWidth;       // real
extern const QString kCGImagePropertyDPIHeight;      // real
extern const QString kCGImagePropertyHasAlpha;       // boolean
extern const QString kCGImagePropertyColorModel;     // "RGB", "Gray" or "CMYK"
extern const QString kCGImagePropertyExifDictionary; // dictionary
extern const QString kCGImagePropertyExifDateTimeOriginal; // string inside the EXIF dictionary

// A source for the file at a file URL; null when the file cannot be read
// (not a plain file, larger than 2 GB). The options are accepted and not used.
CGImageSourceRef CGImageSourceCreateWithURL(const QUrl& url, const PlistValue& options);
// A source over bytes held in memory; null for empty data.
CGImageSourceRef CGImageSourceCreateWithData(const QByteArray& data, const PlistValue& options);
void CGImageSourceRelease(CGImageSourceRef source);

// Number of images the source can decode: 1 for a file in a format we
// read, 0 otherwise.
std::size_t CGImageSourceGetCount(CGImageSourceRef source);

// Image 0 decoded (only index 0 exists), 8 bits per component, 32 bits per
// pixel, alpha first (kCGImageAlphaFirst when the file has alpha, else
// kCGImageAlphaNoneSkipFirst), rows of width x 4 bytes. Its colour space is
// the embedded RGB profile's, else device RGB. Grey and CMYK files come as
// device RGB (converted while decoding). Null when the data do not decode.
CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef source, std::size_t index, const PlistValue& options);
// The thumbnail stored in the file (an EXIF thumbnail, a raw file's
// preview), scaled down to the maximum size when larger; without one, and
// with kCGImageSourceCreateThumbnailFromImageIfAbsent, one made from the
// image. kCGImageSourceCreateThumbnailFromImageAlways skips the stored one.
CGImageRef CGImageSourceCreateThumbnailAtIndex(CGImageSourceRef source, std::size_t index,
    const PlistValue& options);
// The properties of image 0: a null value when the source holds no image we
// read. Needs no pixel data: a file whose pixel data is cut off still has
// its properties.
PlistValue CGImageSourceCopyPropertiesAtIndex(CGImageSourceRef source, std::size_t index, const PlistValue& options);

// The ICC profile embedded in image 0 (empty when none).
QByteArray CGImageSourceCopyICCProfileAtIndex(CGImageSourceRef source, std::size_t index);

// An image over a decode: the pixels move into the image.
struct DecodedImage;
CGImageRef CGImageCreateFromDecodedImage(DecodedImage&& decoded);
