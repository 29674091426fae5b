#pragma once
// The print-count preference group: whether the print count window opens
// at start-up and when the application quits, and the period of days that
// the window last totalled. One global record, stored under
// "printCountPref" (the two switches, the two date-times, the reserved
// bytes; the reserved bytes are written but never read back) and exported
// as "printCountPrefs". Main thread only.

#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)
struct tPrintCountPrefs {
    SInt16 showPrintCountAtStartup { 0 };    // 1: the print count window opens at start-up
    SInt16 showPrintCountWhenQuitting { 0 }; // 1: the print count window opens when quitting
    SInt64 firstRangeDate { 0 };             // first and last day of the totalled period
    SInt64 lastRangeDate { 0 };              // (date-times, seconds since 1904)
    UInt8 reserved[112] {};
};
#pragma pack(pop)
static_assert(sizeof(tPrintCountPrefs) == 132);
static_assert(offsetof(tPrintCountPrefs, firstRangeDate) == 4 && offsetof(tPrintCountPrefs, lastRangeDate) == 12);
static_assert(offsetof(tPrintCountPrefs, reserved) == 20);

// The global record (never null).
tPrintCountPrefs* getMyPrintCountPrefs();
// All 132 bytes zero. 0 for a null record, else 1.
short setMyPrintCountPrefToFactoryDefaults(tPrintCountPrefs* prefs);
// True for any record that exists.
bool validateMyPrintCountPref(tPrintCountPrefs* prefs);
// The legacy file's byte order of the two switches (file to host, host to
// file); the date-times and the reserved bytes are not touched.
void swap_MyPrintCountPrefStruct(tPrintCountPrefs& prefs, bool swap);
void swapFromHost_MyPrintCountPrefStruct(tPrintCountPrefs& prefs, bool swap);
// "showPrintCountAtStartup" and "showPrintCountWhenQuitting"; a null value
// for null.
PlistValue myConvertPrintCountPrefsToDictionary(const tPrintCountPrefs* prefs);

void myWritePrintCountPref(bool synchronize);
void myReadPrintCountPref();

// Tells the preference store about the group (the orders' registration
// calls it).
void RegisterPrintCountPreferenceGroup();
