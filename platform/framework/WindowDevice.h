#pragma once
// The display a window overlaps most (TWindow::GetScreenRect) as a device of
// the device list, for code written against devices.

#include "graphics/QDTypes.h"

class TWindow;

// The device whose rectangle is the window's screen rectangle; null when
// none matches.
GDHandle GetMaxIntersectedDevice(const TWindow& window);
