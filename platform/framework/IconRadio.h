#pragma once
// An icon that acts as a radio button: a click turns it on (drawn inverted)
// and turns off the icon radios beside it in the same super-view, then
// sends mRadioHit (12). A click on one that is on changes nothing but is
// still reported.

#include "framework/DrawnViews.h"

class TIconRadio : public TIcon {
public:
    TIconRadio() = default;
    TIconRadio(const TIconRadio&) = default;
    TIconRadio* Clone() const override { return new TIconRadio(*this); }

    bool IsOn() const { return fOn; }
    // Turning one on turns its sibling icon radios off.
    void SetState(bool on, bool redraw);
    long GetValue() const { return fOn ? 1 : 0; }
    void SetValue(long value, bool redraw) { SetState(value != 0, redraw); }

    void Draw(const CLongRect_AC& area) override;
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

private:
    bool fOn { false };
};
