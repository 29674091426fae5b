/*
 * Cuts a pass into consecutive ranges of items and either hands them to the installed scheduler or
 * runs them in turn on the calling thread. Passes read the scheduler's two pointers without the
 * lock, and a per-thread mark keeps a pass started inside a band from going back to it.
 */
#include "keyer/KeyBands.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

std::mutex gSchedulerMutex;
std::atomic<int (*)()> gBandCount { nullptr };
std::atomic<void (*)(int, void (*)(void*, int), void*)> gRunBands { nullptr };

// Set while this thread runs a band: a pass started from inside one (a band
// must never wait for the workers it may be holding) stays on its thread.
thread_local bool tInBand = false;

struct Bands {
    void (*work)(void*, int, long, long);
    void* context;
    int bands;
    long count;
};

void runBand(void* context, int band)
{
    const auto& b = *static_cast<const Bands*>(context);
    // Restored rather than cleared: when a nested pass returns, the outer band must still count as
    // one.
    const bool outer = tInBand;
    tInBand = true;
    // 10 items in 3 bands give 0 to 3, 3 to 6 and 6 to 10, ends excluded.
    b.work(b.context, band, b.count * band / b.bands, b.count * (band + 1) / b.bands);
    tInBand = outer;
}

} // namespace

KeyBandScheduler SetKeyBandScheduler(const KeyBandScheduler& scheduler)
{
    std::lock_guard lock(gSchedulerMutex);
    KeyBandScheduler previous;
    previous.bandCount = gBandCount.load();
    previous.run = gRunBands.load();
    const bool complete = scheduler.bandCount != nullptr && scheduler.run != nullptr;
    gBandCount.store(complete ? scheduler.bandCount : nullptr);
    gRunBands.store(complete ? scheduler.run : nullptr);
    return previous;
}

int keyBandCount(long count)
{
    if (count <= 1 || tInBand)
        return 1;
    auto bandCount = gBandCount.load();
    if (bandCount == nullptr || gRunBands.load() == nullptr)
        return 1;
    return int(std::clamp<long>(bandCount(), 1, count));
}

void runKeyBandsOf(int bands, long count, void (*work)(void*, int, long, long), void* context)
{
    if (count <= 0)
        return;
    bands = int(std::clamp<long>(bands, 1, count));
    auto run = gRunBands.load();
    Bands b { work, context, bands, count };
    if (bands == 1 || run == nullptr || tInBand) {
        // The band count stays as asked, so work still sees every band number.
        for (int band = 0; band < bands; ++band)
            runBand(&b, band);
        return;
    }
    // b lives in this stack frame, so run may return only after the last band.
    run(bands, runBand, &b);
}
