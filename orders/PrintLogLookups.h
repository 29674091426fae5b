#pragma once
// The two name look-ups that the print log, the totals reports and the day
// totals share.

#include "base/CStr255_AC.h"

// String `printerType` of the printer-name list 4002; empty when missing.
CStr255_AC getStringFromPrinterType(short printerType);
// The name of canvas `canvas` (counted from 1) of the printer type's canvas
// table; empty for a type without a table or a number outside the table.
CStr255_AC getCanvasString(short printerType, short canvas);
