#pragma once
// Three small controls that the printer panels place through their view
// resources:
// - TArrowsControl: an up arrow above a down arrow (picture 1230) that steps
//   the number field beside it. A click sends 100 (up) when it lies in the
//   upper half (the middle row counts as up), else 101 (down); held, it
//   sends the arrow under the pointer again every 5 ticks while the pointer
//   is on the control. Outside the control the steps pause; tracking goes on
//   until the button is released. The panel maps 'arrN' to its field 'numN'.
// - TPopupEditText: a canvas-name field that refuses '(', ')' and '/'
//   (validation error 1); otherwise the edit field's own check.
// - TPrinterPopup: a popup that does not open while the field 'name' of its
//   superview holds a refused name; the field gets the invalid-entry
//   feedback instead (ValidationFailed).
// Main thread only.

#include "framework/Controls.h"
#include "framework/DrawnViews.h"

enum : EventNumber {
    mArrowUp = 100,   // a TArrowsControl steps up
    mArrowDown = 101, // ... and down
};

// Ticks between two repeated steps of held arrows.
inline constexpr UInt32 kArrowRepeatTicks = 5;
// The validation error of a refused canvas name.
inline constexpr long kRefusedNameCharacter = 1;

class TArrowsControl : public TPicture {
public:
    // No picture until the view resource gives one.
    TArrowsControl();
    TArrowsControl(const TArrowsControl& other);
    ~TArrowsControl() override = default;
    TArrowsControl* Clone() const override { return new TArrowsControl(*this); }

    // One step at once, then the held arrows are tracked (a posted tracker).
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
    // The auto-repeat: the press remembers the time; every tracking step at
    // least 5 ticks after the last one is due, and sends the arrow under
    // `nextPoint` when the control contains it.
    void TrackMouse(TrackPhase phase, CLongPoint_AC& anchorPoint, CLongPoint_AC& previousPoint,
                    CLongPoint_AC& nextPoint, bool mouseDidMove) override;

    // 100 for a point (local coordinates) in the upper half, else 101.
    EventNumber StepAt(const CLongPoint_AC& point) const;

private:
    UInt32 fLastStepTime { 0 };
};

class TPopupEditText : public TEditText {
public:
    TPopupEditText();
    TPopupEditText(const TPopupEditText&) = default;
    ~TPopupEditText() override = default;
    TPopupEditText* Clone() const override { return new TPopupEditText(*this); }

    // 1 when the text holds '(', ')' or '/'; else TEditText's check.
    long GetValidationError() override;
};

class TPrinterPopup : public TPopup {
public:
    TPrinterPopup() = default;
    TPrinterPopup(const TPrinterPopup&) = default;
    ~TPrinterPopup() override = default;
    TPrinterPopup* Clone() const override { return new TPrinterPopup(*this); }

    bool TakesMouseDowns() const override { return true; }
    // The menu opens only while the sibling 'name' accepts its text.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;
};

void RegisterPrinterPanelControlClasses();
