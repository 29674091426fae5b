/*
 * Keeps a page rectangle in fixed-point points and provides the drawing, hit testing, streaming
 * and size editing built on it. fBounds is the main geometry: drawing converts it to view and then
 * QuickDraw coordinates, hit tests compare it directly with page points, and PixelBox scales it to
 * a resolution. The float position and size are a separate copy in inches, which SetConstants
 * derives from fBounds; it must run after the rectangle changes if the two are to agree. Several
 * methods have empty bodies or fixed answers and serve as neutral defaults.
 */
#include "layout/TLayoutObject.h"

#include "layout/TScalableView.h"
#include "layout/TLayoutView.h"

#include "layout/TObjectSizeWindow.h"
#include "framework/ViewResources.h"

#include "base/ByteOrder.h"
#include "base/CStream_AC.h"
#include "base/FixMath.h"
#include "graphics/QuickDraw.h"
#include "system/PlistValue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The selection handle zone around a corner: 4 points before it, 2 after it.
constexpr Fixed kHandleZoneBefore = 4 * fixed1;
constexpr Fixed kHandleZoneAfter = 2 * fixed1;
constexpr short kBorderInvalidMargin = 3;

// T must be exactly four bytes wide, as Fixed and float are here. Going through an integer with
// memcpy keeps a reversed float from being handled as a float value, which could alter its bits.
template <typename T>
void swap32(T& value)
{
    UInt32 bits;
    std::memcpy(&bits, &value, 4);
    bits = _OSSwapInt32(bits);
    std::memcpy(&value, &bits, 4);
}

void swapHead(tLayoutInfo* info, bool swap)
{
    // A big-endian host already has the order wanted, so nothing is reversed there even when swap
    // is set.
    if (!info || !swap || !kHostIsLittleEndian)
        return;
    swap32(info->bounds.top);
    swap32(info->bounds.left);
    swap32(info->bounds.bottom);
    swap32(info->bounds.right);
    swap32(info->x);
    swap32(info->y);
    swap32(info->width);
    swap32(info->height);
}

// Worked in 64 bits: a rectangle read from a file may lie at the ends of
// the 32-bit range.
bool inHandleZone(const CLongPoint_AC& pt, SInt32 h, SInt32 v)
{
    const std::int64_t ph = pt.h;
    const std::int64_t pv = pt.v;
    return ph >= std::int64_t(h) - kHandleZoneBefore && ph < std::int64_t(h) + kHandleZoneAfter
        && pv >= std::int64_t(v) - kHandleZoneBefore && pv < std::int64_t(v) + kHandleZoneAfter;
}

} // namespace

void swapLayoutInfo(tLayoutInfo* info, bool swap)
{
    swapHead(info, swap);
}

void swapFromHost_LayoutInfo(tLayoutInfo* info, bool swap)
{
    // Byte reversal is its own inverse.
    swapHead(info, swap);
}

// Maps a rectangle into a turned node. In a node of h 100 and v 50, the rectangle left 10, top 5,
// right 30, bottom 20 becomes 5, 70, 20, 90 for rotation 1 and 30, 10, 45, 30 for rotation 2,
// width and height trading places. Rotation 4 is the half turn and gives 70, 30, 90, 45. Other
// values return it unchanged.
CRect_AC getNewRectInNodeWithRotation(CRect_AC r, CPoint_AC nodeSize, short rotation)
{
    const short H = nodeSize.v;
    const short W = nodeSize.h;
    CRect_AC n = r;
    switch (rotation) {
    case 1:
        n.left = r.top;
        n.top = short(W - r.right);
        n.right = r.bottom;
        n.bottom = short(W - r.left);
        break;
    case 2:
        n.left = short(H - r.bottom);
        n.top = r.left;
        n.right = short(H - r.top);
        n.bottom = r.right;
        break;
    case 4:
        n.left = short(W - r.right);
        n.right = short(W - r.left);
        n.top = short(H - r.bottom);
        n.bottom = short(H - r.top);
        break;
    default:
        break;
    }
    return n;
}

TLayoutObject::TLayoutObject() = default;

TLayoutObject::TLayoutObject(const TLayoutObject& other)
    : MStreamable_AC(other)
    , MDependable_AC(other)
    , fBounds(other.fBounds)
    , fObjectType(other.fObjectType)
    , fX(other.fX)
    , fY(other.fY)
    , fWidth(other.fWidth)
    , fHeight(other.fHeight)
    , fResolution(other.fResolution)
    , fProportional(other.fProportional)
{
}

TLayoutObject::~TLayoutObject() = default;

void TLayoutObject::ILayoutObject()
{
    fResolution = 72;
}

