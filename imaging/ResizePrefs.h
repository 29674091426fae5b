#pragma once
// The resize preference group: the resampling method used when shrinking
// and the one used when enlarging (codes of Resampler.h: 1 nearest, 2 box
// average or linear, 3 Lanczos-2, 4 Lanczos-3). Code that scales an image
// passes the upsizing method when the target is wider or higher than the
// source, the downsizing method otherwise. Stored under "resizePrefs" as two
// little-endian 16-bit integers.

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tResizePrefStruct {
    UInt16 resizeType4DownSizing { 2 };
    UInt16 resizeType4UpSizing { 2 };
};
#pragma pack(pop)
static_assert(sizeof(tResizePrefStruct) == 4);
static_assert(offsetof(tResizePrefStruct, resizeType4UpSizing) == 2);

extern tResizePrefStruct gResizeSettings;

tResizePrefStruct* getMyResizePrefs();
// Both methods 2; false (and nothing done) for a null record.
bool setMyResizePrefToFactoryDefaults(tResizePrefStruct* prefs);
// Every value is accepted.
void validateResizePrefs(tResizePrefStruct* prefs);

// File to host and host to file (big-endian stored form) when `flag` is set.
void swap_MyResizePrefStruct(tResizePrefStruct& prefs, bool flag);
void swapFromHost_MyResizePrefStruct(tResizePrefStruct& prefs, bool flag);

// "resizeType4DownSizing" and "resizeType4UpSizing" as numbers; a null value
// for a null record.
PlistValue myConvertResizeImagesPrefs(tResizePrefStruct* prefs);

// The writer object of "resizePrefs": the downsizing then the upsizing
// method of the global record, as 16-bit integers.
class TResizeObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

// The group's writer and reader of the store: the writer stores the record
// under "resizePrefs" (synchronising the user defaults when asked); the
// reader reads it back (a missing value leaves the record alone; a block
// shorter than 4 bytes raises CMacException_AC(paramErr)).
void myWriteResizePref(bool synchronize);
void myReadResizePref();

// Registers the group with the preference store.
void RegisterResizePreferenceGroups();
