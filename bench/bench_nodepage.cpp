// A print page of nodes: an 8 x 10 inch page at 300 dpi (2400 x 3000) holding
// a 2 x 2 grid of one 4 x 5 inch node file (a grey frame and an image box
// inset in it), filled from 24-megapixel JPEGs (6000 x 4000, quality 90, made
// here). Ours: the print view's page renderer on one thread (first argument
// 0) or with the worker pool (1), in fill mode 1 (second argument; the same
// image in every node: the node is rendered once and the printed-node cache
// gives the other three) and fill mode 2 (four marked images: four renders).
// The peer in this process: MagickWand's montage on one thread, reading the
// JPEG four times and placing it, resized, into the four 1200 x 1500 cells,
// the page left in memory. Both make one page untimed first. The ratios of
// the one-thread runs are printed at the end.

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "capture/TCameraHandler.h"
#include "imaging/Offscreen.h"
#include "imaging/ResizePrefs.h"
#include "imaging/WorkerPool.h"
#include "layout/LayoutFile.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "layout/TNodeViewObject.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "print/view/TPrintView.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"

#include "MagickPeer.h"
#include "WarmPasses.h"
#include "WorkerPoolScope.h"
#include "support/ImageFixtures.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/FixMath.h"
#include "base/MacMemory.h"
#include "files/TFile.h"
#include "system/Bundle.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr short kDPI = 300;

bench::PeerFolder* gFolder = nullptr;
std::vector<std::string> gPhotos; // four copies of the one JPEG

CLongRect_AC InchRect(double x, double y, double w, double h)
{
    return CLongRect_AC(X2Fix(72 * x), X2Fix(72 * y), X2Fix(72 * (x + w)), X2Fix(72 * (y + h)));
}

void MakeFiles()
{
    gFolder = new bench::PeerFolder("bench_nodepage");
    const std::string folder = gFolder->path;
    imagefixtures::JPEGOptions options;
    options.quality = 90;
    options.noise = 6;
    options.pixel = [](int x, int y, unsigned char rgb[3]) { imagefixtures::PatternRGB(x, y, kWidth, kHeight, rgb); };
    const auto jpeg = imagefixtures::MakeJPEG(kWidth, kHeight, options);
    for (int k = 1; k <= 4; ++k) {
        gPhotos.push_back(folder + "/IMG_" + std::to_string(1000 + k) + ".JPG");
        imagefixtures::WriteFile(gPhotos.back(), jpeg);
    }

    // The node file "Frame" in a nodes folder of the benchmark's own.
    const std::string nodes = folder + "/nodes";
    std::filesystem::create_directories(nodes);
    FSSpec item = NSStringFilePathToFSSpec(QString::fromStdString(nodes));
    gNodeFSSpec = FSSpec { item.vRefNum, SInt32(GetFolderDirID(item)), { 0 } };
    CList_AC objects;
    auto* frame = TBackColorObject::New(InchRect(0, 0, 4, 5));
    TImageObject* box = TImageObject::New(InchRect(0.25, 0.25, 3.5, 4.5));
    box->fResizeMode = 1;
    objects.InsertLast(frame);
    objects.InsertLast(box);
    LayoutFileHeader header;
    header.version = kNewLayoutVersion;
    header.pageHeight = 360;
    header.pageWidth = 288;
    header.widthInches = 4;
    header.heightInches = 5;
    header.resolution = kDPI;
    CBufferStream_AC stream;
    WriteLayoutFile(&stream, header, objects);
    std::ofstream(nodes + "/Frame", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.GetBuffer()), std::streamsize(stream.GetSize()));
    delete frame;
    delete box;
}

class Handler : public TAllFilesHandler, public TCameraHandler {
};

// The sitting of the four copies and a print view of a 2 x 2 grid of nodes.
struct Station {
    Handler handler;
    TPrintView view;
    templateInfo info {};

