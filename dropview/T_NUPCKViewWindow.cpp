/*
 * Runs an order window with a cell for each picture of the sitting, up to a limit, showing the
 * picture keyed into a template and taking quantities for packages. Opening the window makes the
 * cells, then renders them one by one in a drop view that they share with the print code. A cell
 * remembers its picture by file, and its current number is looked up just before use, because the
 * list can change. A double click opens a large preview whose tools move and zoom the picture;
 * confirming it saves the changes and redraws the cell.
 */
#include "dropview/T_NUPCKViewWindow.h"

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"

#include "foundation/CloseWindowCommand.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/HoldButtons.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/OffscreenPicture.h"
#include "layout/TImageObject.h"
#include "orders/OrderQuantityFields.h"
#include "orders/PrintCountFiles.h"
#include "print/KeyedPictureRequest.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/TGeneralPrintHandler.h"
#include "printers/PrintingPrefs.h"
#include "printers/SpoolerFolders.h"
#include "sittings/ImageIdentity.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacException_AC.h"
#include "framework/Application.h"
#include "framework/BarScroller.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"
#include "system/Log.h"

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr IDType kFirstPictureID = MakeOSType("pc00"); // + k: cell k's picture
constexpr IDType kCellsViewID = MakeOSType("cels");
constexpr IDType kCellsScrollerID = MakeOSType("scrl");
constexpr IDType kRenderPageID = MakeOSType("drop");
constexpr IDType kTotalID = MakeOSType("totl");
constexpr IDType kPreviewPanelID = MakeOSType("3vue");
constexpr IDType kFrameViewID = MakeOSType("cont");
constexpr IDType kImageToolsID = MakeOSType("imtl");
constexpr IDType kFileNameID = MakeOSType("file");
constexpr IDType kColorPanelID = MakeOSType("clad");
constexpr short kProgressWindowID = 9003;
constexpr short kCountOrderBatch = 10;
constexpr short kCDPackage = 6;
constexpr short kHighResolutionCDPackage = 7;
constexpr int kShiftStep = 3;
// Cells side by side in the cells' area, and their spacing.
constexpr long kCellColumns = 4;
constexpr long kCellGap = 6;

bool IsClick(EventNumber eventNumber)
{
    // A push button's hit, a picture button's and a hold button's click.
    return eventNumber == mButtonHit || eventNumber == mPictureHit || eventNumber == mHoldClick;
}

bool IsHoldEvent(EventNumber eventNumber)
{
    return eventNumber >= mHoldRepeat && eventNumber <= mHoldClick;
}

// k is added to the code as a number, not as two digits: cell 9 gets 'pc09', but cell 10 gets
// 'pc0:', the character after '9'. The codes stay distinct, which is all the lookup needs.
IDType PictureID(long k)
{
    return kFirstPictureID + IDType(k);
}

TImageFileList* SittingList()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    return handler ? handler->GetFileList() : nullptr;
}

// Images count from 1. The range test comes before GetImage, so a number that is no longer in the
// list gives null.
TImageFileObject* SittingImage(long k)
{
    TImageFileList* list = SittingList();
    return list && k >= 1 && k <= list->GetSize() ? list->GetImage(k) : nullptr;
}

void ShowText(TView* root, IDType id, const std::string& text)
{
    if (TView* view = root ? root->FindSubView(id) : nullptr)
        SetQuantityText(view, text);
}

// The window is looked up afresh on each call instead of being kept in a pointer that could
// outlive it.
T_NUPCKViewWindow* OpenOrderWindow()
{
    return dynamic_cast<T_NUPCKViewWindow*>(FindWindowWithIdentifier(kNUpOrderWindowID));
}

TDropView* RenderPageOf(const TWindow* window)
{
    return window ? dynamic_cast<TDropView*>(window->FindSubView(kRenderPageID)) : nullptr;
}

// ---- What a print page's image objects take from the open window ------------------------------------

FSSpec templateForImage(long imageNumber)
{
    const T_NUPCKViewWindow* window = OpenOrderWindow();
    return window ? window->GetTemplateForImageNumber(imageNumber) : FSSpec {};
}

