#pragma once
// Building the sitting's small windows from their view resources.

class TWindow;

// The window of view resource `resourceID`, built hidden; null when it
// cannot be built, which is logged with `who` (the caller's name). The
// caller closes it.
TWindow* MakeSittingWindow(short resourceID, const char* who);
