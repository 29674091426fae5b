// The print preview window and DoPrintPreview, the one way the preview paths
// show a picture full screen.

#include "print/TPrintPreviewWindow.h"

#include "foundation/Messages.h"
#include "foundation/CropGeometry.h"
#include "imaging/Offscreen.h"
#include "foundation/HiddenFloatingWindows.h"
#include "print/PrintPreviewWindows.h"

#include "framework/Controls.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"

namespace {

constexpr unsigned char kEnterKey = 3;
constexpr unsigned char kReturnKey = 13;
constexpr unsigned char kEscapeKey = 27;

} // namespace

short DoPrintPreview(GWorldPtr offscreen, bool, const CStr255_AC&, TImageFileObject* image)
{
    if (!offscreen) {
        flushStickyFingers();
        return 0;
    }
    return DoPrintPreviewWithSlideWindow(offscreen, nullptr, 1, 1, image, nullptr);
}

TPrintPreviewWindow::TPrintPreviewWindow()
    : fHiddenWindows(std::make_unique<THiddenFloatingWindows>())
{
}

// The offscreen and the hidden windows belong to the window that took them:
// a copy starts with neither.
TPrintPreviewWindow::TPrintPreviewWindow(const TPrintPreviewWindow& other)
    : TAlignWindow(other)
    , fHiddenWindows(std::make_unique<THiddenFloatingWindows>())
    , fSetUp(other.fSetUp)
{
}

TPrintPreviewWindow::~TPrintPreviewWindow()
{
    // Closed some other way than DoCloseThisWindow (the window manager's
    // close button, the application's end): the hidden windows come back
    // all the same.
    fHiddenWindows->ShowAgain();
    fDrawOffscreen = myDisposeGWorld(fDrawOffscreen, true);
}

void TPrintPreviewWindow::SetDrawOffscreen(GWorldPtr offscreen)
{
    if (fDrawOffscreen && fDrawOffscreen != offscreen)
        myDisposeGWorld(fDrawOffscreen, true);
    fDrawOffscreen = offscreen;
}

void TPrintPreviewWindow::DoCloseThisWindow()
{
    fHiddenWindows->ShowAgain();
    fDrawOffscreen = myDisposeGWorld(fDrawOffscreen, true);
    Close();
}

void TPrintPreviewWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    TAlignWindow::DoEvent(eventNumber, source, event);
}

void TPrintPreviewWindow::DoKeyEvent(TToolboxEvent* event)
{
    const unsigned char key = event ? event->GetCharacter() : 0;
    if (key == kEnterKey || key == kReturnKey || key == kEscapeKey) {
        DoCloseThisWindow();
        return;
    }
    TAlignWindow::DoKeyEvent(event);
}

void TPrintPreviewWindow::DoSetupMenus()
{
}

void TPrintPreviewWindow::DoPostCreate(TDocument* itsDocument)
{
    fDrawOffscreen = myDisposeGWorld(fDrawOffscreen, true);
    fSetUp = false;
    TAlignWindow::DoPostCreate(itsDocument);
    fHiddenWindows->HideFloatingWindows(this);
}

void TPrintPreviewWindow::Draw(const CLongRect_AC& area)
{
    // Erases to white: the bands beside a letterboxed picture.
    TAlignWindow::Draw(area);
    if (!fDrawOffscreen || !Focus())
        return;
    Rect bounds;
    GetPortBounds(fDrawOffscreen, &bounds);
    const CRect_AC source(bounds);
    const CRect_AC extent = GetExtent().ToRect();
    ForeColor(blackColor);
    BackColor(whiteColor);
    const CRect_AC fitted = CalculateMaximumRect(extent, source, true);
    if (fitted.Width() <= 0 || fitted.Height() <= 0)
        return;
    // A picture enlarged to the window comes back resampled, the old one freed.
    fDrawOffscreen = copyGWorldToScreen(fDrawOffscreen, source, fitted, false);
    Focus();
    ForeColor(blackColor);
    PenNormal();
    const Rect frame = fitted;
    FrameRect(&frame);
}

void TPrintPreviewWindow::DoMouseCommand(CLongPoint_AC&, TToolboxEvent*, CPoint_AC)
{
    // The Return closes this window: it is the target that reads it, even
    // when the click's activation handed the target to the window behind.
    BecomeTarget();
    PostEvent(keyDown, kReturnKey);
}

namespace {

// The check box of a cell: identifier 'mrk0' + an image number (1-32767).
TCheckBox* CellCheckBox(TView* cell)
{
    if (auto* box = dynamic_cast<TCheckBox*>(cell)) {
        const IDType id = box->GetIdentifier();
        if (id > kChoosePictureBoxBase && id <= kChoosePictureBoxBase + 0x7FFF)
            return box;
    }
    for (TView* sub : cell->GetSubViews())
        if (TCheckBox* box = CellCheckBox(sub))
            return box;
    return nullptr;
}

} // namespace

void TChoosePictureWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit && IsPosing())
        if (auto* button = dynamic_cast<TView*>(source); button && button->GetWindow() == this) {
            Dismiss(button->GetIdentifier());
            return;
        }
    TWindow::DoEvent(eventNumber, source, event);
    if (eventNumber != mCheckBoxHit)
        return;
    auto* chosen = dynamic_cast<TCheckBox*>(source);
    TView* cells = FindSubView(kChoosePictureCellsID);
    if (!chosen || !chosen->IsOn() || !cells)
        return;
    for (TView* cell : cells->GetSubViews())
        if (TCheckBox* box = CellCheckBox(cell); box && box != chosen && box->IsOn())
            box->SetState(false, true);
}

void RegisterPrintPreviewClasses()
{
    RegisterViewClass<TPrintPreviewWindow>("TPrintPreviewWindow");
    RegisterViewClass<TChoosePictureWindow>("TChoosePictureWindow");
}
