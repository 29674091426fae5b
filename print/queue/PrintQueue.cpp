/*
 * Keeps an ordered list of print jobs and prints them one by one during idle calls. Row n of the
 * grid shows record n - 1 of gPrintRecords, and fJobCount marks how many records are in use, so
 * rows and records have to change together. AddItem stores the canvas and the identity of the
 * images; StartQueue only sets flags, and DoIdleQueue later prints the first record and removes it
 * on success. Sending to the spooler takes the same path through PrintFirstJob, in one loop
 * instead of one job per idle call.
 */
#include "print/queue/PrintQueue.h"

#include "sittings/ImageIdentity.h"

#include "foundation/CompanionApps.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Fields.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "prefs/CurrentPrinter.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

// In print order: records 0 to fJobCount - 1 are jobs, the others are spare.
tPrintQueueStruct gPrintRecords[kPrintQueueSize];
// Set by the first queue window in its DoPostCreate and reset by that window's destructor; null in
// between.
TPrintQueueWindow* gPrintQueueWindow = nullptr;

namespace {

constexpr IDType Id(const char (&s)[5]) { return MakeOSType(s); }

constexpr short kMessageList = 4001;
const char* const kJobImageGoneMessage
    = "The picture of this print job is no longer in the sitting. The job was not printed.";
constexpr short kQueueFullMessage = 11;
constexpr short kQueueNotForPrinterMessage = 17;
constexpr short kStatusList = 4005;
constexpr short kStatusPrinting = 10;
constexpr short kStatusStopped = 12;
constexpr short kMarkedImagesAlert = 1002;
constexpr short kJobFailedAlert = 1010;
constexpr short kDuplicateJobAlert = 1027;
constexpr UInt32 kNoIdleAbove = 2147483645u;
constexpr UInt32 kQueueIdleTicks = 120;
constexpr unsigned long kImagePackageType = 0x7072696D; // 'prim'
constexpr unsigned long kSpoolerSignature = 0x51564962; // 'QVIb'

TVORLFileHandler* Sitting() { return getCurrentInputHandler(); }

long ImageCount()
{
    // Without a sitting or a file list the count is 0, so loops from 1 to ImageCount() do nothing.
    TVORLFileHandler* handler = Sitting();
    return handler && handler->GetFileList() ? handler->GetNumberOfFiles() : 0;
}

TImageFileObject* Image(long number)
{
    // Image numbers start at 1. The check also covers a missing sitting, whose count is 0, so the
    // handler and its list are there when the next line uses them.
    if (number < 1 || number > ImageCount())
        return nullptr;
    return Sitting()->GetFileList()->GetImage(number);
}

// Where the job's image stands now; 0 when it has left the sitting.
long JobImage(const tPrintQueueStruct& job)
{
    return NamesAnImage(job.imageFile) ? ImageNumberOf(job.imageFile) : 0;
}

CStr255_AC Number(long value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%ld", value);
    return CStr255_AC(buffer);
}

CStr255_AC CanvasName(const tNewCanvasSizesVersion14& canvas)
{
    return CStr255_AC(canvas.name);
}

void ClearJob(tPrintQueueStruct& job)
{
    // Assigning a fresh record also releases the marked-image list that the old one owned.
    job = tPrintQueueStruct {};
}

} // namespace

// ---- The grid --------------------------------------------------------------------------

void TPrintQueueGridView::DoPostCreate(TDocument* itsDocument)
{
    TTextGridView::DoPostCreate(itsDocument);
    static const short widths[6] { 40, 18, 100, 20, 75, 157 };
    SetColumns(widths);
    // Records that already hold jobs keep their quantity; only the spare ones are set to 1.
    const short inUse = gPrintQueueWindow ? gPrintQueueWindow->GetJobCount() : 0;
    for (short i = inUse; i < kPrintQueueSize; ++i)
        gPrintRecords[i].quantity = 1;
}

