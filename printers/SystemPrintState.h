#pragma once
// The state of the system print path (printer type 8) that other layers
// read: the canvas of the print in progress, whether a print with the job
// dialog has succeeded in this run, and whether the preview window is
// rendering a page for the system printer (the layout objects draw for it).
// Main thread only.

#include "base/MacTypes.h"

struct TPrintInfo;

// The canvas number of the system-printer print in progress (the print
// request sets it); 1 at start.
extern SInt16 gChooserCanvasNumber;
// Set once a print with the job dialog succeeded; stays set for the run.
extern UInt8 gDidSelectedChooser;
// True only while the preview window renders the page for the system printer.
extern UInt8 isPrintingThroughSpooler;
// An empty reference to a print-info object; nothing reads it.
extern TPrintInfo* gNewPrintInfo;
