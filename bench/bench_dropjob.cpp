// Writing the drag-and-drop page as a background job: a 2 x 2 page whose
// four nodes show four originals of 20 MB each, from the call of the job
// writer to the final rename of the job file (the four image copies and the
// job flushed to the disk, as the hand-over needs). The nodes hold small
// pictures: the job copies the originals and never decodes them.
//
// Peer in the same run: `cp` of the same four files into a folder, then
// `sync` of the four copies (coreutils), each iteration on an empty folder.
// The figure is ours over the peer's (medians of the repetitions).

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/Offscreen.h"
#include "layout/LayoutFile.h"
#include "layout/TImageObject.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/PreviewPrefs.h"
#include "printers/PrintServerPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "BenchPeers.h"
#include "BoxTemplates.h"
#include "JobBenchSetup.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "base/MacMemory.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "foundation/FileIdentity.h"
#include "graphics/QDOffscreen.h"
#include "system/Bundle.h"
#include "OffscreenBenchMain.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kImages = 4;
constexpr std::size_t kImageBytes = 20u * 1024u * 1024u;
const char* const kTemplateName = "Four";

// The nodes take a small picture for every image.
class Sitting : public TVORLFileHandler {
public:
    bool IsValidFile(TFile*) override { return true; }
    GWorldPtr GetPreviewImage() override
    {
        Rect bounds { 0, 0, 30, 40 };
        return myNewGWorld(&bounds);
    }
};

struct Setup : bench::SpoolerSitting {
    bench::PeerFolder root { "bench_dropjob" };
    std::string templates;
    Sitting handler;
    tNewCanvasSizesVersion14 canvas {};
    std::unique_ptr<TDropView> page;

    Setup()
    {
        Make(root.path, handler, kImages, kImageBytes, 17);
        getMyPrintServerPrefs()->autoLaunchSpoolerApp = 0;
        getMyPreviewPrefs()->startupMode = 3; // the free drag-and-drop page

        // An 8 x 10 inch page of four boxes.
        std::vector<CLongRect_AC> boxes;
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                boxes.push_back(CLongRect_AC(X2Fix(288 * column), X2Fix(360 * row), X2Fix(288 * column + 280),
                                             X2Fix(360 * row + 350)));
        templates = root.path + "/Templates";
        gTemplateFSSpec = bench::WriteBoxTemplate(templates, kTemplateName, boxes, 8, 10);

        CopyCanvasString(canvas.name, CStr255_AC("8x10"));
        canvas.templateInfo.templateMode1 = 1;
        canvas.templateInfo.dpi = 300;
        SetCurrentCanvas(&canvas);

        page = std::make_unique<TDropView>();
        page->DoPostCreate(nullptr);
        page->DrawViews(CRect_AC(0, 0, 576, 720), bench::TemplateNamed(kTemplateName), false);
        int n = 0;
        for (TView* view : page->GetSubViews())
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && n < kImages)
                node->LoadImage(handler.GetFileList()->GetImage(++n), false);
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void BM_DropPageJob_Ours(benchmark::State& state)
{
    Setup& s = TheSetup();
    for (auto _ : state) {
        state.PauseTiming();
        bench::EmptyFolder(s.images);
        bench::EmptyFolder(s.jobs);
        state.ResumeTiming();
        if (!s.page->FillInImageFSSpec4BGPrinting(&s.canvas, nullptr, false)) {
            state.SkipWithError("the job was not written");
            return;
        }
    }
    if (std::distance(fs::directory_iterator(s.images), fs::directory_iterator()) != kImages)
        state.SkipWithError("the job did not copy the four originals");
    state.counters["MB/s"] = benchmark::Counter(double(kImages) * double(kImageBytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DropPageJob_CpSync(benchmark::State& state)
{
    Setup& s = TheSetup();
    bench::TimeCopyThenSync(state, s.files, s.peer);
    state.counters["MB/s"] = benchmark::Counter(double(kImages) * double(kImageBytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_DropPageJob_Ours)->Iterations(1)->Repetitions(7)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropPageJob_CpSync)->Iterations(1)->Repetitions(7)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The progress windows from the source tree's resources.
    RunOffscreenBenchmarks(argc, argv, [] {
        SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
        RegisterMacAppClasses();
    });
    return 0;
}
