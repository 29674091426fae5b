// One expert slide-show page: 3 x 4 cells on a 1920 x 1080 page built from
// twelve 24-megapixel JPEGs (6000 x 4000, quality 90, made here). Ours: the
// page view of the slide window filling its cells (each image fetched as the
// preferences' image size asks: 1 the preview image, 0 the full-size image,
// fitted, framed and drawn into the page offscreen, the window refreshed cell
// by cell). The peer in this process: MagickWand's montage of the same twelve
// files at the same cell size (473 x 353, 5-pixel margins), on one thread,
// the page left in memory. Both make one page untimed first. The ratios are
// printed at the end.

#include "app/ViewClassRegistration.h"
#include "dropview/SlideShowPage.h"
#include "dropview/SlideShowPrefs.h"
#include "foundation/CocoaContext.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "imaging/Offscreen.h"
#include "prefs/InputPrefs.h"
#include "sittings/TAllFilesHandler.h"

#include "MagickPeer.h"
#include "WarmPasses.h"
#include "support/ImageFixtures.h"

#include "base/MacMemory.h"
#include "files/TFile.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Bundle.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kRows = 3, kCols = 4;
constexpr int kPageWidth = 1920, kPageHeight = 1080;

bench::PeerFolder* gFolder = nullptr;
std::vector<std::string> gPhotos;

void MakeFiles()
{
    gFolder = new bench::PeerFolder("bench_slideshow");
    imagefixtures::JPEGOptions options;
    options.quality = 90;
    options.noise = 6;
    options.pixel = [](int x, int y, unsigned char rgb[3]) { imagefixtures::PatternRGB(x, y, kWidth, kHeight, rgb); };
    const auto jpeg = imagefixtures::MakeJPEG(kWidth, kHeight, options);
    for (int k = 1; k <= kRows * kCols; ++k) {
        gPhotos.push_back(gFolder->path + "/IMG_" + std::to_string(1000 + k) + ".JPG");
        imagefixtures::WriteFile(gPhotos.back(), jpeg);
    }
}

// The sitting of the twelve photographs and the slide window.
struct Station {
    TAllFilesHandler handler;
    TWindow* window { nullptr };

    explicit Station(short imageSize)
    {
        getMyInputPrefs()->rotation = 3;
        getMyInputPrefs()->useThumbNails = 0;
        getMyInputPrefs()->autoMarkNewImages = 0;
        setMySlideShowPrefToFactoryDefaults(getMySlideShowPrefs());
        getMySlideShowPrefs()->imageSize = imageSize;
        setCurrentInputHandler(&handler);
        for (const std::string& photo : gPhotos) {
            auto* file = new TFile();
            file->Specify(NSStringFilePathToFSSpec(QString::fromStdString(photo)));
            handler.AddToList(file);
        }
        window = new TWindow;
        window->SetFrame(CLongRect_AC(0, 0, kPageWidth, kPageHeight), false);
        window->Open();
    }
    ~Station()
    {
        window->Close();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
    }
    bool Page()
    {
        auto* page = dynamic_cast<TSlideShowMainView*>(DoCreateViews(nullptr, window, kSlideShowMainViewResource));
        if (!page)
            return false;
        page->Setup(kRows, kCols);
        page->SetCurrentImage(0);
        const bool ok = page->NextPage() == kRows * kCols;
        window->RemoveSubView(page);
        delete page;
        return ok;
    }
};

void BM_SlideShowPage_Ours(benchmark::State& state)
{
    const short imageSize = short(state.range(0));
    Station station(imageSize);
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
    state.SetLabel(imageSize == 1 ? "imageSize 1 (preview images)" : "imageSize 0 (full-size images)");
    bench::Record(state, imageSize == 1 ? "preview" : "fullsize", total);
}

// `montage IMG... -tile 4x3 -geometry 473x353+5+5 -background black`,
// through MagickWand. False when a step failed.
bool MontagePage()
{
    MagickWand* photos = NewMagickWand();
    bool ok = true;
    for (std::size_t i = 0; ok && i < gPhotos.size(); ++i)
        ok = MagickReadImage(photos, gPhotos[i].c_str()) != MagickFalse;
    DrawingWand* text = NewDrawingWand();
    char geometry[64];
    std::snprintf(geometry, sizeof geometry, "%dx%d+5+5", (kPageWidth - (kCols + 1) * 5) / kCols,
                  (kPageHeight - (kRows + 1) * 5) / kRows);
    MagickWand* page = ok ? MagickMontageImage(photos, text, "4x3", geometry, UndefinedMode, nullptr) : nullptr;
    ok = page != nullptr;
    if (page)
        DestroyMagickWand(page);
    DestroyDrawingWand(text);
    DestroyMagickWand(photos);
    return ok;
}

void BM_SlideShowPage_Magick(benchmark::State& state)
{
    bench::TimeMagickPasses(state, MontagePage, "magick");
}

} // namespace

BENCHMARK(BM_SlideShowPage_Ours)->Arg(1)->Arg(0)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlideShowPage_Magick)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MakeFiles();
    KeepLargeBlocksForReuse();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
    RegisterMacAppClasses(); // the page and its cells come from view resources 1030 and 1609
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& s = bench::Seconds();
    if (s.count("preview") && s.count("fullsize") && s.count("magick")) {
        std::printf("slide-show page, imageSize 1 / MagickWand montage: %.2f\n", s.at("preview") / s.at("magick"));
        std::printf("slide-show page, imageSize 0 / MagickWand montage: %.2f\n", s.at("fullsize") / s.at("magick"));
    }
    delete gFolder;
    return 0;
}
