// The drag-and-drop page as a background job: the page's objects written
// into one job file of the spooler's print-jobs folder, every image the
// nodes show copied once into the images folder, and the spooler started.
// The header, the page block and the tail are the job format's own
// (print/jobs/JobFileFormat.h); the page writes its objects itself, each
// image place naming the image its node shows.
//
// Also the functions through which the print request and the preview
// window reach the page (print/DropPageServices.h).
//
// Main thread only.

#include "dropview/TDropView.h"

#include "dropview/TDropPreviewImage.h"

#include "Shared Stuff/School Photography/PrintAllOrderMode.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "layout/TDatabaseObject.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TImageObject.h"
#include "layout/TLayoutObject.h"
#include "layout/TNodeViewObject.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"
#include "layout/TTransparentOverlayObject.h"
#include "prefs/AppMode.h"
#include "prefs/CurrentPrinter.h"
#include "print/DropPageServices.h"
#include "print/TGeneralPrintHandler.h"
#include "print/handlers/TVorlPrintHandler.h"
#include "print/jobs/JobFile.h"
#include "print/jobs/JobFileFormat.h"
#include "print/jobs/JobFolders.h"
#include "printers/ChooserPrefs.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpoolerFolders.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CList_AC.h"
#include "base/MacException_AC.h"
#include "framework/ViewResources.h"
#include "system/Log.h"
#include "system/UserDefaults.h"

#include <QByteArray>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr short kBackgroundProgressWindow = 9002;
// Change code passed to the file list's Changed call once a page of marked images has been handed
// over and the preferences ask for unmarking.
constexpr long kMarkedPagePrinted = 1350;
// The largest printer settings a job can carry: their length is a 16-bit field.
constexpr long kMaxPrinterSettingsLength = 32767;

constexpr char kPreparingTitle[] = "Preparing For Background Printing";
constexpr char kWritingObject[] = "Writing Object";
constexpr char kCopyingImage[] = "Copying Image";
constexpr char kNoFile[] = "No File";
constexpr char kErrorMessage[] = "Could not complete printing because an error occurred\xC9";
constexpr char kNoJobFolderMessage[] = "Unable to Create Job File - Please Check Print Spooler Folder!";

// An image place whose file could not be put into the images folder: the
// job must not go to the spooler.
class JobImageRefused : public CMacException_AC {
public:
    // The image number goes into the message for the log and is also kept by itself, so that
    // FillInImageFSSpec4BGPrinting can look up the file name to show the user.
    JobImageRefused(OSErr error, short image)
        : CMacException_AC(error, "image " + std::to_string(image) + " not copied")
        , fImage(image)
    {
    }
    short GetImage() const { return fImage; }

private:
    short fImage;
};

void showStatus(const char* text)
{
    // Without a progress indicator the text is dropped, so the writing code can report its steps
    // whether or not a progress window is open.
    if (gProgressIndicator)
        gProgressIndicator->SetStatus(CStr255_AC(text));
}

// The canvas whose template mode decides which images a page prints: the
// current canvas, or, while the print request prints a package or order,
// the printer type's master canvas for the current canvas number.
tNewCanvasSizesVersion14 CanvasOfPrint()
{
    // The record starts zeroed, so with neither a master canvas nor a current one the caller gets
    // templateMode1 0, which matches none of the mode tests made in this code. If the lookup in
    // the master list fails, the current canvas is used instead.
    tNewCanvasSizesVersion14 canvas {};
    if (gCurrentPrintHandler && gCurrentPrintHandler->WhatIsBeingPrinted() > cPrint_Canvas
        && getCanvasFromMasterList(getMyPrinterType(), getCurrentCanvasNumber(), &canvas))
        return canvas;
    if (const tNewCanvasSizesVersion14* current = getCurrentCanvas())
        canvas = *current;
    return canvas;
}

