// The background job writers of the print view: one page of a template,
// filled with the sitting's images, becomes one job file in the spooler's
// print-jobs folder with copies of its images in the images folder.

#include "print/jobs/JobFile.h"
#include "print/jobs/JobFileFormat.h"
#include "print/jobs/JobFolders.h"
#include "print/jobs/JobWriterState.h"
#include "print/jobs/PassPrinting.h"
#include "print/view/NodePages.h"
#include "print/view/TPrintView.h"

#include "foundation/CurrentInputHandler.h"
#include "foundation/FileCopying.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/PictureWriting.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TTransparentOverlayObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObject.h"
#include "layout/TNodeViewObject.h"
#include "layout/TDatabaseObject.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"
#include "prefs/LegacyPreferenceDocument.h"
#include "prefs/PreviewPrefs.h"
#include "print/DropPageServices.h"
#include "print/KeyedPictureRequest.h"
#include "print/PreviewWindowForPrinting.h"
#include "foundation/TemplateOrientation.h"
#include "foundation/FileIdentity.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "print/PrintImageInfo.h"
#include "print/TGeneralPrintHandler.h"
#include "print/handlers/TVorlPrintHandler.h"
#include "print/system/TNamedStdPrintHandler.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"
#include "sittings/ThumbnailResources.h"

#include "base/CList_AC.h"
#include "base/MacDates.h"
#include "base/MacException_AC.h"
#include "base/MacMemory.h"
#include "base/MacRoman.h"
#include "files/FileForks.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "graphics/QDOffscreen.h"
#include "system/Log.h"

#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

short gDoHighResPelmoMode = 0;
QString myLastDownloadedFilePath;

void setLastDownLoadedFilePath(const QString& path)
{
    myLastDownloadedFilePath = path;
}

bool gVerboseFF = false;

void setSpecialHighresPelmoUploadMode(bool on)
{
    gDoHighResPelmoMode = on ? 1 : 0;
}

void NSDebugLog(const char* format, ...)
{
    if (!gVerboseFF)
        return;
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
}

namespace {

constexpr unsigned long kFourHours = 14400;
constexpr short kTemplateMessagesID = 4600;
constexpr short kTemplateNotFoundMessage = 3;

bool previewWindowOpen(short& mode)
{
    PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
    mode = window ? window->GetMode() : 1;
    return window != nullptr;
}

void showStatus(const char* text)
{
    if (gProgressIndicator)
        gProgressIndicator->SetStatus(CStr255_AC(text));
}

FSSpec noFileSpec(const JobFolders& folders)
{
    FSSpec itemSpec {};
    itemSpec.vRefNum = folders.imagesVRefNum;
    itemSpec.parID = folders.imagesDirID;
    const CStr255_AC name("No File");
    std::memcpy(itemSpec.name, static_cast<const unsigned char*>(name), std::size_t(name.Length()) + 1);
    return itemSpec;
}

// The last path component of the downloaded file, in MacRoman.
CStr255_AC downloadedFileName()
{
    const QString name = myLastDownloadedFilePath.section('/', -1);
    return CStr255_AC(Utf8ToMacRoman(name.toStdString()).c_str());
}

// H10: the system printer's page setup ('PRNT' 128 of the preference file)
// goes into the job's resource fork as "PrintRec"; without one the job is
// written all the same.
void addSystemPrinterPageSetup(TJobFile* job)
{
    TFile* prefs = GetPreferenceFile();
    if (!prefs)
        return;
    const SInt16 saved = CurResFile();
    const bool wasOpen = prefs->IsRsrcForkOpen();
    SInt16 fork = prefs->GetRsrcRefNum();
    if (!wasOpen) {
        FSSpec itemSpec {};
        prefs->GetFileSpec(itemSpec);
        fork = FSpOpenResFile(&itemSpec, fsRdPerm);
    }
    Handle copy = nullptr;
    if (fork > 0) {
        UseResFile(fork);
        copy = Get1Resource(MakeOSType("PRNT"), 128);
        if (copy && HandToHand(&copy) != noErr)
            copy = nullptr;
        if (!wasOpen)
            CloseResFile(fork);
    }
    UseResFile(saved);
    if (!copy) {
        NSLog("WriteHeader: the preference file holds no page setup for the system printer");
        return;
    }
    const OSErr error = job->AddResource(copy, MakeOSType("PRNT"), 128, CStr255_AC("PrintRec"));
    if (error != noErr)
        NSLog("WriteHeader: the page setup could not be added to the job (%d)", int(error));
    DisposeHandle(copy);
}

// What differs between the main writer, the writer for a given chroma-key
// template and the special one-up writer.
enum class WriterKind { Main, GivenTemplate, SpecialOneUp };

bool isKeyMode(short mode)
{
    return mode == 5 || mode == 6;
}

// The file name of image `n` of the sitting; empty when there is none.
CStr255_AC imageFileName(short n)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list || n < 1 || n > list->GetSize())
        return CStr255_AC();
    return list->GetImage(n)->GetFileName();
}

