/*
 * Carries a package from mouse-down to drop, in global coordinates throughout. TDataDragger::DoIt
 * puts up the overlay and runs the base tracker, which calls TrackMouse; each real movement looks
 * up the handler under the mouse, switches the hilite and moves the outline. The release is only
 * recorded there, and DoIt delivers the drop once the drag's feedback is gone. Handlers share one
 * list, which IDragHandler appends to and the destructor removes from. Outlines and hilites are
 * exclusive-or drawings, so each must be drawn exactly twice.
 */
#include "foundation/DataDragger.h"

#include "framework/Cursors.h"
#include "framework/OverlayWindow.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <algorithm>

namespace {

std::vector<TDragHandler*>& Handlers()
{
    // Built at the first call, so a handler registered during static initialisation already finds
    // the list constructed.
    static std::vector<TDragHandler*> handlers;
    return handlers;
}

constexpr CommandNumber cDragData = 1100;
constexpr short kDragCursor = 500;

// Runs `draw` with `port` current, then restores the current port.
template <class F>
void DrawInPort(GrafPtr port, F draw)
{
    // Port and device are saved together because SetGWorld replaces both.
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(port, nullptr);
    draw();
    SetGWorld(savedPort, savedDevice);
}

} // namespace

// ---- Coordinates -------------------------------------------------------------------

void ViewToGlobalPt(TView* view, CLongPoint_AC& point)
{
    if (!view)
        return;
    // Two steps: the view's position within its window, then the window's place on the desktop.
    // With a window frame starting at h 100, window point h 20 becomes 120. Without a window the
    // point stays in window coordinates.
    view->LocalToWindow(point);
    if (TWindow* window = view->GetWindow()) {
        const CLongRect_AC frame = window->GetFrame();
        point.h += frame.left;
        point.v += frame.top;
    }
}

void GlobalToViewPt(TView* view, CLongPoint_AC& point)
{
    if (!view)
        return;
    // Undoes ViewToGlobalPt in reverse order: the window's origin has to come off before
    // WindowToLocal, which expects window coordinates.
    if (TWindow* window = view->GetWindow()) {
        const CLongRect_AC frame = window->GetFrame();
        point.h -= frame.left;
        point.v -= frame.top;
    }
    view->WindowToLocal(point);
}

// ---- Packages ------------------------------------------------------------------------

void TDataPackage::Offset(const CLongPoint_AC&) { }

void* TDataPackage::GetData()
{
    return nullptr;
}

bool TDataPackage::ContainsType(unsigned long type)
{
    return type == fType;
}

void TDataPackage::Draw() { }

void TDataPackage::IDataPackage(TView* view, const CLongPoint_AC& pointInView, unsigned long type)
{
    fSourceView = view;
    // Converted once, here, so the view must already be in its window; later scrolling or moving
    // of the view does not change the stored point.
    fGlobalClickPoint = pointInView;
    ViewToGlobalPt(view, fGlobalClickPoint);
    fType = type;
    fCurrentWindow = nullptr;
}

void TFramedPackage::IFramedPackage(TView* view, const CLongPoint_AC& pointInView, unsigned long type,
                                    const CLongRect_AC& frameInView)
{
    IDataPackage(view, pointInView, type);
    CLongPoint_AC topLeft(frameInView.left, frameInView.top);
    CLongPoint_AC bottomRight(frameInView.right, frameInView.bottom);
    ViewToGlobalPt(view, topLeft);
    ViewToGlobalPt(view, bottomRight);
    fFrame = CLongRect_AC(topLeft.h, topLeft.v, bottomRight.h, bottomRight.v);
}

void TFramedPackage::Offset(const CLongPoint_AC& delta)
{
    fFrame.Offset(delta.h, delta.v);
}

void TFramedPackage::Draw()
{
    const Rect r = fFrame.ToRect();
    FrameRect(&r);
}

void TLayoutObjectPackage::ILayoutObjectPackage(TView* view, const CLongPoint_AC& pointInView, unsigned long type,
                                                const CLongRect_AC& frameInView, unsigned long objectTag,
                                                short objectNumber)
{
    IFramedPackage(view, pointInView, type, frameInView);
    fObjectTag = objectTag;
    fObjectNumber = objectNumber;
}

void TOverlayPackage::IOverlayPackage(TView* view, const CLongPoint_AC& pointInView, unsigned long flavour,
                                      const CLongRect_AC& frameInView, short overlayNumber)
{
    IFramedPackage(view, pointInView, flavour, frameInView);
    fOverlayNumber = overlayNumber;
}

// ---- Handlers --------------------------------------------------------------------------

const std::vector<TDragHandler*>& TDragHandler::GetDragHandlers()
{
    return Handlers();
}