    explicit Station(short mode)
    {
        getMyInputPrefs()->rotation = 3;
        getMyInputPrefs()->useThumbNails = 0;
        getMyInputPrefs()->autoMarkNewImages = 0;
        getMyPreviewPrefs()->croppingMode = 1;
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        for (const std::string& photo : gPhotos) {
            auto* file = new TFile();
            file->Specify(NSStringFilePathToFSSpec(QString::fromStdString(photo)));
            handler.AddToList(file);
        }
        handler.MarkAllImages(true, false);
        view.DoPostCreate(nullptr);
        view.fWidthInches = 8;
        view.fHeightInches = 10;
        FSSpec nodeFile {};
        nodeFile.name[0] = 5;
        std::memcpy(nodeFile.name + 1, "Frame", 5);
        for (int i = 0; i < 4; ++i) {
            auto* node = new TNodeViewObject;
            node->INodeViewObject(InchRect(4 * (i % 2), 5 * (i / 2), 4, 5), nodeFile, nullptr);
            node->SetConstants();
            view.AddObject(node);
        }
        info.templateMode1 = mode;
    }
    ~Station()
    {
        DisposeCurrentImageGWorldPtr();
        ClearNodePictureCache();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
    }
    bool Page()
    {
        ClearNodePictureCache(); // each page is a print request of its own
        view.fNextMarked = 1;
        GWorldPtr page = view.Draw4Printing(kDPI, 1, &info, nullptr, CRect_AC(), false);
        myDisposeGWorld(page, false);
        return page != nullptr;
    }
};

void BM_NodePage_Ours(benchmark::State& state)
{
    const bench::WorkerPoolScope pool(state.range(0) != 0);
    const short mode = short(state.range(1));
    Station station(mode);
    if (!station.Page()) {
        state.SkipWithError("no page");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!station.Page()) {
            state.SkipWithError("no page");
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetLabel(std::string(mode == 1 ? "fill mode 1 (cached)" : "fill mode 2 (four renders)")
                   + (gThreaded ? ", worker pool" : ", one thread"));
    if (!gThreaded)
        bench::Record(state, mode == 1 ? "mode1" : "mode2", total);
}

// The page `montage IMG IMG IMG IMG -tile 2x2 -geometry 1200x1500+0+0` makes,
// through MagickWand. False when a step failed.
bool MontagePage()
{
    MagickWand* photos = NewMagickWand();
    bool ok = true;
    for (int i = 0; ok && i < 4; ++i)
        ok = MagickReadImage(photos, gPhotos[0].c_str()) != MagickFalse;
    // The montage draws no labels; the drawing wand only carries their font.
    DrawingWand* text = NewDrawingWand();
    MagickWand* page = ok ? MagickMontageImage(photos, text, "2x2", "1200x1500+0+0", UndefinedMode, nullptr) : nullptr;
    ok = page != nullptr;
    if (page)
        DestroyMagickWand(page);
    DestroyDrawingWand(text);
    DestroyMagickWand(photos);
    return ok;
}

void BM_NodePage_Magick(benchmark::State& state)
{
    bench::TimeMagickPasses(state, MontagePage, "magick");
}

} // namespace

BENCHMARK(BM_NodePage_Ours)
    ->ArgsProduct({ { 0, 1 }, { 1, 2 } })
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// Argument 0: one thread, as ours on one thread (both fill modes).
BENCHMARK(BM_NodePage_Magick)->Arg(0)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MakeFiles();
    KeepLargeBlocksForReuse();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
    RegisterMacAppClasses(); // view resource 3000 makes the node pages' print view
    MPJobs_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& s = bench::Seconds();
    if (s.count("mode1") && s.count("mode2") && s.count("magick")) {
        std::printf("one thread, fill mode 1 / MagickWand montage: %.2f\n", s.at("mode1") / s.at("magick"));
        std::printf("one thread, fill mode 2 / MagickWand montage: %.2f\n", s.at("mode2") / s.at("magick"));
        std::printf("one thread, fill mode 2 / fill mode 1: %.2f\n", s.at("mode2") / s.at("mode1"));
    }
    delete gFolder;
    return 0;
}
