#pragma once
// TControl: the base of the views the operator works with (buttons, check
// boxes, popups, fields, icons that act as buttons). Adds the dimmed and
// highlighted states to a view. Native controls place a Qt widget on their
// window's surface at GetFrameInWindow() and follow ViewStateChanged.

#include "framework/View.h"

class TControl : public TView {
public:
    TControl() = default;
    TControl(const TControl& other) = default;
    ~TControl() override = default;

    TControl* Clone() const override { return new TControl(*this); }

    // A dimmed control is drawn greyed and takes no clicks.
    virtual void DimState(bool state, bool redraw);
    bool IsDimmed() const { return fDimmed; }
    // Highlighted while pressed (and for controls that show a selection).
    virtual void HiliteState(bool state, bool redraw);
    bool IsHilited() const { return fHilited; }
    // Takes clicks: visible, enabled with its superviews, and not dimmed.
    bool IsActiveControl() const;

private:
    bool fDimmed { false };
    bool fHilited { false };
};
