/*
 * Turns a canvas into finished pages: the canvas's template is read into a print view, drawn page
 * by page into offscreen worlds, and given the canvas's mirror, grey and sepia effects.
 * PrepareForPrint drives this and passes each earlier page to an output, so only the last one
 * reaches the caller, who then gives it to DoPrint. Ownership of a page moves with these calls,
 * and a page that has been given away must no longer be held here. The settings record and the
 * print-image-info switches are process-wide, so GetPrintSettings has to run before a job reads
 * them. The factory at the end maps printer types to handler classes and gives a new handler its
 * canvas before its settings are initialised.
 */
#include "print/handlers/TVorlPrintHandler.h"

#include "print/handlers/ModelPrintHandlers.h"
#include "print/MissingTemplate.h"
#include "print/handlers/TPrintToFileHandler.h"
#include "print/handlers/TCDPrintHandler.h"
#include "print/handlers/TFloppyPrintHandler.h"

#include "foundation/CurrentInputHandler.h"
#include "prefs/AppMode.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ColorTreatments.h"
#include "imaging/Offscreen.h"
#include "imaging/SepiaPrefs.h"
#include "layout/TNodeViewObject.h"
#include "prefs/PreviewPrefs.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/TPrintPreviewWindow.h"
#include "print/system/TNamedStdPrintHandler.h"
#include "print/PrintImageInfo.h"
#include "print/PrintPreviewWindows.h"
#include "print/view/TPrintView.h"
#include "printers/PrintingPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/TVORLFileHandler.h"

#include "foundation/AppFolders.h"

#include "base/CStr255_AC.h"
#include "base/TextUtils.h"
#include "framework/Alerts.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <memory>

tPrintSettings gPrintSettings;

tPrintSettings* getMyPrintSettings()
{
    return &gPrintSettings;
}

namespace {

constexpr short kTooFewMarkedImagesAlert = 1002;

// Mirror, grey and sepia as the canvas asks.
void applyPageEffects(GWorldPtr page, const tNewCanvasSizesVersion14& canvas)
{
    // Effects change the page in place, so there is nothing to do for a render that failed.
    if (!page)
        return;
    if (canvas.isMirror) {
        doMirrorTheImageInGWorld(page);
        progressImage(page);
    }
    if (canvas.isColorPrint == 0) {
        doGrayScaleTheImageInGWorld(page);
        progressImage(page);
    }
    if (canvas.canvasType == kSepiaMode || canvas.canvasType == kOldTimePhotoMode) {
        progressStatus("Converting to SepiaTone\xC9");
        ConvertOffscreenToSepiaNew(page, getMySepiatonePrefs()->colorAdjustInfo, page, canvas.canvasType);
        progressImage(page);
    }
}

// Lets a unique_ptr own the views made by DoCreateViews, so that early returns and exceptions free
// them too.
struct ViewDeleter {
    void operator()(TView* view) const { delete view; }
};

} // namespace

// ---- The base handler ------------------------------------------------------------------

void TVorlPrintHandler::InitializePrinterSettings() { }

// Without a canvas both switches are set to 0, so nothing is left over from an earlier print. With
// one, isColorPrint 0 gives grayscale 1 and any other value gives 0. The job loop calls this for
// its first page and then passes gPrintSettings directly for the further ones.
tPrintSettings* TVorlPrintHandler::GetPrintSettings()
{
    gPrintSettings.mediaTypeMustMatch = UInt8(getMyPrintingPrefs()->mediaTypeMustMatch);
    // All handlers share this one record, so the colour fields are cleared here; otherwise values
    // set for another model would go into this job.
    gPrintSettings.useColorSettings = 0;
    gPrintSettings.colorSettings = nullptr;
    setPrintImageInfoDoMirrorImage(fCanvas ? fCanvas->isMirror : 0);
    setPrintImageInfoDoPrintAsGrayscale(fCanvas && fCanvas->isColorPrint == 0 ? 1 : 0);
    return &gPrintSettings;
}

void* TVorlPrintHandler::SetColorSettingsForPrinter(void*)
{
    return nullptr;
}

