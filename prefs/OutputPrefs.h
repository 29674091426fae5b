#pragma once
// The output preferences: how images are written when the operator saves or
// converts them (the JPEG quality, the save-as types offered when all or
// marked images are saved, when one image is saved under a new name and when
// a printed composition is saved to a file, the size and crop switch of
// conversions). One preference group, stored under "outputFilesPref" as a
// little-endian stream and in the legacy preference file as 'Pref' 5004
// with its 16-bit fields big-endian.
//
// Save-as types: 1 the file is copied unchanged, 2 TIFF, 3 JPEG, 4 PICT,
// 5 raw RGB, 6 TIFF from the own writer, 7 TARGA, 8 Photoshop, 9 PNG, 10 JPEG
// through the exporter only. The save dialogs store the operator's choice as
// the current save-as type; the save paths and the print-to-file path read it.

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include "foundation/FileDialogs.h" // setCurrentSaveAsType, getCurrentSaveAsType

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tOutputPrefStruct {
    SInt16 outputType { 5 };
    SInt16 showQualityDLOGIfSavingAsJPEG { 1 };
    SInt16 jpegImageQuality { 75 }; // 1 to 100
    SInt16 fileType { 1 };
    Point saveFileSize { 512, 768 }; // v, h: the size conversions crop to
    SInt16 doCropImage { 0 };
    SInt16 showDialogBeforeConverting { 0 };
    SInt16 fileTypeForSaveAllTo { 1 };
    SInt16 fileTypeForSaveAs { 1 };
    SInt16 fileTypeForSaveCompositionAs { 3 };
    UInt8 reserved[128] {};
};
#pragma pack(pop)
static_assert(sizeof(tOutputPrefStruct) == 150);
static_assert(offsetof(tOutputPrefStruct, saveFileSize) == 8);
static_assert(offsetof(tOutputPrefStruct, doCropImage) == 12);
static_assert(offsetof(tOutputPrefStruct, fileTypeForSaveCompositionAs) == 20);
static_assert(offsetof(tOutputPrefStruct, reserved) == 22);

extern tOutputPrefStruct gOutputPrefs;

tOutputPrefStruct* getMyOutputPrefs();
// False for a null record; else every byte zeroed and the factory values set.
bool setMyOutputPrefToFactoryDefaults(tOutputPrefStruct* prefs);
// A quality of 0 or below becomes 75; a save-all or save-as type outside 1 to
// 10 becomes 1, a composition type outside 2 to 10 becomes 3.
void validateOutputPrefs(tOutputPrefStruct* prefs);

// File to host and host to file (big-endian stored form) when `flag` is set:
// the eleven 16-bit fields; the reserved bytes are not touched.
void swap_MyOutputPrefStruct(tOutputPrefStruct& prefs, bool flag);
void swapFromHost_MyOutputPrefStruct(tOutputPrefStruct& prefs, bool flag);

// The fields as numbers under their names ("saveFileSize" a dictionary of
// "h" and "v"); a null value for a null record.
PlistValue myConvertOutputPrefs(tOutputPrefStruct* prefs);

// The writer object of "outputFilesPref": the eleven 16-bit fields of the
// global record (the size h before v), then the reserved bytes as they are.
class TOutputPrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

// The store's writer and reader of the group.
void myWriteOutputFilePref(bool synchronize);
void myReadOutputFilePref();

// Registers the group with the preference store.
void RegisterOutputPreferenceGroups();

// The save-as type of the save dialog (1 at start): setCurrentSaveAsType
// and getCurrentSaveAsType, kept with the dialogs (foundation/FileDialogs.h).

// The file-name extension of a save-as type (".TIF", ".JPG" ...; "" for 1,
// 10 and unknown types).
CStr255_AC getExtensionStringForSaveAsType(short type);
