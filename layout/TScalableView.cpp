/*
 * Shows content at a changeable scale and converts between real coordinates, held as Fixed, and
 * whole view pixels. A click zooms one level: DoZoom animates, derives fScale from a base scale
 * and the level, resizes the frame through ZoomFactorChanged, and scrolls the clicked spot to the
 * middle. The conversions read fScale, so points must be converted before or after a change of
 * scale according to which scale they belong to.
 */
#include "layout/TScalableView.h"

#include "base/FixMath.h"
#include "base/Ticks.h"
#include "framework/DrawnViews.h"
#include "framework/Events.h"
#include "graphics/QuickDraw.h"
#include "system/SysBeep.h"

#include <algorithm>

namespace {

// The lower limit also protects the formula in DoZoom, whose divisor 1.0 + 0.1 * level would reach
// zero at level -10.
constexpr short kLowestZoomLevel = -8;
constexpr short kHighestZoomLevel = 12;
constexpr long kLargestZoomInSize = 16383;
constexpr long kSmallestZoomOutSize = 16;
constexpr short kZoomAnimationSteps = 10;
constexpr short kPenModeXor = 10; // patXor

} // namespace

TScalableView::TScalableView() = default;
TScalableView::~TScalableView() = default;

TView* TScalableView::Clone() const
{
    return new TScalableView(*this);
}

void TScalableView::DoPostCreate(TDocument* itsDocument)
{
    TView::DoPostCreate(itsDocument);
    SetZoomFactor(fixed1);
    SetRealSize(CLongPoint_AC(Long2Fix(1000), Long2Fix(1000)));
}

void TScalableView::DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC)
{
    // Without an event the click counts as zooming in.
    const bool zoomOut = event && event->IsOptionKeyPressed();
    if (CanZoom(zoomOut))
        DoZoom(zoomOut, where);
}

void TScalableView::GetRealSize(CLongPoint_AC& size)
{
    size = CLongPoint_AC();
}

void TScalableView::SetRealSize(const CLongPoint_AC& size)
{
    // An unchanged size stops here, which spares a needless resize of the frame.
    if (size == fRealSize)
        return;
    fRealSize = size;
    RealSizeChanged();
}

void TScalableView::RealSizeChanged()
{
    AdjustFrame();
}

void TScalableView::ZoomFactorChanged()
{
    // The frame is resized first, so the redraw covers the view at its new size.
    AdjustFrame();
    ForceRedraw();
}

void TScalableView::SetZoomFactor(Fixed factor)
{
    if (factor == fZoomFactor)
        return;
    fZoomFactor = factor;
    ZoomFactorChanged();
}

bool TScalableView::CanZoom(bool zoomOut) const
{
    const CLongPoint_AC size = GetSize();
    // One side past the limit is enough to refuse. The limits themselves still pass: a side of
    // 16383 may grow once more, 16384 may not.
    if (!zoomOut && (size.v > kLargestZoomInSize || size.h > kLargestZoomInSize))
        return false;
    if (zoomOut && (size.v < kSmallestZoomOutSize || size.h < kSmallestZoomOutSize))
        return false;
    return true;
}

short TScalableView::GetCursorID() const
{
    const bool optionDown = (GetCurrentKeyModifiers() & optionKey) != 0;
    // This is the size test DoMouseCommand applies, so the cursor and the click agree on it. The
    // level limits are tested in DoZoom, which beeps.
    if (!CanZoom(optionDown))
        return kNoZoomCursorID;
    return optionDown ? kZoomOutCursorID : kZoomInCursorID;
}

float TScalableView::GetScalingFactor() const
{
    return float(Fix2X(fScale.h));
}

