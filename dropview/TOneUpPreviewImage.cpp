/*
 * Composes the picture through a chain of offscreens: fUnadjustedCopy keeps the pixels as loaded,
 * fPreviewOffscreen the colour-adjusted ones and fDisplayOffscreen the view-sized result.
 * PlaceRects works out which part is shown and where, BuildDisplayOffscreen draws it, and
 * Prepare4Drawing adds the operator's message and the redraw. Shift, zoom and colour operations
 * change their fields and then call Prepare4Drawing. Code that loads new pixels has to take a new
 * unadjusted copy afterwards. When another image comes, the fields are written to the old image's
 * record before the new image's values replace them.
 */
#include "dropview/TOneUpPreviewImage.h"

#include "dropview/TDropView.h"
#include "dropview/TShiftAndZoomWindow.h"

#include "chromakey/TRGBValuesView.h"
#include "editor/GraphicsFolderPrefs.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "foundation/PortHelpers.h"
#include "imaging/ColorTreatments.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "imaging/Resampler.h"
#include "layout/GraphicsLibrary.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "preview/PreviewEditTools.h"
#include "preview/TRGBValuesWindow.h"
#include "preview/TThumbNailWindow.h"
#include "sittings/ImageProperties.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacException_AC.h"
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
#include "system/Log.h"

#include <algorithm>
#include <cstring>
#include <string>

CStr255_AC gMyCategory;
CStr255_AC gMyName;

const char* const ClassName_TOneUpPreviewImage = "TOneUpPreviewImage";
TView* _DefaultConstructor_TOneUpPreviewImage() { return new TOneUpPreviewImage; }

namespace {

constexpr IDType kGraphicsWindowID = MakeOSType("ouol");
constexpr IDType kGraphicsListID = MakeOSType("smpc");
constexpr IDType kShiftTextH = MakeOSType("shho");
constexpr IDType kShiftTextV = MakeOSType("shve");
constexpr IDType kZoomTextID = MakeOSType("zoom");
constexpr IDType kZoomSliderID = MakeOSType("fstz");

// Keys (the first character of the key's text).
constexpr unsigned char kLeftArrow = 28;
constexpr unsigned char kRightArrow = 29;
constexpr unsigned char kUpArrow = 30;
constexpr unsigned char kDownArrow = 31;
// A key or button moves the picture by this many screen pixels.
constexpr short kStepPixels = 3;
// A press held this long (ticks) while editing drags the picture.
constexpr UInt32 kDragWaitTicks = 5;
// The side of an image whose size is not known, for the zoom slider.
constexpr long kUnknownImageSide = 2000;
// The quality resampler's method for the finished picture.
constexpr short kQualityMethod = 2;

constexpr RGBColor kBackgroundGrey { 0x8080, 0x8080, 0x8080 };
constexpr RGBColor kWhite { 0xFFFF, 0xFFFF, 0xFFFF };
constexpr RGBColor kBlack { 0, 0, 0 };

// A null world gives an empty rectangle, so callers can measure the result without a check of
// their own.
CRect_AC BoundsOf(GWorldPtr world)
{
    Rect bounds {};
    if (world)
        GetPortBounds(world, &bounds);
    return CRect_AC(bounds);
}

// Does nothing when the window has no static text of that id.
void SetDecimalText(TWindow* window, IDType id, long value)
{
    if (auto* text = dynamic_cast<TStaticText*>(window->FindSubView(id)))
        text->SetText(CStr255_AC(std::to_string(value).c_str()), true);
}

} // namespace

// ---- Free functions ----------------------------------------------------------------------------

short getDPIFromImageRect(CRect_AC r)
{
    // A picture 1440 wide and 1152 high gives 1440 * 100 / 720 = 200, and turned upright 1152 *
    // 100 / 576 = 200, so a turn keeps the value at these proportions. A square picture counts as
    // upright.
    const long width = r.Width();
    const long divisor = width > r.Height() ? 720 : 576;
    return short(width * 100 / divisor);
}

// ---- Life --------------------------------------------------------------------------------------

