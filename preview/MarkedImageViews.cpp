/*
 * Draws a sitting's images in window cells and answers double clicks on them with a modal
 * single-image window or a side-by-side comparison. A click passes through one shared test for a
 * double click; the clicked cell's image number then travels to the new window, which makes that
 * image current in the input handler before asking for its picture. Each view holds its offscreen
 * twice, as a raw pointer for drawing and as a shared pointer that settles when the world is
 * disposed, so the two must change together. The overlay pictures are globals that fill on first
 * use and serve every cell until they are disposed.
 */
#include "preview/MarkedImageViews.h"

#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/OffscreenCopying.h"
#include "imaging/ImageFile.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "imaging/QuickTimeReading.h"
#include "layout/OverlayImageDrawing.h"
#include "prefs/PreviewPrefs.h"
#include "print/PrintPreviewWindows.h"
#include "print/view/PrintViewRendering.h"
#include "sittings/ExternalMonitors.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacException_AC.h"
#include "files/FSRef.h"
#include "files/Files.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

namespace {

// ---- Shared worlds ---------------------------------------------------------------------------------

SharedGWorld Share(GWorldPtr world)
{
    // A shared pointer built with a deleter runs it even for a null pointer, so a null world gets
    // an empty share instead.
    if (!world)
        return nullptr;
    return SharedGWorld(world, [](GWorldPtr w) { myDisposeGWorld(w, true); });
}

// Moves the port's bounds to the origin: left 10, right 110, top 20, bottom 220 gives (0, 0, 100,
// 200). The crop arithmetic in the Draw methods works on rectangles that start at zero.
CRect_AC BoundsOf(GWorldPtr world)
{
    Rect bounds {};
    GetPortBounds(world, &bounds);
    return CRect_AC(0, 0, short(bounds.right - bounds.left), short(bounds.bottom - bounds.top));
}

// ---- The overlays ------------------------------------------------------------------------------------

CGImageRef gLandscapeImageRef = nullptr;
CGImageRef gPortraitImageRef = nullptr;
// TImageView::Draw turns to this PICT pair only while the portrait PNG cannot be loaded.
GWorldPtr gLandscapeOverlay = nullptr;
GWorldPtr gPortraitOverlay = nullptr;

// The file `name` in "Santa" of the graphics folder, when it exists.
bool SantaFile(const char* name, FSSpec& file)
{
    // The leading colon makes this a partial path, resolved from the folder given by parID.
    // FSMakeFSSpec gives noErr only for an item that exists, so a missing overlay ends here as
    // false.
    CStr255_AC path(":Santa:");
    path += name;
    return FSMakeFSSpec(gOverlayFilesFSSpec.vRefNum, gOverlayFilesFSSpec.parID, path.Data(), &file) == noErr;
}

// `kept` refers to one of the globals above, so a successful load is stored for later calls, while
// a failure leaves it null.
CGImageRef LoadImageRef(CGImageRef& kept, const char* name)
{
    if (kept)
        return kept;
    FSSpec file {};
    FSRef reference {};
    if (!SantaFile(name, file) || FSpMakeFSRef(&file, &reference) != noErr)
        return nullptr;
    CImageFile reader(&reference);
    kept = reader.GetCurrentCGImage();
    return kept;
}

GWorldPtr LoadOverlay(GWorldPtr& kept, const char* name)
{
    if (kept)
        return kept;
    FSSpec file {};
    if (!SantaFile(name, file))
        return nullptr;
    kept = getGWorldFromFileSpec(file);
    return kept;
}

// ---- Cells ----------------------------------------------------------------------------------------------

TImageFileObject* ListImage(short number)
{
    // Image numbers count from 1 up to the size of the list. A view whose number was never set
    // still has 0 and so gets null here.
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list || number < 1 || number > list->GetSize())
        return nullptr;
    return list->GetImage(number);
}

// The number and offscreen a cell's picture view shows.
bool PictureOfCell(TView* cell, short& number, GWorldPtr& offscreen)
{
    // The two picture classes have only TView in common, hence two casts; a TPelmoImageView passes
    // the first one. For anything else, or no picture at all, the outputs stay as the caller set
    // them. The offscreen remains the cell's.
    TView* picture = cell->FindSubView(kMarkedCellPictureID);
    if (auto* view = dynamic_cast<TImageView*>(picture)) {
        number = view->GetImageNum();
        offscreen = view->GetOffscreen();
        return true;
    }
    if (auto* view = dynamic_cast<TBasicImageView2*>(picture)) {
        number = view->GetImageNum();
        offscreen = view->GetOffscreen();
        return true;
    }
    return false;
}

