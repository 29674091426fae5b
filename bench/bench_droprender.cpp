// The drag-and-drop page rendered for print: an 8 x 10 inch page at 300 dpi
// (2400 x 3000) of four 4 x 5 inch nodes, each showing its own 24-megapixel
// JPEG (6000 x 4000, quality 90, made here), the canvas mirroring, greying
// and sepia-toning the page. Ours: `TDropView::Draw4Printing`, cold (the
// current-image cache empty before every page). The peer in the same run:
// ImageMagick `convert` decoding the four files at full size, fill-cropping
// and resizing each to its box, compositing them on a white page, then
// `-flop`, `-colorspace Gray` and `-sepia-tone 80%`, output to null:, its
// process start (the same tool on a 16 x 16 JPEG) subtracted. Peak resident
// memory: ours in a forked child that renders one cold page, the peer
// through wait4; counters "peak_MB".

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"

#include "app/ViewClassRegistration.h"
#include "capture/TCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/Offscreen.h"
#include "imaging/ResizePrefs.h"
#include "imaging/WorkerPool.h"
#include "layout/LayoutFile.h"
#include "layout/TImageObject.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"

#include "BenchPeers.h"
#include "BoxTemplates.h"
#include "PhotoFolders.h"
#include "support/ImageFixtures.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "base/MacMemory.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "system/Bundle.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kImages = 4;
constexpr short kDPI = 300;
constexpr int kPageWidth = 2400, kPageHeight = 3000;
constexpr int kBoxWidth = 1200, kBoxHeight = 1500; // 4 x 5 inches at 300 dpi
const char* const kTemplateName = "FourNodes";

struct Files {
    std::string folder;
    std::vector<std::string> photos;
    std::string tiny;
    FSSpec templatesFolder {};
};

Files gFiles;
bench::PeerFolder* gFolder = nullptr;
std::map<std::string, double> gPeakMB;

void MakeFiles()
{
    gFolder = new bench::PeerFolder("bench_droprender");
    gFiles.folder = gFolder->path;
    for (int k = 1; k <= kImages; ++k)
        gFiles.photos.push_back(gFiles.folder + "/IMG_" + std::to_string(2000 + k) + ".JPG");
    gFiles.tiny = gFiles.folder + "/tiny.jpg";
    bench::WritePatternPhotosInChild(gFiles.photos, 6000, 4000, 40, gFiles.tiny);

    std::vector<CLongRect_AC> boxes;
    for (int i = 0; i < kImages; ++i) {
        const int left = (i % 2) * 4 * 72, top = (i / 2) * 5 * 72;
        boxes.push_back(CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(left + 4 * 72), X2Fix(top + 5 * 72)));
    }
    gFiles.templatesFolder = bench::WriteBoxTemplate(gFiles.folder + "/Templates", kTemplateName, boxes, 8, 10);
}

class Handler : public TAllFilesHandler, public TCameraHandler {
};

// The sitting of the four photographs and the page of four nodes showing
// them; a mirrored grey sepia canvas at 300 dpi.
struct Station {
    Handler handler;
    tNewCanvasSizesVersion14 canvas {};
    std::unique_ptr<TDropView> page;

    Station()
    {
        getMyInputPrefs()->rotation = 3;
        getMyInputPrefs()->useThumbNails = 0;
        tPreviewPrefStruct* prefs = getMyPreviewPrefs();
        prefs->croppingMode = 1;
        prefs->cropWhere = 1;
        prefs->finalCropWhere = 1;
        prefs->matchOrientation = 0;
        getMyResizePrefs()->resizeType4UpSizing = 2;
        gTemplateFSSpec = gFiles.templatesFolder;
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        for (const std::string& path : gFiles.photos) {
            auto* file = new TFile();
            FSSpec fileSpec {};
            PathToFSSpec(path, &fileSpec);
            file->Specify(fileSpec);
            handler.AddToList(file);
        }
        canvas.templateInfo.templateMode1 = 3;
        canvas.templateInfo.dpi = kDPI;
        canvas.isMirror = 1;
        canvas.isColorPrint = 0;
        canvas.canvasType = 99;
        SetCurrentCanvas(&canvas);
        page = std::make_unique<TDropView>();
        page->DoPostCreate(nullptr);
        page->DrawViews(CRect_AC(0, 0, 576, 720), bench::TemplateNamed(kTemplateName), false);
        page->LoadPage(1);
    }
    ~Station()
    {
        page.reset();
        DisposeCurrentImageGWorldPtr();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        SetCurrentCanvas(nullptr);
    }
    bool Filled() const
    {
        int filled = 0;
        for (TView* view : page->GetSubViews())
            if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->GetImage())
                ++filled;
        return filled == kImages;
    }
    // One cold page; false when none was made.
    bool Page()
    {
        DisposeCurrentImageGWorldPtr();
        GWorldPtr rendered = page->Draw4Printing(false, false);
        myDisposeGWorld(rendered, false);
        return rendered != nullptr;
    }
};

std::vector<std::string> ConvertCommand()
{
    std::vector<std::string> argv = bench::ConvertPage(kPageWidth, kPageHeight);
    for (int i = 0; i < kImages; ++i)
        bench::AppendConvertBox(argv, gFiles.photos[std::size_t(i)], (i % 2) * kBoxWidth, (i / 2) * kBoxHeight,
                                kBoxWidth, kBoxHeight);
    argv.insert(argv.end(), { "-flop", "-colorspace", "Gray", "-sepia-tone", "80%", "null:" });
    return argv;
}

void BM_DropRender_Ours(benchmark::State& state)
{
    Station station;
    if (!station.Filled()) {
        state.SkipWithError("the page was not filled");
        return;
    }
    // One page first: the process's one-time start-up stays out of the figure.
    if (!station.Page()) {
        state.SkipWithError("no page");
        return;
    }
    for (auto _ : state)
        if (!station.Page()) {
            state.SkipWithError("no page");
            return;
        }
    state.SetLabel("cold");
    state.counters["peak_MB"] = gPeakMB["ours"];
}

void BM_DropRender_Convert(benchmark::State& state)
{
    const double peak
        = bench::TimePeerCommandsAgainstBaseline(state, { ConvertCommand() }, { { "convert", gFiles.tiny, "null:" } });
    if (peak < 0)
        return;
    state.counters["peak_MB"] = peak;
}

// Our peak: a child renders one cold page and exits.
void MeasureOurPeak(char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
        RegisterMacAppClasses();
        MPJobs_Init();
        bool made = false;
        {
            Station station;
            made = station.Filled() && station.Page();
        }
        _exit(made ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    gPeakMB["ours"] = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss / 1024.0 : -1;
}

} // namespace

BENCHMARK(BM_DropRender_Ours)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropRender_Convert)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MakeFiles();
    KeepLargeBlocksForReuse();
    MeasureOurPeak(argv);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
    RegisterMacAppClasses(); // the progress window of filling the page
    MPJobs_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gFolder;
    return 0;
}
