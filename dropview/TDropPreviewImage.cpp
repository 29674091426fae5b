/*
 * Keeps one image node of the page alive and paints it into the page's drawing offscreen.
 * DoPostCreate gives a new node its key manager and drop handler, the setters store what the
 * template asks for, and Draw turns that state into pixels. Draw takes the keyed composite first,
 * then the view picture, then an icon, and puts border and selection on top. The offscreens are
 * shared state: colour effects are written into them, and Draw itself may create or rebuild the
 * view picture.
 */
#include "dropview/TDropPreviewImage.h"

#include "dropview/TDropView.h"

#include "chromakey/ShellKeyMgr.h"
#include "foundation/PortHelpers.h"
#include "imaging/ColorTreatments.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "imaging/SepiaPrefs.h"
#include "layout/TImageObject.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "preview/TPIPackage.h"
#include "preview/TPreviewImageWindow.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "sittings/TImageFileObject.h"

#include "files/Resources.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "graphics/Icons.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/ConsoleOutput.h"

#include <cmath>
#include <cstring>

const char* const ClassName_TDropPreviewImage = "TDropPreviewImage";
// The node handed out is bare: its key manager and drop handler stay null until DoPostCreate has
// run.
TView* _DefaultConstructor_TDropPreviewImage() { return new TDropPreviewImage; }

// One value for the whole program: the last SetZoomBoxFactor call on any node wins, and copying a
// node leaves it alone.
short gBoxScaleValue = 0;

namespace {

constexpr IDType kColorOptionPopupID = MakeOSType("sepi");
constexpr IDType kSchoolWindowID = MakeOSType("spho");
constexpr IDType kSchoolOrderViewID = MakeOSType("scho");

constexpr RGBColor kBlackColor { 0, 0, 0 };

CRect_AC FrameRectOf(const TView& view)
{
    return view.GetFrame().ToRect();
}

// The fraction is cut off before the match, so 90.5 still gives the 90-degree icon, while 360 or
// -90 falls through to the default.
short EmptyNodeIcon(float startRotation)
{
    switch (int(startRotation)) {
    case 0: return kEmptyNodeIcon0;
    case 90: return kEmptyNodeIcon90;
    case 180: return kEmptyNodeIcon180;
    case 270: return kEmptyNodeIcon270;
    default: return kEmptyNodeIconOther;
    }
}

} // namespace

// ---- Life ---------------------------------------------------------------------------------------

TDropPreviewImage::TDropPreviewImage()
{
    fCroppingMode = 1;
    fColorSettings = myImageColorAdjustInfo {};
    // The header's initializer zeroes the rest of the mask; only the shape needs a value of its
    // own.
    fExclusionMask.shape = kMaskShapeRect;
}

// A field named neither here nor in the body silently takes its header default in the copy. That
// is intended for the offscreens, the drop handler, fDragging and fOverlayReady; a new setting has
// to be added by hand. The selected state is carried over.
TDropPreviewImage::TDropPreviewImage(const TDropPreviewImage& other)
    : TPreviewImage(other)
    , DropNodeForLayout(other)
    , fRotationStartValue(other.fRotationStartValue)
    , fOffset(other.fOffset)
    , fZoomSteps(other.fZoomSteps)
    , fSelected(other.fSelected)
    , fCKSrcRect(other.fCKSrcRect)
    , fNewTestBnds(other.fNewTestBnds)
    , fCKDstRect(other.fCKDstRect)
    , fAngleViewEnabled(other.fAngleViewEnabled)
    , fResizeSrcRect(other.fResizeSrcRect)
    , fResizeDstRect(other.fResizeDstRect)
    , fLastDstRect(other.fLastDstRect)
    , fColor(other.fColor)
    , fMirror(other.fMirror)
    , fConversionType(other.fConversionType)
    , fMarkedImageNumber(other.fMarkedImageNumber)
    , fImageSize(other.fImageSize)
    , fComposite(other.fComposite)
    , fBackingColor(other.fBackingColor)
    , fBackingColorPicked(other.fBackingColorPicked)
    , fBorderFlag(other.fBorderFlag)
    , fBorderWidth(other.fBorderWidth)
    , fBorderColor(other.fBorderColor)
    , fLastExtent(other.fLastExtent)
    , fAnyAngleOn(other.fAnyAngleOn)
    , fAngle(other.fAngle)
    , fAngleDirection(other.fAngleDirection)
    , fStartAngle(other.fStartAngle)
    , fStartDirection(other.fStartDirection)
    , fZoomBoxRect(other.fZoomBoxRect)
    , fZoomBoxFactor(other.fZoomBoxFactor)
    , fImageWidth(other.fImageWidth)
    , fImageHeight(other.fImageHeight)
    , fDefocus(other.fDefocus)
    , fInward(other.fInward)
    , fShrink(other.fShrink)
    , fExclusionMask(other.fExclusionMask)
{
    // Built-in arrays cannot be copied from another array in the initializer list. The sizes come
    // from the fields, so changing an array's length needs no edit here.
    std::memcpy(fReservedPoints, other.fReservedPoints, sizeof(fReservedPoints));
    std::memcpy(fJunkMaskPoints, other.fJunkMaskPoints, sizeof(fJunkMaskPoints));
    std::memcpy(fNodeFileName, other.fNodeFileName, sizeof(fNodeFileName));
    std::memcpy(fJunkMask, other.fJunkMask, sizeof(fJunkMask));
    // The offscreens stay with the original; the copy builds its own when
    // drawn or loaded, and keys with a manager of its own.
    if (other.fKeyMgr)
        fKeyMgr = new TShellKeyMgr2;
}

