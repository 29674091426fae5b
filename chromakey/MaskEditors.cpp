/*
 * Draws, loads and saves junk and exclusion masks over a picture fitted into a view. Mouse presses
 * either add vertices to a free form or post a TSelectionTracker, whose DoIt hands the dragged
 * rectangle back to the view. Each finished shape goes into fShapes, the pop-up and fMasterArray
 * at the same position, and removal relies on that shared order. SetOffscreen must come before
 * SetObjects, because loading converts coordinates with the fit computed there; GetObjects
 * converts back and writes. Idle events restroke the free forms so that their dashes keep
 * changing.
 */
#include "chromakey/MaskEditors.h"

#include "chromakey/JunkMasks.h"
#include "foundation/CropGeometry.h"
#include "foundation/WalkPattern.h"

#include "base/CStr255_AC.h"
#include "base/Ticks.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"
#include "system/GeometryStrings.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <string>

bool oddNow = false;

namespace {

// The function-local static is built on first use, so setMaskEditorImageSource works however early
// it is called. An empty function means that no source is registered, which SetObjects tests
// before calling it.
std::function<bool(FSSpec&)>& ImageSource()
{
    static std::function<bool(FSSpec&)> source;
    return source;
}

// These codes are compared directly with the current choice of the 'prim' cluster, which travels
// through the tracker as the shape kind. AddSelectionMask turns everything other than 'oval' into
// a rectangle.
constexpr OSType kRectCode = MakeOSType("rect");
constexpr OSType kOvalCode = MakeOSType("oval");
constexpr OSType kFreeCode = MakeOSType("free");
constexpr OSType kMaskViewID = MakeOSType("jmvw");

// These strings are element 0 of a mask entry and are written to the image with it, so changing
// one would make masks already saved under the old spelling load as another kind.
const QString kFreeFormType = QStringLiteral("freeForm");
const QString kRectangleType = QStringLiteral("rectangle");
const QString kOvalType = QStringLiteral("oval");

NSRect MakeNSRect(double x, double y, double w, double h)
{
    return NSRect { { CGFloat(x), CGFloat(y) }, { CGFloat(w), CGFloat(h) } };
}

// A vertex is stored as a rectangle of zero size, so NSRectFromString can parse the strings of
// free forms and of dragged shapes alike.
QString VertexString(double h, double v)
{
    return NSStringFromRect(MakeNSRect(h, v, 0, 0));
}

// Every rectangle string of the entry holds finite numbers.
bool EntryIsFinite(const ArchivedObject& entry)
{
    // Element 0 is the type name, so the check starts at 1. An entry with nothing but a type
    // passes here; SetObjects rejects it by its count.
    for (std::size_t i = 1; i < entry.count(); ++i) {
        const NSRect r = NSRectFromString(entry.at(i).toString());
        if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) || !std::isfinite(r.size.width) ||
            !std::isfinite(r.size.height))
            return false;
    }
    return true;
}

const RGBColor kBlack { 0, 0, 0 };
const RGBColor kRed { 0xFFFF, 0, 0 };

// The Quartz context of `view`'s window port with its origin on the view's
// bottom-left corner (y up): the view lies kMaskViewBottomBand units above
// the bottom of the window's content in its resources, wherever it lies it
// is mapped here. Null when the port has no 32-bit pixels.
CGContextRef BeginViewContext(TView* view, CGrafPtr& port)
{
    TWindow* window = view ? view->GetWindow() : nullptr;
    if (window == nullptr)
        return nullptr;
    port = reinterpret_cast<CGrafPtr>(window->GetMacWindow());
    CGContextRef context = nullptr;
    if (CreateCGContextForPort(port, &context) != noErr || context == nullptr)
        return nullptr;
    SyncCGContextOriginWithPort(context, port);
    const CLongRect_AC inWindow = view->GetFrameInWindow();
    const CLongRect_AC windowExtent = window->GetExtent();
    // Both bottoms are measured downwards, and their difference is the height of the view's lower
    // edge above the window's. With an extent ending at 700 and a view ending at 600, the origin
    // moves up by 100.
    CGContextTranslateCTM(context, inWindow.left, windowExtent.bottom - inWindow.bottom);
    return context;
}

} // namespace

short ClampToShort(double value)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, is caught here
    // and never reaches the cast, where it would be undefined. Values in range lose their
    // fraction: 12.9 gives 12, while 40000 gives 32767.
    if (!(value > -32768.0))
        return -32768;
    if (value > 32767.0)
        return 32767;
    return short(value);
}

