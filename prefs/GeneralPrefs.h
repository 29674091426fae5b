#pragma once
// Three small preference groups of the store: the general group (kept only
// in memory and in the legacy preference file), the advanced group (never
// kept: it returns to its factory values at every reading of all
// preferences) and the image-selection group, which steers the window in
// which the operator picks images from a folder and is stored under
// "promptForImagesPref".

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tGeneralPrefs {
    UInt8 optimizeForSpeed { 0 }; // 1: radio 'spee' (speed), 0: 'memo' (memory)
    UInt8 filler { 0 };           // the legacy file keeps the record as two bytes
};
static_assert(sizeof(tGeneralPrefs) == 2);

struct tAdvancedPrefs {
    SInt16 layoutOrientation { 0 }; // 1 horizontal ('horz'), 2 vertical ('vert')
    UInt8 shstOption { 0 };         // check box 'shst'
    SInt16 xOffset { 0 };           // number field 'xoff'
    SInt16 yOffset { 0 };           // number field 'yoff'
};

struct tSelectImagePrefStruct {
    SInt16 layoutChoice { 0 };          // 1-5: layouts of 1, 3, 5, 7 or 9 images
    SInt16 searchInAllSubFolders { 0 }; // 1: the chosen folder and its subfolders
    SInt16 autoPreview { 0 };           // 1: preview after the selection
    SInt16 autoZoom { 0 };              // check box 'auzo'
    UInt8 reserved[128] {};             // stored and read back unchanged
};
static_assert(sizeof(tSelectImagePrefStruct) == 136);
static_assert(offsetof(tSelectImagePrefStruct, searchInAllSubFolders) == 2);
static_assert(offsetof(tSelectImagePrefStruct, autoPreview) == 4);
static_assert(offsetof(tSelectImagePrefStruct, autoZoom) == 6);
static_assert(offsetof(tSelectImagePrefStruct, reserved) == 8);
#pragma pack(pop)

tGeneralPrefs* getMyGeneralPrefs();
tAdvancedPrefs* getMyAdvancedPrefs();
tSelectImagePrefStruct* getMySelectImagePrefs();

// Factory values; false (and nothing done) for a null record. The
// image-selection function clears the whole record first.
bool setMyGeneralPrefToFactoryDefaults(tGeneralPrefs* prefs);
bool setMyAdvancedPrefToFactoryDefaults(tAdvancedPrefs* prefs);
bool setMySelectImagePrefToFactoryDefaults(tSelectImagePrefStruct* prefs);

// Every value of the general group is valid.
void validateGeneralPrefs(tGeneralPrefs* prefs);

// The image-selection group for the readable preference dump: its four
// named fields as numbers. A null value for a null record.
PlistValue myConvertPromptForImagesPrefs(tSelectImagePrefStruct* prefs);

// The writer object of "promptForImagesPref": four integers and the 128
// reserved bytes of the global record (136 bytes).
class TSelectImagePrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWritePromptForImagePref(bool synchronize);
void myReadPromptForImagePref();

// Registers the three groups with the store.
void RegisterGeneralPreferenceGroups();
