/*
 * Keeps the settings of one image box on a layout, converts them to and from layout records, and
 * draws the box in the editor and the preview. A record in host order enters through New, which
 * sets defaults and then calls Set; Get and WriteToNew take the way back. The editor draws the
 * free-angle placeholder if that is switched on, else the picture in fImage, else an icon for the
 * rotation; the preview never shows the picture. The object owns fImage and fMaskedImage, which
 * SetImage replaces together and the destructor disposes.
 */
#include "layout/TImageObject.h"
#include "layout/TImageSettingsWindow.h"

#include "layout/LayoutFile.h"
#include "layout/TLayoutView.h"
#include "layout/SourceRectangle.h"

#include "layout/TScalableView.h"

#include "foundation/Messages.h"
#include "foundation/PortHelpers.h"
#include "foundation/CropGeometry.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "prefs/PreviewPrefs.h"

#include "base/ByteOrder.h"
#include "files/Resources.h"
#include "framework/Window.h"
#include "graphics/Icons.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <cmath>

#include <algorithm>
#include <cstring>

namespace {

void swapShort(SInt16& w)
{
    w = SInt16(_OSSwapInt16(UInt16(w)));
}

// The swap works on the bits as an integer, since converting the number itself would change its
// value. 90.0 has the bits 0x42B40000 and becomes 0x0000B442.
void swapFloat(float& f)
{
    f = BitsToFloat(_OSSwapInt32(FloatBits(f)));
}

// The fields after the head, in either direction (byte reversal is its
// own inverse). borderColor and zoomBoxFactor stay as the host has them.
void swapFields(CImageDesc* desc, bool swap)
{
    // On a big-endian host the file's order is already the host's, so there is nothing to do even
    // when a swap is asked for.
    if (!swap || !kHostIsLittleEndian)
        return;
    swapShort(desc->resizeMode);
    swapShort(desc->fileVRefNum);
    desc->fileParID = SInt32(_OSSwapInt32(UInt32(desc->fileParID)));
    swapFloat(desc->imageRotation);
    swapShort(desc->offsetV);
    swapShort(desc->offsetH);
    swapShort(desc->insetSteps);
    swapShort(desc->colorAdjust.red);
    swapShort(desc->colorAdjust.green);
    swapShort(desc->colorAdjust.blue);
    swapShort(desc->colorAdjust.dark);
    swapShort(desc->colorAdjust.light);
    swapShort(desc->colorAdjust.gamma);
    swapShort(desc->borderOn);
    swapShort(desc->borderWidth);
    swapShort(desc->imageSize);
    swapShort(desc->orientation);
    swapShort(desc->useAnyAngle);
    swapShort(desc->angle);
    swapShort(desc->angleDirection);
    swapShort(desc->sourceRectFlag);
    for (float& f : desc->sourceRect)
        swapFloat(f);
}

// A length-prefixed string copied into a field of `size` bytes: at most
// size - 1 characters, the rest zero.
void copyPString(UInt8* to, std::size_t size, const UInt8* from, std::size_t fromSize)
{
    std::memset(to, 0, size);
    // The smallest of the stored length and the room in both fields. A length of 40 from a 64-byte
    // field into a 32-byte one gives 31, so neither field is overrun.
    const std::size_t n = std::min<std::size_t>({ from[0], size - 1, fromSize - 1 });
    // The length is written anew because n can be smaller than the source's own length byte.
    to[0] = UInt8(n);
    std::memcpy(to + 1, from + 1, n);
}

// The comparison is exact: only 0 and 180 leave width and height as they are. Callers must pass 0,
// not 360, for an unturned box.
bool isUpright(float rotation)
{
    return rotation == 0 || rotation == 180;
}

} // namespace

void swapImageDesc(CImageDesc* desc, bool swap)
{
    swapLayoutInfo(&desc->info, swap);
    swapFields(desc, swap);
}

void swapFromHost_CImageDesc(CImageDesc* desc, bool swap)
{
    swapFromHost_LayoutInfo(&desc->info, swap);
    swapFields(desc, swap);
}

const LayoutRecordClass& TImageObject::RecordClass()
{
    static const LayoutRecordClass recordClass
        = MakeLayoutRecordClass<CImageDesc, TImageObject, swapImageDesc, swapFromHost_CImageDesc>(
            kImageObjectTag, kImageObjectRecordVersion);
    return recordClass;
}

void TImageObject::RegisterRecordClass()
{
    RegisterLayoutRecordClass(RecordClass());
}