// A window from `resource` posed modally under a hidden menu bar, with
// `fill` run on it first; closed afterwards.
template <typename Fill>
void PoseSimplePreview(short resource, Fill fill)
{
    TWindow* made = nullptr;
    try {
        made = NewTemplateWindow(resource, nullptr);
    } catch (const CMacException_AC& e) {
        NSLog("The image window (view %d) cannot be made: %s", int(resource), e.what());
        return;
    }
    // A template may yield a window of another class; it is closed unseen, before the menu bar is
    // touched.
    auto* window = dynamic_cast<TMySimplePreviewWindow*>(made);
    if (!window) {
        if (made)
            made->Close();
        return;
    }
    HideMenuBar();
    fill(*window);
    window->PoseModally();
    window->Close();
    ShowMenuBar();
}

// The first steps of every cell's click: a click on a cell of the order
// window's grid ('cscc') goes to that cell first; then only a double click
// on a cell with an offscreen goes on, shown on the customers' monitors
// when they are in use. True when the click goes on.
bool CellDoubleClicked(TView& view, GWorldPtr offscreen, CLongPoint_AC& where, TToolboxEvent* event,
                       CPoint_AC hysteresis)
{
    // Also has side effects: the grid's container gets every click on a cell with an offscreen,
    // single ones included, because it is called before the clicks are counted.
    if (!offscreen)
        return false;
    TView* super = view.GetSuperView();
    if (super && super->GetIdentifier() == kMarkedCellContainerID) {
        // LocalToSuper changes its argument in place, so a copy is converted and `where` stays in
        // the view's own coordinates.
        CLongPoint_AC inSuper = where;
        view.LocalToSuper(inSuper);
        super->DoMouseCommand(inSuper, event, hysteresis);
    }
    if (!event || event->GetClickCount() < 2)
        return false;
    if (ExternalMonitorsInUse())
        ShowOnExternalMonitors(offscreen, nullptr);
    return true;
}

// Two checked cells of the window's view 'view' are compared side by side;
// otherwise image `number` is shown in its print template.
void CompareCheckedOrShow(TView& clicked, short number)
{
    // Both entries start empty because a checked cell without a known picture view still counts as
    // checked.
    short numbers[2] = { 0, 0 };
    GWorldPtr pictures[2] = { nullptr, nullptr };
    int checked = 0;
    TWindow* window = clicked.GetWindow();
    if (TView* grid = window ? window->FindSubView(kSimplePreviewViewID) : nullptr) {
        for (TView* cell : grid->GetSubViews()) {
            auto* box = dynamic_cast<TCheckBox*>(cell->FindSubView(kMarkedCellCheckBoxID));
            if (!box || !box->IsOn())
                continue;
            // Only the first two checked cells, in subview order, are recorded, but the count runs
            // on. With three checked, `checked` ends at 3 and the clicked image is shown alone.
            if (checked < 2)
                PictureOfCell(cell, numbers[checked], pictures[checked]);
            ++checked;
        }
    }
    if (checked == 2) {
        // The cells go on owning their worlds, so the comparison gets duplicates.
        DoPrintPreviewWithSlideWindow(pictures[0] ? myDuplicateGWorld(pictures[0]) : nullptr,
                                      pictures[1] ? myDuplicateGWorld(pictures[1]) : nullptr, 1, 2,
                                      ListImage(numbers[0]), ListImage(numbers[1]));
        return;
    }
    PoseSimplePreview(kTemplatePreviewWindowResource, [number](TMySimplePreviewWindow& preview) {
        preview.SetImageNum(number);
        preview.ShowImageFile2(number);
    });
}

} // namespace

// ---- TImageView --------------------------------------------------------------------------------------

void TImageView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    fOffscreen = nullptr;
    fOffscreenShare.reset();
    fCompositeOffscreen = nullptr;
    fCompositeShare.reset();
}

// The world must not already be held by a view: Share starts a new owner count, and a world with
// two counts would be disposed twice. Clones that hold the old world keep it, and their own
// pointer to it.
void TImageView::SetOffscreen(GWorldPtr world)
{
    fOffscreenShare = Share(world);
    fOffscreen = world;
    ForceRedraw();
}