// One stroke of a free form: grey or white (2 on, 3 off) and black (3 on,
// 2 off) alternating with oddNow; red when selected.
void StrokeMaskPath(TView* view, CGPathRef path, bool idle, bool selected)
{
    if (path == nullptr)
        return;
    view->Focus();
    CGrafPtr port = nullptr;
    CGContextRef context = BeginViewContext(view, port);
    if (context == nullptr)
        return;
    static const CGFloat kOddDashes[] = { 2, 3 };
    static const CGFloat kEvenDashes[] = { 3, 2 };
    // The flag flips only once a context exists, so a stroke that could not be drawn does not use
    // up a phase. Since all paths share the flag, two paths stroked one after the other get
    // opposite phases.
    if (oddNow) {
        oddNow = false;
        const CGFloat grey = idle ? 1.0 : 0.2;
        CGContextSetRGBStrokeColor(context, grey, grey, grey, 1);
        CGContextSetLineDash(context, 0, kOddDashes, 2);
    } else {
        oddNow = true;
        CGContextSetRGBStrokeColor(context, 0, 0, 0, 1);
        CGContextSetLineDash(context, 0, kEvenDashes, 2);
    }
    // Must follow the branch above, which has already set a colour. Only the colour is replaced,
    // so a selected path still alternates its dashes.
    if (selected)
        CGContextSetRGBStrokeColor(context, 1, 0, 0, 1);
    CGContextSetLineWidth(context, idle ? 1 : 2);
    CGContextBeginPath(context);
    CGContextAddPath(context, path);
    CGContextStrokePath(context);
    CGContextRelease(context);
}


void setMaskEditorImageSource(std::function<bool(FSSpec&)> currentImageFile)
{
    ImageSource() = std::move(currentImageFile);
}

// ---- TSelectionTracker ------------------------------------------------------------

TSelectionTracker::TSelectionTracker(CommandNumber itsCommandNumber, TView* view, const CLongPoint_AC& click,
                                     OSType shapeCode)
    : TTracker(itsCommandNumber, view, false, false, nullptr, view, nullptr, click)
    , fView(view)
    , fLastTick(TickCount())
    , fShapeCode(shapeCode)
{
    SetFeedbackCycle(true);
}

// Anchor and current point may lie in either order, so the minimum and maximum give a rectangle
// with ordered sides whichever way the drag goes. A drag from (50, 80) to (20, 100) gives left 20,
// top 80, right 50, bottom 100. Returning this keeps the same tracker in charge.
TTracker* TSelectionTracker::TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC&,
                                        CLongPoint_AC& nextPoint, bool mouseDidMove)
{
    if (phase == trackPress)
        fMoved = false;
    else if (mouseDidMove) {
        fMoved = true;
        fSelection = CLongRect_AC(std::min(anchorPoint.h, nextPoint.h), std::min(anchorPoint.v, nextPoint.v),
                                  std::max(anchorPoint.h, nextPoint.h), std::max(anchorPoint.v, nextPoint.v));
    }
    return this;
}

void TSelectionTracker::Frame(const Pattern& pattern) const
{
    PenPat(&pattern);
    RGBForeColor(&kBlack);
    const Rect r = fSelection.ToRect();
    if (fShapeCode == kOvalCode)
        FrameOval(&r);
    else
        FrameRect(&r);
}