// The list is kept by hand: a field added to the class must be added here too, or clones lose it.
// The worlds stay out because both objects would dispose the same one; a clone gets its pictures
// through SetImage or while drawing.
TImageObject::TImageObject(const TImageObject& other)
    : TLayoutObject(other)
{
    // Every field but the two owned worlds, which belong to `other`.
    fResizeMode = other.fResizeMode;
    fNode = other.fNode;
    fImageFile = other.fImageFile;
    fColorAdjust = other.fColorAdjust;
    fDoComposite = other.fDoComposite;
    fForceOrientation = other.fForceOrientation;
    fOrientation = other.fOrientation;
    fUseAnyAngle = other.fUseAnyAngle;
    fAngle = other.fAngle;
    fAngleDirection = other.fAngleDirection;
    fExclusionSourceRect = other.fExclusionSourceRect;
    fExclusionDestRect = other.fExclusionDestRect;
    fBorderOn = other.fBorderOn;
    fBorderWidth = other.fBorderWidth;
    fBorderColor = other.fBorderColor;
    std::copy(std::begin(other.fExclusionPoints), std::end(other.fExclusionPoints), fExclusionPoints);
    std::copy(std::begin(other.fJunkMaskPoints), std::end(other.fJunkMaskPoints), fJunkMaskPoints);
    fStartRotation = other.fStartRotation;
    fImageRotation = other.fImageRotation;
    fOffset = other.fOffset;
    fInsetSteps = other.fInsetSteps;
    fZoomBoxFactor = other.fZoomBoxFactor;
    fImageSize = other.fImageSize;
    std::memcpy(fGraphicCategory, other.fGraphicCategory, sizeof(fGraphicCategory));
    std::memcpy(fGraphicName, other.fGraphicName, sizeof(fGraphicName));
    // Only the pointer is copied, so a clone refers to the same view as its source. The destructor
    // does not dispose it.
    fOwnerView = other.fOwnerView;
    std::copy(std::begin(other.fJunkMasks), std::end(other.fJunkMasks), fJunkMasks);
    std::memcpy(fNodeFileName, other.fNodeFileName, sizeof(fNodeFileName));
    fHasOwnKeySettings = other.fHasOwnKeySettings;
    fDefocus = other.fDefocus;
    fInward = other.fInward;
    fShrink = other.fShrink;
    fKeyCoefficients = other.fKeyCoefficients;
    fExclusionMask = other.fExclusionMask;
    fScalingFactor = other.fScalingFactor;
    fDPI = other.fDPI;
}

TImageObject::~TImageObject()
{
    fImage = myDisposeGWorld(fImage, false);
    fMaskedImage = myDisposeGWorld(fMaskedImage, false);
}

TImageObject* TImageObject::New(const CLongRect_AC& bounds)
{
    auto* object = new TImageObject;
    object->IImageObject(bounds);
    return object;
}

TImageObject* TImageObject::New(CImageDesc* desc)
{
    // The defaults go in first and Set then overwrites them. Set copies numbers as they stand, so
    // the record must already be in host order.
    auto* object = New(desc->info.bounds);
    object->Set(desc);
    return object;
}

void TImageObject::IImageObject(const CLongRect_AC& bounds)
{
    ILayoutObject();
    fBounds = bounds;
    fObjectType = kImageObjectTag;
    // Mode 1 makes DrawContent crop the picture to fill the box; any other value fits the whole
    // picture inside it.
    fResizeMode = 1;
    fOrientation = 2;
    fBorderOn = 0;
    fBorderWidth = 1;
    fBorderColor = CRGBColor_AC(0, 0, 0);
    fGraphicCategory[0] = 0;
    fGraphicName[0] = 0;
    fOwnerView = nullptr;
}

TImageObject* TImageObject::Clone() const
{
    return new TImageObject(*this);
}

