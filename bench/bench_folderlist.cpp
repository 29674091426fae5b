// Listing the sitting folders of a main images folder of 2,000 sitting
// folders (creation dates set through the file layer, as this program keeps
// them), newest first, against
// `find DIR -mindepth 1 -maxdepth 1 -type d -printf '%B@ %f\n' | sort -rn`
// over the same folder in the same run (run by `sh -c`, whose bare start is
// the baseline). Our catalog snapshots are dropped before each listing, so
// both read the folder from the disk.
#include "prefs/SittingDirectoryPrefs.h"
#include "sittings/SittingFolderList.h"

#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/FinderInfo.h"

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

constexpr long kFolders = 2000;

bench::PeerFolder& Root()
{
    static bench::PeerFolder root("vorl-bench-folderlist");
    return root;
}

// The main images folder of `count` sitting folders, made once, each with
// its own creation date and a picture.
std::string MainImagesFolder(long count)
{
    static std::string made;
    if (!made.empty())
        return made;
    const std::string main = Root().path + "/Main Images";
    std::filesystem::create_directories(main);
    for (long i = 0; i < count; ++i) {
        const std::string folder = main + "/" + std::to_string(100000 + (i * 7919) % count) + "-Sitting";
        std::filesystem::create_directory(folder);
        SetItemCreationDate(folder, 3'500'000'000UL + static_cast<unsigned long>(i) * 600UL);
    }
    // Earlier sittings: nothing is being written in them any more (a walk
    // looks for writers only among items changed a moment ago).
    std::this_thread::sleep_for(std::chrono::seconds(6));
    made = main;
    return made;
}

void BM_FolderList(benchmark::State& state)
{
    const std::string main = MainImagesFolder(state.range(0));
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (DirIDOfPath(main, &vRefNum, &dirID) != noErr) {
        state.SkipWithError("no folder id");
        return;
    }
    getMySittingDirectoryPrefs()->mainVRefNum = vRefNum;
    getMySittingDirectoryPrefs()->mainDirID = dirID;
    long rows = 0;
    for (auto _ : state) {
        DropAllCatalogSnapshots();
        TFolderListView list;
        list.SwitchFolder(kMainImagesListCode);
        rows = list.GetNumberOfRows();
        benchmark::DoNotOptimize(rows);
    }
    if (rows != state.range(0))
        state.SkipWithError("the list missed folders");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FindAndSort(benchmark::State& state)
{
    const std::string main = MainImagesFolder(state.range(0));
    bench::TimePeerAgainstBaseline(
        state,
        { "sh", "-c", "find \"$0\" -mindepth 1 -maxdepth 1 -type d -printf '%B@ %f\\n' | sort -rn", main },
        { "sh", "-c", "true" });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_FolderList)->Arg(kFolders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAndSort)->Arg(kFolders)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