void TPrintQueueGridView::AppendRow()
{
    TJobGridView::AppendRow(32);
}

CStr255_AC TPrintQueueGridView::GetPrinterName(short printerType)
{
    CStr255_AC name;
    GetStringFromPrinterType(printerType, name);
    return name;
}

CStr255_AC TPrintQueueGridView::GetText(GridCell cell) const
{
    if (cell.row < 1 || cell.row > kPrintQueueSize)
        return CStr255_AC();
    const tPrintQueueStruct& job = gPrintRecords[cell.row - 1];
    switch (cell.column) {
    case 2:
        return Number(cell.row);
    case 3:
        switch (job.canvas.templateInfo.templateMode1) {
        case 2: {
            // A canvas that needs 3 marked images reads "3 Marked Images": the required number,
            // not the number marked for this job.
            CStr255_AC text = Number(job.canvas.templateInfo.minNumOfMarkedRequired);
            return CStr255_AC((std::string(text.Bytes()) + " Marked Images").c_str());
        }
        case 3:
            return CStr255_AC("All Images");
        default:
            // The name is read from the job's image itself: drawing a row
            // never changes which image is current.
            if (TImageFileObject* image = Image(JobImage(job)))
                return image->GetFileName();
            return CStr255_AC();
        }
    case 4:
        return Number(job.quantity);
    case 5:
        return GetPrinterName(job.printerType);
    case 6:
        return CanvasName(job.canvas);
    default:
        return CStr255_AC();
    }
}

void TPrintQueueGridView::DrawCell(GridCell cell, const CLongRect_AC& cellRect)
{
    if (GetColumnWidth(cell.column) <= 0 || cell.row < 1 || cell.row > kPrintQueueSize)
        return;
    if (cell.column == 1) {
        const tPrintQueueStruct& job = gPrintRecords[cell.row - 1];
        // Only a job for a single image has a thumbnail; the other modes leave the cell blank.
        if (job.canvas.templateInfo.templateMode1 != 1)
            return;
        // When the image has left the sitting the row stays and a null picture is passed on.
        TImageFileObject* image = Image(JobImage(job));
        DrawThumbnail(image ? image->GetOffscreen() : nullptr, cellRect);
        return;
    }
    DrawText(GetText(cell), cellRect, 32, true, short(teJustLeft));
}

bool TPrintQueueGridView::AskQuantity(short row)
{
    if (row < 1 || row > kPrintQueueSize)
        return false;
    return AskPrintQuantity(gPrintRecords[row - 1].quantity);
}

// ---- The window ------------------------------------------------------------------------

TPrintQueueWindow::TPrintQueueWindow(const TPrintQueueWindow& other)
    : TJobListWindow(other)
    , fJobCount(other.fJobCount)
    , fRunning(other.fRunning)
    , fReady(other.fReady)
{
}

TPrintQueueWindow::~TPrintQueueWindow()
{
    delete fDropHandler;
    // Only the window entered in gPrintQueueWindow owns the records. Another instance goes away
    // without touching the queued jobs.
    if (gPrintQueueWindow == this) {
        gPrintQueueWindow = nullptr;
        for (tPrintQueueStruct& job : gPrintRecords)
            ClearJob(job);
    }
}

TPrintQueueGridView* TPrintQueueWindow::GetGrid() const
{
    return dynamic_cast<TPrintQueueGridView*>(FindSubView(Id("queu")));
}

void TPrintQueueWindow::SetStatus(short index)
{
    Str255 text {};
    GetIndString(text, kStatusList, index);
    // A window without this control is tolerated: the cast gives null and the text is dropped.
    if (auto* status = dynamic_cast<TTitledControl*>(FindSubView(Id("stat"))))
        status->SetText(CStr255_AC(text), true);
}

void TPrintQueueWindow::SetStartTitle(const char* title)
{
    if (auto* button = dynamic_cast<TTitledControl*>(FindSubView(Id("strt"))))
        button->SetText(CStr255_AC(title), true);
}

