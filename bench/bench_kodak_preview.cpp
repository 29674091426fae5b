// The sitting's preview of a Kodak raw picture: the 3-series handler opens a
// 24 MP Kodak DNG made by the tests' fixtures (or the first DCR of
// ../shared/fixtures/dcr when there is one), develops it at half size,
// matches it from its look's profile to the output profile and makes the
// offscreen world, each time; against LibRaw in this process opening,
// unpacking and developing the same file into memory with dcraw_emu's
// -h -o 1.

#include "OffscreenBenchMain.h"

#include "capture/kodak/TBaseKodakProCameraHandler.h"

#include "files/Files.h"
#include "graphics/QDOffscreen.h"

#include "KodakBenchPictures.h"

#include <benchmark/benchmark.h>

namespace {

using Files = bench::KodakPictures;

const Files& TheFiles()
{
    static Files files { "bench_kodak_preview" };
    return files;
}

void BM_KodakPreview_Ours(benchmark::State& state)
{
    const Files& files = TheFiles();
    FSSpec fileSpec {};
    if (PathToFSSpec(files.picture, &fileSpec) != noErr) {
        state.SkipWithError("the picture has no FSSpec");
        return;
    }
    TKodakPro3SLRCameraHandler handler;
    for (auto _ : state) {
        bool unused = false;
        GWorldPtr preview = handler.GetImage(&fileSpec, 1, unused);
        if (!preview) {
            state.SkipWithError("the picture did not develop");
            break;
        }
        DisposeGWorld(preview);
    }
}

void BM_KodakPreview_LibRaw(benchmark::State& state)
{
    bench::TimeLibRaw(state, TheFiles(), { .half = true, .bits = 8, .outputColor = 1 });
}

} // namespace

BENCHMARK(BM_KodakPreview_Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KodakPreview_LibRaw)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
