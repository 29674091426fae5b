#pragma once
// QuickDraw pictures (PICT). A PicHandle holds the picture's bytes exactly as
// they follow the 512-byte header of a PICT file (big-endian). Pictures are
// read in versions 1 and 2 (pixel images of every depth, packed or not,
// QuickTime-compressed JPEG, PNG and uncompressed images, and the drawing
// calls) and written as extended version 2 with 32-bit direct pixels.
//
// Pictures are drawn with their pixel images, lines, rectangles, rounded
// rectangles, ovals, arcs, polygons, regions and text, in their pens,
// patterns, modes and colours, all scaled to the destination. A QuickTime
// image is followed by a stand-in for readers without QuickTime (a bit map
// or a "QuickTime is needed" text): the stand-in is read over when the image
// was drawn and drawn when it could not be.

#include "base/MacErrors.h"
#include "graphics/QDTypes.h"

#include <cstddef>
#include <string>
#include <vector>

// Status codes of the picture calls.
enum : OSErr {
    pictInfoVersionErr = -11000,
    pictInfoIDErr = -11001,
    pictInfoVerbErr = -11002,
    cantLoadPickMethodErr = -11003,
    colorsRequestedErr = -11004,
    pictureDataErr = -11005, // the picture is truncated or its data is corrupt
};

// GetPictInfo verbs. Colour tables, palettes, comment and font records are
// not offered: asking for them gives pictInfoVerbErr.
enum : SInt16 {
    returnColorTable = 1,
    returnPalette = 2,
    recordComments = 4,
    recordFontInfo = 8,
    suppressBlackAndWhite = 16,
};

struct PictInfo {
    SInt16 version { 0 };              // 1 or 2
    Fixed hRes { 0 };                  // native resolution (72 dpi = 0x00480000)
    Fixed vRes { 0 };
    SInt16 depth { 0 };                // deepest pixel image inside (0 when none)
    Rect sourceRect { 0, 0, 0, 0 };    // the picture at its native resolution
};

struct OpenCPicParams {
    Rect srcRect;      // the recorded area in the port's coordinates
    Fixed hRes;        // its resolution; the frame is srcRect at 72 dpi
    Fixed vRes;
    SInt16 version;    // -2
    SInt16 reserved1;
    SInt32 reserved2;
};

// Draws the picture into the current port, its frame scaled onto dstRect.
// Pixels the picture paints get their red, green and blue; alpha and the
// pixels it leaves alone stay as they were. A corrupt picture draws nothing
// and is reported by PictureError().
void DrawPicture(PicHandle myPicture, const Rect* dstRect);

OSErr GetPictInfo(PicHandle thePictHandle, PictInfo* thePictInfo, SInt16 verb, SInt16 colorsRequested,
    SInt16 colorPickMethod, SInt16 version);

// The picture's frame (72-dpi units); (0, 0, 0, 0) for a handle too short to hold one.
Rect* QDGetPictureBounds(PicHandle picH, Rect* outRect);

void KillPicture(PicHandle myPicture);

// Recording: from OpenCPicture to ClosePicture, whatever is drawn into the
// port that was current at OpenCPicture (copies, shapes, text, pictures) in
// newHeader->srcRect is recorded, and ClosePicture stores it in the handle as
// 32-bit pixels at the header's resolution. What is not drawn is white. One
// picture is open at a time; OpenPicture records at 72 dpi. Null (and
// PictureError) when a picture is already open or the header has no area or
// resolution. The handle holds a valid picture at every moment.
PicHandle OpenCPicture(const OpenCPicParams* newHeader);
PicHandle OpenPicture(const Rect* picFrame);
void ClosePicture();

// The result of the last DrawPicture, OpenCPicture, OpenPicture or
// ClosePicture on this thread.
OSErr PictureError();

// A picture from the bytes of a PICT file, with or without its 512-byte
// header (which is detected). The picture is checked before it is returned.
OSErr NewPictureFromFileData(const void* bytes, std::size_t size, PicHandle* outPicture);
OSErr ReadPictureFile(const std::string& path, PicHandle* outPicture);

// Decodes the picture at its native size (its source rectangle): pixels as
// host-order words, alpha in bits 24-31, blue in bits 0-7, top row first.
// Pixels the picture paints have alpha 0xFF, the others are 0x00FFFFFF.
// A source rectangle over 64 M pixels gives memFullErr before anything is
// allocated.
OSErr DecodePicture(PicHandle picture, std::vector<UInt32>& argb, int& width, int& height);

// A picture of 32-bit pixels (bytes alpha, red, green, blue; rows rowBytes
// apart) whose coordinates are `bounds`, at the given resolution.
OSErr NewPictureFromPixels(const UInt8* argb, std::size_t rowBytes, const Rect& bounds, Fixed hRes, Fixed vRes,
    PicHandle* outPicture);

// A picture holding one compressed image under the CompressedQuickTime
// opcode, as QuickTime's importers hand a JPEG out: the image's bytes stay
// as they are, described by codec ('jpeg'), size, resolution and depth. The
// source rectangle is the image's pixels. paramErr for an empty image or a
// size a picture cannot describe.
OSErr NewQuickTimeImagePicture(OSType codec, const void* data, std::size_t size, SInt16 width, SInt16 height,
    Fixed hRes, Fixed vRes, SInt16 depth, PicHandle* outPicture);