void TPrintQueueWindow::DoPostCreate(TDocument* itsDocument)
{
    TAlignWindow::DoPostCreate(itsDocument);
    KeepOnSmallScreen();
    // The test keeps a second call from installing another drag handler over the first.
    if (!fDropHandler)
        if (TView* scroller = FindSubView(Id("scrl")))
            fDropHandler = NewSimpleDragHandler(scroller, HandleAddToPrintQueue, kImagePackageType);
    fJobCount = 0;
    // The queue starts empty, so there is nothing to start, remove or send yet. AddItem enables
    // the start and spooler buttons with the first job.
    EnableControl(Id("strt"), false);
    EnableControl(Id("rmve"), false);
    EnableControl(Id("aj2s"), false);
    if (!gPrintQueueWindow)
        gPrintQueueWindow = this;
}

// Runs through all its refusals before it touches a record, so a false return leaves the queue as
// it was. True means that the job is stored and its row requested from the grid.
bool TPrintQueueWindow::AddItem(long imageNumber)
{
    // The number may come from a drag of another program: only an image of
    // the sitting is queued.
    if (imageNumber < 1 || imageNumber > ImageCount()) {
        NSLog("AddItem: %ld names no image of the sitting; nothing queued", imageNumber);
        return false;
    }
    if (isAppRunning(kSpoolerSignature)) {
        SysBeep(2);
        DisplayNormalMessage("Can not use Queue Printing while Spooler Application is running\xC9");
        return false;
    }
    const short printerType = getMyPrinterType();
    if (printerType == 4 || printerType == 8) {
        MessageAlert(kMessageList, kQueueNotForPrinterMessage);
        return false;
    }
    // Also keeps the index fJobCount used below inside gPrintRecords.
    if (fJobCount >= kPrintQueueSize) {
        MessageAlert(kMessageList, kQueueFullMessage);
        return false;
    }
    const tNewCanvasSizesVersion14* current = getCurrentCanvas();
    if (!current) {
        NSLog("AddItem: no current canvas; nothing queued");
        return false;
    }
    // Copied whole, so that choosing another canvas later does not alter a job already queued.
    const tNewCanvasSizesVersion14 canvas = *current;
    std::unique_ptr<std::vector<SInt32>> marked;
    if (canvas.templateInfo.templateMode1 == 2) {
        TVORLFileHandler* handler = Sitting();
        const short count = handler ? handler->GetNumberOfMarkedImages() : 0;
        const short required = canvas.templateInfo.minNumOfMarkedRequired;
        // With 3 images required and 2 marked, the alert shows 3 and nothing is queued.
        if (count < required) {
            SysBeep(2);
            const CStr255_AC param = Number(required);
            ParamText(param, nullptr, nullptr, nullptr);
            MacAppAlert(kMarkedImagesAlert, nullptr);
            return false;
        }
        marked = std::make_unique<std::vector<SInt32>>();
        for (long n = 1; n <= ImageCount(); ++n)
            if (TImageFileObject* image = Image(n); image && image->IsImageMarked())
                marked->push_back(SInt32(n));
    }
    // Only single-image jobs are checked for duplicates. A job counts as one when printer type,
    // image number and canvas name all agree.
    if (canvas.templateInfo.templateMode1 == 1) {
        const CStr255_AC name = CanvasName(canvas);
        for (short i = short(fJobCount - 1); i >= 0; --i) {
            const tPrintQueueStruct& job = gPrintRecords[i];
            if (job.printerType == printerType && job.imageNumber == imageNumber
                && std::string(CanvasName(job.canvas).Bytes()) == std::string(name.Bytes())) {
                // Answer 2 drops the new job; another answer queues it although it is a duplicate.
                // One match is enough, so the question is asked once at most.
                if (MacAppAlert(kDuplicateJobAlert, nullptr) == 2)
                    return false;
                break;
            }
        }
    }
    // The first spare record. It is filled completely before the count rises and the grid gets its
    // row, so the new row has a finished job to show.
    tPrintQueueStruct& job = gPrintRecords[fJobCount];
    job.printerType = printerType;
    job.imageNumber = SInt32(imageNumber);
    job.canvas = canvas;
    job.quantity = 1;
    job.imageFile = ImageFileOf(imageNumber);
    job.markedFiles.clear();
    // The numbers gathered above are turned into file identities, by which RemarkImages finds the
    // images again when their numbers have changed.
    if (marked)
        job.markedFiles = ImageFilesOf(std::vector<long>(marked->begin(), marked->end()));
    job.markedImages = std::move(marked);
    ++fJobCount;
    if (TPrintQueueGridView* grid = GetGrid())
        grid->AppendRow();
    ScrollToEnd();
    // A job can be added while the window is hidden; it is then opened, since IdlePrintQueue
    // passes over a hidden queue.
    if (!IsShown())
        Open();
    EnableControl(Id("strt"), true);
    EnableControl(Id("aj2s"), true);
    return true;
}