// The images folder of the job: the spooler's, or the second spooler's
// when the canvas the request prints uses it.
bool JobImagesFolder(JobFolders& folders)
{
    // With a print handler at work its own canvas replaces the one from CanvasOfPrint, which then
    // counts only when there is no handler. The handler must already have its canvas, because the
    // pointer is dereferenced at once.
    tNewCanvasSizesVersion14 canvas = CanvasOfPrint();
    if (gCurrentPrintHandler)
        canvas = *gCurrentPrintHandler->GetCanvasBeingPrinted();
    return GetJobFolders(canvas.templateInfo, folders);
}

// Builds the file record for an image place without an image. It still points at the images folder
// and differs from a real one only in its name.
FSSpec NoFileSpec(const JobFolders& folders)
{
    FSSpec place {};
    place.vRefNum = folders.imagesVRefNum;
    place.parID = folders.imagesDirID;
    const CStr255_AC name(kNoFile);
    // The name is a Pascal string, a length byte followed by the characters, hence the extra byte:
    // "No File" has 7 characters and 8 bytes are copied.
    std::memcpy(place.name, static_cast<const unsigned char*>(name), std::size_t(name.Length()) + 1);
    return place;
}

// The printer settings the job carries (fields 17 and 18): the stored
// "persistent printer settings" of the system printer when it prints
// through the processor with the Cocoa print path; else none.
QByteArray JobPrinterSettings(short printerType)
{
    const tChooserPreferences* chooser = getMyChooserPrefs();
    // An empty array stands for "no settings"; it passes the length check in
    // FillInImageFSSpec4BGPrinting, and the job is written all the same.
    if (printerType != kChooserPrinterType || !chooser || !chooser->alwaysPrintThroughProcessor
        || !chooser->useCocoaPrinting)
        return {};
    return UserDefaults::standardUserDefaults().objectForKey("persistent printer settings").toData();
}

// Copies of images a job made in the images folder: removed again when the
// job is not handed over.
class JobCopies {
public:
    // Keeps a reference to the caller's pointer, not to the job, so the destructor sees the job's
    // state at the end of the scope. The job must therefore be declared before this object, which
    // makes it outlive the object.
    explicit JobCopies(const std::unique_ptr<TJobFile>& job) : fJob(job) { }
    // Two objects with the same list would each delete the files, so copying is ruled out.
    JobCopies(const JobCopies&) = delete;
    JobCopies& operator=(const JobCopies&) = delete;
    // Runs on early returns and on exceptions alike, so the code that writes the job needs no
    // clean-up of its own. Once the job is handed over the copies belong to it and must stay.
    ~JobCopies()
    {
        if (fJob && fJob->IsHandedOver())
            return;
        for (const FSSpec& copy : fCopies) {
            const OSErr error = FSpDelete(&copy);
            // A copy that is already gone counts as removed; other errors are logged and the loop
            // goes on with the next copy.
            if (error != noErr && error != fnfErr)
                NSLog("FillInImageFSSpec4BGPrinting: a copy of the page's images could not be removed (%d)",
                      int(error));
        }
    }
    // WriteObjectsForJob appends to this list as soon as a copy exists, so a failure at the third
    // image still removes the first two.
    std::vector<FSSpec>* List() { return &fCopies; }

private:
    const std::unique_ptr<TJobFile>& fJob;
    std::vector<FSSpec> fCopies;
};

// The image an image place of the page asks for by itself: the one its
// node shows, for a nested node the one its first image place shows (-1
// without).
short OwnImage(TLayoutObject* object)
{
    if (object->GetObjectType() == kImageObjectTag)
        return static_cast<TImageObject*>(object)->GetImageToPrint();
    if (object->GetObjectType() == kNodeViewObjectTag)
        return static_cast<TNodeViewObject*>(object)->GetNextImageFile();
    return -1;
}

