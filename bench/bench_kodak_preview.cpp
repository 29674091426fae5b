// The sitting's preview of a Kodak raw picture: the 3-series handler opens a
// 24 MP Kodak DNG made by the tests' fixtures (or the first DCR of
// ../shared/fixtures/dcr when there is one), develops it at half size,
// matches it from its look's profile to the output profile and makes the
// offscreen world, each time; against LibRaw's own `dcraw_emu -h -T -o 1`
// on the same file (its start measured on a 64 x 48 picture and subtracted).

#include "OffscreenBenchMain.h"

#include "capture/kodak/TBaseKodakProCameraHandler.h"

#include "files/Files.h"
#include "graphics/QDOffscreen.h"

#include "KodakBenchPictures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

void BM_KodakPreview_DcrawEmu(benchmark::State& state)
{
    bench::TimeDcrawEmu(state, TheFiles(), { "-h", "-T", "-o", "1" });
}

} // namespace

BENCHMARK(BM_KodakPreview_Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KodakPreview_DcrawEmu)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
