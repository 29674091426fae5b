/*
 * Shows one graphic, text or colour of the template by copying pixels that the layout object hands
 * over. SetOffscreen, SetNewOffscreen and SetImageRef bring pixels in, and both Draw and
 * DrawWithOffset end in DrawInto, which prefers the image to the offscreen. Becoming the target
 * links the view and its graphics picker by a pointer on each side, and ClosePickerWindow undoes
 * both, whether the view resigns or is destroyed. The layout object is borrowed: SetDragging
 * writes a new position into it and UpdateRelativeGraphics asks it for fresh pixels.
 */
#include "dropview/TOverlayView.h"

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"

#include "editor/GraphicsCategoryPickers.h"
#include "foundation/CocoaContext.h"
#include "foundation/DataDragger.h"
#include "foundation/CropGeometry.h"
#include "foundation/PortHelpers.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "layout/OverlayImageDrawing.h"
#include "layout/OverlayFiles.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TOverlayObject.h"

#include "base/FixMath.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include "framework/Window.h"
#include "graphics/QDOffscreen.h"

#include <algorithm>
#include <string_view>

const char* const ClassName_TOverlayView = "TOverlayView";
TView* _DefaultConstructor_TOverlayView() { return new TOverlayView; }

// The fields left out of the list take their null initialisers from the class, so the destructor
// of a copy finds no offscreen, image, handler or window of the original to free.
TOverlayView::TOverlayView(const TOverlayView& other)
    : TView(other)
    , DropOverlayForLayout(other)
    , fMaskCopy(other.fMaskCopy)
    , fDisplayMode(other.fDisplayMode)
    , fOverlayObject(other.fOverlayObject)
{
}

namespace {

constexpr IDType kPickerID = MakeOSType("smpc");

// A drop handler that takes only the graphics of the picker editing its view.
class TOverlayDropHandler : public TSimpleDragHandler {
public:
    bool AcceptsPackage(TDataPackage* package) override
    {
        // The base class checks the package first; the graphic must then also come from the picker
        // editing fView, so a graphic from the picker of another view is refused.
        return TSimpleDragHandler::AcceptsPackage(package) && TOverlayView::IsGraphicForView(fView, package);
    }
};

// The first 31 characters of a graphic's file name.
TemplatePascalStr<32> GraphicName(const FSSpec& file)
{
    // The name is a Pascal string: byte 0 holds the length and the characters start at byte 1. A
    // 40-character name gives min(40, 31) = 31 characters, which with the length byte fill the 32
    // bytes of the result.
    return TemplatePascalStr<32>::FromBytes(
        std::string_view(reinterpret_cast<const char*>(file.name + 1), std::min<std::size_t>(file.name[0], 31)));
}

} // namespace

TOverlayView::~TOverlayView()
{
    delete fDragHandler;
    fDragHandler = nullptr;
    if (fImage)
        CGImageRelease(fImage);
    fImage = nullptr;
    fOffscreen = myDisposeGWorld(fOffscreen, true);
    // An open picker still points at this view, so it must let go before the view's memory does.
    ClosePickerWindow();
}

void TOverlayView::ClosePickerWindow()
{
    if (!fPickerWindow)
        return;
    TWindow* picker = fPickerWindow;
    // The field is cleared before Close, so a second call made while the window closes returns at
    // the test above.
    fPickerWindow = nullptr;
    // The picker no longer edits this view.
    if (auto* list = dynamic_cast<TFolderOverlayList*>(picker->FindSubView(kPickerID)))
        list->SetOverlayView(nullptr);
    picker->Close();
}

void TOverlayView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    fDisplayMode = kOverlayStretchMode;
    // The view owns one handler at a time; deleting the old one keeps a repeated call from leaking
    // it. The delete does nothing on the first call, when the field is null.
    delete fDragHandler;
    auto* handler = new TOverlayDropHandler;
    handler->IDragHandler(this, &TOverlayView::HandleDropOverlay);
    handler->fAcceptedType = kOverlayFlavour;
    fDragHandler = handler;
}

// ---- The operator's hand ---------------------------------------------------------------------

bool TOverlayView::HandleMouseDown(CLongPoint_AC, TToolboxEvent* event, CPoint_AC, EMouseDownType)
{
    // Without an event the modifiers are read from the keyboard as it is now.
    const UInt16 keys = event ? event->GetModifiers() : GetCurrentKeyModifiers();
    if (!(keys & optionKey))
        return false;
    // The result of BecomeTarget is not looked at: an Option-click is taken even on a text view,
    // which refuses to be the target.
    BecomeTarget();
    return true;
}

