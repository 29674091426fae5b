/*
 * Shows one image of the sitting in a view, fitted or filling it, and carries out the operator's
 * cropping, turning, colouring, marking and zooming. Pixels come from the shared input handler,
 * which works on a current file: each read sets the file by its list index, then the rotation, and
 * only then fetches the picture. fPreviewOffscreen holds the picture as read and fScreenOffscreen
 * the scaled copy that Draw makes when needed; both are dropped together whenever the picture
 * changes. Changes made elsewhere arrive in DoUpdate as change codes, and this view's own turns
 * and marks go out through the list's Changed.
 */
#include "preview/TPreviewImage.h"

#include "foundation/FreeScreenArea.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/DataDragger.h"
#include "preview/ImagePopupMenu.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/TRGBValuesView.h"
#include "prefs/InputPrefs.h"
#include "foundation/EventPolling.h"
#include "foundation/Fields.h"
#include "sittings/PopupControls.h"
#include "foundation/PortHelpers.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/ColorTreatments.h"
#include "foundation/CropGeometry.h"
#include "imaging/Offscreen.h"
#include "imaging/Resampler.h"
#include "layout/DropViewPlacing.h"
#include "prefs/PreviewPrefs.h"
#include "preview/PreviewEditTools.h"
#include "preview/PreviewPrinting.h"
#include "preview/TPIPackage.h"
#include "preview/TCroppingMarkWindow.h"
#include "preview/TPreviewImageWindow.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/TPrintPreviewWindow.h"
#include "preview/TRGBValuesWindow.h"
#include "preview/TSelectImageWindow.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "sittings/ExternalMonitors.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "system/Log.h"
#include "files/TFile.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Cursors.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

const char* const ClassName_TPreviewImage = "TPreviewImage";
TView* _DefaultConstructor_TPreviewImage() { return new TPreviewImage; }

namespace {

constexpr short kProgressWindowID = 9003;
// The mouse may wander this far from the click while the button is held.
constexpr short kHoldSlop = 3;
// A tick is a sixtieth of a second. DoMouseCommand waits one step and then two more, so the button
// must be held for about 30 ticks, half a second, before the popup opens.
constexpr UInt32 kHoldStepTicks = 10;

// The preview is read with this title in the progress window.
CStr255_AC LoadingPreviewTitle() { return CStr255_AC("Loading Preview Image"); }

// Looked up at each use and not kept, since the current handler can change or be absent.
TVORLFileHandler* Handler() { return getCurrentInputHandler(); }

TImageFileList* ImageList()
{
    TVORLFileHandler* handler = Handler();
    return handler ? handler->GetFileList() : nullptr;
}

// The 1-based position of the image object itself in the current list; 0
// when it is not there. (The list's equal-item search goes by its sort
// order, which can count two different images as equal.)
short ListIndexOf(const TImageFileObject* image)
{
    TImageFileList* list = ImageList();
    return list && image ? short(list->IndexOfImage(image)) : 0;
}

void StartProgress(const CStr255_AC& title)
{
    // The indicator is optional in all three helpers; without one the picture is read just the
    // same, only without display.
    if (gProgressIndicator)
        gProgressIndicator->Start(-1, kProgressWindowID, title, 0);
}

void ShowProgressName(const CStr255_AC& name)
{
    if (gProgressIndicator) {
        gProgressIndicator->SetText1(name);
        gProgressIndicator->Continue(1);
    }
}

void StopProgress()
{
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

// A default-constructed record stands for no adjustment, so any difference from it counts as a
// setting.
bool AnyColorSetting(const myImageColorAdjustInfo& settings) { return !(settings == myImageColorAdjustInfo {}); }

// Takes off at most one full turn: 270 + 270 = 540 gives 180. That is enough as long as the angle
// was below 360 before a quarter, half or three-quarter turn was added.
float Normalised(float degrees)
{
    if (degrees >= 360)
        degrees -= 360;
    return degrees;
}

void PostImagePopup(TPreviewImage* view)
{
    // The items are set before the command is posted, so the popup opens with the right ones
    // dimmed.
    view->EnableChromaKeyZoomItems();
    auto* command = new TPopupCommand(view, kPreviewImageViewID);
    // Once posted, the command belongs to the application; with no application to take it, it is
    // deleted here.
    if (gApplication)
        gApplication->PostCommand(command);
    else
        delete command;
}

CRect_AC BoundsOf(GWorldPtr world)
{
    Rect bounds {};
    GetPortBounds(world, &bounds);
    return CRect_AC(bounds);
}

// QuickDraw rectangles hold 16-bit coordinates, so the values must lie within -32768 to 32767 or
// they are cut off.
CRect_AC ShortRect(const CLongRect_AC& r)
{
    return CRect_AC(short(r.left), short(r.top), short(r.right), short(r.bottom));
}

} // namespace

// ---- Life -------------------------------------------------------------------------------------

TPreviewImage::TPreviewImage()
{
    SetFrame(CLongRect_AC(0, 0, 0, 0), false);
    // The crop settings start from the preferences and then live in the view. SetCropping and
    // ChangeCropping write them back when the operator's choice is to be kept.
    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    fCroppingMode = prefs->croppingMode;
    fCropFrameColor = prefs->cropFrameColor;
    fHRatio = prefs->HRatio;
    fVRatio = prefs->VRatio;
    fCropWhere = prefs->cropWhere;
}

// The image pointer is borrowed and can be copied as it is. The drag handler is left out on
// purpose: the destructor deletes it, so two views must not share one.
TPreviewImage::TPreviewImage(const TPreviewImage& other)
    : TView(other)
    , fImage(other.fImage)
    , fResizeMode(other.fResizeMode)
    , fRotation(other.fRotation)
    , fFileNameText(other.fFileNameText)
    , fCroppingMode(other.fCroppingMode)
    , fCropFrameColor(other.fCropFrameColor)
    , fHRatio(other.fHRatio)
    , fVRatio(other.fVRatio)
    , fLastChange(other.fLastChange)
    , fCropWhere(other.fCropWhere)
    , fColorSettings(other.fColorSettings)
{
    // Each view disposes of its offscreens: a copy gets its own preview
    // (sharing it would free it twice) and makes its screen copy when drawn.
    if (other.fPreviewOffscreen)
        fPreviewOffscreen = myDuplicateGWorld(other.fPreviewOffscreen);
}

TPreviewImage::~TPreviewImage()
{
    // The handler frees its images without telling the views: only an image
    // still in the list is touched.
    if (fImage && ListIndexOf(fImage) > 0)
        fImage->SetInPreview(false);
    // An open tool window must not keep working on a view that is gone.
    ForgetViewInEditToolWindows(this);
    DisposeOffscreens();
    delete fDragHandler;
}

void TPreviewImage::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    fFileNameText = nullptr;
    // The file name field is searched from two levels up, in the parent's parent. In a template
    // without it the pointer stays null, and the methods that write the name test for that.
    if (TView* super = GetSuperView(); super && super->GetSuperView())
        fFileNameText = dynamic_cast<TPathClickStaticText*>(super->GetSuperView()->FindSubView(kFileNameFieldID));
    fResizeMode = 2;
    // Deleted before a new one is made, so a second call does not leak the first handler.
    delete fDragHandler;
    fDragHandler = NewSimpleDragHandler(this, HandleShowPI, kThumbnailImageFlavour);
    // A view made by Clone arrives with its model's image pointer; it starts empty instead.
    fImage = nullptr;
    fRotation = 0;
    // The platform drops the registration when the view or the list goes.
    if (TImageFileList* list = ImageList())
        list->AddDependent(this);
    // With no image set, this puts "No Image" into the file info window if that is open.
    SetFileSpecs();
}

