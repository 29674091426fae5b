// Printing one canvas of the print request: the check of the outputs that
// can be made, PrintCanvas, PrintCanvasSpecial and the system-printer road.

#include "print/CanvasPrinting.h"

#include "print/DropPageServices.h"
#include "print/KeyedPictureRequest.h"
#include "print/PrintImageInfo.h"
#include "print/PrintJobFolders.h"
#include "print/TGeneralPrintHandler.h"
#include "print/TemplateXmlExport.h"
#include "print/handlers/TPrintToFileHandler.h"
#include "print/handlers/TVorlPrintHandler.h"
#include "print/view/TPrintView.h"
#include "print/jobs/PassPrinting.h"
#include "print/jobs/JobWriterState.h"

#include "foundation/CocoaContext.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/AppMode.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "printers/PrintStatistics.h"
#include "prefs/Advanced2Prefs.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/TPrintPreviewWindow.h"
#include "printers/ChooserPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/SpecialPrintToFile.h"
#include "printers/SystemPrintState.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreviewPrefs.h"
#include "printers/canvases/PrinterTypes.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/CFSSpec_AC.h"
#include "framework/StdPrintHandler.h"
#include "graphics/QDOffscreen.h"
#include "system/Log.h"

#include <algorithm>

namespace {

constexpr short kCanvasProgressWindow = 9001;
constexpr short kXmlProgressWindow = 9003;
constexpr long kXmlProgressPause = 30; // ticks the progress window shows before the job is written

// Why a print on `printerType` cannot be made, or null when it can. A
// preview is drawn from the canvas it is given and needs none of the
// printer's.
const char* UnsupportedOutput(short printerType, bool preview)
{
    if (!HasCanvasTable(printerType))
        return "a printer type without canvases";
    // The processor prints a job folder itself; every other print needs the
    // printer's handler.
    if (!HasPrintHandler(printerType) && !PrintsAsXmlJob(preview))
        return "a printer without a print handler";
    if (!preview && getCanvasIndexFromItem(printerType, 1) == 0)
        return "a printer without a used canvas";
    return nullptr;
}

bool IsCanvasKind(short kind)
{
    return kind == cPrint_Canvas || kind == cPrint_CanvasDirect;
}

// The progress window of one canvas print: opened titled after the output,
// with the canvas and the printer's name; closed when the scope ends.
class CanvasProgress {
public:
    CanvasProgress(const tNewCanvasSizesVersion14& canvas, short printerType, bool preview, bool saveToFile)
    {
        TMyProgressIndicator* progress = getTMyProgressIndicator();
        progress->SetStatusAction(1);
        const char* title = "Preparing For Print";
        if (preview) {
            progress->SetStatusAction(2);
            title = "Preparing For Preview";
        } else if (saveToFile) {
            progress->SetStatusAction(3);
            title = "Preparing For File Output";
        }
        progress->Start(0, kCanvasProgressWindow, CStr255_AC(title), 0);
        progress->SetTemplateName(CStr255_AC(canvas.name));
        CStr255_AC printerName;
        GetStringFromPrinterType(printerType, printerName);
        progress->SetPrinterName(printerName);
    }
    ~CanvasProgress() { Close(); }
    CanvasProgress(const CanvasProgress&) = delete;
    CanvasProgress& operator=(const CanvasProgress&) = delete;