// Opens the picker on the way to becoming the target. The picker is an extra: whether it opens,
// fails to build or is not called for, the call still ends in the base class, which decides the
// result. Only the text view is turned away beforehand.
bool TOverlayView::BecomeTarget()
{
    if (GetIdentifier() == kTextViewID)
        return false;
    auto* file = dynamic_cast<TFileOverlayObject*>(fOverlayObject);
    // An open picker is kept, so becoming the target twice does not make a second window. Overlays
    // whose kind is not 1 become the target without a picker.
    if (file && !fPickerWindow && file->fOverlayKind == 1) {
        TWindow* window = nullptr;
        try {
            window = NewTemplateWindow(kDropOverlayWindowResource, nullptr);
        } catch (const CMacException_AC& e) {
            NSLog("The graphics window (view %d) cannot be built: %s", kDropOverlayWindowResource, e.what());
        }
        // A window that lacks the picker view is of no use here and is closed again below, without
        // ever being stored in fPickerWindow.
        auto* picker = window ? dynamic_cast<TFolderOverlayList*>(window->FindSubView(kPickerID)) : nullptr;
        if (picker) {
            fPickerWindow = window;
            picker->SetOverlayView(this);
            picker->SetCurrentFile(GraphicName(file->fGraphicFile), file->fCategory);
            picker->SetCategory(CStr255_AC(file->fCategory));
            window->Open();
            // The frame is added only when the view has none yet, since WillingToResignTarget
            // deletes it with a single call.
            if (!FindAdorner(kDoubleFrameAdornerID))
                AddAdorner(new TDoubleSizeFrameAdorner, kDoubleFrameAdornerPriority, true);
        } else if (window) {
            window->Close();
        }
    }
    return TView::BecomeTarget();
}

long TOverlayView::WillingToResignTarget()
{
    ClosePickerWindow();
    DeleteAdorner(kDoubleFrameAdornerID, true);
    return TView::WillingToResignTarget();
}

// Follows the package to the picker it was dragged from and compares the view that picker edits
// with this one. Each failed cast gives null and so false: another kind of package, another source
// or another kind of view.
bool TOverlayView::IsGraphicForView(const TView* view, TDataPackage* package)
{
    auto* graphic = dynamic_cast<TOverlayPackage*>(package);
    auto* picker = graphic ? dynamic_cast<TFolderOverlayList*>(graphic->fSourceView) : nullptr;
    auto* overlay = dynamic_cast<const TOverlayView*>(view);
    // TOverlayView has two base classes, so the comparison is made through the
    // DropOverlayForLayout one.
    return picker && overlay && picker->GetOverlayView() == static_cast<const DropOverlayForLayout*>(overlay);
}

void TOverlayView::HandleDropOverlay(TView* view, const CLongPoint_AC&, TDataPackage* package)
{
    // A picker applies its graphics to the view it edits, and only there.
    if (!IsGraphicForView(view, package))
        return;
    // Static casts are enough here, because IsGraphicForView has just passed the same two types
    // through dynamic casts.
    auto* graphic = static_cast<TOverlayPackage*>(package);
    static_cast<TFolderOverlayList*>(graphic->fSourceView)->SetNewOverlaySettings(graphic->fOverlayNumber);
}

void TOverlayView::SetDragging(bool dragging, CLongRect_AC newFrame, CPoint_AC distance)
{
    if (dragging)
        return;
    // The view moves even when no layout object is set; only the writing back below needs one.
    SetFrame(newFrame, true);
    if (!fOverlayObject)
        return;
    TOverlayObject& object = *fOverlayObject;
    // Positions are kept in inches at 72 points each, while fBounds holds points as Fixed numbers.
    // An object at fX 1.0 dragged 36 points to the right gets fX 1.5, and its left bound becomes
    // 108.
    object.fX += float(distance.h) / 72.0f;
    object.fY += float(distance.v) / 72.0f;
    const float left = 72.0f * object.fX;
    const float top = 72.0f * object.fY;
    object.fBounds = CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(left + 72.0f * object.fWidth),
                                  X2Fix(top + 72.0f * object.fHeight));
}

void TOverlayView::UpdateRelativeGraphics()
{
    if (!fOverlayObject)
        return;
    // The mode stays 0 for an object that is neither case below, and such a view keeps the pixels
    // it has.
    short mode = 0;
    if (auto* file = dynamic_cast<TFileOverlayObject*>(fOverlayObject); file && file->fOverlayKind != 1)
        mode = kOverlayStretchMode;
    else if (fOverlayObject->GetObjectType() == kGroupPhotoObjectTag)
        mode = kOverlayFitMode;
    if (mode == 0)
        return;
    GWorldPtr offscreen = fOverlayObject->GetOverlayOffscreenFromRecordNumber();
    // A null offscreen skips the settings but still goes to SetOffscreen, which then disposes the
    // old graphic and leaves the view empty.
    if (offscreen)
        offscreen = fOverlayObject->ApplySettingsToOffscreen(offscreen);
    // The view owns the pixels from now on.
    fOverlayObject->fOffscreen = nullptr;
    SetOffscreen(offscreen, mode);
    ForceRedraw();
}

