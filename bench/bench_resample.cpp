// The resampler on a 6000 x 4000 image shrunk to 1800 x 1200 and a
// 1800 x 1200 image enlarged to 6000 x 4000, each method single-pass and in
// two bands, against libvips (`vips_resize`) and ImageMagick (MagickWand's
// MagickResizeImage) in this process, with the nearest matching kernel, on
// the same pixels, from memory to memory. libvips gets the threads ours
// uses: one (vips_concurrency_set(1)) against the single pass, one per
// scheduled processor (the worker pool's threads, one band each) against the
// banded resize, its operation cache off. ImageMagick runs on one
// thread, its other resource limits raised to the machine's memory (the
// label reports them); its figure counts bringing the pixels in and out
// (MagickConstituteImage, MagickExportImagePixels). Where a kernel has no
// exact peer the label says which are compared. Rates are megapixels of the
// large image per second. Quarter, half turns, mirroring and filling are
// measured against memcpy of the same buffer.
#include "imaging/Offscreen.h"
#include "imaging/Resampler.h"
#include "imaging/WorkerPool.h"

#include "graphics/QDOffscreen.h"

#include "BenchPeers.h"
#include "MagickPeer.h"
#include "VipsPeer.h"
#include "WorkerPoolScope.h"

#include <vips/vips.h>
#include <wand/MagickWand.h>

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
#include <unistd.h>

namespace {

constexpr int kLargeWidth = 6000, kLargeHeight = 4000;
constexpr int kSmallWidth = 1800, kSmallHeight = 1200;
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
    const bench::WorkerPoolScope pool(banded);
    for (auto _ : state)
        benchmark::DoNotOptimize(betterResizeGworldToGworld(src, down ? large : small, dst, down ? small : large,
                                                            method, false));
    state.counters["Mpx/s"] = benchmark::Counter(kLargeMegapixels * double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void BM_ResampleDown_Ours(benchmark::State& state) { Resample(state, true); }
void BM_ResampleUp_Ours(benchmark::State& state) { Resample(state, false); }

// ---- Peers --------------------------------------------------------------------

// The pixels of a world, rows packed, as the peers take them: ARGB bytes.
std::vector<unsigned char> PackedPixels(GWorldPtr world, int width, int height)
{
    PixMapHandle pm = GetGWorldPixMap(world);
    const auto* base = reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pm));
    const std::size_t rowBytes = std::size_t(GetPixRowBytes(pm));
    std::vector<unsigned char> bytes(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(&bytes[std::size_t(y) * std::size_t(width) * 4], base + std::size_t(y) * rowBytes,
                    std::size_t(width) * 4);
    return bytes;
}

struct PeerPixels {
    std::vector<unsigned char> large = PackedPixels(TheWorlds().large, kLargeWidth, kLargeHeight);
    std::vector<unsigned char> small = PackedPixels(TheWorlds().small, kSmallWidth, kSmallHeight);
};

const PeerPixels& ThePeerPixels()
{
    static PeerPixels pixels;
    return pixels;
}

VipsKernel VipsKernelOf(int method)
{
    switch (method) {
    case 1: return VIPS_KERNEL_NEAREST;
    case 2: return VIPS_KERNEL_LINEAR;
    case 3: return VIPS_KERNEL_LANCZOS2;
    default: return VIPS_KERNEL_LANCZOS3;
    }
}

// What each side's kernel is where they differ.
const char* VipsKernelNote(int method, bool down)
{
    switch (method) {
    case 1: return "nearest";
    case 2: return "ours box / vips linear (triangle)";
    case 3: return down ? "lanczos2" : "ours lanczos2 / vips upsizing (bicubic)";
    default: return down ? "lanczos3" : "ours lanczos3 / vips upsizing (bicubic)";
    }
}

FilterTypes MagickFilter(int method, bool down)
{
    switch (method) {
    case 1: return PointFilter;
    case 2: return down ? BoxFilter : TriangleFilter;
    case 3: return Lanczos2Filter;
    default: return LanczosFilter;
    }
}

// The processors the pool starts one worker for.
int ScheduledProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
}