// Takes over settings only. The loaded pictures are left alone, and the record's source rectangle
// is not read back, since Get fills it from the ticket.
void TImageObject::Set(const CImageDesc* desc)
{
    SetLayoutInfo(&desc->info);
    fResizeMode = desc->resizeMode;
    fImageFile.vRefNum = desc->fileVRefNum;
    fImageFile.parID = desc->fileParID;
    // The length bytes come from a file, so the strings go through copyPString, which cuts them to
    // the field instead of trusting the prefix.
    copyPString(fImageFile.name, sizeof(fImageFile.name), desc->fileName, sizeof(desc->fileName));
    copyPString(fGraphicCategory, sizeof(fGraphicCategory), desc->graphicCategory, sizeof(desc->graphicCategory));
    copyPString(fGraphicName, sizeof(fGraphicName), desc->graphicName, sizeof(desc->graphicName));
    fBorderOn = desc->borderOn;
    fBorderWidth = desc->borderWidth;
    fBorderColor = desc->borderColor;
    fImageRotation = desc->imageRotation;
    fOffset.v = desc->offsetV;
    fOffset.h = desc->offsetH;
    fInsetSteps = desc->insetSteps;
    fImageSize = desc->imageSize;
    fDoComposite = desc->doComposite != 0;
    fColorAdjust = desc->colorAdjust;
    fForceOrientation = desc->forceOrientation != 0;
    fOrientation = desc->orientation;
    fUseAnyAngle = desc->useAnyAngle;
    fAngle = desc->angle;
    fAngleDirection = desc->angleDirection;
    fZoomBoxFactor = desc->zoomBoxFactor;
}

void TImageObject::Get(CImageDesc* desc) const
{
    // Clears the whole record first, so bytes that no line below sets reach the file as zeros,
    // among them the source rectangle when there is no crop. It has to precede GetLayoutInfo,
    // whose output it would wipe.
    std::memset(static_cast<void*>(desc), 0, sizeof(*desc));
    GetLayoutInfo(&desc->info);
    desc->resizeMode = fResizeMode;
    desc->fileVRefNum = fImageFile.vRefNum;
    desc->fileParID = fImageFile.parID;
    copyPString(desc->fileName, sizeof(desc->fileName), fImageFile.name, sizeof(fImageFile.name));
    desc->imageRotation = fImageRotation;
    desc->offsetV = fOffset.v;
    desc->offsetH = fOffset.h;
    desc->insetSteps = fInsetSteps;
    desc->colorAdjust = fColorAdjust;
    copyPString(desc->graphicCategory, sizeof(desc->graphicCategory), fGraphicCategory, sizeof(fGraphicCategory));
    copyPString(desc->graphicName, sizeof(desc->graphicName), fGraphicName, sizeof(fGraphicName));
    desc->doComposite = fDoComposite ? 1 : 0;
    desc->borderOn = fBorderOn;
    desc->borderWidth = fBorderWidth;
    desc->borderColor = fBorderColor;
    desc->imageSize = fImageSize;
    desc->forceOrientation = fForceOrientation ? 1 : 0;
    desc->orientation = fOrientation;
    desc->useAnyAngle = fUseAnyAngle;
    desc->angle = fAngle;
    desc->angleDirection = fAngleDirection;
    // The crop chosen on the till's ticket, while one is being printed.
    if (NSRect crop {}; isNewSourceRectangleMethod(&crop)) {
        // The flag tells a real crop from the zeros left by the clearing above. The four values
        // are x, y, width and height, not two corners.
        desc->sourceRectFlag = 1;
        desc->sourceRect[0] = crop.origin.x;
        desc->sourceRect[1] = crop.origin.y;
        desc->sourceRect[2] = crop.size.width;
        desc->sourceRect[3] = crop.size.height;
    }
    desc->zoomBoxFactor = fZoomBoxFactor;
}

void TImageObject::WriteToNew(CStream_AC* stream)
{
    CImageDesc desc;
    Get(&desc);
    NSLog("TImageObject::WriteToNew offset = (%d, %d), insetSteps = %d, scalingFactor = %f, zoomBoxFactor = %d",
          int(fOffset.h), int(fOffset.v), int(fInsetSteps), double(fScalingFactor), int(fZoomBoxFactor));
    WriteLayoutRecord(stream, RecordClass(), &desc);
}

// Turning between upright and sideways swaps the box's width and height about its top-left corner.
// A box from (10, 20) to (110, 70) turned from 0 to 90 ends at (60, 120); from 0 to 180 or 90 to
// 270 it keeps its shape. The page's limits are not checked here; CanRotate does that.
void TImageObject::SetImageRotation(float rotation)
{
    if (isUpright(fImageRotation) != isUpright(rotation)) {
        // Both sizes are taken before either edge moves, as the new right edge would otherwise
        // spoil the width.
        const SInt32 width = fBounds.right - fBounds.left;
        const SInt32 height = fBounds.bottom - fBounds.top;
        fBounds.right = fBounds.left + height;
        fBounds.bottom = fBounds.top + width;
        SetConstants();
    }
    // Stored last, because the test above compares the new angle with the old one.
    fImageRotation = rotation;
}