// Draws nothing when the area to redraw misses the extent. The pen size belongs to the port, so
// PenNormal must follow, or later drawing there would also get 2-pixel lines.
void TDoubleSizeFrameAdorner::Draw(TView* view, const CLongRect_AC& area)
{
    const CLongRect_AC extent = view->GetAdornExtent();
    if (extent.Intersect(area).IsEmpty())
        return;
    PenSize(2, 2);
    const Rect r = extent.ToRect();
    FrameRect(&r);
    PenNormal();
}

// Takes ownership of the offscreen. Passing the one already held does not dispose it, so the mode
// can be changed or the nodes refreshed with the same pixels.
void TOverlayView::SetOffscreen(GWorldPtr offscreen, short mode)
{
    if (offscreen != fOffscreen)
        myDisposeGWorld(fOffscreen, true);
    fOffscreen = offscreen;
    fDisplayMode = mode;
    // The keyed nodes carry the page beneath them in their pixels: each
    // takes a new snapshot with the new graphic.
    TView* page = GetSuperView();
    if (!page)
        return;
    // The loop runs over a copy of the subview list, so work done by a node cannot disturb the
    // iteration.
    const std::vector<TView*> views = page->GetSubViews();
    for (TView* view : views)
        if (view->GetIdentifier() == kDropNodeViewID)
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->IsComposite()) {
                // The ready mark and the old snapshot are dropped before Prepare4Drawing, so the
                // node does not go on with the previous graphic.
                node->fOverlayReady = false;
                node->SetOverlayOffscreen(nullptr);
                node->Prepare4Drawing(false);
            }
}

// Swaps the owned pixels only: the display mode stays, and composite nodes are not told to renew
// their snapshots as they are in SetOffscreen.
void TOverlayView::SetNewOffscreen(GWorldPtr offscreen)
{
    if (offscreen != fOffscreen)
        myDisposeGWorld(fOffscreen, true);
    fOffscreen = offscreen;
}

// Holds one reference of its own, so the caller keeps its own. Setting the same image again leaves
// the count alone, and null just releases the old one.
void TOverlayView::SetImageRef(CGImageRef image)
{
    if (image == fImage)
        return;
    if (image)
        CGImageRetain(image);
    if (fImage)
        CGImageRelease(fImage);
    fImage = image;
}

TLayoutObject* TOverlayView::GetShownObject() const
{
    return fOverlayObject;
}

void TOverlayView::SetOverlayObject(TLayoutObject* object)
{
    // An object of another type is stored as null, which the methods using it treat as having no
    // object.
    fOverlayObject = dynamic_cast<TOverlayObject*>(object);
}

CRect_AC TOverlayView::PageFrame() const
{
    return GetFrame().ToRect();
}

void TOverlayView::Draw(const CLongRect_AC&)
{
    auto* page = dynamic_cast<TDropView*>(GetSuperView());
    GWorldPtr drawing = page ? page->GetDrawOffscreen() : nullptr;
    if (!drawing)
        return;
    // The whole view is drawn, whatever area was asked for, with the mask choice stored in
    // fMaskCopy; DrawWithOffset takes that choice from its caller instead.
    DrawInto(drawing, PageFrame(), fMaskCopy, false);
}

void TOverlayView::DrawWithOffset(GWorldPtr destination, bool useMask)
{
    if (!destination)
        return;
    DrawInto(destination, PageFrame(), useMask, true);
}

void TOverlayView::DrawInto(GWorldPtr destination, CRect_AC frame, bool useMask, bool fitInExtent)
{
    SavedPort saved;
    // An image wins over an offscreen, and neither the display mode nor useMask affects it.
    if (fImage) {
        // Core Graphics counts y from the bottom of the destination.
        DrawOverlayImageToGWorld(fImage, destination, CRectToCGRect(myGetPortRect(destination), frame));
        return;
    }
    if (!fOffscreen)
        return;
    CRect_AC source = myGetPortRect(fOffscreen);
    // Stretching fills the frame whatever the proportions of the source. The mask is used in this
    // mode only; the fitted copy below is opaque.
    if (fDisplayMode == kOverlayStretchMode) {
        if (useMask)
            myCopyOverlayWithMask(1, fOffscreen, destination, source, frame);
        else
            myCopyBits(fOffscreen, destination, &source, &frame, transparent, nullptr);
        return;
    }
    const CRect_AC container = fitInExtent ? GetExtent().ToRect() : frame;
    CRect_AC fitted = CalculateMaximumRect(container, source, true);
    fitted.Offset(frame.left, frame.top);
    myCopyBits(fOffscreen, destination, &source, &fitted, srcCopy, nullptr);
}

short TOverlayView::GetCursorID() const
{
    if (auto* page = dynamic_cast<const TDropView*>(GetSuperView()))
        return page->GetCursorID();
    return TView::GetCursorID();
}