// The chroma-key template of a drop-view page (T8): the print request's,
// else the one the preview window shows.
CStr255_AC requestedChromaKeyTemplate()
{
    if (gCurrentPrintHandler && gCurrentPrintHandler->GetCKTemplateToPrint().name[0] != 0)
        return CStr255_AC(gCurrentPrintHandler->GetCKTemplateToPrint().name);
    if (PreviewWindowForPrinting* window = getPreviewWindowForPrinting())
        return CStr255_AC(window->GetTemplateSpec().name);
    return CStr255_AC();
}

// The page block of a drop-view page: P1-P5 for `page`, then its objects
// (P6) from image `imageNumber` on, or with `everyPlace` that image in
// every place. The last image the objects took.
short writeDropViewPage(CStream_AC* stream, TDropView* page, short imageNumber, bool everyPlace)
{
    const TPrintView* view = DropPageAsPrintView(page);
    WriteDropViewPageBlock(stream, view ? view->fWidthInches : 0.0f, view ? view->fHeightInches : 0.0f);
    return WriteDropPageObjects(page, stream, imageNumber, everyPlace);
}

// The image copies a job made in the spooler's images folder: they go with
// the job when it is not handed over (a job moved aside keeps them).
class JobImageCopies {
public:
    explicit JobImageCopies(const std::unique_ptr<TJobFile>& job) : fJob(job) { }
    JobImageCopies(const JobImageCopies&) = delete;
    JobImageCopies& operator=(const JobImageCopies&) = delete;
    ~JobImageCopies()
    {
        if (fJob && fJob->IsHandedOver())
            return;
        for (const FSSpec& copy : fCopies) {
            const OSErr error = FSpDelete(&copy);
            if (error != noErr && error != fnfErr)
                NSLog("FillInImageFSSpec4BGPrinting: an image copy of the job could not be removed (%d)", int(error));
        }
    }
    void Add(const FSSpec& copy) { fCopies.push_back(copy); }

private:
    const std::unique_ptr<TJobFile>& fJob;
    std::vector<FSSpec> fCopies;
};

// Before its record an object takes what the job must carry: a file or
// transparent overlay its current category (its graphic copied into the
// spooler folder), a group photo the sitting's photo copied there, an
// editable text its current predefined text, a stamp the text it prints and
// a database field the customer's value.
void PrepareObjectForJob(TLayoutObject* object)
{
    if (object->GetObjectType() == kFileOverlayObjectTag)
        static_cast<TFileOverlayObject*>(object)->SetCurrentCategory();
    else if (object->GetObjectType() == kTransparentOverlayObjectTag)
        static_cast<TTransparentOverlayObject*>(object)->SetCurrentCategory();
    else if (object->GetObjectType() == kGroupPhotoObjectTag)
        static_cast<TGroupPhotoObject*>(object)->SetCurrentCategory();
    else if (object->GetObjectType() == kEditTextObjectTag)
        static_cast<TEditTextObject*>(object)->ResolveTextForJob();
    else if (object->GetObjectType() == kStampObjectTag)
        static_cast<TStampObject*>(object)->ResolveTextForJob();
    else if (object->GetObjectType() == kDatabaseObjectTag)
        static_cast<TDatabaseObject*>(object)->ResolveTextForJob();
}

} // namespace

