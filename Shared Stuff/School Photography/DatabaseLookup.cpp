#include "Shared Stuff/School Photography/DatabaseLookup.h"

bool gDoNewSearchByTime = false;
unsigned long gBegDateRef = 0;
unsigned long gEndDateRef = 0;
bool gIsSpecialDbMode = false;

bool findStringAndReturnRecordNew(tRecordStruct*, const CStr255_AC&)
{
    // The database window (and its record list) does not exist: not found.
    return false;
}
