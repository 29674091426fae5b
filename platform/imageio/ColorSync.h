#pragma once
// ColorSync over Little CMS 2: profiles opened from a file, a path or memory,
// their headers and descriptions, the profile folders, the default profiles,
// colour worlds of two or more profiles, and matching of pixel maps, bitmaps
// and lookup textures through them.
//
// Profile folders, in the order they are iterated: the user's ColorSync
// folder ('prof', $XDG_DATA_HOME/color/icc) and the system's
// /usr/share/color/icc, each with its sub-folders.
//
// Default profiles: sRGB for the 'sRGB' and 'RGB ' spaces. For display use,
// the profile that colord (on the system bus) gives the primary display, and
// sRGB when colord does not answer or has none.
//
// References: a profile reference counts its users (CMCloneProfileRef adds
// one, CMCloseProfile drops one); a colour world keeps its own references to
// the profiles it was built from, so they may be closed once it is made.
// Profiles and worlds may be used from any thread; one world is matched
// through by one thread at a time.

#include "base/MacTypes.h"
#include "files/Files.h"
#include "graphics/QDTypes.h"

#include <cstddef>
#include <string>
#include <vector>

class QString;

// --- Errors ---------------------------------------------------------------------
enum : OSErr {
    cmProfileError = -170,            // the bytes are not a profile that can be opened
    cmMethodError = -171,             // the colour world could not be built
    cmProfileNotFound = -176,         // no profile for that space or use
    cmInvalidProfileLocation = -4205, // a location kind or location that cannot be read
    cmInvalidSrcMap = -4210,          // the source bitmap does not suit the world
    cmInvalidDstMap = -4211,          // the destination bitmap does not suit the world
};

// --- Four-character codes of the profile header -------------------------------------
enum : OSType {
    // classes
    cmInputClass = MakeOSType("scnr"),
    cmDisplayClass = MakeOSType("mntr"),
    cmOutputClass = MakeOSType("prtr"),
    cmLinkClass = MakeOSType("link"),
    cmAbstractClass = MakeOSType("abst"),
    cmColorSpaceClass = MakeOSType("spac"),
    // data and connection spaces
    cmRGBData = MakeOSType("RGB "),
    cmGrayData = MakeOSType("GRAY"),
    cmCMYKData = MakeOSType("CMYK"),
    cmLabData = MakeOSType("Lab "),
    cmXYZData = MakeOSType("XYZ "),
    cmSRGBData = MakeOSType("sRGB"), // default-profile lookups only
    // uses of CMGetDefaultProfileByUse
    cmDisplayUse = MakeOSType("dply"),
    // CMM
    kDefaultCMMSignature = MakeOSType("appl"),
};

// --- Profiles ------------------------------------------------------------------------
struct OpaqueCMProfileRef;
using CMProfileRef = OpaqueCMProfileRef*;

// Where a profile lies.
enum : SInt16 {
    cmNoProfileBase = 0,
    cmFileBasedProfile = 1,   // u.fileLoc: a file named by an FSSpec
    cmHandleBasedProfile = 2, // u.handleLoc: the bytes of a handle
    cmPathBasedProfile = 5,   // u.pathLoc: a POSIX path, NUL-terminated
    cmBufferBasedProfile = 6, // u.bufferLoc: bytes in memory
};

struct CMFileLocation {
    FSSpec fileSpec;
};
struct CMHandleLocation {
    Handle h;
};
struct CMPathLocation {
    char path[256];
};
struct CMBufferLocation {
    void* buffer;
    UInt32 size;
};
union CMProfLoc {
    CMFileLocation fileLoc;
    CMHandleLocation handleLoc;
    CMPathLocation pathLoc;
    CMBufferLocation bufferLoc;
};
struct CMProfileLocation {
    SInt16 locType { cmNoProfileBase };
    CMProfLoc u {};
};

struct CMDateTime {
    UInt16 year;
    UInt16 month;
    UInt16 dayOfTheMonth;
    UInt16 hours;
    UInt16 minutes;
    UInt16 seconds;
};

