#pragma once
// The driver settings of the Kodak printers: the switches of the 86xx
// family (XLS8600, DS8650, DS8657: printer types 5, 6, 7), which are not
// stored and start every run from their factory values, and four colour
// records of the Sony layout, stored through the Sony stream object:
//
//   86xx family  types 5-7  "Kodak 86xx Prefs"     8500  type 29  "Kodak 8500 Prefs"
//   6800         type 24    "Kodak 6800 Prefs"     9810  type 33  "Kodak 9810 Prefs"

#include "printers/settings/PrinterSettingsRecords.h"

extern KodakSettings gKodakSettings;
extern myUpdColorAdjustInfo2 gKodak86xxSettings;
extern myUpdColorAdjustInfo2 gKodak6800Settings;
extern myUpdColorAdjustInfo2 gKodak8500Settings;
extern myUpdColorAdjustInfo2 gKodak9810Settings;

KodakSettings* getMyKodakPrinterPrefs();
myUpdColorAdjustInfo2* getMyKodak86xxPrinterPrefs();
myUpdColorAdjustInfo2* getMyKodak6800PrinterPrefs();
myUpdColorAdjustInfo2* getMyKodak8500PrinterPrefs();
myUpdColorAdjustInfo2* getMyKodak9810PrinterPrefs();

// Sets rotate, laminate, reserved8 and reserved20 to 0, copies to 1 and
// sharpness to 3 (the other reserved fields keep their contents), then
// resets the 86xx colour record. False for null.
bool setMyKodakPrinterPrefToFactoryDefaults(KodakSettings* record);
// Clears the colour record and sets the copies value (record 9) to 1; every
// range stays 0. False for null.
bool setMyKodak86xxPrinterPrefToFactoryDefaults(myUpdColorAdjustInfo2* record);
