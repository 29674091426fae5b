#pragma once
// The colour swatch of the settings windows: a control painted in one
// colour, which tells its window (button hit) when it is clicked so that the
// window can ask the colour picker. The picker question the windows ask
// with it ("Pick color") is here as well.

#include "framework/Control.h"

#include "base/MacTypes.h"

class TColorControl : public TControl {
public:
    TColorControl() = default;
    TColorControl(const TColorControl&) = default;
    ~TColorControl() override = default;
    TColorControl* Clone() const override { return new TColorControl(*this); }

    // The framework's drawing, then the whole extent in the colour.
    void Draw(const CLongRect_AC& area) override;
    // Stores the colour and redraws at once.
    void SetColor(const RGBColor& color);
    const RGBColor& GetSwatchColor() const { return fColor; }
    // A click tracked to its end sends mButtonHit.
    void DoMouseCommand(CLongPoint_AC& where, TToolboxEvent* event, CPoint_AC hysteresis) override;

private:
    RGBColor fColor { 0, 0, 0 };
};

// Asks the colour picker with "Pick color" at `where` (global; (-1, -1) its
// own place), starting at `color`; true with the new colour in `color` when
// the operator confirmed one, false (and `color` as it was) on a cancel.
bool PickColor(Point where, RGBColor& color);