GWorldPtr renderImageInTemplate(FSSpec templateFile, short imageNumber)
{
    // The page is rendered in the window's drop view, whose objects a nested
    // render would free under the outer one.
    static bool rendering = false;
    TDropView* page = RenderPageOf(OpenOrderWindow());
    // The flag is tested before CleanUp, so a nested call returns null without touching the
    // objects the outer render is still using.
    if (!page || rendering)
        return nullptr;
    rendering = true;
    page->CleanUp();
    GWorldPtr picture = page->DrawPreviewForCKWithImage(templateFile, imageNumber, CStr255_AC(""), true, true);
    rendering = false;
    return picture;
}

TLayoutObject* renderPageAttribute()
{
    TDropView* page = RenderPageOf(OpenOrderWindow());
    return page ? page->AttributeObjectExists() : nullptr;
}

// Package `package` of the sitting, as the order window asks for its prints.
short PrintPackage(short package)
{
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Package, true, true);
    request.SetPackageNumberToPrint(package);
    return request.Print();
}

// Package `package` for the cell's picture, keyed into the cell's template:
// the picture where it stands now.
short PrintCellPackage(const TCKView& cell, short package, short quantity, short imageNumber)
{
    TGeneralPrintHandler request;
    request.PrintWhat(cPrint_Package, true, true);
    request.SetPackageNumberToPrint(package);
    request.SetPackageQuantity(quantity);
    request.SetCKTemplateToPrint(cell.fTemplate);
    request.SetImageNumberToPrint(imageNumber);
    request.SetKeyedPictureToPrint(cell.fImageFile);
    return request.Print();
}

// A cell whose picture has left the sitting orders nothing: the picture
// that took its place belongs to someone else.
void TellPictureLeft(const TCKView& cell, const char* consequence)
{
    NSLog("T_NUPCKViewWindow: %s is no longer in the sitting", CStr255_AC(cell.fImageFile.name).ToUtf8().c_str());
    DisplayNormalMessage(static_cast<const unsigned char*>(PictureGoneText(cell.fImageFile, consequence)));
}

// While a picture's orders print one after the other it stays in the
// sitting: printing removes or deletes it (as the preferences say) only
// after its last order.
class PictureStaysWhilePrinting {
public:
    // Both settings are saved before either is cleared, and they are saved even when hold is
    // false, so the destructor can restore without a test.
    explicit PictureStaysWhilePrinting(bool hold)
        : fPrefs(getMyPrintingPrefs())
        , fRemove(fPrefs->autoRemoveAfterPrinting)
        , fDelete(fPrefs->autoDeleteAfterPrinting)
    {
        if (hold)
            fPrefs->autoRemoveAfterPrinting = fPrefs->autoDeleteAfterPrinting = 0;
    }
    // Runs at the end of each printed slot, also when printing throws, so the settings come back
    // on that path too.
    ~PictureStaysWhilePrinting()
    {
        fPrefs->autoRemoveAfterPrinting = fRemove;
        fPrefs->autoDeleteAfterPrinting = fDelete;
    }
    PictureStaysWhilePrinting(const PictureStaysWhilePrinting&) = delete;
    PictureStaysWhilePrinting& operator=(const PictureStaysWhilePrinting&) = delete;

private:
    // fPrefs has to stay first: members are initialised in the order of declaration, and the two
    // below are read through it.
    tPrintingPrefs* fPrefs;
    SInt16 fRemove;
    SInt16 fDelete;
};

} // namespace

// ---- T_NUPCKViewWindow ---------------------------------------------------------------------------------

TCKView* T_NUPCKViewWindow::GetCell(long k) const
{
    // Returning null past the last cell is what ends the loops that count k up from 1, so the
    // cells must be numbered without gaps. A cell is found through its picture, whose identifier
    // differs from cell to cell, and the picture must be the cell's direct subview.
    if (k < 1 || k > kMaxNUpCKOrderCells)
        return nullptr;
    TView* picture = FindSubView(PictureID(k));
    return picture ? dynamic_cast<TCKView*>(picture->GetSuperView()) : nullptr;
}

