#pragma once
// The item of a CD or flash (USB) output canvas: the canvas's number (1-40)
// in its printer type's canvas table, found by the canvas's name. The CD
// and flash outputs keep one save-file setting per item (the CD-write and
// floppy-write preferences), which the print request and the outputs read
// through these.

#include "base/MacTypes.h"

// The number of the canvas named `name` in the CD output's table (printer
// type 22); the current canvas number when no canvas there has the name.
short getCDItemNumberFromCanvasName(const Str31 name);
// The same in the flash output's table (printer type 4).
short getFloppyItemNumberFromCanvasName(const Str31 name);
