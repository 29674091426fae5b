#pragma once
// A keying pass split into bands that run at once: the key, the replacement
// and matte filters and the composite hand consecutive ranges of rows (or
// columns) to the band scheduler that whoever owns the threads installs
// (imaging installs the worker pool's when the pool starts). Without one,
// or inside a band already, every pass is one band on the calling thread.
//
// The bands of one call write disjoint parts of the result and read only
// what nobody writes meanwhile, so a banded pass is byte for byte the pass
// run whole.

struct KeyBandScheduler {
    // The bands a pass uses now (1: one thread).
    int (*bandCount)() { nullptr };
    // Runs work(context, band) for band 0 ... bands - 1 and returns when all
    // are done.
    void (*run)(int bands, void (*work)(void* context, int band), void* context) { nullptr };
};
// Installs the scheduler (a null bandCount or run: one band). Returns the one
// installed before.
KeyBandScheduler SetKeyBandScheduler(const KeyBandScheduler& scheduler);

// The bands a pass over `count` items would use now: 1 ... count.
int keyBandCount(long count);

// Calls work(band, first, last) for `bands` consecutive ranges covering
// 0 ... count - 1 (band b: count * b / bands up to count * (b + 1) / bands),
// at once when a scheduler runs them; returns when every band is done.
void runKeyBandsOf(int bands, long count, void (*work)(void* context, int band, long first, long last), void* context);

template <class Work>
void runKeyBands(int bands, long count, const Work& work)
{
    runKeyBandsOf(
        bands, count,
        [](void* context, int band, long first, long last) { (*static_cast<const Work*>(context))(band, first, last); },
        const_cast<void*>(static_cast<const void*>(&work)));
}

// The same with as many bands as the scheduler gives (work(first, last)).
template <class Work>
void runKeyBands(long count, const Work& work)
{
    runKeyBands(keyBandCount(count), count, [&work](int, long first, long last) { work(first, last); });
}
