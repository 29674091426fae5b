#pragma once
// A stopwatch in ticks (1/60 s) for timing repeated work: each StopTimer
// measures the interval since the last start, AddToTotal sums the intervals.

#include "base/MacTypes.h"

class debugTimer {
public:
    debugTimer() { ResetTimer(); }

    void ResetTimer();
    void StartTimer();
    // Measures the interval and starts the next one at once.
    void StopTimer();
    void ComputeNetTicks();
    void AddToTotal();

    UInt32 GetNetTicks() const { return total; }
    float ComputeNetTicksInSeconds() const { return static_cast<float>(total / 60.0); }
    UInt32 GetAddCount() const { return count; }

    UInt32 start { 0 };
    UInt32 stop { 0 };
    UInt32 total { 0 };
    UInt32 last { 0 };
    UInt32 count { 0 };
};