// Tries out the box that SetImageRotation would make, without changing the object. A turn that
// keeps the shape is always allowed.
bool TImageObject::CanRotate(float angle, TLayoutView* view) const
{
    if (isUpright(fImageRotation) == isUpright(angle))
        return true;
    const SInt32 width = fBounds.right - fBounds.left;
    const SInt32 height = fBounds.bottom - fBounds.top;
    CLongPoint_AC size;
    view->GetRealSize(size);
    // The height is added to the left edge and the width to the top, as after the turn. On a page
    // 800 wide, a box 100 wide and 500 high at left 400 would reach 900, so the answer is false.
    return fBounds.left >= 0 && fBounds.top >= 0 && fBounds.left + height <= size.h && fBounds.top + width <= size.v;
}

// Takes ownership of `image`; null just drops both pictures. The old worlds are disposed first, so
// the object's own fImage must not be passed in.
void TImageObject::SetImage(GWorldPtr image)
{
    fImage = myDisposeGWorld(fImage, false);
    fMaskedImage = myDisposeGWorld(fMaskedImage, false);
    fImage = image;
    if (image)
        fMaskedImage = myDuplicateGWorldWithMask(image);
}

// Direction 1 turns the angle round, so 30 gives 330; direction 2 keeps it at 30. Any other
// direction means no turn, whatever fAngle holds.
short TImageObject::GetEffectiveAngle() const
{
    if (fAngleDirection == 1)
        return short(360 - fAngle);
    if (fAngleDirection == 2)
        return fAngle;
    return 0;
}

// ---- Drawing in the editor and the template preview --------------------------------
//
// The application's placeholder picture 'PICT' 153 and the rotation icons
// 1101-1104 are drawn when they are among its resources; missing ones are
// skipped without a message.

namespace {

constexpr short kFreeAnglePictureID = 153;
// The icons of a box turned 0, 90, 180 and 270 degrees, and the offset of
// their selected looks (1111-1114).
constexpr short kUprightIconID = 1101;
constexpr short kSelectedIconOffset = 10;
constexpr unsigned long kTemplateDesignWindowID = MakeOSType("tmpd");
constexpr RGBColor kBlackColour { 0, 0, 0 };

CRect_AC boxAt72(const TLayoutObject& o)
{
    // The right and bottom edges are converted from the sum of position and size, not from the
    // size alone, so two boxes that meet on the layout also meet in pixels. The order is left,
    // top, right, bottom.
    return CRect_AC(TruncatedPageCoordinate(72 * o.fX), TruncatedPageCoordinate(72 * o.fY),
                    TruncatedPageCoordinate(72 * (o.fX + o.fWidth)), TruncatedPageCoordinate(72 * (o.fY + o.fHeight)));
}

} // namespace

void TImageObject::PlotRotationIcon(const CRect_AC& box, bool selected) const
{
    short icon = 0;
    // The cast drops the fraction, so 90.4 still gets the icon for 90, while 89.9 becomes 89 and
    // gets none.
    switch (int(fImageRotation)) {
    case 0:
        icon = kUprightIconID;
        break;
    case 90:
        icon = kUprightIconID + 1;
        break;
    case 180:
        icon = kUprightIconID + 2;
        break;
    case 270:
        icon = kUprightIconID + 3;
        break;
    default:
        return; // a box turned by another angle shows no icon
    }
    // A selected box at 90 degrees goes from icon 1102 to 1112.
    if (selected)
        icon = short(icon + kSelectedIconOffset);
    PlotIconID(&box, kAlignNone, kTransformNone, icon);
}

// The answer tells the caller whether the box has been dealt with. It is true whenever a free
// angle is in use, even if the placeholder could not be loaded and nothing was drawn.
bool TImageObject::DrawFreeAnglePlaceholder(GWorldPtr destination, CRect_AC box)
{
    if (!fUseAnyAngle)
        return false;
    // The placeholder is loaded only while there is no masked image. It then stays in fMaskedImage
    // for later draws until SetImage or the destructor disposes it.
    if (!fMaskedImage)
        if (PicHandle picture = GetPicture(kFreeAnglePictureID))
            fMaskedImage = PicHandleToOffscreen(picture);
    if (fMaskedImage) {
        myFillOffscreen(fMaskedImage);
        DrawRotatedGWorldAlpha(GetEffectiveAngle(), destination, fMaskedImage, box, 0);
    }
    return true;
}

