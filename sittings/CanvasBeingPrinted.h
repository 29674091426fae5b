#pragma once
// The canvas of the print request being printed, for the messages of the
// job copies made while it prints. The print request belongs to the print
// layer, above this one; it is given at start-up (the application's layer
// connections).

#include "base/CStr255_AC.h"

// Whether a print request runs, and then the name of its canvas.
using CanvasBeingPrintedSource = bool (*)(CStr255_AC& name);
void setCanvasBeingPrintedSource(CanvasBeingPrintedSource source);

// The canvas name of the print request being printed; empty when none runs
// (and, logged, when no source is connected).
CStr255_AC getCanvasBeingPrintedName();
