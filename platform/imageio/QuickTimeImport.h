#pragma once
// QuickTime's graphics importers over the codec registry: an importer is
// found for a file by its bytes, tells the image's natural bounds and its
// image description (resolution, depth), draws the image into a 32-bit port
// at any bounds, hands it out as a picture (a JPEG stays compressed under the
// CompressedQuickTime opcode), switches to the thumbnail the file stores,
// and gives the embedded colour profile. Every importer found is closed
// with CloseComponent.

#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"
#include "imageio/ImageCodecs.h" // noCodecErr, codecBadDataErr

struct GraphicsImporter;
using GraphicsImportComponent = GraphicsImporter*;
using ComponentInstance = GraphicsImporter*;
using ComponentResult = SInt32;

enum : OSErr {
    invalidImageIndexErr = -2010, // no image at that index (no stored thumbnail)
};

// QuickTime's image description, as its importers fill it in (the fields
// this system reads: resolution and depth; the rest as QuickTime sets them).
#pragma pack(push, 2)
struct ImageDescription {
    SInt32 idSize;            // 86
    OSType cType;             // 'jpeg', 'png ', 'tiff', 'raw ', 'PICT'
    SInt32 resvd1;
    SInt16 resvd2;
    SInt16 dataRefIndex;
    SInt16 version;
    SInt16 revisionLevel;
    OSType vendor;
    UInt32 temporalQuality;
    UInt32 spatialQuality;
    SInt16 width;
    SInt16 height;
    Fixed hRes;               // 16.16, whole part = dots per inch (72 when the file records none)
    Fixed vRes;
    SInt32 dataSize;
    SInt16 frameCount;
    Str31 name;
    SInt16 depth;             // 24 without alpha, 32 with alpha
    SInt16 clutID;
};
#pragma pack(pop)
static_assert(sizeof(ImageDescription) == 86);
using ImageDescriptionPtr = ImageDescription*;
using ImageDescriptionHandle = ImageDescription**;

// An importer for the file: noCodecErr when no codec reads its bytes
// (fnfErr and the like when it cannot be read).
OSErr GetGraphicsImporterForFile(const FSSpec* theFile, GraphicsImportComponent* gi);
OSErr CloseComponent(ComponentInstance ci);

// (0, 0, height, width) of the image (of the stored thumbnail once switched to it).
ComponentResult GraphicsImportGetNaturalBounds(GraphicsImportComponent gi, Rect* naturalBounds);
// A new handle the caller disposes (DisposeHandle).
ComponentResult GraphicsImportGetImageDescription(GraphicsImportComponent gi, ImageDescriptionHandle* desc);

// Where Draw draws: a 32-bit port and the rectangle in it (default: the
// natural bounds).
ComponentResult GraphicsImportSetGWorld(GraphicsImportComponent gi, CGrafPtr port, GDHandle gd);
ComponentResult GraphicsImportSetBoundsRect(GraphicsImportComponent gi, const Rect* bounds);
// Draws the image scaled onto the bounds, all four bytes of each pixel (an
// image without alpha is drawn opaque). A JPEG is decoded at the smallest
// DCT scale not below the bounds; the scaler of the codec registry does the
// rest. paramErr without a port.
ComponentResult GraphicsImportDraw(GraphicsImportComponent gi);

// The whole image as a new picture at the file's resolution: a JPEG as its
// own bytes under the CompressedQuickTime opcode, every other image as
// 32-bit pixels. memFullErr when memory runs out.
ComponentResult GraphicsImportGetAsPicture(GraphicsImportComponent gi, PicHandle* picture);

// Switches to the thumbnail the file stores (an EXIF thumbnail, a raw
// file's preview): invalidImageIndexErr when it stores none.
ComponentResult GraphicsImportSetImageIndexToThumbnail(GraphicsImportComponent gi);

// The embedded ICC profile as a new handle (null, noErr, when there is none).
ComponentResult GraphicsImportGetColorSyncProfile(GraphicsImportComponent gi, Handle* profile);
