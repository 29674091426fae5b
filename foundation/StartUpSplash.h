#pragma once
// The start-up splash window: one status line that the start-up steps keep
// rewriting ("Starting Up Application…" first, then each step's own text).
// Start-up runs without returning to the event loop, so every status update
// redraws the windows itself. Main thread only.

#include "base/CStr255_AC.h"

class TView;
class TWindow;

// Builds the splash window (view resources 1700 and 1018), shows it and draws
// it at once. Null (after a beep) when it cannot be built; the argument is
// not used.
TWindow* MyStartupSplashWindowCreate(TemplatePascalStr<64> unused);

// Shows `text` as the status line of the splash window `window` and waits 10
// ticks, so that each line can be read. Nothing for an empty text; with a
// null window the line only goes to the log, as every status line does.
void MyStartUpSplashWindowUpdateStatus(TView* window, CStr255_AC text);

// Closes and frees the splash window (nothing for null). Answers 0.
short MyStartupSplashWindowDestroy(TWindow* window);

// Builds view resource `contentsID` into `window` at the window's origin,
// gives the window the contents' frame and the window's 'Ceuv' the frame of
// the contents' 'Beuv', shown or hidden. Answers the contents (owned by the
// window); throws as DoCreateViews does.
TView* PlaceWindowContents(TWindow* window, short contentsID, bool showCeuv);
