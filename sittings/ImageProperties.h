#pragma once
// Per-image property records and chroma-key template files. Every image of
// a sitting carries its own placement, colour and chroma-key settings as
// 'Pref' resources of its resource fork (kept in the image's sidecar; the
// image data is never touched), so that they travel with copies and backups:
//
//   5000 "Image Properties"     tImageProperties             144 bytes, big-endian
//   5002 "Cocoa Color Adjust"   myCocoaImageColorAdjustInfo 1048 bytes, big-endian (ten floats)
//   5003 "CK Image Properties"  tCKImageProperties         11340 bytes, as in memory
//
// Each is read and written only while its switch is on: the input
// preference autoLoadImageProperties for 5000, the chroma-key preferences
// enableNewColorAdjust for 5002 and autoLoadImageProperties for 5003.
//
// A chroma-key template has beside it a ".ck" file: a 528-byte header and
// one tCKImageProperties in its data fork, a resource 5002 in its resource
// fork. New images of a chroma-key sitting take their settings from it.
//
// Also here: the application's default Core Image colour values
// (myAppColorDefaults, stored under "cocoaColorDefaults") and the moves
// between them, the ten current colour values and their snapshot
// tmpColorSettings. Main thread only: the records go through the Resource
// Manager's current resource file.

#include "prefs/myCocoaImageColorAdjustInfo.h"
#include "prefs/myImageColorAdjustInfo.h"
#include "chromakey/ChromaKeySettings.h"
#include "keyer/KeyCoef.h"

#include "base/MacTypes.h"

#include <cstddef>

class TFile;
struct FSSpec;

#pragma pack(push, 2)
struct tImageProperties {
    Point offset { 0, 0 };        // shift of the image in its frame, preview pixels
    SInt16 zoom { 0 };
    UInt8 padding1[2] {};
    float rotation { 0 };         // degrees: 0, 90, 180 or 270
    SInt16 croppingMode { 0 };    // 1 none, 2/3 8x10, 4/5 5x7, 6 by hRatio:vRatio
    UInt8 padding2[2] {};
    float hRatio { 0 };
    float vRatio { 0 };
    SInt16 cropWhere { 0 };       // 1 to 3
    myImageColorAdjustInfo colorAdjust;
    Point imageSize { 0, 0 };     // the preview image offset and zoom were measured on
    UInt8 reserved[102] {};
};

// The chroma-key block of tCKImageProperties: the masks, the matte values
// and the drop view's settings that go with the image's key.
struct tCKImageKeySettings {
    UInt8 templateName[64];              // length-prefixed, at most 63 bytes
    tJunkMaskStructure firstJunkMask;     // the drop view's junk shape 2
    SInt16 defocus;
    SInt16 inward;
    float shrink;
    tJunkMaskStructure secondJunkMask;    // the drop view's junk shape 3
    SInt16 angle;                         // free angle, degrees
    SInt16 angleDirection;                // 0 none
    tJunkMaskStructure exclusionMask;
    CPoint_AC exclusionPoints[kKeyMaskPointCount];
    CPoint_AC junkMaskPoints[kKeyMaskPointCount];
    SInt16 zoomBoxFactor;
    UInt8 reserved[18];
};

// The body of resource 5003 and of a ".ck" file. Everything after the
// image properties belongs to the keyer and the chroma-key tools; it is
// stored and read here as it lies in memory, and `chromaKeySettings` is the
// same block as bytes.
struct tCKImageProperties {
    tImageProperties imageProperties;
    fixcoef coefficients;
    union {
        UInt8 chromaKeySettings[332];
        tCKImageKeySettings keySettings;
    };

    // All zero.
    tCKImageProperties()
        : coefficients {}
        , chromaKeySettings {}
    {
    }
};

// The header of a ".ck" file: "MM", two zero bytes, then 1100, 1 and the
// size of the record that follows as 32-bit little-endian numbers.
struct tHeaderInfo {
    UInt8 marker[2] {};
    UInt8 zero[2] {};
    UInt8 version[4] {};
    UInt8 count[4] {};
    UInt8 recordSize[4] {};
    UInt8 reserved[512] {};
};
#pragma pack(pop)

static_assert(sizeof(tImageProperties) == 144 && offsetof(tImageProperties, rotation) == 8
              && offsetof(tImageProperties, hRatio) == 16 && offsetof(tImageProperties, cropWhere) == 24
              && offsetof(tImageProperties, colorAdjust) == 26 && offsetof(tImageProperties, imageSize) == 38);
static_assert(sizeof(tCKImageKeySettings) == 332);
static_assert(sizeof(tCKImageProperties) == 11340 && offsetof(tCKImageProperties, coefficients) == 144
              && offsetof(tCKImageProperties, chromaKeySettings) == 11008
              && offsetof(tCKImageProperties, keySettings) == 11008);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, templateName) == 11008);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, firstJunkMask) == 11072);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, firstJunkMask)
                  + offsetof(tJunkMaskStructure, shape) == 11080);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, defocus) == 11084);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, inward) == 11086);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, shrink) == 11088);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, secondJunkMask) == 11092);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, secondJunkMask)
                  + offsetof(tJunkMaskStructure, shape) == 11100);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, angle) == 11104);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, angleDirection) == 11106);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, exclusionMask) == 11108);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, exclusionPoints) == 11120);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, junkMaskPoints) == 11220);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, zoomBoxFactor) == 11320);