TOneUpPreviewImage::TOneUpPreviewImage(const TOneUpPreviewImage& other)
    : TCameraPreviewImage(other)
    , TGraphicsOffscreenReceiver(other)
    , OneUpPreviewForWindow(other)
    , fShift(other.fShift)
    , fZoom(other.fZoom)
    , fDragging(other.fDragging)
    , fGraphicCategory(other.fGraphicCategory)
    , fGraphicName(other.fGraphicName)
{
    // Each view disposes its own offscreens, so the copy needs duplicates; shared pointers would
    // be disposed twice.
    if (other.fGraphicOffscreen)
        fGraphicOffscreen = myDuplicateGWorld(other.fGraphicOffscreen);
    if (other.fUnadjustedCopy)
        fUnadjustedCopy = myDuplicateGWorld(other.fUnadjustedCopy);
}

TOneUpPreviewImage::~TOneUpPreviewImage()
{
    if (IsListed(fImage))
        SavePropertiesToFile(fImage);
    // Both windows are told to drop this view before they close, since closing them could
    // otherwise call back into an object that is being destroyed.
    if (auto* shiftAndZoom = dynamic_cast<TShiftAndZoomWindow*>(FindWindowWithIdentifier(kShiftAndZoomWindowID))) {
        shiftAndZoom->ForgetView(this);
        shiftAndZoom->Close();
    }
    if (TWindow* graphics = FindWindowWithIdentifier(kGraphicsWindowID)) {
        if (auto* list = dynamic_cast<TOneUpOverlayList*>(graphics->FindSubView(kGraphicsListID)))
            list->SetOwnerView(nullptr);
        graphics->Close();
    }
    DisposeDisplay();
    fGraphicOffscreen = myDisposeGWorld(fGraphicOffscreen, true);
    fUnadjustedCopy = myDisposeGWorld(fUnadjustedCopy, true);
}

void TOneUpPreviewImage::DoPostCreate(TDocument* itsDocument)
{
    TCameraPreviewImage::DoPostCreate(itsDocument);
    SetGraphicsOffscreen(gMyCategory, gMyName);
}

bool TOneUpPreviewImage::IsListed(const TImageFileObject* image)
{
    // The image is looked up by its pointer and nothing is read through it here. Without a handler
    // or a list the answer is false, and so the callers write no record.
    TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    return image && list && list->IndexOfImage(image) > 0;
}

// The result is stored back so that the field does not keep the disposed world; a null field means
// the display has to be built.
void TOneUpPreviewImage::DisposeDisplay() { fDisplayOffscreen = myDisposeGWorld(fDisplayOffscreen, true); }

void TOneUpPreviewImage::TakeUnadjustedCopy()
{
    // Has to follow each load of new pixels into fPreviewOffscreen. With an old copy left in
    // place, the next colour change would bring the former picture back.
    fUnadjustedCopy = myDisposeGWorld(fUnadjustedCopy, true);
    if (fPreviewOffscreen)
        fUnadjustedCopy = myDuplicateGWorld(fPreviewOffscreen);
}

short TOneUpPreviewImage::PictureDPI() const
{
    // The 0 without a picture makes the steps of OffsetRect and Zoom zero as well, and
    // PreviewImage takes a stored 0 as a sign not to scale the defaults.
    return fPreviewOffscreen ? getDPIFromImageRect(BoundsOf(fPreviewOffscreen)) : short(0);
}

// ---- Composing ---------------------------------------------------------------------------------

CRect_AC TOneUpPreviewImage::PrintArea() const
{
    return CalculateMaximumRect(GetExtent().ToRect(), GetCropRect(), true);
}

