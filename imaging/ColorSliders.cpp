/*
 * Copies six values between a colour record and the sliders of a panel, pairing them by position
 * in kColorSliderIDs.
 */
#include "imaging/ColorSliders.h"

#include "prefs/PanelControls.h"

void ShowSliderValueBeside(TEventHandler* source)
{
    ShowPanelValueBeside(source);
}

void ShowColorSliders(TView* panel, const myImageColorAdjustInfo& settings)
{
    // The order has to be that of kColorSliderIDs, or a value would land on another colour's
    // slider.
    const SInt16 values[6] = { settings.red, settings.green, settings.blue,
                               settings.dark, settings.light, settings.gamma };
    for (int i = 0; i < 6; ++i) {
        SetPanelValue(panel, kColorSliderIDs[i], values[i]);
        ShowSliderValueBeside(panel->FindSubView(kColorSliderIDs[i]));
    }
}

void ReadColorSliders(const TView* panel, myImageColorAdjustInfo& settings)
{
    // Pointers let one index supply the fallback and receive the result.
    SInt16* values[6] = { &settings.red, &settings.green, &settings.blue,
                          &settings.dark, &settings.light, &settings.gamma };
    for (int i = 0; i < 6; ++i)
        *values[i] = static_cast<SInt16>(GetPanelValue(panel, kColorSliderIDs[i], *values[i]));
}