struct CMFixedXYZColor {
    Fixed X;
    Fixed Y;
    Fixed Z;
};

// The profile's 128-byte header, its numbers in host order.
struct CM2Header {
    UInt32 size;
    OSType CMMType;
    UInt32 profileVersion; // 0x02200000 for version 2.2
    OSType profileClass;
    OSType dataColorSpace;
    OSType profileConnectionSpace;
    CMDateTime dateTime;
    OSType CS2profileSignature; // 'acsp'
    OSType platform;
    UInt32 flags;
    OSType deviceManufacturer;
    UInt32 deviceModel;
    UInt32 deviceAttributes[2];
    UInt32 renderingIntent;
    CMFixedXYZColor white;
    OSType creator;
    char reserved[44];
};

// Rendering intents of the header and of concatenation entries.
enum : UInt32 {
    kPerceptual = 0,
    kRelativeColorimetric = 1,
    kSaturation = 2,
    kAbsoluteColorimetric = 3,
    kUseProfileIntent = 0xFFFFFFFF,
};

// Opens a profile. cmInvalidProfileLocation for an unknown location kind or
// one whose bytes cannot be read (a missing file gives the file layer's
// error), cmProfileError for bytes that are not a profile.
OSErr CMOpenProfile(CMProfileRef* profile, const CMProfileLocation* location);
// Opens a profile from bytes in memory (copied).
OSErr CMOpenProfileFromData(CMProfileRef* profile, const void* data, UInt32 size);
OSErr CMCloneProfileRef(CMProfileRef profile);
OSErr CMCloseProfile(CMProfileRef profile); // a null reference is no error

OSErr CMGetProfileHeader(CMProfileRef profile, CM2Header* header);
// The profile's description ("" when it has none: noErr all the same).
OSErr CMCopyProfileDescriptionString(CMProfileRef profile, QString* description);
// The bytes of the profile as it was opened.
OSErr CMCopyProfileData(CMProfileRef profile, std::vector<unsigned char>* data);

// The default profiles described at the top of this file.
OSErr CMGetDefaultProfileBySpace(OSType dataColorSpace, CMProfileRef* profile);
OSErr CMGetDefaultProfileByUse(OSType use, CMProfileRef* profile);

// --- Profile folders ----------------------------------------------------------------------
// One profile found in the profile folders. The strings belong to the
// iteration and are valid during the callback only.
struct CMProfileIterateData {
    UInt32 dataVersion { 0 };
    CM2Header header {};
    SInt16 code { 0 };                 // script code of `name`
    Str255 name {};                    // description, MacRoman, length-prefixed
    CMProfileLocation location {};     // path-based
    unsigned long uniCodeNameCount { 0 }; // characters of uniCodeName, its ending NUL counted
    const UniChar* uniCodeName { nullptr };
    const unsigned char* asciiName { nullptr }; // NUL-terminated
};

// Returning anything but noErr stops the iteration with that error.
using CMProfileIterateProcPtr = OSErr (*)(CMProfileIterateData* iterateData, void* refCon);
using CMProfileIterateUPP = CMProfileIterateProcPtr;

// Calls `proc` for every file in the profile folders that opens as a
// profile, the user's folder first, each folder in name order. `seed` (in
// and out, optional) is the folders' change seed; `count` (optional) answers
// the number of profiles found.
OSErr CMIterateColorSyncFolder(CMProfileIterateUPP proc, UInt32* seed, UInt32* count, void* refCon);

// The folders that are iterated, in order.
std::vector<std::string> CMProfileFolderPaths();

// --- Colour worlds ---------------------------------------------------------------------------
struct OpaqueCMWorldRef;
using CMWorldRef = OpaqueCMWorldRef*;

// How one profile of a concatenation is passed through.
enum : UInt16 {
    kDefaultTransform = 0, // device to connection space for the first profile, back for the last
    kDeviceToPCS = 2,
    kPCSToDevice = 3,
    kPCSToPCS = 4, // through the profile's device space and back: its gamut
};

