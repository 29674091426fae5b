// The resampler on a 6000 x 4000 image shrunk to 1800 x 1200 and a
// 1800 x 1200 image enlarged to 6000 x 4000, each method single-pass and in
// two bands, against libvips (`vips resize`) and ImageMagick (`convert
// -resize`) with the nearest matching kernel in the same run. libvips gets
// the threads ours uses: one (VIPS_CONCURRENCY=1) against the single pass,
// two (VIPS_CONCURRENCY=2, one per band) against the banded resize. The peers
// read uncompressed input; each peer run is timed minus a run of the same
// tool that only loads the input and writes one pixel, so process start and
// loading stay out of the figure. Rates are megapixels of the large image
// per second. Quarter, half turns, mirroring and filling are measured against
// memcpy of the same buffer.
#include "imaging/Offscreen.h"
#include "imaging/Resampler.h"
#include "imaging/WorkerPool.h"

#include "graphics/QDOffscreen.h"

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kLargeWidth = 6000, kLargeHeight = 4000;
constexpr int kSmallWidth = 1800, kSmallHeight = 1200;
constexpr int kBands = 2; // the worker threads of a banded resize
constexpr double kLargeMegapixels = kLargeWidth * double(kLargeHeight) / 1e6;

GWorldPtr PatternWorld(int width, int height)
{
    Rect bounds = { 0, 0, SInt16(height), SInt16(width) };
    GWorldPtr world = nullptr;
    NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm));
    const std::size_t rowBytes = std::size_t(GetPixRowBytes(pm));
    std::uint32_t seed = 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = base + std::size_t(y) * rowBytes + std::size_t(x) * 4;
            seed = seed * 1664525u + 1013904223u;
            p[0] = 255;
            p[1] = static_cast<unsigned char>((x * 255) / width ^ (seed >> 28));
            p[2] = static_cast<unsigned char>((y * 255) / height);
            p[3] = static_cast<unsigned char>(seed >> 24);
        }
    return world;
}

struct Worlds {
    GWorldPtr large = PatternWorld(kLargeWidth, kLargeHeight);
    GWorldPtr small = PatternWorld(kSmallWidth, kSmallHeight);
    GWorldPtr largeOut = PatternWorld(kLargeWidth, kLargeHeight);
    GWorldPtr smallOut = PatternWorld(kSmallWidth, kSmallHeight);
};

Worlds& TheWorlds()
{
    static Worlds worlds;
    return worlds;
}

