#pragma once
// Picture buttons and the readable popup.
//
// THoldMouseDownButton auto-repeats while held, telling its window:
//   107 a single click (the button went down), 106 holding begins, 104 one
//   repeat step (about every 3 ticks while the mouse is on the button), 105
//   released (also instead of 107 for a double click).
// TPictureButton sends 10 at every tracking step. TIncreaseFontSizePopup
// shows its menu in 12-point plain system type, whatever its own style.

#include "framework/Controls.h"
#include "framework/DrawnViews.h"
#include "framework/Tracker.h"

enum : EventNumber {
    mHoldRepeat = 104,
    mHoldReleased = 105,
    mHoldBegins = 106,
    mHoldClick = 107,
};

class THoldMouseDownButton : public TPicture {
public:
    THoldMouseDownButton() = default;
    THoldMouseDownButton(const THoldMouseDownButton&) = default;
    ~THoldMouseDownButton() override = default;
    THoldMouseDownButton* Clone() const override { return new THoldMouseDownButton(*this); }

    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    void TrackFeedback(TrackPhase phase, const CLongPoint_AC& anchorPoint, const CLongPoint_AC& previousPoint,
                       const CLongPoint_AC& nextPoint, bool mouseDidMove, bool turnItOn) override;
    void TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                    CLongPoint_AC& nextPoint, bool mouseDidMove) override;
};

class TPictureButton : public TPicture {
public:
    TPictureButton() = default;
    TPictureButton(const TPictureButton&) = default;
    ~TPictureButton() override = default;
    TPictureButton* Clone() const override { return new TPictureButton(*this); }

    void TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                    CLongPoint_AC& nextPoint, bool mouseDidMove) override;
};

// The repeat tracker of a hold button.
class TMyMouseDragger : public TTracker {
public:
    TMyMouseDragger(const CLongPoint_AC& mouseDown, TView* button);
    ~TMyMouseDragger() override = default;

    TTracker* TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                         CLongPoint_AC& nextPoint, bool mouseDidMove) override;

private:
    UInt32 fLastRepeat { 0 };
};

class TIncreaseFontSizePopup : public TPopup {
public:
    TIncreaseFontSizePopup() = default;
    TIncreaseFontSizePopup(const TIncreaseFontSizePopup&) = default;
    ~TIncreaseFontSizePopup() override = default;
    TIncreaseFontSizePopup* Clone() const override { return new TIncreaseFontSizePopup(*this); }

    bool TakesMouseDowns() const override { return true; }
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

void RegisterHoldButtonClasses();
