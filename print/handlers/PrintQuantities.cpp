/*
 * Finds the number of copies for a print, either typed by the operator or read from the settings
 * of the printer type. The prompting functions share one modal window and raise a typed number
 * below 1 to 1. The defaults come from two tables that agree on most types: the agreed part is
 * looked up first, and each caller then handles the remaining types in its own way. Only
 * SetPrintQuantity stores its result in the print-image-info record; the others hand it back
 * through `quantity`.
 */
#include "print/handlers/PrintQuantities.h"

#include "print/PrintImageInfo.h"
#include "printers/settings/FujiPrinterSettings.h"
#include "printers/settings/KodakPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterSettings.h"
#include "printers/settings/PrinterSettingsRecords.h"
#include "printers/settings/SonyPrinterSettings.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

namespace {

constexpr short kQuantityWindowID = 1028;
constexpr short kSystemPrinterType = 8;
constexpr short kFujiCopiesRecord = 10;

short sonyCopies(const myUpdColorAdjustInfo2& record)
{
    return short(record.printQty.curVal);
}

short fujiCopies()
{
    // Record 12 is read whichever Fuji type was asked for; without it the answer is one copy.
    const myFujiColorAdjustInfo* record = getMyFujiPrinterPrefs(12);
    return record ? short(record->values[kFujiCopiesRecord].curVal) : 1;
}

short mitsubishiCopies(short modelIndex)
{
    const tMitsubishiSettings* record = getMyMitsubishiPrinterPrefs(modelIndex);
    return record ? record->copies : 1;
}

// The copies that both tables give alike; false for the types where they
// differ or that have no copies value.
bool sharedDefault(short printerType, short& quantity)
{
    // `quantity` is written only when the answer is true, so after false the caller has to supply
    // a value.
    switch (printerType) {
    case 1:
    case 10:
        quantity = sonyCopies(gCurUpd8800ColorAdjSettings);
        return true;
    case 2:
        quantity = sonyCopies(gCurUpd5500ColorAdjSettings);
        return true;
    case 3:
        quantity = sonyCopies(gCurUpd1500ColorAdjSettings);
        return true;
    case 9:
        quantity = sonyCopies(gCurUpdR150ColorAdjSettings);
        return true;
    case 11:
        quantity = mitsubishiCopies(4);
        return true;
    case 12:
    case 13:
    case 19:
    case 20:
        quantity = fujiCopies();
        return true;
    case 18:
        quantity = sonyCopies(gCurUpd50ColorAdjSettings);
        return true;
    case 21:
        quantity = sonyCopies(gCurUpdR100ColorAdjSettings);
        return true;
    case 23:
        quantity = mitsubishiCopies(5);
        return true;
    default:
        return false;
    }
}

// Poses the quantity window: false when cancelled, else the typed value.
bool askQuantity(short& typed)
{
    TWindow* window = NewTemplateWindow(kQuantityWindowID, nullptr);
    // A window that cannot be made counts as a cancel, so no print starts with a number nobody
    // confirmed.
    if (!window) {
        NSLog("The quantity window (view resource %d) could not be made", kQuantityWindowID);
        return false;
    }
    const IDType answer = window->PoseModally();
    // Any answer but 'canc' accepts. The field is read before Close, while the window's views
    // still exist, and a missing field gives 0, which the callers turn into 1.
    if (answer != MakeOSType("canc")) {
        auto* field = dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("numb")));
        typed = field ? short(field->GetValue()) : 0;
    }
    window->Close();
    return answer != MakeOSType("canc");
}

} // namespace

bool DoPromptForPrintQuantity(short printerType, short& quantity)
{
    if (printerType != kSystemPrinterType) {
        short typed = 0;
        // On cancel `quantity` keeps its old value and the windows are not redrawn.
        if (!askQuantity(typed))
            return false;
        quantity = typed < 1 ? 1 : typed;
    }
    UpdateAllWindows(); // the area under the closed window, before printing starts
    return true;
}

bool GetPrintQuantityFromPrefs(short printerType, short& quantity)
{
    if (sharedDefault(printerType, quantity))
        return true;
    switch (printerType) {
    case 5:
    case 6:
    case 7:
        quantity = getMyKodakPrinterPrefs()->copies;
        break;
    case 29:
        // The Kodak 8500 settings have the layout of a Sony colour-adjust record, so the Sony
        // reader serves them too.
        quantity = sonyCopies(*getMyKodak8500PrinterPrefs());
        break;
    case 42:
        quantity = sonyCopies(gCurUpdR200ColorAdjSettings);
        break;
    case 47:
        quantity = mitsubishiCopies(8);
        break;
    case 53:
        quantity = mitsubishiCopies(9);
        break;
    case 56:
        quantity = mitsubishiCopies(10);
        break;
    case 57:
        quantity = mitsubishiCopies(11);
        break;
    default:
        quantity = 1;
        break;
    }
    return true;
}

bool SetPrintQuantity(bool prompt, short printerType)
{
    if (prompt) {
        // The record keeps the quantity it already had, and the answer still lets the print go on.
        if (printerType == kSystemPrinterType)
            return true;
        short typed = 0;
        if (!askQuantity(typed))
            return false;
        // Copies are at least one, as the prompt itself keeps them.
        setPrintImageInfoDoPrintQuantity(typed < 1 ? 1 : typed);
        return true;
    }
    short quantity = 1;
    // For types 5 to 7 the number comes from a different record than in GetPrintQuantityFromPrefs,
    // so the two functions can answer differently for the same printer. Type 42, for instance,
    // gets 1 here but the R200 record's quantity there.
    if (!sharedDefault(printerType, quantity)) {
        if (printerType >= 5 && printerType <= 7)
            quantity = sonyCopies(*getMyKodak86xxPrinterPrefs());
        else
            quantity = 1;
    }
    setPrintImageInfoDoPrintQuantity(quantity);
    return true;
}
