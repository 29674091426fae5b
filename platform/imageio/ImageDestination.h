#pragma once
// Image destinations in ImageIO's shape over the encoders of the codec
// registry and the PICT writer: one image of a CGImage written to a file URL
// as TIFF, JPEG, PNG or PICT, with a properties dictionary (PlistValue under
// the keys below). The file is written when the destination is finalised,
// through an atomic replacement: a failed write leaves no partial file and the
// old file as it was.

#include "graphics/CoreGraphics.h"
#include "system/PlistValue.h"

#include <QString>
#include <QUrl>

#include <cstddef>

struct CGImageDestination;
using CGImageDestinationRef = CGImageDestination*;

// Type identifiers a destination writes.
extern const QString kUTTypeTIFF; // "public.tiff"
extern const QString kUTTypeJPEG; // "public.jpeg"
extern const QString kUTTypePNG;  // "public.png"
extern const QString kUTTypePICT; // "com.apple.pict"

// Property keys of an added image (besides kCGImagePropertyDPIWidth and
// kCGImagePropertyDPIHeight of ImageIO.h, reals or integers, 72 when absent).
extern const QString kCGImageDestinationLossyCompressionQuality; // real 0...1 (JPEG; 0.75 when absent)
extern const QString kCGImagePropertyTIFFDictionary;             // dictionary
extern const QString kCGImagePropertyTIFFCompression;            // integer in the TIFF dictionary: 1 none, 5 LZW

// A destination for one image of the type at a file URL; null for another
// URL scheme, a type not listed above or a count other than 1. Options are
// accepted and not used.
CGImageDestinationRef CGImageDestinationCreateWithURL(const QUrl& url, const QString& type, std::size_t count,
    const PlistValue& options);
// Adds the image (retained) with its properties. A second image is refused
// and makes the finalisation fail.
void CGImageDestinationAddImage(CGImageDestinationRef destination, CGImageRef image, const PlistValue& properties);
// Writes the file: true when it is in place. False without an image, with
// more images than the count, for an image the encoders cannot read, or when
// the file cannot be written. A PICT records no resolution (72 dpi).
bool CGImageDestinationFinalize(CGImageDestinationRef destination);
void CGImageDestinationRelease(CGImageDestinationRef destination);
