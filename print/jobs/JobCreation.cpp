// Background job creation of the print handlers: the checks, the order of
// steps, the page loop and the clean-up around the print view's writers.

#include "print/handlers/TVorlPrintHandler.h"

#include "print/MissingTemplate.h"
#include "print/jobs/JobFolders.h"
#include "print/jobs/JobWriterState.h"
#include "print/view/TPrintView.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "print/PreviewWindowForPrinting.h"
#include "printers/SpoolerFolders.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CList_AC.h"
#include "framework/ViewResources.h"
#include "system/Log.h"

#include <memory>

namespace {

constexpr short kBackgroundProgressWindow = 9002;
constexpr short kTemplateMessagesID = 4600;
constexpr short kTemplateNotFoundMessage = 3;

struct ViewDeleter {
    void operator()(TView* view) const { delete view; }
};
using PrintViewOwner = std::unique_ptr<TView, ViewDeleter>;

// Steps A1-A4: the spooler folders (the second one with `secondSpooler`).
// false (the operator told) when one is missing.
bool checkSpoolerFolders(const templateInfo& info, bool imagesFolder, bool secondSpooler = true)
{
    if (!SpoolerFolderExists(1)) {
        DisplayNormalMessage("Could not find Printserver Folder");
        return false;
    }
    createImageAndJobFolders();
    if (imagesFolder && !SpoolerImagesFolderExists()) {
        DisplayNormalMessage("Could not find Images Folder");
        return false;
    }
    if (secondSpooler && info.spoolerFolder == 2 && !SpoolerFolderExists(2)) {
        DisplayNormalMessage("Could not find Printserver 2 Folder");
        return false;
    }
    return true;
}

// The print view holding the canvas's template; null when
// the template is missing (the operator told) or cannot be read.
PrintViewOwner readTemplate(const templateInfo& info, bool readFlag, bool continueProgress)
{
    FSSpec templateFile = info.templateFile;
    if (!IsExistingTemplateFile(&templateFile)) {
        ReportMissingTemplate(templateFile);
        return nullptr;
    }
    PrintViewOwner owner(DoCreateViews(nullptr, nullptr, kPrintViewResourceID));
    auto* view = dynamic_cast<TPrintView*>(owner.get());
    if (!view) {
        NSLog("CreateJobFile4BackgroundPrinting: view resource %d makes no print view", kPrintViewResourceID);
        return nullptr;
    }
    if (continueProgress && gProgressIndicator)
        gProgressIndicator->Continue(0);
    if (view->ReadObjects(templateFile, readFlag) != kPrintViewTemplateRead)
        return nullptr;
    return owner;
}

void startProgress(TPrintView* view)
{
    if (!gProgressIndicator)
        return;
    const long steps = view->GetObjectList() ? view->GetObjectList()->GetSize() : 0;
    gProgressIndicator->Start(steps, kBackgroundProgressWindow, CStr255_AC("Preparing For Background Printing"), 0);
    gProgressIndicator->SetStatus(CStr255_AC("Writing Object"));
    gProgressIndicator->Continue(0);
}

void reportException()
{
    progressStop();
    DisplayNormalMessage("Could not complete Printing because an error occurred");
}

// Steps A1-A6 of a background job: the folders, enough marked images, and
// image 1 for an all-images template. false when no job can be written.
bool prepareBackgroundJob(TVorlPrintHandler& handler, templateInfo& info, short& imageNumber, bool secondSpooler)
{
    if (!checkSpoolerFolders(info, true, secondSpooler) || !handler.MarkedEnoughImages(&info))
        return false;
    if (info.templateMode1 == 3)
        imageNumber = 1;
    return true;
}

// Steps A7-A10: the print view holding the canvas's template under the
// progress window, its counters reset; null when the template is missing
// or cannot be read.
PrintViewOwner openPrintView(TVorlPrintHandler& handler, const templateInfo& info)
{
    PrintViewOwner owner = readTemplate(info, true, true);
    if (!owner)
        return nullptr;
    auto* view = static_cast<TPrintView*>(owner.get());
    startProgress(view);
    handler.ResetRunningVariables(view);
    return owner;
}

} // namespace