// Must read the same fields in the same order and sizes as WriteTo. The resolution and the
// proportional flag are not in the stream and keep their present values.
void TLayoutObject::ReadFrom(CStream_AC* stream)
{
    MStreamable_AC::ReadFrom(stream);
    stream->ReadBytes(&fBounds, sizeof(fBounds));
    fObjectType = OSType(stream->ReadLong());
    stream->ReadBytes(&fX, 4);
    stream->ReadBytes(&fY, 4);
    stream->ReadBytes(&fWidth, 4);
    stream->ReadBytes(&fHeight, 4);
}

void TLayoutObject::WriteTo(CStream_AC* stream) const
{
    MStreamable_AC::WriteTo(stream);
    stream->WriteBytes(&fBounds, sizeof(fBounds));
    // Passing through SInt32 keeps the value within the signed 32-bit range where long is wider;
    // the cast to OSType on reading restores the same four bytes.
    stream->WriteLong(long(SInt32(fObjectType)));
    stream->WriteBytes(&fX, 4);
    stream->WriteBytes(&fY, 4);
    stream->WriteBytes(&fWidth, 4);
    stream->WriteBytes(&fHeight, 4);
}

void TLayoutObject::GetRealPageOffset(CLongPoint_AC& offset)
{
    offset = fBounds.TopLeft();
}

void TLayoutObject::GetPageOffset(TScalableView* view, CLongPoint_AC& offset)
{
    GetRealPageOffset(offset);
    view->Real2UserSize(offset);
}

void TLayoutObject::DrawSelection(TScalableView* view)
{
    CRect_AC r;
    GetQDBounds(view, r);
    DrawHandle(r.left, r.top);
    // QuickDraw rectangles leave out their right and bottom edges, so the last pixel inside is one
    // less.
    DrawHandle(r.left, short(r.bottom - 1));
    DrawHandle(short(r.right - 1), r.top);
    DrawHandle(short(r.right - 1), short(r.bottom - 1));
}

void TLayoutObject::DrawContent(TScalableView*)
{
}

void TLayoutObject::DrawFeedBack(TScalableView* view)
{
    view->FrameVRect(fBounds);
}

void TLayoutObject::DrawBorder(TScalableView* view)
{
    Pattern gray;
    PenPat(GetQDGlobalsGray(&gray));
    // A selected object gets a thick red frame, except an overlay, which keeps the ordinary one.
    if (view->IsObjectSelected(this) && fObjectType != kOverlayObjectTag) {
        const RGBColor red { 65535, 0, 0 };
        RGBForeColor(&red);
        PenSize(3, 3);
    }
    PenPat(GetQDGlobalsGray(&gray));
    view->FrameVRect(fBounds);
    // Puts the pen back to black, solid and one pixel wide, as these settings belong to the port
    // and would carry over into later drawing.
    Pattern black;
    PenPat(GetQDGlobalsBlack(&black));
    const RGBColor blackColour { 0, 0, 0 };
    RGBForeColor(&blackColour);
    PenSize(1, 1);
}

bool TLayoutObject::Draw4Printing(OpaqueGrafPtr*, short, TPrintView*)
{
    return true;
}

void TLayoutObject::Draw4Preview(OpaqueGrafPtr*)
{
}

void TLayoutObject::Invalidate(TScalableView* view)
{
    CLongRect_AC r;
    GetViewBounds(view, r);
    // A negative inset enlarges the rectangle. The selection handles reach two pixels past the
    // bounds, so invalidating the bare bounds would leave traces of them.
    r.Inset(-kBorderInvalidMargin, -kBorderInvalidMargin);
    view->InvalidRect(r);
}

void TLayoutObject::SetObjectSettings(TView*)
{
}

void TLayoutObject::SetObjectSize(short unit, short, CLongPoint_AC pageSize)
{
    TWindow* made = NewTemplateWindow(TObjectSizeWindow::kViewID, nullptr);
    auto* window = dynamic_cast<TObjectSizeWindow*>(made);
    if (!window) {
        made->Close();
        return;
    }
    // The window works in whole points, so fractions of a point in fBounds don't survive a
    // confirmed edit.
    const CLongRect_AC points(Fix2Long(fBounds.left), Fix2Long(fBounds.top), Fix2Long(fBounds.right),
                              Fix2Long(fBounds.bottom));
    window->SetObject(this, fProportional, unit, points, fResolution);
    CLongRect_AC entered;
    bool proportional = fProportional;
    const bool confirmed = window->AskForRectInPage(pageSize, entered, proportional);
    // Every OK takes the check box, also one whose rectangle was refused.
    fProportional = proportional;
    if (!confirmed)
        return;
    // Announced once with the old rectangle still in place and again with the new one, so
    // dependents can deal with both the area left and the area taken.
    Changed(kLayoutObjectChanged, this);
    fBounds = CLongRect_AC(Long2Fix(entered.left), Long2Fix(entered.top), Long2Fix(entered.right),
                           Long2Fix(entered.bottom));
    Changed(kLayoutObjectChanged, this);
}

