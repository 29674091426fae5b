// The CD output writing a rendered 2400 x 3000 page three times as JPEG
// (file type 3) into the CD folder (TCDPrintHandler::DoPrint: the page
// compressed once and flushed, the other two names made of that file and
// flushed), against the peer doing the same job: libjpeg-turbo in this
// process compressing the same page's pixels once into a file (at the
// output preferences' quality, cjpeg's settings otherwise), then two `cp` of
// that file, the copies being identical files. Both in the same run;
// scripts/bench.sh prints the ratio.

#include "print/PrintImageInfo.h"
#include "print/handlers/TCDPrintHandler.h"

#include "BenchPeers.h"
#include "JpegCompressPeer.h"

#include "base/MacMemory.h"
#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/FileIdentity.h"
#include "graphics/QDOffscreen.h"
#include "imaging/Offscreen.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/OutputPrefs.h"
#include "printers/CDWritePrefs.h"
#include "printers/canvases/CanvasRecord.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 2400, kHeight = 3000;
constexpr short kCopies = 3;
constexpr int kQuality = 75;

// Smooth colour with grain, as a photograph has; alpha opaque.
GWorldPtr MakePage()
{
    Rect bounds { 0, 0, SInt16(kHeight), SInt16(kWidth) };
    GWorldPtr world = myNewGWorld(&bounds);
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
    std::minstd_rand noise(11);
    for (int y = 0; y < kHeight; ++y) {
        UInt8* row = base + std::size_t(y) * std::size_t(GetPixRowBytes(pm));
        for (int x = 0; x < kWidth; ++x) {
            const int grain = int(noise() % 13) - 6;
            row[x * 4] = 0xFF;
            row[x * 4 + 1] = UInt8(std::clamp(x * 255 / kWidth + grain, 0, 255));
            row[x * 4 + 2] = UInt8(std::clamp(y * 255 / kHeight + grain, 0, 255));
            row[x * 4 + 3] = UInt8(std::clamp((x + y) * 255 / (kWidth + kHeight) - grain, 0, 255));
        }
    }
    return world;
}

struct Setup {
    bench::PeerFolder folder { "bench_cd_output" };
    GWorldPtr page { nullptr };
    std::string staging;
    tNewCanvasSizesVersion14 canvas;

    Setup()
    {
        page = MakePage();
        // The miscellaneous folder of this run holds the CD folder.
        const std::string misc = folder.path + "/misc";
        std::filesystem::create_directories(misc);
        const FSSpec item = NSStringFilePathToFSSpec(QString::fromStdString(misc));
        gMiscellaneousFolder = FSSpec { item.vRefNum, SInt32(GetFolderDirID(item)), {} };
        staging = misc + "/Untitled CD";
        tCDWritePrefs* prefs = getMyCDWritePrefs();
        setMyCDWritePrefToFactoryDefaults(prefs);
        setCurrentCanvasNumber(1);
        prefs->items[1].nameType = 1; // "Print"
        getMyOutputPrefs()->jpegImageQuality = kQuality;
        setPrintImageInfoDoPrintQuantity(kCopies);
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void BM_CDPages_Ours(benchmark::State& state)
{
    Setup& s = TheSetup();
    TCDPrintHandler handler;
    handler.SetCanvas(&s.canvas);
    handler.SetPrinterType(22);
    for (auto _ : state) {
        GWorldPtr page = myDuplicateGWorld(s.page);
        const auto start = std::chrono::steady_clock::now();
        const short result = handler.DoPrint(page, false);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result != 0) {
            state.SkipWithError("the pages could not be written");
            return;
        }
        state.SetIterationTime(seconds);
        setCDOffscreen(nullptr); // the page became the CD picture
        std::filesystem::remove_all(s.staging);
    }
}

// libjpeg-turbo compresses the page's own bytes (A, R, G, B; the first is
// skipped) into Print_1.jpg; `cp` makes the other two copies.
void BM_CDPages_LibJpegAndCp(benchmark::State& state)
{
    Setup& s = TheSetup();
    const std::string first = s.folder.path + "/Print_1.jpg";
    PixMapHandle pm = GetGWorldPixMap(s.page);
    const auto* bytes = reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pm));
    const std::size_t rowBytes = std::size_t(GetPixRowBytes(pm));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool encoded
            = bench::CompressJpegToFile(first.c_str(), bytes, kWidth, kHeight, rowBytes, JCS_EXT_XRGB, 4, kQuality);
        const double encode = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double copy2 = bench::RunTimed({ "cp", first, s.folder.path + "/Print_2.jpg" });
        const double copy3 = bench::RunTimed({ "cp", first, s.folder.path + "/Print_3.jpg" });
        if (!encoded || copy2 < 0 || copy3 < 0) {
            state.SkipWithError("libjpeg or cp failed");
            return;
        }
        const double seconds = encode + copy2 + copy3;
        state.SetIterationTime(seconds);
    }
}

} // namespace

BENCHMARK(BM_CDPages_Ours)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CDPages_LibJpegAndCp)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    KeepLargeBlocksForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
