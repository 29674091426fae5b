#pragma once
// A stored key: the keyer's coefficient record with the matte values
// (defocus, inward flag, shrink) and the masks drawn over the picture.
//
// - tChromaKeySettings (11,444 bytes, host order) is the default key in the
//   user defaults ("chromaKeySettings 5.0") and the key of every keyed image
//   in a background print job (TChromaKeySettings::WriteTo).
// - tOldChromaKeySettings (11,276 bytes, big-endian) is the default key as
//   earlier versions stored it under "chromaKeySettings"; the first read of
//   the default converts it once.
// - The process-wide values of the key being edited (gDefocusValue ...),
//   filled by the default-key reader and edited by the chroma-key windows.
// - The byte-order conversion of a coefficient record for big-endian stores,
//   and the two key-parameter files (big-endian record and text dump).
//
// Main thread only: the process-wide values are plain globals.

#include "keyer/KeyCoef.h"

#include "base/Geometry.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class TFile;

#pragma pack(push, 2)

// One rectangular or oval mask shape, host order. The all-zero rectangle
// means there is no shape. Constructing clears the rectangle and the code.
struct tJunkMaskStructure {
    CRect_AC rect;       // top, left, bottom, right (pixels)
    OSType shape { 0 };  // 'rect' or 'oval'
};

inline constexpr int kKeyMaskPointCount = 25;
inline constexpr OSType kMaskShapeRect = MakeOSType("rect");
inline constexpr OSType kMaskShapeOval = MakeOSType("oval");

// The stored key.
struct tChromaKeySettings {
    fixcoef coefficients;
    tJunkMaskStructure exclusionMask;
    SInt16 defocus;                             // matte blur radius, 0..50
    SInt16 inward;                              // 0 or 1
    float shrink;                               // 0.0..1.0
    tJunkMaskStructure junkMasks[4];
    CPoint_AC exclusionPoints[kKeyMaskPointCount]; // v, h
    CPoint_AC junkMaskPoints[kKeyMaskPointCount];
    UInt8 reserved[312];                        // zero when written, ignored when read

    // A record all zero: nothing of it is left to chance when it is stored
    // or written into a job.
    tChromaKeySettings();
};

// The default key of earlier versions, big-endian throughout: the old
// coefficient record (the current record's first 10,696 bytes) and the
// same tail as above.
struct tOldChromaKeySettings {
    UInt8 coefficients[10696];
    tJunkMaskStructure exclusionMask;
    SInt16 defocus;
    SInt16 inward;
    float shrink;
    tJunkMaskStructure junkMasks[4];
    CPoint_AC exclusionPoints[kKeyMaskPointCount];
    CPoint_AC junkMaskPoints[kKeyMaskPointCount];
    UInt8 reserved[312];
};

#pragma pack(pop)

static_assert(sizeof(tJunkMaskStructure) == 12);
static_assert(offsetof(tJunkMaskStructure, rect) == 0);
static_assert(offsetof(tJunkMaskStructure, shape) == 8);

static_assert(sizeof(tChromaKeySettings) == 11444);
static_assert(offsetof(tChromaKeySettings, coefficients) == 0);
static_assert(offsetof(tChromaKeySettings, exclusionMask) == 10864);
static_assert(offsetof(tChromaKeySettings, defocus) == 10876);
static_assert(offsetof(tChromaKeySettings, inward) == 10878);
static_assert(offsetof(tChromaKeySettings, shrink) == 10880);
static_assert(offsetof(tChromaKeySettings, junkMasks) == 10884);
static_assert(offsetof(tChromaKeySettings, exclusionPoints) == 10932);
static_assert(offsetof(tChromaKeySettings, junkMaskPoints) == 11032);
static_assert(offsetof(tChromaKeySettings, reserved) == 11132);

