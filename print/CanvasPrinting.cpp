// Printing one canvas of the print request: the check of the outputs that
// can be made.

#include "print/CanvasPrinting.h"

#include "foundation/Messages.h"
#include "printers/ChooserPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/PrinterTypes.h"

#include "system/Log.h"

namespace {

// Why a print on `printerType` cannot be made, or null when it can.
const char* UnsupportedOutput(short printerType, bool preview, bool saveToFile)
{
    if (printerType == kCDWritePrinterType)
        return "CD output";
    if (printerType == kFloppyWritePrinterType)
        return "flash output";
    if (const tPrintServerPrefs* server = getMyPrintServerPrefs(); server && server->writeXmlJobFiles && !preview)
        return "XML job folders";
    if (printerType == kChooserPrinterType && !preview && !saveToFile) {
        const tChooserPreferences* chooser = getMyChooserPrefs();
        if (!chooser || !chooser->alwaysPrintThroughProcessor)
            return "the system print path";
    }
    if (!HasCanvasTable(printerType))
        return "a printer type without canvases";
    if (getCanvasIndexFromItem(printerType, 1) == 0)
        return "a printer without a used canvas";
    return nullptr;
}

} // namespace

bool CheckPrintOutputSupported(short printerType, bool preview, bool saveToFile)
{
    const char* reason = UnsupportedOutput(printerType, preview, saveToFile);
    if (!reason)
        return true;
    NSLog("print on printer type %d refused: %s cannot be printed yet", printerType, reason);
    DisplayNormalMessage("Printer Currently Not Supported!");
    return false;
}
