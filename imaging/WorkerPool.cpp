#include "imaging/WorkerPool.h"

#include "imaging/RowBands.h"

#include "base/MacErrors.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <sched.h>

std::atomic<bool> gThreaded { false };

// Notifies while holding the lock: a waiter that owns the semaphore (a
// resize keeps its band semaphore on its stack) may destroy it as soon as its
// Wait returns, and Wait cannot return before the lock is released.
void tMPSemaphore::Signal()
{
    std::lock_guard lock(fMutex);
    if (fCount >= fMaximum)
        return;
    ++fCount;
    fChanged.notify_one();
}

void tMPSemaphore::Wait()
{
    std::unique_lock lock(fMutex);
    fChanged.wait(lock, [this] { return fCount > 0; });
    --fCount;
}

bool tMPSemaphore::TryWait()
{
    std::lock_guard lock(fMutex);
    if (fCount == 0)
        return false;
    --fCount;
    return true;
}

namespace {

// One queued job: the function and its two argument words.
struct tMPJob {
    MPJobFunction function { nullptr };
    void* argument { nullptr };
    void* argument2 { nullptr };
};

class tMPJobQueue {
public:
    void Post(const tMPJob& job)
    {
        {
            std::lock_guard lock(fMutex);
            fJobs.push_back(job);
        }
        fChanged.notify_one();
    }
    tMPJob Take()
    {
        std::unique_lock lock(fMutex);
        fChanged.wait(lock, [this] { return !fJobs.empty(); });
        tMPJob job = fJobs.front();
        fJobs.pop_front();
        return job;
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<tMPJob> fJobs;
};

// The pool's shared state. It is made once and never destroyed: the workers
// block on the queue until the process ends, so the queue and semaphores
// must outlive every static destructor.
struct tMPPool {
    tMPJobQueue gJobMPQueueID;
    tMPSemaphore gRequestCountMPSemaphoreID;
    tMPSemaphore gFinishedCountMPSemaphoreID;
};

// Set once by MPJobs_Init (under gInitMutex) and read by any thread.
std::atomic<tMPPool*> gPool { nullptr };
std::atomic<int> gWorkers { 0 };
std::mutex gInitMutex;

int numberOfScheduledProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

void MPJob_TaskProc(tMPPool* pool, int number)
{
    char name[16]; // the kernel keeps 15 characters
    std::snprintf(name, sizeof name, "MPJob %d", number);
    pthread_setname_np(pthread_self(), name);
    for (;;) {
        const tMPJob job = pool->gJobMPQueueID.Take();
        if (job.function)
            job.function(job.argument, job.argument2);
        pool->gFinishedCountMPSemaphoreID.Signal();
    }
}

} // namespace

int MPJobs_Init()
{
    std::lock_guard lock(gInitMutex);
    if (gPool.load())
        return noErr;
    const int n = numberOfScheduledProcessors();
    auto* pool = new tMPPool;
    // The workers run with the default stack size: the resize bands and the
    // sanitizers need far more than a few kilobytes.
    int started = 0;
    try {
        for (; started < n; ++started)
            std::thread(MPJob_TaskProc, pool, started + 1).detach();
    } catch (const std::system_error&) {
    }
    if (started == 0) {
        delete pool; // no worker refers to it
        gThreaded = false;
        return memFullErr;
    }
    gThreaded = started > 1;
    gWorkers = started;
    gPool.store(pool);
    InstallCoreImageBands(started);
    return started == n ? noErr : memFullErr;
}

int MPJobs_Submit(MPJobFunction function, void* argument, void* argument2)
{
    tMPPool* pool = gPool.load();
    if (!pool)
        return paramErr;
    pool->gRequestCountMPSemaphoreID.Signal();
    pool->gJobMPQueueID.Post({ function, argument, argument2 });
    return noErr;
}

int MPJobs_Wait()
{
    tMPPool* pool = gPool.load();
    if (!pool)
        return noErr;
    while (pool->gRequestCountMPSemaphoreID.TryWait())
        pool->gFinishedCountMPSemaphoreID.Wait();
    return noErr;
}

int MPJobs_Workers()
{
    return gWorkers.load();
}
