#pragma once
// The two preference groups of the sepia treatments: the sepia tone (the
// tint of the plain sepia rendering) and the old-time photo (the tint of its
// sepia layer and the opacity of that layer over the colour image). Only the
// tint's red, green and blue reach the sepia curves (-99 ... 99); dark, light
// and gamma are kept. Stored under "sepiaTonePref" and "oldTimeColorPref" as
// little-endian 16-bit integers followed by the 128 reserved bytes, which are
// written but never read back.

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"
#include "prefs/myImageColorAdjustInfo.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tSepiatonePrefs {
    myImageColorAdjustInfo colorAdjustInfo;
    UInt8 reserved[128] {};
};

struct tOldTimePhotoPrefs {
    myImageColorAdjustInfo colorAdjustInfo;
    SInt16 opacityValue { 0 }; // percent of the sepia layer over the colour image
    UInt8 reserved[128] {};
};
#pragma pack(pop)
static_assert(sizeof(tSepiatonePrefs) == 140 && offsetof(tSepiatonePrefs, reserved) == 12);
static_assert(sizeof(tOldTimePhotoPrefs) == 142 && offsetof(tOldTimePhotoPrefs, opacityValue) == 12
              && offsetof(tOldTimePhotoPrefs, reserved) == 14);

extern tSepiatonePrefs gSepiatonePrefs;
extern tOldTimePhotoPrefs gOldTimePhotoPrefs;

tSepiatonePrefs* getMySepiatonePrefs();
tOldTimePhotoPrefs* getMyOldTimePhotoPrefs();

// All bytes zero, then the tint 43, -9, -31 (and the opacity 20); false for
// a null record.
bool setMySepiatonePrefToFactoryDefaults(tSepiatonePrefs* prefs);
bool setMyOldTimePhotoPrefToFactoryDefaults(tOldTimePhotoPrefs* prefs);
// True when there is a record.
bool validateMySepiatonePref(tSepiatonePrefs* prefs);

// The six values of a colour record in a file (big-endian): host to file and
// file to host when `flag` is set.
void swapFromHost_ImageColorAdjustInfo(myImageColorAdjustInfo& info, bool flag);
void swapMyImageColorAdjustInfo(myImageColorAdjustInfo& info, bool flag);

// For the readable dump: "colorAdjustInfo" (and "opacityValue"); a null value
// for a null record.
PlistValue myConvertSepiatonePrefs(tSepiatonePrefs* prefs);
PlistValue myConvertOldTimePhotoPrefs(tOldTimePhotoPrefs* prefs);

// The writer objects of the two keys, on the global records.
class TSepiatoneObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

class TOldTimeColorObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

// The store's writer and reader of each key (a short block raises
// CMacException_AC(paramErr)).
void myWriteSepiaTonePrefs(bool synchronize);
void myReadSepiaTonePref();
void myWriteOldTimeColorPrefs(bool synchronize);
void myReadOldTimeColorPref();

// Registers both groups with the preference store.
void RegisterSepiaPreferenceGroups();
