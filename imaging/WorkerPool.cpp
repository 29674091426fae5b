#include "imaging/WorkerPool.h"

#include "base/MacErrors.h"

#include <deque>
#include <system_error>
#include <thread>

#include <sched.h>

bool gThreaded = false;

void tMPSemaphore::Signal()
{
    {
        std::lock_guard lock(fMutex);
        if (fCount >= fMaximum)
            return;
        ++fCount;
    }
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

tMPPool* gPool = nullptr;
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

void MPJob_TaskProc(tMPPool* pool)
{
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
    if (gPool)
        return noErr;
    const int n = numberOfScheduledProcessors();
    auto* pool = new tMPPool;
    // The workers run with the default stack size: the resize bands and the
    // sanitizers need far more than a few kilobytes.
    int started = 0;
    try {
        for (; started < n; ++started)
            std::thread(MPJob_TaskProc, pool).detach();
    } catch (const std::system_error&) {
    }
    if (started == 0) {
        delete pool; // no worker refers to it
        gThreaded = false;
        return memFullErr;
    }
    gThreaded = started > 1;
    gPool = pool;
    return started == n ? noErr : memFullErr;
}

int MPJobs_Submit(MPJobFunction function, void* argument, void* argument2)
{
    if (!gPool)
        return paramErr;
    gPool->gRequestCountMPSemaphoreID.Signal();
    gPool->gJobMPQueueID.Post({ function, argument, argument2 });
    return noErr;
}

int MPJobs_Wait()
{
    if (!gPool)
        return noErr;
    while (gPool->gRequestCountMPSemaphoreID.TryWait())
        gPool->gFinishedCountMPSemaphoreID.Wait();
    return noErr;
}
