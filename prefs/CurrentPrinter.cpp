/*
 * Keeps the application-wide current printer type, canvas numbers and per-type flags, and reads
 * and sets them without notifying other code.
 */
#include "prefs/CurrentPrinter.h"

#include <cstring>

short gPrinterType = kNoPrinterType;
short gCanvasNumber = 1;
short gCanvasSize = 1;
UInt8 gUsePrinter[kUsePrinterFlagCount] = {};
UInt8 gCanvasChanged[kLastPrinterTypeNumber + 1] = {};

short getMyPrinterType()
{
    return gPrinterType;
}

void setMyPrinterType(short type)
{
    gPrinterType = type;
}

short getCurrentCanvasNumber()
{
    return gCanvasNumber;
}

short setCurrentCanvasNumber(short index)
{
    gCanvasNumber = index;
    return index;
}

bool isCanvasChanged(short type)
{
    // The range test runs before the index: the array has 59 entries, so type 58 is the last that
    // fits and 0 reads false.
    return type >= kFirstPrinterType && type <= kLastPrinterTypeNumber && gCanvasChanged[type] != 0;
}

void setCanvasChanged(short type, bool changed)
{
    if (type >= kFirstPrinterType && type <= kLastPrinterTypeNumber)
        gCanvasChanged[type] = changed ? 1 : 0;
}

void clearAllCanvasChanged()
{
    std::memset(gCanvasChanged, 0, sizeof gCanvasChanged);
}
