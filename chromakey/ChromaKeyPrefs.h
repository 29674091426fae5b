#pragma once
// The chroma-key (one-up) preference group: how a picture is placed into a
// chroma-key template, which template and template folder are current, how
// the chroma-key preview is drawn, and the switches of the chroma-key
// windows, among them the two that gate the per-image chroma-key and colour
// records. One process-wide record, stored under "chromaKeyModePref"
// (TChromaKeyModePrefs), kept in host order as 'Pref' 5044 of the legacy
// preference file and exported under "chromaKeyPrefs".

#include "prefs/myImageColorAdjustInfo.h"

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tNewOneUpPrefStruct {
    SInt16 matchOrientation { 0 };
    SInt16 rotation { 0 };     // used when orientations differ: 1 or 2
    SInt16 resizeMode { 0 };   // item of the resize pop-up
    TemplatePascalStr<32> templateFile;
    TemplatePascalStr<64> defaultFolder;
    Point defaultOffset { 0, 0 };
    SInt16 defaultZoom { 0 };
    SInt16 autoLoadImageProperties { 0 }; // per-image chroma-key records are read and written
    SInt16 showWhatWhenZooming { 0 };
    SInt16 dpiForCKPreview { 0 };
    TemplatePascalStr<32> templateFileForPreview;
    myImageColorAdjustInfo defaultColorSettings;
    SInt16 closeCKWindowOnDoubleClick { 0 };
    SInt16 autoRotateCKTemplate { 0 };
    SInt16 enableNewColorAdjust { 0 };    // per-image colour records are read and written
    SInt16 readOnlyAtStartup { 0 };
    SInt16 autoLoadImages { 0 };
    SInt16 readAndSaveJunkMask { 0 };

    tNewOneUpPrefStruct() = default;
    tNewOneUpPrefStruct(const tNewOneUpPrefStruct&) = default;
    tNewOneUpPrefStruct& operator=(const tNewOneUpPrefStruct&) = default;
};
#pragma pack(pop)

static_assert(sizeof(tNewOneUpPrefStruct) == 170);
static_assert(offsetof(tNewOneUpPrefStruct, defaultFolder) == 38
              && offsetof(tNewOneUpPrefStruct, defaultOffset) == 102
              && offsetof(tNewOneUpPrefStruct, templateFileForPreview) == 114
              && offsetof(tNewOneUpPrefStruct, defaultColorSettings) == 146
              && offsetof(tNewOneUpPrefStruct, closeCKWindowOnDoubleClick) == 158);

// The process-wide record.
tNewOneUpPrefStruct* getMyNewOneUpPrefs();
// Makes `folder` the default chroma-key folder (defaultFolder, cut to 63
// characters): the category whose templates the preview shows first and in
// which a template named without a folder is looked for.
void setCKDefaultFolder(const CStr255_AC& folder);

// Clears the record and sets the factory values; false for a null record.
bool setMyNewOneUpPrefToFactoryDefaults(tNewOneUpPrefStruct* prefs);
// A negative showWhatWhenZooming becomes 0, a dpiForCKPreview of 0 becomes
// 72, a readOnlyAtStartup other than 0 or 1 becomes 0, and the new colour
// adjustment is switched on.
void validatetMyNewOneUpPrefs(tNewOneUpPrefStruct* prefs);

// The export dictionary; a null value for a null record.
PlistValue myConvertChromaKeyPrefs(const tNewOneUpPrefStruct* prefs);

// The writer object of "chromaKeyModePref", on the process-wide record.
// ReadFrom clears the record first; a stream that ends early, or a string
// longer than its field, ends the reading and the rest stays zero.
class TChromaKeyModePrefs : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWriteChromaKeyPrefs(bool synchronize);
void myReadChromaKeyPrefs();

// Registers the chroma-key subsystem's groups with the preference store.
void RegisterChromaKeyPreferenceGroups();