// Works out the crop in the image, then the area of the view it fills, then applies zoom and shift
// to both rectangles, and last copies the picture and its overlay.
void TImageView::Draw(const CLongRect_AC&)
{
    if (!fOffscreen || !Focus())
        return;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    // Read after Focus, so this is the port the view draws in; it is both the target of the final
    // copy and what is set back afterwards.
    GetGWorld(&port, &device);

    // The crop as it will print: the image's own record when it has one.
    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    // The preferences stand unless a record is read below; zoom 0 and shift (0, 0) leave the two
    // rectangles as the crop gives them.
    short cropMode = prefs->croppingMode;
    short zoom = 0;
    CPoint_AC shift(0, 0);
    if (TImageFileObject* image = ListImage(fImageNumber)) {
        tImageProperties props;
        if (image->GetFile() && loadPropertiesFromFile(image->GetFile(), &props)) {
            cropMode = props.croppingMode;
            zoom = props.zoom;
            shift = CPoint_AC(props.offset);
        }
    }
    const CRect_AC imageBounds = BoundsOf(fOffscreen);
    const CLongRect_AC extent = GetExtent();
    const CRect_AC viewBounds(0, 0, short(extent.Width()), short(extent.Height()));
    if (imageBounds.IsEmpty() || viewBounds.IsEmpty())
        return;
    const CRect_AC crop
        = getCropRect(imageBounds, cropMode, float(prefs->HRatio), float(prefs->VRatio), 150);
    // The order matters: the drawn area takes its shape from the crop, and the source is then
    // derived from the drawn area.
    CRect_AC drawn = CalculateMaximumRect(viewBounds, crop, true);
    CRect_AC source = CropAndResize(imageBounds, drawn, 1);
    if (zoom != 0)
        InsetRects(source, drawn, imageBounds, drawn, zoom, 1);
    if (shift.h != 0 || shift.v != 0) {
        // Keeps the area as it stood after the zoom, since `drawn` itself is handed to OffsetRects
        // as well.
        const CRect_AC frame = drawn;
        OffsetRects(source, drawn, imageBounds, frame, shift);
    }
    // Set only past the early returns, so a draw that stops before this point leaves the values of
    // the previous one.
    fDrawnRect = drawn;
    fSourceRect = source;
    // The whole image decides, not its crop: 600 by 400 is landscape even when cropped upright. A
    // square, 400 by 400, counts as portrait.
    const bool landscape = imageBounds.Width() > imageBounds.Height();

    // The portrait PNG alone chooses this path for both orientations. If only the landscape PNG is
    // missing, landscape images are drawn without an overlay and the PICT is not tried.
    if (getMyPortraitImageRef()) {
        if (!fCompositeOffscreen) {
            Rect size = viewBounds;
            fCompositeOffscreen = myNewGWorld(&size);
            fCompositeShare = Share(fCompositeOffscreen);
        }
        if (!fCompositeOffscreen)
            return;
        // Picture and overlay are put together offscreen, so the window receives them in a single
        // copy.
        myCopyBits(fOffscreen, fCompositeOffscreen, &source, &drawn, srcCopy, nullptr);
        NSLog("Marked image view: drawn into (%d, %d, %d, %d)", drawn.left, drawn.top, drawn.right, drawn.bottom);
        CGImageRef overlay = landscape ? getMyLandscapeImageRef() : getMyPortraitImageRef();
        if (overlay)
            DrawOverlayImageToGWorld(overlay, fCompositeOffscreen,
                                     CRectToCGRect(BoundsOf(fCompositeOffscreen), drawn));
        SetGWorld(port, device);
        myCopyBits(fCompositeOffscreen, port, &drawn, &drawn, srcCopy, nullptr);
        return;
    }

    myCopyBits(fOffscreen, port, &source, &drawn, srcCopy, nullptr);
    if (GWorldPtr overlay = landscape ? getMyLandscapeOverlay() : getMyPortraitOverlay())
        myCopyOverlayWithMask(1, overlay, port, BoundsOf(overlay), drawn);
    SetGWorld(port, device);
}

void TImageView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    if (CellDoubleClicked(*this, fOffscreen, where, event, hysteresis))
        CompareCheckedOrShow(*this, fImageNumber);
}

// ---- TPelmoImageView ---------------------------------------------------------------------------------

void TPelmoImageView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    // Unlike the other cells, this one ignores the check boxes and always shows the clicked image.
    if (!CellDoubleClicked(*this, fOffscreen, where, event, hysteresis))
        return;
    const short number = fImageNumber;
    PoseSimplePreview(kSimplePreviewWindowResource, [number](TMySimplePreviewWindow& preview) {
        preview.SetImageNum(number);
        preview.ShowImageFile(number);
    });
}

// ---- TBasicImageView ---------------------------------------------------------------------------------

void TBasicImageView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    fOffscreen = nullptr;
    fOffscreenShare.reset();
}

void TBasicImageView::SetOffscreen(GWorldPtr world)
{
    fOffscreenShare = Share(world);
    fOffscreen = world;
    ForceRedraw();
}

