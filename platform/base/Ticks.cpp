#include "Ticks.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;
using TickDuration = std::chrono::duration<std::int64_t, std::ratio<1, 60>>;

Clock::time_point ProcessStart()
{
    static const Clock::time_point start = Clock::now();
    return start;
}

// Reads the start time while the process loads, so ticks count from there.
const Clock::time_point gStartAtLoad = ProcessStart();

std::mutex gClockMutex;
std::shared_ptr<const std::function<UInt32()>> gClock; // guarded by gClockMutex
std::atomic<bool> gHasClock { false };

} // namespace

UInt32 RealTickCount()
{
    const auto elapsed = std::chrono::duration_cast<TickDuration>(Clock::now() - ProcessStart());
    return static_cast<UInt32>(elapsed.count()); // wraps after 2^32 ticks, as on the Mac
}

UInt32 TickCount()
{
    if (gHasClock.load(std::memory_order_acquire)) {
        std::shared_ptr<const std::function<UInt32()>> clock;
        {
            std::lock_guard lock(gClockMutex);
            clock = gClock;
        }
        // Called outside the lock: the clock may itself read the ticks.
        if (clock)
            return (*clock)();
    }
    return RealTickCount();
}

void SetTickClock(std::function<UInt32()> clock)
{
    std::lock_guard lock(gClockMutex);
    gClock = clock ? std::make_shared<const std::function<UInt32()>>(std::move(clock)) : nullptr;
    gHasClock.store(gClock != nullptr, std::memory_order_release);
}
