#pragma once
// The part of a screen a window can take without lying under the floating
// windows (the thumbnail strip, the print toolbar, the tool palettes) or the
// application's menu bar: the floating windows stay above every document
// window, so a window opened beneath one of them loses the controls it
// covers.

#include "base/Geometry.h"

class TWindow;

// The largest rectangle of the screen `window` mostly lies on, below the
// application's menu bar, that no shown floating window other than `window`
// itself overlaps. The whole screen below the menu bar when nothing floats
// over it.
CLongRect_AC FreeScreenArea(const TWindow& window);

// Where `window` (a floating window) opens without covering the controls of
// the other shown floating windows: its own frame when that overlaps none of
// them and its title bar lies below the menu bar; else
// the frame of its size nearest to it there that overlaps none; its own
// frame when there is no such place.
CLongRect_AC FrameClearOfFloatingWindows(const TWindow& window);

// After `opened` (a floating window) was shown: each smaller shown floating
// window it covers moves to its frame clear of the floating windows, so
// that a small window opened first (the camera status) does not lie under a
// strip or a toolbar opened after it.
void MoveFloatingWindowsClearOf(const TWindow& opened);