TDropPreviewImage::~TDropPreviewImage()
{
    // The handlers go first because the drop handler was made with a pointer to this node, whose
    // pictures and key manager are released below.
    delete fDropHandler;
    fDropHandler = nullptr;
    delete fDragHandler;
    fDragHandler = nullptr;
    // The school order entered for the shown image is saved as it leaves.
    if (fImage && IsSchoolPhotographyMode())
        if (TWindow* school = FindWindowWithIdentifier(kSchoolWindowID))
            if (auto* order = dynamic_cast<TSchoolPhotographyView*>(school->FindSubView(kSchoolOrderViewID)))
                order->EndPreview(fImage);
    fViewOffscreen = myDisposeGWorld(fViewOffscreen, false);
    fOverlayOffscreen = myDisposeGWorld(fOverlayOffscreen, false);
    fCompositeOffscreen = myDisposeGWorld(fCompositeOffscreen, false);
    delete fKeyMgr;
    fKeyMgr = nullptr;
    fExtMonitorOffscreen = myDisposeGWorld(fExtMonitorOffscreen, true);
    fUnadjustedOffscreen = myDisposeGWorld(fUnadjustedOffscreen, true);
}

void TDropPreviewImage::DoPostCreate(TDocument* itsDocument)
{
    TPreviewImage::DoPostCreate(itsDocument);
    // Plain nodes key too (their loads set the manager's scaling): the
    // manager lives as long as the node.
    delete fKeyMgr;
    // Deleting the old manager first keeps a copied node, or a second call, from leaking the one
    // it already has.
    fKeyMgr = new TShellKeyMgr2;
    fLastExtent = CRect_AC(0, 0, 0, 0);
    // Images of other nodes are dropped here, beside the thumbnails that the
    // preview view's own handler takes.
    delete fDropHandler;
    fDropHandler = NewSimpleDragHandler(this, &TDropPreviewImage::HandleDragImage, kNodeImageFlavour);
}

void TDropPreviewImage::Activate(bool activating)
{
    LogToStandardOutput("TDropPreviewImage::Activate\n");
    if (activating)
        Focus();
}

void TDropPreviewImage::ForceRedraw()
{
    // Names TView's version outright, so a redraw of the node passes over any step of
    // TPreviewImage.
    TView::ForceRedraw();
}

TDropView* TDropPreviewImage::Page() const
{
    // Looked up at each call rather than stored, so it follows the node to another parent. Only
    // the direct parent counts; with none, or one of another type, the answer is null and Draw
    // does nothing.
    return dynamic_cast<TDropView*>(GetSuperView());
}

// ---- Settings -------------------------------------------------------------------------------------

void TDropPreviewImage::SetNodeFileName(const unsigned char* name)
{
    // Going through a CStr31_AC lets the copy take the field's full size even when the caller's
    // string is shorter. A zero length byte means no name, which ColorEffect tests.
    std::memcpy(fNodeFileName, CStr31_AC(name).Data(), sizeof(fNodeFileName));
}

void TDropPreviewImage::SetDropImageSpecs(bool color, bool mirror, short markedImageNumber, short conversionType)
{
    fColor = color;
    fMirror = mirror;
    fMarkedImageNumber = markedImageNumber;
    fConversionType = conversionType;
}

