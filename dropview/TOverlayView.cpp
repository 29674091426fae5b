#include "dropview/TOverlayView.h"

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"

#include "editor/GraphicsCategoryPickers.h"
#include "foundation/CocoaContext.h"
#include "foundation/CropGeometry.h"
#include "foundation/PortHelpers.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "layout/OverlayImageDrawing.h"
#include "layout/TOverlayObject.h"

#include "framework/Window.h"
#include "graphics/QDOffscreen.h"

const char* const ClassName_TOverlayView = "TOverlayView";
TView* _DefaultConstructor_TOverlayView() { return new TOverlayView; }

TOverlayView::TOverlayView(const TOverlayView& other)
    : TView(other)
    , DropOverlayForLayout(other)
    , fMaskCopy(other.fMaskCopy)
    , fDisplayMode(other.fDisplayMode)
    , fOverlayObject(other.fOverlayObject)
{
}

TOverlayView::~TOverlayView()
{
    if (fImage)
        CGImageRelease(fImage);
    fImage = nullptr;
    fOffscreen = myDisposeGWorld(fOffscreen, true);
    if (fPickerWindow) {
        TWindow* picker = fPickerWindow;
        fPickerWindow = nullptr;
        // The picker no longer edits this view.
        if (auto* list = dynamic_cast<TFolderOverlayList*>(picker->FindSubView(MakeOSType("smpc"))))
            list->SetOverlayView(nullptr);
        picker->Close();
    }
}

void TOverlayView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    fDisplayMode = kOverlayStretchMode;
}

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
    const std::vector<TView*> views = page->GetSubViews();
    for (TView* view : views)
        if (view->GetIdentifier() == kDropNodeViewID)
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->IsComposite()) {
                node->fOverlayReady = false;
                node->SetOverlayOffscreen(nullptr);
                node->Prepare4Drawing(false);
            }
}

void TOverlayView::SetNewOffscreen(GWorldPtr offscreen)
{
    if (offscreen != fOffscreen)
        myDisposeGWorld(fOffscreen, true);
    fOffscreen = offscreen;
}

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
    if (fImage) {
        // Core Graphics counts y from the bottom of the destination.
        DrawOverlayImageToGWorld(fImage, destination, CRectToCGRect(myGetPortRect(destination), frame));
        return;
    }
    if (!fOffscreen)
        return;
    CRect_AC source = myGetPortRect(fOffscreen);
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
