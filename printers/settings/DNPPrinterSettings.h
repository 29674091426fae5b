#pragma once
// The driver settings of the DNP printers: sharpness, resolution and
// lamination items and a Core Image colour block per model.
//
//   item  model   type  key
//   1     DS40    45    "DNP DS-40 Prefs"
//   2     DS80    46    "DNP DS-80 Prefs"
//   3     DS-RX1  48    "DNP DS-RX10 Prefs"
//   4     DS620   54    "DNP DS-620 Prefs"
//   5     DS820   55    "DNP DS-820 Prefs"
//   6     QW410   58    "DNP QW410 Prefs"
//
// Any other printer type stands for the DS40's record.

#include "printers/settings/PrinterSettingsRecords.h"

#include "base/MStreamable_AC.h"

class CStream_AC;
class PlistValue;

extern tDNPPrinterSettings gDNPDS40Settings;
extern tDNPPrinterSettings gDNPDS80Settings;
extern tDNPPrinterSettings gDNPDSRX1Settings;
extern tDNPPrinterSettings gDNPDS620Settings;
extern tDNPPrinterSettings gDNPDS820Settings;
extern tDNPPrinterSettings gDNPQW410Settings;

tDNPPrinterSettings* getMyDNPDS40PrinterPrefs();
tDNPPrinterSettings* getMyDNPDS80PrinterPrefs();
tDNPPrinterSettings* getMyDNPDSRX1PrinterPrefs();
tDNPPrinterSettings* getMyDNPDS620PrinterPrefs();
tDNPPrinterSettings* getMyDNPDS820PrinterPrefs();
tDNPPrinterSettings* getMyDNPQW410PrinterPrefs();
// The record of a printer type, as the stream object chooses it.
tDNPPrinterSettings* getMyDNPPrinterPrefsForType(short printerType);

// Clears the record, then items 1 and neutral colour factors. False for null.
bool setMyDNPPrinterPrefToFactoryDefaults(tDNPPrinterSettings* record);
// A resolution or lamination outside 1-2 becomes 1.
void validateMyDNPPrinterPrefs(tDNPPrinterSettings* record);

// The stream form (300 bytes): sharpness, resolution, the ten colour
// factors, lamination and the 254 reserved bytes; the colour block's own
// reserved bytes are not streamed.
class TDNPPrinterPrefObj : public MStreamable_AC {
public:
    MStreamable_AC* Clone() const override { return new TDNPPrinterPrefObj(*this); }
    void WriteDataTo(CStream_AC* stream, short printerType) const;
    void ReadDataFrom(CStream_AC* stream, short printerType);
};

// The readable dump: "sharpness", "resolution", "cocoaColor", "lamination";
// and the six models under "DNPDS40", "DNPDS620", "DNPDS80", "DNPDSRX1",
// "DNPDS820", "DNPQW410", in that order.
PlistValue myConvertDNPPrinterSettings(const tDNPPrinterSettings* record);
PlistValue myConvertDNPPrinters();