struct NCMConcatProfileSpec {
    UInt32 renderingIntent { kUseProfileIntent };
    UInt32 transformTag { kDefaultTransform };
    CMProfileRef profile { nullptr };
};

struct NCMConcatProfileSet {
    OSType cmm { kDefaultCMMSignature };
    UInt32 flags { 0 };     // quality under the mask below
    UInt32 flagsMask { 0 }; // the bits of flags that count
    UInt32 profileCount { 0 };
    NCMConcatProfileSpec profileSpecs[1];
};

// Quality of a concatenation (flags & cmQualityMask).
enum : UInt32 {
    cmQualityMask = 0x00030000,
    cmNormalMode = 0x00000000,
    cmDraftMode = 0x00010000,
    cmBestMode = 0x00020000,
};

// The size of a profile set with `count` entries.
constexpr std::size_t NCMConcatProfileSetSize(UInt32 count)
{
    return sizeof(NCMConcatProfileSet) + (count ? count - 1 : 0) * sizeof(NCMConcatProfileSpec);
}

using CMConcatCallBackUPP = bool (*)(SInt32 progress, void* refCon);

// A world from the source's device space to the destination's, each
// profile with its own rendering intent, normal quality.
OSErr NCWNewColorWorld(CMWorldRef* world, CMProfileRef source, CMProfileRef destination);
// A world through the profiles of `set` in order (`progress` is not called).
OSErr NCWConcatColorWorld(CMWorldRef* world, NCMConcatProfileSet* set, CMConcatCallBackUPP progress,
    void* refCon);
void CWDisposeColorWorld(CMWorldRef world); // null is allowed

// The pixel layouts of CMBitmap.
enum : UInt32 {
    cmGray8Space = 0x0A01,   // one byte per pixel
    cmRGB24Space = 0x0A02,   // R, G, B
    cmARGB32Space = 0x0A03,  // A, R, G, B: a GWorld's pixels; alpha is left alone
    cmRGBA32Space = 0x0A04,  // R, G, B, A; alpha is left alone
    cmCMYK32Space = 0x0A05,  // C, M, Y, K
    cmRGB48Space = 0x2901,   // three 16-bit channels in host order
    cmLAB48Space = 0x2908,   // L, a, b as 16-bit values in host order (L 0..65535 = 0..100, a and b 0x8080 = 0)
};

struct CMBitmap {
    char* image { nullptr };
    SInt32 width { 0 };
    SInt32 height { 0 };
    SInt32 rowBytes { 0 };
    SInt32 pixelSize { 0 }; // bits
    UInt32 space { 0 };
    SInt32 user1 { 0 };
    SInt32 user2 { 0 };
};

using CMBitmapCallBackUPP = bool (*)(SInt32 progress, void* refCon);

// Matches `bitmap` into `matchedBitmap`, or in place when that is null. The
// bitmap's layout must suit the first profile's device space, the matched
// one the last profile's (cmInvalidSrcMap / cmInvalidDstMap otherwise);
// paramErr for a null argument or sizes that do not fit.
OSErr CWMatchBitmap(CMWorldRef world, CMBitmap* bitmap, CMBitmapCallBackUPP progress, void* refCon,
    CMBitmap* matchedBitmap);
// Matches a 32-bit pixel map (A, R, G, B) in place; alpha is left alone.
OSErr CWMatchPixMap(CMWorldRef world, PixMap* pixMap, CMBitmapCallBackUPP progress, void* refCon);

// Fills `data` with the world's lookup texture: gridPoints^3 texels of
// R, G, B, A bytes (alpha 255), red varying fastest, then green, then blue.
// The world must go from RGB to RGB; paramErr when dataSize is too small.
enum : UInt32 { cmTextureRGBtoRGBX8 = 0 };
OSErr CWFillLookupTexture(CMWorldRef world, UInt32 gridPoints, UInt32 format, UInt32 dataSize, void* data);