GWorldPtr TOneUpPreviewImage::BuildDisplayOffscreen()
{
    GWorldPtr picture = fPreviewOffscreen;
    if (!picture)
        return nullptr;
    const CRect_AC extent = GetExtent().ToRect();
    const CRect_AC area = PrintArea();
    CRect_AC source;
    CRect_AC target;
    PlaceRects(picture, source, target);

    // The world is reused while its size equals the view's; after a resize it is replaced, since
    // Draw copies it without scaling.
    if (fDisplayOffscreen && !(BoundsOf(fDisplayOffscreen) == CRect_AC(0, 0, extent.Width(), extent.Height())))
        DisposeDisplay();
    if (!fDisplayOffscreen) {
        if (extent.IsEmpty())
            return nullptr;
        Rect size { 0, 0, short(extent.Height()), short(extent.Width()) };
        fDisplayOffscreen = myNewGWorld(&size);
        if (!fDisplayOffscreen)
            return nullptr;
        protectTheGworld(fDisplayOffscreen);
    }
    // This also runs in the middle of Draw, so the caller's port has to be current again on
    // return.
    SavedPort saved;
    SetGWorld(fDisplayOffscreen, nullptr);
    RGBBackColor(&kBackgroundGrey);
    const Rect all = BoundsOf(fDisplayOffscreen);
    EraseRect(&all);
    // EraseRect paints with the background colour, hence the grey above. White goes back before
    // the copy because CopyBits tints its result when the port's colours are not black on white.
    RGBBackColor(&kWhite);

    // A large shift can leave no width or height to copy. The picture is then skipped, the print
    // area stays grey inside its outline, and Prepare4Drawing reads the flag to decide on the
    // message.
    fSourceEmpty = source.right <= source.left || source.bottom <= source.top;
    if (!fSourceEmpty) {
        if (fDragging || fUnadjustedCopy) {
            const Rect from = source;
            const Rect to = target;
            myCopyBits(picture, fDisplayOffscreen, &from, &to, srcCopy, nullptr);
        } else {
            betterResizeGworldToGworld(picture, source, fDisplayOffscreen, target, kQualityMethod, false);
        }
        // The copy may have left another port current, and the outline belongs in the display
        // offscreen.
        SetGWorld(fDisplayOffscreen, nullptr);
    }
    RGBForeColor(&kBlack);
    const Rect outline = area;
    FrameRect(&outline);
    return fDisplayOffscreen;
}

void TOneUpPreviewImage::PlaceRects(GWorldPtr picture, CRect_AC& source, CRect_AC& target) const
{
    const CRect_AC bounds = BoundsOf(picture);
    const CRect_AC area = PrintArea();
    target = area;
    // Each step changes the rectangles left by the one before, so the order matters: a shift
    // applied before the zoom would start from a different source. With zoom and shift both 0 the
    // crop stands as it is.
    source = CropAndResize(bounds, area, fCropWhere);
    if (fZoom != 0)
        InsetRects(source, target, bounds, area, fZoom, fCropWhere);
    if (fShift.h != 0 || fShift.v != 0)
        OffsetRects(source, target, bounds, area, fShift);
}

CRect_AC TOneUpPreviewImage::GetSourceRect() const
{
    if (!fPreviewOffscreen)
        return CRect_AC();
    CRect_AC source;
    CRect_AC target;
    PlaceRects(fPreviewOffscreen, source, target);
    return source;
}

GWorldPtr TOneUpPreviewImage::Prepare4Drawing()
{
    // Null means no picture, an empty view or a failed allocation; the view is then neither
    // redrawn nor is the operator told anything.
    GWorldPtr built = BuildDisplayOffscreen();
    if (!built)
        return nullptr;
    // Told once per gesture: a drag tells at its end (SetDragging(false)
    // rebuilds), keys and buttons the first time the area empties.
    if (!fSourceEmpty) {
        fToldShiftedTooFar = false;
    } else if (!fDragging && !fToldShiftedTooFar) {
        fToldShiftedTooFar = true;
        DisplayNormalMessage(kShiftedTooFarMessage);
    }
    // InvalidRect only marks the area; Update draws it within this call, so each key or drag step
    // shows before the next one.
    InvalidRect(GetExtent());
    Update();
    // The field is read again instead of returning the earlier pointer, because Draw may have
    // replaced the world during Update.
    return fDisplayOffscreen;
}

void TOneUpPreviewImage::Draw(const CLongRect_AC& area)
{
    if (!fPreviewOffscreen) {
        TCameraPreviewImage::Draw(area);
        return;
    }
    const CRect_AC extent = GetExtent().ToRect();
    // The display can be missing after ForceRedraw or have the wrong size after a resize.
    // BuildDisplayOffscreen does not invalidate or update the view, so calling it here does not
    // lead back into Draw.
    if (!fDisplayOffscreen || !(BoundsOf(fDisplayOffscreen) == CRect_AC(0, 0, extent.Width(), extent.Height())))
        BuildDisplayOffscreen();
    if (!fDisplayOffscreen)
        return;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    // The graphic goes into the display offscreen itself, so the colour readout in GetCursorID
    // sees it too. Taking a graphic away therefore needs a rebuild, which SetGraphicsOffscreen
    // gets through Prepare4Drawing.
    if (fGraphicOffscreen)
        myCopyOverlayWithMask(1, fGraphicOffscreen, fDisplayOffscreen, BoundsOf(fGraphicOffscreen), PrintArea());
    SetGWorld(port, device);
    simpleDraw(fDisplayOffscreen, BoundsOf(fDisplayOffscreen), extent);
    SetGWorld(port, device);
}