    void Close()
    {
        if (gProgressIndicator)
            gProgressIndicator->Stop();
    }
};

// The print log line of a canvas print: the current printer and canvas,
// which a package sets per item.
void LogCanvasPrint(short quantity)
{
    logPrint(1, getMyPrinterType(), getCurrentCanvasNumber(), 0, quantity);
}

// Where a page saved to a file goes until the operator names the file: the
// main images folder of the sitting-folder preferences.
CFSSpec_AC MainImagesFolder()
{
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    if (!prefs)
        return CFSSpec_AC();
    return CFSSpec_AC(prefs->mainImagesFolder.vRefNum, prefs->mainImagesFolder.parID,
                      prefs->mainImagesFolder.name.Data());
}

// Pass printing: the file name of the image the preview window shows (image
// 1 without the window) must start with one of the pass-printing prefixes.
// Without an image there is no name to test, and nothing passes.
bool PassesPassPrinting()
{
    const PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
    const short image = window ? window->GetCurrentImageInOperationsWindow() : 1;
    const TVORLFileHandler* input = getCurrentInputHandler();
    const TImageFileList* list = input ? input->GetFileList() : nullptr;
    if (!list || image < 1 || image > list->GetSize()) {
        NSLog("pass printing: no image to test (image %d); nothing printed", image);
        return false;
    }
    return doFerrotabPrint(list->GetImage(image)->GetFileName());
}

// Quantities below 1 become 1; the number of copies, their product held
// between 1 and 200, goes to the print-image-info record and is answered:
// it is what the print makes, and what the print log records.
short SettlePrintQuantity(short& canvasQuantity, short& packageQuantity)
{
    canvasQuantity = std::max<short>(canvasQuantity, 1);
    packageQuantity = std::max<short>(packageQuantity, 1);
    const short copies = CopiesOfCanvas(canvasQuantity, packageQuantity);
    setPrintImageInfoDoPrintQuantity(copies);
    return copies;
}

// The printer type and canvas of a system-printer print: current for the
// scope's life, the ones from before afterwards.
class CurrentPrinterScope {
public:
    CurrentPrinterScope(short printerType, tNewCanvasSizesVersion14* canvas)
        : fSavedType(getMyPrinterType())
        , fSavedCanvas(getCurrentCanvas())
    {
        setMyPrinterType(printerType);
        SetCurrentCanvas(canvas);
    }
    ~CurrentPrinterScope()
    {
        setMyPrinterType(fSavedType);
        SetCurrentCanvas(fSavedCanvas);
    }
    CurrentPrinterScope(const CurrentPrinterScope&) = delete;
    CurrentPrinterScope& operator=(const CurrentPrinterScope&) = delete;

private:
    short fSavedType;
    tNewCanvasSizesVersion14* fSavedCanvas;
};

// Every image of the sitting marked and the canvas printing as marked
// images while it lives; afterwards the canvas is an all-images canvas
// again and every image unmarked. Nothing with a null canvas.
class AllImagesAsMarked {
public:
    explicit AllImagesAsMarked(tNewCanvasSizesVersion14* canvas) : fCanvas(canvas)
    {
        if (!fCanvas)
            return;
        if (TVORLFileHandler* input = getCurrentInputHandler())
            input->MarkAllImages(true, false);
        fCanvas->templateInfo.templateMode1 = 2;
    }
    ~AllImagesAsMarked()
    {
        if (!fCanvas)
            return;
        fCanvas->templateInfo.templateMode1 = 3;
        if (TVORLFileHandler* input = getCurrentInputHandler())
            input->MarkAllImages(false, true);
    }
    AllImagesAsMarked(const AllImagesAsMarked&) = delete;
    AllImagesAsMarked& operator=(const AllImagesAsMarked&) = delete;

private:
    tNewCanvasSizesVersion14* fCanvas;
};

} // namespace

short CopiesOfCanvas(short canvasQuantity, short packageQuantity)
{
    const long product = long(std::max<short>(canvasQuantity, 1)) * long(std::max<short>(packageQuantity, 1));
    return short(std::min<long>(product, kMaxPrintQuantity));
}

short PackagesMade(const tPrintPackage& package, short quantity)
{
    quantity = std::max<short>(quantity, 1);
    short most = 0; // the largest item quantity that prints
    for (short i = 0; i < std::clamp<short>(package.numOfItems, 0, kMaxPackageItems); ++i)
        most = std::max(most, package.items[i].quantity);
    if (most < 1)
        return quantity;
    return short(std::clamp<long>(kMaxPrintQuantity / most, 1, quantity));
}