// The screen copy is scaled from the preview, so the two must go together. The returned pointers
// replace the members, so that Draw finds no screen copy and scales a new one.
void TPreviewImage::DisposeOffscreens()
{
    fPreviewOffscreen = myDisposeGWorld(fPreviewOffscreen, true);
    fScreenOffscreen = myDisposeGWorld(fScreenOffscreen, true);
}

// Null in a view without the box; callers test for it.
TCheckBox* TPreviewImage::MarkCheckBox() const { return dynamic_cast<TCheckBox*>(FindSubView(kMarkCheckBoxID)); }

// ---- Showing ----------------------------------------------------------------------------------

void TPreviewImage::PreviewImage(TImageFileObject* image, bool showProgress)
{
    TVORLFileHandler* handler = Handler();
    if (!image || !handler)
        return;
    image->MarkAsSelectedImage(true);
    // Measured while the old picture is still loaded, and compared with the new area at the end.
    const CLongRect_AC pictureWas = PictureArea();
    // The school order view keeps the order of the image that goes.
    if (fImage && ListIndexOf(fImage) > 0)
        if (TSchoolPhotographyView* school = OpenSchoolPhotographyView())
            school->EndPreview(fImage);
    // The old flag is cleared before the new one is set. When the same image is shown again, the
    // other order would leave it marked as not in preview.
    if (fImage && ListIndexOf(fImage) > 0)
        fImage->SetInPreview(false);
    image->SetInPreview(true);
    DisposeOffscreens();
    fImage = image;

    if (showProgress)
        StartProgress(LoadingPreviewTitle());
    handler->SetCurrentFile(ListIndexOf(image));
    if (showProgress)
        ShowProgressName(handler->GetFileName());
    handler->SetRotationFloat(image->GetRotation());
    // The image's stored rotation replaces the view's own, so a turn belonging to the previous
    // image is not carried over.
    SetRotation(image->GetRotation());
    // The view owns the picture it gets here and frees it in DisposeOffscreens. It may be null, in
    // which case Draw paints nothing.
    fPreviewOffscreen = handler->GetPreviewImage();
    SetFileSpecs();
    if (showProgress)
        StopProgress();

    if (TSchoolPhotographyView* school = OpenSchoolPhotographyView())
        school->BeginPreview(fImage);
    if (TCheckBox* mark = MarkCheckBox())
        mark->SetState(image->IsImageMarked(), true);
    // DoUpdate sets fLastChange when a thumbnail is dropped; until that has happened, loading an
    // image does not open the zoom.
    if (getMyPreviewPrefs()->zoomImageOnLoad && fLastChange == kThumbnailDropped)
        DoZoomImage(getMyPreviewPrefs()->higResolutionZoom != 0);
    PrintOnImageShown(image);
    ForceRedraw();
    // The preview window's picture is work the floating windows keep off
    // where they can: drawn somewhere else now, they make room for it again.
    if (TWindow* window = GetWindow(); window && window->GetIdentifier() == kPreviewWindowIdentifier
        && window->IsShown() && !(PictureArea() == pictureWas))
        MoveFloatingWindowsOffTheWork({});
}

