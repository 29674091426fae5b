#pragma once
// The sitting-folder preference group: the main images folder, in which
// every sitting folder is made, and the special images folder, each by
// volume and folder id and by its FSSpec with the volume's
// name (the aliases 4505 and 4509 are the foundation's), and whether a
// missing folder is created beside the application at start-up. A volume or
// folder id of -9999 means no folder is set.
//
// Stored forms: the little-endian stream under "sittingFoldersPref", the
// big-endian 348-byte 'Pref' 5002 of the legacy preference file, and the
// readable dictionary of the preference dump.

#include "foundation/FileIdentity.h"

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tSittingDirectoryStruct {
    SInt16 specialVRefNum { 0 };
    SInt32 specialDirID { 0 };
    SInt16 mainVRefNum { 0 };
    SInt32 mainDirID { 0 };
    tmyFSSpec mainImagesFolder;
    tmyFSSpec specialImagesFolder;
    SInt16 createMainFolder { 0 };
    SInt16 createSpecialFolder { 0 };
    UInt8 reserved[128] {};
};
#pragma pack(pop)

static_assert(sizeof(tSittingDirectoryStruct) == 348);
static_assert(offsetof(tSittingDirectoryStruct, mainDirID) == 8
              && offsetof(tSittingDirectoryStruct, mainImagesFolder) == 12
              && offsetof(tSittingDirectoryStruct, specialImagesFolder) == 114
              && offsetof(tSittingDirectoryStruct, createMainFolder) == 216
              && offsetof(tSittingDirectoryStruct, reserved) == 220);

// The live record; never null.
tSittingDirectoryStruct* getMySittingDirectoryPrefs();
// Both folders unset (-9999), both switches on; false for a null record.
bool setMySittingDirectoryPrefToFactoryDefaults(tSittingDirectoryStruct* prefs);
// Changes nothing.
void validateSittingDirectoryPrefs(tSittingDirectoryStruct* prefs);
// Host order to big-endian (and back: the swap is its own inverse) when
// `flag` is set.
void swapFromHost_MySittingDirectoryStruct(tSittingDirectoryStruct& prefs, bool flag);
// "mainImagesFolder" and "specialImagesFolder" (each folder's path, or ""
// when it does not resolve), "createMainFolder", "createSpecialFolder"; a
// null value for a null record.
PlistValue myConvertSittingDirectoryPrefs(const tSittingDirectoryStruct* prefs);

// The writer object of "sittingFoldersPref", on the live record. Errors of
// the stream go on to the caller.
class TSittingDirectoryPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteSittingDirectoryPref(bool synchronize);
void myReadSittingDirectoryPref();

// Registers the group with the preference store (part of
// RegisterSittingPreferenceGroups).
void RegisterSittingDirectoryPreferenceGroup();
