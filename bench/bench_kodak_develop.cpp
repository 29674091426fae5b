// Developing a Kodak raw picture through the Kodak camera library (opened by
// name, as the capture code opens it): a 24 MP Kodak DNG made by the tests'
// fixtures (or the first DCR of ../shared/fixtures/dcr when there is one),
// full size and half size, each time opened, developed whole into a 48-bit
// buffer and released, against LibRaw in this process opening, unpacking and
// developing the same file into memory with dcraw_emu's -6 -o 1 and
// -h -6 -o 1.

#include "capture/kodak/KPDCLoader.h"

#include "devices/kodak/KodakLibraries.h"
#include "files/FileForks.h"

#include "KodakBenchPictures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Files = bench::KodakPictures;

const Files& TheFiles()
{
    static Files files { "bench_kodak_develop" };
    return files;
}

void DevelopThroughLibrary(benchmark::State& state, int resolution)
{
    const Files& files = TheFiles();
    KPDCProcs_struct procs;
    KPDCRef library = nullptr;
    if (KPDCLoader_Load(kKodakPro3SLRLibraryName, &procs) != noErr || procs.KPDCInitialize(0, &library) != 0) {
        state.SkipWithError("the Kodak library did not load");
        return;
    }
    std::vector<UInt16> buffer;
    for (auto _ : state) {
        SInt16 refNum = 0;
        KPDCRef io = nullptr, image = nullptr;
        if (OpenDataForkAtPath(files.picture, fsRdPerm, &refNum) != noErr
            || procs.KPDCAllocIORefFromFileHandleRef(library, refNum, &io) != 0
            || procs.KPDCAllocImage(library, io, &image) != 0) {
            state.SkipWithError("the picture did not open");
            break;
        }
        UInt16 width = 0, height = 0;
        UInt32 count = 1;
        procs.KPDCGetAttributeValue(image, UInt16(401 + 2 * resolution), &count, &width);
        count = 1;
        procs.KPDCGetAttributeValue(image, UInt16(402 + 2 * resolution), &count, &height);
        buffer.resize(std::size_t(width) * height * 3);
        KPDCRect rect { 0, 0, height, width };
        KPDCPixelLayout layout;
        layout.rowBytes = width * 6;
        layout.rows = height;
        layout.columns = width;
        layout.plane[0] = buffer.data();
        layout.plane[1] = buffer.data() + 1;
        layout.plane[2] = buffer.data() + 2;
        if (procs.KPDCGetImageRectangle(image, resolution, &rect, &layout, nullptr, nullptr) != 0)
            state.SkipWithError("the picture did not develop");
        benchmark::DoNotOptimize(buffer.data());
        procs.KPDCFreeRef(image);
        procs.KPDCFreeRef(io);
        FSClose(refNum);
    }
    procs.KPDCTerminate(library);
    KPDCLoader_Unload(&procs);
}

void BM_KodakFull_Ours(benchmark::State& state) { DevelopThroughLibrary(state, 0); }
void BM_KodakFull_LibRaw(benchmark::State& state)
{
    bench::TimeLibRaw(state, TheFiles(), { .half = false, .bits = 16, .outputColor = 1 });
}
void BM_KodakHalf_Ours(benchmark::State& state) { DevelopThroughLibrary(state, 1); }
void BM_KodakHalf_LibRaw(benchmark::State& state)
{
    bench::TimeLibRaw(state, TheFiles(), { .half = true, .bits = 16, .outputColor = 1 });
}

} // namespace

BENCHMARK(BM_KodakFull_Ours)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KodakFull_LibRaw)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KodakHalf_Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KodakHalf_LibRaw)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