// The "on" calls draw a new frame when the selection has changed, and the "off" calls animate the
// frame already on the screen. fDrawn links the two by recording what was last drawn, which can
// lag behind fSelection.
void TSelectionTracker::TrackFeedback(TrackPhase, const CLongPoint_AC&, const CLongPoint_AC&, const CLongPoint_AC&,
                                      bool, bool turnItOn)
{
    if (!fMoved || fView == nullptr)
        return;
    PenState saved;
    GetPenState(&saved);
    if (turnItOn) {
        // An unchanged selection is not redrawn, as that would reset the ants to their starting
        // pattern and cause flicker.
        if (!(fSelection == fDrawn)) {
            // The old frame goes with a redraw of the picture underneath.
            if (!fDrawn.IsEmpty()) {
                fView->ForceRedraw();
                fView->Update();
            }
            // Black and white ants, seen on any picture; the walking
            // pattern drawn over them in exclusive-or moves them.
            fView->Focus();
            PenMode(patCopy);
            Frame(gSelectionAnts);
            fDrawn = fSelection;
            fLastTick = TickCount();
            // Pushes the frame to the screen at once, while the mouse is still held down.
            if (TWindow* window = fView->GetWindow())
                window->Flush();
        }
    } else if (TickCount() - fLastTick > 4 && !fDrawn.IsEmpty()) {
        // The ants march: the walking pattern over the frame advances it.
        fView->Focus();
        PenMode(patXor);
        RotateAnts();
        // Frame draws fSelection, but the exclusive-or must hit the pixels of the frame on the
        // screen. The selection is therefore swapped for fDrawn during the call and put back
        // afterwards; otherwise a second outline would appear at the new position.
        const CLongRect_AC now = fSelection;
        fSelection = fDrawn;
        Frame(gWalkSelectionAnts);
        fSelection = now;
        fLastTick = TickCount();
    }
    Pattern black;
    PenPat(GetQDGlobalsBlack(&black));
    SetPenState(&saved);
}

void TSelectionTracker::DoIt()
{
    TTracker::DoIt();
    if (fView == nullptr)
        return;
    // A press without movement passes an empty rectangle, which TJunkMaskView discards because of
    // its minimum size. Views that are not a TSelectionTarget are only redrawn.
    if (auto* target = dynamic_cast<TSelectionTarget*>(fView))
        target->TakeSelection(fMoved ? fSelection : CLongRect_AC(), fShapeCode);
    fView->ForceRedraw();
}

// ---- TShapeObject -----------------------------------------------------------------

TShapeObject::TShapeObject(CGPathRef path, const CLongRect_AC& bounds, OSType kind)
    : fBounds(bounds.ToRect())
    , fKind(kind)
    , fPath(path)
{
}

TShapeObject::~TShapeObject()
{
    if (fPath)
        CGPathRelease(fPath);
}

// Free forms go through Quartz, where StrokeMaskPath sets the focus and the origin itself. The
// QuickDraw frames need the view focused first, so that their bounds count from its top-left
// corner.
void TShapeObject::DrawObject(TView* view) const
{
    if (fKind == kFreeCode)
        DrawFreeForm(view);
    else {
        view->Focus();
        DrawRect();
    }
}

void TShapeObject::DrawRect() const
{
    PenState saved;
    GetPenState(&saved);
    // Resets the pen to a solid pattern, so a selected shape gets an unbroken red outline while
    // the others take the walking pattern.
    PenNormal();
    if (fSelected) {
        RGBForeColor(&kRed);
    } else {
        PenPat(&gWalkSelectionAnts);
    }
    if (fKind == kOvalCode)
        FrameOval(&fBounds);
    else
        FrameRect(&fBounds);
    // PenState does not include the foreground colour, so it is set back to black by hand; later
    // drawing in this port would otherwise come out red.
    RGBForeColor(&kBlack);
    SetPenState(&saved);
}

void TShapeObject::DrawFreeForm(TView* view) const
{
    StrokeMaskPath(view, fPath, true, fSelected);
}

// ---- TJunkMaskView ----------------------------------------------------------------

TJunkMaskView::TJunkMaskView()
{
    fMasterArray = ArchivedObject::Array();
    if (MenuRef menu = GetMenuHandle(kShapeMenuID))
        DeleteAllMenuItems(menu);
}

// Copies only the fit. The shapes and the unfinished path are owned through raw pointers, and
// sharing them would free them twice; a copy therefore starts without shapes and without a file.
TJunkMaskView::TJunkMaskView(const TJunkMaskView& other)
    : TOffscreenPicture(other)
    , TSelectionTarget(other)
    , fScale(other.fScale)
    , fImageOrigin(other.fImageOrigin)
    , fImageRect(other.fImageRect)
{
}

TJunkMaskView::~TJunkMaskView()
{
    for (TShapeObject* shape : fShapes)
        delete shape;
    if (fFreeFormPath)
        CGPathRelease(fFreeFormPath);
}

short TJunkMaskView::GetRsrcID() const
{
    return kJunkMaskResourceID;
}

short TExclusionMaskView::GetRsrcID() const
{
    return kExclusionMaskResourceID;
}

const TShapeObject* TJunkMaskView::GetShape(std::size_t index) const
{
    return index < fShapes.size() ? fShapes[index] : nullptr;
}