void TOneUpPreviewImage::ForceRedraw()
{
    DisposeDisplay();
    TCameraPreviewImage::ForceRedraw();
}

void TOneUpPreviewImage::UpdateImagePreviewWindow()
{
    if (TView* mark = FindSubView(kMarkCheckBoxID))
        mark->ForceRedraw();
}

// ---- Showing an image --------------------------------------------------------------------------

void TOneUpPreviewImage::PreviewImage(TImageFileObject* image, bool showProgress)
{
    if (fEditing)
        return;
    // Has to come before the base class call, which replaces fImage, and before the new values
    // overwrite the fields that are saved here.
    if (IsListed(fImage))
        SavePropertiesToFile(fImage);
    DisposeDisplay();
    TCameraPreviewImage::PreviewImage(image, showProgress);
    TakeUnadjustedCopy();
    // The base class may return without having taken the image over; the settings of an image that
    // is not shown must not get into the fields.
    if (!image || fImage != image)
        return;

    tImageProperties props;
    if (image->GetFile() && loadPropertiesFromFile(image->GetFile(), &props)) {
        // Written by this or another station: out-of-range values become
        // the neutral ones.
        validateProperties(&props);
        fHRatio = props.hRatio;
        fVRatio = props.vRatio;
        fCropWhere = props.cropWhere;
        SetCropping(props.croppingMode, false);
        fShift = CPoint_AC(props.offset.h, props.offset.v);
        fZoom = props.zoom;
    } else {
        const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
        const short dpi = PictureDPI();
        // Offset and zoom are stored in pixels of the picture they were set on. With defaults set
        // at 100 and a picture of 200, f is 2 and an offset of 15 becomes 30. An equal value, or a
        // stored one of 0, takes them as they are.
        if (prefs->imageDPI > 0 && prefs->imageDPI != dpi) {
            const double f = double(dpi) / prefs->imageDPI;
            fShift.h = short(prefs->previewImageOffset.h * f);
            fShift.v = short(prefs->previewImageOffset.v * f);
            fZoom = short(prefs->previewImageZoom * f);
        } else {
            fShift = CPoint_AC(prefs->previewImageOffset.h, prefs->previewImageOffset.v);
            fZoom = prefs->previewImageZoom;
        }
        fHRatio = prefs->HRatio;
        fVRatio = prefs->VRatio;
        fCropWhere = prefs->cropWhere;
        SetCropping(prefs->croppingMode, false);
    }
    // A new image gets a message of its own, even if the former one had already caused it.
    fToldShiftedTooFar = false;
    DisposeDisplay();
    Prepare4Drawing();
    // Key events go to the target, so the arrows, '+' and '-' work as soon as the image is shown.
    BecomeTarget();
}

void TOneUpPreviewImage::SavePropertiesToFile(TImageFileObject* image)
{
    if (!image || !image->GetFile())
        return;
    tImageProperties props;
    // Zeroed first, so that fields not set below reach the file as zeros and not as leftover stack
    // contents.
    std::memset(&props, 0, sizeof props);
    props.offset.h = fShift.h;
    props.offset.v = fShift.v;
    props.zoom = fZoom;
    props.rotation = image->GetRotation();
    props.croppingMode = fCroppingMode;
    props.hRatio = float(fHRatio);
    props.vRatio = float(fVRatio);
    props.cropWhere = fCropWhere;
    // The colour values stay zero: the image's colour has its own record.
    if (fPreviewOffscreen) {
        const CRect_AC bounds = BoundsOf(fPreviewOffscreen);
        props.imageSize.v = short(bounds.Height());
        props.imageSize.h = short(bounds.Width());
    }
    ::savePropertiesToFile(image->GetFile(), &props);
}

