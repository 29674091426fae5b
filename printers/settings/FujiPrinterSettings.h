#pragma once
// The driver settings of the Fuji printers: twelve value records and two
// switches per model (value record 10 is the number of copies).
//
//   Pictrography 3000  type 12   "FujiPG3000Prefs"
//   Pictrography 4000  type 13   "FujiPG4000Prefs"
//   NC600              type 19   "FujiNC600Prefs"
//   Pictrography 3500  type 20   "FujiPG3500Prefs"
//
// Any other printer type stands for the Pictrography 3000's record.

#include "printers/settings/SonyPrinterSettings.h"

extern myFujiColorAdjustInfo gCurPictrography3000ColorAdjSettings;
extern myFujiColorAdjustInfo gCurPictrography4000ColorAdjSettings;
extern myFujiColorAdjustInfo gCurFujiNC600ColorAdjSettings;
extern myFujiColorAdjustInfo gCurPictrography3500ColorAdjSettings;

myFujiColorAdjustInfo* getMyFujiPrinterPrefs(short printerType);

// Each clears the record and writes `version` 4098 and the model's value
// records; all but the first also `useSettings` 1 and the model's printer
// type. False for null.
bool initializePictrographySettingToFactory(myFujiColorAdjustInfo* record);
bool initializePictrography3000SettingToFactory(myFujiColorAdjustInfo* record);
bool initializePictrography3500SettingToFactory(myFujiColorAdjustInfo* record);
bool initializePictrography4000SettingToFactory(myFujiColorAdjustInfo* record);
bool initializeFujiNC600SettingToFactory(myFujiColorAdjustInfo* record);

// The stream form is the record's own layout (282 bytes): version,
// useSettings, printerType, the twelve value records, the two switches and
// the 128 reserved bytes.
class TFujiPrinterPrefObject : public TUpdColorAdjustInfoObject {
public:
    using MStreamable_AC::ReadFrom;
    using MStreamable_AC::WriteTo;
    MStreamable_AC* Clone() const override { return new TFujiPrinterPrefObject(*this); }
    void WriteTo(CStream_AC* stream, short printerType) const;
    void ReadFrom(CStream_AC* stream, short printerType);
};
