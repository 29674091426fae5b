#pragma once
// The preference groups of output to removable media:
// - floppy and USB writing (`tFloppyWritePrefs`, "floppyWritePrefs", legacy
//   'Pref' 5066 big-endian): one save-file setting per output canvas of the
//   floppy/USB printer type;
// - flash-card writing (`tFlashCardWritePrefs`, "flashCardDefaults"): the
//   customer folder and the flash-card write folder, and two switches;
// - disc burning (`tCDBurnPrefs`, kept in memory and as legacy 'Pref' 5087):
//   the folder where a customer's disc is assembled and the folder a
//   finished disc order is copied into for burning.

#include "printers/CDWritePrefs.h"

#include "foundation/FileIdentity.h"

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tFloppyWritePrefs {
    tSaveFilePref entries[kSaveFilePrefCount]; // by the item number of an output canvas
    UInt8 reserved[256] {};
};
static_assert(sizeof(tFloppyWritePrefs) == 13786);
static_assert(offsetof(tFloppyWritePrefs, reserved) == 13530);

struct tFlashCardWritePrefs {
    tFolderFSSpec customerFolder;
    tFolderFSSpec flashCardWriteFolder;
    SInt16 useDebugMethod { 0 };     // wait for a newly counted volume instead of one of the kind
    SInt16 useFlashCardWriter { 0 }; // the flash-card writer does the flash-card output
    UInt8 reserved[508] {};
};
static_assert(sizeof(tFlashCardWritePrefs) == 1236);
static_assert(offsetof(tFlashCardWritePrefs, flashCardWriteFolder) == 362);
static_assert(offsetof(tFlashCardWritePrefs, useDebugMethod) == 724);
static_assert(offsetof(tFlashCardWritePrefs, reserved) == 728);

struct tCDBurnPrefs {
    tFolderFSSpec customerCDFolder;
    tFolderFSSpec CDBurnFolder;
    UInt8 reserved[512] {};
};
static_assert(sizeof(tCDBurnPrefs) == 1236);
static_assert(offsetof(tCDBurnPrefs, CDBurnFolder) == 362);
static_assert(offsetof(tCDBurnPrefs, reserved) == 724);
#pragma pack(pop)

tFloppyWritePrefs* getMyFloppyWritePrefs();
tFlashCardWritePrefs* getMyFlashCardWritePrefs();
tCDBurnPrefs* getMyCDBurnPrefs();

// A floppy entry's factory values: those of a save-file setting with name
// type 1 (the base name). True.
bool setMyFloppyPrefToFactoryDefaults(tSaveFilePref* pref);
// Each clears the whole record and sets its factory values; false (and
// nothing done) for a null record.
bool setMyFloppyWritePrefToFactoryDefaults(tFloppyWritePrefs* prefs);
bool setMyFlashCardWritePrefsToFactoryDefaults(tFlashCardWritePrefs* prefs);
bool setMyCDBurnPrefsToFactoryDefaults(tCDBurnPrefs* prefs);

// The legacy file's byte order of the floppy group: the 41 entries with the
// save-file swaps; the reserved bytes stay.
void swap_MyFloppyWritePrefs(tFloppyWritePrefs& prefs, bool fromFile);
void swapFromHost_MyFloppyWritePrefs(tFloppyWritePrefs& prefs, bool toFile);

// For the readable preference dump: each folder's path (the empty string
// for a folder that cannot be found) and the switches. A null value for a
// null record.
PlistValue myConvertFlashcardWritePrefs(tFlashCardWritePrefs* prefs);
PlistValue myConvertCDBurnPrefs(tCDBurnPrefs* prefs);

// The writer objects of "floppyWritePrefs" (the 41 settings, then the 256
// reserved bytes) and "flashCardDefaults" (the two folders, the switches and
// the 508 reserved bytes). Errors of the stream go on to the caller.
class TFloppyWritePrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

class TFlashWritePrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteFloppyWritePref(bool synchronize);
void myReadFloppyWritePref();
void myWriteFlashCardWritePref(bool synchronize);
void myReadFlashCardWritePref();
