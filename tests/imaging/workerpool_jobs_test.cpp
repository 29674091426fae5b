// The worker pool: one worker per scheduled processor, jobs counted as they
// finish, and waiting for all jobs submitted so far.

#include "imaging/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include <sched.h>

namespace {

std::atomic<int> gRuns { 0 };

int countJob(void* argument, void* argument2)
{
    static_cast<std::atomic<int>*>(argument)->fetch_add(1 + (argument2 ? 1 : 0));
    return 0;
}

struct tThreadRecord {
    std::mutex mutex;
    std::set<std::thread::id> threads;
};

int recordThreadJob(void* argument, void*)
{
    auto* record = static_cast<tThreadRecord*>(argument);
    // Long enough that a second worker, if there were one, would take a job.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard lock(record->mutex);
    record->threads.insert(std::this_thread::get_id());
    return 0;
}

// The pool starts once per process and then keeps its workers, and other
// tests change gThreaded: what the pool does at its start is checked in a
// process of its own (the test binary run again for this test alone).
template <typename Check>
void inAFreshProcess(Check check)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            check();
            if (::testing::Test::HasFailure()) {
                std::fputs("the checks failed in the fresh process\n", stderr);
                std::_Exit(1);
            }
            std::fputs("checks passed\n", stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "checks passed");
}

int scheduledProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

TEST(WorkerPool, StartsThreadedWhenSeveralProcessorsAreScheduled)
{
    inAFreshProcess([] {
        ASSERT_EQ(MPJobs_Init(), 0);
        EXPECT_EQ(gThreaded, scheduledProcessors() > 1);
    });
}

TEST(WorkerPool, RunsEverySubmittedJobBeforeWaitReturns)
{
    ASSERT_EQ(MPJobs_Init(), 0);
    EXPECT_EQ(MPJobs_Wait(), 0); // nothing outstanding: returns at once

    std::atomic<int> runs { 0 };
    int second = 0;
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(MPJobs_Submit(countJob, &runs, i % 2 ? &second : nullptr), 0);
    ASSERT_EQ(MPJobs_Wait(), 0);
    EXPECT_EQ(runs.load(), 300); // each job got both of its arguments

    // A second start changes nothing.
    EXPECT_EQ(MPJobs_Init(), 0);
}

TEST(WorkerPool, AJobWithoutFunctionIsConsumedAndCountedAsFinished)
{
    ASSERT_EQ(MPJobs_Init(), 0);
    ASSERT_EQ(MPJobs_Submit(nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(MPJobs_Submit(countJob, &gRuns, nullptr), 0);
    ASSERT_EQ(MPJobs_Wait(), 0); // would block for ever if the empty job were not counted
    EXPECT_EQ(gRuns.load(), 1);
}

TEST(WorkerPool, OneScheduledProcessorGivesOneWorkerAndNoBands)
{
    inAFreshProcess([] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);

        ASSERT_EQ(MPJobs_Init(), 0);
        EXPECT_FALSE(gThreaded);
        tThreadRecord record;
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(MPJobs_Submit(recordThreadJob, &record, nullptr), 0);
        ASSERT_EQ(MPJobs_Wait(), 0);
        ASSERT_EQ(record.threads.size(), 1u);
        EXPECT_NE(*record.threads.begin(), std::this_thread::get_id());
    });
}

TEST(WorkerPool, SeveralProcessorsGiveSeveralWorkers)
{
    if (scheduledProcessors() < 2)
        GTEST_SKIP() << "one scheduled processor";
    inAFreshProcess([] {
        ASSERT_EQ(MPJobs_Init(), 0);
        EXPECT_TRUE(gThreaded);
        tThreadRecord record;
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(MPJobs_Submit(recordThreadJob, &record, nullptr), 0);
        ASSERT_EQ(MPJobs_Wait(), 0);
        EXPECT_GT(record.threads.size(), 1u);
    });
}

TEST(WorkerPool, SemaphoreKeepsItsMaximum)
{
    tMPSemaphore semaphore(2, 0);
    EXPECT_FALSE(semaphore.TryWait());
    for (int i = 0; i < 3; ++i)
        semaphore.Signal();
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());
}

} // namespace
