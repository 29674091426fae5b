/*
 * Runs a view's printing from menu command to finished job, and keeps the print settings as a
 * record that can be stored in a file's resource fork. Dialogs work on a temporary QPrinter set up
 * from the record, and an accepted one is read back into it. Printing cuts the view into
 * page-sized tiles, has the view draw each into an offscreen port, and paints that port onto the
 * page. While it runs, a file-wide page state redirects the focus of the printed view and its
 * subviews to that port, and geometry questions go to the printer at work.
 */
#include "framework/StdPrintHandler.h"

#include "framework/PrintFocus.h"
#include "framework/View.h"
#include "framework/Window.h"
#include "framework/Menus.h"

#include "base/CStr255_AC.h"
#include "base/MacException_AC.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "files/TFile.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <QFileDialog>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr ResType kPrintInfoType = 0x50524E54; // 'PRNT'
constexpr SInt16 kPrintInfoID = 128;
constexpr int kDefaultResolutionLimit = 600;

// One entry per view, holding plain pointers without ownership. A second handler for the same view
// replaces the first.
std::map<const TView*, TStdPrintHandler*>& printHandlers()
{
    static std::map<const TView*, TStdPrintHandler*> handlers;
    return handlers;
}

// Empty by default, in which case the real dialogs are run.
TStdPrintHandler::DialogResponder& dialogResponder()
{
    static TStdPrintHandler::DialogResponder responder;
    return responder;
}

// The page the print loop is drawing: which view, on which port, and the
// page's rectangle in the view's coordinates.
struct PrintingPage {
    // Null means that no page is being drawn; FocusForPrinting() tests this first.
    const TView* view { nullptr };
    GrafPtr port { nullptr };
    CLongRect_AC page;
};
// A single state for the process, so only one page can be in progress at a time.
PrintingPage gPrintingPage;

QPageSize pageSizeOf(const TPrintInfo& info)
{
    return QPageSize(QSizeF(info.paperWidth / 100.0, info.paperHeight / 100.0), QPageSize::Point, QString(),
                     QPageSize::FuzzyMatch);
}

Rect toRect(const QRect& r)
{
    // QRect's bottom and right are the last pixel inside, while a Rect's are one past it: a height
    // of 200 from top 0 has bottom() 199 and becomes 200.
    return Rect { short(r.top()), short(r.left()), short(r.bottom() + 1), short(r.right() + 1) };
}

// Puts the current resource file back, and closes a fork this code opened.
class ForkScope {
public:
    ForkScope(TFile& file, bool opened)
        : fFile(file)
        , fOpened(opened)
    {
    }
    ~ForkScope()
    {
        if (fOpened)
            fFile.CloseRsrcFork();
        UseResFile(fSaved);
    }
    // A copy would close the same fork a second time.
    ForkScope(const ForkScope&) = delete;
    ForkScope& operator=(const ForkScope&) = delete;

private:
    TFile& fFile;
    bool fOpened;
    SInt16 fSaved { CurResFile() };
};

} // namespace

// Returns false, with the port untouched, when no page is being drawn or when the view is not the
// printed view or one inside it.
bool FocusForPrinting(const TView* view)
{
    if (!gPrintingPage.view || !view)
        return false;
    // The view's offset inside the printed view.
    CLongPoint_AC offset;
    const TView* v = view;
    // Adds up frame positions on the way to the printed view; running out of superviews means the
    // view belongs elsewhere.
    for (; v && v != gPrintingPage.view; v = v->GetSuperView())
        offset += v->GetFrame().TopLeft();
    if (!v)
        return false;
    SetPort(gPrintingPage.port);
    // Makes the view's own coordinates land on the right spot of the tile. With the page starting
    // at 1000 and the view 200 into the printed view, the origin is 800, and the view's 800 falls
    // on the port's left edge.
    SetOrigin(short(gPrintingPage.page.left - offset.h), short(gPrintingPage.page.top - offset.v));
    // Read after SetOrigin, so the clip is in the shifted coordinates and covers the whole tile.
    Rect bounds {};
    GetPortBounds(gPrintingPage.port, &bounds);
    ClipRect(&bounds);
    return true;
}

// Without a view the handler only serves for its print info: it is not registered and cannot
// print.
TStdPrintHandler::TStdPrintHandler(TDocument* document, TView* view)
    : fDocument(document)
    , fView(view)
{
    SetDefaultPrintInfo();
    if (fView) {
        printHandlers()[fView] = this;
        fView->AddBehavior(this);
    }
}