// A text object's record carries the text it prints.
void PrepareTextForJob(TLayoutObject* object, short image, const CStr255_AC& stampFileName)
{
    // The image and file name passed in are those of the last image place written before this
    // object, so the order of the page's list decides what a file name stamp prints. In the order
    // image A, stamp, image B, the stamp gets A's name. The text is stored in the page's own
    // object, not in a copy.
    const OSType tag = object->GetObjectType();
    if (tag == kStampObjectTag) {
        auto* stamp = static_cast<TStampObject*>(object);
        if (stamp->fNumber != kFileNameStamp)
            stamp->SetFileName(stamp->GetStringToDraw4Printing());
        else
            stamp->SetFileName(image < 1 ? CStr255_AC() : stamp->GetFileNameStampString(stampFileName));
    } else if (tag == kEditTextObjectTag) {
        static_cast<TEditTextObject*>(object)->ResolveTextForJob();
    } else if (tag == kDatabaseObjectTag) {
        static_cast<TDatabaseObject*>(object)->ResolveTextForJob();
    }
}

} // namespace

// ---- Writing the objects ---------------------------------------------------------------------------

short TDropView::WriteViewObjects(CStream_AC* stream, short startImage)
{
    // The number given is a start value that image places may replace by their own image. No list
    // of copies is passed, so the files made here are not removed if the writing fails later.
    return WriteObjectsForJob(stream, startImage, false, nullptr);
}

short TDropView::WriteViewObjectsNew(CStream_AC* stream, short imageNumber)
{
    // The number given holds for all image places on the page, whatever their nodes show.
    return WriteObjectsForJob(stream, imageNumber, true, nullptr);
}