// Builds the whole cell before it joins the window, so each failure can simply return null and
// leave the window as it was. The picture itself is not drawn here; Rebuild does that once the
// window is open.
TCKView* T_NUPCKViewWindow::AddCell(short k, const FSSpec& templateFile, const FSSpec& imageFile)
{
    TView* cells = FindSubView(kCellsViewID);
    if (!cells || k < 1 || k > kMaxNUpCKOrderCells)
        return nullptr;
    TView* made = nullptr;
    try {
        made = DoCreateViews(nullptr, nullptr, kNUpCKOrderCellView);
    } catch (const CMacException_AC& error) {
        NSLog("T_NUPCKViewWindow: cell %d cannot be made (%s)", int(k), error.what());
        return nullptr;
    }
    auto* cell = dynamic_cast<TCKView*>(made);
    auto* picture = cell ? dynamic_cast<TOffscreenPicture*>(cell->FindSubView(kFirstPictureID)) : nullptr;
    if (!picture) {
        delete made;
        NSLog("T_NUPCKViewWindow: view resource %d holds no chroma-key cell", int(kNUpCKOrderCellView));
        return nullptr;
    }
    // Every cell comes from the same resource with its picture called 'pc00', so the picture gets
    // its own code before the cell joins the others; otherwise GetCell could not tell them apart.
    picture->SetIdentifier(PictureID(k));
    cell->fTemplate = templateFile;
    // This is the cell's fixed place in the window. The picture's place in the list may move away
    // from it, which is why CurrentImageNumber looks up the file.
    cell->fImageNumber = k;
    cell->fImageFile = imageFile;
    cell->fName = CStr255_AC(imageFile.name);

    const CLongPoint_AC size = cell->GetSize();
    // With cells 100 wide and 80 high, cell 6 falls in column 1, row 1, and is placed at 6 + 106 =
    // 112 across and 6 + 86 = 92 down.
    const long column = (k - 1) % kCellColumns;
    const long row = (k - 1) / kCellColumns;
    cell->Locate(kCellGap + column * (size.h + kCellGap), kCellGap + row * (size.v + kCellGap), false);
    cells->AddSubView(cell);
    // For that cell the area must reach 6 + 2 * 86 = 178. The area only grows, so further cells in
    // the same row leave it alone.
    const long height = kCellGap + (row + 1) * (size.v + kCellGap);
    if (cells->GetSize().v < height)
        cells->Resize(cells->GetSize().h, height, true);
    if (auto* scroller = dynamic_cast<TBarScroller*>(FindSubView(kCellsScrollerID)))
        scroller->AdjustScrollBars();
    cell->ForceRedraw();
    return cell;
}

long T_NUPCKViewWindow::CalculateTotal()
{
    long total = 0;
    for (long k = 1; TCKView* cell = GetCell(k); ++k)
        for (int slot = 0; slot < kOrderPackageSlots; ++slot)
            total += cell->GetQuantity(slot);
    ShowText(this, kTotalID, std::to_string(total));
    return total;
}

void T_NUPCKViewWindow::ClearAllOrders()
{
    for (long k = 1; TCKView* cell = GetCell(k); ++k)
        for (int slot = 0; slot < kOrderPackageSlots; ++slot)
            if (cell->GetQuantity(slot) > 0)
                ShowText(cell, QuantityFieldID(slot), "0");
    ShowText(this, kTotalID, "0");
}

bool T_NUPCKViewWindow::WereAnyPackagesSelected() const
{
    for (long k = 1; TCKView* cell = GetCell(k); ++k)
        if (cell->HasPackagesSelected())
            return true;
    return false;
}

void T_NUPCKViewWindow::PrintAllOrders()
{
    for (long k = 1; TCKView* cell = GetCell(k); ++k) {
        // The last ordered slot is found first because the picture may be removed only after it.
        // With quantities 2, 0, 1, slots 0 and 2 print; the removal settings are held off for slot
        // 0 and apply for slot 2.
        int lastSlot = -1;
        for (int slot = 0; slot < kOrderPackageSlots; ++slot)
            if (cell->GetQuantity(slot) > 0)
                lastSlot = slot;
        for (int slot = 0; slot <= lastSlot; ++slot) {
            const long quantity = cell->GetQuantity(slot);
            if (quantity <= 0)
                continue;
            // The cell's picture where it stands now: printing, a delete or
            // an added picture may have moved it since the window opened.
            const short imageNumber = cell->CurrentImageNumber();
            if (imageNumber < 1) {
                TellPictureLeft(*cell, " Its orders were not printed.");
                break;
            }
            PictureStaysWhilePrinting stays(slot != lastSlot);
            // Slot 0 is package 1. The quantity is capped at SHRT_MAX before the cast, which would
            // otherwise wrap a large number.
            PrintCellPackage(*cell, short(slot + 1), short(std::min<long>(quantity, SHRT_MAX)), imageNumber);
        }
    }
}