// Only template mode 2 is checked; a null info or another mode passes. Without an input handler
// the marked count is 0. With a minimum of 4, three marked images bring up the alert showing "4",
// and four pass.
bool TVorlPrintHandler::MarkedEnoughImages(templateInfo* info)
{
    if (!info || info->templateMode1 != 2)
        return true;
    TVORLFileHandler* handler = getCurrentInputHandler();
    const short marked = handler ? handler->GetNumberOfMarkedImages() : 0;
    if (info->minNumOfMarkedRequired <= marked)
        return true;
    SysBeep(2);
    Str255 number {};
    NumToString(info->minNumOfMarkedRequired, number);
    ParamText(number, nullptr, nullptr, nullptr);
    MacAppAlert(kTooFewMarkedImagesAlert, nullptr);
    return false;
}

// The cast answers null for a null view or one of another class, so both are skipped. The marked
// counter restarts at 1 because it numbers images from 1, while the used counter restarts at 0;
// the one-up job loop compares the latter with the image total.
void TVorlPrintHandler::ResetRunningVariables(TView* printView)
{
    auto reset = [](TView* view) {
        if (auto* printing = dynamic_cast<TPrintView*>(view)) {
            printing->fNextCKMarked = 1;
            printing->fCKImagesUsed = 0;
        }
    };
    reset(printView);
    const short mode = getAppMode();
    if (mode != 5 && mode != 6)
        return;
    PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
    TView* mainView = window ? window->GetPreviewMainView(mode) : nullptr;
    if (mainView)
        reset(mainView->FindSubView(MakeOSType("view")));
}