short TDropView::WriteObjectsForJob(CStream_AC* stream, short image, bool fixedImage, std::vector<FSSpec>* copies)
{
    CList_AC* objects = GetObjectList();
    const long count = objects ? objects->GetSize() : 0;
    // The count comes before the objects in the stream. A page without an object list writes 0,
    // skips the loop and returns the image number it was given.
    JobStreamWriter(stream).Long(count);

    JobFolders folders;
    if (!JobImagesFolder(folders))
        NSLog("WriteViewObjects: the images folder of the job cannot be found");

    // What decides each place's image, read once.
    const short kind = gCurrentPrintHandler ? gCurrentPrintHandler->WhatIsBeingPrinted() : cPrint_Canvas;
    const short canvasMode = CanvasOfPrint().templateInfo.templateMode1;
    // A window mode of 0 means the window sets none, and the application's mode decides.
    short pageMode = GetWindowMode();
    if (pageMode == 0)
        pageMode = getAppMode();
    const tNewOneUpPrefStruct* oneUp = getMyNewOneUpPrefs();
    const bool autoRotate = oneUp && oneUp->autoRotateCKTemplate != 0;

    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    // Lets image places share a file: places showing 3, 5 and 3 give two copies, and the third
    // place gets the record made for the first. The map lasts for this call, so another call
    // copies the images again.
    std::map<short, FSSpec> copied; // image number -> its copy, in this call
    CStr255_AC stampFileName;
    // Carried from object to object: a place that chooses no image of its own prints the one
    // before it, and text objects in between use it too.
    short r = image;

    for (long i = 1; i <= count; ++i) {
        auto* object = static_cast<TLayoutObject*>(objects->At(i));
        if (!object)
            continue;
        if (gProgressIndicator)
            gProgressIndicator->Continue(0);
        showStatus(kWritingObject);
        const OSType tag = object->GetObjectType();

        if (tag != kImageObjectTag && tag != kNodeViewObjectTag) {
            // The text must be settled before WriteToNew, because the record is written from the
            // object's state at that moment.
            PrepareTextForJob(object, r, stampFileName);
            object->SetConstants();
            ResolveGraphicCategoryForJob(object);
            object->WriteToNew(stream);
            continue;
        }

        // Chooses the image for this place unless the caller fixed it. In mode 3 a place takes its
        // own image. In modes 5 and 6 without autoRotate it does so if r is still 0 or canvasMode
        // is 1: starting from 0 with canvasMode 2, a first place showing image 4 sets r to 4 and
        // the later places repeat 4. With autoRotate only canvasMode 1 takes the place's own
        // image; otherwise r stays as it was.
        if (!fixedImage) {
            if (kind <= cPrint_Order) {
                if (pageMode == 3 || ((pageMode == 5 || pageMode == 6) && !autoRotate)) {
                    if (r == 0 || pageMode == 3 || canvasMode == 1)
                        r = OwnImage(object);
                } else if ((pageMode == 5 || pageMode == 6) && autoRotate && canvasMode == 1) {
                    r = OwnImage(object);
                }
            }
            // Comes after the mode rules because it overrides them: while all orders are printed,
            // the print handler names the image for each place.
            if (gPrintAllOrderMode && gCurrentPrintHandler)
                r = gCurrentPrintHandler->GetImageNumberToPrint2();
        }

        // Stays in force when r is 0 or negative, so the place is still written and the number of
        // records keeps matching the count.
        FSSpec place = NoFileSpec(folders);
        if (r > 0) {
            if (handler)
                handler->SetCurrentFile(r);
            // Image numbers start at 1, so r may equal the size of the list but not exceed it.
            if (list && r <= list->GetSize())
                stampFileName = list->GetImage(r)->GetFileName();
            if (auto found = copied.find(r); found != copied.end()) {
                place = found->second;
            } else {
                showStatus(kCopyingImage);
                FSSpec copy {};
                // Without an input handler nothing can supply the file, so this counts as a failed
                // copy and stops the job.
                const short error = handler ? handler->SaveAndReturnSavedFSSpec(folders.imagesVRefNum,
                                                                                folders.imagesDirID, r, &copy)
                                            : short(paramErr);
                if (error != noErr) {
                    NSLog("WriteViewObjects: image %d could not be copied into the images folder (%d)", int(r),
                          int(error));
                    throw JobImageRefused(error, r);
                }
                // The copy is tied to the job's images folder before it is stored in either list,
                // so that the places reusing it and the clean-up in JobCopies all address the same
                // file.
                copy.vRefNum = folders.imagesVRefNum;
                copy.parID = folders.imagesDirID;
                if (copies)
                    copies->push_back(copy);
                copied.emplace(r, copy);
                place = copy;
            }
        } else {
            stampFileName = CStr255_AC();
        }

        if (tag == kNodeViewObjectTag) {
            // The node writes its own record to the stream, so there is no WriteToNew for it here.
            // A failure is thrown as a plain CMacException_AC, which the handler for refused
            // images in FillInImageFSSpec4BGPrinting does not take.
            if (!static_cast<TNodeViewObject*>(object)->FindImageInNodeAndSetFSSpec4DragAndDrop(place, stream, r))
                throw CMacException_AC(paramErr, "a nested node could not be written");
            continue;
        }
        auto* imageObject = static_cast<TImageObject*>(object);
        // The file must be set before the object is written, since the record is to name the copy
        // and not the original. The number thrown here can be 0 or less, for a place without an
        // image.
        if (!imageObject->SetImageFSSpec(place)) {
            NSLog("WriteViewObjects: the image place %ld refused its file", i);
            throw JobImageRefused(paramErr, r);
        }
        if (handler)
            handler->PostProcessFile(r);
        imageObject->WriteToNew(stream);
        // The chroma key settings follow directly after the record of their image, and only when
        // it is composited. Writing anything between the two would change the layout of the
        // stream.
        if (imageObject->fDoComposite)
            imageObject->WriteChromaKeySettings(stream);
    }
    // The image of the last place, or the start value if no place changed it;
    // FillInImageFSSpec4BGPrinting passes it on to SaveJobFile.
    return r;
}

// ---- Writing the job file ----------------------------------------------------------------------------

