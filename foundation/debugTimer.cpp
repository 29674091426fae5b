/*
 * Times intervals as differences of TickCount; AddToTotal adds the last measured interval, so call
 * it once after each StopTimer.
 */
#include "foundation/debugTimer.h"

#include "base/Ticks.h"

void debugTimer::ResetTimer()
{
    start = stop = total = last = count = 0;
}

void debugTimer::StartTimer()
{
    start = TickCount();
}

void debugTimer::StopTimer()
{
    stop = TickCount();
    ComputeNetTicks();
    start = stop;
}

void debugTimer::ComputeNetTicks()
{
    last = stop - start;
}

void debugTimer::AddToTotal()
{
    ++count;
    total += last;
}
