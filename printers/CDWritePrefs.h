#pragma once
// The save-file settings of the printers that write image files instead of
// printing (the CD writer, printer type 22, and the flash card and USB
// writer, printer type 4): per canvas, which file type to write, how to
// name it, whether to turn the page and where on the medium it goes. The
// CD-write group holds the CD's folder name, one setting per canvas of
// printer type 22 and the sub-folder method switch; it is stored under
// "CDWritePrefs" and, big-endian, as 'Pref' 5049 of the legacy preference
// file, which is also printer type 22's media resource.

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

inline constexpr int kSaveFilePrefCount = 41; // item n for canvas n; item 0 is not shown

#pragma pack(push, 2)
// Part of stored records: its layout is a file format.
struct tSaveFilePref {
    SInt16 saveFileType { 0 };   // 1 copy the image file; 2-10 render and write that file type
    SInt16 nameType { 0 };       // naming method 1-5
    CStr31_AC baseName;
    CStr31_AC extension;         // with the dot
    SInt16 forceOrientation { 0 };
    SInt16 orientation { 0 };    // 1 landscape, 2 portrait
    SInt16 rotation { 0 };       // direction of the quarter turn, 1 or 2
    SInt16 fileSavePath { 0 };   // item of the destination pop-up
    UInt8 reserved[254] {};
};
static_assert(sizeof(tSaveFilePref) == 330);
static_assert(offsetof(tSaveFilePref, baseName) == 4);
static_assert(offsetof(tSaveFilePref, extension) == 36);
static_assert(offsetof(tSaveFilePref, forceOrientation) == 68);
static_assert(offsetof(tSaveFilePref, fileSavePath) == 74);
static_assert(offsetof(tSaveFilePref, reserved) == 76);

struct tCDWritePrefs {
    CStr31_AC cdVolumeName;      // the folder whose contents are burnt
    tSaveFilePref items[kSaveFilePrefCount];
    SInt16 useNewCDWriteSubFolderMethod { 0 };
    UInt8 reserved[254] {};
};
static_assert(sizeof(tCDWritePrefs) == 13818);
static_assert(offsetof(tCDWritePrefs, items) == 32);
static_assert(offsetof(tCDWritePrefs, useNewCDWriteSubFolderMethod) == 13562);
static_assert(offsetof(tCDWritePrefs, reserved) == 13564);
#pragma pack(pop)

tCDWritePrefs* getMyCDWritePrefs();

// Type 3, name type 3, "Print", ".jpg", orientation not forced, landscape,
// rotation 2, destination 1; the reserve stays. True.
bool setMySaveFilePrefToFactoryDefaults(tSaveFilePref* pref);
// All 13,818 bytes zero, then "Untitled CD" and the factory values in all 41
// items. False (and nothing done) for a null record.
bool setMyCDWritePrefToFactoryDefaults(tCDWritePrefs* prefs);

// After the legacy import: in each item a file type of 0 and a destination
// of 0 become 1.
void validateCDWritePrefs(tCDWritePrefs* prefs);

// The legacy file's byte order: the six 16-bit fields of a setting (and, for
// the group, of every item and then the sub-folder switch) are swapped when
// the flag is set; file to host only on a little-endian processor.
void swap_MySaveFilePref(tSaveFilePref& pref, bool fromFile);
void swapFromHost_MySaveFilePref(tSaveFilePref& pref, bool toFile);
void swap_MyCDWritePrefs(tCDWritePrefs& prefs, bool fromFile);
void swapFromHost_MyCDWritePrefs(tCDWritePrefs& prefs, bool toFile);

// Writes one setting's items into a stream and reads them back (the strings
// refused by the stream with paramErr when longer than 31 characters).
void WriteSaveFilePref(CStream_AC* stream, const tSaveFilePref& pref);
void ReadSaveFilePref(CStream_AC* stream, tSaveFilePref& pref);

// For the readable preference dump. The group's "CD Write Setup" holds the
// settings of items 1 to 40. A null value for a null record.
PlistValue myConvertSaveFilePref(const tSaveFilePref* pref);
PlistValue myConvertCDWritePrefs(tCDWritePrefs* prefs);

// The writer object of "CDWritePrefs" (11,625 bytes for the factory
// values). Errors of the stream go on to the caller.
class TCDWritePrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteCDWritePref(bool synchronize);
void myReadCDWritePref();
