#pragma once
// The driver settings of the Shinko, Noritsu and Olmec printers, each built
// on the colour adjustment (value records 0-4, 6 and 9 are edited).
//
//   Shinko CHC-S1245  type 15  "Shinko 1245 Prefs"
//   Shinko CHC-S9045  type 16  "Shinko 9045 Prefs"
//   Shinko CHC-S2145  type 40  "Shinko 2145 Prefs"
//   Noritsu           type 30  "NoritsuNetOrderPrefs"
//   Olmec OP800       type 38  "OlmecOP800Prefs"
//
// The Olmec record starts every run as zero bytes; its factory values are
// only for its panel's factory button.

#include "printers/settings/SonyPrinterSettings.h"

extern tShinkoPrinterSettings gShinko1245Settings;
extern tShinkoPrinterSettings gShinko9045Settings;
extern tShinkoPrinterSettings gShinko2145Settings;
extern tNoritsuPrinterSettings gNoritsuSettings;
extern tOlmecOP800PrinterSettings gOlmecOP800Settings;

tShinkoPrinterSettings* getMyShinko1245PrinterPrefs();
tShinkoPrinterSettings* getMyShinko9045PrinterPrefs();
tShinkoPrinterSettings* getMyShinko2145PrinterPrefs();
// The record of a printer type, as the stream object chooses it (the
// CHC-S1245's for any type but 16 and 40).
tShinkoPrinterSettings* getMyShinkoPrinterPrefsForType(short printerType);
tNoritsuPrinterSettings* getMyNoritsuPrinterPrefs();
tOlmecOP800PrinterSettings* getMyOlmecOP800PrinterPrefs();

// Each clears the record and sets its factory values (Shinko: print mode 1,
// the values of records 7 and 9 1; Noritsu and Olmec: the value of record
// 9 1). False for null.
bool setMyShinkoPrinterPrefToFactoryDefaults(tShinkoPrinterSettings* record);
bool setMyNoritsuPrinterPrefToFactoryDefaults(tNoritsuPrinterSettings* record);
bool setMyOlmecOP800PrinterPrefToFactoryDefaults(tOlmecOP800PrinterSettings* record);

// A print mode outside 1-2 becomes 1.
void validateMyShinkoPrinterPrefs(tShinkoPrinterSettings* record);
// The Noritsu record has nothing to correct.
void validateMyNoritsuPrinterPrefs(tNoritsuPrinterSettings* record);

// The two groups in the preference store ("NoritsuNetOrderPrefs",
// "OlmecOP800Prefs"); a short stored block raises paramErr.
void myWriteNoritsuPrinterPref(bool synchronize);
void myReadNoritsuPrinterPref();
void myWriteOlmecOP800PrinterPref(bool synchronize);
void myReadOlmecOP800PrinterPref();

// Nine 16-bit numbers (18 bytes): printMode, the values of records 0-4, 6
// and 9, matte; written as their low 16 bits and read back sign-extended.
// Ranges, the other records and the reserved bytes are not streamed.
class TShinkoPrinterPrefObj : public MStreamable_AC {
public:
    MStreamable_AC* Clone() const override { return new TShinkoPrinterPrefObj(*this); }
    void WriteDataTo(CStream_AC* stream, short printerType) const;
    void ReadDataFrom(CStream_AC* stream, short printerType);
};

// The colour adjustment in its stream form, then the 512 reserved bytes
// (634 bytes).
class TNoritsuPrinterPrefObject : public TUpdColorAdjustInfoObject {
public:
    MStreamable_AC* Clone() const override { return new TNoritsuPrinterPrefObject(*this); }
    void WriteTo(CStream_AC* stream) const override;
    void ReadFrom(CStream_AC* stream) override;
};

class TOlmecOP800PrinterPrefObject : public TUpdColorAdjustInfoObject {
public:
    MStreamable_AC* Clone() const override { return new TOlmecOP800PrinterPrefObject(*this); }
    void WriteTo(CStream_AC* stream) const override;
    void ReadFrom(CStream_AC* stream) override;
};