bool TPrintView::WriteHeader(CStream_AC* stream, tNewCanvasSizesVersion14* canvas, tPrintSettings* settings, TFile*)
{
    JobHeaderInput input;
    input.printerType = getMyPrinterType();
    input.canvasNumber = getCurrentCanvasNumber();
    input.useColorSettings = settings && settings->useColorSettings != 0;
    short quantity = 1;
    getPrintImageInfoDoPrintQuantity(&quantity);
    input.printQuantity = quantity;
    const CLongPoint_AC size = GetSize();
    input.pageHeightPoints = size.v;
    input.pageWidthPoints = size.h;
    input.widthInches = fWidthInches;
    input.heightInches = fHeightInches;
    input.previewWindowOpen = previewWindowOpen(input.previewMode);

    const short mode = canvas->templateInfo.templateMode1;
    short page = 0;
    short total = 0;
    if (mode == 2 || mode == 3) {
        if (gCurTotal == 0)
            gCurTotal = GetTotalNumberOfPagesNew();
        page = gCurNum;
        total = gCurTotal;
    }
    FillJobInfo(input.jobInfo, mode, input.previewWindowOpen, input.previewMode, page, total);
    // The page's first image: the header carries its customer's record.
    fFirstImage = GetFirstImageFile();
    input.firstImage = fFirstImage;
    if (!WriteJobHeader(stream, canvas, input))
        return false;
    if (mode == 2 || mode == 3)
        ++gCurNum;

    if (TVORLFileHandler* handler = getCurrentInputHandler())
        handler->SetCurrentFile(fFirstImage);
    return true;
}