void T_NUPCKViewWindow::MakeCD(bool all)
{
    if (all) {
        PrintPackage(kHighResolutionCDPackage);
        return;
    }
    TImageFileList* list = SittingList();
    if (!list)
        return;
    // The CD takes the marked images: exactly the ordered ones while it is
    // made, and the operator's own marks again afterwards. A cell's picture
    // is found by its file; one that has left is not on the CD.
    std::vector<FSSpec> ordered;
    for (long k = 1; TCKView* cell = GetCell(k); ++k) {
        if (!cell->HasPackagesSelected())
            continue;
        if (cell->CurrentImageNumber() < 1)
            TellPictureLeft(*cell, " It is not on the CD.");
        else
            ordered.push_back(cell->fImageFile);
    }
    // Marks are remembered with the file and not the number, since a number may mean another image
    // by the time they are restored.
    std::vector<std::pair<FSSpec, bool>> marks;
    for (long k = 1; k <= list->GetSize(); ++k) {
        TImageFileObject* image = list->GetImage(k);
        const FSSpec file = list->FileOfImage(k);
        marks.emplace_back(file, image->IsImageMarked());
        // Marking goes both ways: an image that is not ordered loses its mark here, whatever the
        // operator had set.
        image->MarkImage(std::any_of(ordered.begin(), ordered.end(),
                                     [&](const FSSpec& picture) { return list->IndexOfFile(picture) == k; }));
    }
    // With no ordered picture left in the sitting nothing is printed, but the loop below still has
    // to undo the clearing above.
    if (!ordered.empty())
        PrintPackage(kCDPackage);
    // The list may have changed while the CD was made: the images it still
    // holds get their marks back, wherever they stand now.
    for (const auto& [file, marked] : marks)
        if (const long now = list->IndexOfFile(file))
            list->GetImage(now)->MarkImage(marked);
}

// The first matching cell wins, and an empty spec means no cell has the picture. n should be 1 or
// more, because a cell whose picture has left reports 0 and would match it.
FSSpec T_NUPCKViewWindow::GetTemplateForImageNumber(long n) const
{
    // The cell of the picture that stands at n now.
    for (long k = 1; const TCKView* cell = GetCell(k); ++k)
        if (cell->CurrentImageNumber() == n)
            return cell->fTemplate;
    return FSSpec {};
}

void T_NUPCKViewWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : 0;
    const auto is = [id](const char (&name)[5]) { return id == MakeOSType(name); };

    // The digit at the end of the button's code picks the quantity to step: 'qup2' gives 2. The
    // total is recounted for the button's other events as well, not just for clicks.
    if (const int up = DigitIndexOf(id, "qup", '0', '4'); up >= 0) {
        if (IsClick(eventNumber))
            StepQuantityBeside(view, up, +1);
        CalculateTotal();
    } else if (const int down = DigitIndexOf(id, "qdn", '0', '4'); down >= 0) {
        if (IsClick(eventNumber))
            StepQuantityBeside(view, down, -1);
        CalculateTotal();
    } else if (DigitIndexOf(id, "qty", '0', '4') >= 0 && eventNumber == mEditTextHit) {
        CalculateTotal();
    } else if (is("pral") && eventNumber == mButtonHit) {
        if (!WereAnyPackagesSelected()) {
            DisplayNormalMessage("You have not selected any packages!");
        } else if (ConfirmOrderAction("print all orders")) {
            PrintAllOrders();
            // Counts one batch for the whole confirmed run, however many packages it printed.
            addToPrintCount(1, kCountOrderBatch, 0, 0);
        }
    } else if (is("clal") && eventNumber == mButtonHit) {
        if (ConfirmOrderAction("clear all orders"))
            ClearAllOrders();
    } else if (is("mkcd") && eventNumber == mButtonHit) {
        if (WereAnyPackagesSelected())
            MakeCD(false);
        else
            DisplayNormalMessage("You have not selected any packages!");
    } else if ((is("hrcd") || is("cntl")) && eventNumber == mButtonHit) {
        MakeCD(true);
    } else if (is("proc") && eventNumber == mButtonHit) {
        BringUpSpooler();
    } else if (is("clse") && eventNumber == mButtonHit) {
        if (gApplication)
            gApplication->PostCommand(new TCloseWindowCommand(this));
        ShowMenuBar();
    } else {
        TFloatWindow::DoEvent(eventNumber, source, event);
    }
}

// ---- TCKView -----------------------------------------------------------------------------------------------

