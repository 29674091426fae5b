#pragma once
// TRGBValuesWindow ('rgbw', view resource 1208): the small floating window
// whose view 'rgbv' (TRGBValuesView) shows the colour of the preview pixel
// under the mouse while the window is open. It places itself by its
// alignment choice and then 3 pixels right and the thumbnail window's
// height plus 41 pixels down, just below the thumbnail strip (147, 203 or
// 261 pixels for thumbnail sizes 1, 2 and 3). The offset is taken when the
// window is made: a changed thumbnail size moves the next window, not an
// open one.
//
// Main thread only.

#include "foundation/WindowBases.h"

class TRGBValuesView;

inline constexpr short kRGBValuesWindowID = 1208;
inline constexpr IDType kRGBValuesWindowIdentifier = MakeOSType("rgbw");

class TRGBValuesWindow : public TAlignWindow {
public:
    TRGBValuesWindow() = default;
    TRGBValuesWindow(const TRGBValuesWindow&) = default;
    TRGBValuesWindow* Clone() const override { return new TRGBValuesWindow(*this); }

    // (3, thumbnail window height + 41).
    CPoint_AC GetOffset() override;
};

// The open RGB values window ('rgbw' shown), or null.
TRGBValuesWindow* FindOpenRGBValuesWindow();
// The RGB values window brought to the front: the existing one, else a new
// one from view resource 1208. Null when it cannot be made.
TRGBValuesWindow* OpenRGBValuesWindow();
