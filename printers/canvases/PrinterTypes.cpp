/*
 * Finds canvases by item number or table index, keeps the current canvas, and matches printer
 * types with their names and menu items. Item lookups go through getCanvasIndexFromItem, which
 * counts the used records; GetCurrentCanvas then stores a pointer into the table, while GetCanvas
 * copies the record out. The current canvas and the chooser canvas are shared state, so code that
 * reads the resolution needs a current canvas set first.
 */
#include "printers/canvases/PrinterTypes.h"

#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/CanvasTables.h"

#include "base/MacException_AC.h"
#include "framework/Alerts.h"
#include "framework/Menus.h"
#include "system/Bundle.h"
#include "system/SysBeep.h"

#include <cstring>

tNewCanvasSizesVersion14* gCurrentCanvas = nullptr;

namespace {

tNewCanvasSizesVersion14 gChooserCanvas;

// The record of used canvas `item` in the type's table, or null.
tNewCanvasSizesVersion14* FindUsedCanvas(short type, short item)
{
    // The index counts from 1 and the array from 0, hence the subtraction; index 0 means not found
    // and must not reach the array.
    const short index = getCanvasIndexFromItem(type, item);
    return index > 0 ? &getThePrinterCanvas(type)[index - 1] : nullptr;
}

MenuRef MenuOrThrow(short menu)
{
    MenuRef handle = GetMenuHandle(menu);
    ThrowIfNULLResource_AC(handle);
    return handle;
}

} // namespace

tNewCanvasSizesVersion14* getCurrentCanvas()
{
    return gCurrentCanvas;
}

void SetCurrentCanvas(tNewCanvasSizesVersion14* canvas)
{
    gCurrentCanvas = canvas;
}

short getCurrentResolution()
{
    return gCurrentCanvas->templateInfo.dpi;
}

tNewCanvasSizesVersion14* getChooserCanvas()
{
    return &gChooserCanvas;
}

void setChooserCanvas(const tNewCanvasSizesVersion14* canvas)
{
    // Clearing comes before the copy, so `canvas` must not be the pointer from getChooserCanvas:
    // its contents would be gone before they were copied.
    std::memset(static_cast<void*>(&gChooserCanvas), 0, sizeof gChooserCanvas);
    if (canvas)
        gChooserCanvas = *canvas;
}

short getCanvasIndexFromItem(short type, short item)
{
    if (!HasCanvasTable(type) || item < 1)
        return 0;
    const tNewCanvasSizesVersion14* table = getThePrinterCanvas(type);
    short count = 0;
    // With use flags 1, 0, 1 in the first records, item 2 is reached at table index 3. The count
    // rises only on used records, because && skips the increment for the others.
    for (short index = 1; index <= kCanvasesPerTable; ++index)
        if (table[index - 1].useCanvas && ++count == item)
            return index;
    return 0;
}

short getCanvasItemFromIndex(short type, short index)
{
    if (!HasCanvasTable(type) || index < 1 || index > kCanvasesPerTable)
        return 0;
    const tNewCanvasSizesVersion14* table = getThePrinterCanvas(type);
    if (!table[index - 1].useCanvas)
        return 0;
    // Counts the used records up to and including this one, which reverses getCanvasIndexFromItem:
    // with flags 1, 0, 1, index 3 gives item 2.
    short item = 0;
    for (short n = 1; n <= index; ++n)
        if (table[n - 1].useCanvas)
            ++item;
    return item;
}

void GetCurrentCanvas(short type, short item)
{
    if (tNewCanvasSizesVersion14* canvas = FindUsedCanvas(type, item))
        SetCurrentCanvas(canvas);
}

bool GetCanvas(short type, short item, tNewCanvasSizesVersion14* out)
{
    if (!out)
        return false;
    if (type == kNoPrinterType) {
        *out = g8800CanvasSizes[0];
        return true;
    }
    const tNewCanvasSizesVersion14* canvas = FindUsedCanvas(type, item);
    if (!canvas)
        return false;
    *out = *canvas;
    return true;
}

bool getCanvasFromMasterList(short type, short index, tNewCanvasSizesVersion14* out)
{
    if (!out)
        return false;
    // Type 0 is answered before the table lookup, since getThePrinterCanvas would make type 1
    // current for it.
    if (type == kNoPrinterType) {
        *out = g8800CanvasSizes[0];
        return true;
    }
    if (!HasCanvasTable(type) || index < 1 || index > kCanvasesPerTable)
        return false;
    *out = getThePrinterCanvas(type)[index - 1];
    return true;
}

short GetCanvasDrubb(short type, short index, tNewCanvasSizesVersion14* out)
{
    getCanvasFromMasterList(type, index, out);
    return type;
}

void GetStringFromPrinterType(short type, CStr255_AC& name)
{
    GetIndString(name, kPrinterNamesStringList, type);
}

short GetPrinterTypeFromMenu(const CStr255_AC& name)
{
    short index = 0;
    CStr255_AC entry;
    // An empty string ends the search, so an empty `name` gives the same index as a name that is
    // not found. With 58 filled strings and no match, string 59 is read too and 59 is returned.
    do {
        ++index;
        GetIndString(entry, kPrinterNamesStringList, index);
        if (entry == name)
            break;
    } while (!entry.IsEmpty() && index <= kLastPrinterTypeNumber);
    return index;
}

short GetPrinterTypeFromMenu(short menu, short item)
{
    MenuRef handle = MenuOrThrow(menu);
    CStr255_AC text;
    GetMenuItemText(handle, item, text);
    return GetPrinterTypeFromMenu(text);
}

short FindStringInResourceMenu(const CStr255_AC& text, short menu)
{
    MenuRef handle = MenuOrThrow(menu);
    const short count = short(CountMenuItems(handle));
    for (short item = 1; item <= count; ++item) {
        CStr255_AC itemText;
        GetMenuItemText(handle, item, itemText);
        if (itemText == text)
            return item;
    }
    return 0;
}

void GetStringFromInputType(short type, CStr255_AC& name)
{
    GetIndString(name, kInputNamesStringList, type);
}

void initializePrinterPopupSettings()
{
    for (short type = kFirstPrinterType; type <= kLastPrinterTypeNumber; ++type) {
        // Skipping clear flags means that this can turn a printer off but never on.
        if (gUsePrinter[type] == 0)
            continue;
        CStr255_AC name;
        GetStringFromPrinterType(type, name);
        gUsePrinter[type] = FindStringInResourceMenu(name, kMasterPrinterMenu) > 0 ? 1 : 0;
    }
}

short MessageAlert(short list, short index)
{
    CStr255_AC text;
    GetIndString(text, list, index);
    SysBeep(1);
    // Must precede the alert, which shows the text set here.
    ParamText(text, nullptr, nullptr, nullptr);
    return MacAppAlert(kMessageAlert, nullptr);
}
