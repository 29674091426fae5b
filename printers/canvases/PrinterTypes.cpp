#include "printers/canvases/PrinterTypes.h"

short gPrinterType = 0;

short getMyPrinterType()
{
    return gPrinterType;
}
