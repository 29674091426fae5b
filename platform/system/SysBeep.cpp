/*
 * Counts each beep, then passes it to the installed handler or logs it.
 */
#include "system/SysBeep.h"

#include "system/Log.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex gHandlerMutex;
std::function<void(short)> gHandler;
std::atomic<int> gBeepCount { 0 };
} // namespace

void SysBeep(short duration)
{
    ++gBeepCount;
    std::function<void(short)> handler;
    {
        // Only the copy is made under the lock; the call comes after it, so a handler may itself
        // call SetSysBeepHandler without a deadlock.
        std::lock_guard<std::mutex> lock(gHandlerMutex);
        handler = gHandler;
    }
    if (handler)
        handler(duration);
    else
        NSLog("SysBeep");
}

void SetSysBeepHandler(std::function<void(short)> handler)
{
    std::lock_guard<std::mutex> lock(gHandlerMutex);
    gHandler = std::move(handler);
}

int SysBeepCount() { return gBeepCount.load(); }
void ResetSysBeepCount() { gBeepCount = 0; }
