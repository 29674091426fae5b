/*
 * Gives the shared state of the system print path its start values.
 */
#include "printers/SystemPrintState.h"

SInt16 gChooserCanvasNumber = 1;
UInt8 gDidSelectedChooser = 0;
UInt8 isPrintingThroughSpooler = 0;
TPrintInfo* gNewPrintInfo = nullptr;