bool TDropView::FillInImageFSSpec4BGPrinting(tNewCanvasSizesVersion14* canvas, tPrintSettings* settings,
                                             bool jobFileFlag)
{
    // Points into the caller's canvas rather than copying it, so the canvas must stay alive as
    // long as the page uses this pointer.
    fTemplateInfo = &canvas->templateInfo;
    const short printerType = getMyPrinterType();

    // A length the job cannot carry would wrap: such a job is refused
    // before anything is written.
    const QByteArray printerSettings = JobPrinterSettings(printerType);
    // 32767 bytes still pass and 32768 are refused; in a signed 16-bit field that length would
    // read as -32768.
    if (printerSettings.size() > kMaxPrinterSettingsLength) {
        char message[200];
        std::snprintf(message, sizeof message,
                      "The stored printer settings (%ld bytes) are too large for a background job (at most %ld "
                      "bytes); the job was not written.",
                      long(printerSettings.size()), kMaxPrinterSettingsLength);
        DisplayNormalMessage(message);
        return false;
    }

    JobFolders folders;
    if (!GetJobFolders(canvas->templateInfo, folders)) {
        DisplayNormalMessage(kNoJobFolderMessage);
        return false;
    }
    OSErr error = noErr;
    std::unique_ptr<TJobFile> job = TJobFile::Create(folders.jobsVRefNum, folders.jobsDirID, error);
    if (!job) {
        DisplayNormalMessage(JobFileCreationMessage(error));
        return false;
    }
    // Declared after the job so that it is destroyed first, while the job can still be asked
    // whether it was handed over.
    JobCopies copies(job);
    CStream_AC* stream = job->GetStream();

    // The header gives the page's size in template points: the page on
    // screen is scaled, its template is not.
    const CLongRect_AC shown = GetFrame();
    // There are 72 points to the inch and the result is rounded to whole points: a page 8.5 inches
    // wide and 11 high becomes 612 by 792, whatever its size on screen.
    const CLongRect_AC templatePage(0, 0, SInt32(std::lround(double(fWidthInches) * 72.0)),
                                    SInt32(std::lround(double(fHeightInches) * 72.0)));
    SetFrame(templatePage, false);
    bool header = false;
    try {
        // The template-sized frame must last for this call only. The old frame is put back on both
        // ways out, as an exception would otherwise leave the page on screen at the wrong size.
        header = WriteHeader(stream, canvas, settings, job->GetFile());
    } catch (...) {
        SetFrame(shown, false);
        throw;
    }
    SetFrame(shown, false);
    if (!header)
        return false;

    // The parts of the job follow each other in one stream: header, page block, objects, tail.
    // Their order is the file's layout and cannot be changed here alone.
    WriteJobPageBlock(stream);
    short lastImage = 0;
    try {
        // Starting from 0 means that no image is chosen yet, which lets the first image place
        // supply its own in the modes that test for 0.
        lastImage = WriteObjectsForJob(stream, 0, false, copies.List());
    } catch (const JobImageRefused& refused) {
        CStr255_AC name;
        TVORLFileHandler* handler = getCurrentInputHandler();
        TImageFileList* list = handler ? handler->GetFileList() : nullptr;
        // The number can lie outside the list, for instance 0 from a place without an image; the
        // message then shows an empty name.
        if (list && refused.GetImage() >= 1 && refused.GetImage() <= list->GetSize())
            name = list->GetImage(refused.GetImage())->GetFileName();
        char message[400];
        std::snprintf(message, sizeof message,
                      "Could not copy the image \"%s\" into the Images Folder; the job was not written.",
                      std::string(name.Bytes()).c_str());
        DisplayNormalMessage(message);
        return false;
    }
    if (!WriteJobTail(stream, canvas, printerType))
        return false;
    if (!printerSettings.isEmpty())
        NSLog("%d bytes written", int(printerSettings.size()));

    // Closing comes before the handover, so a job whose file cannot be finished never reaches
    // SaveJobFile, and its image copies are removed on return.
    if (job->Close() != noErr) {
        DisplayNormalMessage("Job file could not be closed\xC9");
        return false;
    }
    return SaveJobFile(job.get(), jobFileFlag, lastImage, CStr255_AC(canvas->name));
}