static_assert(offsetof(tCKImageProperties, keySettings) + offsetof(tCKImageKeySettings, reserved) == 11322);
static_assert(sizeof(tHeaderInfo) == 528);

inline constexpr short kImagePropertiesResID = 5000;
inline constexpr short kCocoaColorAdjustResID = 5002;
inline constexpr short kCKImagePropertiesResID = 5003;
inline constexpr long kCKTemplateFileSize = long(sizeof(tHeaderInfo) + sizeof(tCKImageProperties)); // 11,868
inline constexpr short kSetNewColorDefaultsAlert = 1088;

// Resource 5000. The save leaves the caller's record in its big-endian form
// (a caller saving one record into several files passes a copy each time);
// the load converts to host order and does not validate. A load answers
// whether the resource was read; a shorter resource fills the front of the
// record, and after a failed read the record is as it was.
void savePropertiesToFile(TFile* file, tImageProperties* props);
void savePropertiesToFile(const FSSpec& fileSpec, tImageProperties* props);
bool loadPropertiesFromFile(TFile* file, tImageProperties* props);
bool loadPropertiesFromFile(const FSSpec& fileSpec, tImageProperties* props);

// croppingMode outside 1-6 becomes 1; a zero or negative ratio makes both
// 1.0; cropWhere outside 1-3 becomes 1; one classic colour value outside
// -32..32 makes all six 0. Always true.
bool validateProperties(tImageProperties* props);
void swapImageProperties(tImageProperties* props);          // big-endian to host
void swapFromHost_ImageProperties(tImageProperties* props); // host to big-endian

// Resource 5002: validated, then converted to big-endian in place on save;
// converted and validated on load.
void saveColorAdjustToFile(TFile* file, myCocoaImageColorAdjustInfo* info);
void saveColorAdjustToFile(const FSSpec& fileSpec, myCocoaImageColorAdjustInfo* info);
bool loadColorAdjustFromFile(TFile* file, myCocoaImageColorAdjustInfo* info);
bool loadColorAdjustFromFile(const FSSpec& fileSpec, myCocoaImageColorAdjustInfo* info);
// Each value outside its range back to its neutral value.
void validateMyCocoaImageColorAdjustInfo(myCocoaImageColorAdjustInfo* info);
// Each value outside its range to the nearest value the range holds (for
// the exclusive ranges of exposure and hue, the float just inside); a NaN
// stays. What a writer of the current values stores instead of losing a
// value beyond the limits to the validation's neutral one.
void limitMyCocoaImageColorAdjustInfo(myCocoaImageColorAdjustInfo* info);
void swapMyCocoaImageColorAdjustInfo(myCocoaImageColorAdjustInfo* info);          // big-endian to host
void swapFromHost_MyCocoaImageColorAdjustInfo(myCocoaImageColorAdjustInfo* info); // host to big-endian

// Resource 5003, as the record lies in memory; the load validates the image
// properties at its front.
void saveCKPropertiesToFile(TFile* file, tCKImageProperties* props);
void saveCKPropertiesToFile(const FSSpec& fileSpec, tCKImageProperties* props);
bool loadCKPropertiesFromFile(TFile* file, tCKImageProperties* props);
bool loadCKPropertiesFromFile(const FSSpec& fileSpec, tCKImageProperties* props);
bool validateCKProperties(tCKImageProperties* props);
// The reader of an earlier form of the record: reads nothing, answers false.
bool readOldCKPropertiesFromFile(TFile* file, tCKImageProperties* props);

// ".ck" files. The writer creates the file when needed (type 'TEXT',
// creator 'ZARe') and writes the header and the record from the start of
// its data fork. The reader answers true only when a whole header and a
// whole record were read (the header's contents are not checked); otherwise
// the record is left as it was.
void fillHeaderInfo(tHeaderInfo* header);
void saveCKPropertiesToTemplateFile(const FSSpec& fileSpec, tCKImageProperties* props);
bool loadCKPropertiesFromTemplateFile(const FSSpec& fileSpec, tCKImageProperties* props);

// The application's default colour values.
myCocoaImageColorAdjustInfo* getMyCocoaImageColorDefaults();
// The snapshot of the selected image's colour record (the colour-adjust sheet).
extern myCocoaImageColorAdjustInfo tmpColorSettings;
// SetDefaultForMyCocoaImageColorAdjust (the ten neutral values) is in
// prefs/myCocoaImageColorAdjustInfo.h.
// All bytes zero, then the ten values of the application's defaults.
void SetDefaultForMyCocoaImageColorAdjustFromPrefs(myCocoaImageColorAdjustInfo* info);

// The ten current colour values from the application's defaults (the
// load-defaults button of the colour-adjust sheet), and from the snapshot
// tmpColorSettings (cancelling the sheet).
void SetDefaultFromPrefs();
void RestoreDefaults();
// Makes the ten current colour values the application's defaults and
// writes them to the user defaults at once. With `ask`, alert 1088 asks
// first and only its confirming answer (item 5) goes on.
void SetNewColorDefaults(bool ask);

// The defaults' writer and reader of the store ("cocoaColorDefaults": the
// ten floats, then the 1008 reserved bytes).
void myWriteCocoaImageColorAdjustDefaults();
void myReadCocoaImageColorAdjustDefaults();

// Registers the colour defaults with the preference store.
void RegisterImagePropertiesPreferenceGroups();
