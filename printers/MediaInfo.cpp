/*
 * Picks one media record for a canvas: the printer type selects a set, the canvas name gives a
 * number, and the number indexes the set's entries. A name that is not found gives 0, so entry 0
 * serves as the default.
 */
#include "printers/MediaInfo.h"

#include <algorithm>
#include <iterator>

namespace {

// The models whose media record goes with a canvas's XML description.
constexpr short kMediaInfoTypes[] = { 45, 54, 55, 58, 46, 48, 56, 57 };

bool isMediaInfoType(short printerType)
{
    return std::find(std::begin(kMediaInfoTypes), std::end(kMediaInfoTypes), printerType) != std::end(kMediaInfoTypes);
}

// A name found first in its table has number 1 and takes entries[1]; a number past the entries
// falls back to entry 0.
bool isEntry(short number)
{
    return number >= 0 && number < kMediaEntryCount;
}

} // namespace

tMediaTypePref getMediaInfo(short printerType, const CStr255_AC& canvasName, const tMediaTypePref& record)
{
    if (!isMediaInfoType(printerType))
        return record;
    const tDefaultMediaTypePref* set = getMyMediaPrefsForPrinterType(printerType);
    if (!set)
        return record;
    const short number = findCanvasNameInPrinterCanvases(printerType, canvasName);
    return set->entries[isEntry(number) ? number : 0];
}

tPrint2FileItem getPrint2FileMediaInfo(short printerType, const CStr255_AC& canvasName)
{
    const tPrint2FileSetPref* set = getMyPrint2FileSetPref(printerType);
    if (!set)
        return tPrint2FileItem {};
    const short number = findCanvasNameInPrint2FileSetList(canvasName, printerType);
    return set->entries[isEntry(number) ? number : 0];
}