void TDropPreviewImage::SetImageWidthAndHeight(float width, float height)
{
    fImageWidth = width;
    fImageHeight = height;
}

void TDropPreviewImage::SetBorderSpecs(short flag, short width, CRGBColor_AC color)
{
    fBorderFlag = flag;
    fBorderWidth = width;
    fBorderColor = color;
}

void TDropPreviewImage::GetBorderSpecs(short& flag, short& width, CRGBColor_AC& color) const
{
    flag = fBorderFlag;
    width = fBorderWidth;
    color = fBorderColor;
}

// The square holds the node at any angle, since no corner lies farther from the centre than half
// the diagonal. A frame 300 wide and 400 high has the diagonal 500, so it grows by 100 left and
// right and by 50 above and below. Halves are cut off: 100 by 100 gives 141, grows by 20 a side
// and ends 140 wide.
void TDropPreviewImage::ComputeZoomBox()
{
    CRect_AC box = FrameRectOf(*this);
    const int width = box.Width();
    const int height = box.Height();
    const int d = int(std::sqrt(double(width) * width + double(height) * height));
    box.top = short(box.top - (d - height) / 2);
    box.bottom = short(box.bottom + (d - height) / 2);
    box.left = short(box.left - (d - width) / 2);
    box.right = short(box.right + (d - width) / 2);
    fZoomBoxRect = box;
}

void TDropPreviewImage::SetDoOtherAngle(short on, short angle, short direction, bool rebuild)
{
    // -99 marks a start angle not yet recorded. Calls with 30 and then 45 leave fStartAngle at 30
    // and fAngle at 45.
    if (fStartAngle == -99) {
        fStartAngle = angle;
        fStartDirection = direction;
    }
    fAnyAngleOn = on;
    fAngle = angle;
    fAngleDirection = direction;
    ComputeZoomBox();
    // The node's pictures are rebuilt by its loading code; here the new
    // angle shows at the next drawing.
    if (rebuild)
        ForceRedraw();
}

void TDropPreviewImage::SetZoomBoxFactor(short factor, bool rebuild)
{
    fZoomBoxFactor = factor;
    gBoxScaleValue = factor;
    // The box follows from the frame alone; the factor does not enter into it.
    ComputeZoomBox();
    if (rebuild)
        ForceRedraw();
}

short TDropPreviewImage::GetAngle(short& direction) const
{
    direction = fAngleDirection;
    return fAngle;
}

GWorldPtr TDropPreviewImage::GetThumbNailImage() const
{
    // The world comes from the image object and is not one of the offscreens this node disposes.
    return fImage ? fImage->GetOffscreen() : nullptr;
}

// ---- Drawing --------------------------------------------------------------------------------------

short TDropPreviewImage::ColorEffect() const
{
    if (!getMyPreviewPrefs()->promptForColorOptions || fNodeFileName[0] == 0)
        return 0;
    TWindow* preview = FindWindowWithIdentifier(kPreviewWindowIdentifier);
    auto* popup = preview ? dynamic_cast<TPopup*>(preview->FindSubView(kColorOptionPopupID)) : nullptr;
    const short item = popup ? popup->GetCurrentItem() : 0;
    // Only items 2 to 4 name an effect. A missing window or popup counts as item 0 and so also
    // means none.
    return item >= 2 && item <= 4 ? item : 0;
}

// Works in place: source and destination are the same world, so the effect stays in the offscreen
// after the drawing.
void TDropPreviewImage::ApplyColorEffect(GWorldPtr picture, short effect) const
{
    switch (effect) {
    case 2: doGrayScaleTheImageInGWorld(picture); break;
    case 3: ConvertOffscreenToSepiaNew(picture, getMySepiatonePrefs()->colorAdjustInfo, picture, kSepiaMode); break;
    case 4: ConvertOffscreenToSepiaNew(picture, getMySepiatonePrefs()->colorAdjustInfo, picture, kOldTimePhotoMode); break;
    default: break;
    }
}