bool TVorlPrintHandler::CreateJobFile4BackgroundPrinting(short imageNumber, bool jobFileFlag, bool stopProgress,
                                                         TView* dropView)
{
    if (!fCanvas)
        return false;
    templateInfo info = fCanvas->templateInfo;
    if (!prepareBackgroundJob(*this, info, imageNumber, true))
        return false;
    try {
        PrintViewOwner owner = openPrintView(*this, info);
        if (!owner)
            return false;
        auto* view = static_cast<TPrintView*>(owner.get());

        // The page the request prints from goes to the writer: a page of the
        // start-up chroma-key modes is written from it (none: a page of the
        // template's own).
        bool ok = view->FillInImageFSSpec4BGPrinting(imageNumber, fCanvas, GetPrintSettings(), jobFileFlag, dropView);
        const short mode = info.templateMode1;
        if (ok && (mode == 2 || mode == 3) && info.doMultiplePages) {
            TVORLFileHandler* handler = getCurrentInputHandler();
            short perPage = view->fImagesUsed;
            if (mode == 2 && view->IsSpecialMarkedLayout())
                perPage = view->SpecialCountImageObjects();
            if (perPage <= 0) {
                // A page that takes no image would be written without end.
                NSLog("CreateJobFile4BackgroundPrinting: the page takes no image; one job written");
            } else if (isNewOneUpMode()) {
                // One-up chroma-key pages: a page per `perPage` images, from
                // the first image the pages have not taken, up to the last image.
                const short total = !handler ? 0
                                             : (mode == 2 ? handler->GetNumberOfMarkedImages()
                                                          : handler->GetNumberOfFiles());
                for (long next = perPage; ok && view->fCKImagesUsed < total && next < total;) {
                    ++view->fPageNumber;
                    ok = view->FillInImageFSSpec4BGPrinting(short(next + 1), fCanvas, &gPrintSettings, jobFileFlag,
                                                            nullptr);
                    next += perPage;
                    NSLog("printed %d of %d so far", int(next), int(view->fCKImagesUsed));
                }
            } else {
                const short total = !handler ? 0
                                             : (mode == 2 ? handler->GetNumberOfMarkedImages()
                                                          : handler->GetNumberOfNonStaticFiles());
                for (long next = perPage; ok && next < total; next += perPage) {
                    ++view->fPageNumber;
                    const short start = mode == 3 ? view->fNextImage : short(next + 1);
                    ok = view->FillInImageFSSpec4BGPrinting(start, fCanvas, &gPrintSettings, jobFileFlag, dropView);
                }
            }
        }
        if (stopProgress)
            progressStop();
        LaunchSpoolerApp(true);
        return ok;
    } catch (...) {
        reportException();
        return false;
    }
}

bool TVorlPrintHandler::CreateJobFile4BackgroundPrintingNew(short imageNumber, FSSpec ckTemplate,
                                                            tNewCanvasSizesVersion14* canvas)
{
    if (!canvas)
        return false;
    templateInfo info = canvas->templateInfo;
    // The second spooler folder is not asked for.
    if (!prepareBackgroundJob(*this, info, imageNumber, false))
        return false;
    try {
        PrintViewOwner owner = openPrintView(*this, info);
        if (!owner)
            return false;
        auto* view = static_cast<TPrintView*>(owner.get());
        const bool ok = view->FillInImageFSSpec4BGPrintingNew(imageNumber, canvas, GetPrintSettings(), ckTemplate);
        progressStop();
        LaunchSpoolerApp(true);
        return ok;
    } catch (...) {
        reportException();
        return false;
    }
}

bool TVorlPrintHandler::DoSpecialOneUpModePrintWithDownloadedImage(short imageNumber, bool jobFileFlag,
                                                                   bool stopProgress, TView* view)
{
    if (!fCanvas)
        return false;
    const templateInfo info = fCanvas->templateInfo;
    if (!checkSpoolerFolders(info, true))
        return false;
    try {
        PrintViewOwner owner = readTemplate(info, false, false);
        if (!owner)
            return false;
        auto* printView = static_cast<TPrintView*>(owner.get());
        ResetRunningVariables(printView);
        const bool ok = printView->FillInImageFSSpec4SpecialOneUpModePrint(imageNumber, fCanvas, GetPrintSettings(),
                                                                           jobFileFlag, view, false);
        if (stopProgress)
            progressStop();
        LaunchSpoolerApp(true);
        return ok;
    } catch (...) {
        reportException();
        return false;
    }
}

bool TVorlPrintHandler::CreateXMLFileForPrinting(short imageNumber)
{
    if (!fCanvas)
        return false;
    templateInfo info = fCanvas->templateInfo;
    if (!MarkedEnoughImages(&info))
        return false;
    if (info.templateMode1 == 3)
        imageNumber = 1;
    FSSpec templateFile = info.templateFile;
    if (!IsExistingTemplateFile(&templateFile)) {
        DisplayNormalMessage(kTemplateMessagesID, kTemplateNotFoundMessage);
        return false;
    }
    try {
        PrintViewOwner owner = openPrintView(*this, info);
        if (!owner)
            return false;
        auto* view = static_cast<TPrintView*>(owner.get());
        // The print view stops the progress indicator itself.
        view->WriteXMLFile(imageNumber, fCanvas, view);
        return true;
    } catch (...) {
        reportException();
        return false;
    }
}
