/*
 * Runs one print request from its settings to a settled outcome. The caller sets the kind and its
 * data; Print then opens a WholePrint, RunPrint checks, asks, prepares the output and dispatches
 * by kind, and End turns the result and the flags raised on the way into one outcome. That outcome
 * decides whether the input handler saves or forgets the images it holds as printed. Templates and
 * quantities are settled before CD or flash output is prepared, so a refusal there leaves both
 * untouched.
 */
#include "print/TGeneralPrintHandler.h"
#include "base/CLocaleText.h"
#include "print/DropPageServices.h"

#include "Shared Stuff/School Photography/StudentOrder.h"
#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/AppMode.h"
#include "prefs/Advanced2Prefs.h"
#include "layout/CurrentCategory.h"
#include "foundation/Messages.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/EmailHandOff.h"
#include "prefs/CompanionPages.h"
#include "print/CanvasItemNumbers.h"
#include "print/CanvasPrinting.h"
#include "printers/PackageStore.h"
#include "print/handlers/PrintQuantities.h"
#include "printers/SpoolerFolders.h"
#include "printers/CDWritePrefs.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpecialPrintToFile.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/OutputMediaPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"

#include <algorithm>
#include <cctype>
#include <string>

// Borrowed, not owned: the request's creator destroys it, and the destructor only clears this
// pointer.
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
constexpr IDType kToolWindowID = MakeOSType("ckto");
constexpr IDType kToolDoneButtonID = MakeOSType("done");
constexpr EventNumber kToolDoneEvent = 3;
constexpr short kValidPackage = 1;
constexpr short kAttributeRefused = -99;

// Null until setSessionPrintCollector registers one; while it is null RunPrint skips the
// collecting step, so passing null turns collecting off again.
SessionPrintCollector gSessionPrintCollector = nullptr;

// RunPrint shows no quantity dialog for a package of this name and prints the quantity already
// set. Case does not matter, so "tnpp15" matches too.
bool IsTnpp15(short package)
{
    return EqualsIgnoringAsciiCase(GetMyPackageName(package).Bytes(), "TNPP15");
}

// The number of sheets a print makes, computed wide and kept within what
// the input handler stores.
short CappedSheets(long sheets)
{
    // The clamp must come before the cast: 40000 sheets are stored as 32767, while a bare cast to
    // short would give -25536.
    return short(std::clamp(sheets, -32768L, 32767L));
}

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

// The save-file setting of item `number` of a list of per-canvas items; null
// outside the list.
const tSaveFilePref* SaveFileItem(const tSaveFilePref* items, short number)
{
    // Valid numbers run from 0 to kSaveFilePrefCount - 1. SetCanvasToPrint takes null as "not
    // saved as original".
    if (number < 0 || number >= kSaveFilePrefCount)
        return nullptr;
    return &items[number];
}

} // namespace

TGeneralPrintHandler::TGeneralPrintHandler()
{
    // The input handler belongs to the sitting, not to the request, and may be absent. The reset
    // keeps a package number and quantity of an earlier request from carrying over.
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
    // Because the pointer is cleared without comparing it to this object, requests must not
    // overlap: destroying the older one would also unpublish the newer.
    gCurrentPrintHandler = nullptr;
}

void TGeneralPrintHandler::PrintWhat(short kind, bool background, bool jobFileFlag)
{
    fPrintWhat = kind;
    fBackgroundPrint = background;
    fJobFileFlag = jobFileFlag;
    // A view left from an earlier setup would steer GetImageNumberToPrint to the drop page.
    fDragAndDropView = nullptr;
}

void TGeneralPrintHandler::SetPackageNumberToPrint(short number)
{
    const tPrintingPrefs* prefs = getMyPrintingPrefs();
    // Without printing preferences the given number is used. Number 0, also the answer of a
    // cancelled prompt, makes RunPrint refuse a cPrint_Package request.
    fPackageNumberToPrint = prefs && prefs->promptForPackageNumber ? AskPackageNumber() : number;
}