// ---- Writing a background job ------------------------------------------------------------------------

bool TDropView::CreateJobFile4BackgroundPrinting(bool jobFileFlag)
{
    tNewCanvasSizesVersion14* current = getCurrentCanvas();
    if (!current) {
        NSLog("CreateJobFile4BackgroundPrinting: there is no current canvas");
        return false;
    }
    // The first spooler folder is required even for a canvas that uses the second one, which is
    // checked in addition further down.
    if (!SpoolerFolderExists(1)) {
        DisplayNormalMessage("Could not find Printserver Folder");
        return false;
    }
    // The folders are created first and tested afterwards, so the message appears only if they are
    // still absent after the attempt.
    createImageAndJobFolders();
    if (!SpoolerImagesFolderExists()) {
        DisplayNormalMessage("Could not find Images Folder");
        return false;
    }
    if (current->templateInfo.spoolerFolder == 2 && !SpoolerFolderExists(2)) {
        DisplayNormalMessage("Could not find Printserver 2 Folder");
        return false;
    }
    // Taken by value before the print handler scope below is opened, so the test for unmarking
    // uses the canvas that applied when the request came in.
    const tNewCanvasSizesVersion14 markedTest = CanvasOfPrint();

    try {
        if (gProgressIndicator) {
            gProgressIndicator->Start(-1, kBackgroundProgressWindow, CStr255_AC(kPreparingTitle), 0);
            gProgressIndicator->SetStatus(CStr255_AC(kWritingObject));
        }
        bool written = false;
        {
            // The inner block ends the handler's scope before the progress window is closed and
            // the spooler started. The print settings come from this handler, so it has to live
            // until the job is written.
            PrintHandlerScope printHandler(getMyPrinterType(), current);
            if (!printHandler.Get()) {
                progressStop();
                return false;
            }
            written = FillInImageFSSpec4BGPrinting(current, printHandler.Get()->GetPrintSettings(), jobFileFlag);
        }
        progressStop();
        // Nothing went to the spooler: it is not started and the page stays.
        if (!written)
            return false;
        LaunchSpoolerApp(true);

        TVORLFileHandler* handler = getCurrentInputHandler();
        const tPrintingPrefs* printing = getMyPrintingPrefs();
        // Unmarking is announced only after a successful job, and only if the preference is on,
        // marked images exist and the canvas has template mode 2.
        if (printing && printing->unmarkAfterPrinting && handler && handler->GetNumberOfMarkedImages() > 0
            && markedTest.templateInfo.templateMode1 == 2 && handler->GetFileList())
            handler->GetFileList()->Changed(kMarkedPagePrinted, this);
        return true;
    } catch (const std::exception& e) {
        // By now the stack has unwound: the handler scope is closed, and JobCopies has removed the
        // images of a job that was not handed over. Only the progress window is left to close.
        NSLog("CreateJobFile4BackgroundPrinting: %s", e.what());
        progressStop();
        DisplayNormalMessage(kErrorMessage);
        return false;
    }
}

// ---- The page as the print request and the preview window reach it -----------------------------------

namespace {

TDropView* asDropPage(TView* view)
{
    // Gives null for a view of another class and for a null view, so callers can use it as a test.
    return dynamic_cast<TDropView*>(view);
}

bool createJobFile(TDropView* page, bool jobFileFlag)
{
    return page->CreateJobFile4BackgroundPrinting(jobFileFlag);
}

GWorldPtr draw4Printing(TDropView* page, bool preview, bool saveToFile)
{
    return page->Draw4Printing(preview, saveToFile);
}

bool showsImage(TDropView* page)
{
    // Looks at the page's direct subviews only. The identifier is compared first, and the cast
    // then confirms the class before the image is asked for.
    for (TView* view : page->GetSubViews())
        if (view->GetIdentifier() == kDropNodeViewID)
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->GetImage())
                return true;
    return false;
}

