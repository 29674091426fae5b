/*
 * Holds the shared Kodak records and hands out their addresses, so callers work on the one live
 * object and not on a copy. The factory resets change these records in memory and do no storing of
 * their own.
 */
#include "printers/settings/KodakPrinterSettings.h"

#include <cstring>

KodakSettings gKodakSettings;
myUpdColorAdjustInfo2 gKodak86xxSettings;
myUpdColorAdjustInfo2 gKodak6800Settings;
myUpdColorAdjustInfo2 gKodak8500Settings;
myUpdColorAdjustInfo2 gKodak9810Settings;

KodakSettings* getMyKodakPrinterPrefs() { return &gKodakSettings; }
myUpdColorAdjustInfo2* getMyKodak86xxPrinterPrefs() { return &gKodak86xxSettings; }
myUpdColorAdjustInfo2* getMyKodak6800PrinterPrefs() { return &gKodak6800Settings; }
myUpdColorAdjustInfo2* getMyKodak8500PrinterPrefs() { return &gKodak8500Settings; }
myUpdColorAdjustInfo2* getMyKodak9810PrinterPrefs() { return &gKodak9810Settings; }

bool setMyKodakPrinterPrefToFactoryDefaults(KodakSettings* record)
{
    if (!record)
        return false;
    record->rotate = 0;
    record->laminate = 0;
    record->copies = 1;
    record->reserved8 = 0;
    record->sharpness = 3;
    record->reserved20 = 0;
    // The global 86xx colour record is reset even when the switches passed in are a caller's own
    // copy. Its address is never null, so the answer needs no check.
    setMyKodak86xxPrinterPrefToFactoryDefaults(&gKodak86xxSettings);
    return true;
}

bool setMyKodak86xxPrinterPrefToFactoryDefaults(myUpdColorAdjustInfo2* record)
{
    if (!record)
        return false;
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->printQty.curVal = 1;
    return true;
}