void TGeneralPrintHandler::SetCanvasToPrint(const tNewCanvasSizesVersion14* canvas, short printerType)
{
    // The record is copied, so the caller's canvas need not outlive the call. The three flags
    // below are worked out anew each time, so a second call with another printer type keeps
    // nothing of the first.
    fCanvas = canvas ? *canvas : tNewCanvasSizesVersion14 {};
    fPrinterType = printerType;

    const tPrintToFilePrefs* printToFile = getMyPrintToFilePrefs();
    fSendOrderCanvas = printerType == kPrintToFilePrinterType && printToFile
        && printToFile->nameType == kCopyOriginalsNameType;

    const tSaveFilePref* cdItem = nullptr;
    // The item stays null for another printer type, without CD preferences, or for a canvas name
    // whose number is outside the list; the flag is then false. The flash item below follows the
    // same rule.
    if (printerType == kCDPrinterType && getMyCDWritePrefs())
        cdItem = SaveFileItem(getMyCDWritePrefs()->items, getCDItemNumberFromCanvasName(fCanvas.name));
    fCDSaveAsOriginal = cdItem && cdItem->saveFileType == kSaveOriginalFileType;

    const tSaveFilePref* flashItem = nullptr;
    if (printerType == kFlashPrinterType && getMyFloppyWritePrefs())
        flashItem = SaveFileItem(getMyFloppyWritePrefs()->entries, getFloppyItemNumberFromCanvasName(fCanvas.name));
    fFloppySaveAsOriginal = flashItem && flashItem->saveFileType == kSaveOriginalFileType;
}

void TGeneralPrintHandler::SetCustomerID(const CStr255_AC& customerID)
{
    // The separate flag tells a given ID, even an empty one, from none given.
    fCustomerID = customerID;
    fCustomerIDSet = true;
}