long SheetsOfPackage(short number, short quantity)
{
    tPrintPackage package;
    if (!GetPackage(number, &package))
        return 0;
    long sheets = 0;
    for (short i = 0; i < std::clamp<short>(package.numOfItems, 0, kMaxPackageItems); ++i)
        if (package.items[i].quantity > 0)
            sheets += CopiesOfCanvas(package.items[i].quantity, quantity);
    return sheets;
}

bool CheckPrintOutputSupported(short printerType, bool preview, bool)
{
    const char* reason = UnsupportedOutput(printerType, preview);
    if (!reason)
        return true;
    NSLog("print on printer type %d refused: %s cannot be printed yet", printerType, reason);
    DisplayNormalMessage("Printer Currently Not Supported!");
    return false;
}

bool CheckPackagePrintersSupported(short number, const tPrintPackage& package)
{
    for (short i = 0; i < std::clamp<short>(package.numOfItems, 0, kMaxPackageItems); ++i) {
        const tPrintPackageItem& item = package.items[i];
        if (item.quantity < 1 || !HasCanvasTable(item.printerType) || HasPrintHandler(item.printerType))
            continue;
        CStr255_AC printer;
        GetStringFromPrinterType(item.printerType, printer);
        NSLog("package %d refused: item %d is for printer type %d, which has no print handler", number, i + 1,
              item.printerType);
        DisplayNormalMessage(static_cast<const unsigned char*>(NSStringToCStr255(
            QStringLiteral("The package \u201C%1\u201D was not printed: its item %2 is for the printer \u201C%3\u201D, "
                           "which this station cannot print on.")
                .arg(CStr255ToNSString(CStr255_AC(package.packageName)))
                .arg(i + 1)
                .arg(CStr255ToNSString(printer)))));
        return false;
    }
    return true;
}

bool CheckPackagePrintersSupported(short number)
{
    tPrintPackage package;
    if (!GetPackage(number, &package))
        return true; // no package: its validation tells the operator
    return CheckPackagePrintersSupported(number, package);
}

bool WritesIntoPrintToFileFolder(short printerType, bool preview, bool saveToFile)
{
    return printerType == kPrint2FilePrinterType && !preview && !saveToFile && !IsYearbookRunPrinting();
}

bool PrintsAsXmlJob(bool preview)
{
    const tPrintServerPrefs* server = getMyPrintServerPrefs();
    return server && server->writeXmlJobFiles && !preview;
}

short PrintAsXmlJob(const QString& job, const std::function<bool()>& write)
{
    bool written = false;
    {
        TMyProgressIndicator* progress = getTMyProgressIndicator();
        progress->Start(-1, kXmlProgressWindow, CStr255_AC("Writing XML File"), 0);
        struct Closing {
            TMyProgressIndicator* progress;
            ~Closing() { progress->Stop(); }
        } closing { progress };
        progress->Continue(1);
        waitfor(kXmlProgressPause);
        progress->Continue(1);
        written = write();
    }
    if (!written) {
        NSLog("the print job for the processor was not written; nothing counts as printed");
        // Told once, unless the job writer has told the operator already.
        if (const QString why = TakeJobNotWrittenReason(); !why.isEmpty())
            DisplayNormalMessage(static_cast<const unsigned char*>(NSStringToCStr255(
                QStringLiteral("The processor job of %1 could not be written (%2). Nothing was printed.").arg(job, why))));
        return -1;
    }
    return 0;
}

