#pragma once
// The crop rectangle of the image being printed: while it is on, every image
// description an image object fills carries the rectangle as its source
// rectangle, with the flag that says so. A midway order switches it on for
// one package print (with the rectangle of the image's ticket, or an
// all-zero one) and off afterwards. Main thread only.

#include "base/CGGeometry.h"

void setIsNewSourceRectangleMethod(bool active, NSRect rect);
// False while the state is off; otherwise copies the rectangle to *out (when
// given) and answers true.
bool isNewSourceRectangleMethod(NSRect* out);