// One resize from memory to memory; false on failure.
bool VipsResize(const std::vector<unsigned char>& pixels, int width, int height, double scale, VipsKernel kernel)
{
    VipsImage* in = vips_image_new_from_memory(pixels.data(), pixels.size(), width, height, 4, VIPS_FORMAT_UCHAR);
    if (in == nullptr)
        return false;
    VipsImage* out = nullptr;
    const bool ok = bench::ComputeIntoMemory(vips_resize(in, &out, scale, "kernel", kernel, nullptr) == 0, out);
    g_object_unref(in);
    return ok;
}

void Vips(benchmark::State& state, bool down, bool allCores = false)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return;
    }
    const std::vector<unsigned char>& pixels = down ? ThePeerPixels().large : ThePeerPixels().small;
    const int width = down ? kLargeWidth : kSmallWidth;
    const int height = down ? kLargeHeight : kSmallHeight;
    const double scale = down ? double(kSmallWidth) / kLargeWidth : double(kLargeWidth) / kSmallWidth;
    const int method = int(state.range(0));
    // A banded resize of ours runs one band on each of the pool's workers.
    const int count = allCores || state.range(1) != 0 ? ScheduledProcessors() : 1;
    vips_concurrency_set(count);
    for (auto _ : state)
        if (!VipsResize(pixels, width, height, scale, VipsKernelOf(method))) {
            state.SkipWithError("vips_resize failed");
            return;
        }
    state.counters["Mpx/s"] = benchmark::Counter(kLargeMegapixels * double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
    state.SetLabel(std::string(VipsKernelNote(method, down)) + ", " + std::to_string(count) + " thread"
                   + (count == 1 ? "" : "s"));
}

void Magick(benchmark::State& state, bool down)
{
    const std::string limits = bench::StartMagick();
    const std::vector<unsigned char>& pixels = down ? ThePeerPixels().large : ThePeerPixels().small;
    const size_t width = down ? kLargeWidth : kSmallWidth;
    const size_t height = down ? kLargeHeight : kSmallHeight;
    const size_t toWidth = down ? kSmallWidth : kLargeWidth;
    const size_t toHeight = down ? kSmallHeight : kLargeHeight;
    std::vector<unsigned char> out(toWidth * toHeight * 4);
    const FilterTypes filter = MagickFilter(int(state.range(0)), down);
    for (auto _ : state) {
        MagickWand* wand = NewMagickWand();
        const bool ok = MagickConstituteImage(wand, width, height, "ARGB", CharPixel, pixels.data()) != MagickFalse
            && MagickResizeImage(wand, toWidth, toHeight, filter, 1.0) != MagickFalse
            && MagickExportImagePixels(wand, 0, 0, toWidth, toHeight, "ARGB", CharPixel, out.data()) != MagickFalse;
        DestroyMagickWand(wand);
        if (!ok) {
            state.SkipWithError("MagickWand failed");
            return;
        }
    }
    state.counters["Mpx/s"] = benchmark::Counter(kLargeMegapixels * double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
    state.SetLabel(limits);
}

void BM_ResampleDown_Vips(benchmark::State& state) { Vips(state, true); }
void BM_ResampleUp_Vips(benchmark::State& state) { Vips(state, false); }
// libvips with one thread per processor, as many as the pool has workers,
// against the banded resize (the same threads as the banded peer above).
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

// Argument: 1 in bands on the worker pool, 0 on one thread.
void QuarterTurn(benchmark::State& state, short direction)
{
    MPJobs_Init();
    const bool banded = state.range(0) != 0;
    if (banded && !gThreaded) {
        state.SkipWithError("one scheduled processor: no bands");
        return;
    }
    const bench::WorkerPoolScope pool(banded);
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
BENCHMARK(BM_ResampleDown_Vips)->Apply(Methods)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleUp_Vips)->Apply(Methods)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleDown_VipsAllCores)->Apply(BandedMethods)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleUp_VipsAllCores)->Apply(BandedMethods)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleDown_Magick)->Apply(PeerMethods)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleUp_Magick)->Apply(PeerMethods)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90_Ours)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate90_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate270_Ours)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate270_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate180_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate180_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mirror_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
