#include "print/TGeneralPrintHandler.h"

#include "app/CurrentInputHandler.h"
#include "dropview/AppMode.h"
#include "prefs/Advanced2Prefs.h"
#include "preview/TPreviewImageWindow.h"
#include "printers/CDWritePrefs.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/OutputMediaPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

TGeneralPrintHandler* gCurrentPrintHandler = nullptr;
short gCurNum = 1;
short gCurTotal = 0;

namespace {

constexpr short kFlashPrinterType = 4;
constexpr short kPrintToFilePrinterType = 17;
constexpr short kCDPrinterType = 22;
constexpr short kCopyOriginalsNameType = 4;
constexpr short kSaveOriginalFileType = 1;
constexpr short kPackageNumberWindowID = 1028;

// Asks the operator for a package number; 0 when cancelled or when the
// window cannot be made.
short AskPackageNumber()
{
    TWindow* window = NewTemplateWindow(kPackageNumberWindowID, nullptr);
    if (!window) {
        NSLog("the package-number window (view resource %d) could not be made", kPackageNumberWindowID);
        return 0;
    }
    if (auto* prompt = dynamic_cast<TStaticText*>(window->FindSubView(MakeOSType("str "))))
        prompt->SetText(CStr255_AC("Enter Package Number"), false);
    const IDType answer = window->PoseModally();
    short number = 0;
    if (answer != MakeOSType("canc"))
        if (auto* field = dynamic_cast<TNumberText*>(window->FindSubView(MakeOSType("numb"))))
            number = short(field->GetValue());
    // A window closed while posed has freed itself (answer 0).
    if (answer != kNoIdentifier)
        window->Close();
    return number;
}

// The save-file setting of the current canvas in a list of per-canvas items.
const tSaveFilePref* CurrentCanvasItem(const tSaveFilePref* items)
{
    const short number = getCurrentCanvasNumber();
    if (number < 0 || number >= kSaveFilePrefCount)
        return nullptr;
    return &items[number];
}

} // namespace

TGeneralPrintHandler::TGeneralPrintHandler()
{
    if (TVORLFileHandler* handler = getCurrentInputHandler()) {
        handler->SetPackageNoToPrint(0);
        handler->SetPackageQuantity(0);
    }
    gCurNum = 1;
    gCurTotal = 0;
    gCurrentPrintHandler = this;
}

TGeneralPrintHandler::~TGeneralPrintHandler()
{
    gCurrentPrintHandler = nullptr;
}

void TGeneralPrintHandler::PrintWhat(short kind, bool background, bool jobFileFlag)
{
    fPrintWhat = kind;
    fBackgroundPrint = background;
    fJobFileFlag = jobFileFlag;
    fDragAndDropView = nullptr;
}

void TGeneralPrintHandler::SetPackageNumberToPrint(short number)
{
    const tPrintingPrefs* prefs = getMyPrintingPrefs();
    fPackageNumberToPrint = prefs && prefs->promptForPackageNumber ? AskPackageNumber() : number;
}

void TGeneralPrintHandler::SetCanvasToPrint(const tNewCanvasSizesVersion14* canvas, short printerType)
{
    fCanvas = canvas ? *canvas : tNewCanvasSizesVersion14 {};
    fPrinterType = printerType;

    const tPrintToFilePrefs* printToFile = getMyPrintToFilePrefs();
    fSendOrderCanvas = printerType == kPrintToFilePrinterType && printToFile
        && printToFile->nameType == kCopyOriginalsNameType;

    const tSaveFilePref* cdItem = nullptr;
    if (printerType == kCDPrinterType && getMyCDWritePrefs())
        cdItem = CurrentCanvasItem(getMyCDWritePrefs()->items);
    fCDSaveAsOriginal = cdItem && cdItem->saveFileType == kSaveOriginalFileType;

    const tSaveFilePref* flashItem = nullptr;
    if (printerType == kFlashPrinterType && getMyFloppyWritePrefs())
        flashItem = CurrentCanvasItem(getMyFloppyWritePrefs()->entries);
    fFloppySaveAsOriginal = flashItem && flashItem->saveFileType == kSaveOriginalFileType;
}

void TGeneralPrintHandler::SetCustomerID(const CStr255_AC& customerID)
{
    fCustomerID = customerID;
    fCustomerIDSet = true;
}

void TGeneralPrintHandler::GetImageNumberToPrint(bool forPackage)
{
    // The multiple chroma-key print of the older path numbers its images
    // itself, and so does the loop over all images of a package.
    const tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    if (advanced && !advanced->doNewStuff && !fPrintPreview && advanced->enableMutipleCKPrintMode
        && GetPreviewImageWindow() && getAppMode() == 6)
        return;
    if (fAllImagesMode)
        return;

    const TPreviewImageWindow* preview = GetPreviewImageWindow();
    if (fDragAndDropView) {
        if (fCanvas.templateInfo.templateMode1 != 1) {
            fImageNumberToPrint = 1;
            return;
        }
        // The drop view's pictures cannot be looked at until the drop view
        // exists: its one-image page prints nothing rather than a wrong image.
        NSLog("GetImageNumberToPrint: the drop view's pictures cannot be read; no image to print");
        fImageNumberToPrint = -1;
        return;
    }
    if (forPackage) {
        if (fImageNumberToPrint <= 0)
            fImageNumberToPrint = preview ? preview->GetImageToPrint(true) : -1;
        return;
    }
    if (fCanvas.templateInfo.templateMode1 != 1) {
        fImageNumberToPrint = 1;
        return;
    }
    if (fImageNumberToPrint <= 0)
        fImageNumberToPrint = preview ? preview->GetImageToPrint(true) : -1;
}