void TLayoutObject::WriteToNew(CStream_AC*)
{
}

PlistValue TLayoutObject::CreateObjectDictionary(CRect_AC)
{
    return PlistValue();
}

PlistValue TLayoutObject::CreateObjectDictionaryWithOffsetForNode(CRect_AC, CPoint_AC)
{
    return PlistValue();
}

void TLayoutObject::GetViewBounds(TScalableView* view, CLongRect_AC& bounds) const
{
    bounds = fBounds;
    view->Real2ViewRect(bounds);
}

void TLayoutObject::GetQDBounds(TScalableView* view, CRect_AC& bounds) const
{
    CLongRect_AC r;
    GetViewBounds(view, r);
    bounds = view->ViewToQD(r);
}

bool TLayoutObject::ContainsPoint(const CLongPoint_AC& pt) const
{
    return fBounds.Contains(pt);
}

// The bottom right corner is tested first and wins where zones overlap, so a very small object can
// still be enlarged from there. A corner at 100 points takes in 96 up to, but not including, 102.
short TLayoutObject::HandleContainsPoint(const CLongPoint_AC& pt) const
{
    if (inHandleZone(pt, fBounds.right, fBounds.bottom))
        return kBottomRightHandle;
    if (inHandleZone(pt, fBounds.right, fBounds.top))
        return kTopRightHandle;
    if (inHandleZone(pt, fBounds.left, fBounds.top))
        return kTopLeftHandle;
    if (inHandleZone(pt, fBounds.left, fBounds.bottom))
        return kBottomLeftHandle;
    return kNoHandle;
}

void TLayoutObject::DrawHandle(short h, short v)
{
    // A square of five pixels centred on the point: h = 10 gives 8 to 13, which paints pixels 8 to
    // 12.
    const CRect_AC r(short(h - 2), short(v - 2), short(h + 3), short(v + 3));
    PaintRect(&r);
}

// Moves the rectangle alone; fX and fY keep their old values until SetConstants runs.
void TLayoutObject::Offset(const CLongPoint_AC& delta)
{
    fBounds.top += delta.v;
    fBounds.bottom += delta.v;
    fBounds.left += delta.h;
    fBounds.right += delta.h;
}

// There are 72 points to the inch: a left edge at 36 and a right edge at 180 give fX 0.5 and
// fWidth 2.
void TLayoutObject::SetConstants()
{
    fX = float(Fix2X(fBounds.left) / 72.0);
    fY = float(Fix2X(fBounds.top) / 72.0);
    fWidth = float((Fix2X(fBounds.right) - Fix2X(fBounds.left)) / 72.0);
    fHeight = float((Fix2X(fBounds.bottom) - Fix2X(fBounds.top)) / 72.0);
}

CRect_AC TLayoutObject::PixelBox(short dpi) const
{
    // Edges are converted one by one, not as position plus size, so objects sharing an edge get
    // the same pixel for it. At 300 dpi, 36 points become 150 and 10 points, 41.67, become 41.
    const auto edge = [dpi](Fixed points) { return TruncatedPageCoordinate(Fix2X(points) * dpi / 72.0); };
    return CRect_AC(edge(fBounds.left), edge(fBounds.top), edge(fBounds.right), edge(fBounds.bottom));
}

void TLayoutObject::GetLayoutInfo(tLayoutInfo* info) const
{
    info->bounds = fBounds;
    info->x = fX;
    info->y = fY;
    info->width = fWidth;
    info->height = fHeight;
}

// Takes the four floats and leaves fBounds alone, although GetLayoutInfo hands out the bounds as
// well.
void TLayoutObject::SetLayoutInfo(const tLayoutInfo* info)
{
    fX = info->x;
    fY = info->y;
    fWidth = info->width;
    fHeight = info->height;
}

short TruncatedPageCoordinate(double v)
{
    // Tested before the clamp, which lets a NaN through; converting one to short is undefined.
    if (std::isnan(v))
        return 0;
    // Clamping comes before the cast because an out-of-range double has no defined short value:
    // 40000 becomes 32767. The cast drops the fraction towards zero, so -1.5 gives -1.
    return short(std::clamp(v, -32768.0, 32767.0));
}

bool TLayoutObject::PlaceInDropView(const DropPlacement&)
{
    return false;
}
