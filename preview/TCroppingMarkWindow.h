#pragma once
// The cropping-mark dialog (view resource 1215): which cropping mark the
// preview shows ('prim', a cluster of the radios 'off ', '8x10', '5x7 ' and
// 'othr'), the free ratio ('rat1' and 'rat2' inside the group 'clu2', shown
// only while 'othr' is on), where the crop sits ('crwh', a popup: 1 centred,
// 2 top or left, 3 bottom or right) and the colour of the mark ('clor', a
// TColorControl swatch that asks the colour picker when clicked). It ends
// with 'ok  ' when accepted.

#include "foundation/ColorControl.h"

#include "framework/Control.h"
#include "framework/Window.h"

#include "base/MacTypes.h"

class TCroppingMarkWindow : public TWindow {
public:
    TCroppingMarkWindow();
    TCroppingMarkWindow(const TCroppingMarkWindow&) = default;
    ~TCroppingMarkWindow() override = default;
    TCroppingMarkWindow* Clone() const override { return new TCroppingMarkWindow(*this); }

    // The ratio fields get the format "####.#" and the range 0.1-9999.9;
    // the colour starts as the preview preferences' crop frame colour.
    void DoPostCreate(TDocument* itsDocument) override;
    // 'clor' asks the colour picker ("Pick color"); a confirmed colour
    // becomes the window's and the swatch's. A radio of 'prim' shows 'clu2'
    // while 'othr' is on and hides it otherwise. The buttons 'ok  ' and
    // 'canc' end the pose with their identifier.
    void DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
    void Draw(const CLongRect_AC& area) override;

    // Stores the colour and gives it to the swatch.
    void SetCropMarkColor(const RGBColor& color);
    const RGBColor& GetCropMarkColor() const { return fCropMarkColor; }

    // Sets 'prim' from a cropping mode: 1 'off ', 2 '8x10', 4 '5x7 ', 6
    // 'othr' (which also shows 'clu2'); any other mode leaves the choice.
    void SetCroppingChoice(short croppingMode);
    // The mode of the radio that is on (2 '8x10', 1 'off ', 6 'othr', 4
    // '5x7 '); -1 when none of them is.
    short GetChosenCroppingMode() const;
    // 'rat1' and 'rat2' (not redrawn).
    void SetRatios(double hRatio, double vRatio);
    void GetRatios(double& hRatio, double& vRatio) const;
    // The item of 'crwh' (redrawn); 0 without the popup.
    void SetCropWhere(short cropWhere);
    short GetCropWhere() const;

private:
    void ShowRatioGroup();

    RGBColor fCropMarkColor { 0, 0, 0 };
};

// Asks the colour picker at its own place with "Pick color", starting at
// `color`; true with the new colour in `color` when the operator confirmed
// one, false (and `color` as it was) on a cancel.
bool PickCropMarkColor(RGBColor& color);

// Registers TCroppingMarkWindow and TColorControl for view resources.
void RegisterCroppingMarkClasses();