long TCKView::GetQuantity(int slot) const
{
    return QuantityIn(FindSubView(QuantityFieldID(slot)));
}

// A spec that names no image gives 0 without a search. Callers treat a result below 1 as a picture
// that has left the sitting.
short TCKView::CurrentImageNumber() const
{
    return NamesAnImage(fImageFile) ? short(ImageNumberOf(fImageFile)) : short(0);
}

bool TCKView::HasPackagesSelected() const
{
    for (int slot = 0; slot < kOrderPackageSlots; ++slot)
        if (GetQuantity(slot) > 0)
            return true;
    return false;
}

void TCKView::Rebuild()
{
    TDropView* page = RenderPageOf(GetWindow());
    // Returning before the progress window starts keeps Start and Stop paired.
    if (!page)
        return;
    if (gProgressIndicator)
        gProgressIndicator->Start(-1, kProgressWindowID, CStr255_AC::FromUtf8("Loading New Preview…"), 0);
    // The cell's own picture, wherever it stands now; none when it has left.
    const short imageNumber = CurrentImageNumber();
    // The page may still hold the objects of the last render, perhaps another cell's, and is
    // emptied before this one.
    page->CleanUp();
    GWorldPtr picture
        = imageNumber > 0 ? page->DrawPreviewForCKWithImage(fTemplate, imageNumber, fName, true, false) : nullptr;
    // The view is found by the cell's fixed number, not the current image number. It takes the new
    // picture, or null when there is none; a picture with no view to take it is disposed of here
    // so that it does not leak.
    if (auto* view = dynamic_cast<TOffscreenPicture*>(FindSubView(PictureID(fImageNumber))))
        view->SetOffscreen(picture);
    else if (picture)
        DisposeGWorld(picture);
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

void TCKView::EditCurrentTemplate()
{
    const short imageNumber = CurrentImageNumber();
    if (imageNumber < 1) {
        TellPictureLeft(*this, "");
        return;
    }
    TWindow* made = nullptr;
    try {
        made = NewTemplateWindow(kModalPreviewWindowView, nullptr);
    } catch (const CMacException_AC& error) {
        NSLog("TCKView: the large preview cannot be made (%s)", error.what());
        return;
    }
    auto* preview = dynamic_cast<TModalPreviewImageWindow*>(made);
    if (!preview) {
        if (made)
            made->Close();
        return;
    }
    preview->SetNewCKTemplate(fTemplate, imageNumber);
    // Saving comes before Rebuild, which renders the template anew and would otherwise show the
    // old placement. On Cancel neither runs and the cell stays as it was.
    if (preview->PoseModally() == MakeOSType("ok  ")) {
        preview->SaveChanges();
        Rebuild();
    }
    // The window outlives its dismissal so that SaveChanges can still read its views; it is closed
    // here for either answer.
    preview->Close();
}

void TCKView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    if (event && event->GetClickCount() >= 2)
        EditCurrentTemplate();
    else
        TView::DoMouseCommand(where, event, hysteresis);
}

void TCKView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : 0;
    if (id == MakeOSType("edit"))
        EditCurrentTemplate();
    else if (id == MakeOSType("updt"))
        Rebuild();
    else
        TView::DoEvent(eventNumber, source, event);
}

// ---- TModalPreviewImageWindow ------------------------------------------------------------------------

void TModalPreviewImageWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    SetIdleFreq(10);
}

TDropView* TModalPreviewImageWindow::Page() const
{
    TView* panel = FindSubView(kPreviewPanelID);
    return panel ? dynamic_cast<TDropView*>(panel->FindSubView(kDropViewID)) : nullptr;
}