void Resample(benchmark::State& state, bool down)
{
    MPJobs_Init();
    const short method = short(state.range(0));
    const bool banded = state.range(1) != 0;
    if (banded && !gThreaded) {
        state.SkipWithError("one scheduled processor: no bands");
        return;
    }
    Worlds& w = TheWorlds();
    GWorldPtr src = down ? w.large : w.small;
    GWorldPtr dst = down ? w.smallOut : w.largeOut;
    const Rect large = { 0, 0, kLargeHeight, kLargeWidth }, small = { 0, 0, kSmallHeight, kSmallWidth };
    const bool threaded = gThreaded;
    gThreaded = banded;
    for (auto _ : state)
        benchmark::DoNotOptimize(betterResizeGworldToGworld(src, down ? large : small, dst, down ? small : large,
                                                            method, false));
    gThreaded = threaded;
    state.counters["Mpx/s"] = benchmark::Counter(kLargeMegapixels * double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void BM_ResampleDown_Ours(benchmark::State& state) { Resample(state, true); }
void BM_ResampleUp_Ours(benchmark::State& state) { Resample(state, false); }

// ---- Peers --------------------------------------------------------------------

std::string TempDir()
{
    static bench::PeerFolder folder("bench_resample");
    return folder.path;
}

double Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {})
{
    return bench::RunTimed(argv, extraEnv);
}

// The raw RGBA files of both sizes, and the same as libvips' own
// uncompressed format (made once, outside the timing).
struct PeerInput {
    std::string largeRaw, smallRaw, largeV, smallV;
    bool vips { false };
};

void WriteRaw(const std::string& path, int width, int height)
{
    std::vector<unsigned char> bytes(std::size_t(width) * std::size_t(height) * 4);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : seed >> 24);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

const PeerInput& Inputs()
{
    static PeerInput in = [] {
        PeerInput p;
        const std::string dir = TempDir();
        p.largeRaw = dir + "/large.raw";
        p.smallRaw = dir + "/small.raw";
        p.largeV = dir + "/large.v";
        p.smallV = dir + "/small.v";
        WriteRaw(p.largeRaw, kLargeWidth, kLargeHeight);
        WriteRaw(p.smallRaw, kSmallWidth, kSmallHeight);
        p.vips = Run({ "vips", "rawload", p.largeRaw, p.largeV, std::to_string(kLargeWidth), std::to_string(kLargeHeight), "4" }) >= 0
            && Run({ "vips", "rawload", p.smallRaw, p.smallV, std::to_string(kSmallWidth), std::to_string(kSmallHeight), "4" }) >= 0;
        return p;
    }();
    return in;
}

const char* VipsKernel(int method)
{
    switch (method) {
    case 1: return "nearest";
    case 2: return "linear";
    case 3: return "lanczos2";
    default: return "lanczos3";
    }
}

const char* MagickFilter(int method, bool down)
{
    switch (method) {
    case 1: return "Point";
    case 2: return down ? "Box" : "Triangle";
    case 3: return "Lanczos2";
    default: return "Lanczos";
    }
}

void TimePeer(benchmark::State& state, const std::vector<std::string>& work, const std::vector<std::string>& baseline,
              const std::vector<std::string>& env = {})
{
    if (!bench::TimePeerAgainstBaseline(state, work, baseline, env))
        return;
    state.counters["Mpx/s"] = benchmark::Counter(kLargeMegapixels * double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

// The processors the pool starts one worker for.
int ScheduledProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
}

void Vips(benchmark::State& state, bool down, bool allCores = false)
{
    const PeerInput& in = Inputs();
    if (!in.vips) {
        state.SkipWithError("vips is not installed");
        return;
    }
    const std::string out = TempDir() + "/out.v";
    const std::string scale = down ? std::to_string(double(kSmallWidth) / kLargeWidth)
                                   : std::to_string(double(kLargeWidth) / kSmallWidth);
    const std::string& input = down ? in.largeV : in.smallV;
    const int count = allCores ? ScheduledProcessors() : state.range(1) != 0 ? kBands : 1;
    const std::string threads = "VIPS_CONCURRENCY=" + std::to_string(count);
    TimePeer(state, { "vips", "resize", input, out, scale, "--kernel", VipsKernel(int(state.range(0))) },
             { "vips", "crop", input, out, "0", "0", "1", "1" },
             { threads });
    state.SetLabel(threads);
}

void Magick(benchmark::State& state, bool down)
{
    const PeerInput& in = Inputs();
    const std::string out = "rgba:" + TempDir() + "/out.raw";
    const std::string size = down ? std::to_string(kLargeWidth) + "x" + std::to_string(kLargeHeight)
                                  : std::to_string(kSmallWidth) + "x" + std::to_string(kSmallHeight);
    const std::string target = down ? std::to_string(kSmallWidth) + "x" + std::to_string(kSmallHeight) + "!"
                                     : std::to_string(kLargeWidth) + "x" + std::to_string(kLargeHeight) + "!";
    const std::string input = "rgba:" + (down ? in.largeRaw : in.smallRaw);
    TimePeer(state,
             { "convert", "-size", size, "-depth", "8", input, "-filter", MagickFilter(int(state.range(0)), down),
               "-resize", target, out },
             { "convert", "-size", size, "-depth", "8", input, "-crop", "1x1+0+0", out });
}

void BM_ResampleDown_Vips(benchmark::State& state) { Vips(state, true); }
void BM_ResampleUp_Vips(benchmark::State& state) { Vips(state, false); }
// For comparison: libvips with one thread per processor, as many as the pool
// has workers, against the banded resize.
void BM_ResampleDown_VipsAllCores(benchmark::State& state) { Vips(state, true, true); }
void BM_ResampleUp_VipsAllCores(benchmark::State& state) { Vips(state, false, true); }
void BM_ResampleDown_Magick(benchmark::State& state) { Magick(state, true); }
void BM_ResampleUp_Magick(benchmark::State& state) { Magick(state, false); }

// ---- Turns, mirroring and filling ---------------------------------------------

void Rate(benchmark::State& state)
{
    state.counters["Mpx/s"] = benchmark::Counter(kLargeMegapixels * double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void QuarterTurn(benchmark::State& state, short direction)
{
    GWorldPtr src = TheWorlds().large;
    Rect turned = { 0, 0, kLargeWidth, kLargeHeight };
    GWorldPtr dst = nullptr;
    NewGWorld(&dst, 32, &turned, nullptr, nullptr, 0);
    // Once untimed, so that the first touch of the new world's pages (as
    // expensive as the turn itself) stays out of the figure, as for memcpy.
    rotateImage90Degrees(direction, src, dst);
    for (auto _ : state)
        benchmark::DoNotOptimize(rotateImage90Degrees(direction, src, dst));
    DisposeGWorld(dst);
    Rate(state);
}

void BM_Rotate90_Ours(benchmark::State& state) { QuarterTurn(state, 2); }
void BM_Rotate270_Ours(benchmark::State& state) { QuarterTurn(state, 1); }

void BM_Rotate180_Ours(benchmark::State& state)
{
    GWorldPtr world = TheWorlds().large;
    for (auto _ : state)
        benchmark::DoNotOptimize(rotateImage180Degrees(world));
    Rate(state);
}

void BM_Mirror_Ours(benchmark::State& state)
{
    GWorldPtr world = TheWorlds().large;
    for (auto _ : state)
        benchmark::DoNotOptimize(doMirrorTheImageInGWorld(world));
    Rate(state);
}

void BM_Fill_Ours(benchmark::State& state)
{
    GWorldPtr world = TheWorlds().largeOut;
    for (auto _ : state)
        benchmark::DoNotOptimize(fillPixelMap(world, 0x336699));
    Rate(state);
}

void Memcpy(benchmark::State& state)
{
    bench::TimeMemcpy(state, std::size_t(kLargeWidth) * kLargeHeight * 4);
    Rate(state);
}

void BM_Rotate90_Memcpy(benchmark::State& state) { Memcpy(state); }
void BM_Rotate270_Memcpy(benchmark::State& state) { Memcpy(state); }
void BM_Rotate180_Memcpy(benchmark::State& state) { Memcpy(state); }
void BM_Mirror_Memcpy(benchmark::State& state) { Memcpy(state); }
void BM_Fill_Memcpy(benchmark::State& state) { Memcpy(state); }

// Ours and libvips: method / banded; ImageMagick: method (bench.sh pairs both of ours with it).
void Methods(benchmark::internal::Benchmark* b)
{
    for (int method = 1; method <= 4; ++method)
        for (int banded = 0; banded <= 1; ++banded)
            b->Args({ method, banded });
}

void BandedMethods(benchmark::internal::Benchmark* b)
{
    for (int method = 1; method <= 4; ++method)
        b->Args({ method, 1 });
}

void PeerMethods(benchmark::internal::Benchmark* b)
{
    for (int method = 1; method <= 4; ++method)
        b->Arg(method);
}

} // namespace

BENCHMARK(BM_ResampleDown_Ours)->Apply(Methods)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleUp_Ours)->Apply(Methods)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleDown_Vips)->Apply(Methods)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleUp_Vips)->Apply(Methods)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleDown_VipsAllCores)->Apply(BandedMethods)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleUp_VipsAllCores)->Apply(BandedMethods)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleDown_Magick)->Apply(PeerMethods)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleUp_Magick)->Apply(PeerMethods)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate270_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate270_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate180_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate180_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