static_assert(sizeof(tOldChromaKeySettings) == 11276);
static_assert(offsetof(tOldChromaKeySettings, exclusionMask) == 10696);
static_assert(offsetof(tOldChromaKeySettings, defocus) == 10708);
static_assert(offsetof(tOldChromaKeySettings, inward) == 10710);
static_assert(offsetof(tOldChromaKeySettings, shrink) == 10712);
static_assert(offsetof(tOldChromaKeySettings, junkMasks) == 10716);
static_assert(offsetof(tOldChromaKeySettings, exclusionPoints) == 10764);
static_assert(offsetof(tOldChromaKeySettings, junkMaskPoints) == 10864);
static_assert(offsetof(tOldChromaKeySettings, reserved) == 10964);

// The bytes of a stored default that cover the coefficient record and the
// exclusion shape, defocus, inward flag and shrink: a shorter value is no
// default.
inline constexpr long kMinimumStoredKeySize = long(offsetof(tChromaKeySettings, junkMasks)); // 10,884

// The size of the big-endian key-parameter file.
inline constexpr long kKeyParameterFileSize = 10884;

// Alert asking whether the current key becomes the default (item 1 cancels).
inline constexpr short kSetDefaultKeyAlert = 1004;

// The process-wide values of the key being edited.
extern SInt16 gDefocusValue;
extern SInt16 gInwardFlag;
extern float gShrinkValue;
extern tJunkMaskStructure gExclusionMaskRect;
extern CPoint_AC exclusionMaskPoints[kKeyMaskPointCount];

// The default key into `out` and the process-wide values. Converts the old
// default first when there is no new one. False, with `out` and the
// process-wide values unchanged, when there is no default, when the stored
// value is shorter than kMinimumStoredKeySize (logged), when it holds a key
// that cannot be used (keycoef_usable, or a shrink that is not finite;
// logged), or when an old default cannot be converted. Never raises.
bool readDefaultChromaKeySettingsNew(fixcoef* out);
bool getDefaultChromaKeySettings(fixcoef* out);

// The whole stored default record into `out`, nothing else; no conversion
// of the old default. False when there is none or when its key cannot be
// used (as above); a stored value shorter than the record raises paramErr
// (-50) with `out` unchanged.
bool readDefaultChromaKeySettingsNew(tChromaKeySettings* out);
bool readDefaultChromaKeySettings(tChromaKeySettings* out);

// Stores the record's 11,444 bytes as the default key and writes the user
// defaults to disk.
void writeDefaultChromaKeySettings(const tChromaKeySettings* rec);

// Makes `coef` with the process-wide values the default key. Unless
// `noConfirm`, alert 1004 asks first; its item 1 stores nothing and answers
// false.
bool setDefaultChromaKeySettings(const fixcoef* coef, bool noConfirm);

// Converts the old default into a new one (the old key stays). False when
// there is no old default or when the converted key cannot be used (an RT
// key of the old form has no span: its RT values are not in the old record),
// storing nothing; an old value shorter than its record raises paramErr
// (-50) and stores nothing.
bool convertFromOldChromaKeySettings();

// Byte order: a big-endian settings record to host order, in place.
void swapChromaKeySettings(tChromaKeySettings* rec);
// A coefficient record from big-endian to host order, and back. Some words
// have only their first two bytes reversed and some fields are not touched,
// as the stored files were written; both directions treat the same bytes.
void swapfixcoef(fixcoef* rec);
void swapFromHost_fixcoef(fixcoef* rec);

// The key of a keyed image in a background print job.
class TChromaKeySettings {
public:
    // The record's 11,444 bytes as they lie in memory.
    static void WriteTo(CStream_AC* stream, const tChromaKeySettings* rec);
};

// The key-parameter files, written into an already created file: the
// big-endian record (10,884 bytes: the converted coefficient record, inward
// flag, defocus, shrink, exclusion shape) and the text dump of the
// coefficient record. A null file, or one that does not open, gets nothing;
// `coef` is not changed. The file ends where the writing ends.
void SaveKeyParameterToFile(TFile* file, const fixcoef* coef);
void SaveKeyParameterToAsciiFile(TFile* file, const fixcoef* coef);