void TModalPreviewImageWindow::SetNewCKTemplate(FSSpec templateFile, short imageNumber)
{
    TView* panel = FindSubView(kPreviewPanelID);
    TDropView* page = Page();
    if (!panel || !page)
        return;
    TView* frameView = panel->FindSubView(kFrameViewID);
    const CLongRect_AC extent = frameView ? frameView->GetExtent() : CLongRect_AC();
    // The loop below looks for its nodes among the views the page has after this call, so the
    // template has to be drawn first. A missing frame gives an empty rectangle.
    page->DrawViews(CRect_AC(short(extent.left), short(extent.top), short(extent.right), short(extent.bottom)),
                    templateFile, true);
    if (frameView)
        frameView->Show(true, true);

    // When the number is outside the list the template stays on show without a picture, and the
    // tools get no node.
    TImageFileObject* image = SittingImage(imageNumber);
    if (!image)
        return;
    auto* tools = dynamic_cast<TMyImageToolsView*>(FindSubView(kImageToolsID));
    // Walks a copy of the subviews, so the loop stays valid if a call inside it changes the page's
    // own list. With several nodes each gets the picture, and the tools and the target end up with
    // the last.
    for (TView* sub : std::vector<TView*>(page->GetSubViews())) {
        auto* node = dynamic_cast<TDropPreviewImage*>(sub);
        if (!node || node->GetIdentifier() != kDropNodeViewID)
            continue;
        node->PreviewImage(image, true);
        if (tools)
            tools->SetPreviewImage(node);
        ShowText(this, kFileNameID, image->GetFileName().ToUtf8());
        node->SetSelected(true);
        node->BecomeTarget();
    }
}

void TModalPreviewImageWindow::SaveChanges()
{
    TDropView* page = Page();
    if (!page)
        return;
    for (TView* sub : page->GetSubViews())
        if (auto* node = dynamic_cast<TDropPreviewImage*>(sub); node && node->GetIdentifier() == kDropNodeViewID)
            node->SaveCKPropertiesToFile();
}

void TModalPreviewImageWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : 0;
    // Only ends the modal state; saving is left to the caller, which looks at the identifier
    // passed to Dismiss.
    if ((id == MakeOSType("ok  ") || id == MakeOSType("canc")) && eventNumber == mButtonHit) {
        Dismiss(id);
        return;
    }
    // A held button's repeats come straight to the window; the tools take
    // them for their own buttons.
    if (IsHoldEvent(eventNumber) && view) {
        if (auto* tools = dynamic_cast<TMyImageToolsView*>(FindSubView(kImageToolsID))) {
            // Climbing the superviews shows whether the held button sits inside the tools. If it
            // does, the tools handle the event and it ends here; other hold events go on to the
            // base.
            for (TView* up = view->GetSuperView(); up; up = up->GetSuperView()) {
                if (up == tools) {
                    tools->DoEvent(eventNumber, source, event);
                    return;
                }
            }
        }
    }
    TWindow::DoEvent(eventNumber, source, event);
}

// ---- TMyImageToolsView -------------------------------------------------------------------------------

void TMyImageToolsView::SetPreviewImage(TDropPreviewImage* node)
{
    // Set before the color session starts, because the color panel finds its node by climbing to
    // this view and reading fNode. A null node detaches the tools.
    fNode = node;
    if (!node)
        return;
    if (auto* colors = dynamic_cast<TColorAdjustView*>(FindSubView(kColorPanelID)))
        colors->StartColorAdjustSession();
    ShowPlacement();
}

void TMyImageToolsView::ShowPlacement()
{
    if (!fNode)
        return;
    CPoint_AC offset;
    fNode->GetOffset(offset);
    ShowText(this, MakeOSType("hshi"), std::to_string(offset.h));
    ShowText(this, MakeOSType("vshi"), std::to_string(offset.v));
    ShowText(this, MakeOSType("zmvl"), std::to_string(fNode->fZoomSteps));
}

void TMyImageToolsView::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    const IDType id = view ? view->GetIdentifier() : 0;
    // Each repeat of a held button counts as a step, and so does a click: four repeats and one
    // click on 'left' ask for 5 * -3 = -15 across.
    const bool step = eventNumber == mHoldRepeat || IsClick(eventNumber);
    const bool zoomIn = id == MakeOSType("zmin");
    const bool zoomButton = zoomIn || id == MakeOSType("zmot");
    const bool shiftButton = id == MakeOSType("left") || id == MakeOSType("righ") || id == MakeOSType("up  ")
        || id == MakeOSType("down");

    // A hold on a button switches the node into dragging until the release; these two events go no
    // further.
    if (eventNumber == mHoldBegins || eventNumber == mHoldReleased) {
        if (fNode)
            fNode->SetDragging(eventNumber == mHoldBegins);
    } else if (zoomButton || shiftButton) {
        if (!fNode || !step)
            return;
        if (zoomButton) {
            fNode->ZoomFaster(zoomIn, 1);
        } else {
            CPoint_AC delta(0, 0);
            if (id == MakeOSType("left"))
                delta.h = -kShiftStep;
            else if (id == MakeOSType("righ"))
                delta.h = kShiftStep;
            else if (id == MakeOSType("up  "))
                delta.v = -kShiftStep;
            else
                delta.v = kShiftStep;
            fNode->Offset(delta);
        }
        ShowPlacement();
    } else if (id == MakeOSType("rshz") && eventNumber == mButtonHit) {
        if (!fNode)
            return;
        fNode->Reset();
        for (IDType text : { MakeOSType("hshi"), MakeOSType("vshi"), MakeOSType("zmvl") })
            ShowText(this, text, "0");
    } else if (!IsHoldEvent(eventNumber)) {
        // (The window hands held buttons' events back here: they stop here.)
        if (eventNumber == mBecameTarget)
            ShowPlacement();
        TView::DoEvent(eventNumber, source, event);
    }
}

