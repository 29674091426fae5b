#pragma once
// TRGBValuesWindow ('rgbw', view resource 1208): the small floating window
// whose view 'rgbv' (TRGBValuesView) shows the colour of the preview pixel
// under the mouse while the window is open. It opens in the bottom left
// corner of the part of the preview window the screen shows, beside the
// picture and clear of the preview window's controls and its print toolbar.
// The place is taken when the window is made: the preview window changing
// its frame later (another mode) does not move an open one.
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

    // From the screen's bottom left corner (the view resource's alignment) to
    // 3 pixels right of the shown preview window's left and 5 above its
    // bottom or the screen's, whichever is higher.
    CPoint_AC GetOffset() override;
};

// The open RGB values window ('rgbw' shown), or null.
TRGBValuesWindow* FindOpenRGBValuesWindow();
// The RGB values window brought to the front: the existing one, else a new
// one from view resource 1208. Null when it cannot be made.
TRGBValuesWindow* OpenRGBValuesWindow();
