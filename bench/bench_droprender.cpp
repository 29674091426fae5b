// The drag-and-drop page rendered for print: an 8 x 10 inch page at 300 dpi
// (2400 x 3000) of four 4 x 5 inch nodes, each showing its own 24-megapixel
// JPEG (6000 x 4000, quality 90, made here), the canvas mirroring, greying
// and sepia-toning the page. Ours: `TDropView::Draw4Printing`, cold (the
// current-image cache empty before every page), on one thread (argument 0)
// or with the worker pool (1). The peer in this process: MagickWand on one
// thread, decoding the four files at full size, resizing each to cover its
// box and cutting it to the box about its centre, compositing them on a
// white page, then mirroring the page, making it grey and sepia-toning it
// at 80%, the page left in memory. Both render one page untimed first.
// Peak resident memory of ours: a forked child that renders one cold page;
// counter "peak_MB".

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

#include "BoxTemplates.h"
#include "MagickPeer.h"
#include "PhotoFolders.h"
#include "WarmPasses.h"
#include "WorkerPoolScope.h"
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

#include <algorithm>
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
    bench::WritePatternPhotosInChild(gFiles.photos, 6000, 4000, 40);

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

void BM_DropRender_Ours(benchmark::State& state)
{
    const bench::WorkerPoolScope pool(state.range(0) != 0);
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
    state.SetLabel(gThreaded ? "cold, worker pool" : "cold, one thread");
    state.counters["peak_MB"] = gPeakMB["ours"];
}

// The page through MagickWand, as `convert` draws it: each photograph
// resized to cover its box with the default filter, cut to the box about its
// centre (-resize WxH^ -gravity center -extent WxH), composited on a white
// page; then -flop, -colorspace Gray and -sepia-tone 80%. False when a step
// failed.
bool MagickPage()
{
    MagickWand* page = NewMagickWand();
    PixelWand* white = NewPixelWand();
    PixelSetColor(white, "white");
    bool ok = MagickNewImage(page, kPageWidth, kPageHeight, white) != MagickFalse;
    for (int i = 0; ok && i < kImages; ++i) {
        MagickWand* photo = NewMagickWand();
        ok = MagickReadImage(photo, gFiles.photos[std::size_t(i)].c_str()) != MagickFalse;
        if (ok) {
            const double w = double(MagickGetImageWidth(photo)), h = double(MagickGetImageHeight(photo));
            const double scale = std::max(kBoxWidth / w, kBoxHeight / h);
            const size_t coverWidth = size_t(w * scale + 0.5), coverHeight = size_t(h * scale + 0.5);
            ok = MagickResizeImage(photo, coverWidth, coverHeight, UndefinedFilter, 1.0) != MagickFalse
                && MagickExtentImage(photo, kBoxWidth, kBoxHeight, (ssize_t(coverWidth) - kBoxWidth) / 2,
                                     (ssize_t(coverHeight) - kBoxHeight) / 2)
                    != MagickFalse
                && MagickCompositeImage(page, photo, OverCompositeOp, (i % 2) * kBoxWidth, (i / 2) * kBoxHeight)
                    != MagickFalse;
        }
        DestroyMagickWand(photo);
    }
    ok = ok && MagickFlopImage(page) != MagickFalse
        && MagickTransformImageColorspace(page, GRAYColorspace) != MagickFalse
        && MagickSepiaToneImage(page, 0.8 * (double(QuantumRange) + 1.0)) != MagickFalse;
    DestroyPixelWand(white);
    DestroyMagickWand(page);
    return ok;
}

void BM_DropRender_Magick(benchmark::State& state)
{
    const std::string limits = bench::StartMagick();
    // One page first, as for ours: loading the JPEG coder stays out of the figure.
    bench::TimeWarmPasses(state, MagickPage, "MagickWand failed");
    state.SetLabel(limits);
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

BENCHMARK(BM_DropRender_Ours)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
// Argument 0: one thread, as ours on one thread.
BENCHMARK(BM_DropRender_Magick)->Arg(0)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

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