void TPreviewImage::LoadImage(TImageFileObject* image, bool)
{
    PreviewImage(image, true);
}

// The caller must have checked the image and the handler and disposed of the offscreens: the new
// picture overwrites the pointer without freeing an old one. Rotate does all of this before it
// calls.
void TPreviewImage::ReadPreview(float rotation)
{
    TVORLFileHandler* handler = Handler();
    StartProgress(LoadingPreviewTitle());
    handler->SetCurrentFile(ListIndexOf(fImage));
    ShowProgressName(handler->GetFileName());
    handler->SetRotationFloat(rotation);
    fPreviewOffscreen = handler->GetPreviewImage();
    StopProgress();
}

void TPreviewImage::ReloadImage()
{
    if (!fImage || !Handler())
        return;
    DisposeOffscreens();
    TVORLFileHandler* handler = Handler();
    StartProgress(LoadingPreviewTitle());
    handler->SetCurrentFile(ListIndexOf(fImage));
    const CStr255_AC name = handler->GetFileName();
    if (gProgressIndicator)
        gProgressIndicator->SetText1(name);
    if (fFileNameText) {
        fFileNameText->SetText(name, true);
        fFileNameText->SetFile(fImage->GetFile());
    }
    if (gProgressIndicator)
        gProgressIndicator->Continue(1);
    // The view's own rotation is used here and not the image's stored one, so a caller reacting to
    // a new stored rotation must call SetRotation first, as DoUpdate does.
    handler->SetRotationFloat(fRotation);
    fPreviewOffscreen = handler->GetPreviewImage();
    StopProgress();
    ForceRedraw();
}

void TPreviewImage::ResetView()
{
    // The flag is touched only while the image is still listed, since otherwise the pointer may
    // refer to a freed object.
    if (fImage && ListIndexOf(fImage) > 0)
        fImage->SetInPreview(false);
    DisposeOffscreens();
    fImage = nullptr;
    if (fFileNameText)
        fFileNameText->SetText(CStr255_AC("---"), true);
    if (TCheckBox* mark = MarkCheckBox())
        mark->SetState(false, false);
    ForceRedraw();
    Update();
}

void TPreviewImage::SetFileSpecs()
{
    TVORLFileHandler* handler = Handler();
    TFileInfoWindow* info = FindOpenFileInfoWindow();
    if (!fImage || !handler) {
        if (info)
            info->SetFileInfo(CStr255_AC("No Image"), CPoint_AC(0, 0), 0);
        return;
    }
    // A side effect to know about: this makes the view's image the handler's current file.
    // DoMouseCommand calls this method first, so a click on a view also selects its image in the
    // handler.
    handler->SetCurrentFile(ListIndexOf(fImage));
    const CStr255_AC name = handler->GetFileName();
    CPoint_AC size;
    fImage->GetFileSize(size);
    // A size of 0 by 0 means that the image object does not know its dimensions, so the handler is
    // asked for those of its current file.
    if (size.h == 0 && size.v == 0)
        handler->GetFileSize(size);
    if (fFileNameText) {
        long width = size.h;
        long height = size.v;
        const float rotation = fImage->GetRotation();
        // Quarter turns are whole numbers that a float holds exactly, so comparing with == works.
        // A file of 4000 by 3000 turned by 90 is shown as W:3000 H:4000.
        if (rotation == 90 || rotation == 270)
            std::swap(width, height);
        const std::string text = name.ToUtf8() + "  [W:" + std::to_string(width) + " H:" + std::to_string(height) + "]";
        fFileNameText->SetText(CStr255_AC::FromUtf8(text), true);
        fFileNameText->SetFile(fImage->GetFile());
    }
    // The info window gets the unswapped size and the rotation separately, unlike the text above.
    if (info)
        info->SetFileInfo(name, size, fImage->GetRotation());
}

// Corrects by one turn in either direction: 450 becomes 90 and -90 becomes 270.
void TPreviewImage::SetRotation(float degrees)
{
    if (degrees >= 360)
        degrees -= 360;
    if (degrees < 0)
        degrees += 360;
    fRotation = degrees;
}

short TPreviewImage::GetImageToPrint() const
{
    const short index = ListIndexOf(fImage);
    // List positions start at 1 and ListIndexOf answers 0 for an image not listed; callers of this
    // method get -1 instead.
    return index > 0 ? index : -1;
}

GWorldPtr TPreviewImage::GetOriginalPreviewImage()
{
    // A duplicate, so the caller can alter and dispose of it without touching the picture on
    // screen.
    return fPreviewOffscreen ? myDuplicateGWorld(fPreviewOffscreen) : nullptr;
}

void TPreviewImage::GetNodeAndImageInfo(CStr255_AC&, CStr255_AC& name, CPoint_AC& size, CStr255_AC& folder)
{
    // Without an image the arguments stay as the caller set them, so they need sensible values
    // beforehand. The first argument is not written in either case.
    if (!fImage)
        return;
    name = fImage->GetFileName();
    fImage->GetFileSize(size);
    folder = fImage->GetFolderName();
}

