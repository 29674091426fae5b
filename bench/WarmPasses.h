#pragma once
// Timing a pass of work after one untimed pass. The first pass of a process
// takes its memory as fresh pages from the system (milliseconds per
// megabyte on these machines); later passes reuse the freed heap, large
// blocks being kept for reuse as in the program. Without the untimed pass the
// benchmark that runs first pays for the pages of those that follow it.

#include <benchmark/benchmark.h>

namespace bench {

// `pass` answers false when it failed: the benchmark is then skipped with
// `failure`.
template <class Pass>
void TimeWarmPasses(benchmark::State& state, Pass pass, const char* failure)
{
    if (!pass()) {
        state.SkipWithError(failure);
        return;
    }
    for (auto _ : state)
        if (!pass()) {
            state.SkipWithError(failure);
            break;
        }
}

} // namespace bench
