// Finding an earlier sitting's image and its neighbours through every
// sub-folder of a main images folder of 200 sittings of 25 images each (the
// select-image window's search, layout 5: nine images around the one asked
// for), against `find <folder> -name 'IMG_001[0-4]*'` over the same folder in
// the same run (the find's bare start on an empty folder is the baseline).
// Image numbers run on through the sittings, so every number is
// in one sitting only and the search walks the whole tree. The search alone
// (without the window's layout, drawing and thumbnails) is timed too.
#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/GeneralPrefs.h"
#include "preview/TSelectImageWindow.h"
#include "sittings/FindImages.h"

#include "capture/TDummyCameraHandler.h"
#include "base/MacMemory.h"
#include "files/DirectoryIDs.h"
#include "framework/ViewResources.h"
#include "sittings/TImageFileList.h"
#include "system/Bundle.h"

#include "BenchPeers.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <sched.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr int kSittings = 200;
constexpr int kImagesPerSitting = 25;

bench::PeerFolder& Root()
{
    static bench::PeerFolder root("vorl-bench-selectimage");
    return root;
}

std::string MainImagesFolder()
{
    static std::string made;
    if (!made.empty())
        return made;
    const std::string main = Root().path + "/Main Images";
    for (int s = 0; s < kSittings; ++s) {
        const std::string sitting = main + "/Sitting " + std::to_string(s + 1);
        std::filesystem::create_directories(sitting);
        for (int i = 1; i <= kImagesPerSitting; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/IMG_%04d.JPG", s * kImagesPerSitting + i);
            std::ofstream(sitting + name) << "x";
        }
    }
    // Earlier sittings: nothing is being written in them any more (a walk
    // looks for writers only among items changed a moment ago).
    std::this_thread::sleep_for(std::chrono::seconds(6));
    made = main;
    return made;
}

void BM_SetImageToShowSpecs(benchmark::State& state)
{
    const std::string main = MainImagesFolder();
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (DirIDOfPath(main, &vRefNum, &dirID) != noErr) {
        state.SkipWithError("no folder id");
        return;
    }
    getMySelectImagePrefs()->layoutChoice = 5;
    getMySelectImagePrefs()->searchInAllSubFolders = 1;
    long found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* window = dynamic_cast<TSelectImageWindow*>(NewTemplateWindow(kSelectImageWindowResource, nullptr));
        state.ResumeTiming();
        if (!window || !window->SetImageToShowSpecs(FSSpec { vRefNum, dirID, {} }, 12, TemplatePascalStr<32>())) {
            state.SkipWithError("nothing found");
            if (window)
                window->Close();
            return;
        }
        found = window->GetNumberOfImagesFound();
        state.PauseTiming();
        window->Close();
        state.ResumeTiming();
    }
    if (found != 9)
        state.SkipWithError("the search missed images");
}

// The search alone (the image and its eight neighbours through every
// sub-folder), without the window's layout, drawing and thumbnails.
void BM_SearchAllFolders(benchmark::State& state)
{
    const std::string main = MainImagesFolder();
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (DirIDOfPath(main, &vRefNum, &dirID) != noErr) {
        state.SkipWithError("no folder id");
        return;
    }
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    long found = 0;
    for (auto _ : state) {
        TDummyCameraHandler handler;
        handler.IDummyCameraHandler();
        progress->Start(-1, 9015, CStr255_AC("Searching Files"), 0);
        findFileAndNeighboursInAllFolders(FSSpec { vRefNum, dirID, {} }, 12, 4, &handler, 9);
        progress->Stop();
        found = handler.GetNumberOfFiles();
        state.PauseTiming();
        handler.ClearFileList();
        state.ResumeTiming();
    }
    if (found != 9)
        state.SkipWithError("the search missed images");
}

void BM_FindImages(benchmark::State& state)
{
    const std::string main = MainImagesFolder();
    const std::string empty = Root().path + "/empty";
    std::filesystem::create_directories(empty);
    bench::TimePeerAgainstBaseline(state, { "find", main, "-name", "IMG_001[0-4]*" },
                                   { "find", empty, "-maxdepth", "0" });
}

} // namespace

BENCHMARK(BM_SetImageToShowSpecs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAllFolders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindImages)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    KeepLargeBlocksForReuse(); // as the program's entry point does: windows reuse freed pixel memory
    // Ours and find on one processor: where processors run at different
    // speeds (a virtual machine's), find's process would otherwise often be
    // timed on another one than ours.
    cpu_set_t one;
    CPU_ZERO(&one);
    const int cpu = sched_getcpu();
    if (cpu >= 0) {
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The thumbnail file goes into the preferences folder: the benchmark's own.
    const std::string home = Root().path + "/home";
    std::filesystem::create_directories(home + "/.config");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
    RegisterMacAppClasses(); // the select-image window and the progress window
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