TPopup* TJunkMaskView::ShapePopup() const
{
    TWindow* window = GetWindow();
    return window ? dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("shap"))) : nullptr;
}

void SetFreeFormButtonTitle(const TView* view, const char* title)
{
    if (TWindow* window = view->GetWindow())
        if (auto* button = dynamic_cast<TTitledControl*>(window->FindSubView(MakeOSType("free"))))
            button->SetText(CStr255_AC(title), true);
}

bool FitPictureIntoView(GWorldPtr world, const CLongRect_AC& extent, CLongRect_AC& fittedRect, CLongPoint_AC& origin,
                        float& scale)
{
    if (world == nullptr)
        return false;
    Rect bounds;
    GetPortBounds(world, &bounds);
    // Extent and port are both reduced to size alone, with their corners at 0,0, so the fitted
    // rectangle is relative to the view.
    const CRect_AC fitted = ResizeToFit(CRect_AC(0, 0, short(extent.Width()), short(extent.Height())),
                                        CRect_AC(0, 0, short(bounds.right - bounds.left),
                                                 short(bounds.bottom - bounds.top)));
    if (fitted.IsEmpty())
        return false;
    fittedRect = CLongRect_AC(fitted.left, fitted.top, fitted.right, fitted.bottom);
    origin = CLongPoint_AC(fitted.left, fitted.top);
    // Taken from the widths only and used for both axes. A port 2400 pixels wide fitted to 600
    // gives 4 image pixels per view pixel.
    scale = float(bounds.right - bounds.left) / float(fitted.right - fitted.left);
    return true;
}

void TJunkMaskView::ComputeFit()
{
    // The result is ignored on purpose of the contract: a failed fit leaves the three fields as
    // they were.
    FitPictureIntoView(fOffscreen, GetExtent(), fImageRect, fImageOrigin, fScale);
}

void TJunkMaskView::SetOffscreen(GWorldPtr world)
{
    TOffscreenPicture::SetOffscreen(world);
    ComputeFit();
}

void TJunkMaskView::SelectLastShape() const
{
    if (TPopup* popup = ShapePopup())
        popup->SetCurrentItem(popup->GetNumberOfItems(), true);
}

// Takes ownership of `shape` and extends fShapes and the pop-up, but not fMasterArray. Callers
// must append the matching entry there themselves, or later removals would hit the wrong one.
void TJunkMaskView::AppendShape(TShapeObject* shape, const char* typeText)
{
    fShapes.push_back(shape);
    if (TPopup* popup = ShapePopup())
        popup->AppendItem(CStr255_AC(typeText));
}

void TJunkMaskView::SetObjects()
{
    fMasterArray = ArchivedObject::Array();
    for (TShapeObject* shape : fShapes)
        delete shape;
    fShapes.clear();
    if (TPopup* popup = ShapePopup())
        popup->DeleteAllItems();
    FSSpec file {};
    if (!ImageSource() || !ImageSource()(file))
        return;
    fFile = file;
    // Set before the mask is read, so an image whose mask cannot be loaded can still receive new
    // shapes through GetObjects.
    fHasFile = true;
    ArchivedObject loaded;
    if (!readMaskShapeList(fFile, GetRsrcID(), loaded))
        return;
    // Only mutable arrays are shapes; the list keeps exactly those, in the
    // order of fShapes and the pop-up.
    for (ArchivedObject& entry : loaded.elements) {
        if (!entry.isMutableArray() || entry.count() < 2 || !EntryIsFinite(entry))
            continue;
        // Both calls rewrite the entry in view coordinates as they build the shape, so the append
        // has to come after them.
        if (entry.at(0).toString() == kFreeFormType)
            DrawArrayAsPath(entry);
        else
            DrawArrayAsShape(entry);
        fMasterArray.append(entry);
        if (TPopup* popup = ShapePopup()) {
            const QByteArray type = entry.at(0).toString().toUtf8();
            popup->AppendItem(CStr255_AC::FromUtf8(std::string(type.constData(), std::size_t(type.size()))));
        }
    }
    if (TPopup* popup = ShapePopup())
        popup->SetCurrentItem(popup->GetNumberOfItems() > 0 ? 1 : 0, true);
    ForceRedraw();
}