short TGeneralPrintHandler::PrintCanvas()
{
    if (!CheckPrintOutputSupported(fPrinterType, fPrintPreview, fSaveToFile))
        return -1;

    const short copies = SettlePrintQuantity(fCanvasQuantity, fPackageQuantity);

    if (fPrintPreview || fSaveToFile) {
        if (fSendOrderCanvas) {
            DisplayNormalMessage("This print to file canvas is used to send an order");
            return -1;
        }
        if (fCDSaveAsOriginal) {
            DisplayNormalMessage("Preview not supported for CD-Write with Save As Original setting");
            return -1;
        }
    }

    GetImageNumberToPrint(false);

    if (fCanvas.templateInfo.pageOrientation == kCanvasPassPrinting && fCanvas.templateInfo.templateMode1 == 1
        && !PassesPassPrinting())
        return 0;

    if (!ValidateCanvas())
        return -1;

    // The processor prints it from a job folder; nothing is rendered here.
    if (PrintsAsXmlJob(fPrintPreview)) {
        const QString templateXmlName = TemplateXmlFileName(fCanvas.templateInfo.templateFile);
        const QString job = QStringLiteral("canvas \u201C%1\u201D").arg(CStr255ToNSString(CStr255_AC(fCanvas.name)));
        return PrintAsXmlJob(job, [&] { return PrintCanvasAsXML(templateXmlName, &fCanvas, fPrinterType); });
    }

    if (WritesIntoPrintToFileFolder(fPrinterType, fPrintPreview, fSaveToFile) && !CheckPrintToFileFolder())
        return -1;

    if (TVORLFileHandler* input = getCurrentInputHandler())
        input->SetPackageQuantity(IsCanvasKind(fPrintWhat) ? 0 : fPackageQuantity);

    if (fPrinterType == kChooserPrinterType && !fPrintPreview && !fSaveToFile) {
        const tChooserPreferences* chooser = getMyChooserPrefs();
        if (!chooser || !chooser->alwaysPrintThroughProcessor) {
            const short printed = DoChooserPrint4Canvas();
            if (gProgressIndicator)
                gProgressIndicator->Stop();
            return printed;
        }
    }

    if (!fPrintPreview && !fSaveToFile)
        fBackgroundPrint = true;

    // An all-images canvas printed from the drag-and-drop page prints as
    // marked images with every image marked; undone however the print ends.
    AllImagesAsMarked allImages(fDragAndDropView && fCanvas.templateInfo.templateMode1 == 3 ? &fCanvas : nullptr);

    PrintHandlerScope handler(fPrinterType, &fCanvas);
    if (!handler.Get())
        return -1;
    CanvasProgress progress(fCanvas, fPrinterType, fPrintPreview, fSaveToFile);
    // The page itself prints, except in the chroma-key modes, whose pages
    // the printer's handler writes and renders.
    short previewMode = 1;
    if (const PreviewWindowForPrinting* window = getPreviewWindowForPrinting())
        previewMode = window->GetMode();
    else if (const tPreviewPrefStruct* prefs = getMyPreviewPrefs())
        previewMode = prefs->startupMode;
    TDropView* const page = fDragAndDropView && previewMode != 5 && previewMode != 6 ? fDragAndDropView : nullptr;

    short result = 0;
    bool printed = true;
    if (fCDSaveAsOriginal || fSendOrderCanvas || fFloppySaveAsOriginal) {
        // These outputs copy the files themselves; the page is not used.
        if (GWorldPtr page = handler.Get()->PrepareForPrint(fImageNumberToPrint, fPrintPreview))
            DisposeGWorld(page);
        // A file that could not be copied: the operator was told, and the
        // print is not made.
        if (handler.Get()->OutputFailed()) {
            result = -1;
            printed = false;
        }
    } else if (fBackgroundPrint && fPrinterType != kCDWritePrinterType && fPrinterType != kFloppyWritePrinterType
               && (fPrinterType != kPrint2FilePrinterType || IsYearbookRunPrinting())) {
        // The print-to-file printer saves its pages as image files into its
        // folder here, except in a yearbook run, whose naming the spooler
        // applies from the job; the other printers hand a job to the spooler.
        const tAdvanced2Prefs* advanced = getMyAdvanced2Prefs();
        // (One picture keyed into its own template has a page of its own; a
        // request that names no chroma-key template prints the page as it
        // stands, as in mode 5.)
        if (advanced && advanced->enableMutipleCKPrintMode && getPreviewWindowForPrinting() && getAppMode() == 6
            && !RequestPrintsKeyedPicture() && fCKTemplateToPrint.name[0] != 0) {
            // One job per chroma-key template: this one is the request's.
            if (!handler.Get()->CreateJobFile4BackgroundPrintingNew(fImageNumberToPrint, fCKTemplateToPrint, &fCanvas))
                result = -1;
        } else if (page) {
            if (!CreateDropPageJob(page, fJobFileFlag))
                result = -1; // the operator was told why; nothing was handed to the spooler
        } else if (!handler.Get()->CreateJobFile4BackgroundPrinting(fImageNumberToPrint, fJobFileFlag, true,
                                                                      DropPageAsPrintView(fDragAndDropView))) {
            // The operator was told why; nothing was handed to the spooler.
            result = -1;
        }
        printed = result == 0;
    } else if (fSaveToFile) {
        CFSSpec_AC destination = MainImagesFolder();
        GWorldPtr rendered = nullptr;
        if (handler.Get()->CanPrintToFile(&destination)) {
            handler.Get()->SetSaveToFile(true);
            rendered = page ? RenderDropPage(page, fPrintPreview, fSaveToFile)
                            : handler.Get()->PrepareForPrint(fImageNumberToPrint, fPrintPreview);
        }
        // A cancelled dialog, a page that could not be rendered and a file
        // that could not be written (the operator was told) all fail.
        if (!rendered || !handler.Get()->PrintToFile(rendered, destination))
            result = -1;
        printed = result == 0;
    } else {
        GWorldPtr rendered = page ? RenderDropPage(page, fPrintPreview, fSaveToFile)
                                  : handler.Get()->PrepareForPrint(fImageNumberToPrint, fPrintPreview);
        if (!rendered) {
            result = -1;
            printed = false;
        } else if (fPrintPreview) {
            progress.Close();
            result = DoPrintPreview(rendered, true, CStr255_AC(""), nullptr);
        } else {
            result = handler.Get()->DoPrint(rendered, false);
            if (result != 0)
                DisposeGWorld(rendered); // DoPrint took it only when it answered 0
            printed = result == 0;
        }
    }

    if (printed)
        LogCanvasPrint(copies);
    return result;
}