// ---- TMyCKColorAdjustView ----------------------------------------------------------------------------

TPreviewImage* TMyCKColorAdjustView::AdjustedNode() const
{
    // The nearest enclosing tools view supplies the node, so the panel needs no pointer of its
    // own. Null means it sits in no tools view or that view has no node.
    for (TView* up = GetSuperView(); up; up = up->GetSuperView())
        if (auto* tools = dynamic_cast<TMyImageToolsView*>(up))
            return tools->fNode;
    return nullptr;
}

// ---- Opening, registration, connection ------------------------------------------------------------

bool HasNUpCKOrderTemplate()
{
    const PreviewWindowForPrinting* preview = getPreviewWindowForPrinting();
    FSSpec templateFile = preview ? preview->GetTemplateSpec() : FSSpec {};
    return IsExistingTemplateFile2(&templateFile);
}

T_NUPCKViewWindow* OpenNUpCKOrderWindow()
{
    if (T_NUPCKViewWindow* open = OpenOrderWindow()) {
        // An open window is brought forward as it is, with its orders; its cells are not refilled
        // from the sitting.
        open->Select();
        return open;
    }
    // Every cell keys its picture into the page's template: without one the
    // window could take orders only for empty cells.
    if (!HasNUpCKOrderTemplate()) {
        DisplayNormalMessage("Could not find template\xC9");
        return nullptr;
    }
    TWindow* made = nullptr;
    try {
        made = NewTemplateWindow(kNUpCKOrderWindowView, nullptr);
    } catch (const CMacException_AC& error) {
        NSLog("The chroma-key order window cannot be made (%s)", error.what());
        return nullptr;
    }
    auto* window = dynamic_cast<T_NUPCKViewWindow*>(made);
    if (!window) {
        if (made)
            made->Close();
        return nullptr;
    }
    const PreviewWindowForPrinting* preview = getPreviewWindowForPrinting();
    const FSSpec templateFile = preview ? preview->GetTemplateSpec() : FSSpec {};
    TImageFileList* list = SittingList();
    // A sitting without a list gives no cells; a long one is cut at the cell limit, and the
    // message at the end says so.
    const long count = list ? std::min<long>(list->GetSize(), kMaxNUpCKOrderCells) : 0;
    for (long k = 1; k <= count; ++k)
        window->AddCell(short(k), templateFile, list->FileOfImage(k));
    window->Open();
    // Rendering waits until the cells are made and the window is open, and runs one cell at a time
    // because they share one page.
    for (long k = 1; TCKView* cell = window->GetCell(k); ++k)
        cell->Rebuild();
    window->CalculateTotal();
    if (list && list->GetSize() > kMaxNUpCKOrderCells)
        DisplayNormalMessage(("Only the first " + std::to_string(kMaxNUpCKOrderCells) + " of the "
                              + std::to_string(list->GetSize()) + " pictures of the sitting can be ordered in this window.")
                                 .c_str());
    return window;
}

void RegisterNUpCKOrderClasses()
{
    RegisterViewClass<T_NUPCKViewWindow>("T_NUPCKViewWindow");
    RegisterViewClass<TCKView>("TCKView");
    RegisterViewClass<TModalPreviewImageWindow>("TModalPreviewImageWindow");
    RegisterViewClass<TMyImageToolsView>("TMyImageToolsView");
    RegisterViewClass<TMyCKColorAdjustView>("TMyCKColorAdjustView");
}

void ConnectNUpCKOrder()
{
    // The functions look for the order window when they are called, so they can be connected while
    // none is open.
    setNUpOrderSource({ templateForImage, renderImageInTemplate, renderPageAttribute });
}
