#pragma once
// The internet-upload preference group: the folder that images for upload
// are collected in, whether they go there as they are or as resized JPEG
// copies, and the studio's location id (also used in file and folder
// names). The store keeps it in memory and in the legacy preference file
// ('Pref' 5029, the record's bytes as they lie); it has no user-defaults key.

#include "foundation/FileIdentity.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

#pragma pack(push, 2)
struct tInternetUploadPrefs {
    tFolderFSSpec uploadFolder;
    UInt8 spareByte1 { 0 };
    UInt8 padding1 { 0 };
    CStr31_AC uploadText1;
    CStr31_AC uploadAccount;
    CStr31_AC locationIDString;
    SInt16 locationID { 0 };
    UInt8 resizeForUpload { 0 };
    UInt8 padding2 { 0 };
    Point uploadImageSize { 0, 0 };
    UInt8 emailEntryMode { 0 };
    UInt8 padding3 { 0 };
    SInt16 spareShort1 { 0 };
    UInt8 reserved[752] {};
};
#pragma pack(pop)

static_assert(sizeof(tInternetUploadPrefs) == 1224);
static_assert(offsetof(tInternetUploadPrefs, spareByte1) == 362 && offsetof(tInternetUploadPrefs, uploadText1) == 364
              && offsetof(tInternetUploadPrefs, locationIDString) == 428
              && offsetof(tInternetUploadPrefs, locationID) == 460
              && offsetof(tInternetUploadPrefs, uploadImageSize) == 464
              && offsetof(tInternetUploadPrefs, emailEntryMode) == 468
              && offsetof(tInternetUploadPrefs, reserved) == 472);

// The live record; never null.
tInternetUploadPrefs* getMyInternetUploadPrefs();
// Clears all 1224 bytes and sets the factory values (location 9999, folder
// unset with alias 4500); false for a null record.
bool setMyInternetUploadPrefToFactoryDefaults(tInternetUploadPrefs* prefs);
// A location id of 0 becomes 9999 (and its text "9999").
void validateInternetUploadPrefs(tInternetUploadPrefs* prefs);
// The location id as "L%04i" with the flag, else "%04i".
CStr31_AC getLocationIDString(bool withPrefix);

// Registers the group with the preference store.
void RegisterInternetUploadPreferenceGroups();
