#pragma once
// Lookups of a customer's record in the student database by the customer id
// of a file name, and the search state the customer-order window sets for
// the image filter of school sittings.

#include "base/CStr255_AC.h"

// One customer record: 41 length-prefixed strings, field 0 first.
struct tRecordStruct {
    Str255 field[41];
};
static_assert(sizeof(tRecordStruct) == 41 * 256);

// Copies the record of the file name's customer into `out`. The records live
// in the database window's list; without that window nothing is found
// (false, `out` unchanged).
bool findStringAndReturnRecordNew(tRecordStruct* out, const CStr255_AC& fileName);

// Set by the customer-order window: a search by capture time between the two
// dates (Mac seconds, both ends included).
extern bool gDoNewSearchByTime;
extern unsigned long gBegDateRef;
extern unsigned long gEndDateRef;
// The special database mode of school sittings.
extern bool gIsSpecialDbMode;
