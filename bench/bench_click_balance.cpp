// The click-balance preview of a Kodak raw picture: the 3-series handler
// keeps a 24 MP Kodak DNG made by the tests' fixtures (or the first DCR of
// ../shared/fixtures/dcr when there is one) open, and each round changes the
// white balance (the illuminant) and develops it again at resolution 2
// (GetMyImage: development, the look's colour transform, the offscreen
// world, with the worker pool running as in the station); against LibRaw in
// this process, which keeps the same file open and unpacked and each round
// develops it again with another white balance and dcraw_emu's -h -o 1 into
// memory.

#include "OffscreenBenchMain.h"

#include "capture/kodak/TBaseKodakProCameraHandler.h"

#include "imaging/WorkerPool.h"

#include "files/Files.h"
#include "graphics/QDOffscreen.h"

#include "KodakBenchPictures.h"

#include <benchmark/benchmark.h>

#include <libraw/libraw.h>

#include <memory>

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
    // The worker pool, as the station starts it at start-up.
    MPJobs_Init();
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

void BM_ClickBalance_LibRaw(benchmark::State& state)
{
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    bench::ApplyLibRawOptions(*raw, { .half = true, .bits = 8, .outputColor = 1 });
    if (raw->open_file(TheFiles().picture.c_str()) != LIBRAW_SUCCESS || raw->unpack() != LIBRAW_SUCCESS
        || !bench::DevelopUnpacked(*raw)) {
        state.SkipWithError("LibRaw did not develop the picture");
        return;
    }
    // Four balances about the shot's, as ours cycles four illuminants: red
    // and blue weighed against each other.
    float asShot[4];
    for (int c = 0; c < 4; ++c)
        asShot[c] = raw->imgdata.color.cam_mul[c] > 0 ? raw->imgdata.color.cam_mul[c] : 1.0f;
    const float tints[4] = { 1.0f, 1.15f, 0.85f, 1.3f };
    int round = 0;
    for (auto _ : state) {
        round = (round + 1) % 4;
        float* mul = raw->imgdata.params.user_mul;
        mul[0] = asShot[0] * tints[round];
        mul[1] = asShot[1];
        mul[2] = asShot[2] / tints[round];
        mul[3] = asShot[1];
        if (!bench::DevelopUnpacked(*raw)) {
            state.SkipWithError("LibRaw did not develop the picture again");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_ClickBalance_Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClickBalance_LibRaw)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
