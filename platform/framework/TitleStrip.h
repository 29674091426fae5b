#pragma once
// Title strips. Under X11 the title bar belongs to the window manager and
// clicks on it never reach the application. A window that acts on clicks in
// its title is a plain window (no manager decoration) with a title strip
// that the framework draws: kTitleStripHeight pixels above the content with
// the title centred. The window's frame stays its content's rectangle; the
// surface grows upwards by the strip. A click in the strip reaches the
// window's HandleWindowEvent as kEventWindowClickDragRgn (the drag region,
// part code 4), a Command-click as kEventWindowPathSelect; the click's
// `where` is in window coordinates (above the content). Nothing moves such
// a window.

#include "base/MacTypes.h"

class TWindow;

enum : UInt32 {
    kEventWindowClickDragRgn = 32,
    kEventWindowPathSelect = 79,
};

inline constexpr short kTitleStripHeight = 20;

// Gives the window its strip (best before it is first shown).
void SetWindowTitleStrip(TWindow* window, bool on);
bool HasTitleStrip(const TWindow* window);
// Where the content starts on the surface: the strip's height, or 0.
int SurfaceContentTop(const TWindow* window);