// Prints nothing itself: the first job goes out with a later idle call.
void TPrintQueueWindow::StartQueue()
{
    fRunning = true;
    // Printing advances through idle calls, so a frequency above the limit is brought down to 120
    // ticks, about two seconds. A shorter one is left alone.
    if (gApplication && gApplication->GetIdleFreq() > kNoIdleAbove)
        gApplication->SetIdleFreq(kQueueIdleTicks);
    SetStartTitle("Pause");
    fReady = true;
}

// The remaining jobs stay in the queue, and a later StartQueue goes on with the first of them.
void TPrintQueueWindow::StopQueue()
{
    fRunning = false;
    SetStatus(kStatusStopped);
    TPrintQueueGridView* grid = GetGrid();
    // The count is taken again from the grid's rows, and it picks the title: "Resume" with jobs
    // left, "Start" with none.
    fJobCount = grid ? grid->GetNumberOfRows() : 0;
    SetStartTitle(fJobCount > 0 ? "Resume" : "Start");
    progressStop();
}

// Takes a row number from 1 and keeps grid, records and count in step. Other numbers are ignored,
// so an empty queue is left alone.
void TPrintQueueWindow::RemoveItemFromQueue(short row)
{
    if (row < 1 || row > fJobCount)
        return;
    TPrintQueueGridView* grid = GetGrid();
    if (grid)
        grid->DeleteRow(row); // the selection goes with the rows' change
    // The job's marked images go with it; the later jobs move up whole.
    for (short i = row - 1; i < fJobCount - 1; ++i)
        gPrintRecords[i] = std::move(gPrintRecords[i + 1]);
    // The last record has been moved from or is the removed job itself, so its old values must not
    // linger in a spare record.
    ClearJob(gPrintRecords[fJobCount - 1]);
    --fJobCount;
    EnableControl(Id("rmve"), false);
    if (fJobCount == 0) {
        EnableControl(Id("strt"), false);
        EnableControl(Id("aj2s"), false);
    }
}

// Replaces the marks of the sitting with those stored in the job. All marks are cleared first,
// otherwise images marked since the job was queued would count as part of it.
void TPrintQueueWindow::RemarkImages(const tPrintQueueStruct& job)
{
    const long count = ImageCount();
    for (long n = 1; n <= count; ++n)
        if (TImageFileObject* image = Image(n))
            image->MarkImage(false);
    for (long n : ImageNumbersOf(job.markedFiles))
        if (TImageFileObject* image = Image(n))
            image->MarkImage(true);
}