GWorldPtr TPreviewImage::GetHighResImage()
{
    NSLog("TPreviewImage::ShowFullScreenPreview");
    TVORLFileHandler* handler = Handler();
    if (!fImage || !handler)
        return nullptr;
    StartProgress(CStr255_AC("Loading High Res Image\xC9"));
    handler->SetCurrentFile(ListIndexOf(fImage));
    ShowProgressName(handler->GetFileName());
    handler->SetRotationFloat(fRotation);
    // The full-size picture is not kept in the view: it goes to the caller, who must reckon with
    // null when it could not be read.
    GWorldPtr image = handler->GetFullSizeImage();
    StopProgress();
    if (!image)
        NSLog("TPreviewImage::ShowFullScreenPreview => Failed to get HiResImage");
    return image;
}

// ---- Drawing ----------------------------------------------------------------------------------

CRect_AC TPreviewImage::ImageTarget() const
{
    // Draw, PictureArea and GetCursorID all take the fitted rectangle from here, which keeps the
    // drawn picture and the colour readout aligned.
    if (!fPreviewOffscreen)
        return CRect_AC();
    return CalculateMaximumRect(ShortRect(GetExtent()), BoundsOf(fPreviewOffscreen), true);
}

CLongRect_AC TPreviewImage::PictureArea() const
{
    const CRect_AC target = ImageTarget();
    // In mode 1 the picture fills the view, and with nothing loaded there is no target; both cases
    // answer the whole extent.
    if (fResizeMode == 1 || target.IsEmpty())
        return GetExtent();
    return CLongRect_AC(target.left, target.top, target.right, target.bottom);
}

void TPreviewImage::Draw(const CLongRect_AC&)
{
    if (!Focus())
        return;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    // Saved after Focus, so what is restored below is this view's port and not the one of whoever
    // drew before.
    GetGWorld(&savedPort, &savedDevice);
    if (!fPreviewOffscreen)
        return;
    const CRect_AC viewBounds = ShortRect(GetExtent());
    const CRect_AC imageBounds = BoundsOf(fPreviewOffscreen);

    if (fResizeMode == 1) {
        // Filling the view means cutting the picture to the view's proportions. This mode takes
        // the crop position from the preferences, not from fCropWhere.
        const CRect_AC source = CropAndResize(imageBounds, viewBounds, getMyPreviewPrefs()->cropWhere);
        // The call may hand back a different offscreen, which then replaces the preview; a null
        // answer leaves the old one in place.
        if (GWorldPtr drawn = copyGWorldToScreen(fPreviewOffscreen, source, viewBounds, false))
            fPreviewOffscreen = drawn;
    } else {
        const CRect_AC target = ImageTarget();
        // Scaling is done once and the copy reused for later redraws, until DisposeOffscreens
        // drops it.
        if (!fScreenOffscreen && !target.IsEmpty()) {
            // A Rect lists top, left, bottom, right, so the height comes first: a target 300 wide
            // and 200 high gives 0, 0, 200, 300.
            Rect size { 0, 0, short(target.Height()), short(target.Width()) };
            fScreenOffscreen = myNewGWorld(&size);
            if (fScreenOffscreen) {
                protectTheGworld(fScreenOffscreen);
                betterResizeGworldToGworld(fPreviewOffscreen, imageBounds, fScreenOffscreen, size, kScaleLinear, false);
            }
            // Set again because creating and filling the offscreen can leave another port current,
            // and the drawing below belongs in the view.
            SetGWorld(savedPort, savedDevice);
        }
        if (fScreenOffscreen)
            simpleDraw(fScreenOffscreen, BoundsOf(fScreenOffscreen), target);

        if (fCroppingMode != kNoCrop) {
            CRect_AC frame = CropAndResize(target, GetCropRect(), fCropWhere);
            // The frame is worked out relative to the picture's corner and has to be moved to
            // where the picture lies: a left edge of 5 in a target starting at 20 is drawn at 25.
            frame.Offset(target.left, target.top);
            SetGWorld(savedPort, savedDevice);
            RGBForeColor(&fCropFrameColor);
            FrameRect(&frame);
            // CopyBits colours what it copies with the port's foreground colour, so a crop colour
            // left behind would tint pictures drawn later.
            const RGBColor black { 0, 0, 0 };
            RGBForeColor(&black);
        }
    }
    SetGWorld(savedPort, savedDevice);
    waitForQDDone();
}

// ---- Cropping ---------------------------------------------------------------------------------

