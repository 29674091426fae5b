#pragma once
// TScalableView: a view whose content is measured in real units (16.16
// fixed-point numbers) and shown at a scale chosen by zoom clicks. It
// converts points, sizes and rectangles between real units and view
// coordinates, sizes itself from the real size of its content (CalcMinFrame)
// and keeps the clicked point in the middle of the visible area after a zoom.
// The layout view (real units: points of the page) derives from it.
//
// Zoom levels run from -8 to 12: below 0 the scale is the base scale times
// (1 + 0.1 x level), above 0 times (1 + 0.25 x level); the base scale is the
// scale at the first zoom.

#include "base/Geometry.h"
#include "base/MacTypes.h"
#include "framework/View.h"

class TLayoutObject;

class TScalableView : public TView {
public:
    // Cursors of the zoom tool: refused, zoom out (option key), zoom in.
    static constexpr short kNoZoomCursorID = 2000;
    static constexpr short kZoomOutCursorID = 2001;
    static constexpr short kZoomInCursorID = 2002;

    TScalableView();
    TScalableView(const TScalableView& other) = default;
    ~TScalableView() override;

    TView* Clone() const override;
    // The framework's, then zoom factor 1.0 and real size 1000 x 1000.
    void DoPostCreate(TDocument* itsDocument) override;
    // A zoom step about the click when CanZoom allows it (option key: out).
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

    // ---- Real size and zoom ----------------------------------------------------
    // The real size of the content (v = height, h = width); (0, 0) here.
    virtual void GetRealSize(CLongPoint_AC& size);
    // Stores a new size and calls RealSizeChanged; an equal size does nothing.
    virtual void SetRealSize(const CLongPoint_AC& size);
    virtual void RealSizeChanged();
    virtual void ZoomFactorChanged();
    // One zoom step about `where` (view coordinates); beeps beyond the levels.
    virtual void DoZoom(bool zoomOut, CLongPoint_AC where);

    void SetZoomFactor(Fixed factor);
    Fixed GetZoomFactor() const { return fZoomFactor; }
    short GetZoomLevel() const { return fZoomLevel; }
    CLongPoint_AC GetScale() const { return fScale; }
    // False for zooming in while the view is taller or wider than 16383, and
    // for zooming out while it is lower or narrower than 16.
    bool CanZoom(bool zoomOut) const;
    // 2000 when CanZoom(option key) refuses, else 2001 with the option key
    // down and 2002 without.
    short GetCursorID() const override;
    // The horizontal scale, for fonts, line widths and insets in the editor.
    float GetScalingFactor() const;

    // ---- Conversions (in place) --------------------------------------------------
    void Real2ViewPt(CLongPoint_AC& pt) const;
    void View2RealPt(CLongPoint_AC& pt) const;
    void Real2ViewRect(CLongRect_AC& r) const;
    void View2RealRect(CLongRect_AC& r) const;
    // Sizes stay fixed point (no rounding to whole view units).
    void Real2UserSize(CLongPoint_AC& size) const;
    void View2RealSize(CLongPoint_AC& size) const;

    // ---- Frame and drawing -------------------------------------------------------
    // (0, 0) to the real size in view coordinates.
    virtual CLongRect_AC CalcMinFrame();
    // Gives the view the size of CalcMinFrame.
    void AdjustFrame();
    // The extent with its bottom-right corner at the real size in view units.
    CLongRect_AC GetPrintExtent();
    // The part of the view shown in its window, local coordinates (empty when
    // the view is in no window).
    CLongRect_AC GetVisibleRect() const;
    // View coordinates in the 16-bit drawing coordinates of the focused view
    // (Focus puts the port's origin at the view's top-left corner), clamped
    // to -32768..32767.
    CPoint_AC ViewToQD(const CLongPoint_AC& pt) const { return pt.ToPoint(); }
    CRect_AC ViewToQD(const CLongRect_AC& r) const { return r.ToRect(); }
    // Frames a real rectangle with the current pen (the view focused).
    void FrameVRect(const CLongRect_AC& realRect) const;
    // Whether the view has `object` selected (objects frame themselves in
    // red then). A scalable view selects nothing; the layout view does.
    virtual bool IsObjectSelected(const TLayoutObject* object) const;

    // ---- Zoom animation ----------------------------------------------------------
    void ZoomAnimate(CLongPoint_AC where, bool zoomOut);
    static void ZoomRect(CPoint_AC center, const CRect_AC& rect, bool zoomOut, short stepCount);

protected:
    // Scrolls so that `rect` (view coordinates) is shown; called after a zoom
    // with the rectangle that centres the clicked point. Only a view that is
    // the scrolled view of a TScroller scrolls (as far as the view reaches).
    virtual void RevealRect(const CLongRect_AC& rect, const CLongPoint_AC& minToSee, bool redraw);

private:
    CLongPoint_AC fRealSize;
    Fixed fZoomFactor { 0 };
    CLongPoint_AC fScale { 0x10000, 0x10000 };
    short fZoomLevel { 0 };
    CLongPoint_AC fBaseScale;
    bool fBaseScaleUnset { true };
};
