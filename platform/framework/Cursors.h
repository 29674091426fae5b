#pragma once
// Cursors of the application's resources: cursors/<id>.png with their hot
// spots in cursors.json ({ "500": { "hotSpot": [h, v] } }). SetCursor shows a
// cursor in every window of the application; InitCursor shows the arrow.

#include "base/MacTypes.h"

struct Cursor {
    short id { 0 }; // 0: the arrow
    Point hotSpot { };
};
using CursPtr = Cursor*;
using CursHandle = Cursor**;

enum : short {
    kArrowCursorID = 0,
    watchCursor = 4, // the system's watch (busy) cursor
    iBeamCursor = 1,
    crossCursor = 2,
    plusCursor = 3,
};

// The cursor resource `cursorID` (built-in ids 1-4 included), or null when
// there is no such cursor. The handle stays valid for the life of the process.
CursHandle GetCursor(short cursorID);
void SetCursor(const Cursor* cursor);
void InitCursor();
// The id of the cursor shown now (0: the arrow).
short GetCurrentCursorID();
