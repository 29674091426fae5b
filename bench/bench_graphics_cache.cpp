// A graphic of the library loaded for a display: a cache miss (decode the
// 6000 x 4000 RGBA PNG, fit it into 80% of a 1920 x 1080 screen with its
// alpha, write the cache) and a cache hit (read the cache), against libvips
// in this process on one thread, as ours runs: vips_thumbnail of the same PNG
// fitted into 1536 x 864 and written as PNG (what `vipsthumbnail --size
// 1536x864 -o thumb.png` does), its operation cache off. The ratios
// miss/peer and hit/peer are printed at the end.

// libvips before Qt: Qt's `signals` keyword breaks the GLib headers.
#include "VipsPeer.h"

#include "BenchPeers.h"
#include "OffscreenBenchMain.h"

#include "foundation/AppFolders.h"
#include "foundation/PortHelpers.h"
#include "imaging/Offscreen.h"
#include "layout/GraphicsLibrary.h"

#include "files/DirectoryIDs.h"
#include "framework/Window.h"

#include <QImage>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

namespace {

const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92";

struct Library {
    bench::PeerFolder folder { "vorl-graphics-bench" };
    std::string png;
    Library()
    {
        const std::string graphics = folder.path + "/" + kGraphicsFolder;
        std::filesystem::create_directories(graphics + "/FRAMES");
        png = graphics + "/FRAMES/Big.png";
        QImage image(6000, 4000, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = qRgba(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF, (x / 40) % 2 ? 255 : 0);
        }
        image.save(QString::fromStdString(png), "PNG");
        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        DirIDOfPath(graphics, &vRefNum, &dirID);
        gOverlayFilesFSSpec = FSSpec { vRefNum, dirID, {} };
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1920, 1080) }; });
        // The cache is fitted to the screen of the front window: one shown on the display.
        window.Show(true, false);
    }
    TWindow window;
};

// Made on first use, let go before the application object goes.
std::unique_ptr<Library> gLibrary;

Library& TheLibrary()
{
    if (!gLibrary)
        gLibrary = std::make_unique<Library>();
    return *gLibrary;
}

using bench::Record;
using bench::Seconds;

void BM_GraphicsCache_Miss(benchmark::State& state)
{
    const std::string cache = TheLibrary().png + " cache";
    double total = 0;
    for (auto _ : state) {
        std::filesystem::remove(cache);
        const auto start = std::chrono::steady_clock::now();
        GWorldPtr world = getGraphicOnOffscreen(CStr255_AC("Big.png"), CStr255_AC("FRAMES"), true);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
        if (!world)
            state.SkipWithError("the graphic did not load");
        myDisposeGWorld(world, false);
    }
    Record(state, "miss", total);
}

void BM_GraphicsCache_Hit(benchmark::State& state)
{
    GWorldPtr first = getGraphicOnOffscreen(CStr255_AC("Big.png"), CStr255_AC("FRAMES"), true);
    myDisposeGWorld(first, false);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        GWorldPtr world = getGraphicOnOffscreen(CStr255_AC("Big.png"), CStr255_AC("FRAMES"), true);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += seconds;
        state.SetIterationTime(seconds);
        if (!world || myGetPortRect(world).bottom != 864)
            state.SkipWithError("the cache is not fitted into 1536 x 864");
        myDisposeGWorld(world, false);
    }
    Record(state, "hit", total);
}

void BM_GraphicsCache_Vips(benchmark::State& state)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return;
    }
    vips_concurrency_set(1);
    const std::string out = TheLibrary().folder.path + "/thumb.png";
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        VipsImage* thumb = nullptr;
        const bool ok = vips_thumbnail(TheLibrary().png.c_str(), &thumb, 1536, "height", 864, nullptr) == 0
            && vips_pngsave(thumb, out.c_str(), nullptr) == 0;
        if (thumb)
            g_object_unref(thumb);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) {
            state.SkipWithError("libvips could not make the thumbnail");
            return;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    Record(state, "peer", total);
    state.SetLabel("1 thread");
}

BENCHMARK(BM_GraphicsCache_Miss)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphicsCache_Hit)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphicsCache_Vips)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    KeepLargeBlocksForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gLibrary.reset();
    SetDisplayProvider(nullptr);
    const auto& s = Seconds();
    if (!(s.count("peer") && s.count("miss") && s.count("hit") && s.at("peer") > 0))
        std::printf("graphics cache: no ratios (a benchmark did not run)\n");
    else
        std::printf("graphics cache: miss/peer %.2f, hit/peer %.3f (miss %.1f ms, hit %.1f ms, libvips %.1f ms)\n",
                    s.at("miss") / s.at("peer"), s.at("hit") / s.at("peer"), s.at("miss") * 1e3, s.at("hit") * 1e3,
                    s.at("peer") * 1e3);
    return 0;
}
