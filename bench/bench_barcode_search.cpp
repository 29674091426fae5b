// The single-number barcode search in a folder of 5,000 images: a number
// that matches nothing (36 passes over the folder) against one whose first
// passes all match (3 passes), and against one `find <folder> -name '*100*'`
// over the same folder in the same run (run by `sh -c`, whose bare start is
// the baseline). The catalog snapshot is read, not dropped, between runs.
#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/BarcodeImageSearch.h"
#include "foundation/CurrentInputHandler.h"
#include "sittings/TVORLFileHandler.h"

#include "base/CList_AC.h"
#include "files/Files.h"

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr long kImages = 5000;

bench::PeerFolder& Root()
{
    static bench::PeerFolder root("vorl-bench-barcode");
    return root;
}

// Images named by letters only, plus the three the matching search finds.
std::string ImageFolder()
{
    static std::string made;
    if (!made.empty())
        return made;
    const std::string folder = Root().path + "/Images";
    std::filesystem::create_directories(folder);
    for (long i = 0; i < kImages - 3; ++i) {
        std::string letters;
        for (long n = i; letters.size() < 4; n /= 26)
            letters += static_cast<char>('a' + n % 26);
        std::ofstream(folder + "/img_" + letters + ".jpg") << "x";
    }
    for (const char* name : { "55_a.jpg", "54_a.jpg", "56_a.jpg" })
        std::ofstream(folder + "/" + name) << "x";
    made = folder;
    return made;
}

class FolderHandler : public TVORLFileHandler {
};

void Search(benchmark::State& state, UInt32 number, long passes)
{
    const std::string folder = ImageFolder();
    FSSpec current {};
    if (PathToFSSpec(folder + "/55_a.jpg", &current) != noErr) {
        state.SkipWithError("no folder");
        return;
    }
    FolderHandler handler;
    handler.SetCurrentFile(current);
    setCurrentInputHandler(&handler);
    getMyBarcodeAppPrefs()->threeIDs = 0;
    long made = 0;
    for (auto _ : state) {
        TMyBarcodeClass search(number);
        search.FindImageMethod2();
        made = search.GetScanCount();
        benchmark::DoNotOptimize(search.GetImageList(1));
    }
    setCurrentInputHandler(nullptr);
    if (made != passes)
        state.SkipWithError("unexpected number of passes");
}

void BM_BarcodeSearchNoMatch(benchmark::State& state) { Search(state, 100, 36); }
void BM_BarcodeSearchFirstPassMatches(benchmark::State& state) { Search(state, 55, 3); }

void BM_FindName(benchmark::State& state)
{
    const std::string folder = ImageFolder();
    bench::TimePeerAgainstBaseline(state, { "sh", "-c", "find \"$0\" -name '*100*'", folder }, { "sh", "-c", "true" });
}

} // namespace

BENCHMARK(BM_BarcodeSearchNoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarcodeSearchFirstPassMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindName)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
