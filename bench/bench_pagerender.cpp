// A print page: an 8 x 10 inch page at 300 dpi (2400 x 3000) composed from a
// template of N = 1, 4 or 20 image boxes in fill mode, print mode 3 (all
// images), from N different 24-megapixel JPEGs (6000 x 4000, quality 90,
// made here). Ours: the print view's page renderer, cold (the current-image
// cache empty before every page) and warm (the cache holding the page's
// first picture), with the worker pool, and cold on one thread for 4 boxes.
// Peers in this process, through their libraries, on one thread each, for
// 4 boxes: MagickWand, full-size decode, centre crop to the box's shape, Box
// resize, composite on a white page; libvips, thumbnail (shrink-on-load)
// cropped to each box, inserted into a white page written to memory. Peak
// resident memory of ours: a forked child that renders one cold page;
// counter "peak_MB".

// Before Qt: GLib's headers use a word that Qt takes as a keyword.
#include "MagickPeer.h"
#include "VipsPeer.h"

#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "capture/TCameraHandler.h"
#include "foundation/CocoaContext.h"
#include "imaging/Offscreen.h"
#include "imaging/ResizePrefs.h"
#include "imaging/WorkerPool.h"
#include "layout/TImageObject.h"
#include "prefs/PreviewPrefs.h"
#include "print/view/TPrintView.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"

#include "BenchPeers.h"
#include "WorkerPoolScope.h"
#include "PhotoFolders.h"
#include "support/ImageFixtures.h"

#include "base/FixMath.h"
#include "base/MacMemory.h"
#include "files/TFile.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kMaxImages = 20;
constexpr short kDPI = 300;
constexpr int kPageWidth = 2400, kPageHeight = 3000;

// The boxes of a template of n boxes, in inches: one 6 x 8 box inside a
// 1-inch margin; 2 x 2 boxes of 4 x 5 filling the page; 4 x 5 boxes of
// 1.75 inches from (0.5, 0.5).
struct Layout {
    double x0, y0, w, h;
    int across, down;
};

Layout LayoutFor(int n)
{
    if (n == 1)
        return { 1, 1, 6, 8, 1, 1 };
    if (n == 4)
        return { 0, 0, 4, 5, 2, 2 };
    return { 0.5, 0.5, 1.75, 1.75, 4, 5 };
}

struct Files {
    std::string folder;
    std::vector<std::string> photos;
};

Files gFiles;
bench::PeerFolder* gFolder = nullptr;
std::map<std::string, double> gPeakMB; // "ours/1", "ours/4", "ours/20"

void MakeFiles()
{
    gFolder = new bench::PeerFolder("bench_pagerender");
    gFiles.folder = gFolder->path;
    for (int k = 1; k <= kMaxImages; ++k)
        gFiles.photos.push_back(gFiles.folder + "/IMG_" + std::to_string(1000 + k) + ".JPG");
    bench::WritePatternPhotosInChild(gFiles.photos, kWidth, kHeight, 12);
}

class Handler : public TAllFilesHandler, public TCameraHandler {
};

// The sitting of the first n photographs and a print view of n boxes.
struct Station {
    Handler handler;
    TPrintView view;
    templateInfo info {};

    explicit Station(int n)
    {
        getMyInputPrefs()->rotation = 3;
        getMyInputPrefs()->useThumbNails = 0;
        getMyInputPrefs()->autoMarkNewImages = 0;
        tPreviewPrefStruct* prefs = getMyPreviewPrefs();
        prefs->croppingMode = 1;
        prefs->cropWhere = 1;
        prefs->finalCropWhere = 1;
        prefs->matchOrientation = 0;
        getMyResizePrefs()->resizeType4UpSizing = 2;
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        for (int k = 0; k < n; ++k) {
            auto* file = new TFile();
            file->Specify(NSStringFilePathToFSSpec(QString::fromStdString(gFiles.photos[std::size_t(k)])));
            handler.AddToList(file);
        }
        view.DoPostCreate(nullptr);
        view.fWidthInches = 8;
        view.fHeightInches = 10;
        const Layout l = LayoutFor(n);
        for (int i = 0; i < n; ++i) {
            const double x = l.x0 + l.w * (i % l.across), y = l.y0 + l.h * (i / l.across);
            TImageObject* box = TImageObject::New(
                CLongRect_AC(X2Fix(72 * x), X2Fix(72 * y), X2Fix(72 * (x + l.w)), X2Fix(72 * (y + l.h))));
            box->SetConstants();
            view.AddObject(box);
        }
        info.templateMode1 = 3;
    }
    ~Station()
    {
        DisposeCurrentImageGWorldPtr();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
    }
    // One page; false when none was made.
    bool Page()
    {
        GWorldPtr page = view.Draw4Printing(kDPI, 1, &info, nullptr, CRect_AC(), false);
        myDisposeGWorld(page, false);
        return page != nullptr;
    }
    // The first picture in the current-image cache, as a page leaves it
    // for the next one that prints it.
    void Warm()
    {
        handler.SetCurrentFile(1);
        handler.SetRotationFloat(0);
        SetCurrentImageGWorldPtr(handler.GetFullSizeImage(), 1, 0, 0);
    }
};

// ---- The peers' boxes -----------------------------------------------------------------

struct Box {
    int x, y, w, h;
};

