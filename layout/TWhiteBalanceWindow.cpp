/*
 * Shows a chosen image scaled to its view, with a layout view on top that carries one sampling
 * rectangle. The full-size image is read while the view is set up, but scaling waits for the first
 * Draw, which also moves the layout view over the picture. From then on Draw only copies the
 * scaled world held in fOffscreen. RegisterWhiteBalanceClasses has to run before a view resource
 * naming these classes is built.
 */
#include "layout/TWhiteBalanceWindow.h"

#include "foundation/CloseWindowCommand.h"
#include "foundation/CropGeometry.h"
#include "foundation/FileDialogs.h"
#include "foundation/OffscreenCopying.h"
#include "imaging/Offscreen.h"
#include "imaging/QuickTimeReading.h"
#include "layout/TMyObject.h"

#include "framework/Application.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

namespace {

constexpr OSType kAnyFileType = MakeOSType("all ");
// A square of 200 by 200 in view coordinates; DoPostCreate converts it to layout units.
const CLongRect_AC kSamplingRect(150, 150, 350, 350);

CRect_AC BoundsOf(GWorldPtr world)
{
    Rect r {};
    GetPortBounds(world, &r);
    return CRect_AC(r.left, r.top, r.right, r.bottom);
}

} // namespace

// ---- TChooseImageView ------------------------------------------------------------------------

TChooseImageView::TChooseImageView(const TChooseImageView& other)
    : TOffscreenPicture(other)
{
}

// Frees only the full-size image; the scaled copy was handed over through SetOffscreen.
TChooseImageView::~TChooseImageView() { fChosenImage = myDisposeGWorld(fChosenImage, false); }

void TChooseImageView::DoPostCreate(TDocument* itsDocument)
{
    TOffscreenPicture::DoPostCreate(itsDocument);
    FSSpec chosenFile {};
    if (MyChooseFile(&chosenFile, kAnyFileType, kChooseImagePrompt) == noErr)
        fChosenImage = ReadFileNew(&chosenFile);
}

// Needs fChosenImage, which Draw checks before calling. On an early return fOffscreen stays null,
// so the next Draw tries again.
void TChooseImageView::MakeScaledCopy()
{
    const CRect_AC image = BoundsOf(fChosenImage);
    const CLongRect_AC extent = GetExtent();
    const CRect_AC container(0, 0, short(extent.Width()), short(extent.Height()));
    const CLongRect_AC fitted(CalculateMaximumRect(container, image, true));
    if (fitted.IsEmpty())
        return;
    fPictureRect = fitted;
    fPictureRect.Offset(extent.left, extent.top);

    // The layout lies exactly over the picture, at the picture's size.
    if (TWindow* window = GetWindow())
        if (auto* layout = dynamic_cast<TLayoutView*>(window->FindSubView(kWhiteBalanceViewID))) {
            // A view's frame is in its superview's coordinates, so the rectangle goes from this
            // view's coordinates to the window's and from there to those of the layout's
            // superview.
            CLongRect_AC frame = fPictureRect;
            LocalToWindow(frame);
            if (TView* super = layout->GetSuperView())
                super->WindowToLocal(frame);
            layout->SetViewSize(CLongPoint_AC(fPictureRect.Width(), fPictureRect.Height()));
            layout->SetFrame(frame, true);
        }

    // Starts at 0, 0 because only the size matters here; the position is kept in fPictureRect. A
    // fitted rectangle from (0, 50) to (400, 250) gives a world 400 wide and 200 high.
    Rect bounds { 0, 0, short(fitted.Height()), short(fitted.Width()) };
    GWorldPtr scaled = myNewGWorld(&bounds);
    if (!scaled)
        return;
    protectTheGworld(scaled);
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    const Rect source = image;
    // CopyBits does the scaling, as source is the full image and bounds the fitted size.
    CopyBits(GetPortBitMapForCopyBits(fChosenImage), GetPortBitMapForCopyBits(scaled), &source, &bounds, srcCopy,
             nullptr);
    SetGWorld(port, device);
    SetOffscreen(scaled);
}

void TChooseImageView::Draw(const CLongRect_AC&)
{
    if (!fOffscreen && fChosenImage)
        MakeScaledCopy();
    // Focus comes before GetGWorld so that the port fetched is the one this view draws in.
    if (!fOffscreen || !Focus())
        return;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    Rect dst = fPictureRect.ToRect();
    CopyWorldBits(fOffscreen, port, &dst);
    SetGWorld(port, device);
}

// ---- TWhiteBalanceView -------------------------------------------------------------------------

TWhiteBalanceView::TWhiteBalanceView(const TWhiteBalanceView& other)
    : TLayoutView(other)
{
}

void TWhiteBalanceView::DoPostCreate(TDocument* itsDocument)
{
    // Goes straight to TScalableView, past the direct base TLayoutView.
    TScalableView::DoPostCreate(itsDocument);
    SetChanged(false);
    AddDependent(this);
    fInfoWindow = NewTemplateWindow(kObjectInfoWindowID, nullptr);
    fPageInfoWindow = NewTemplateWindow(kPageInfoWindowID, nullptr);
    // The object lists are the (empty) ones the view was made with.
    DoMenuCommand(cLayoutUnitInches);
    // A copy, because View2RealRect converts in place and the object takes its bounds in layout
    // units.
    CLongRect_AC bounds = kSamplingRect;
    View2RealRect(bounds);
    fMyObject = TMyObject::New(bounds);
    AddObject(fMyObject);
}

// ---- TWhiteBalanceWindow ------------------------------------------------------------------------

void TWhiteBalanceWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    // A source that is not a view gets kNoIdentifier and so matches neither control below.
    const IDType id = view ? view->GetIdentifier() : kNoIdentifier;
    if (id == kWhiteBalanceTestID) {
        // What the sampling area is to give is not decided yet: the two are
        // only taken.
        auto* layout = dynamic_cast<TWhiteBalanceView*>(FindSubView(kWhiteBalanceViewID));
        auto* picture = dynamic_cast<TChooseImageView*>(FindSubView(kChooseImageViewID));
        [[maybe_unused]] TMyObject* area = layout ? layout->GetMyObject() : nullptr;
        [[maybe_unused]] GWorldPtr scaled = picture ? picture->GetOffscreen(false) : nullptr;
        // Returns before the base class, which never sees events from this control.
        return;
    }
    TResizeToScreenWindow::DoEvent(eventNumber, source, event);
    if (id == kWhiteBalanceDoneID && eventNumber == mButtonHit) {
        // A window being posed is ended with Dismiss. Otherwise the close is posted as a command,
        // so that the window is not closed while still inside its own DoEvent.
        if (IsPosing())
            Dismiss(id);
        else if (gApplication)
            gApplication->PostCommand(new TCloseWindowCommand(this));
    }
}

void RegisterWhiteBalanceClasses()
{
    RegisterViewClass<TWhiteBalanceWindow>("TWhiteBalanceWindow");
    RegisterViewClass<TChooseImageView>("TChooseImageView");
    RegisterViewClass<TWhiteBalanceView>("TWhiteBalanceView");
}