// Returns 0 when the job was printed, as both callers take it; -1 when there is no job or its
// image is gone, else the result of PrintForQueue. The job stays in the queue either way, and
// removing it is up to the caller.
short TPrintQueueWindow::PrintFirstJob(bool toSpooler)
{
    if (fJobCount < 1)
        return -1;
    tPrintQueueStruct& job = gPrintRecords[0];
    if (job.canvas.templateInfo.templateMode1 == 1) {
        // The job's own image, wherever it stands now. When it has left the
        // sitting, printing the image on its old place (or the one on
        // screen) would print another customer's picture.
        const long now = ImageNumberOf(job.imageFile);
        if (now == 0) {
            NSLog("Print queue: the image of the job (%s) is no longer in the sitting; nothing printed",
                  CStr255_AC(job.imageFile.name).Bytes().data());
            DisplayNormalMessage(kJobImageGoneMessage);
            return -1;
        }
        // An image queued as number 5 that now stands at 4 is printed as 4.
        job.imageNumber = SInt32(now);
    }
    // The marks have to be in place before the request below starts printing.
    if (job.canvas.templateInfo.templateMode1 == 2)
        RemarkImages(job);
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Canvas, toSpooler, false);
    // The canvas is passed by its address inside the record. Callers remove the job only after
    // this method returns, so the address holds for the whole print.
    request.SetCanvasToPrint(&job.canvas, job.printerType);
    if (job.canvas.templateInfo.templateMode1 == 1)
        request.SetImageNumberToPrint(short(job.imageNumber));
    return request.PrintForQueue(job.quantity);
}

// Prints at most one job per call.
void TPrintQueueWindow::DoIdleQueue()
{
    if (!fRunning)
        return;
    TPrintQueueGridView* grid = GetGrid();
    // After the last job has been removed, the next call ends up here and puts the status and the
    // button title back.
    if (!grid || grid->GetNumberOfRows() == 0) {
        StopQueue();
        return;
    }
    // fReady is false while a job prints, so an idle call that arrives during printing returns
    // here and does not print the same job twice.
    if (!fReady)
        return;
    SetStatus(kStatusPrinting);
    fReady = false;
    const short result = PrintFirstJob(false);
    fReady = true;
    // A failed job keeps its place until DoFailure has asked what to do with it.
    if (result != 0)
        DoFailure();
    else
        RemoveItemFromQueue(1);
}

void TPrintQueueWindow::SendAllJobsToSpooler()
{
    TPrintQueueGridView* grid = GetGrid();
    // Each success removes row 1, so the next job is again the first. The loop ends at the first
    // failure, with that job and those after it still queued.
    while (grid && grid->GetNumberOfRows() > 0 && fJobCount > 0) {
        if (PrintFirstJob(true) != 0)
            return;
        RemoveItemFromQueue(1);
    }
}

void TPrintQueueWindow::DoFailure()
{
    // Cleared while the alert is up, so that idle calls do not start another job behind it.
    fRunning = false;
    const short answer = MacAppAlert(kJobFailedAlert, nullptr);
    if (answer == 3) {
        StopQueue();
        return;
    }
    // Answer 1 drops the failed job and goes on with the next. An answer other than 1 or 3 keeps
    // it, so the next idle call tries it again.
    if (answer == 1)
        RemoveItemFromQueue(1);
    fRunning = true;
}

void TPrintQueueWindow::SwapWithNeighbour(bool up)
{
    TPrintQueueGridView* grid = GetGrid();
    if (!grid)
        return;
    const GridCell first = grid->FirstSelectedCell();
    const short row = first.row;
    if (row < 1 || row > fJobCount)
        return;
    // The first row has no neighbour above and the last none below; the range check then leaves
    // the order alone.
    const short other = short(up ? row - 1 : row + 1);
    if (other < 1 || other > fJobCount)
        return;
    // Only the records change places. The grid draws its text from them, so a redraw is enough and
    // no row is deleted or added.
    std::swap(gPrintRecords[row - 1], gPrintRecords[other - 1]);
    // The selection follows the moved job over the whole row, so pressing the button again moves
    // the same job further.
    grid->SelectCell(GridCell { other, 1 }, false, true, true);
    for (short c = 2; c <= grid->GetNumberOfColumns(); ++c)
        grid->SelectCell(GridCell { other, c }, true, true, true);
    grid->ForceRedraw();
}

void TPrintQueueWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : 0;
    if (id == Id("rmve")) {
        TPrintQueueGridView* grid = GetGrid();
        if (!grid || grid->GetNumberOfRows() == 0 || grid->FirstSelectedCell().row < 1)
            return;
        // The rows are collected before the first removal, because removing a row also takes the
        // selection away.
        std::vector<short> selected;
        for (short row = 1; row <= grid->GetNumberOfRows(); ++row)
            for (short c = 1; c <= grid->GetNumberOfColumns(); ++c)
                if (grid->IsCellSelected(GridCell { row, c })) {
                    selected.push_back(row);
                    // One selected cell is enough; without the break a fully selected row would be
                    // listed, and removed, once per column.
                    break;
                }
        // From the bottom up: with rows 2 and 4 selected, removing 2 first would turn row 4 into
        // row 3 and the wrong job would go.
        for (auto row = selected.rbegin(); row != selected.rend(); ++row)
            RemoveItemFromQueue(*row);
    } else if (id == Id("strt")) {
        // One button serves for start, pause and resume, depending on whether the queue runs.
        if (fRunning)
            StopQueue();
        else
            StartQueue();
    } else if (id == Id("up  ")) {
        SwapWithNeighbour(true);
    } else if (id == Id("down")) {
        SwapWithNeighbour(false);
    } else if (id == Id("aj2s")) {
        SendAllJobsToSpooler();
    } else if (id == Id("scrl")) {
        if (eventNumber == mGridSelectionCleared)
            EnableControl(Id("rmve"), false);
    } else {
        TAlignWindow::DoEvent(eventNumber, source, event);
    }
}

void HandleAddToPrintQueue(TView* view, const CLongPoint_AC& point, TDataPackage* package)
{
    (void)point;
    auto* window = view ? dynamic_cast<TPrintQueueWindow*>(view->GetWindow()) : nullptr;
    if (!window || !package || !package->ContainsType(kImagePackageType))
        return;
    // The image is looked up by identity in the list; a package naming no
    // image of the sitting queues nothing.
    const void* dragged = package->GetData();
    // The dragged pointer is only compared with the images of the sitting and not read through, so
    // a foreign value simply finds no match.
    for (long n = 1; n <= ImageCount(); ++n)
        if (Image(n) == dragged) {
            window->AddItem(n);
            return;
        }
    NSLog("HandleAddToPrintQueue: the dragged image is not in the sitting");
}

// ---- Making and idling ---------------------------------------------------------------

TPrintQueueWindow* GetOrMakePrintQueueWindow()
{
    if (!gPrintQueueWindow) {
        TWindow* window = NewTemplateWindow(kPrintQueueViewID, nullptr);
        if (!window) {
            NSLog("The print queue window (view resource %d) could not be made", kPrintQueueViewID);
            return nullptr;
        }
        // A view resource that yields another window class is closed again and counts as a
        // failure.
        if (!dynamic_cast<TPrintQueueWindow*>(window)) {
            window->Close();
            return nullptr;
        }
    }
    // The new window enters itself in gPrintQueueWindow from its DoPostCreate, which is why the
    // global is returned and not the local pointer.
    return gPrintQueueWindow;
}

void IdlePrintQueue()
{
    // Hiding the window holds the queue without clearing its running flag; shown again, it carries
    // on by itself.
    if (gPrintQueueWindow && gPrintQueueWindow->IsShown() && gPrintQueueWindow->IsRunning())
        gPrintQueueWindow->DoIdleQueue();
}

void RegisterPrintQueueClasses()
{
    RegisterViewClass<TPrintQueueWindow>("TPrintQueueWindow");
    RegisterViewClass<TPrintQueueGridView>("TPrintQueueGridView");
    RegisterViewClass<TPrintQDeselectScroller>("TPrintQDeselectScroller");
}
