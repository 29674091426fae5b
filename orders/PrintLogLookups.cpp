/*
 * Turns printer type and canvas numbers into names for printed records and reports; a canvas that
 * cannot be read gives an empty name.
 */
#include "orders/PrintLogLookups.h"

#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

CStr255_AC getStringFromPrinterType(short printerType)
{
    CStr255_AC name;
    GetStringFromPrinterType(printerType, name);
    return name;
}

CStr255_AC getCanvasString(short printerType, short canvas)
{
    tNewCanvasSizesVersion14 record;
    if (printerType <= 0 || !getCanvasFromMasterList(printerType, canvas, &record))
        return {};
    return CStr255_AC(record.name);
}