void TScalableView::DoZoom(bool zoomOut, CLongPoint_AC where)
{
    if ((zoomOut && fZoomLevel <= kLowestZoomLevel) || (!zoomOut && fZoomLevel >= kHighestZoomLevel)) {
        SysBeep(1);
        return;
    }
    // These three steps need the old scale. The clicked point is turned into real coordinates here
    // and back into view pixels after the change, so it names the same spot of the content.
    ZoomAnimate(where, zoomOut);
    const CLongPoint_AC visibleSize = GetVisibleRect().GetSize();
    View2RealPt(where);

    // Every later scale comes from this base and the level, never from the
    // scale before, so rounding does not pile up over many zooms.
    if (fZoomLevel == 0 && fBaseScaleUnset) {
        fBaseScaleUnset = false;
        fBaseScale = fScale;
    }
    fZoomLevel += zoomOut ? -1 : 1;
    if (fZoomLevel < 0) {
        // Level -3 gives 1 / 0.7 = 1.4286, and dividing by it leaves 0.7 of the base scale. Level
        // -8, the lowest, leaves 0.2.
        const Fixed factor = X2Fix(1.0 / (1.0 + 0.1 * fZoomLevel));
        fScale.v = FixDiv(fBaseScale.v, factor);
        fScale.h = FixDiv(fBaseScale.h, factor);
    } else if (fZoomLevel > 0) {
        // Each level adds a quarter of the base: level 2 gives 1.5 times, level 12 gives 4 times.
        const Fixed factor = X2Fix(1.0 + 0.25 * fZoomLevel);
        fScale.v = FixMul(fBaseScale.v, factor);
        fScale.h = FixMul(fBaseScale.h, factor);
    } else {
        fScale.v = FixDiv(fBaseScale.v, fixed1);
        fScale.h = FixDiv(fBaseScale.h, fixed1);
    }
    ZoomFactorChanged();

    Real2ViewPt(where);
    // Right and bottom are the left and top plus the full size, so an odd size loses no pixel: a
    // point at 500 and a width of 301 give 350 to 651.
    const CLongRect_AC centred(where.h - visibleSize.h / 2, where.v - visibleSize.v / 2,
                               where.h - visibleSize.h / 2 + visibleSize.h,
                               where.v - visibleSize.v / 2 + visibleSize.v);
    RevealRect(centred, visibleSize, false);
}

void TScalableView::RevealRect(const CLongRect_AC& rect, const CLongPoint_AC&, bool redraw)
{
    auto* scroller = dynamic_cast<TScroller*>(GetSuperView());
    // Does nothing unless the direct superview is a scroller that scrolls this very view.
    if (!scroller || scroller->GetScrolledView() != this)
        return;
    // The scroller may scroll as far as the view reaches past it.
    const CLongRect_AC frame = GetFrame();
    const CLongPoint_AC shown = scroller->GetSize();
    // The limit is renewed before scrolling because a zoom has just changed the frame. A frame
    // ending at 900 in a scroller 600 wide may scroll by 300; a smaller one gives 0.
    scroller->SetScrollLimit(CLongPoint_AC(std::max<SInt32>(0, frame.right - shown.h),
                                           std::max<SInt32>(0, frame.bottom - shown.v)));
    scroller->ScrollTo(frame.left + rect.left, frame.top + rect.top, redraw);
}

void TScalableView::Real2ViewPt(CLongPoint_AC& pt) const
{
    // The product of two Fixed values is reduced to whole pixels, so 100.0 at scale 1.5 becomes
    // 150. Fractions are lost, and converting back need not restore the exact real point.
    pt.v = SInt32(Fix2Long(FixMul(pt.v, fScale.v)));
    pt.h = SInt32(Fix2Long(FixMul(pt.h, fScale.h)));
}

void TScalableView::View2RealPt(CLongPoint_AC& pt) const
{
    // A Fixed holds whole numbers only up to 32767, so view coordinates passed in must stay within
    // that range.
    pt.v = FixDiv(Long2Fix(pt.v), fScale.v);
    pt.h = FixDiv(Long2Fix(pt.h), fScale.h);
}

void TScalableView::Real2ViewRect(CLongRect_AC& r) const
{
    // Corners are converted separately, not as origin and size, so rectangles that share an edge
    // in real coordinates still share it on screen.
    CLongPoint_AC topLeft = r.TopLeft();
    CLongPoint_AC botRight = r.BotRight();
    Real2ViewPt(topLeft);
    Real2ViewPt(botRight);
    r = CLongRect_AC(topLeft, botRight);
}