void TOneUpPreviewImage::SaveAllSettingsToImage() { SavePropertiesToFile(fImage); }

void TOneUpPreviewImage::ReloadImage()
{
    // Disposed before the call, so that a drawing inside the base class already composes from the
    // pixels then in fPreviewOffscreen. Rotate keeps the same order.
    DisposeDisplay();
    TCameraPreviewImage::ReloadImage();
    TakeUnadjustedCopy();
}

void TOneUpPreviewImage::Rotate(long command)
{
    DisposeDisplay();
    TCameraPreviewImage::Rotate(command);
    TakeUnadjustedCopy();
}

void TOneUpPreviewImage::DoZoomImage(bool highResolution) { TCameraPreviewImage::DoZoomImage(highResolution); }

void TOneUpPreviewImage::StartEdit() { TCameraPreviewImage::StartEdit(); }

void TOneUpPreviewImage::ChangeCropping()
{
    TCameraPreviewImage::ChangeCropping();
    // Written after the base class has changed the cropping, so that the record holds the new
    // mode.
    SavePropertiesToFile(fImage);
}

// ---- Moving and zooming ------------------------------------------------------------------------

void TOneUpPreviewImage::OffsetRect(CPoint_AC d)
{
    // fShift counts picture pixels while `d` counts screen pixels. At a picture value of 200 a
    // step of 3 becomes 3 * 200 / 72 = 8, and -3 becomes -8. The division truncates toward zero,
    // so at a value of 20 the same step comes out as 0. The long keeps the product from
    // overflowing a short.
    const long dpi = PictureDPI();
    fShift.h = short(fShift.h + d.h * dpi / 72);
    fShift.v = short(fShift.v + d.v * dpi / 72);
    UpdateToolWindowSettings();
    Prepare4Drawing();
    UpdateImagePreviewWindow();
}

void TOneUpPreviewImage::Zoom(bool in)
{
    // The same scaling as for an arrow key: at a picture value of 200 each call changes the zoom
    // by 8.
    const short step = short(kStepPixels * long(PictureDPI()) / 72);
    fZoom = short(in ? fZoom + step : fZoom - step);
    Prepare4Drawing();
    UpdateImagePreviewWindow();
    UpdateToolWindowSettings();
}

void TOneUpPreviewImage::ZoomWithValue(long zoom)
{
    // The value is already in picture pixels and is not scaled as the step in Zoom is.
    fZoom = short(zoom);
    Prepare4Drawing();
    UpdateImagePreviewWindow();
    UpdateToolWindowSettings();
}

void TOneUpPreviewImage::Reset()
{
    // Cropping and colour stay as they are, and the image's record keeps the former values until
    // the next save.
    fZoom = 0;
    fShift = CPoint_AC(0, 0);
    Prepare4Drawing();
    UpdateImagePreviewWindow();
}

void TOneUpPreviewImage::RotateCoreImage(short)
{
    UpdateToolWindowSettings();
    Prepare4Drawing();
    UpdateImagePreviewWindow();
}

void TOneUpPreviewImage::SetDragging(bool dragging)
{
    // A repeated call with the same state returns here, so the rebuild at the end runs once per
    // gesture.
    if (dragging == fDragging)
        return;
    // Set before Prepare4Drawing runs, which would otherwise still see a drag and hold the message
    // back.
    fDragging = dragging;
    if (dragging)
        fToldShiftedTooFar = false;
    else
        Prepare4Drawing();
}

void TOneUpPreviewImage::DoKeyEvent(TToolboxEvent* event)
{
    // Command combinations go to the base class, so Command with '+' or '-' does not zoom here.
    if (!event || event->IsCommandKeyPressed()) {
        TCameraPreviewImage::DoKeyEvent(event);
        return;
    }
    switch (event->GetCharacter()) {
    // The constructor takes h before v, the reverse of the order in which the field comments list
    // them.
    case kLeftArrow: OffsetRect(CPoint_AC(short(-kStepPixels), 0)); return;
    case kRightArrow: OffsetRect(CPoint_AC(kStepPixels, 0)); return;
    case kUpArrow: OffsetRect(CPoint_AC(0, short(-kStepPixels))); return;
    case kDownArrow: OffsetRect(CPoint_AC(0, kStepPixels)); return;
    case '+': Zoom(true); return;
    case '-': Zoom(false); return;
    default: TCameraPreviewImage::DoKeyEvent(event); return;
    }
}

