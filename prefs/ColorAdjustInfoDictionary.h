#pragma once
// The six classic colour values as a dictionary of numbers, for the readable
// preference dump and the records that carry them.

#include "prefs/myImageColorAdjustInfo.h"

class PlistValue;

// "red", "green", "blue", "dark", "light", "gamma" as integers; a null value
// for a null record.
PlistValue createDictionaryFromImageColorAdjustInfo(const myImageColorAdjustInfo* info);