namespace {

// The drop view whose page a job of the main writer carries: the open
// preview window's in modes 5 and 6; without the window, in the start-up
// modes 5 and 6, the page the request prints from (none when it gives
// none). Null for a page that does not come from a drop view.
TDropView* jobDropView(TView* dropView)
{
    short mode = 1;
    if (previewWindowOpen(mode))
        return isKeyMode(mode) ? AsDropPageForPrinting(getKeyModeDropView()) : nullptr;
    return isKeyMode(getMyPreviewPrefs()->startupMode) ? AsDropPageForPrinting(dropView) : nullptr;
}

// P6's image of the main writer (no orientation variant) for the request's
// kind and the template mode.
short dropViewPageImage(TPrintView* view, short imageNumber, short templateMode)
{
    const short kind = gCurrentPrintHandler ? gCurrentPrintHandler->WhatIsBeingPrinted() : cPrint_Canvas;
    const bool itemOfAll = kind >= cPrint_PackageForAllImages && kind <= cPrint_CanvasDirect;
    if (templateMode == 1)
        return itemOfAll ? imageNumber : short(0);
    return view->GetNextCKImageFile();
}

// The orientation variant of a one-up chroma-key page: the preview
// window's template in the version that suits the page's image, when that
// version exists, on a fresh page of its own. Writes P1-P6; the image of
// the page block.
short writeOrientationPage(CStream_AC* stream, TPrintView* view, TDropView* shown, short imageNumber,
                           short templateMode)
{
    const short kind = gCurrentPrintHandler ? gCurrentPrintHandler->WhatIsBeingPrinted() : cPrint_Canvas;
    short image = 0;
    if (kind >= cPrint_PackageForAllImages && kind <= cPrint_CanvasDirect)
        image = kind == cPrint_PackageDirect ? view->GetNextCKImageFile() : imageNumber;
    else if (templateMode == 1)
        image = DropPageAsPrintView(shown) ? DropPageAsPrintView(shown)->GetFirstImageFile() : short(0);
    else
        image = view->GetNextCKImageFile();

    std::unique_ptr<FreshDropPage> fresh;
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
    if (window && list && image >= 1 && image <= list->GetSize()) {
        FSSpec templateFile = window->GetTemplateSpec();
        if (FindTemplateForOrientation(&templateFile, list->GetImage(image)->GetOrientation(), true)) {
            fresh = std::make_unique<FreshDropPage>(templateFile, true);
            NSDebugLog("orientation variant: %s", CStr255_AC(templateFile.name).ToUtf8().c_str());
        }
    }
    TDropView* page = fresh && fresh->Get() ? fresh->Get() : shown;
    writeDropViewPage(stream, page, image, false);
    return image;
}

// Writes one page as a job; the common body of the three writers.
bool writeJob(TPrintView* view, WriterKind kind, short imageNumber, tNewCanvasSizesVersion14* canvas,
              tPrintSettings* settings, bool backdate, TView* dropView, const FSSpec* givenTemplate = nullptr)
{
    view->fTemplateInfo = &canvas->templateInfo;
    view->fNextImage = imageNumber;
    view->fNextCKImage = imageNumber;

    // A request for one picture keyed into its own template prints a page
    // of that template with that picture, whatever the preview shows; a
    // picture that has left the sitting prints nothing in its place.
    const bool keyedPicturePage = kind == WriterKind::Main && RequestPrintsKeyedPicture();
    const short keyedPicture = keyedPicturePage ? RequestedKeyedPictureNumber() : short(0);
    if (keyedPicturePage && keyedPicture < 1) {
        const FSSpec& picture = gCurrentPrintHandler->GetKeyedPictureToPrint();
        NSLog("FillInImageFSSpec4BGPrinting: %s is no longer in the sitting; no job written",
              CStr255_AC(picture.name).ToUtf8().c_str());
        DisplayNormalMessage(static_cast<const unsigned char*>(
            PictureGoneText(picture, " Its order was not printed.")));
        return false;
    }
    // A page of a chroma-key template that is not there would carry nothing.
    FSSpec chromaKeyFile {};
    if (kind == WriterKind::GivenTemplate || keyedPicturePage) {
        chromaKeyFile = keyedPicturePage ? gCurrentPrintHandler->GetCKTemplateToPrint() : *givenTemplate;
        if (!IsExistingTemplateFile2(&chromaKeyFile)) {
            DisplayNormalMessage(kTemplateMessagesID, kTemplateNotFoundMessage);
            return false;
        }
    }

    JobFolders folders;
    if (!GetJobFolders(canvas->templateInfo, folders)) {
        DisplayNormalMessage("Unable to Create Job File - Please Check Print Spooler Folder!");
        return false;
    }
    OSErr error = noErr;
    std::unique_ptr<TJobFile> job = TJobFile::Create(folders.jobsVRefNum, folders.jobsDirID, error);
    if (!job) {
        DisplayNormalMessage(JobFileCreationMessage(error));
        return false;
    }
    NSDebugLog("job file created: %s", job->GetTemporaryPath().c_str());
    JobImageCopies madeCopies(job);

    const CLongPoint_AC size = view->GetSize();
    view->fWidthInches = float(size.h) / 72.0f;
    view->fHeightInches = float(size.v) / 72.0f;
    CStream_AC* stream = job->GetStream();
    if (!view->WriteHeader(stream, canvas, settings, job->GetFile()))
        return false;
    if (getMyPrinterType() == 8) {
        // The open preview window's handler holds the page setup in use;
        // without the window, the one stored in the preference file.
        PreviewWindowForPrinting* window = getPreviewWindowForPrinting();
        if (TNamedStdPrintHandler* systemPrinter = window ? window->GetSystemPrintHandler() : nullptr)
            systemPrinter->SavePrintInfo(job->GetFile());
        else
            addSystemPrinterPageSetup(job.get());
    }

    // The page block: a page of a drop view carries the view's own objects.
    const short templateMode = canvas->templateInfo.templateMode1;
    CStr255_AC chromaKeyTemplate;
    short pageBlockImage = 0;
    bool dropViewPage = false;
    if (kind == WriterKind::GivenTemplate) {
        dropViewPage = true;
        FreshDropPage fresh(chromaKeyFile, true);
        if (!fresh.Get())
            return false;
        pageBlockImage = writeDropViewPage(stream, fresh.Get(), imageNumber, true);
        chromaKeyTemplate = CStr255_AC(givenTemplate->name);
    } else if (keyedPicturePage) {
        dropViewPage = true;
        FreshDropPage fresh(chromaKeyFile, true);
        if (!fresh.Get())
            return false;
        pageBlockImage = writeDropViewPage(stream, fresh.Get(), keyedPicture, true);
        chromaKeyTemplate = CStr255_AC(chromaKeyFile.name);
    } else if (TDropView* shown = kind == WriterKind::Main ? jobDropView(dropView) : nullptr) {
        dropViewPage = true;
        short mode = 1;
        const bool windowOpen = previewWindowOpen(mode);
        if (getMyNewOneUpPrefs()->autoRotateCKTemplate && templateMode != 1 && windowOpen) {
            pageBlockImage = writeOrientationPage(stream, view, shown, imageNumber, templateMode);
        } else {
            const short image = dropViewPageImage(view, imageNumber, templateMode);
            pageBlockImage = writeDropViewPage(stream, shown, image, false);
        }
        chromaKeyTemplate = requestedChromaKeyTemplate();
    } else {
        WriteJobPageBlock(stream);
    }

    TVORLFileHandler* handler = getCurrentInputHandler();
    CList_AC* objects = view->GetObjectList();
    const long count = objects ? objects->GetSize() : 0;
    JobStreamWriter(stream).Long(count);
    std::map<long, FSSpec> copies;
    // The images the job prints count as printed once it is handed over.
    std::vector<short> printed;
    bool copyError = false;
    short lastImage = 0;
    FSSpec downloadedCopy {};
    for (long i = 1; i <= count && !copyError; ++i) {
        auto* object = static_cast<TLayoutObject*>(objects->At(i));
        if (!object)
            continue;
        if (gProgressIndicator)
            gProgressIndicator->Continue(1);
        showStatus("Writing Object");
        const OSType type = object->GetObjectType();
        const bool isNode = type == kNodeViewObjectTag;
        if (type != MakeOSType("imag") && !isNode) {
            PrepareObjectForJob(object);
            object->SetConstants();
            object->WriteToNew(stream);
            continue;
        }
        auto* image = isNode ? nullptr : static_cast<TImageObject*>(object);
        short n = view->GetNextImageFile();
        if (dropViewPage)
            n = 1; // the drop view's nodes carry the images
        if (isNode && !dropViewPage && object->GetMarkIndex() != 0 && view->fTemplateInfo
            && view->fTemplateInfo->templateMode1 == 2) {
            // The node takes the marked image of its mark index on this page.
            n = NodeMarkedImage(*view, object->GetMarkIndex());
        }
        FSSpec placeSpec = noFileSpec(folders);
        if (n >= 1 && dropViewPage) {
            placeSpec = FSSpec {}; // no file of the writer's own
        } else if (n >= 1) {
            lastImage = n;
            if (handler)
                handler->SetCurrentFile(n);
            if (kind == WriterKind::SpecialOneUp) {
                if (!myLastDownloadedFilePath.isEmpty()) {
                    FSSpec source {};
                    FSSpec folder {};
                    folder.vRefNum = folders.imagesVRefNum;
                    folder.parID = folders.imagesDirID;
                    downloadedCopy = FSSpec {};
                    if (PathToFSSpec(myLastDownloadedFilePath.toStdString(), &source) == noErr)
                        downloadedCopy = doCocoaServerCopyCreateUnique(source, folder, downloadedFileName());
                    if (downloadedCopy.name[0] == 0) {
                        NSLog("FillInImageFSSpec4SpecialOneUpModePrint: the downloaded file could not be copied");
                        return false;
                    }
                    madeCopies.Add(downloadedCopy);
                    placeSpec = downloadedCopy;
                } else if (handler && handler->GetFileList() && n <= handler->GetFileList()->GetSize()) {
                    handler->GetFileList()->GetImage(n)->GetFile()->GetFileSpec(placeSpec);
                }
            } else if (auto found = copies.find(n); found != copies.end()) {
                placeSpec = found->second;
            } else {
                showStatus("Copying Image");
                FSSpec copy {};
                const short copied = handler ? handler->SaveAndReturnSavedFSSpec(folders.imagesVRefNum,
                                                                                 folders.imagesDirID, n, &copy)
                                             : short(paramErr);
                if (copied != noErr) {
                    NSLog("FillInImageFSSpec4BGPrinting: image %d could not be copied (%d)", int(n), int(copied));
                    copyError = true;
                    break;
                }
                copy.vRefNum = folders.imagesVRefNum;
                copy.parID = folders.imagesDirID;
                madeCopies.Add(copy);
                copies.emplace(n, copy);
                placeSpec = copy;
            }
        }
        if (isNode) {
            auto* node = static_cast<TNodeViewObject*>(object);
            const bool written = kind == WriterKind::SpecialOneUp
                ? node->FindImageInNodeAndSetFSSpecOnly(placeSpec, stream, n, false)
                : node->FindImageInNodeAndSetFSSpec(placeSpec, stream, n, kind == WriterKind::Main && dropViewPage);
            if (!written)
                return false;
            continue;
        }
        const float rotation = image->fImageRotation;
        if (kind == WriterKind::SpecialOneUp) {
            image->SetImageFSSpecOnly(placeSpec);
        } else {
            if (!image->SetImageFSSpec(placeSpec))
                return false;
            // A page of a given template prints the request's picture in
            // every place; that picture is the one printed, marked below.
            if (handler && !dropViewPage)
                printed.push_back(n);
        }
        image->WriteToNew(stream);
        // A keyed box's key follows its record; the other writers key nothing.
        if (kind == WriterKind::Main && image->fDoComposite)
            image->WriteChromaKeySettings(stream);
        image->fImageRotation = rotation;
    }
    if (!WriteJobTail(stream, canvas, getMyPrinterType(), chromaKeyTemplate))
        return false;

    if (job->Close() != noErr) {
        DisplayNormalMessage("Job file could not be closed\xC9");
        return false;
    }
    if (copyError) {
        CStr255_AC chosen;
        const OSErr moved = job->MoveAside(folders.unknownJobsVRefNum, folders.unknownJobsDirID, &chosen);
        if (moved != noErr)
            NSLog("FillInImageFSSpec4BGPrinting: the job could not be moved to the unknown-jobs folder (%d)", int(moved));
        return false;
    }
    const CStr255_AC name(canvas->name);
    auto handOver = [&](bool saved) {
        if (saved && handler)
            for (short n : printed)
                handler->PostProcessFile(n);
        return saved;
    };
    if (kind == WriterKind::GivenTemplate) {
        if (handler && pageBlockImage >= 1)
            printed.push_back(pageBlockImage);
        return handOver(view->SaveJobFile(job.get(), true, 1, name));
    }
    if (kind == WriterKind::Main && canvas->templateInfo.pageOrientation == kCanvasPassPrinting) {
        // A drop-view page is tested with the image of its page block.
        const CStr255_AC fileName = imageFileName(dropViewPage ? pageBlockImage : lastImage);
        if (!doFerrotabPrint(fileName)) {
            NSDebugLog("pass printing: the image is not printed; the job is removed");
            return true;
        }
    }
    return handOver(view->SaveJobFile(job.get(), backdate, lastImage, name));
}

} // namespace