void TOneUpPreviewImage::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis)
{
    if (!fEditing) {
        TCameraPreviewImage::DoMouseCommand(where, event, hysteresis);
        return;
    }
    // The wait tells a drag from a click. If the button is still down after 5 ticks, about a
    // twelfth of a second, the dragger takes over; a shorter press counts as a click, and only a
    // second or later one in a row zooms.
    Delay(kDragWaitTicks, nullptr);
    if (StillDown()) {
        if (gApplication)
            gApplication->PostCommand(new TImageDragger(this, where));
    } else if (event && event->GetClickCount() > 1) {
        Zoom(!event->IsOptionKeyPressed());
    }
}

// ---- Settings ----------------------------------------------------------------------------------

void TOneUpPreviewImage::SetSettingsAsDefault()
{
    if (myMacAppAlert(kOneUpDefaultsAlert, nullptr, 1) != kOneUpDefaultsConfirmItem)
        return;
    tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    prefs->previewImageOffset.h = fShift.h;
    prefs->previewImageOffset.v = fShift.v;
    prefs->previewImageZoom = fZoom;
    // Stored beside shift and zoom so that PreviewImage can scale them for pictures of another
    // size.
    prefs->imageDPI = PictureDPI();
    prefs->colorAdjustInfo = fColorSettings;
    myWritePreviewPref(true);
}

void TOneUpPreviewImage::SetDefaultsFromPrefs()
{
    const tPreviewPrefStruct* prefs = getMyPreviewPrefs();
    fShift = CPoint_AC(prefs->previewImageOffset.h, prefs->previewImageOffset.v);
    fZoom = prefs->previewImageZoom;
}

void TOneUpPreviewImage::RedrawImageWithNewColorSettings(myImageColorAdjustInfo settings, bool)
{
    fColorSettings = settings;
    // Without an unadjusted copy the settings are only remembered and the pixels stay as they are.
    if (!fUnadjustedCopy)
        return;
    // Duplicated before the old pixels are disposed, so a failed allocation leaves the current
    // picture in place.
    GWorldPtr fresh = myDuplicateGWorld(fUnadjustedCopy);
    if (!fresh)
        return;
    myDisposeGWorld(fPreviewOffscreen, true);
    fPreviewOffscreen = fresh;
    DisposeDisplay();
    ApplyColorSettingsToOffscreen(fPreviewOffscreen, settings, fPreviewOffscreen);
    Prepare4Drawing();
}

void TOneUpPreviewImage::UpdateToolWindowSettings()
{
    TWindow* tools = FindWindowWithIdentifier(kEditToolWindowID);
    if (!tools)
        return;
    SetDecimalText(tools, kShiftTextH, fShift.h);
    SetDecimalText(tools, kShiftTextV, fShift.v);
    SetDecimalText(tools, kZoomTextID, fZoom);
    if (auto* slider = dynamic_cast<TRangeControl*>(tools->FindSubView(kZoomSliderID))) {
        CPoint_AC size;
        if (fImage)
            fImage->GetFileSize(size);
        // The range follows the longer side: 2000 gives a minimum of -500 and a maximum of 250. A
        // size of 0 by 0 is replaced, as it would shrink the range to nothing.
        long side = std::max<long>(size.h, size.v);
        if (side == 0)
            side = kUnknownImageSide;
        // Both limits go in before the value, so that the value meets the range of the current
        // image.
        slider->SetMinimum(-side / 4, false);
        slider->SetMaximum(side / 8, false);
        slider->SetValue(fZoom, true);
    }
}