CRect_AC TPreviewImage::GetCropRect() const
{
    if (!fPreviewOffscreen)
        return CRect_AC();
    // The landscape modes differ from the portrait ones only in the window's
    // title: the frame takes the image's orientation either way.
    short mode = fCroppingMode;
    if (mode == k8x10CropLandscape)
        mode = k8x10CropPortrait;
    else if (mode == k5x7CropLandscape)
        mode = k5x7CropPortrait;
    // The free ratio's two sides may come in either order. getCropRect works
    // out the short side from whichever side of the image the order picks,
    // in whole pixels: the ratios go in the order that starts from the
    // image's long side, so 4:6 and 6:4 give the same frame.
    const CRect_AC bounds = BoundsOf(fPreviewOffscreen);
    float shorter = float(std::min(fHRatio, fVRatio));
    float longer = float(std::max(fHRatio, fVRatio));
    // For ratios 4 and 6, a picture 600 wide and 400 high passes 4, 6, and one 400 wide and 600
    // high passes 6, 4. A square picture counts as wide and is not swapped.
    if (bounds.Width() < bounds.Height())
        std::swap(shorter, longer);
    return getCropRect(bounds, mode, shorter, longer, 150);
}

void TPreviewImage::SetCropping(short mode, bool saveAsDefault)
{
    // Only a changed mode redraws. The title, popup and preferences below are handled in either
    // case, because the ratios may differ while the mode stays the same.
    if (mode != fCroppingMode) {
        fCroppingMode = mode;
        ForceRedraw();
    }
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    const char* title = nullptr;
    switch (mode) {
    case 1: title = "Image Preview Window"; break;
    case 2: title = "Image Preview Window - 8x10 Cropping Mark"; break;
    case 3: title = "Image Preview Window - 10x8 Cropping Mark"; break;
    case 4: title = "Image Preview Window - 5x7 Cropping Mark"; break;
    case 5: title = "Image Preview Window - 7x5 Cropping Mark"; break;
    default: break;
    }
    TWindow* window = GetWindow();
    if (title && window) {
        window->SetTitle(CStr255_AC(title));
    } else if (mode == kCustomCrop) {
        // The free ratio has no fixed title; it is built from the two sides, which must therefore
        // be set before this method is called.
        CStr255_AC h, v;
        Float2String(fHRatio, CStr255_AC("####.#"), h);
        Float2String(fVRatio, CStr255_AC("####.#"), v);
        if (window)
            window->SetTitle(CStr255_AC::FromUtf8("Image Preview Window - " + h.ToUtf8() + " X " + v.ToUtf8()
                                                  + " Cropping Mark"));
        if (saveAsDefault) {
            prefs->HRatio = fHRatio;
            prefs->VRatio = fVRatio;
        }
    }
    // The window's crop popup lists the modes in their order: it shows the
    // mark the title names, however the mode was set.
    if (window && mode >= 1 && mode <= kCustomCrop)
        if (auto* popup = dynamic_cast<TPopup*>(window->FindSubView(MakeOSType("crop")));
            popup && popup->GetNumberOfItems() >= mode && popup->GetCurrentItem() != mode)
            popup->SetCurrentItem(mode, true);
    // This changes the preference record in memory; ChangeCropping writes it out afterwards.
    if (saveAsDefault)
        prefs->croppingMode = mode;
}

void TPreviewImage::ChangeCropping()
{
    auto* window = dynamic_cast<TCroppingMarkWindow*>(NewTemplateWindow(kCroppingMarkWindowID, nullptr));
    if (!window)
        return;
    // The dialog is filled with the view's present values before it is posed, so confirming it
    // without a change keeps them.
    window->SetCropMarkColor(fCropFrameColor);
    window->SetCroppingChoice(fCroppingMode);
    window->SetRatios(fHRatio, fVRatio);
    window->SetCropWhere(fCropWhere);
    window->Select();
    if (window->PoseModally() == MakeOSType("ok  ")) {
        // The ratios are fetched before the mode is applied, because SetCropping puts them into
        // the title and the preferences.
        window->GetRatios(fHRatio, fVRatio);
        // Modes 3 and 5, the landscape ones, are not taken from the dialog; GetCropRect already
        // turns the frame to suit the picture.
        switch (const short mode = window->GetChosenCroppingMode()) {
        case 1:
        case 2:
        case 4:
        case 6: SetCropping(mode, true); break;
        default: break;
        }
        fCropFrameColor = window->GetCropMarkColor();
        fCropWhere = window->GetCropWhere();
        // Stored in the preferences as well as in the view, because Draw reads the preference when
        // the picture fills the view.
        getMyPreviewPrefs()->cropWhere = fCropWhere;
        myWritePreviewPref(true);
        // SetCropping redraws only when the mode changes, so a new colour, ratio or position alone
        // would not appear without this.
        ForceRedraw();
    }
    window->Close();
}

// ---- Rotation and colour ---------------------------------------------------------------------

void TPreviewImage::Rotate(long command)
{
    // A Control-click opens the popup over an empty view too.
    if (!fImage || !Handler())
        return;
    // Two angles are turned side by side: the view's own, used for reading the picture, and the
    // image's stored one. A relative turn is added to each from its own starting point.
    float stored = fImage->GetRotation();
    switch (command) {
    case kRotate90Command: fRotation += 90; stored += 90; break;
    case kRotate180Command: fRotation += 180; stored += 180; break;
    case kRotate270Command: fRotation += 270; stored += 270; break;
    case kRotateToInputOrientationCommand:
        // Here the angle is set outright and not added, so repeating the command does not turn the
        // picture further. A preference other than 1, 2 or 3 keeps the view's angle, which then
        // becomes the stored one too.
        switch (getMyInputPrefs()->rotation) {
        case 2: fRotation = 90; break;
        case 3: fRotation = 0; break;
        case 1: fRotation = 270; break;
        default: break;
        }
        stored = fRotation;
        break;
    default: return;
    }
    fRotation = Normalised(fRotation);
    stored = Normalised(stored);

    // Must come before ReadPreview, which overwrites the preview pointer without freeing it.
    DisposeOffscreens();
    ReadPreview(fRotation);
    // Stored before the list is told, since DoUpdate compares the image's rotation with the
    // view's. For this view the two then normally agree and it does not read the picture a second
    // time.
    fImage->SetRotation(stored);
    if (TImageFileList* list = ImageList())
        list->Changed(kImageRotated, fImage);
    SetFileSpecs();
    ForceRedraw();
}

