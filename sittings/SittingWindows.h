#pragma once
// Building the sitting's small windows from their view resources.

#include "framework/Events.h"

class TEventHandler;
class TWindow;

// The window of view resource `resourceID`, built hidden; null when it
// cannot be built, which is logged with `who` (the caller's name). The
// caller closes it.
TWindow* MakeSittingWindow(short resourceID, const char* who);

// Ends the pose of `window` when `source` is its 'ok  ' or 'canc' button
// (event 3), answering the button's identifier; true when it did.
bool EndPoseByButton(TWindow* window, EventNumber eventNumber, TEventHandler* source);