void TImageObject::DrawContent(TScalableView* view)
{
    waitfor(1);
    // Converted on a copy, since Real2ViewRect changes its argument and the object's bounds must
    // stay in layout units.
    CLongRect_AC r = fBounds;
    view->Real2ViewRect(r);
    const CRect_AC box = view->ViewToQD(r);
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    // Remembered so that the port can be set again after the picture has been copied to the
    // screen.
    GetGWorld(&port, &device);

    if (DrawFreeAnglePlaceholder(port, box)) {
        const int w = box.right - box.left, h = box.bottom - box.top;
        // The side is the box's diagonal, so the box stays inside the square at any angle. A 30 by
        // 40 box gives 50, and the square starts 10 to the left of the box and 5 above it.
        const short side = short(std::sqrt(double(w) * w + double(h) * h));
        const short left = short(box.left + w / 2 - side / 2), top = short(box.top + h / 2 - side / 2);
        // A plain Rect takes top, left, bottom, right, unlike the CRect_AC built in boxAt72.
        const Rect square { top, left, short(top + side), short(left + side) };
        FrameRect(&square);
        // Leaves out the letter, the border and the base class's drawing for a free-angle box.
        return;
    }
    if (fImage) {
        const CRect_AC imageRect = myGetPortRect(fImage);
        CRect_AC source = imageRect, destination = box;
        // Mode 1 narrows the source and fills the box; otherwise the source stays whole and the
        // destination is reduced to fit.
        if (fResizeMode == 1)
            source = CropAndResize(imageRect, box, getMyPreviewPrefs()->cropWhere);
        else
            destination = ResizeToFit(box, imageRect);
        // The copy may hand back a world to keep for later draws; on null the present fImage is
        // retained.
        if (GWorldPtr shown = copyGWorldToScreen(fImage, source, destination, false))
            fImage = shown;
        // The letter and the border below draw into the current port, so it has to be the view's
        // again.
        SetGWorld(port, device);
    } else {
        auto* layoutView = dynamic_cast<TLayoutView*>(view);
        // In a view that is not a layout view nothing can be selected, so the normal icon is used.
        PlotRotationIcon(box, layoutView && layoutView->IsObjectSelected(this));
    }
    TWindow* window = view->GetWindow();
    auto* layoutView = dynamic_cast<TLayoutView*>(view);
    if (window && layoutView && window->GetIdentifier() == kTemplateDesignWindowID) {
        const short size = short(18 * view->GetScalingFactor());
        // A Pascal string of one character: position 1 gives 65, the letter A, and position 2
        // gives B.
        const unsigned char letter[2] = { 1, UInt8(64 + layoutView->GetImageObjectPostion(this)) };
        TextFont(3);
        TextSize(size);
        const short centreH = short((box.left + box.right) / 2), centreV = short((box.top + box.bottom) / 2);
        // MoveTo sets the baseline, and capitals stand above it, so the start lies below the
        // centre: for size 18 by 9 - 3 = 6 pixels.
        MoveTo(short(centreH - StringWidth(letter) / 2), short(centreV + size / 2 - size / 6));
        DrawString(letter);
    }
    if (fBorderOn) {
        RGBForeColor(&fBorderColor);
        // QuickDraw's pen hangs down and to the right but FrameRect keeps inside the rectangle, so
        // a wider border grows inwards and never leaves the box.
        PenSize(fBorderWidth, fBorderWidth);
        FrameRect(&box);
        // Colour and pen belong to the port, not to this object; left as they are, they would
        // carry over into the base class's drawing that follows.
        RGBForeColor(&kBlackColour);
        PenNormal();
    }
    TLayoutObject::DrawContent(view);
}

void TImageObject::Draw4Preview(OpaqueGrafPtr* port)
{
    // The resolution stays in the object after the call. It matches the 72 used for the box and
    // the border below.
    fDPI = 72;
    const CRect_AC box = boxAt72(*this);
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(port, nullptr);
    // The icon and the border belong to the ordinary box only; a free-angle box gets neither.
    if (!DrawFreeAnglePlaceholder(port, box)) {
        PlotRotationIcon(box, false);
        DrawBorder(port, box, 72);
    }
    // The caller's port and device come back on either path, so no early return may be added above
    // this line.
    SetGWorld(savedPort, savedDevice);
}

void TImageObject::SetObjectSettings(TView* layoutView)
{
    TLayoutObject::SetObjectSettings(layoutView);
    // The window is bound to this object through the member function passed here, so edits reach
    // the object itself and not a copy.
    TSettingsWindow::OpenFor(TImageSettingsWindow::kViewID, layoutView, this, &TImageSettingsWindow::SetImageObject);
}
