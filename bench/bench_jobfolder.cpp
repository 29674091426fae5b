// A canvas print handed to the processor as a job folder: an all-images
// canvas of a sitting of 500 JPEG files of 8 MB each, from the print
// command (the request's canvas print with the print server's "write XML"
// switch on) to the job folder renamed into the pending folder, its 500
// image copies flushed to the disk.
//
// Peer in the same run: `cp -r` of the same 500 files into a fresh folder,
// then `sync` of the copies. The figure is ours over the peer's (means of the rounds).

#include "app/ViewClassRegistration.h"
#include "print/PreviewWindowForPrinting.h"
#include "print/TGeneralPrintHandler.h"

#include "foundation/AppFolders.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TVORLFileHandler.h"

#include "base/FixMath.h"
#include "base/MacMemory.h"
#include "files/Folders.h"
#include "files/TFile.h"
#include "system/Bundle.h"

#include "BenchPeers.h"
#include "BoxTemplates.h"
#include "JobBenchSetup.h"
#include "OffscreenBenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kImages = 500;
constexpr std::size_t kImageBytes = 8u * 1024u * 1024u;
constexpr short kPrinterType = 9;

class Sitting : public TVORLFileHandler {
public:
    bool IsValidFile(TFile*) override { return true; }
};

// The preview window, open in mode 1 on the sitting's first image.
class ShownPreview : public PreviewWindowForPrinting {
public:
    short GetMode() const override { return 1; }
    short GetImageToPrint(bool) const override { return 1; }
    short GetCurrentImageInOperationsWindow() const override { return 1; }
    const FSSpec& GetTemplateSpec() const override { return fTemplate; }
    TView* GetPreviewMainView(short) const override { return nullptr; }
    GWorldPtr GetPrintOffscreen(bool, bool, bool) override { return nullptr; }

    static PreviewWindowForPrinting* Open()
    {
        static ShownPreview window;
        return &window;
    }

private:
    FSSpec fTemplate {};
};

struct Setup : bench::SpoolerSitting {
    bench::PeerFolder root { "bench_jobfolder" };
    Sitting handler;
    tNewCanvasSizesVersion14 canvas;
    std::string exchange, pending, copies;

    Setup()
    {
        Make(root.path, handler, kImages, kImageBytes, 17);
        // The pending folder of the processor's first print server: its
        // folder alias is not set, so the one under the exchange folder.
        exchange = root.path + "/Exchange";
        SetExchangeFolderPath(exchange);
        pending = exchange + "/Vorl-Processor Folder \xC6\x92/Jobs/Pending";
        fs::create_directories(pending);
        copies = root.path + "/Copies";

        gTemplateFSSpec = bench::WriteBoxTemplate(root.path + "/Templates", "Sheet",
                                                  { CLongRect_AC(X2Fix(10), X2Fix(10), X2Fix(350), X2Fix(494)) }, 5, 7);
        CopyCanvasString(canvas.name, CStr255_AC("All Images"));
        canvas.useCanvas = 1;
        canvas.templateInfo.templateFile = bench::TemplateNamed("Sheet");
        canvas.templateInfo.templateMode1 = 3; // every image of the sitting
        canvas.templateInfo.dpi = 300;
        getThePrinterCanvas(kPrinterType)[0] = canvas;

        tPrintServerPrefs* server = getMyPrintServerPrefs();
        server->writeXmlJobFiles = 1;
        server->autoLaunchSpoolerApp = 0;
        setPreviewWindowForPrintingSource(&ShownPreview::Open);
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void BM_CanvasJobFolder_Ours(benchmark::State& state)
{
    Setup& s = TheSetup();
    double total = 0;
    for (auto _ : state) {
        bench::EmptyFolder(s.pending);
        const auto start = std::chrono::steady_clock::now();
        TGeneralPrintHandler request;
        request.PrintWhat(cPrint_Canvas, true, false);
        request.SetCanvasToPrint(&s.canvas, kPrinterType);
        request.SetImageNumberToPrint(1);
        const short result = request.PrintCanvas();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::size_t folders = 0;
        for (const auto& entry : fs::directory_iterator(s.pending))
            folders += entry.path().extension() == ".vorljob" ? 1 : 0;
        if (result != 0 || folders != 1) {
            state.SkipWithError("the job folder was not written");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    bench::Record(state, "ours", total);
}

void BM_CanvasJobFolder_CpRSync(benchmark::State& state)
{
    Setup& s = TheSetup();
    // The copies and their folder flushed, as ours flushes its own.
    std::vector<std::string> sync { "sync" };
    for (const std::string& file : s.files)
        sync.push_back(s.copies + "/" + fs::path(file).filename().string());
    sync.push_back(s.copies);
    double total = 0;
    for (auto _ : state) {
        fs::remove_all(s.copies);
        const double copied = bench::RunTimed({ "cp", "-r", s.sitting, s.copies });
        const double synced = bench::RunTimed(sync);
        if (copied < 0 || synced < 0) {
            state.SkipWithError("cp or sync failed");
            return;
        }
        state.SetIterationTime(copied + synced);
        total += copied + synced;
    }
    bench::Record(state, "peer", total);
}

} // namespace

BENCHMARK(BM_CanvasJobFolder_CpRSync)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasJobFolder_Ours)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The progress windows from the source tree's resources.
    RunOffscreenBenchmarks(argc, argv, [] {
        SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
        RegisterMacAppClasses();
    });
    const auto& seconds = bench::Seconds();
    if (seconds.count("ours") && seconds.count("peer") && seconds.at("peer") > 0)
        std::printf("Canvas job folder (%d x 8 MB): ours %.0f ms, cp -r + sync %.0f ms, ratio %.2f\n", kImages,
                    seconds.at("ours") * 1000, seconds.at("peer") * 1000, seconds.at("ours") / seconds.at("peer"));
    return 0;
}