// The order of the tests is the rule: modes that number their own images leave the field alone,
// then the drop page decides, then the package, then the canvas. For a package or a canvas with
// templateMode1 of 1, a number above 0 is kept and only 0 or less asks the preview window: 5 stays
// 5, 0 is looked up. Any other canvas gets 1, whatever was set. Without a preview window the
// lookup gives -1.
void TGeneralPrintHandler::GetImageNumberToPrint(bool forPackage)
{
    // The multiple chroma-key print of the older path numbers its images
    // itself, and so does the loop over all images of a package.
    const tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
    if (advanced && !advanced->doNewStuff && !fPrintPreview && advanced->enableMutipleCKPrintMode
        && getPreviewWindowForPrinting() && getAppMode() == 6)
        return;
    if (fAllImagesMode)
        return;

    const PreviewWindowForPrinting* preview = getPreviewWindowForPrinting();
    if (fDragAndDropView) {
        if (fCanvas.templateInfo.templateMode1 != 1) {
            fImageNumberToPrint = 1;
            return;
        }
        // A one-image page prints when one of its image nodes holds an image.
        fImageNumberToPrint = DropPageShowsImage(fDragAndDropView) ? 1 : -1;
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

void setSessionPrintCollector(SessionPrintCollector collector)
{
    gSessionPrintCollector = collector;
}

void SettlePrintedImages(PrintOutcome outcome, bool preview)
{
    TVORLFileHandler* input = getCurrentInputHandler();
    if (!input)
        return;
    if (outcome == PrintOutcome::Done)
        input->SavePrintedFiles(preview);
    else
        input->ForgetPrintedFiles();
}

TGeneralPrintHandler::WholePrint::WholePrint(TGeneralPrintHandler& request)
    : fRequest(request)
{
    // The flags are cleared so that a request run twice does not inherit the first run's cancel or
    // failure. The outcome starts as Failed, which is what remains if the print is left by an
    // exception.
    fRequest.fPrinting = true;
    fRequest.fPageNotMade = false;
    fRequest.fCancelled = false;
    fRequest.fPartFailed = false;
    fRequest.fOutcome = PrintOutcome::Failed;
    if (TVORLFileHandler* input = getCurrentInputHandler())
        input->ForgetPrintedFiles();
}

TGeneralPrintHandler::WholePrint::~WholePrint()
{
    // Print skips End only when RunPrint throws; the lists are then emptied here.
    if (!fEnded)
        SettlePrintedImages(PrintOutcome::Failed, fRequest.fPrintPreview);
    fRequest.fPrinting = false;
}

void TGeneralPrintHandler::WholePrint::End(short result, bool applyPrinted)
{
    // Set before settling, so the destructor does not settle a second time.
    fEnded = true;
    TGeneralPrintHandler& r = fRequest;
    // Result 0 alone is not enough for Done. With fPageNotMade it becomes Cancelled, with
    // fPartFailed it becomes Failed. A result of -1 is Failed unless fCancelled is set, and
    // fCancelled wins over fPartFailed.
    if (result == 0 && !r.fPageNotMade && !r.fCancelled && !r.fPartFailed)
        r.fOutcome = PrintOutcome::Done;
    else if (r.fCancelled || (result == 0 && !r.fPartFailed))
        r.fOutcome = PrintOutcome::Cancelled;
    else
        r.fOutcome = PrintOutcome::Failed;
    // A request that ended before its output printed nothing of its own.
    SettlePrintedImages(applyPrinted ? r.fOutcome : PrintOutcome::Cancelled, r.fPrintPreview);
}

short TGeneralPrintHandler::Print()
{
    // Built first and destroyed last, so IsPrinting stays true until the images are settled.
    WholePrint whole(*this);
    bool dispatched = false;
    const short result = RunPrint(dispatched);
    whole.End(result, dispatched);
    return result;
}

// Goes from cheap refusals through questions to the operator to preparing the output, then
// dispatches. There is no return between the switch and the restoring lines, so these also run
// after a print that answered an error.
short TGeneralPrintHandler::RunPrint(bool& dispatched)
{
    // Kinds 3 and 4, the runs over several images, are none of these three. They therefore pass by
    // the package checks, the quantity step and the CD and flash steps below, but not the template
    // checks or the spooler folder test.
    const bool isCanvas = fPrintWhat == cPrint_Canvas || fPrintWhat == cPrint_CanvasDirect;
    const bool isPackage = fPrintWhat == cPrint_Package || fPrintWhat == cPrint_PackageDirect;
    const bool isOrder = fPrintWhat == cPrint_Order;
    // The kinds are consecutive, 0 to 6, so a range test is enough; a new kind needs this bound
    // moved as well as a case in the switch.
    if (fPrintWhat < cPrint_Canvas || fPrintWhat > cPrint_CanvasDirect) {
        NSLog("Print: there is no kind of print %d", fPrintWhat);
        return -1;
    }

    // An order prints from the image files: what the operator set on the
    // preview window's images goes into them first.
    if (isOrder)
        if (PreviewWindowForPrinting* preview = getPreviewWindowForPrinting())
            preview->SaveCurrentImageSettings();
    // An open edit tool is finished first, as if its Done button were pressed.
    if (TWindow* tool = FindWindowWithIdentifier(kToolWindowID); tool && tool->IsShown())
        if (TView* done = tool->FindSubView(kToolDoneButtonID))
            tool->DoEvent(kToolDoneEvent, done, nullptr);
    // The checkout mode collects packages instead of printing them.
    if (fPrintWhat == cPrint_Package && fPackageNumberToPrint != 0 && gSessionPrintCollector
        && gSessionPrintCollector(fImageNumberToPrint, fPackageNumberToPrint))
        return 0;

    // The direct kind is not stopped here: its number, even 0, goes to validatePackage.
    if (fPrintWhat == cPrint_Package && fPackageNumberToPrint == 0)
        return -1;
    if (isPackage) {
        const short valid = validatePackage(fPackageNumberToPrint, 1);
        if (valid == kEmptyPackage) {
            // An empty package sends its images by e-mail or through the
            // browser instead of printing them.
            if (isEmailPackage(fPackageNumberToPrint)) {
                if (whatBrowserToUse() == 1) {
                    // The page service may be unconnected; nothing opens then, and the request
                    // still answers 0.
                    if (const auto openPage = getEmailHandOffServices().customerWebPage)
                        openPage();
                } else {
                    jumpToEmailApp(true);
                }
            }
            return 0;
        }
        if (valid != kValidPackage)
            return -1;
        // Refused whole before anything is asked or printed.
        if (!PrintsAsXmlJob(fPrintPreview) && !CheckPackagePrintersSupported(fPackageNumberToPrint))
            return -1;
    }
    if (isOrder) {
        if (!fPrintOrderData) {
            NSLog("Print: an order print without an order");
            return -1;
        }
        // Every slot is checked before the first is printed. A quantity below 1 marks a slot to
        // skip, and its package number is not looked at. An empty package passes here, while in a
        // package request it ends the print.
        for (short slot = 0; slot < kStudentOrderSlots; ++slot) {
            const tStudentOrderStruct& item = fPrintOrderData[slot];
            if (item.quantity < 1)
                continue;
            const short valid = validatePackage(item.packageNumber, 1);
            if (valid != kValidPackage && valid != kEmptyPackage)
                return -1;
            // An order prints whole or not at all.
            if (!PrintsAsXmlJob(fPrintPreview) && !CheckPackagePrintersSupported(item.packageNumber))
                return -1;
        }
    }

    // Outputs that cannot be made (for a canvas, printers without a canvas)
    // end the request here, before anything is asked or prepared.
    if (isCanvas && !CheckPrintOutputSupported(fPrinterType, fPrintPreview, fSaveToFile))
        return -1;
    // Both output flags are fixed before the dispatch and used on either side of it, so a finish
    // step runs only for an output that was prepared.
    const bool flashOutput = (isCanvas && fPrinterType == kFlashPrinterType)
        || (isPackage && CheckForPrinterItemInPackage(kFlashPrinterType))
        || (isOrder && CheckForPrinterItemInOrder(kFlashPrinterType));
    // Orders are not checked for CD items; packages for all or marked
    // images neither prepare nor finish a CD.
    const bool cdOutput = (isCanvas && fPrinterType == kCDPrinterType)
        || (isPackage && CheckForPrinterItemInPackage(kCDPrinterType));

    tNewCanvasSizesVersion14* rememberedCanvas = getCurrentCanvas();
    // The operator stops at the group photos or the editable texts.
    if (ValidateAllTemplatesForGroupPhoto() < 0 || ValidateAllTemplatesForEditableText() < 0) {
        // The flag makes End report Cancelled where a bare -1 would count as Failed. The attribute
        // refusal below does not set it and so is a failure.
        fCancelled = true;
        return -1;
    }
    // Only this one code stops the print; unlike the checks around it, another negative answer
    // goes on.
    if (ValidateAllTemplatesForAttribute() == kAttributeRefused)
        return -1;
    // Held as a copy of the string, so a category change during the print cannot alter what is put
    // back.
    const TemplatePascalStr<32> rememberedCategory = getCurrentCategory();
    if (ValidateAllTemplatesForFileOverlay() < 0) {
        fCancelled = true;
        return -1;
    }
    // The printer type is tested whatever the kind of request. A cancelled name answers 0, no
    // error for the caller, so only Outcome tells that nothing was printed.
    if (fPrinterType == kPrintToFilePrinterType && !promptForBaseName()) {
        fCancelled = true;
        return 0;
    }

    const UInt16 held = GetCurrentKeyModifiers();
    // A preview or a save to file never asks. Otherwise the preference turns the dialog on, and
    // holding Option and Command together forces it when the preference is off; one key alone does
    // not.
    const bool prompt = !fPrintPreview && !fSaveToFile
        && ((getMyPrintingPrefs() && getMyPrintingPrefs()->showQuantityDialog)
            || ((held & optionKey) && (held & cmdKey)));
    TVORLFileHandler* input = getCurrentInputHandler();
    // Three sources in order: a quantity set by the caller, the printer's default when no dialog
    // is due, else the dialog unless it was already answered. After SetCanvasQuantity(3), 3 copies
    // print even with the dialog preference on.
    if (isCanvas) {
        // A quantity the caller set stands as it is.
        if (!fCanvasQuantitySet && !prompt)
            GetPrintQuantityFromPrefs(fPrinterType, fCanvasQuantity);
        else if (!fCanvasQuantitySet && !fQuantityAsked && !DoPromptForPrintQuantity(fPrinterType, fCanvasQuantity)) {
            fCancelled = true;
            return -1;
        }
        fQuantityAsked = true;
        if (input)
            input->SetTotalNumberOfSheets(CopiesOfCanvas(fCanvasQuantity, fPackageQuantity));
    } else if (isPackage) {
        // No printer default is read for packages: without the dialog fPackageQuantity stands as
        // set, 1 if nobody set it.
        if (prompt && !fQuantityAsked && !IsTnpp15(fPackageNumberToPrint)
            && !DoPromptForPrintQuantity(fPrinterType, fPackageQuantity)) {
            fCancelled = true;
            return -1;
        }
        if (input)
            input->SetTotalNumberOfSheets(
                CappedSheets(SheetsOfPackage(fPackageNumberToPrint, fPackageQuantity)));
    }

    if (cdOutput) {
        // Tested before Prepare4WriteCD so that the CD folder is not emptied during a burn. A
        // checkout request is refused too, although it skips the emptying.
        if (isRaroRareAppRunning()) {
            DisplayNormalMessage("A CD is Currently Being Burned!\rPlease Wait for Existing CD to be done...");
            return -1;
        }
        if (!fCheckoutCD)
            Prepare4WriteCD();
    }
    if (flashOutput)
        Prepare4WriteFloppy();

    // The print-to-file printer writes its files itself; every other print
    // goes through the spooler folder.
    const bool printsToFileHere = isCanvas && fPrinterType == kPrintToFilePrinterType && !IsYearbookRunPrinting();
    // validateSpoolerFolder stands last, so the folder is looked for only when something will be
    // spooled. A yearbook run needs it even with the print-to-file printer, as printsToFileHere is
    // then false.
    if (!fPrintPreview && !fSaveToFile && !printsToFileHere && !validateSpoolerFolder()) {
        DisplayNormalMessage("Could not locate SPOOLER FOLDER!!!");
        return -1;
    }

    short result = -1;
    // From here on a Done outcome is applied to the images. Every return above leaves this false,
    // so a package taken by the checkout answers 0 but only empties the printed lists.
    dispatched = true;
    switch (fPrintWhat) {
    case cPrint_Canvas:
    case cPrint_CanvasDirect: result = PrintCanvas(); break;
    case cPrint_Package:
    case cPrint_PackageDirect: result = PrintPackage(); break;
    case cPrint_Order: result = PrintOrder(); break;
    case cPrint_PackageForAllImages: result = PrintPackageForAllImages(false); break;
    case cPrint_PackageForMarkedImages: result = PrintPackageForAllImages(true); break;
    default: break;
    }

    // A failed item (102) holds back the burner and the flash copy just as -1 does, so an
    // incomplete set is not handed on.
    const bool finish = result != -1 && result != 102 && !fPrintPreview && !fSaveToFile;
    if (cdOutput && finish && !fCheckoutCD)
        result = FinishWriteCD();
    if (flashOutput && finish)
        result = FinishWriteFloppy();
    SetCurrentCanvas(rememberedCanvas);
    setCurrentCategory(rememberedCategory);
    ResetDropPagePrintState(fDragAndDropView);
    return result;
}
