#pragma once
// The overlay: one transparent, frameless, click-through surface above every
// window, covering all displays, for feedback that crosses windows (a drag
// from one window to another). It has a backing port in global (desktop)
// coordinates: draw into it after SetGWorld(GetOverlayPort(), nullptr) with
// global points. It is flushed with the windows (FlushAllWindows).
//
// The port starts white, and white is what the overlay leaves clear: every
// other pixel is shown, opaque. An outline framed with patXor on it therefore
// appears black and vanishes when framed again; EraseRect clears.

#include "base/Geometry.h"
#include "graphics/QDTypes.h"

class QImage;

// The overlay's port, made on first use over the union of the displays
// (GetDisplayRects); its bounds are that union, in global coordinates.
GrafPtr GetOverlayPort();
// Shows or hides the overlay surface (it starts hidden). Showing flushes.
void ShowOverlay(bool show);
bool IsOverlayShown();
// Makes every pixel clear again.
void ClearOverlay();
// Copies what changed in the port to the surface (done by FlushAllWindows).
void FlushOverlay();
// What the surface shows now, ARGB32 the size of the port (clear pixels have
// alpha 0); null before the first flush.
QImage GetOverlayImage();
// The global rectangle the overlay covers.
CLongRect_AC GetOverlayBounds();
// Frees the surface and the port (the next use makes them again, over the
// displays of that moment).
void DisposeOverlay();
