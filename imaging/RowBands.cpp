/*
 * Splits row work into bands, runs them on the worker pool and returns once they have ended.
 * RunInRowBands picks the band count and the row ranges, RunBands queues the bands and waits. Core
 * Image and the keyer get the same BandCount and RunBands as their schedulers.
 */
#include "imaging/RowBands.h"

#include "imaging/WorkerPool.h"

#include "imageio/CoreImage.h"
#include "keyer/KeyBands.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

std::atomic<int> gWorkers { 1 };

int BandCount()
{
    return gThreaded ? gWorkers.load() : 1;
}

struct BandJob {
    void (*work)(void*, int);
    void* context;
    int band;
    tMPSemaphore* done;
};

int RunOneBand(void* argument, void*)
{
    auto* job = static_cast<BandJob*>(argument);
    job->work(job->context, job->band);
    // Comes last: after the final signal RunBands may return, and the job and the semaphore it
    // points to are gone.
    job->done->Signal();
    return 0;
}

// Every band goes to the pool; a band that cannot be queued runs here.
void RunBands(int bands, void (*work)(void*, int), void* context)
{
    tMPSemaphore done;
    std::vector<BandJob> jobs(static_cast<size_t>(bands));
    int queued = 0;
    for (int band = 0; band < bands; ++band) {
        jobs[size_t(band)] = { work, context, band, &done };
        if (MPJobs_Submit(RunOneBand, &jobs[size_t(band)], nullptr) == 0)
            ++queued;
        else
            work(context, band);
    }
    // Only queued bands signal: with 4 bands and one refused, 3 waits are right and a fourth would
    // hang.
    for (int i = 0; i < queued; ++i)
        done.Wait();
}

} // namespace

void InstallCoreImageBands(int workers)
{
    gWorkers = workers > 0 ? workers : 1;
    CISetBandScheduler({ BandCount, RunBands });
    SetKeyBandScheduler({ BandCount, RunBands });
}

void RunInRowBands(long rows, const std::function<void(long first, long last)>& work)
{
    if (rows <= 0)
        return;
    // No band is empty: 8 workers and 5 rows give 5 bands.
    const int bands = int(std::clamp<long>(BandCount(), 1, rows));
    if (bands == 1) {
        work(0, rows);
        return;
    }
    struct Context {
        const std::function<void(long, long)>* work;
        long rows;
        int bands;
    } context { &work, rows, bands };
    // Each band ends where the next starts: 10 rows in 4 bands give 0-2, 2-5, 5-7 and 7-10, the
    // end excluded.
    RunBands(bands, [](void* c, int band) {
        const auto& ctx = *static_cast<Context*>(c);
        (*ctx.work)(ctx.rows * band / ctx.bands, ctx.rows * (band + 1) / ctx.bands);
    }, &context);
}
