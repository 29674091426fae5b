// The Core Image colour correction of a 6000 x 4000 R, G, B, A buffer through
// ColorAdjustmentManager, with all ten values off neutral and with red alone,
// on one thread and in bands on the worker pool, and at the 3000 x 2000
// preview size; against MagickWand in the same process applying the matching
// chain to the same pixels taken from memory, its result kept in memory as
// ours is, with one thread against our single pass and as many threads as the
// pool has workers against our bands. Grey, the six-value table and sepia on
// a 24 MP world are measured against memcpy of the world's pixels.
#include "imaging/ColorAdjustmentManager.h"
#include "imaging/ColorCorrectionValues.h"
#include "imaging/ColorTreatments.h"
#include "imaging/ColourTables.h"
#include "imaging/WorkerPool.h"

#include "base/MacMemory.h"
#include "graphics/QDOffscreen.h"
#include "system/PlistValue.h"

#include "BenchPeers.h"
#include "MagickPeer.h"
#include "WorkerPoolScope.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Size {
    int width, height;
};
constexpr Size kSizes[] = { { 6000, 4000 }, { 3000, 2000 } };

std::vector<unsigned char> PatternBytes(const Size& size)
{
    std::vector<unsigned char> bytes(std::size_t(size.width) * std::size_t(size.height) * 4);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : seed >> 24);
    }
    return bytes;
}

const std::vector<unsigned char>& Buffer(int sizeIndex)
{
    static std::vector<unsigned char> buffers[2] = { PatternBytes(kSizes[0]), PatternBytes(kSizes[1]) };
    return buffers[sizeIndex];
}

// Chain 0: all ten values off neutral; chain 1: red alone.
PlistValue Settings(const Size& size, int chain)
{
    ResetColorCorrectionValues();
    if (chain == 0) {
        mySaturation = 1.3, myBrightness = 0.05, myContrast = 1.1, myRedness = 1.1, myGreenness = 0.95,
        myBlueness = 1.05, mySharpness = 0.6, myGamma = 0.9, myExposure = 0.2, myHue = 0.12;
    } else {
        myRedness = 1.2;
    }
    PlistValue settings = CreateColorCorrectionSettings(unsigned(size.width), unsigned(size.height), 8);
    ResetColorCorrectionValues();
    return settings;
}

void Rate(benchmark::State& state, const Size& size)
{
    state.counters["Mpx/s"] = benchmark::Counter(double(size.width) * size.height / 1e6 * double(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

// Args: size index, chain, banded.
void BM_ColorCorrect_Ours(benchmark::State& state)
{
    MPJobs_Init();
    const int sizeIndex = int(state.range(0)), chain = int(state.range(1));
    const bool banded = state.range(2) != 0;
    if (banded && !gThreaded) {
        state.SkipWithError("one scheduled processor: no bands");
        return;
    }
    const std::vector<unsigned char>& bytes = Buffer(sizeIndex);
    const PlistValue settings = Settings(kSizes[sizeIndex], chain);
    const bench::WorkerPoolScope pool(banded);
    ColorAdjustmentManager manager;
    for (auto _ : state) {
        CGImageRef image = manager.applyColorCorrection2(bytes.data(), settings);
        benchmark::DoNotOptimize(image);
        CGImageRelease(image);
    }
    Rate(state, kSizes[sizeIndex]);
}

// ImageMagick's chain for the same values, as `convert` runs
// `-modulate 100,130,104 -brightness-contrast 5x10 -channel R -evaluate
// multiply 1.1 +channel -gamma 0.9 -evaluate multiply 1.1487 -unsharp 0x1+0.6`
// (saturation and hue, brightness and contrast, the red gain, gamma, the
// exposure as a gain, sharpness), or `-channel R -evaluate multiply 1.2` for
// red alone. The options without -channel work on convert's default channels.
bool MagickChain(MagickWand* wand, int chain)
{
    if (chain == 1)
        return MagickEvaluateImageChannel(wand, RedChannel, MultiplyEvaluateOperator, 1.2) != MagickFalse;
    return MagickModulateImage(wand, 100, 130, 104) != MagickFalse
        && MagickBrightnessContrastImageChannel(wand, DefaultChannels, 5, 10) != MagickFalse
        && MagickEvaluateImageChannel(wand, RedChannel, MultiplyEvaluateOperator, 1.1) != MagickFalse
        && MagickGammaImageChannel(wand, DefaultChannels, 0.9) != MagickFalse
        && MagickEvaluateImageChannel(wand, DefaultChannels, MultiplyEvaluateOperator, 1.1487) != MagickFalse
        && MagickUnsharpMaskImageChannel(wand, DefaultChannels, 0, 1, 0.6, 0.05) != MagickFalse;
}

// The worker pool's size: one worker per scheduled processor.
int ScheduledProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return 1;
}

// Args: size index, chain, one thread (0) or as many as the pool's workers
// (1). Each run takes the pixels from the same buffer as ours into a new
// image and corrects it; the image stays in memory.
void BM_ColorCorrect_Magick(benchmark::State& state)
{
    const std::string limits = bench::StartMagick();
    const int sizeIndex = int(state.range(0)), chain = int(state.range(1));
    const int threads = state.range(2) == 0 ? 1 : ScheduledProcessors();
    if (state.range(2) != 0 && threads < 2) {
        state.SkipWithError("one scheduled processor: no bands");
        return;
    }
    const Size& size = kSizes[sizeIndex];
    const std::vector<unsigned char>& bytes = Buffer(sizeIndex);
    SetMagickResourceLimit(ThreadResource, MagickSizeType(threads));
    const MagickSizeType threadsInForce = GetMagickResourceLimit(ThreadResource);
    for (auto _ : state) {
        MagickWand* wand = NewMagickWand();
        const bool ok = MagickConstituteImage(wand, size_t(size.width), size_t(size.height), "RGBA", CharPixel,
                                              bytes.data())
                != MagickFalse
            && MagickChain(wand, chain);
        DestroyMagickWand(wand);
        if (!ok) {
            state.SkipWithError("MagickWand failed");
            break;
        }
    }
    SetMagickResourceLimit(ThreadResource, 1);
    Rate(state, size);
    state.SetLabel(threads == 1 ? limits
                                : limits + "; in this run " + std::to_string((unsigned long long)threadsInForce)
                                    + " threads, as the pool's workers");
}

void Variants(benchmark::internal::Benchmark* b)
{
    for (int size = 0; size < 2; ++size)
        for (int chain = 0; chain < 2; ++chain)
            for (int banded = 0; banded <= 1; ++banded)
                b->Args({ size, chain, banded });
}

// ---- Treatments of a 24 MP world ------------------------------------------------

GWorldPtr PatternWorld()
{
    static GWorldPtr world = [] {
        const Size& size = kSizes[0];
        Rect bounds = { 0, 0, SInt16(size.height), SInt16(size.width) };
        GWorldPtr w = nullptr;
        NewGWorld(&w, 32, &bounds, nullptr, nullptr, 0);
        PixMapHandle pm = GetGWorldPixMap(w);
        auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm));
        const std::vector<unsigned char>& bytes = Buffer(0);
        for (int y = 0; y < size.height; ++y)
            std::memcpy(base + std::size_t(y) * std::size_t(GetPixRowBytes(pm)),
                        bytes.data() + std::size_t(y) * std::size_t(size.width) * 4, std::size_t(size.width) * 4);
        return w;
    }();
    return world;
}

