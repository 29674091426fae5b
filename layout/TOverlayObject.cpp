/*
 * Lays a graphic over a layout page and changes its size, turn and colours. An overlay draws from
 * one offscreen it holds, asks GetOverlayOffscreenFromRecordNumber for it when drawing finds none,
 * and crosses out its rectangle when that yields nothing. Bounds are kept as Fixed page points, so
 * drawing converts them through the view, while RealSize works in whole points and converts back.
 * The free functions at the end carry alpha through a scaled copy by turning it into a grey
 * picture, scaling that, and reading the red channel back as alpha.
 */
#include "layout/TOverlayObject.h"

#include "layout/TScalableView.h"

#include "foundation/MemoryUtilities.h"
#include "foundation/Messages.h"
#include "foundation/OffscreenCopying.h"
#include "foundation/PortHelpers.h"
#include "imaging/ColorTreatments.h"
#include "imaging/Masks.h"
#include "imaging/Offscreen.h"
#include "imaging/PixelWords.h"
#include "imaging/SepiaPrefs.h"

#include "base/CStream_AC.h"
#include "base/FixMath.h"
#include "base/MacMemory.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <cmath>

namespace {

// Written after the settings record and stepped over on reading. Both directions must use the same
// count, or whatever follows in the stream is read from the wrong place.
constexpr long kStreamPadding = 1024;
constexpr short kOffscreenMessages = 4101;
constexpr short kLayoutMessages = 4600;
constexpr short kSizeDoesNotFit = 4;

} // namespace

// fOffscreen is missing from the list, so the copy starts with null. A shared pointer would be
// disposed by both destructors.
TOverlayObject::TOverlayObject(const TOverlayObject& other)
    : TLayoutObject(other)
    , fOverlaySettings(other.fOverlaySettings)
    , fFullSizeRect(other.fFullSizeRect)
    , fRotation(other.fRotation)
    , fMirror(other.fMirror)
    , fColor(other.fColor)
    , fSepiaMode(other.fSepiaMode)
    , fStreamFlag(other.fStreamFlag)
    , fNotpFlag(other.fNotpFlag)
{
}

TOverlayObject::~TOverlayObject()
{
    fOffscreen = myDisposeGWorld(fOffscreen, false);
}

TOverlayObject* TOverlayObject::New(const CLongRect_AC& bounds)
{
    auto* object = new TOverlayObject;
    object->IOverlayObject(bounds);
    return object;
}

void TOverlayObject::IOverlayObject(const CLongRect_AC& bounds)
{
    ILayoutObject();
    fBounds = bounds;
    fStreamFlag = true;
    fObjectType = kOverlayObjectTag;
    fOverlaySettings.flag1 = 0;
    SetProportional(true);
}

TOverlayObject* TOverlayObject::Clone() const
{
    return new TOverlayObject(*this);
}

void TOverlayObject::ReadFrom(CStream_AC* stream)
{
    // The order must match WriteTo field for field. Turn, mirror, colour and sepia are not part of
    // this form, so this method leaves them as they were.
    TLayoutObject::ReadFrom(stream);
    fStreamFlag = stream->ReadBoolean();
    stream->ReadBytes(&fOverlaySettings, sizeof(fOverlaySettings));
    stream->SetPosition(stream->GetPosition() + kStreamPadding);
}

void TOverlayObject::WriteTo(CStream_AC* stream) const
{
    TLayoutObject::WriteTo(stream);
    stream->WriteBoolean(fStreamFlag);
    stream->WriteBytes(&fOverlaySettings, sizeof(fOverlaySettings));
    const UInt8 zeros[kStreamPadding] {};
    stream->WriteBytes(zeros, kStreamPadding);
}