void TPreviewImage::GetColorAdjustValues(myImageColorAdjustInfo* settings)
{
    if (settings)
        *settings = fColorSettings;
}

void TPreviewImage::RedrawImageWithNewColorSettings(myImageColorAdjustInfo settings, bool)
{
    TVORLFileHandler* handler = Handler();
    if (!fImage || !handler)
        return;
    fColorSettings = settings;
    // The picture is read afresh each time, so new settings apply to the plain picture and do not
    // add up with those tried before.
    DisposeOffscreens();
    handler->SetCurrentFile(ListIndexOf(fImage));
    handler->SetRotationFloat(fImage->GetRotation());
    SetRotation(fImage->GetRotation());
    fPreviewOffscreen = handler->GetPreviewImage();
    // Source and destination are the same offscreen; the picture is adjusted in place.
    if (fPreviewOffscreen)
        ApplyColorSettingsToOffscreen(fPreviewOffscreen, fColorSettings, fPreviewOffscreen);
    ForceRedraw();
}

// ---- Zoom -------------------------------------------------------------------------------------

void TPreviewImage::DoZoomImage2(short) { }

void TPreviewImage::SaveMask(long) { }

void TPreviewImage::DoZoomImage(bool highResolution)
{
    GWorldPtr image = nullptr;
    if (highResolution) {
        image = GetHighResImage();
        // The full-size picture has just been read and does not carry the view's settings yet. The
        // duplicate in the other branch needs no such step, as it copies the preview with whatever
        // was applied to it.
        if (image && AnyColorSetting(fColorSettings))
            ApplyColorSettingsToOffscreen(image, fColorSettings, image);
        Update();
    } else if (fPreviewOffscreen) {
        image = myDuplicateGWorld(fPreviewOffscreen);
    }
    CStr255_AC title;
    if (fImage && fImage->GetFile())
        title = fImage->GetFile()->GetName();
    if (!image)
        return;
    protectTheGworld(image);
    // The monitors' own template shows the picture when there is one.
    const CRect_AC bounds = BoundsOf(image);
    // 1 asks for the template of a picture wider than high, 2 for any other; a square picture gets
    // 2.
    if (GWorldPtr composite = ExternalMonitorPreviewWithGraphic(bounds.Width() > bounds.Height() ? 1 : 2)) {
        myDisposeGWorld(image, false);
        image = composite;
    }
    // The picture is handed over here and not disposed of afterwards, which is why the preview was
    // duplicated above.
    DoPrintPreview(image, true, title, fImage);
}

void TPreviewImage::ShowNewImageOnMonitors()
{
    if (!fPreviewOffscreen)
        return;
    const CRect_AC bounds = BoundsOf(fPreviewOffscreen);
    GWorldPtr composite = ExternalMonitorPreviewWithGraphic(bounds.Width() > bounds.Height() ? 1 : 2);
    ShowOnExternalMonitors(composite ? composite : fPreviewOffscreen, fImage);
    // Only the composite is disposed of. When there was none, the monitors were given the view's
    // own preview, which must stay.
    myDisposeGWorld(composite, false);
}

// ---- Mouse and events -------------------------------------------------------------------------

short TPreviewImage::GetCursorID() const
{
    // Stops the picker from running again inside its own call to the window.
    static bool sPicking = false;
    // The cursor query doubles as the colour readout: each call over the picture sends the pixel
    // under the mouse to the open RGB window. The cursor itself is the arrow in every case.
    TRGBValuesWindow* window = FindOpenRGBValuesWindow();
    auto* readout = window ? dynamic_cast<TRGBValuesView*>(window->FindSubView(kRGBValuesViewID)) : nullptr;
    // Only the fitted image has a screen copy drawn.
    if (!readout || sPicking || !fScreenOffscreen || fResizeMode == 1)
        return kArrowCursorID;
    sPicking = true;
    const CLongPoint_AC mouse = GetMouseLocal();
    // The screen copy is drawn into the target: the pixel under the mouse
    // lies at the mouse less the target's corner, and the margin around the
    // target shows no pixel of it.
    const CRect_AC target = ImageTarget();
    const CRect_AC copy = BoundsOf(fScreenOffscreen);
    // With the target starting at 50 and the mouse at 60, column 10 of the screen copy is read.
    const long h = mouse.h - target.left;
    const long v = mouse.v - target.top;
    if (h >= 0 && v >= 0 && h < target.Width() && v < target.Height() && h < copy.Width() && v < copy.Height()) {
        CGrafPtr savedPort = nullptr;
        GDHandle savedDevice = nullptr;
        GetGWorld(&savedPort, &savedDevice);
        // GetCPixel reads from the current port, so the screen copy becomes current for the one
        // read and the old port is put back at once.
        SetGWorld(fScreenOffscreen, nullptr);
        RGBColor colour {};
        GetCPixel(short(copy.left + h), short(copy.top + v), &colour);
        SetGWorld(savedPort, savedDevice);
        // QuickDraw components have 16 bits; the shift keeps the upper 8, so 65535 is shown as
        // 255.
        readout->SetRGBValues(CPoint_AC(short(mouse.h), short(mouse.v)), colour.red >> 8, colour.green >> 8,
                              colour.blue >> 8);
    }
    sPicking = false;
    return kArrowCursorID;
}

