#pragma once
// The colour settings of the Sony printers (one myUpdColorAdjustInfo2 per
// model, kept for the whole run and stored by the preference store), their
// factory values, their stream form and their dictionary form for the
// readable preference dump; and the stream object of the embedded colour
// adjustment that the Fuji, Mitsubishi, Noritsu and Olmec objects build on.
//
//   type 1, 10  8800        "Sony 8800 Prefs"     type 21  UP-DR100  "Sony UPDR100 Prefs"
//   type 2      5500        "Sony 5500 Prefs"     type 37  UP-CX1    "Sony CX1 Prefs"
//   type 3      1500        not stored            type 39  UP-CR10L  "Sony CR10 Prefs"
//   type 9      UP-DR150    "Sony UPDR150 Prefs"  type 41  UP-GR700  "Sony UPGR700 Prefs"
//   type 18     UP-D50      "Sony D50 Prefs"      type 42  UP-DR200  "Sony UPDR200 Prefs"
//
// The 1500, UP-DR200, UP-CX1, UP-CR10L and UP-GR700 have no factory values:
// they stay zero until a stored stream fills them.

#include "printers/settings/PrinterSettingsRecords.h"

#include "base/MStreamable_AC.h"

class CStream_AC;
class PlistValue;

extern myUpdColorAdjustInfo2 gCurUpd8800ColorAdjSettings;
extern myUpdColorAdjustInfo2 gCurUpd5500ColorAdjSettings;
extern myUpdColorAdjustInfo2 gCurUpd1500ColorAdjSettings;
extern myUpdColorAdjustInfo2 gCurUpdR150ColorAdjSettings;
extern myUpdColorAdjustInfo2 gCurUpd50ColorAdjSettings;
extern myUpdColorAdjustInfo2 gCurUpdR100ColorAdjSettings;
extern myUpdColorAdjustInfo2 gCurUPCX1ColorAdjSettings;
extern myUpdColorAdjustInfo2 gCurUPCR10LColorAdjSettings;
extern myUpdColorAdjustInfo2 gCurUPGR700ColorAdjSettings;
extern myUpdColorAdjustInfo2 gCurUpdR200ColorAdjSettings;

// The records of printer types 1 and 10, 2, 3, 18 and 21; nullptr for any
// other type (the UP-DR150's included).
myUpdColorAdjustInfo2* getMyUpdColorAdjustInfoPtr(short printerType);

// The colour record of every Sony model: types 1 and 10, 2, 3, 9, 18, 21,
// 37, 39, 41 and 42; nullptr for any other type.
myUpdColorAdjustInfo2* sonyColorRecordOfType(short printerType);

// Factory values of the value records, the lamination item and (D50 and
// UP-DR100) `useThisSetting`. They do not clear the record: `version` and
// everything from the colour factors on keep their bytes. False for null.
bool initializeUpd5500SettingToFactory(myUpdColorAdjustInfo2* record);
bool initializeUpd8800SettingToFactory(myUpdColorAdjustInfo2* record);
bool initializeUpd50SettingToFactory(myUpdColorAdjustInfo2* record);
bool initializeUpdR100SettingToFactory(myUpdColorAdjustInfo2* record);

// The ten colour factors of a Core Image colour block as 32-bit floats, in
// record order (the reserved bytes after them are the caller's business).
void WriteCocoaColorFactors(CStream_AC* stream, const myCocoaImageColorAdjustInfo& info);
void ReadCocoaColorFactors(CStream_AC* stream, myCocoaImageColorAdjustInfo& info);

// Streams the value records and the embedded colour adjustment (122 bytes:
// ten value records of three 32-bit integers, then the 16-bit item).
class TUpdColorAdjustInfoObject : public MStreamable_AC {
public:
    TUpdColorAdjustInfoObject() = default;
    TUpdColorAdjustInfoObject(const TUpdColorAdjustInfoObject&) = default;
    ~TUpdColorAdjustInfoObject() override = default;
    MStreamable_AC* Clone() const override { return new TUpdColorAdjustInfoObject(*this); }

    static void WriteValueRec(CStream_AC* stream, const myValueRec& value);
    static void ReadValueRec(CStream_AC* stream, myValueRec& value);
    static void WriteToUpdColorAdjustInfo(CStream_AC* stream, const myUpdColorAdjustInfo& info);
    static void ReadFromUpdColorAdjustInfo(CStream_AC* stream, myUpdColorAdjustInfo& info);
};

// Streams one myUpdColorAdjustInfo2 (1224 bytes): version, useThisSetting,
// the ten value records, the lamination item, the ten colour factors, the
// 1008 reserved bytes of the colour block and the 50 at the end. Reading
// starts from a zero record with neutral colour factors; a stream that ends
// early (an older, shorter record) keeps what was read and leaves the six
// factors saturation, contrast, red, green, blue and gamma at 1.0.
class TUpdColorAdjustObject : public MStreamable_AC {
public:
    using MStreamable_AC::ReadFrom;
    using MStreamable_AC::WriteTo;
    MStreamable_AC* Clone() const override { return new TUpdColorAdjustObject(*this); }

    void WriteTo(CStream_AC* stream, const myUpdColorAdjustInfo2* record) const;
    void ReadFrom(CStream_AC* stream, myUpdColorAdjustInfo2* record);
    static void WriteValueRec(CStream_AC* stream, const myValueRec& value);
    static void ReadValueRec(CStream_AC* stream, myValueRec& value);
};

// The readable dump: one dictionary per Sony record under "sonyD50",
// "sony8800", "sony5500", "sony1500", "sonyUPDR100", "sonyUPDR150",
// "sonyUPDR200", "sonyCX1", "sonyCR10L", "sonyUPDGR700", in that order.
PlistValue myConvertSonyPrinters();
PlistValue myConvertUpdColorAdjust(const myUpdColorAdjustInfo2* record);
// "curVal", "minVal", "maxVal", each the low 16 bits of the value, signed.
PlistValue myConvertUpdColorAdjustValueRect(const myValueRec* value);
PlistValue myConvertCocoaImageColorAdjust(const myCocoaImageColorAdjustInfo* info);
