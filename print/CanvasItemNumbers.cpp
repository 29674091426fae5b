/*
 * Finds a canvas's number by comparing its name with each entry of the printer type's canvas
 * table, falling back to the current canvas number.
 */
#include "print/CanvasItemNumbers.h"

#include "prefs/CurrentPrinter.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include <cstring>

namespace {

constexpr short kFlashPrinterType = 4;
constexpr short kCDPrinterType = 22;

short ItemNumberFromCanvasName(short printerType, const Str31 name)
{
    const tNewCanvasSizesVersion14* table = getThePrinterCanvas(printerType);
    // Names are compared with their length byte: a two-letter name compares three bytes, so a
    // longer name with the same start does not match.
    if (table && name[0] <= 31)
        for (short k = 1; k <= kCanvasesPerTable; ++k)
            if (std::memcmp(table[k - 1].name, name, name[0] + 1) == 0)
                return k;
    return getCurrentCanvasNumber();
}

} // namespace

short getCDItemNumberFromCanvasName(const Str31 name)
{
    return ItemNumberFromCanvasName(kCDPrinterType, name);
}

short getFloppyItemNumberFromCanvasName(const Str31 name)
{
    return ItemNumberFromCanvasName(kFlashPrinterType, name);
}
