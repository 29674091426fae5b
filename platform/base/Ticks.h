#pragma once
// Ticks (1/60 second) since the process started, from a monotonic clock.
// Tests install their own clock to drive time deterministically.

#include "MacTypes.h"

#include <functional>

UInt32 TickCount();

// Replaces the clock (nullptr restores the real one). The function returns
// the current tick count.
void SetTickClock(std::function<UInt32()> clock);

// The real clock's reading, whatever clock is installed.
UInt32 RealTickCount();