short TGeneralPrintHandler::PrintCanvasSpecial()
{
    if (!CheckPrintOutputSupported(fPrinterType, false, false))
        return -1;
    const short copies = SettlePrintQuantity(fCanvasQuantity, fPackageQuantity);
    if (!ValidateCanvas())
        return -1;
    if (TVORLFileHandler* input = getCurrentInputHandler())
        input->SetPackageQuantity(fPackageQuantity);

    PrintHandlerScope handler(fPrinterType, &fCanvas);
    if (!handler.Get())
        return -1;
    CanvasProgress progress(fCanvas, fPrinterType, false, false);
    const bool written = myLastDownloadedFilePath.isEmpty()
        ? handler.Get()->CreateJobFile4BackgroundPrinting(fImageNumberToPrint, fJobFileFlag, true, nullptr)
        : handler.Get()->DoSpecialOneUpModePrintWithDownloadedImage(fImageNumberToPrint, fJobFileFlag, true,
                                                                      nullptr);
    if (!written)
        return -1;
    LogCanvasPrint(copies);
    return 0;
}

short TGeneralPrintHandler::DoChooserPrint4Canvas()
{
    PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
    if (!window) {
        NSLog("DoChooserPrint4Canvas: the system printer prints through the preview window, which is not open");
        DisplayNormalMessage("The system printer prints through the preview window, which is not open. Nothing was "
                             "printed.");
        return -1;
    }
    CurrentPrinterScope printer(fPrinterType, &fCanvas);
    gChooserCanvasNumber = getCurrentCanvasNumber();

    // A canvas prints at once once a print with the job dialog was made and
    // the preferences ask for it; package items as the preferences say.
    const tChooserPreferences* chooser = getMyChooserPrefs();
    long command = cPrint;
    if (IsCanvasKind(fPrintWhat))
        command = chooser && chooser->doUsePrintOneAsDefault && gDidSelectedChooser ? cPrintOne : cPrint;
    else
        command = chooser && chooser->showPrintJobDialog4Packages ? cPrint : cPrintOne;
    // A cancelled job dialog or a page not made prints nothing: not done.
    return window->DoChooserPrint(false, false, command) ? 0 : -1;
}