void TPreviewImage::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    SetFileSpecs();
    myApplicationPollEvent();
    Delay(kHoldStepTicks, nullptr);
    // The local mouse position depends on the focused port, so Focus comes before each reading,
    // also inside the loop below.
    Focus();
    CLongPoint_AC mouse = GetMouseLocal();

    // The button-state bit is removed so that it cannot spoil the comparison. Control alone or
    // with Caps Lock opens the popup; Control with another modifier does not.
    const UInt16 modifiers = event ? UInt16(event->GetModifiers() & ~btnState) : 0;
    if (modifiers == controlKey || modifiers == (controlKey | alphaLock)) {
        PostImagePopup(this);
        return;
    }

    auto near = [&where](const CLongPoint_AC& m) {
        return CLongRect_AC(m.h - kHoldSlop, m.v - kHoldSlop, m.h + kHoldSlop, m.v + kHoldSlop).Contains(where);
    };
    if (fPreviewOffscreen && StillDown() && near(mouse) && FindSubView(kImagePopupID)) {
        bool held = true;
        // The button must still be down and the mouse still near the click at both further checks;
        // one failure ends the wait, and the click goes on to the double-click test.
        for (int check = 0; check < 2 && held; ++check) {
            Delay(kHoldStepTicks, nullptr);
            Focus();
            mouse = GetMouseLocal();
            held = StillDown() && near(mouse);
        }
        if (held) {
            PostImagePopup(this);
            return;
        }
    }

    // Reached only when no popup was posted, so holding or Control-clicking never zooms as well.
    if (fPreviewOffscreen && event && event->GetClickCount() >= 2)
        DoZoomImage(getMyPreviewPrefs()->higResolutionZoom != 0);
}

void TPreviewImage::EnableChromaKeyZoomItems()
{
    auto* popup = dynamic_cast<TPopup*>(FindSubView(kImagePopupID));
    if (!popup)
        return;
    auto* preview = dynamic_cast<PreviewWindowForPrinting*>(GetWindow());
    // A window of another kind gives mode 0, which leaves both items dimmed.
    const short mode = preview ? preview->GetMode() : 0;
    // Both conditions must hold: this view is itself a drop node, and its window is in mode 5 or
    // 6.
    const bool keyNode = dynamic_cast<DropNodeForLayout*>(this) && (mode == 5 || mode == 6);
    popup->SetItemEnabled(kPopupChromaKeyZoom, keyNode);
    popup->SetItemEnabled(kPopupChromaKeyZoom2, keyNode);
}

void TPreviewImage::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    auto* view = dynamic_cast<TView*>(source);
    if (eventNumber == mPopupHit && view && dynamic_cast<TPopup*>(view)) {
        const short item = static_cast<TPopup*>(view)->GetCurrentItem();
        // The choice is offered to the shared menu code first. If that handled it, the switch gets
        // 0 and runs into its default, so no command is carried out twice.
        const bool listCommand = DoImagePopupMenuChoice(item, ListIndexOf(fImage));
        switch (listCommand ? 0 : item) {
        case kPopupRotate90: Rotate(kRotate90Command); break;
        case kPopupRotate180: Rotate(kRotate180Command); break;
        case kPopupRotate270: Rotate(kRotate270Command); break;
        case kPopupRotateToInput: Rotate(kRotateToInputOrientationCommand); break;
        case kPopupZoom: DoZoomImage(false); break;
        case kPopupZoomHighResolution: DoZoomImage(true); break;
        case kPopupChromaKeyZoom: DoZoomImage2(1); break;
        case kPopupChromaKeyZoom2: DoZoomImage2(2); break;
        case kPopupOneToOne:
            if (fImage)
                fImage->ShowOne2OnePreview();
            break;
        case kPopupCroppingMarks: ChangeCropping(); break;
        case kPopupSideBySide:
        case kPopupSideBySideHighResolution:
            if (auto* window = dynamic_cast<TPreviewImageWindow*>(GetWindow()))
                window->ShowTwoSideBySide(true);
            break;
        default: break;
        }
        // Any choice but item 1 redraws, including one that the shared menu code has handled.
        if (item != 1)
            ForceRedraw();
    } else if (view && view->GetIdentifier() == kMarkCheckBoxID) {
        if (auto* mark = dynamic_cast<TCheckBox*>(view)) {
            if (fImage) {
                // The image is marked before the list is told, because DoUpdate reads the mark
                // back from the image to set the check box.
                fImage->MarkImage(mark->IsOn());
                if (TImageFileList* list = ImageList())
                    list->Changed(kImageMarkOrTagChanged, fImage);
            } else {
                // With no image there is nothing to mark, so the box is put back to its state
                // before the click.
                mark->SetState(!mark->IsOn(), true);
            }
        }
    }
    TView::DoEvent(eventNumber, source, event);
}