TStdPrintHandler::~TStdPrintHandler()
{
    auto& handlers = printHandlers();
    // The entry is erased only if it is still this handler's, since a later handler may have taken
    // over the view.
    if (auto it = handlers.find(fView); it != handlers.end() && it->second == this)
        handlers.erase(it);
}

TStdPrintHandler* TStdPrintHandler::GetPrintHandler(const TView* view)
{
    auto& handlers = printHandlers();
    auto it = handlers.find(view);
    return it == handlers.end() ? nullptr : it->second;
}

void TStdPrintHandler::SetDialogResponder(DialogResponder responder)
{
    dialogResponder() = std::move(responder);
}

// ---- Print info -----------------------------------------------------------------

void TStdPrintHandler::SetPrintInfo(const TPrintInfo& info)
{
    fPrintInfo = info;
    // The cached printer was set up from the old record; dropping it makes Printer() build a new
    // one on the next question.
    fPrinter.reset();
}

void TStdPrintHandler::SetDefaultPrintInfo()
{
    QPrinter printer(QPrinter::HighResolution);
    const bool native = printer.outputFormat() == QPrinter::NativeFormat;
    const QPrinterInfo device(printer);
    // QPrinter starts on the locale's paper; the printer's own is its driver's.
    if (native && device.defaultPageSize().isValid())
        printer.setPageSize(device.defaultPageSize());
    // Supplies printer name and paper; resolution, orientation and copies are overwritten below.
    TakeFromPrinter(printer);
    // Qt's high resolution is a fixed 1200 dpi; the printer's own resolutions
    // are its driver's: the highest up to 600 dpi (else its lowest), 300 dpi
    // for a PDF page.
    int resolution = 300;
    if (native) {
        // Sorting lets the loop end on the highest value within the limit: 1200, 300, 600 gives
        // 600. If all are above it, as with 1200 and 2400, the first and lowest stays; an empty
        // list keeps 300.
        QList<int> resolutions = device.supportedResolutions();
        std::sort(resolutions.begin(), resolutions.end());
        if (!resolutions.isEmpty()) {
            resolution = resolutions.constFirst();
            for (int r : resolutions)
                if (r <= kDefaultResolutionLimit)
                    resolution = r;
        }
    }
    fPrintInfo.resolutionH = fPrintInfo.resolutionV = SInt16(resolution);
    fPrintInfo.orientation = 0;
    fPrintInfo.copies = 1;
    // The record was changed directly after SetPrintInfo(), so the cache is dropped again.
    fPrinter.reset();
}

void TStdPrintHandler::TakeFromPrinter(const QPrinter& printer)
{
    // Starts from a fresh record, so a printer with PDF output leaves the name empty and an
    // earlier printer is forgotten.
    TPrintInfo info;
    if (printer.outputFormat() == QPrinter::NativeFormat)
        info.printerName = printer.printerName().toStdString();
    const QPageLayout layout = printer.pageLayout();
    const QSizeF points = layout.pageSize().size(QPageSize::Point);
    info.paperKey = layout.pageSize().key().toStdString();
    info.paperWidth = SInt32(std::lround(points.width() * 100));
    info.paperHeight = SInt32(std::lround(points.height() * 100));
    info.orientation = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
    info.resolutionH = info.resolutionV = SInt16(printer.resolution());
    info.copies = SInt16(std::max(1, printer.copyCount()));
    SetPrintInfo(info);
}

