#pragma once
// Set (1) while the order summary prints the orders of every listed image,
// one after the other; the print path then takes each order's image from
// the print request's image number. Main thread only.

#include "base/MacTypes.h"

extern UInt8 gPrintAllOrderMode;