void TOneUpPreviewImage::DoUpdate(long changeCode, MDependable_AC* changedObject, void* changeData,
                                  CDependencySpace_AC* dependencySpace)
{
    if (changeCode == kColorSettingsApplied) {
        // The cast is unchecked: whoever sends this change code must pass an image or null as its
        // data.
        auto* image = static_cast<TImageFileObject*>(changeData);
        TVORLFileHandler* handler = getCurrentInputHandler();
        if (TImageFileList* list = handler ? handler->GetFileList() : nullptr)
            list->Changed(kImageRotated, image);
        if (image && image == fImage) {
            // The order matters. PreviewImage first writes the fields to the record of the image
            // still shown, then reads that record back, so a listed image returns with the default
            // shift and zoom in place of its own.
            SetDefaultsFromPrefs();
            PreviewImage(image, true);
        }
    }
    if (!fEditing) {
        TCameraPreviewImage::DoUpdate(changeCode, changedObject, changeData, dependencySpace);
        return;
    }
    // While editing, other changes do not reach the base class. For this one fEditing is lowered
    // during the call, since PreviewImage, for one, returns at once while it is set.
    if (changeCode == kCurrentColorValuesChanged) {
        fEditing = false;
        TCameraPreviewImage::DoUpdate(changeCode, changedObject, changeData, dependencySpace);
        fEditing = true;
    }
}

short TOneUpPreviewImage::GetCursorID() const
{
    TRGBValuesWindow* window = FindOpenRGBValuesWindow();
    auto* readout = window ? dynamic_cast<TRGBValuesView*>(window->FindSubView(kRGBValuesViewID)) : nullptr;
    // The flag keeps the readout from entering this function again while SetRGBValues runs.
    if (readout && !gInGetCursorIDFunction && fDisplayOffscreen) {
        gInGetCursorIDFunction = true;
        const CLongPoint_AC mouse = GetMouseLocal();
        const CRect_AC bounds = BoundsOf(fDisplayOffscreen);
        // The offscreen has the view's size and starts at 0, 0, so the mouse point serves directly
        // as the pixel position. The right and bottom edges lie outside.
        if (mouse.h >= 0 && mouse.v >= 0 && mouse.h < bounds.Width() && mouse.v < bounds.Height()) {
            CGrafPtr port = nullptr;
            GDHandle device = nullptr;
            GetGWorld(&port, &device);
            SetGWorld(fDisplayOffscreen, nullptr);
            RGBColor colour {};
            GetCPixel(short(mouse.h), short(mouse.v), &colour);
            SetGWorld(port, device);
            // The shift takes 16-bit components to 0 through 255; the grey ground, 0x8080, reads
            // as 128.
            readout->SetRGBValues(CPoint_AC(short(mouse.h), short(mouse.v)), colour.red >> 8, colour.green >> 8,
                                  colour.blue >> 8);
        }
        gInGetCursorIDFunction = false;
    }
    return kArrowCursorID;
}

// ---- The graphic -------------------------------------------------------------------------------

void TOneUpPreviewImage::SetGraphicsOffscreen(const CStr255_AC& category, const CStr255_AC& name)
{
    // DoPostCreate passes these globals themselves, in which case the two assignments change
    // nothing.
    gMyCategory = category;
    gMyName = name;
    fGraphicCategory = category;
    fGraphicName = name;
    fGraphicOffscreen = myDisposeGWorld(fGraphicOffscreen, true);
    // The category alone decides: when it is empty no graphic is loaded, whatever the name says.
    if (category.Length() > 0)
        fGraphicOffscreen = getGraphicOnOffscreen(name, category, true);
    Prepare4Drawing();
}

void TOneUpPreviewImage::GetCategoryAndFilename(CStr255_AC& category, CStr255_AC& name) const
{
    category = fGraphicCategory;
    name = fGraphicName;
}

void TOneUpPreviewImage::ChangeGraphic()
{
    TWindow* window = FindWindowWithIdentifier(kGraphicsWindowID);
    // Only a newly built window gets its owner and category here; one that is found keeps what it
    // has and is brought to the front.
    if (!window) {
        try {
            window = NewTemplateWindow(kOneUpOverlayListViewID, nullptr);
        } catch (const CMacException_AC& e) {
            // A failed build ends the command with a log entry, and the preview goes on without
            // the window.
            NSLog("The graphics window (view %d) cannot be built: %s", kOneUpOverlayListViewID, e.what());
            return;
        }
        if (!window)
            return;
        if (auto* list = dynamic_cast<TOneUpOverlayList*>(window->FindSubView(kGraphicsListID))) {
            list->SetOwnerView(this);
            list->SetCategory(CStr255_AC(getMySelectOverlayfolderPrefs()->name));
        }
    }
    window->Open();
    window->Select();
}

void TOneUpPreviewImage::OpenShiftAndZoom() { OpenShiftAndZoomWindow(this); }
