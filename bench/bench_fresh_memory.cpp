// The machine's cost of fresh memory: writing 192 MB of freshly mapped
// pages (each page's first touch) against writing the same pages again.
// scripts/bench.sh reports it beside its table: a peer that gets fresh
// memory for every frame pays the first figure, a process that keeps its
// large blocks for reuse the second.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>

#include <sys/mman.h>

namespace {

constexpr std::size_t kBytes = std::size_t(192) << 20;

void BM_FreshMemory_FirstTouch(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        void* block = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        state.ResumeTiming();
        if (block == MAP_FAILED) {
            state.SkipWithError("192 MB could not be mapped");
            return;
        }
        std::memset(block, 1, kBytes);
        benchmark::ClobberMemory();
        state.PauseTiming();
        munmap(block, kBytes);
        state.ResumeTiming();
    }
}

void BM_FreshMemory_Rewrite(benchmark::State& state)
{
    void* block = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        state.SkipWithError("192 MB could not be mapped");
        return;
    }
    std::memset(block, 2, kBytes);
    for (auto _ : state) {
        std::memset(block, 1, kBytes);
        benchmark::ClobberMemory();
    }
    munmap(block, kBytes);
}

} // namespace

BENCHMARK(BM_FreshMemory_FirstTouch)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshMemory_Rewrite)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
