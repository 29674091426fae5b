#pragma once
// A small pool of worker threads, one per scheduled processor, fed from one
// job queue. MPJobs_Init starts it once at start-up; it lives until the
// process ends. Its clients are the resampler, which splits a resize into one
// band of rows per worker when more than one processor is scheduled, and the
// row bands of RowBands.h (colour treatments, Core Image renders).
//
// Jobs run in any order on any worker. A job function may touch only memory
// that its arguments hand it and that nobody else writes meanwhile; it must
// not call the user interface, the Toolbox or QuickDraw. A client that needs
// to know when its own jobs are done signals its own tMPSemaphore.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

using MPJobFunction = int (*)(void* argument, void* argument2);

// True when more than one processor is scheduled (set by MPJobs_Init; read
// from any thread).
extern std::atomic<bool> gThreaded;

// Starts the queue, one worker per scheduled processor and the two counting
// semaphores. 0 on success (also when already started), else an error code.
int MPJobs_Init();
// Signals the request count and queues the job; returns at once. 0, or an
// error code when the pool was not started.
int MPJobs_Submit(MPJobFunction function, void* argument, void* argument2);
// Waits until every job submitted so far has finished. 0.
int MPJobs_Wait();
// The number of workers started; 0 before MPJobs_Init.
int MPJobs_Workers();

// A counting semaphore with a maximum count: signals beyond the maximum are
// dropped.
class tMPSemaphore {
public:
    explicit tMPSemaphore(std::uint32_t maximum = UINT32_MAX, std::uint32_t initial = 0)
        : fMaximum(maximum)
        , fCount(initial)
    {
    }
    void Signal();
    void Wait();    // without time limit
    bool TryWait(); // true when a count was taken without waiting

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::uint32_t fMaximum { UINT32_MAX };
    std::uint32_t fCount { 0 };
};