void TOverlayObject::DrawContent(TScalableView* view)
{
    CLongRect_AC real = fBounds;
    view->Real2ViewRect(real);
    const CRect_AC r = view->ViewToQD(real);
    // While the answer is null the request is made again on each redraw, which is why a plain
    // overlay keeps showing its cross.
    if (!fOffscreen)
        fOffscreen = GetOverlayOffscreenFromRecordNumber();
    if (fOffscreen) {
        CGrafPtr port = nullptr;
        GDHandle device = nullptr;
        GetGWorld(&port, &device);
        myCopyOverlayWithMask(1, fOffscreen, port, myGetPortRect(fOffscreen), r);
    } else {
        // The QuickDraw pen hangs below and to the right of its point, so the lines stop one pixel
        // short of the right and bottom edges to stay inside the rectangle.
        MoveTo(r.left, r.top);
        LineTo(short(r.right - 1), short(r.bottom - 1));
        MoveTo(short(r.right - 1), short(r.top + 1));
        LineTo(short(r.left + 1), short(r.bottom - 1));
    }
    TLayoutObject::DrawContent(view);
}

bool TOverlayObject::Draw4Printing(OpaqueGrafPtr*, short, TPrintView*)
{
    return false;
}

void TOverlayObject::Draw4Preview(OpaqueGrafPtr*)
{
}

void TOverlayObject::SetObjectSettings(TView*)
{
}

GWorldPtr TOverlayObject::GetOverlayOffscreenFromRecordNumber()
{
    fOffscreen = myDisposeGWorld(fOffscreen, false);
    return nullptr;
}

GWorldPtr TOverlayObject::ApplySettingsToOffscreen(GWorldPtr world)
{
    // 1 and 2 are the quarter turns and 4 the half turn; the default 3 matches no test and leaves
    // the picture upright. Callers must go on with the returned pointer, since the quarter turn
    // replaces the world while the other steps work in place.
    if (fRotation == 1 || fRotation == 2)
        world = rotateGWorld90Degrees(fRotation, world);
    if (fRotation == 4)
        rotateImage180Degrees(world);
    if (fColor != 1)
        doGrayScaleTheImageInGWorld(world);
    if (fMirror)
        doMirrorTheImageInGWorld(world);
    if (fSepiaMode == kSepiaMode || fSepiaMode == kOldTimePhotoMode)
        ConvertOffscreenToSepiaNew(world, getMySepiatonePrefs()->colorAdjustInfo, world, fSepiaMode);
    return world;
}

void TOverlayObject::RealSize(short resolution, TScalableView*, float pageWidth, float pageHeight)
{
    if (!fOffscreen || resolution <= 0)
        return;
    // At 72 dots per inch a pixel is a point, so the stored full-size rectangle serves unchanged.
    // Otherwise the pixels are divided by the factor: 600 pixels at 300 dots per inch give 600 /
    // 4.1667 = 144 points.
    CPoint_AC size = fFullSizeRect.GetSize();
    if (resolution != 72) {
        const double factor = resolution / 72.0;
        const CPoint_AC pixels = myGetPortRect(fOffscreen).GetSize();
        size = CPoint_AC(short(std::lround(pixels.h / factor)), short(std::lround(pixels.v / factor)));
    }
    const long left = Fix2Long(fBounds.left);
    const long top = Fix2Long(fBounds.top);
    CLongRect_AC r(SInt32(left), SInt32(top), SInt32(left + size.h), SInt32(top + size.v));
    const CLongRect_AC page(0, 0, SInt32(pageWidth), SInt32(pageHeight));
    auto inside = [&page](const CLongRect_AC& rect) {
        return rect.left >= page.left && rect.top >= page.top && rect.right <= page.right && rect.bottom <= page.bottom;
    };
    // The first failure only costs the object its position. With a page 432 wide, an object 144
    // wide at left 360 would end at 504, so it moves to 0 and ends at 144. The second test then
    // fails only if the size itself is too large.
    if (!inside(r))
        r = CLongRect_AC(0, 0, size.h, size.v);
    if (!inside(r)) {
        DisplayNormalMessage(kLayoutMessages, kSizeDoesNotFit);
        return;
    }
    fBounds = CLongRect_AC(Long2Fix(r.left), Long2Fix(r.top), Long2Fix(r.right), Long2Fix(r.bottom));
    SetConstants();
}

// ---- Alpha functions ------------------------------------------------------------------------