void TPreviewImage::WriteCurrentColorValues()
{
    if (!fImage || !fImage->GetFile())
        return;
    // The ten values lead the record; the rest of a stored record stays.
    auto record = std::make_unique<myCocoaImageColorAdjustInfo>();
    // Without a readable stored record the rest starts from defaults; otherwise only the ten
    // fields below are replaced.
    if (!loadColorAdjustFromFile(fImage->GetFile(), record.get()))
        *record = myCocoaImageColorAdjustInfo {};
    record->saturation = float(mySaturation);
    record->brightness = float(myBrightness);
    record->contrast = float(myContrast);
    record->red = float(myRedness);
    record->green = float(myGreenness);
    record->blue = float(myBlueness);
    record->sharpness = float(mySharpness);
    record->gamma = float(myGamma);
    record->exposure = float(myExposure);
    record->hue = float(myHue);
    // A value beyond the record's limits (the sheet's sliders reach further)
    // is kept at the nearest one the record holds, not lost to neutral when
    // the record is validated; the read-back then shows what is in effect.
    limitMyCocoaImageColorAdjustInfo(record.get());
    saveColorAdjustToFile(fImage->GetFile(), record.get());
}

void TPreviewImage::DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                             CDependencySpace_AC* dependencySpace)
{
    // changeData is compared by address only. Its type depends on the change code, so it must not
    // be used as an image before this test has succeeded.
    const bool shown = fImage && changeData == fImage;
    switch (changeCode) {
    case kZoomShiftColorReplaced:
        if (shown) {
            Update();
            ReloadImage();
        }
        break;
    case kReloadPreview:
        // This reload concerns any view with a picture, whichever image it shows; an empty view
        // has nothing to read.
        if (fPreviewOffscreen)
            ReloadImage();
        break;
    case kImageAboutToBeRemoved:
        if (shown)
            ResetView();
        break;
    case kImageRotated:
        // Turned elsewhere (the rotate-images dialog): the shown image is read
        // again at its new rotation. This view's own turn has already done so.
        if (shown && fImage->GetRotation() != fRotation) {
            SetRotation(fImage->GetRotation());
            ReloadImage();
            SetFileSpecs();
            ForceRedraw();
        }
        break;
    case kImageMarkOrTagChanged:
        if (shown)
            if (TCheckBox* mark = MarkCheckBox())
                mark->SetState(fImage->IsImageMarked(), true);
        // The school order view is given the image again so that it follows the new mark or tag.
        if (shown)
            if (TSchoolPhotographyView* school = OpenSchoolPhotographyView())
                school->BeginPreview(fImage);
        break;
    // Only remembered here; PreviewImage looks at it when deciding whether to zoom.
    case kThumbnailDropped: fLastChange = kThumbnailDropped; break;
    case kNewFilesInPolledFolder:
        // The new image goes to the customers' monitors.
        if (getMyInputPrefs()->doAutoPreviewNewImageToExtMon && ExternalMonitorServerExists())
            ShowNewImageOnMonitors();
        break;
    case kNodeKeyRecordStored: {
        // A drag-and-drop box stored its shift and zoom: another view showing
        // the same image takes them; the box itself ignores its own change.
        auto* node = static_cast<TPreviewImage*>(changeData);
        if (!node || node == this || !fImage || node->GetImage() != fImage)
            break;
        if (getMyNewOneUpPrefs()->autoLoadImages)
            FastPreviewImage(fImage, false);
        else
            PreviewImage(fImage, false);
        break;
    }
    case kCurrentColorValuesChanged:
        // The Core Image colour values changed (the colour-adjust sheet, the
        // slider views): they become the shown image's record, and it is
        // shown again with them.
        if (!fImage)
            break;
        // The record is written before the picture is read again, so the new values are on file by
        // then. The list is told last, when the view already shows the result.
        WriteCurrentColorValues();
        PreviewImage(fImage, false);
        if (TVORLFileHandler* handler = Handler(); handler && handler->GetFileList())
            handler->GetFileList()->Changed(kImageSettingsReplaced, fImage);
        break;
    case kColorViewAttached:
        // A slider view was bound to this view: an image without a record
        // of its own takes the current values.
        if (fImage && fImage->GetFile()) {
            auto stored = std::make_unique<myCocoaImageColorAdjustInfo>();
            if (!loadColorAdjustFromFile(fImage->GetFile(), stored.get()))
                WriteCurrentColorValues();
        }
        break;
    case kImageRenamedWithAffix:
        // The field is looked up one level above this view, not two as in DoPostCreate, so
        // fFileNameText cannot stand in for it.
        if (fImage && GetSuperView())
            if (auto* field = dynamic_cast<TStaticText*>(GetSuperView()->FindSubView(kFileNameFieldID)))
                field->SetText(fImage->GetFileName(), true);
        break;
    // Only codes not handled above reach the base class.
    default: TView::DoUpdate(changeCode, changedObject, changeData, dependencySpace); break;
    }
}