void TDropPreviewImage::Draw(const CLongRect_AC&)
{
    TDropView* page = Page();
    GWorldPtr drawing = page ? page->GetDrawOffscreen() : nullptr;
    if (!drawing)
        return;
    const CRect_AC frame = FrameRectOf(*this);
    const CRect_AC extent = GetExtent().ToRect();
    SavedPort saved;

    // A turned node without a picture shows the placeholder over its extent.
    if (!fViewOffscreen && fAnyAngleOn != 0 && fAngle != 0 && !extent.IsEmpty()) {
        // The placeholder becomes the node's view picture, so later drawings find it and take the
        // turned path below. HasPicture still answers false, as it looks at the preview offscreen.
        Rect bounds = extent;
        fViewOffscreen = myNewGWorld(&bounds);
        if (fViewOffscreen) {
            protectTheGworld(fViewOffscreen);
            if (PicHandle placeholder = GetPicture(kTurnedNodePicture)) {
                SetGWorld(fViewOffscreen, nullptr);
                DrawPicture(placeholder, &bounds);
            }
        }
    }

    const short effect = ColorEffect();
    auto copyOntoPage = [&](GWorldPtr picture) {
        // At rest only the part last filled is copied, moved to the frame's origin: a rectangle
        // from 10 to 90 across in a frame starting at 200 lands at 210 to 290. During a gesture,
        // the whole extent goes to the whole frame.
        CRect_AC source = fDragging || fLastDstRect.IsEmpty() ? extent : fLastDstRect;
        CRect_AC target = source;
        if (fDragging)
            target = frame;
        else
            target.Offset(frame.left, frame.top);
        myCopyBits(picture, drawing, &source, &target, srcCopy, nullptr);
    };
    // Both are needed: a composite left over while the flag is off is passed by and the view
    // picture is shown.
    if (fComposite && fCompositeOffscreen) {
        ApplyColorEffect(fCompositeOffscreen, effect);
        copyOntoPage(fCompositeOffscreen);
    } else if (fViewOffscreen) {
        // Without a preview offscreen there is nothing to rebuild from, so the view picture is
        // kept and treated as it is.
        if (effect == 4 && fPreviewOffscreen) {
            // The old-time look is made from a fresh picture each time.
            fViewOffscreen = myDisposeGWorld(fViewOffscreen, false);
            Prepare4Drawing(false);
            SetGWorld(drawing, nullptr);
        }
        if (fViewOffscreen)
            ApplyColorEffect(fViewOffscreen, effect);
        if (fViewOffscreen && fAnyAngleOn != 0) {
            // The turned corners reach outside the frame, so the whole diagonal square is cleared
            // of the previous position during a gesture.
            if (fDragging) {
                SetGWorld(drawing, nullptr);
                EraseRect(&fZoomBoxRect);
            }
            DrawRotated(drawing, fViewOffscreen, frame);
        } else if (fViewOffscreen) {
            copyOntoPage(fViewOffscreen);
        }
    } else {
        SetGWorld(drawing, nullptr);
        PlotIconID(&frame, kAlignNone, kTransformNone, EmptyNodeIcon(fRotationStartValue));
    }

    // The copying paths above need not have made the page's offscreen current, yet the pen calls
    // below draw into the current port.
    SetGWorld(drawing, nullptr);
    if (!fDragging && fBorderFlag != 0) {
        // The division is cut to whole pixels: width 4 gives a pen of 3, width 2 gives 1, and
        // width 1 gives 0, which draws no border.
        const short pen = short(int(fBorderWidth / 1.3));
        const bool zeroFrame = frame.left == 0 && frame.top == 0 && frame.right == 0 && frame.bottom == 0;
        const CRect_AC border = zeroFrame ? extent : frame;
        if (pen > 0) {
            PenSize(pen, pen);
            RGBForeColor(&fBorderColor);
            FrameRect(&border);
        }
        // Black goes back before the selection frame, which would otherwise take the border's
        // colour.
        RGBForeColor(&kBlackColor);
        PenNormal();
    }
    if (!fDragging && fSelected) {
        CRect_AC selection = frame;
        // One pixel in with a pen of 2, the selection covers the second and third pixels from the
        // frame's edge and leaves the outermost one showing.
        selection.Inset(1, 1);
        PenNormal();
        PenSize(2, 2);
        FrameRect(&selection);
        PenNormal();
    }
}

void TDropPreviewImage::DrawWithOffset(GWorldPtr destination)
{
    // Unlike Draw, this takes a composite whenever one exists, whatever fComposite says, and adds
    // no effect, free angle, border or selection.
    GWorldPtr picture = fCompositeOffscreen ? fCompositeOffscreen : fViewOffscreen;
    if (!picture || !destination)
        return;
    const CRect_AC source = myGetPortRect(picture);
    const CRect_AC frame = FrameRectOf(*this);
    myCopyBits(picture, destination, &source, &frame, srcCopy, nullptr);
}