void TScalableView::View2RealRect(CLongRect_AC& r) const
{
    CLongPoint_AC topLeft = r.TopLeft();
    CLongPoint_AC botRight = r.BotRight();
    View2RealPt(topLeft);
    View2RealPt(botRight);
    r = CLongRect_AC(topLeft, botRight);
}

void TScalableView::Real2UserSize(CLongPoint_AC& size) const
{
    // Unlike Real2ViewPt, the result stays Fixed and keeps its fraction.
    size.v = FixMul(size.v, fScale.v);
    size.h = FixMul(size.h, fScale.h);
}

void TScalableView::View2RealSize(CLongPoint_AC& size) const
{
    View2RealPt(size);
}

CLongRect_AC TScalableView::CalcMinFrame()
{
    CLongPoint_AC size;
    // GetPrintExtent asks here too, so a zero answer makes both the frame and the printed area
    // empty.
    GetRealSize(size);
    Real2ViewPt(size);
    return CLongRect_AC(CLongPoint_AC(), size);
}

void TScalableView::AdjustFrame()
{
    const CLongRect_AC minFrame = CalcMinFrame();
    Resize(minFrame.Width(), minFrame.Height(), true);
}

CLongRect_AC TScalableView::GetPrintExtent()
{
    CLongRect_AC extent = GetExtent();
    CLongPoint_AC size;
    GetRealSize(size);
    Real2ViewPt(size);
    extent.bottom = extent.top + size.v;
    extent.right = extent.left + size.h;
    return extent;
}

CLongRect_AC TScalableView::GetVisibleRect() const
{
    // Without a window there is nothing to measure against, and callers get an empty rectangle.
    if (!GetWindow())
        return CLongRect_AC();
    CLongRect_AC visible = GetVisibleRectInWindow();
    WindowToLocal(visible);
    return visible;
}

void TScalableView::FrameVRect(const CLongRect_AC& realRect) const
{
    CLongRect_AC r = realRect;
    Real2ViewRect(r);
    const CRect_AC qd = ViewToQD(r);
    FrameRect(&qd);
}

bool TScalableView::IsObjectSelected(const TLayoutObject*) const
{
    return false;
}

void TScalableView::ZoomAnimate(CLongPoint_AC where, bool zoomOut)
{
    if (!Focus())
        return;
    const CRect_AC visible = ViewToQD(GetVisibleRect());
    // PenNormal resets the mode, so XOR is set after it; the second call keeps later drawing from
    // inheriting XOR.
    PenNormal();
    PenMode(kPenModeXor);
    ZoomRect(ViewToQD(where), visible, zoomOut, kZoomAnimationSteps);
    PenNormal();
}

void TScalableView::ZoomRect(CPoint_AC center, const CRect_AC& rect, bool zoomOut, short stepCount)
{
    // The divisor runs from 10 down to 1 when zooming in and from 1 up to 10 when zooming out.
    // With the centre at 100 and the left edge at 0, zooming in starts at 90 and ends at 0, while
    // zooming out starts at 0, then 50, and ends at 90.
    short divisor = zoomOut ? 1 : stepCount;
    CRect_AC current;
    UInt32 nextTick = 0;
    for (short step = 1; step <= stepCount; ++step) {
        const CRect_AC previous = current;
        const short d = divisor > 0 ? divisor : 1;
        current = CRect_AC(short(center.h + (rect.left - center.h) / d), short(center.v + (rect.top - center.v) / d),
                           short(center.h + (rect.right - center.h) / d), short(center.v + (rect.bottom - center.v) / d));
        FrameRect(&current);
        FrameRect(&previous); // XOR: takes the previous frame away
        // A clock that tests hold still must not hang the animation: the
        // real clock ends the wait after two ticks as well.
        const UInt32 realLimit = RealTickCount() + 2;
        while (TickCount() <= nextTick && RealTickCount() <= realLimit) { }
        nextTick = TickCount() + 1;
        divisor += zoomOut ? 1 : -1;
    }
    // Drawing the last frame a second time in XOR mode removes it, leaving the screen as it was.
    FrameRect(&current);
}