void TJunkMaskView::DrawArrayAsPath(ArchivedObject& entry)
{
    CGMutablePathRef path = CGPathCreateMutable();
    for (std::size_t i = 1; i < entry.count(); ++i) {
        const NSRect r = NSRectFromString(entry.elements[i].toString());
        // Truncates before and after the division, so vertices land on whole view pixels. With
        // scale 4 and origin 10, a stored 1001.7 becomes 1001, then 250.25, then 250, and finally
        // 260.
        const double h = std::trunc(std::trunc(double(r.origin.x)) / fScale) + fImageOrigin.h;
        const double v = std::trunc(std::trunc(double(r.origin.y)) / fScale) + fImageOrigin.v;
        if (i == 1)
            CGPathMoveToPoint(path, nullptr, h, v);
        else
            CGPathAddLineToPoint(path, nullptr, h, v);
        // The list keeps the same rounded position as the path, so what is saved later is what was
        // shown.
        entry.elements[i] = ArchivedObject::String(VertexString(h, v));
    }
    CGPathCloseSubpath(path);
    fShapes.push_back(new TShapeObject(path, CLongRect_AC(), kFreeCode));
}

void TJunkMaskView::DrawArrayAsShape(ArchivedObject& entry)
{
    // Every type other than "rectangle" is drawn as an oval, while the entry keeps its own type
    // string.
    const OSType kind = entry.at(0).toString() == kRectangleType ? kRectCode : kOvalCode;
    const NSRect r = NSRectFromString(entry.at(1).toString());
    const float x = float(r.origin.x) / fScale + float(fImageOrigin.h);
    const float y = float(r.origin.y) / fScale + float(fImageOrigin.v);
    const float w = float(r.size.width) / fScale;
    const float h = float(r.size.height) / fScale;
    // The list keeps the fractional rectangle and the shape gets a copy cut to 16-bit integers, so
    // saving does not pick up the rounding of the display. With scale 4 and origin 10, x 1000 and
    // width 500 become 260 and 125, and the right edge is 385.
    entry.elements[1] = ArchivedObject::String(NSStringFromRect(NSRect { { x, y }, { w, h } }));
    fShapes.push_back(new TShapeObject(nullptr,
                                       CLongRect_AC(ClampToShort(x), ClampToShort(y), ClampToShort(double(x) + w),
                                                    ClampToShort(double(y) + h)),
                                       kind));
}

void TJunkMaskView::GetObjects()
{
    ComputeFit();
    if (!fHasFile)
        return;
    // An empty list removes the resource, so deleting the last shape also clears the mask stored
    // in the image.
    if (fMasterArray.count() == 0) {
        removeObjectResource(fFile, GetRsrcID());
        return;
    }
    const double left = fImageRect.left;
    const double top = fImageRect.top;
    // Reverses the loading step by subtracting the fitted corner and multiplying by the scale: 260
    // with left 10 and scale 4 gives 1000. The strings are replaced in place, so after this loop
    // the list holds image coordinates and no longer matches the shapes on screen.
    for (ArchivedObject& entry : fMasterArray.elements) {
        const bool freeForm = entry.at(0).toString() == kFreeFormType;
        for (std::size_t i = 1; i < entry.count(); ++i) {
            const NSRect r = NSRectFromString(entry.elements[i].toString());
            NSRect stored;
            if (freeForm) {
                stored = MakeNSRect(std::trunc((std::trunc(double(r.origin.x)) - left) * fScale),
                                    std::trunc((std::trunc(double(r.origin.y)) - top) * fScale), 0, 0);
            } else {
                stored = MakeNSRect((r.origin.x - left) * fScale, (r.origin.y - top) * fScale,
                                    double(r.size.width) * fScale, double(r.size.height) * fScale);
            }
            entry.elements[i] = ArchivedObject::String(NSStringFromRect(stored));
        }
    }
    const OSErr err = writeMaskShapeList(fFile, GetRsrcID(), fMasterArray, "Junk mask");
    if (err != noErr) {
        const std::string message = "Unable to write junk mask, open file fails with error code: " + std::to_string(err);
        if (AlertPresenter* presenter = GetAlertPresenter())
            presenter->ShowAlertPanel(message, "OK");
        NSLog("Open file to write junkmask failed with error code %d", int(err));
    }
}