GWorldPtr TVorlPrintHandler::PrepareForPrint(short imageNumber, bool isPreview)
{
    if (!fCanvas) {
        NSLog("PrepareForPrint: the handler has no canvas");
        return nullptr;
    }
    // Each print starts with an empty printed-node cache.
    ClearNodePictureCache();
    TVORLFileHandler* handler = getCurrentInputHandler();
    // The preview switch belongs to the input handler and outlasts this call, so every exit after
    // it has been turned on must turn it off again.
    auto setPreview = [handler](bool on) {
        if (handler)
            handler->SetPreview(on);
    };

    // A picture that cannot be decoded leaves its box empty: such a page is
    // not printed or saved (the operator was told which file it is).
    const unsigned long undecodable = handler ? handler->UndecodableReads() : 0;
    // Compares the running count of failed reads with its value at the start. Once a picture has
    // failed, this stays true for the rest of the print.
    auto lacksPicture = [handler, undecodable] { return handler && handler->UndecodableReads() != undecodable; };

    // Declared outside the try block so that the catch can free it. It must be null whenever the
    // world belongs to someone else.
    GWorldPtr page = nullptr;
    try {
        // The view gets a pointer to this copy, so the canvas's own record is not exposed to
        // changes while drawing.
        templateInfo info = fCanvas->templateInfo;
        // Only the name of the template link counts: the file is looked up in
        // the templates folder.
        FSSpec templateFile = info.templateFile;
        if (!IsExistingTemplateFile(&templateFile)) {
            ReportMissingTemplate(templateFile);
            return nullptr;
        }
        if (!MarkedEnoughImages(&info))
            return nullptr;

        short startImage = imageNumber;
        if (info.templateMode1 == 3)
            startImage = 1;
        // A preview replaces the template's resolution with the preferred one, or with 72 when
        // high resolution is off.
        short resolution = info.dpi;
        if (isPreview) {
            setPreview(true);
            const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
            resolution = prefs->highResolutionPreview ? prefs->myPreviewDPI : 72;
        }

        std::unique_ptr<TView, ViewDeleter> viewOwner(DoCreateViews(nullptr, nullptr, kPrintViewResourceID));
        auto* view = dynamic_cast<TPrintView*>(viewOwner.get());
        if (!view) {
            NSLog("PrepareForPrint: view resource %d makes no print view", kPrintViewResourceID);
            setPreview(false);
            progressStop();
            return nullptr;
        }
        progressContinue();
        view->ReadObjects(templateFile, true);
        progressContinue();
        // The counters must restart before the first draw.
        ResetRunningVariables(view);

        page = view->Draw4Printing(resolution, startImage, &info, nullptr, CRect_AC(), false);
        if (lacksPicture())
            page = myDisposeGWorld(page, false);
        if (page && getAppMode() != 5)
            applyPageEffects(page, *fCanvas);

        const short mode = info.templateMode1;
        // Further pages are made only for modes 2 and 3 with multiple pages switched on. Saving to
        // a file stops after the first page.
        if (page && (mode == 2 || mode == 3) && info.doMultiplePages != 0 && !fSaveToFile) {
            // The page just drawn tells how many images one page takes, and that number is used
            // for all further pages. A special marked layout counts its image objects instead.
            short perPage = view->fImagesUsed;
            if (mode == 2 && view->IsSpecialMarkedLayout())
                perPage = view->SpecialCountImageObjects();
            const short total = !handler ? 0
                : mode == 2                ? handler->GetNumberOfMarkedImages()
                                           : handler->GetNumberOfNonStaticFiles();
            // A first page that took no image is the whole print: counting on
            // from it would never reach the total.
            short next = perPage > 0 ? perPage : total;
            // At the top of each round `page` is drawn but not yet delivered, and `next` counts
            // the images covered so far. With 10 images, 4 to a page, starting at image 1, `next`
            // is 4: page one goes out and page two is drawn from image 5. At 8, page two goes out
            // and page three is drawn from image 9. At 12 the loop ends, and page three, holding
            // two images, is returned.
            while (next < total) {
                // The number moves on to the page drawn at the end of this round, before the
                // current one is sent; the log message below therefore subtracts 1.
                ++view->fPageNumber;
                if (isPreview) {
                    GWorldPtr shown = page; // the preview takes it
                    // Cleared before the call, so the catch block cannot free a world the preview
                    // has taken. If the preview refuses, the loop ends with null and the caller
                    // gets no page.
                    page = nullptr;
                    const short result = DoPrintPreview(shown, true, CStr255_AC(""), nullptr);
                    UpdateAllWindows();
                    if (result != 0)
                        break;
                } else if (fPrinterModel == kChooserPrinterModel) {
                    // Every page but the last goes to the system printer at
                    // once; the last one is the caller's print.
                    PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
                    TNamedStdPrintHandler* systemPrinter = window ? window->GetSystemPrintHandler() : nullptr;
                    if (!systemPrinter) {
                        NSLog("PrepareForPrint: no preview window to print page %d on the system printer",
                              view->fPageNumber - 1);
                        page = myDisposeGWorld(page, false);
                        break;
                    }
                    GWorldPtr printed = page; // the handler takes it in every case
                    page = nullptr;
                    if (!systemPrinter->PrintOne(printed))
                        break;
                } else {
                    // A virtual call, so the page goes to the output of the actual handler class.
                    // An answer other than 0 leaves the page here, where it is freed before the
                    // print stops.
                    const short result = DoPrint(page, false);
                    if (result != 0)
                        myDisposeGWorld(page, false);
                    page = nullptr; // taken by DoPrint, or freed
                    if (result != 0)
                        break;
                }
                if (gProgressIndicator)
                    gProgressIndicator->StartIdling();
                // Mode 3 starts where the view says the last page stopped, because its total
                // leaves out static files and `next` need not be an image number. Mode 2 counts
                // marked images from 1, so after 4 images it starts at 5.
                page = view->Draw4Printing(resolution, mode == 3 ? view->fNextImage : short(next + 1), &info,
                                           nullptr, CRect_AC(), false);
                if (lacksPicture())
                    page = myDisposeGWorld(page, false);
                // Pages sent earlier stay printed; the caller gets null for the rest.
                if (!page)
                    break;
                applyPageEffects(page, *fCanvas);
                next = short(next + perPage);
            }
        }

        viewOwner.reset();
        // With a page the progress indicator is left running for the caller's output step; without
        // one nothing follows, so it is stopped here.
        if (page)
            progressImage(page);
        else
            progressStop();
        setPreview(false);
        return page;
    } catch (...) {
        myDisposeGWorld(page, false);
        progressStop();
        DisplayNormalMessage("Could not complete printing because an error occurred\xC9");
        setPreview(false);
        return nullptr;
    }
}