std::vector<Box> PixelBoxes(int n)
{
    const Layout l = LayoutFor(n);
    std::vector<Box> boxes;
    for (int i = 0; i < n; ++i) {
        const double x = l.x0 + l.w * (i % l.across), y = l.y0 + l.h * (i / l.across);
        const int left = int(kDPI * x), top = int(kDPI * y);
        boxes.push_back({ left, top, int(kDPI * (x + l.w)) - left, int(kDPI * (y + l.h)) - top });
    }
    return boxes;
}

// ---- Benchmarks ------------------------------------------------------------------------

void BM_Page_Ours(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool warm = state.range(1) != 0;
    const bench::WorkerPoolScope pool(state.range(2) != 0);
    Station station(n);
    // One page first: the process's one-time start-up (worker pool, colour
    // tables) stays out of the figure, as it does in the running application.
    if (!station.Page()) {
        state.SkipWithError("no page");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        DisposeCurrentImageGWorldPtr();
        if (warm)
            station.Warm();
        state.ResumeTiming();
        if (!station.Page()) {
            state.SkipWithError("no page");
            return;
        }
    }
    state.SetLabel(std::string(warm ? "warm" : "cold") + (gThreaded ? ", worker pool" : ", one thread"));
    state.counters["peak_MB"] = gPeakMB["ours/" + std::to_string(n)];
}

// MagickWand, one thread: each photograph decoded whole, cropped about its
// centre to the box's shape, resized with the box filter and composited on
// a white page.
void BM_Page_Magick(benchmark::State& state)
{
    const std::string limits = bench::StartMagick();
    const int n = int(state.range(0));
    const std::vector<Box> boxes = PixelBoxes(n);
    for (auto _ : state) {
        MagickWand* page = NewMagickWand();
        PixelWand* white = NewPixelWand();
        PixelSetColor(white, "white");
        bool ok = MagickNewImage(page, kPageWidth, kPageHeight, white) != MagickFalse;
        for (int i = 0; ok && i < n; ++i) {
            const Box& b = boxes[std::size_t(i)];
            MagickWand* photo = NewMagickWand();
            ok = MagickReadImage(photo, gFiles.photos[std::size_t(i)].c_str()) != MagickFalse;
            if (ok) {
                const double w = double(MagickGetImageWidth(photo)), h = double(MagickGetImageHeight(photo));
                const double scale = std::max(b.w / w, b.h / h);
                const size_t cw = size_t(b.w / scale), ch = size_t(b.h / scale);
                ok = MagickCropImage(photo, cw, ch, ssize_t((w - double(cw)) / 2), ssize_t((h - double(ch)) / 2))
                        != MagickFalse
                    && MagickResizeImage(photo, size_t(b.w), size_t(b.h), BoxFilter, 1.0) != MagickFalse
                    && MagickCompositeImage(page, photo, OverCompositeOp, b.x, b.y) != MagickFalse;
            }
            DestroyMagickWand(photo);
        }
        DestroyPixelWand(white);
        DestroyMagickWand(page);
        if (!ok) {
            state.SkipWithError("MagickWand failed");
            return;
        }
    }
    state.SetLabel(limits);
}

// libvips, one thread: each photograph's thumbnail (decoded shrunk where
// the JPEG allows) cropped about its centre to the box, inserted into a
// white page, the page written to memory.
void BM_Page_VipsLibrary(benchmark::State& state)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return;
    }
    vips_concurrency_set(1);
    const int n = int(state.range(0));
    const std::vector<Box> boxes = PixelBoxes(n);
    for (auto _ : state) {
        VipsImage* black = nullptr;
        VipsImage* page = nullptr;
        bool ok = vips_black(&black, kPageWidth, kPageHeight, "bands", 3, nullptr) == 0
            && vips_linear1(black, &page, 1.0, 255.0, "uchar", TRUE, nullptr) == 0;
        if (black)
            g_object_unref(black);
        for (int i = 0; ok && i < n; ++i) {
            const Box& b = boxes[std::size_t(i)];
            VipsImage* thumb = nullptr;
            VipsImage* next = nullptr;
            ok = vips_thumbnail(gFiles.photos[std::size_t(i)].c_str(), &thumb, b.w, "height", b.h, "crop",
                                VIPS_INTERESTING_CENTRE, nullptr) == 0
                && vips_insert(page, thumb, &next, b.x, b.y, nullptr) == 0;
            if (thumb)
                g_object_unref(thumb);
            if (next) {
                g_object_unref(page);
                page = next;
            }
        }
        if (!bench::ComputeIntoMemory(ok, page)) {
            state.SkipWithError("libvips failed");
            return;
        }
    }
    state.SetLabel("1 thread");
}

// Our peak: a child renders one cold page of n boxes and exits.
void MeasureOurPeaks(int argc, char** argv)
{
    for (int n : { 1, 4, 20 }) {
        const pid_t pid = fork();
        if (pid == 0) {
            int qtArgc = 1;
            QApplication app(qtArgc, argv);
            MPJobs_Init();
            bool made = false;
            {
                Station station(n);
                made = station.Page();
            }
            _exit(made ? 0 : 1);
        }
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        gPeakMB["ours/" + std::to_string(n)]
            = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss / 1024.0 : -1;
    }
    (void)argc;
}

} // namespace

BENCHMARK(BM_Page_Ours)
    ->ArgsProduct({ { 1, 4, 20 }, { 0, 1 }, { 1 } })
    ->Args({ 4, 0, 0 })
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page_Magick)->Arg(4)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Page_VipsLibrary)->Arg(4)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MakeFiles();
    KeepLargeBlocksForReuse();
    MeasureOurPeaks(argc, argv);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    MPJobs_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gFolder;
    return 0;
}
