#pragma once
// The calling interface of the Kodak professional camera libraries and of
// their sharpening library, as the program calls them through the entry
// tables its loaders fill: references, rectangles, pixel layouts, attribute
// types, result codes and the signature of every entry.

#include "base/MacTypes.h"

#include <cstddef>

using KPDCError = SInt32;
struct KPDCOpaqueRef;
using KPDCRef = KPDCOpaqueRef*;
struct KPDCSharpenOpaqueRef;
using KPDCSharpenRef = KPDCSharpenOpaqueRef*;
struct KPDCSharpenOpaqueFilter;
using KPDCSharpenFilter = KPDCSharpenOpaqueFilter*;

// Results the program relies on.
enum : KPDCError {
    kKPDCNoErr = 0,
    kKPDCIterEndErr = 200,           // no further item (the normal end)
    kKPDCIterItemNotFoundErr = 201,
    kKPDCIterErrsEOL = 299,
    kKPDCNoSuchAttributeErr = 400,   // the object has no such attribute
    kKPDCNotRawImageErr = 507,       // the data is not a Kodak raw picture
    kKPDCSampleTooBrightErr = 514,   // a pixel of the sample is at the white level
    kKPDCSampleTooDarkErr = 515,     // a pixel of the sample is at the black level
};

// Camera events of this platform's library beyond the vendor's (4 folder
// content, 9 file added, 10 file deleted): the body took a picture that is
// not a Kodak raw picture (".dcr"), which its memory listing never shows.
enum : SInt32 {
    kKPDCNotRawFileAddedEvent = 0x4E52, // 'NR'
};

// Attribute value types.
enum : SInt32 {
    kKPDCTypeUInt8 = 1,
    kKPDCTypeSInt32 = 2,
    kKPDCTypeUInt16 = 3,
    kKPDCTypeString = 4,   // zero-terminated, count in bytes
    kKPDCTypeBytes = 5,
    kKPDCTypeSInt32Triple = 8,
    kKPDCTypeSInt16 = 9,
    kKPDCTypeFloat = 10,
    kKPDCTypeListOfFloats = 19,
};

// A rectangle in pixels of the developed image.
struct KPDCRect {
    SInt32 top { 0 };
    SInt32 left { 0 };
    SInt32 bottom { 0 };
    SInt32 right { 0 };
};
static_assert(sizeof(KPDCRect) == 16);

// Where a rectangle's samples go (or come from): planes of 16-bit samples,
// `pixelBytes` from one pixel to the next, `rowBytes` from one row to the
// next; the program's buffers are interleaved 48-bit RGB, so the three plane
// addresses lie 0, 2 and 4 bytes into the buffer.
struct KPDCPixelLayout {
    SInt32 planes { 3 };
    SInt32 bitsPerSample { 16 };
    SInt32 pixelBytes { 6 };
    SInt32 rowBytes { 0 };
    SInt32 rows { 0 };
    SInt32 columns { 0 };
    void* plane[3] {};
    SInt32 reserved[4] {};
};

// Attribute identifiers.
enum : UInt16 {
    kKPDCFileTypeID = 111,
    kKPDCWhiteBalanceID = 300,
    kKPDCWBIlluminant1ID = 301,
    kKPDCWBIlluminant3ID = 302,
    kKPDCWBIlluminant2ID = 303,
    kKPDCWBCustomID = 304,
    kKPDCWBIlluminant0ID = 305,
    kKPDCWBAutomaticID = 306,
    kKPDCWBPresetIDsID = 320,
    kKPDCKelvinBalanceID = 321,
    kKPDCKelvinPreset0ID = 322, // to 325
    kKPDCColorBalanceID = 331,
    kKPDCWidthRes0ID = 401,
    kKPDCHeightRes0ID = 402,
    kKPDCWidthRes1ID = 403,
    kKPDCHeightRes1ID = 404,
    kKPDCWidthRes2ID = 405,
    kKPDCHeightRes2ID = 406,
    kKPDCModelStringID = 502,
    kKPDCExposureID = 1800,
    kKPDCExposureMinID = 1801,
    kKPDCExposureMaxID = 1802,
    kKPDCSharpnessID = 1810,
    kKPDCNoiseStrengthID = 1820,
    kKPDCNoiseModesID = 1821,
    kKPDCNoiseModeID = 1822,
    kKPDCIlluminantID = 1841,
    kKPDCNoiseRadiusID = 1847,
    kKPDCSharpenParametersID = 1860,
    kKPDCDefaultSharpen1ID = 1861, // to 1865
    kKPDCUserMetaDataID = 1901,
    kKPDCLookProfileID = 1903,
    kKPDCDevelopReadyID = 1922,
    kKPDCScaleBy16ID = 1950,
    kKPDCOutputColorSpaceID = 1953,
    kKPDCLookFamilyID = 1954,
    kKPDCDefaultNoiseRadiusID = 1955,
    kKPDCDefaultNoiseStrengthID = 1956,
    kKPDCToneLevelsID = 1957,
    kKPDCToneLimitsID = 1958,
    kKPDCToneLevelsSetID = 1960,
    kKPDCToneGapID = 1961,
};

// Camera event and notification callbacks (the camera half of the library).
using KPDCNotificationProc = void (*)(KPDCRef ref, SInt32 event, void* refCon);