// Reads the canvas's template and not fResolution: a dpi of 300 answers 300, while 0 or a negative
// one answers 72. The preview resolution is not reflected.
short TVorlPrintHandler::PageResolution() const
{
    constexpr short kScreenResolution = 72;
    return fCanvas && fCanvas->templateInfo.dpi > 0 ? fCanvas->templateInfo.dpi : kScreenResolution;
}

// For a preview the answer of DebugOutputToScreen is passed on, and it decides who owns the page
// afterwards.
short TVorlPrintHandler::DoPrint(GWorldPtr page, bool isPreview)
{
    if (isPreview) {
        progressStop();
        return DebugOutputToScreen(page);
    }
    // Called for its effect on the shared record and switches; the returned address is not needed.
    GetPrintSettings();
    progressStatus("Waiting For Printer");
    progressStatus("Dispose Image Offscreen\xC9");
    myDisposeGWorld(page, false);
    progressStatus("Print job completed\xC9");
    return 0;
}

// ---- The factory -------------------------------------------------------------------------

namespace {

// HasPrintHandler is asked first, so the refused types are listed in one place only.
TVorlPrintHandler* newHandlerForType(short printerType)
{
    if (!HasPrintHandler(printerType))
        return nullptr;
    switch (printerType) {
    case 1:
        return new TSony8800PrintHandler;
    case 2:
        return new TSony5500PrintHandler;
    case 3:
        return new TSony1500PrintHandler;
    case 5:
        return new TKodakXLS8600PrintHandler;
    case 6:
        return new TKodakDS8650PrintHandler;
    case 7:
        return new TKodakDS8657PrintHandler;
    case 8:
        return new TChooserPrintHandler;
    case 9:
    case 42:
        return new TSonyDR150PrintHandler;
    case 10:
        return new TSony8800dpi300PrintHandler;
    case 12:
        return new TFuji3000PrintHandler;
    case 13:
    case 20:
        return new TFuji4000PrintHandler;
    case 17: // print to file
    case 25: // the spooler's print-to-file sets
    case 26:
    case 27:
    case 28:
    case 49:
    case 50:
    case 51:
    case 52:
        return new TPrintToFileHandler;
    case 18:
        return new TSonyD50PrintHandler;
    case 21:
        return new TSonyDR100PrintHandler;
    case 4:
        return new TFloppyPrintHandler;
    case 22:
        return new TCDPrintHandler;
    case 11:
    case 15:
    case 16:
    case 23:
    case 24:
        return new TVorlPrintHandler;
    default:
        break;
    }
    if ((printerType >= 29 && printerType <= 34) || (printerType >= 36 && printerType <= 41)
        || (printerType >= 43 && printerType <= 48) || (printerType >= 53 && printerType <= 58))
        return new TVorlPrintHandler;
    // The cases and ranges above cover every type HasPrintHandler lets through. A type newly
    // allowed there needs a case here too, or it ends at this null and is reported as unsupported.
    return nullptr;
}

} // namespace

// Shows no message, so it can be asked before a handler is made. Zero and negative types answer
// false.
bool HasPrintHandler(short printerType)
{
    return printerType >= 1 && printerType <= 58 && printerType != 14 && printerType != 19 && printerType != 35;
}

TVorlPrintHandler* CreatePrintHandler(short printerType, tNewCanvasSizesVersion14* canvas)
{
    TVorlPrintHandler* handler = newHandlerForType(printerType);
    if (!handler) {
        DisplayNormalMessage("Printer Currently Not Supported!");
        return nullptr;
    }
    // The canvas is set first, so InitializePrinterSettings can use it. The printer type follows
    // only afterwards and cannot be relied on there. It is what tells apart types sharing a class,
    // such as 13 and 20.
    handler->SetCanvas(canvas);
    handler->InitializePrinterSettings();
    handler->SetPrinterType(printerType);
    return handler;
}

// The printer type is not used: the virtual destructor finds the right class.
void DestroyPrintHandler(short, TVorlPrintHandler* handler)
{
    delete handler;
}