// Shows the whole image, with no crop record, preferences or overlay involved.
void TBasicImageView::Draw(const CLongRect_AC&)
{
    if (!fOffscreen || !Focus())
        return;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    const CLongRect_AC extent = GetExtent();
    const CRect_AC viewBounds(0, 0, short(extent.Width()), short(extent.Height()));
    const CRect_AC imageBounds = BoundsOf(fOffscreen);
    if (viewBounds.IsEmpty() || imageBounds.IsEmpty())
        return;
    Rect fitted = ResizeToFit(viewBounds, imageBounds);
    CopyWorldBits(fOffscreen, port, &fitted);
    SetGWorld(port, device);
}

void TBasicImageView2::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    if (CellDoubleClicked(*this, fOffscreen, where, event, hysteresis))
        CompareCheckedOrShow(*this, fImageNumber);
}

// ---- TMySimplePreviewWindow ----------------------------------------------------------------------------

void TMySimplePreviewWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    // Dismiss ends the PoseModally call in PoseSimplePreview, which then closes the window. A
    // button event from another window falls through to TWindow.
    if (eventNumber == mButtonHit)
        if (auto* button = dynamic_cast<TView*>(source); button && button->GetWindow() == this) {
            Dismiss(button->GetIdentifier());
            return;
        }
    TWindow::DoEvent(eventNumber, source, event);
}

bool TMySimplePreviewWindow::MakeCurrent(short n)
{
    TImageFileObject* image = ListImage(n);
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (!image || !handler)
        return false;
    // The file must be current before the callers go on, because GetPreviewImage takes no number.
    // The choice outlasts the window: nothing here sets the former image back.
    handler->SetCurrentFile(n);
    // The name view is optional; a window without one still shows its picture.
    if (auto* name = dynamic_cast<TStaticText*>(FindSubView(kSimplePreviewNameID)))
        name->SetText(image->GetFileName(), true);
    handler->SetRotationFloat(image->GetRotation());
    return true;
}

void TMySimplePreviewWindow::ShowImageFile(short n)
{
    if (!MakeCurrent(n))
        return;
    // The handler needs no test here, as MakeCurrent has just returned false for a missing one.
    GWorldPtr preview = getCurrentInputHandler()->GetPreviewImage();
    if (auto* view = dynamic_cast<TImageView*>(FindSubView(kSimplePreviewViewID))) {
        view->SetOffscreen(preview);
        // Draw finds the image's crop record through this number; with 0 it would use the
        // preferences.
        view->SetImageNum(n);
    } else if (preview) {
        // The preview belongs to this method until a view takes it, so without a view it is
        // disposed here.
        myDisposeGWorld(preview, true);
    }
}

void TMySimplePreviewWindow::ShowImageFile2(short n)
{
    if (!MakeCurrent(n))
        return;
    GWorldPtr page = CreateOffscreenFromTemplateFile(n, 300);
    if (!page)
        page = getCurrentInputHandler()->GetPreviewImage();
    // The cast does not accept a TImageView, which is no relative of TBasicImageView; the page is
    // then disposed like the preview above.
    if (auto* view = dynamic_cast<TBasicImageView*>(FindSubView(kSimplePreviewViewID)))
        view->SetOffscreen(page);
    else if (page)
        myDisposeGWorld(page, true);
}

// ---- The overlays --------------------------------------------------------------------------------------

CGImageRef getMyLandscapeImageRef()
{
    return LoadImageRef(gLandscapeImageRef, "landscape.png");
}

CGImageRef getMyPortraitImageRef()
{
    return LoadImageRef(gPortraitImageRef, "portrait.png");
}

GWorldPtr getMyLandscapeOverlay()
{
    return LoadOverlay(gLandscapeOverlay, "landscape.pct");
}

GWorldPtr getMyPortraitOverlay()
{
    return LoadOverlay(gPortraitOverlay, "portrait.pct");
}

// Overlays obtained from the accessors earlier must not be used after this call.
void disposeMarkedImageOverlays()
{
    // Looping over the addresses clears the globals themselves, which is what makes the loaders
    // read the files again.
    for (CGImageRef* image : { &gLandscapeImageRef, &gPortraitImageRef }) {
        if (*image)
            CGImageRelease(*image);
        *image = nullptr;
    }
    for (GWorldPtr* world : { &gLandscapeOverlay, &gPortraitOverlay })
        *world = myDisposeGWorld(*world, true);
}

// Belongs before the first window with these views is made, since PoseSimplePreview gives up
// unless the template yields a TMySimplePreviewWindow.
void RegisterMarkedImageViewClasses()
{
    RegisterViewClass<TImageView>("TImageView");
    RegisterViewClass<TPelmoImageView>("TPelmoImageView");
    RegisterViewClass<TBasicImageView>("TBasicImageView");
    RegisterViewClass<TBasicImageView2>("TBasicImageView2");
    RegisterViewClass<TMySimplePreviewWindow>("TMySimplePreviewWindow");
}