void TStdPrintHandler::ConfigurePrinter(QPrinter& printer) const
{
    // A printer already switched to PDF is left that way even if the record names a real one;
    // Print() relies on this for printing to a file.
    if (printer.outputFormat() != QPrinter::PdfFormat) {
        if (fPrintInfo.printerName.empty())
            printer.setOutputFormat(QPrinter::PdfFormat);
        else
            printer.setPrinterName(QString::fromStdString(fPrintInfo.printerName));
    }
    // With full page off, the painter's origin and the page rectangle lie inside the margins,
    // which is what the tiling and GetInkRect() measure.
    printer.setFullPage(false);
    printer.setPageSize(pageSizeOf(fPrintInfo));
    printer.setPageOrientation(fPrintInfo.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setResolution(fPrintInfo.resolutionV);
    printer.setCopyCount(fPrintInfo.copies);
    QMarginsF margins(fMargins.left, fMargins.top, fMargins.right, fMargins.bottom);
    // Needs the paper and orientation set above, as the driver's minimum depends on them. Unless
    // the margins are already counted from the paper's edge, they are added to that minimum: 18
    // points on top of 12 gives 30.
    if (!fMarginsAreMinimum)
        margins += printer.pageLayout().minimumMargins();
    printer.setPageMargins(margins, QPageLayout::Point);
}

QPrinter& TStdPrintHandler::Printer() const
{
    // During a job the printer at work answers, so page sizes match what is being printed.
    // Otherwise a printer is built on demand and kept until the record or the margins change; do
    // not hold the reference beyond that.
    if (fActivePrinter)
        return *fActivePrinter;
    if (!fPrinter) {
        fPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        ConfigurePrinter(*fPrinter);
    }
    return *fPrinter;
}

void TStdPrintHandler::SavePrintInfo(TFile* file, bool)
{
    ThrowIfNil_AC(file);
    const bool wasOpen = file->IsRsrcForkOpen();
    if (!wasOpen) {
        // An existing fork is reported as dupFNErr, which is fine here since it only needs
        // opening.
        const OSErr made = file->CreateRsrcFork();
        if (made != noErr && made != dupFNErr)
            Throw_AC(made, "SavePrintInfo: the resource fork could not be made");
        ThrowIfOSErr_AC(file->OpenRsrcFork(fsRdWrPerm));
    } else {
        ThrowIfOSErr_AC(file->UseResource());
    }
    ForkScope scope(*file, !wasOpen);
    // Any earlier record is removed first, so the fork does not end up with two under the same ID.
    // RemoveResource detaches the handle without freeing it, hence the dispose.
    if (Handle old = Get1Resource(kPrintInfoType, kPrintInfoID)) {
        RemoveResource(old);
        ThrowIfOSErr_AC(ResError());
        DisposeHandle(old);
    }
    const std::vector<UInt8> bytes = fPrintInfo.ToBytes();
    Handle data = nullptr;
    ThrowIfOSErr_AC(PtrToHand(bytes.data(), &data, Size(bytes.size())));
    AddResource(data, kPrintInfoType, kPrintInfoID, CStr255_AC("PrintRec"));
    // Until AddResource succeeds the handle is ours to free; afterwards it belongs to the resource
    // file and must not be disposed.
    if (const OSErr error = ResError(); error != noErr) {
        DisposeHandle(data);
        Throw_AC(error, "SavePrintInfo: the print-info resource could not be added");
    }
    // A fork that was open before stays open, so its changes are written out now instead of at a
    // close.
    if (wasOpen)
        ThrowIfOSErr_AC(file->UpdateResourceFile());
}

// Null means there was nothing to restore: no file, no fork or no record in it. Other failures and
// a damaged record throw. In all these cases the current print info stays as it was. On success
// the pointer is to the member itself, so later changes show through it.
const TPrintInfo* TStdPrintHandler::RestorePrintInfo(TFile* file, bool)
{
    if (!file)
        return nullptr;
    const bool wasOpen = file->IsRsrcForkOpen();
    if (!wasOpen) {
        const OSErr opened = file->OpenRsrcFork(fsRdPerm);
        if (opened == fnfErr || opened == eofErr)
            return nullptr;
        ThrowIfOSErr_AC(opened);
    } else {
        ThrowIfOSErr_AC(file->UseResource());
    }
    // Declared outside the block so that the bytes outlast the fork, which is done with before
    // they are parsed.
    std::vector<UInt8> bytes;
    {
        ForkScope scope(*file, !wasOpen);
        Handle data = Get1Resource(kPrintInfoType, kPrintInfoID);
        const OSErr error = ResError();
        if (!data) {
            if (error != noErr && error != resNotFound)
                Throw_AC(error, "RestorePrintInfo: the resource fork could not be read");
            return nullptr;
        }
        const Size size = GetHandleSize(data);
        // The copy has to come before the release, which frees the handle's memory.
        bytes.assign(reinterpret_cast<const UInt8*>(*data), reinterpret_cast<const UInt8*>(*data) + size);
        ReleaseResource(data);
    }
    TPrintInfo info;
    if (!TPrintInfo::FromBytes(bytes.data(), bytes.size(), info))
        Throw_AC(mapReadErr, "RestorePrintInfo: the print-info record is damaged");
    SetPrintInfo(info);
    return &fPrintInfo;
}

// ---- The print job ------------------------------------------------------------------

short TStdPrintHandler::GetDeviceResolutionH() const
{
    return short(Printer().resolution());
}

short TStdPrintHandler::GetDeviceResolutionV() const
{
    return short(Printer().resolution());
}

Rect TStdPrintHandler::GetInkRect() const
{
    // Only the size is used: the ink rectangle starts at 0,0 because the page's printable corner
    // is the origin for drawing.
    const QRectF page = Printer().pageRect(QPrinter::DevicePixel);
    return Rect { 0, 0, short(std::lround(page.height())), short(std::lround(page.width())) };
}

Rect TStdPrintHandler::GetPaperRect() const
{
    const QRectF page = Printer().pageRect(QPrinter::DevicePixel);
    QRectF paper = Printer().paperRect(QPrinter::DevicePixel);
    // Expressed from the ink rectangle's corner, so top and left are usually negative. A 5100 x
    // 6600 paper whose page area starts at 150,150 runs from -150,-150 to 4950 across and 6450
    // down.
    paper.translate(-page.topLeft());
    return toRect(paper.toRect());
}

void TStdPrintHandler::InstallMargins(const Rect& margins, bool areMinimum)
{
    fMargins = margins;
    fMarginsAreMinimum = areMinimum;
    // Margins are applied in ConfigurePrinter(), so a printer already set up would go on reporting
    // the old page.
    fPrinter.reset();
}

// ---- Commands ---------------------------------------------------------------------------

bool TStdPrintHandler::DoPrintCommand(CommandNumber command)
{
    // True says that the command was a print command, not that anything was printed; a cancelled
    // dialog or a failed job also gives true.
    switch (command) {
    case cPageSetup:
        PosePageSetupDialog();
        return true;
    case cPrintOne:
    case cPrint:
    case cPrintToFile:
        Print(command);
        return true;
    default:
        return false;
    }
}

void TStdPrintHandler::DoSetupPrintMenus()
{
    if (!fView)
        return;
    // Keep this list in step with the cases in DoPrintCommand().
    for (CommandNumber command : { cPageSetup, cPrintOne, cPrint, cPrintToFile })
        EnableCommand(command, true);
}

void TStdPrintHandler::DoMenuCommand(CommandNumber command)
{
    if (!DoPrintCommand(command))
        TBehavior::DoMenuCommand(command);
}

void TStdPrintHandler::DoSetupMenus()
{
    DoSetupPrintMenus();
    TBehavior::DoSetupMenus();
}

// Names the print job and also the file proposed for a PDF; no view, no window or an empty title
// all give "Untitled".
std::string TStdPrintHandler::GetDocName()
{
    if (TWindow* window = fView ? fView->GetWindow() : nullptr) {
        const CStr255_AC title = window->GetTitle();
        if (title.Length() > 0)
            return title.ToUtf8();
    }
    return "Untitled";
}

bool TStdPrintHandler::RunDialog(DialogKind kind, QDialog& dialog, QPrinter& printer)
{
    return RunPrintDialog(kind, dialog, printer);
}

bool TStdPrintHandler::RunPrintDialog(DialogKind kind, QDialog& dialog, QPrinter& printer)
{
    // Above every window, as an alert: it may be asked for from the posed
    // preferences window or a floating one, which would cover it.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    // An installed responder replaces the dialog entirely; its result counts as the accept or
    // cancel, and it may change the printer directly.
    if (const DialogResponder& responder = dialogResponder())
        return responder(kind, dialog, printer);
    return dialog.exec() == QDialog::Accepted;
}

bool TStdPrintHandler::PoseJobDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    ConfigurePrinter(printer);
    QPrintDialog dialog(&printer);
    // The job goes to a printer; a PDF file is command 179's.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (!RunDialog(DialogKind::job, dialog, printer))
        return false;
    // Only an accepted dialog gets this far, so cancelling leaves the record alone.
    TakeFromPrinter(printer);
    return true;
}