void TJunkMaskView::AddSelectionMask(const CLongRect_AC& rect, OSType kind)
{
    // Both sides must be at least 4, which filters out plain clicks and tiny accidental drags.
    if (!(rect.Width() > 3 && rect.Height() > 3))
        return;
    const bool oval = kind == kOvalCode;
    // fPathArray also collects the vertices of a free form. The mouse handler starts no tracker in
    // free-form mode, so a drag cannot overwrite an entry being built.
    fPathArray = ArchivedObject::Array();
    fPathArray.append(ArchivedObject::String(oval ? kOvalType : kRectangleType));
    fPathArray.append(ArchivedObject::String(
        NSStringFromRect(MakeNSRect(rect.left, rect.top, rect.Width(), rect.Height()))));
    fMasterArray.append(fPathArray);
    AppendShape(new TShapeObject(nullptr, rect, oval ? kOvalCode : kRectCode), oval ? "oval" : "rectangle");
    SelectLastShape();
    ForceRedraw();
}

void TJunkMaskView::StartFreeForm()
{
    // The same button starts and ends a free form, so a second press finishes the current one.
    if (fInFreeForm) {
        EndFreeForm();
        return;
    }
    if (fFreeFormPath)
        CGPathRelease(fFreeFormPath);
    fFreeFormPath = CGPathCreateMutable();
    fVertexCount = 0;
    fFirstVertex = true;
    fInFreeForm = true;
    SetFreeFormButtonTitle(this, "End Free Form");
    ForceRedraw();
}

void TJunkMaskView::EndFreeForm()
{
    // A closed area needs at least three vertices. With fewer, the path is released and neither
    // list changes, so they stay aligned.
    if (fFreeFormPath && !fFirstVertex && fVertexCount > 2) {
        CGPathCloseSubpath(fFreeFormPath);
        AppendShape(new TShapeObject(fFreeFormPath, CLongRect_AC(), kFreeCode), "freeForm");
        fMasterArray.append(fPathArray);
    } else if (fFreeFormPath) {
        CGPathRelease(fFreeFormPath);
    }
    // The path now belongs to the new shape or has been released. Clearing the pointer keeps the
    // destructor and StartFreeForm from releasing it again.
    fFreeFormPath = nullptr;
    fInFreeForm = false;
    ForceRedraw();
    SetFreeFormButtonTitle(this, "Start Free Form");
    SelectLastShape();
}

void TJunkMaskView::ResetMasks()
{
    TPopup* popup = ShapePopup();
    if (popup == nullptr || popup->GetNumberOfItems() == 0)
        return;
    const short item = popup->GetCurrentItem();
    // Pop-up items count from 1 and both lists from 0. The item must exist in both lists before
    // anything is deleted, since all three lose the same position.
    if (item < 1 || std::size_t(item) > fShapes.size() || std::size_t(item) > fMasterArray.count())
        return;
    delete fShapes[std::size_t(item - 1)];
    fShapes.erase(fShapes.begin() + (item - 1));
    fMasterArray.elements.erase(fMasterArray.elements.begin() + (item - 1));
    // The pop-up lists the remaining entries' types in order.
    std::vector<CStr255_AC> texts;
    // The texts must be collected before the pop-up is emptied, as it is their only source here.
    for (short i = 1; i <= popup->GetNumberOfItems(); ++i) {
        if (i == item)
            continue;
        CStr255_AC text;
        popup->GetItemText(i, text);
        texts.push_back(text);
    }
    popup->DeleteAllItems();
    for (const CStr255_AC& text : texts)
        popup->AppendItem(text);
    // Selects the shape that moved into the gap, or the new last one. Removing item 2 of 3 selects
    // 2, removing item 3 of 3 selects 2, and removing the only item selects 0, meaning none.
    popup->SetCurrentItem(std::min<short>(item, popup->GetNumberOfItems()), true);
    ForceRedraw();
}

void TJunkMaskView::StrokePath(CGPathRef path, bool idle)
{
    StrokeMaskPath(this, path, idle, false);
}

void TJunkMaskView::Draw(const CLongRect_AC& area)
{
    TOffscreenPicture::Draw(area);
    // Refits on every draw, so a resized view gets a current scale and origin.
    ComputeFit();
    if (fInFreeForm)
        StrokePath(fFreeFormPath, false);
    const TPopup* popup = ShapePopup();
    const short current = popup ? popup->GetCurrentItem() : 0;
    for (std::size_t i = 0; i < fShapes.size(); ++i) {
        // The pop-up is the only source of the selection, and its state is copied into the shapes
        // before each is drawn. Item 0 matches none, since i + 1 starts at 1.
        fShapes[i]->SetSelected(std::size_t(current) == i + 1);
        fShapes[i]->DrawObject(this);
    }
}