template <typename Treat>
void Treatment(benchmark::State& state, Treat treat)
{
    // Argument 0: one thread, 1: bands on the worker pool, 2: one thread
    // without the AVX-512 table loops (as on processors that lack them).
    MPJobs_Init();
    const bool banded = state.range(0) == 1;
    if (banded && !gThreaded) {
        state.SkipWithError("one scheduled processor: no bands");
        return;
    }
    GWorldPtr world = PatternWorld();
    const bench::WorkerPoolScope pool(banded);
    const bool vectorised = ColourTablesVectorised();
    if (state.range(0) == 2)
        SetColourTablesVectorised(false);
    for (auto _ : state)
        treat(world);
    SetColourTablesVectorised(vectorised);
    Rate(state, kSizes[0]);
    state.SetLabel(state.range(0) == 2 ? "plain table loops" : vectorised ? "AVX-512 table loops" : "plain table loops");
}

void BM_Grey_Ours(benchmark::State& state)
{
    Treatment(state, [](GWorldPtr w) { benchmark::DoNotOptimize(doGrayScaleTheImageInGWorld(w)); });
}

void BM_SixValueLUT_Ours(benchmark::State& state)
{
    Treatment(state, [](GWorldPtr w) {
        benchmark::DoNotOptimize(ApplyColorSettingsToOffscreen(w, { 3, -2, 4, -6, 5, 8 }, w));
    });
}

void BM_Sepia_Ours(benchmark::State& state)
{
    Treatment(state, [](GWorldPtr w) {
        benchmark::DoNotOptimize(ConvertOffscreenToSepiaNew(w, { 43, -9, -31, 0, 0, 0 }, w, kSepiaMode));
    });
}

void WorldMemcpy(benchmark::State& state)
{
    bench::TimeMemcpy(state, std::size_t(kSizes[0].width) * std::size_t(kSizes[0].height) * 4);
    Rate(state, kSizes[0]);
}

void BM_Grey_Memcpy(benchmark::State& state) { WorldMemcpy(state); }
void BM_SixValueLUT_Memcpy(benchmark::State& state) { WorldMemcpy(state); }
void BM_Sepia_Memcpy(benchmark::State& state) { WorldMemcpy(state); }

} // namespace

BENCHMARK(BM_ColorCorrect_Ours)->Apply(Variants)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorCorrect_Magick)->Apply(Variants)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey_Ours)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grey_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixValueLUT_Ours)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixValueLUT_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sepia_Ours)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sepia_Memcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
int main(int argc, char** argv)
{
    KeepLargeBlocksForReuse(); // as the program's entry point does: new images reuse freed pixel memory
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