bool TPrintView::FillInImageFSSpec4BGPrinting(short imageNumber, tNewCanvasSizesVersion14* canvas,
                                              tPrintSettings* settings, bool backdate, TView* dropView)
{
    return writeJob(this, WriterKind::Main, imageNumber, canvas, settings, backdate, dropView);
}

bool TPrintView::FillInImageFSSpec4BGPrintingNew(short imageNumber, tNewCanvasSizesVersion14* canvas,
                                                 tPrintSettings* settings, FSSpec templateFile)
{
    return writeJob(this, WriterKind::GivenTemplate, imageNumber, canvas, settings, true, nullptr, &templateFile);
}

bool TPrintView::FillInImageFSSpec4SpecialOneUpModePrint(short imageNumber, tNewCanvasSizesVersion14* canvas,
                                                         tPrintSettings* settings, bool backdate, TView*, bool)
{
    return writeJob(this, WriterKind::SpecialOneUp, imageNumber, canvas, settings, backdate, nullptr);
}

bool TPrintView::SaveJobFile(TJobFile* jobFile, bool backdate, short, CStr255_AC canvasName)
{
    const short mode = fTemplateInfo ? fTemplateInfo->templateMode1 : 1;
    std::string base;
    if (mode == 2 || mode == 3) {
        base = std::to_string(fJobCounter);
        if (base.size() < 3)
            base.insert(0, 3 - base.size(), '0');
        base += "_";
    }
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!myLastDownloadedFilePath.isEmpty())
        base += std::string(downloadedFileName().Bytes());
    else if (handler)
        base += std::string(handler->GetFileName().Bytes());
    base += "_";
    base += std::string(canvasName.Bytes());

    unsigned long now = 0;
    GetDateTime(&now);
    if (backdate)
        jobFile->SetCreationDate(now - kFourHours);
    // The special package of the return to the main window: a template of
    // priority 1 is dated four hours ahead (the spooler takes it last), one
    // of priority 2 four hours back (first).
    if (IsSpecialReturnToMainPrinting && fTemplateInfo
        && (fTemplateInfo->printPriority == 1 || fTemplateInfo->printPriority == 2)) {
        const unsigned long shifted = fTemplateInfo->printPriority == 1 ? now + kFourHours : now - kFourHours;
        jobFile->SetModificationDate(shifted);
        jobFile->SetCreationDate(shifted);
    }
    CreateThumbnailForJobFile(jobFile);

    const bool withExtension = !IsPrintToFileSetType(getMyPrinterType());
    std::vector<CStr255_AC> names;
    for (int k = 0; k <= 500; ++k) {
        std::string name = k == 0 ? base : base + "_" + std::to_string(k);
        if (withExtension)
            name += ".pjob";
        if (name.size() <= 255)
            names.emplace_back(name.c_str());
    }
    const OSErr error = jobFile->HandOver(names, nullptr);
    ++fJobCounter;
    if (error != noErr) {
        NSLog("SaveJobFile: no final name (%d)", int(error));
        DisplayNormalMessage("SaveJobFile: Unable to write to job file name to disk!!!");
        return false;
    }
    return true;
}

void TPrintView::CreateThumbnailForJobFile(TJobFile* jobFile)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!handler)
        return;
    handler->SetCurrentFile(fFirstImage);
    FSSpec image {};
    if (handler->GetCurrentFile(&image) != 0)
        return;
    Handle picture = reinterpret_cast<Handle>(GetThumbnailResourceFromFile(image, false));
    if (!picture) {
        GWorldPtr thumbnail = handler->GetThumbnailImage();
        if (thumbnail) {
            picture = reinterpret_cast<Handle>(Offscreen2PicHandle(thumbnail, 72));
            DisposeGWorld(thumbnail);
        }
    }
    if (!picture) {
        NSLog("CreateThumbnailForJobFile: no thumbnail for image %d", int(fFirstImage));
        return;
    }
    const OSErr error = jobFile->AddFinderPreview(picture);
    if (error != noErr)
        NSLog("CreateThumbnailForJobFile: the preview could not be added (%d)", int(error));
    DisposeHandle(picture);
}