TDragHandler::~TDragHandler()
{
    auto& list = Handlers();
    // Removes every entry for this handler, so even one registered twice leaves no dangling
    // pointer for FindHandler to call.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TDragHandler::IDragHandler(TView* view, DropCallback callback)
{
    fView = view;
    // Recorded only at registration. FindHandler compares it with the window under the mouse, so a
    // handler set up before its view has a window is never found.
    fWindow = view ? view->GetWindow() : nullptr;
    fDropCallback = std::move(callback);
    fHilited = false;
    Handlers().push_back(this);
}

bool TDragHandler::AcceptsPackage(TDataPackage*)
{
    // The base refuses everything; a subclass has to override this to become a drop target.
    return false;
}

void TDragHandler::EnterHandler(TDataPackage*)
{
    HiliteFeedBack(true);
}

void TDragHandler::LeaveHandler(TDataPackage*)
{
    HiliteFeedBack(false);
}

void TDragHandler::GetDropBounds(TView* view, CLongRect_AC& bounds)
{
    // Emptied first, so a null view or one with nothing visible yields an empty rectangle instead
    // of the caller's old values.
    bounds = CLongRect_AC();
    if (!view)
        return;
    bounds = view->GetVisibleRectInWindow();
    if (!bounds.IsEmpty())
        view->WindowToLocal(bounds);
}

bool TDragHandler::ContainsMouse(const CLongPoint_AC& globalPoint)
{
    if (!fView || !fView->IsVisible())
        return false;
    CLongPoint_AC point = globalPoint;
    GlobalToViewPt(fView, point);
    CLongRect_AC bounds;
    GetDropBounds(fView, bounds);
    return bounds.Contains(point);
}

void TDragHandler::HandleDrop(const CLongPoint_AC& globalPoint, TDataPackage* package)
{
    CLongPoint_AC point = globalPoint;
    GlobalToViewPt(fView, point);
    CLongRect_AC bounds;
    GetDropBounds(fView, bounds);
    // Right and bottom are exclusive, hence the - 1: with bounds 0 to 200, a point at h 205
    // becomes 199. Empty bounds are skipped because std::clamp is undefined when the lower limit
    // exceeds the upper.
    if (!bounds.IsEmpty()) {
        point.h = std::clamp<long>(point.h, bounds.left, bounds.right - 1);
        point.v = std::clamp<long>(point.v, bounds.top, bounds.bottom - 1);
    }
    // Taken off before the callback runs: if the callback redrew the view first, the second
    // exclusive-or would put a frame on the new pixels instead of removing the old one.
    HiliteFeedBack(false);
    if (fDropCallback)
        fDropCallback(fView, point, package);
}

void TDragHandler::GetHiliteColor(CRGBColor_AC& color)
{
    color = CRGBColor_AC(46000, 39000, 65535);
}

void TDragHandler::HiliteDropBounds()
{
    if (!fView)
        return;
    // Saved before Focus, which directs drawing to the view, and restored whether or not Focus
    // succeeds.
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    if (fView->Focus()) {
        CLongRect_AC bounds;
        GetDropBounds(fView, bounds);
        // An exclusive-or frame inverts whatever is under it, whatever the
        // hilite colour: drawing it again restores the pixels.
        const Rect r = bounds.ToRect();
        PenNormal();
        PenSize(3, 3);
        PenMode(patXor);
        FrameRect(&r);
        PenNormal();
    }
    SetGWorld(savedPort, savedDevice);
}

void TDragHandler::HiliteFeedBack(bool on)
{
    // Drawing toggles the frame, so a repeated request for the same state would undo it. The guard
    // makes repeated calls harmless.
    if (on == fHilited)
        return;
    HiliteDropBounds();
    fHilited = on;
}

bool TSimpleDragHandler::AcceptsPackage(TDataPackage* package)
{
    return package && package->ContainsType(fAcceptedType);
}

TSimpleDragHandler* NewSimpleDragHandler(TView* view, DropCallback callback, unsigned long acceptedType)
{
    auto* handler = new TSimpleDragHandler;
    handler->IDragHandler(view, std::move(callback));
    // Set after registration, which is fine because nothing searches the list between the two
    // calls.
    handler->fAcceptedType = acceptedType;
    return handler;
}

// ---- The dragger -------------------------------------------------------------------------

namespace {

// Runs while the base class is being constructed, before fPackage is set, so it takes the
// constructor's argument. A null package gives a default point.
CLongPoint_AC ClickPointOf(const TDataPackage* package)
{
    CLongPoint_AC point;
    if (package)
        package->GetGlobalClickPoint(point);
    return point;
}

} // namespace

TDataDragger::TDataDragger(TDataPackage* package)
    : TTracker(cDragData, nullptr, false, false, nullptr, nullptr, nullptr, ClickPointOf(package))
    , fPackage(package)
{
    if (CursHandle cursor = GetCursor(kDragCursor))
        SetCursor(*cursor);
}

TDataDragger::~TDataDragger()
{
    // The package lives until the dragger is deleted, so a drop callback may use it during the
    // call but must not keep or delete it.
    delete fPackage;
}

TDataDragger* NewDataDragger(TDataPackage* package)
{
    return new TDataDragger(package);
}

void TDataDragger::DrawOutline()
{
    if (!fPackage)
        return;
    GrafPtr overlay = GetOverlayPort();
    if (!overlay)
        return;
    DrawInPort(overlay, [this] {
        // The pen is reset before and after, so neither a pattern left in the overlay port nor the
        // exclusive-or mode carries over into other drawing.
        PenNormal();
        PenMode(patXor);
        fPackage->Draw();
        PenNormal();
    });
}

void TDataDragger::DoIt()
{
    // Both flags are set only when TrackMouse handles the release. If tracking ends any other way,
    // neither the handler nor fNotDropped is told.
    fDropPending = false;
    fReleased = false;
    ShowOverlay(true);
    DrawOutline();
    fOutlineShown = true;
    TTracker::DoIt();
    // Takes away the last outline. This works because the package still lies where the last Offset
    // left it.
    if (fOutlineShown) {
        DrawOutline();
        fOutlineShown = false;
    }
    FlushOverlay();
    ShowOverlay(false);
    InitCursor();
    // Delivered only after the overlay is hidden and the cursor restored, so the callback works on
    // a screen free of the drag's feedback.
    if (fDropPending && fCurrentHandler)
        fCurrentHandler->HandleDrop(fLastPoint, fPackage);
    else if (fReleased && fNotDropped)
        fNotDropped(fLastPoint);
    // Whatever was under the mouse shows again without the drag's feedback.
    FlushAllWindows();
}

TTracker* TDataDragger::TrackMouse(TrackPhase phase, CLongPoint_AC&, CLongPoint_AC& previousPoint,
                                   CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    switch (phase) {
    case trackPress:
        fMoved = false;
        return this;
    case trackMove:
        if (mouseDidMove) {
            TDragHandler* found = FindHandler(nextPoint);
            // Skipped while the mouse stays over the same handler, so the hilite does not flicker
            // with each movement.
            if (!fCurrentHandler || found != fCurrentHandler)
                SetCurrentHandler(found);
            fMoved = true;
            // The order matters: the first call erases the outline at its old place, the package
            // moves, the second draws it at the new one. A move from h 100 to 112 shifts it by 12.
            // Moving before erasing would leave the old outline behind.
            DrawOutline();
            if (fPackage)
                fPackage->Offset(CLongPoint_AC(nextPoint.h - previousPoint.h, nextPoint.v - previousPoint.v));
            DrawOutline();
        }
        return this;
    case trackRelease:
    default:
        // No new lookup happens here: the target is the handler found at the last movement. A
        // press and release without movement has none, so it counts as not dropped.
        fLastPoint = nextPoint;
        fReleased = true;
        fDropPending = fCurrentHandler != nullptr;
        return fCurrentHandler ? this : nullptr;
    }
}

void TDataDragger::TrackFeedback(TrackPhase, const CLongPoint_AC&, const CLongPoint_AC&, const CLongPoint_AC&,
                                 bool mouseDidMove, bool)
{
    if (fMoved && mouseDidMove && fPackage) {
        Pattern gray;
        PenPat(GetQDGlobalsGray(&gray));
    }
}

TDragHandler* TDataDragger::FindHandler(const CLongPoint_AC& globalPoint)
{
    const auto& handlers = Handlers();
    if (handlers.empty())
        return nullptr;
    WindowPtr port = nullptr;
    // Point stores the vertical coordinate first.
    const Point where { SInt16(globalPoint.v), SInt16(globalPoint.h) };
    const short part = FindWindow(where, &port);
    TWindow* window = TWindow::FromPort(port);
    // Title bars, the desktop and ports without a framework window are no drop targets.
    if (part != inContent || !window)
        return nullptr;
    // Set before the handlers are asked, so an AcceptsPackage override can consult it.
    if (fPackage)
        fPackage->SetCurrentWindow(window);
    // Searched from the newest, so where drop bounds overlap the handler registered later wins.
    // One that refuses the package lets an earlier one be tried.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        TDragHandler* handler = *it;
        if (handler->fWindow == window && handler->ContainsMouse(globalPoint) && handler->AcceptsPackage(fPackage))
            return handler;
    }
    return nullptr;
}

void TDataDragger::SetCurrentHandler(TDragHandler* handler)
{
    // The old handler is left before the new one is entered, so two targets are not hilited at
    // once.
    if (fCurrentHandler)
        fCurrentHandler->LeaveHandler(fPackage);
    fCurrentHandler = handler;
    if (fCurrentHandler)
        fCurrentHandler->EnterHandler(fPackage);
}