// The entries of the camera library, in the order of its entry table.
extern "C" {
using KPDCInitializeProc = KPDCError (*)(SInt32 mode, KPDCRef* library);
using KPDCTerminateProc = KPDCError (*)(KPDCRef library);
using KPDCFreeRefProc = KPDCError (*)(KPDCRef ref);
using KPDCSetCameraAddedNotificationProc = KPDCError (*)(KPDCRef library, KPDCNotificationProc proc, void* refCon);
using KPDCIteratorNextProc = KPDCError (*)(KPDCRef iterator, KPDCRef* item);
using KPDCIteratorFindProc = KPDCError (*)(KPDCRef iterator, const char* name, KPDCRef* item);
using KPDCIteratorResetProc = KPDCError (*)(KPDCRef iterator);
using KPDCGetAttributeInfoProc = KPDCError (*)(KPDCRef ref, UInt16 attribute, SInt32* type, UInt32* count);
using KPDCGetAttributeValueProc = KPDCError (*)(KPDCRef ref, UInt16 attribute, UInt32* count, void* buffer);
using KPDCSetAttributeValueProc = KPDCError (*)(KPDCRef ref, UInt16 attribute, SInt32 type, UInt32 count,
    const void* value);
using KPDCAllocCameraIteratorProc = KPDCError (*)(KPDCRef library, KPDCRef* iterator);
using KPDCSendCommandProc = KPDCError (*)(KPDCRef camera, SInt32 command);
using KPDCSetCameraEventNotificationProc = KPDCError (*)(KPDCRef camera, KPDCNotificationProc proc, void* refCon);
using KPDCAllocPropertyIteratorProc = KPDCError (*)(KPDCRef camera, KPDCRef* iterator);
using KPDCAllocDirectoryIteratorProc = KPDCError (*)(KPDCRef folder, KPDCRef* iterator);
using KPDCAllocDirItemByPathProc = KPDCError (*)(KPDCRef camera, const char* path, KPDCRef* item);
using KPDCCreateDirItemProc = KPDCError (*)(KPDCRef folder, const char* name, KPDCRef* item);
using KPDCStartCaptureSessionProc = KPDCError (*)(KPDCRef camera);
using KPDCEndCaptureSessionProc = KPDCError (*)(KPDCRef camera);
using KPDCSetDirectoryUpdateNotificationProc = KPDCError (*)(KPDCRef camera, KPDCNotificationProc proc,
    void* refCon);
using KPDCDeleteDirItemProc = KPDCError (*)(KPDCRef item);
using KPDCAllocIORefProc = KPDCError (*)(KPDCRef item, KPDCRef* io);
using KPDCAllocIORefFromFileHandleRefProc = KPDCError (*)(KPDCRef library, SInt16 refNum, KPDCRef* io);
using KPDCAllocIORefFromPtrProc = KPDCError (*)(KPDCRef library, void* data, UInt32 size, KPDCRef* io);
using KPDCReadProc = KPDCError (*)(KPDCRef io, UInt32 count, void* buffer);
using KPDCWriteProc = KPDCError (*)(KPDCRef io, UInt32 count, const void* buffer);
using KPDCSetPositionProc = KPDCError (*)(KPDCRef io, UInt32 position);
using KPDCGetPositionProc = KPDCError (*)(KPDCRef io, UInt32* position);
using KPDCAllocImageProc = KPDCError (*)(KPDCRef library, KPDCRef io, KPDCRef* image);
using KPDCGetImageRectangleProc = KPDCError (*)(KPDCRef image, SInt32 resolution, const KPDCRect* rect,
    const KPDCPixelLayout* layout, void* progress, void* refCon);
using KPDCGetImageRectangleWithTestProc = KPDCError (*)(KPDCRef image, SInt32 resolution, const KPDCRect* rect,
    const KPDCPixelLayout* layout, void* progress, void* refCon, void* test);
using KPDCSampleBalanceProc = KPDCError (*)(KPDCRef image, SInt32 resolution, const KPDCRect* rect,
    UInt16* values, UInt32* count);
using KPDCSavePersistentAttributesProc = KPDCError (*)(KPDCRef image);
using KPDCCheckImageProc = KPDCError (*)(KPDCRef library, KPDCRef io);
using KPDCSampleBalanceKelvinProc = KPDCError (*)(KPDCRef image, SInt32 resolution, const KPDCRect* rect,
    UInt16* values, UInt32* count);

// The entries of the sharpening library.
using KPDCSharpenInitializeLibraryProc = KPDCError (*)(SInt32 options, KPDCSharpenRef* library);
using KPDCSharpenTerminateLibraryProc = KPDCError (*)(KPDCSharpenRef* library);
using KPDCSharpenCreateSharpenFilterProc = KPDCError (*)(KPDCSharpenRef library, KPDCSharpenFilter* filter,
    const KPDCRect* rect, SInt32 kind, SInt32 radius, SInt32 amount, SInt32 threshold, SInt32 flags);
using KPDCSharpenReleaseFilterProc = KPDCError (*)(KPDCSharpenFilter* filter);
using KPDCSharpenGetBufferSizesProc = KPDCError (*)(KPDCSharpenFilter filter, const KPDCRect* rect,
    UInt32* inputBytes, UInt32* scratchBytes, UInt32* outputBytes);
using KPDCSharpenSetStripRectsProc = KPDCError (*)(KPDCSharpenFilter filter, const KPDCRect* rect,
    KPDCRect* strip);
using KPDCSharpenStripProc = KPDCError (*)(KPDCSharpenFilter filter, void* scratch, const KPDCRect* rect,
    const KPDCPixelLayout* output, const KPDCPixelLayout* input);
using KPDCSharpenGetAttributeInfoProc = KPDCError (*)(KPDCSharpenFilter filter, UInt16 attribute, SInt32* type,
    UInt32* count);
using KPDCSharpenGetAttributeValueProc = KPDCError (*)(KPDCSharpenFilter filter, UInt16 attribute, UInt32* count,
    void* buffer);
using KPDCSharpenSetAttributeValueProc = KPDCError (*)(KPDCSharpenFilter filter, UInt16 attribute, SInt32 type,
    UInt32 count, const void* value);
}