void resetPrintState(TDropView* page)
{
    page->fNextCKMarked = 1;
    page->fCKImagesUsed = 0;
}

void clearPage(TDropView* page, bool forgetFirstFill)
{
    if (forgetFirstFill)
        page->fFirstDragDone = 0;
    page->ClearTemplate();
}

GWorldPtr draw4PrintingWithImage(TDropView* page, bool preview, bool saveToFile, short imageNumber)
{
    return page->Draw4PrintingWithFileToPrint(preview, saveToFile, imageNumber);
}

short writeViewObjects(TDropView* page, CStream_AC* stream, short imageNumber, bool everyPlace)
{
    // With everyPlace the number is fixed for the whole page; without it the number is only where
    // the choice of images starts.
    return everyPlace ? page->WriteViewObjectsNew(stream, imageNumber) : page->WriteViewObjects(stream, imageNumber);
}

TPrintView* asPrintView(TDropView* page)
{
    return page;
}

bool imageNodeRects(TView* view, DropImageNodeRects* rects)
{
    // For a view of another class the result is false and the caller's rectangles are left
    // untouched.
    auto* node = dynamic_cast<TDropPreviewImage*>(view);
    if (!node)
        return false;
    rects->source = node->fCKSrcRect;
    rects->destination = node->fCKDstRect;
    rects->extent = node->GetExtent().ToRect();
    return true;
}

// The views of resource 1308 around a fresh page.
constexpr short kTemplatePageViews = 1308;

void freePage(TDropView* page)
{
    // Climbs to the outermost view and deletes that, because newTemplatePage gets the page inside
    // a whole tree of views. It is meant for such pages: on a page inside an open window it would
    // delete the window's outermost view as well.
    TView* root = page;
    while (root->GetSuperView())
        root = root->GetSuperView();
    delete root;
}

// Returns null if the views cannot be built or hold no page. Otherwise the caller owns the page
// and gives it back through freePage, not by deleting it directly.
TDropView* newTemplatePage(FSSpec templateFile, bool withProgress)
{
    TView* built = nullptr;
    try {
        built = DoCreateViews(nullptr, nullptr, kTemplatePageViews);
    } catch (const std::exception& error) {
        NSLog("A page for the template could not be made: %s", error.what());
        return nullptr;
    }
    auto* page = built ? dynamic_cast<TDropView*>(built->FindSubView(kDropViewID)) : nullptr;
    if (!page) {
        NSLog("View resource %d holds no drag-and-drop page", kTemplatePageViews);
        // The views were built but are of no use without a page, and the caller gets no pointer to
        // them, so they are deleted here.
        delete built;
        return nullptr;
    }
    if (withProgress)
        page->DrawViews(page->GetExtent().ToRect(), templateFile, true);
    else
        page->DrawViewsNoProgress(CRect_AC(0, 0, 100, 100), templateFile);
    return page;
}

} // namespace

// Has to run before the print request or the preview window reaches for the page, since they know
// it only through these functions. A new service needs its entry here as well.
void ConnectDropPagePrinting()
{
    DropPagePrintServices services;
    services.asDropPage = asDropPage;
    services.createJobFile = createJobFile;
    services.draw4Printing = draw4Printing;
    services.showsImage = showsImage;
    services.resetPrintState = resetPrintState;
    services.clearPage = clearPage;
    services.draw4PrintingWithImage = draw4PrintingWithImage;
    services.writeViewObjects = writeViewObjects;
    services.newTemplatePage = newTemplatePage;
    services.freePage = freePage;
    services.asPrintView = asPrintView;
    services.imageNodeRects = imageNodeRects;
    setDropPagePrintServices(services);
}
