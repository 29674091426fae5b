#pragma once
// The driver settings of the Mitsubishi printers. The panel and the factory
// sets know a model by its index (the item of the panel's model popup); the
// stream object and the job writer by its printer type:
//
//   index  model     type  set        index  model     type  set
//   1      9550      31    S1         7      3800      44    S5
//   2      3020DAU   36    S3         8      CP-D70DW  47    S1
//   3      3020      32    S3         9      CP-K60DW  53    S1
//   4      9000      11    S2         10     CP-D80D   56    S1, neutral colour
//   5      8000      23    S4         11     CP-D90D   57    S1, neutral colour
//   6      9800      43    S1
//
// Any other index or type stands for the 9000's record.

#include "printers/settings/SonyPrinterSettings.h"

extern tMitsubishiSettings gMitsubishi9000Settings;
extern tMitsubishiSettings gMitsubishiSettings; // 8000 series
extern tMitsubishiSettings gMitsubishi9550Settings;
extern tMitsubishiSettings gMitsubishi3020Settings;
extern tMitsubishiSettings gMitsubishi3020DAUSettings;
extern tMitsubishiSettings gMitsubishi9800Settings;
extern tMitsubishiSettings gMitsubishi3800Settings;
extern tMitsubishiSettings gMitsubishiCPD70DWSettings;
extern tMitsubishiSettings gMitsubishiCPK60DWSettings;
extern tMitsubishiSettings gMitsubishiCPD80DSettings;
extern tMitsubishiSettings gMitsubishiCPD90DSettings;

tMitsubishiSettings* getMyMitsubishiPrinterPrefs(short modelIndex);
// The model index of a printer type; 0 for a type that is no Mitsubishi model.
short getMitsubishiModelIndexFromPrinterType(short printerType);
// The record of a printer type, as the stream object chooses it.
tMitsubishiSettings* getMyMitsubishiPrinterPrefsForType(short printerType);

// Clears the record and applies the model's factory set (an index without
// one leaves it zero). False for null.
bool setMyMitsubishiPrinterPrefToFactoryDefaults(tMitsubishiSettings* record, short modelIndex);
// copies, printParam1, printParam0 at or below 0 become 1, lamination 2;
// the saturation, contrast, gamma, red, green and blue factors outside
// 0.5-1.5 become 1.0.
bool validateMyMitsubishiPrinterPrefs(tMitsubishiSettings* record);

// The stream form (9266 bytes): copies ... reserved12, reservedLongs as
// nine 16-bit values (read back sign-extended), reserved52, lamination, the
// colour adjustment, printParam1, mirror, printParam0, gamma, the ten
// colour factors and the 9060 reserved bytes. A stream that ends early
// keeps the fields read and leaves the others as they were.
class TMitsubishiPrinterPrefObj : public TUpdColorAdjustInfoObject {
public:
    MStreamable_AC* Clone() const override { return new TMitsubishiPrinterPrefObj(*this); }
    void WriteDataTo(CStream_AC* stream, short printerType) const;
    void ReadDataFrom(CStream_AC* stream, short printerType);
};