bool TStdPrintHandler::PosePageSetupDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    ConfigurePrinter(printer);
    QPageSetupDialog dialog(&printer);
    if (!RunDialog(DialogKind::pageSetup, dialog, printer))
        return false;
    TakeFromPrinter(printer);
    return true;
}

bool TStdPrintHandler::AskForPrintFile(QPrinter& printer)
{
    QFileDialog dialog(nullptr, QStringLiteral("Print to PDF File"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(QString::fromStdString(GetDocName()) + QStringLiteral(".pdf"));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    // The responder has to set the output file name on the printer itself; accepting without one
    // counts as a cancel.
    if (const DialogResponder& responder = dialogResponder())
        return responder(DialogKind::printToFile, dialog, printer) && !printer.outputFileName().isEmpty();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    printer.setOutputFileName(dialog.selectedFiles().constFirst());
    return true;
}

bool TStdPrintHandler::Print(CommandNumber command)
{
    if (!fView)
        return false;
    // The dialog comes before the job's printer is made, so that printer is configured from the
    // choices just accepted. The other commands use the record as it stands.
    if (command == cPrint && !PoseJobDialog())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    if (command == cPrintToFile) {
        // Set before ConfigurePrinter(), which would otherwise turn to the recorded printer.
        printer.setOutputFormat(QPrinter::PdfFormat);
        ConfigurePrinter(printer);
        if (!AskForPrintFile(printer))
            return false;
    } else {
        ConfigurePrinter(printer);
        const QString wanted = QString::fromStdString(fPrintInfo.printerName);
        // Checks that the printer really took the recorded name, so the job is not sent to a
        // different one.
        if (wanted.isEmpty() || printer.outputFormat() != QPrinter::NativeFormat || printer.printerName() != wanted) {
            NSLog("Print: the printer \"%s\" is not available", fPrintInfo.printerName.c_str());
            return false;
        }
    }
    printer.setDocName(QString::fromStdString(GetDocName()));
    return PrintPages(printer);
}

bool TStdPrintHandler::PrintPages(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        NSLog("Print: the print job could not be started");
        return false;
    }
    const QRect pageArea = printer.pageRect(QPrinter::DevicePixel).toRect();
    const long width = pageArea.width(), height = pageArea.height();
    // Rect and port coordinates are 16-bit, so a larger page could not be described by the port
    // below.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        NSLog("Print: the page of %ld x %ld dots cannot be printed", width, height);
        painter.end();
        return false;
    }
    // Geometry questions during the loop are answered by the printer at work.
    struct Active {
        // Bound to the member by reference, its destructor clears the printer and the page state
        // on each way out, a rethrown exception included.
        QPrinter*& active;
        ~Active()
        {
            active = nullptr;
            gPrintingPage = PrintingPage {};
        }
    } active { fActivePrinter };
    fActivePrinter = &printer;

    const CLongRect_AC extent = fView->GetExtent();
    // Rounds up: 2500 dots over pages of 1000 give 3, and exactly 2000 give 2. An empty view still
    // gets one page.
    const long across = std::max(1L, (extent.Width() + width - 1) / width);
    const long down = std::max(1L, (extent.Height() + height - 1) / height);
    const Rect portBounds { 0, 0, short(height), short(width) };
    GrafPtr savedPort = nullptr;
    GetPort(&savedPort);
    bool ok = true;
    for (long row = 0; row < down && ok; ++row) {
        for (long column = 0; column < across && ok; ++column) {
            // Beginning the painter has already opened the first page. Pages go left to right,
            // then down.
            if ((row || column) && !printer.newPage()) {
                ok = false;
                break;
            }
            GrafPtr port = nullptr;
            if (QDNewPort(&port, QDPortKind::printer, &portBounds) != noErr) {
                NSLog("Print: no memory for a page of %ld x %ld dots", width, height);
                ok = false;
                break;
            }
            SetPort(port);
            // The port starts as blank paper, so whatever the view does not draw prints white.
            EraseRect(&portBounds);
            // The tile in the view's coordinates: with pages of 1000 x 800, row 1 and column 2
            // give left 2000, top 800, right 3000, bottom 1600.
            const CLongRect_AC page(SInt32(column * width), SInt32(row * height), SInt32((column + 1) * width),
                                    SInt32((row + 1) * height));
            // Must be set before Focus() and Draw(), because FocusForPrinting() refuses as long as
            // no view is recorded.
            gPrintingPage = PrintingPage { fView, port, page };
            try {
                fView->Focus();
                fView->Draw(page);
            } catch (...) {
                // Undone by hand because the port is freed here: page state and current port must
                // stop referring to it first.
                gPrintingPage = PrintingPage {};
                SetPort(savedPort);
                DisposeGWorld(port);
                printer.abort(); // no half job reaches the printer
                painter.end();
                throw;
            }
            gPrintingPage = PrintingPage {};
            painter.drawImage(QRect(0, 0, int(width), int(height)), QDPortToQImage(port));
            // The previous port is made current before this one is freed, and only after its
            // pixels have been painted on the page.
            SetPort(savedPort);
            DisposeGWorld(port);
        }
    }
    if (!ok) {
        NSLog("Print: the pages could not be made; the job is cancelled");
        // Aborting comes before end(), which would otherwise complete the job with the pages made
        // so far.
        printer.abort(); // no half job reaches the printer
        painter.end();
        return false;
    }
    const bool ended = painter.end();
    if (!ended)
        NSLog("Print: the print job could not be finished");
    return ended;
}
