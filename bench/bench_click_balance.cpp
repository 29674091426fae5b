// The click-balance preview of a Kodak raw picture: the 3-series handler
// keeps a 24 MP Kodak DNG made by the tests' fixtures (or the first DCR of
// ../shared/fixtures/dcr when there is one) open, and each round changes the
// white balance (the illuminant) and develops it again at resolution 2
// (GetMyImage: development, the look's colour transform, the offscreen
// world); against LibRaw's own `dcraw_emu -h -T -o 1` on the same file (its
// start measured on a 64 x 48 picture and subtracted).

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
    static Files files { "bench_click_balance" };
    return files;
}

void BM_ClickBalance_Ours(benchmark::State& state)
{
    const Files& files = TheFiles();
    FSSpec fileSpec {};
    if (PathToFSSpec(files.picture, &fileSpec) != noErr) {
        state.SkipWithError("the picture has no FSSpec");
        return;
    }
    TKodakPro3SLRCameraHandler handler;
    GWorldPtr first = handler.OpenKodak760Image(&fileSpec, 2);
    if (!first) {
        state.SkipWithError("the picture did not develop");
        return;
    }
    DisposeGWorld(first);
    short illuminant = 0;
    for (auto _ : state) {
        illuminant = short((illuminant + 1) % 4);
        handler.SetIlluminant(illuminant);
        GWorldPtr preview = handler.GetMyImage();
        if (!preview) {
            state.SkipWithError("the picture did not develop again");
            break;
        }
        DisposeGWorld(preview);
    }
    handler.Cleanup();
}

void BM_ClickBalance_DcrawEmu(benchmark::State& state)
{
    bench::TimeDcrawEmu(state, TheFiles(), { "-h", "-T", "-o", "1" });
}

} // namespace

BENCHMARK(BM_ClickBalance_Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickBalance_DcrawEmu)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