void TJunkMaskView::DrawPath()
{
    if (fInFreeForm)
        StrokePath(fFreeFormPath, true);
    const TPopup* popup = ShapePopup();
    const short current = popup ? popup->GetCurrentItem() : 0;
    for (std::size_t i = 0; i < fShapes.size(); ++i) {
        fShapes[i]->SetSelected(std::size_t(current) == i + 1);
        // Rectangles and ovals are skipped and wait for the next full Draw; their selection flag
        // is updated all the same.
        if (fShapes[i]->GetKind() == kFreeCode)
            fShapes[i]->DrawObject(this);
    }
}

void TJunkMaskView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent*, CPoint_AC)
{
    if (fInFreeForm) {
        if (fFreeFormPath == nullptr)
            fFreeFormPath = CGPathCreateMutable();
        const double h = where.h;
        // The mouse position counts down from the top, but the Quartz path counts up from the
        // bottom. In a view 500 high, a click at 120 is stored as 380.
        const double v = double(GetExtent().Height()) - where.v;
        const ArchivedObject vertex = ArchivedObject::String(VertexString(h, v));
        // The first click begins a new entry with the type name in front, and later ones extend
        // it. Path and entry receive the same points in the same order, which the saved form
        // depends on.
        if (fFirstVertex) {
            fPathArray = ArchivedObject::Array();
            fPathArray.append(ArchivedObject::String(kFreeFormType));
            fPathArray.append(vertex);
            CGPathMoveToPoint(fFreeFormPath, nullptr, h, v);
            fFirstVertex = false;
        } else {
            fPathArray.append(vertex);
            CGPathAddLineToPoint(fFreeFormPath, nullptr, h, v);
        }
        ++fVertexCount;
        ForceRedraw();
        return;
    }
    // Rectangle is the fallback when the window has no 'prim' cluster.
    OSType choice = kRectCode;
    if (TWindow* window = GetWindow())
        if (auto* cluster = dynamic_cast<TCluster*>(window->FindSubView(MakeOSType("prim"))))
            choice = cluster->GetCurrentChoice();
    if (gApplication)
        gApplication->PostCommand(new TSelectionTracker(cSelectionTracker, this, where, choice));
}

short TJunkMaskView::GetCursorID() const
{
    return (GetCurrentKeyModifiers() & shiftKey) ? kMaskAddCursor : kMaskCursor;
}

// ---- TJunkMaskWindow ----------------------------------------------------------------

void FitMaskWindowToScreen(TWindow& window)
{
    CLongRect_AC screen = window.GetScreenRect();
    screen.bottom -= 12;
    window.SetFrame(screen, true);
}

void TJunkMaskWindow::DoPostCreate(TDocument* itsDocument)
{
    TWindow::DoPostCreate(itsDocument);
    FitMaskWindowToScreen(*this);
}

TJunkMaskView* TJunkMaskWindow::GetMaskView() const
{
    return dynamic_cast<TJunkMaskView*>(FindSubView(kMaskViewID));
}

// The two buttons are recognised by the identifier of the event's source, whatever the event
// number. Their events stop here, and everything else goes on to TWindow.
void TJunkMaskWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    const auto* view = dynamic_cast<const TView*>(source);
    const OSType id = view ? view->GetIdentifier() : 0;
    TJunkMaskView* maskView = GetMaskView();
    if (maskView && id == MakeOSType("clma"))
        maskView->ResetMasks();
    else if (maskView && id == MakeOSType("free"))
        maskView->StartFreeForm();
    else
        TWindow::DoEvent(eventNumber, source, event);
}

bool TJunkMaskWindow::DoIdle(IdlePhase phase)
{
    // Strokes only in the continuing phase, so entering or leaving idle does not advance the
    // dashes.
    if (phase == idleContinue)
        if (TJunkMaskView* maskView = GetMaskView())
            maskView->DrawPath();
    return false;
}

void RegisterMaskEditorClasses()
{
    RegisterViewClass<TJunkMaskWindow>("TJunkMaskWindow");
    RegisterViewClass<TJunkMaskView>("TJunkMaskView");
    RegisterViewClass<TExclusionMaskView>("TExclusionMaskView");
}
