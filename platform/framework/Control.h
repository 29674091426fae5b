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
    // The control's third flag of the view resource ("selected", read after
    // "hilite" and "dimmed"); what it means is the subclass's.
    bool GetSelectedFlag() const { return fSelectedFlag; }
    void SetSelectedFlag(bool state) { fSelectedFlag = state; }

    // The platform's tracking of a click (TrackControl): highlighted while
    // the mouse is inside the control and the button is down; true when the
    // button was released inside (a hit).
    virtual bool TrackControl(const CLongPoint_AC& where, TToolboxEvent* event);
    // A click: the control tracks it (TrackControl).
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // Tracking by a TTracker: highlighted at the press, then while the mouse
    // is inside, and not after the release.
    void TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                    CLongPoint_AC& nextPoint, bool mouseDidMove) override;

protected:
    // Stores the highlight flag without drawing (for subclasses that draw
    // their highlight themselves).
    void SetHiliteFlag(bool state) { fHilited = state; }

private:
    bool fDimmed { false };
    bool fHilited { false };
    bool fSelectedFlag { false };
};

// Registers TControl's field reader ("hilite", "dimmed", "selected").
void RegisterControlFieldReader();
