// Writing a background print job: a 20-up contact sheet (all-images
// template, 20 image places) of 20 JPEG files of 10 MB each, from the call
// of the job writer to the final rename of the job file (the 20 image copies
// and the job flushed to the disk, as the hand-over needs).
//
// Peer in the same run: `cp` of the same 20 files into a folder, then
// `sync` of the 20 copies (coreutils), each iteration on an empty folder.
// The figure is ours over the peer's (medians of the repetitions).

#include "foundation/CurrentInputHandler.h"
#include "layout/TImageObject.h"
#include "print/view/TPrintView.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TVORLFileHandler.h"

#include "base/FixMath.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "foundation/FileIdentity.h"

#include "BenchPeers.h"
#include "JobBenchSetup.h"
#include "OffscreenBenchMain.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kImages = 20;
constexpr std::size_t kImageBytes = 10u * 1024u * 1024u;

class Sitting : public TVORLFileHandler {
public:
    bool IsValidFile(TFile*) override { return true; }
};

struct Setup : bench::SpoolerSitting {
    bench::PeerFolder root { "bench_print_jobs" };
    Sitting handler;
    TPrintView view;
    tNewCanvasSizesVersion14 canvas;

    Setup()
    {
        Make(root.path, handler, kImages, kImageBytes, 11);

        // 8 x 10 inches, 4 x 5 places.
        view.DoPostCreate(nullptr);
        view.Resize(576, 720, false);
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 4; ++col) {
                TImageObject* box = TImageObject::New(CLongRect_AC(X2Fix(144 * col), X2Fix(144 * row),
                                                                   X2Fix(144 * col + 140), X2Fix(144 * row + 140)));
                box->SetConstants();
                view.AddObject(box);
            }
        CopyCanvasString(canvas.name, CStr255_AC("Contact Sheet"));
        canvas.templateInfo.templateMode1 = 3;
        canvas.templateInfo.dpi = 300;
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void BM_ContactSheetJob_Ours(benchmark::State& state)
{
    Setup& s = TheSetup();
    for (auto _ : state) {
        state.PauseTiming();
        bench::EmptyFolder(s.images);
        bench::EmptyFolder(s.jobs);
        state.ResumeTiming();
        if (!s.view.FillInImageFSSpec4BGPrinting(1, &s.canvas, nullptr, false, nullptr)) {
            state.SkipWithError("the job was not written");
            return;
        }
    }
    state.counters["MB/s"] = benchmark::Counter(double(kImages) * double(kImageBytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ContactSheetJob_CpSync(benchmark::State& state)
{
    Setup& s = TheSetup();
    bench::TimeCopyThenSync(state, s.files, s.peer);
    state.counters["MB/s"] = benchmark::Counter(double(kImages) * double(kImageBytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_ContactSheetJob_Ours)->Iterations(1)->Repetitions(7)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactSheetJob_CpSync)->Iterations(1)->Repetitions(7)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
