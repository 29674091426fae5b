#pragma once
// The preview-images preference group: what the main window's preview
// button does and the order in which a sitting's images are listed. One
// global record, read and written in place (main thread). Stored under
// "previewImagesPref" as two little-endian 16-bit values and the 126
// reserved bytes (130 bytes); the legacy resource file keeps the raw record
// as 'Pref' 5042, unswapped.

#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tPreviewImagePrefStruct {
    // 1 new preview images (Option key asked), 2 the same told true,
    // 4 the preview window without images, 5 the same with the setting
    // folder, 6 print all orders; a stored 3 is read as 1.
    SInt16 previewImagesChoice;
    SInt16 sortMethod; // 1 by name, 2 by date and time
    UInt8 reserved[126];
};
#pragma pack(pop)
static_assert(sizeof(tPreviewImagePrefStruct) == 130 && offsetof(tPreviewImagePrefStruct, reserved) == 4);

extern tPreviewImagePrefStruct gPreviewImageSettings;

tPreviewImagePrefStruct* getMyPreviewImagePrefs();
// Clears the record and sets both values to 1; false for a null record.
bool setMyPreviewImagePrefToFactoryDefaults(tPreviewImagePrefStruct* prefs);
// previewImagesChoice 3 becomes 1; a sortMethod outside 1..2 becomes 1.
// False for a null record.
bool validateMyPreviewImagePrefs(tPreviewImagePrefStruct* prefs);
// "previewImagesChoice" and "sortMethod" as integers; a null value for a
// null record.
PlistValue myConvertPreviewImagesPrefs(const tPreviewImagePrefStruct* prefs);

// The store's writer and reader of "previewImagesPref". A block shorter than
// 130 bytes raises CMacException_AC(paramErr) and changes nothing.
void myWritePreviewImagePref(bool synchronize);
void myReadPreviewImagePref();

// The group's items on the global record, for the store: written as stored;
// read completely before any field is set.
void WritePreviewImagePrefItems(CStream_AC* stream);
void ReadPreviewImagePrefItems(CStream_AC* stream);

// Registers this group and the preview window's with the preference store.
void RegisterPreviewPreferenceGroups();