short myCopyAlphaChannelToRGB(GWorldPtr world)
{
    if (!world) {
        DisplayNormalMessage(kOffscreenMessages, 2);
        return -1;
    }
    // The lock state is kept so that the exits after a successful lock can put it back; a new
    // early return below must do the same.
    UInt32 state = 0;
    PixMapHandle pixMap = GetPixMapAndLockIt(world, &state);
    if (!pixMap) {
        DisplayWarningMessage(kOffscreenMessages, 3);
        return -1;
    }
    auto* base = reinterpret_cast<UInt32*>(GetPixBaseAddr(pixMap));
    if (!base) {
        DisplayWarningMessage(kOffscreenMessages, 4);
        mySetPixelsState(pixMap, state);
        return -1;
    }
    UInt32 pixelsPerRow = 0;
    UInt32 rowBytes = 0;
    getPixelsPerRowInPixMap(pixMap, &pixelsPerRow, &rowBytes);
    const CPoint_AC size = myGetPortRect(world).GetSize();
    for (int y = 0; y < size.v; ++y) {
        // Rows are stepped by the pixel map's own row length, which may be longer than the visible
        // width; the inner loop touches only the port's width.
        UInt32* row = base + std::ptrdiff_t(y) * pixelsPerRow;
        for (int x = 0; x < size.h; ++x) {
            const UInt32 alpha = loadPixel(row + x) >> 24;
            // The multiplication repeats the alpha byte in all four bytes: 0x80 becomes
            // 0x80808080. The colours of this world are lost by it.
            storePixel(row + x, alpha * 0x01010101u);
        }
    }
    mySetPixelsState(pixMap, state);
    checkMyMemError(MemError());
    return 0;
}

short myCopyRChannelToAlpha(GWorldPtr source, GWorldPtr dest)
{
    PixelWorldAccess from(source);
    PixelWorldAccess to(dest);
    // The loops use the destination's size for both worlds, so unequal sizes are refused before
    // any pixel is written.
    if (!from.ok() || !to.ok() || from.info().width != to.info().width || from.info().height != to.info().height)
        return -1;
    for (int y = 0; y < to.info().height; ++y) {
        const UInt32* sourceRow = pixelRow(from.info(), y);
        UInt32* destRow = pixelRow(to.info(), y);
        for (int x = 0; x < to.info().width; ++x) {
            // Red lies in bits 16 to 23 and moves up to bits 24 to 31, so a red of 0x80 is stored
            // as 0x80000000 beside the destination's own colours.
            const UInt32 red = (loadPixel(sourceRow + x) >> 16) & 0xFF;
            storePixel(destRow + x, (loadPixel(destRow + x) & kColorMask) | (red << 24));
        }
    }
    return 0;
}

short myResizeAlphaChannel(GWorldPtr source, GWorldPtr dest)
{
    if (!source || !dest)
        return -1;
    short result = myCopyAlphaChannelToRGB(source);
    if (result != 0)
        return result;
    Rect destRect = myGetPortRect(dest);
    // The grey picture is scaled into a world of its own because the destination may already hold
    // colours, which a direct copy would overwrite.
    GWorldPtr scaled = myNewGWorld(&destRect);
    if (scaled) {
        protectThisGWorld(scaled);
        Rect sourceRect = myGetPortRect(source);
        if (!copyGWorldToGWorld(source, scaled, &sourceRect, &destRect))
            result = -2;
        else
            result = myCopyRChannelToAlpha(scaled, dest);
    }
    myDisposeGWorld(scaled, false);
    return result;
}

short myResizeOverlayWithMask(GWorldPtr source, GWorldPtr dest)
{
    if (!source || !dest)
        return -1;
    Rect sourceRect = myGetPortRect(source);
    Rect destRect = myGetPortRect(dest);
    // Colours have to be copied first: the alpha step turns the source into a grey picture, and
    // copying afterwards would give the destination grey instead of colours.
    copyGWorldToGWorld(source, dest, &sourceRect, &destRect);
    myResizeAlphaChannel(source, dest);
    return 0;
}
