#pragma once
// The print queue: print jobs collected while a sitting is worked (at most
// 20, kept in memory only), shown in a floating window (view resource 1003)
// with a grid of jobs and the buttons Start (Pause, Resume), Remove, Up, Down
// and All Jobs To Spooler. The queue prints one job per idle pass of the
// application while it runs, or hands every job to the spooler at once. A job
// is one canvas of one printer type with its image selection and a quantity;
// printing it is a print request's (TGeneralPrintHandler::PrintForQueue).
// Main thread only.

#include "foundation/DataDragger.h"
#include "foundation/ImportList.h"
#include "foundation/WindowBases.h"
#include "print/JobLists.h"
#include "printers/canvases/CanvasRecord.h"

#include <memory>
#include <vector>

// One job.
struct tPrintQueueStruct {
    short printerType { 0 };
    tNewCanvasSizesVersion14 canvas {}; // copy taken when queued
    short quantity { 1 };
    SInt32 imageNumber { 0 }; // the image current when queued (1-based)
    // Marked-images jobs: the images marked when queued, sorted; owned by the
    // job, null otherwise.
    std::unique_ptr<std::vector<SInt32>> markedImages;
    // The files of those images: printing may take images out of the
    // sitting and move the others, so the job prints the images it names.
    FSSpec imageFile {};
    std::vector<FSSpec> markedFiles;
};

inline constexpr short kPrintQueueSize = 20;
inline constexpr short kPrintQueueViewID = 1003;
// Jobs 1 to n are entries 0 to n - 1, in the order of the grid's rows.
extern tPrintQueueStruct gPrintRecords[kPrintQueueSize];

class TPrintQueueGridView : public TJobGridView {
public:
    TPrintQueueGridView() = default;
    TPrintQueueGridView(const TPrintQueueGridView&) = default;
    ~TPrintQueueGridView() override = default;
    TPrintQueueGridView* Clone() const override { return new TPrintQueueGridView(*this); }

    // Six columns (40, 18, 100, 20, 75, 157), free entries at quantity 1.
    void DoPostCreate(TDocument* itsDocument) override;
    void DrawCell(GridCell cell, const CLongRect_AC& cellRect) override;
    // The text a cell shows (column 1 shows the thumbnail, no text).
    CStr255_AC GetText(GridCell cell) const;
    // The name of a printer type (list 4002).
    static CStr255_AC GetPrinterName(short printerType);

    void AppendRow();
    bool AskQuantity(short row) override;
};

class TPrintQDeselectScroller : public TDeselectCellScroller {
public:
    TPrintQDeselectScroller() = default;
    TPrintQDeselectScroller(const TPrintQDeselectScroller&) = default;
    ~TPrintQDeselectScroller() override = default;
    TPrintQDeselectScroller* Clone() const override { return new TPrintQDeselectScroller(*this); }
};

class TPrintQueueWindow : public TJobListWindow {
public:
    TPrintQueueWindow() = default;
    // A copy registers its own drop handler when made.
    TPrintQueueWindow(const TPrintQueueWindow& other);
    ~TPrintQueueWindow() override;
    TPrintQueueWindow* Clone() const override { return new TPrintQueueWindow(*this); }

    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void DoPostCreate(TDocument* itsDocument) override;

    // Queues the current canvas of the current printer type for the image
    // (1 to the sitting's image count); false when refused.
    bool AddItem(long imageNumber);
    void StartQueue();
    void StopQueue();
    // One idle pass of a running queue: prints at most one job.
    void DoIdleQueue();
    void RemoveItemFromQueue(short row);
    void SendAllJobsToSpooler();
    void DoFailure();

    short GetJobCount() const { return fJobCount; }
    bool IsRunning() const { return fRunning; }
    bool IsReady() const { return fReady; }
    TPrintQueueGridView* GetGrid() const;

private:
    void SetStatus(short index);
    void SetStartTitle(const char* title);
    void SwapWithNeighbour(bool up);
    // Marks exactly the job's images still in the sitting (none else).
    static void RemarkImages(const tPrintQueueStruct& job);
    // Prints the first job; 0 when printed.
    short PrintFirstJob(bool toSpooler);

    short fJobCount { 0 };
    TSimpleDragHandler* fDropHandler { nullptr }; // owned
    bool fRunning { false };
    bool fReady { true };
};

// The drop callback of the queue's scroller for thumbnails dragged in this
// program ('prim' packages, whose data is the image object): queues the
// image when it is one of the sitting's.
void HandleAddToPrintQueue(TView* view, const CLongPoint_AC& point, TDataPackage* package);

// The queue window, null until made.
extern TPrintQueueWindow* gPrintQueueWindow;
// Makes the queue window (once) from view resource 1003; null when it cannot
// be made.
TPrintQueueWindow* GetOrMakePrintQueueWindow();
// From the application's idle: prints the next job when the window exists,
// is shown and its queue runs.
void IdlePrintQueue();

void RegisterPrintQueueClasses();
