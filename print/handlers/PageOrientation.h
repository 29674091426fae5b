#pragma once
// Turning a rendered page a quarter to the orientation an output wants (the
// print-to-file, CD and flash outputs). Main thread only.

#include "graphics/QDTypes.h"

// `page` turned a quarter with `rotation` (direction 1 or 2) when it is
// landscape and `orientation` is 2 (portrait), or not landscape and
// `orientation` is 1, as a new page of swapped width and height; `page`
// itself when no turn is needed or the turn failed. `page` is not freed.
GWorldPtr PageTurnedToOrientation(GWorldPtr page, short orientation, short rotation);
