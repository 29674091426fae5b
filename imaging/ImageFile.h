#pragma once
// CImageFile: one image file read through the image sources: the decoded
// first image as a CGImage (full size, half size or thumbnail) with the
// file's properties (orientation, resolution, EXIF), and the transform that
// draws it upright with square pixels. Created on the stack, asked, and
// destroyed; never throws (failures are logged and leave it empty).
//
// Beside it: turning an image by an EXIF orientation, a half-size copy, and
// a 32-bit offscreen world wrapped as a CGImage.

#include "base/CGGeometry.h"
#include "files/FSRef.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDTypes.h"
#include "system/PlistValue.h"

#include <QByteArray>

class CImageFile {
public:
    // Image 0 at full size, after the colour-space step; properties.
    explicit CImageFile(FSRef* fileFSRef);
    // Image 0 at half size (each side halved, rounded down), after the
    // colour-space step; properties. The two numbers are not used.
    CImageFile(FSRef* fileFSRef, short, short);
    // The thumbnail of image 0 (the one stored in the file, else one made
    // from the image), its longer side at most 160 pixels, in the default
    // colour space; properties. The number is not used.
    CImageFile(short, FSRef* fileFSRef);
    // Properties only; no pixels are decoded. The flag is not used.
    CImageFile(FSRef* fileFSRef, bool);
    virtual ~CImageFile();

    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;

    // The held image with one more reference (the caller releases it), or
    // null. Drops the pixel data the object holds.
    CGImageRef GetCurrentCGImage();
    // The held image corrected with the ten current Core Image values
    // through the colour adjustment manager (the filter object when the
    // manager gives nothing); neutral values give the held image itself
    // unless Option is held. The result becomes the held image; the caller
    // releases the reference it gets.
    CGImageRef GetCurrentCGImageWithColorCorrection();
    // The same through the filter object only, and never while neutral.
    CGImageRef GetCurrentCGImageWithColorCorrectionOld();
    // The EXIF orientation 1 to 8; -1 when none is recorded; 1 for a value
    // outside 1 to 8.
    int GetOrientation();
    // (0, 0, width, height) of the held image.
    CGRect GetImageRect();
    // Dots per inch: 0 without properties, 72 when the file records none.
    float GetDpiWidth();
    // Draws the image upright and with square pixels (see the table of
    // orientations in the implementation).
    CGAffineTransform GetImageTransform();

private:
    enum class Form { kFull, kHalf, kThumbnail, kPropertiesOnly };
    void Open(FSRef* fileFSRef, Form form);
    float DpiHeight();

    CGImageRef fImage { nullptr };
    PlistValue fProperties;
    QByteArray fPixelData;
};

// A new image (owned by the caller) of `image` turned by an EXIF
// orientation: 6 a quarter turn clockwise, 8 counter-clockwise, 3 a half
// turn, 1 unchanged; the others are drawn unturned. Null for a null image.
CGImageRef createNewRotatedImageRef(CGImageRef image, int orientation);
// A new half-size image (each side halved, rounded down) owned by the
// caller; null when memory cannot be had.
CGImageRef createMyScaledImage(CGImageRef image);
// An image over the world's own pixels (alpha first, not premultiplied);
// the world stays locked and must outlive the image. Null for a null world.
CGImageRef OffscreenToImageRef(GWorldPtr offscreen);
double radians(double degrees);

// Whether the picture in `file` can be decoded, asked when a reader came back
// empty: noErr when it decodes (a JPEG at its smallest scale), the decoder's
// status when it does not (codecBadDataErr for data cut off or damaged, a
// precision or kind the decoders do not take), ioErr when the file cannot be
// read at all.
OSErr ImageFileDecodeStatus(const FSSpec& file);
// A status of ImageFileDecodeStatus that says the file's picture cannot be
// decoded, however often it is read: its data are damaged, cut off or of a
// kind no decoder takes.
bool IsUndecodableImageStatus(OSErr status);
