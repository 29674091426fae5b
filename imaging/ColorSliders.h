#pragma once
// The six sliders of a colour record (myImageColorAdjustInfo) in a panel:
// 'red ', 'gree', 'blue', 'dark', 'ligh', 'gamm', each with a field 'valu'
// beside it (in the slider's own superview) that shows its value. Sliders
// missing from the panel are skipped.

#include "prefs/myImageColorAdjustInfo.h"

#include "framework/View.h"

inline constexpr IDType kColorRedSliderID = MakeOSType("red ");
inline constexpr IDType kColorGreenSliderID = MakeOSType("gree");
inline constexpr IDType kColorBlueSliderID = MakeOSType("blue");
inline constexpr IDType kColorDarkSliderID = MakeOSType("dark");
inline constexpr IDType kColorLightSliderID = MakeOSType("ligh");
inline constexpr IDType kColorGammaSliderID = MakeOSType("gamm");
inline constexpr IDType kSliderValueFieldID = MakeOSType("valu");

// The six identifiers in the record's order.
inline constexpr IDType kColorSliderIDs[6] = { kColorRedSliderID,  kColorGreenSliderID, kColorBlueSliderID,
                                               kColorDarkSliderID, kColorLightSliderID, kColorGammaSliderID };

// The 'valu' field beside `source` (a slider) shows the slider's value.
void ShowSliderValueBeside(TEventHandler* source);
// Sets the six sliders (and the fields beside them) from the record.
void ShowColorSliders(TView* panel, const myImageColorAdjustInfo& settings);
// Reads the six sliders into the record in its order (a missing slider
// leaves its value).
void ReadColorSliders(const TView* panel, myImageColorAdjustInfo& settings);
