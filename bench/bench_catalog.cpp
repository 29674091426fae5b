// Walks over a folder's entries by catalog index, measured against the
// command-line tools that look at the same folder in the same run:
//  - names and the folder bit, against `ls -f | wc -l` (neither stats an
//    entry);
//  - everything the catalog fills for a file, against
//    `find DIR -maxdepth 1 -printf '%s %T@ %p\n' | wc -l` (both stat every
//    entry);
//  - an idle poll of an unchanged folder (the walk made again and again, as
//    the look for new captures does), against `ls -f | wc -l`; its counters
//    tell how many folder stats and per-item calls one poll costs.
// The first two read the folder from the disk once per walk (our snapshots
// are dropped before each one), as the tools do.
#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string gRoot;

void RemoveBenchFolders()
{
    std::vector<std::string> folders;
    if (DIR* root = ::opendir(gRoot.c_str())) {
        while (dirent* e = ::readdir(root))
            if (e->d_name[0] != '.')
                folders.push_back(gRoot + "/" + e->d_name);
        ::closedir(root);
    }
    for (const std::string& folder : folders) {
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(dir))
                if (e->d_name[0] != '.')
                    ::unlink((folder + "/" + e->d_name).c_str());
            ::closedir(dir);
        }
        ::rmdir(folder.c_str());
    }
    ::rmdir(gRoot.c_str());
}

// A folder of `count` files, made once per size. Its time is set in the past
// so that its snapshot can be trusted, and the files are left alone for a
// few seconds after they are made: a walk looks for writers only among
// files changed a moment ago, and the folders measured here hold earlier
// captures.
std::string FolderOf(long count)
{
    const char* tmp = std::getenv("TMPDIR");
    if (gRoot.empty()) {
        gRoot = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/vorl-bench-catalog-" + std::to_string(::getpid());
        ::mkdir(gRoot.c_str(), 0755);
        std::atexit(RemoveBenchFolders);
    }
    std::string folder = gRoot + "/" + std::to_string(count);
    if (::mkdir(folder.c_str(), 0755) == 0) {
        for (long i = 0; i < count; ++i) {
            std::string file = folder + "/IMG_" + std::to_string(100000 + i) + ".JPG";
            int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
            if (fd >= 0) {
                if (::write(fd, "jpeg", 4) != 4)
                    std::abort();
                ::close(fd);
            }
        }
        std::this_thread::sleep_for(std::chrono::seconds(6));
    }
    struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, folder.c_str(), past, 0);
    return folder;
}

// One walk by index from 1 until the catalog says there is no more; the
// number of items read.
long Walk(SInt16 vRefNum, SInt32 dirID, bool namesOnly)
{
    Str255 name;
    CInfoPBRec pb;
    long items = 0;
    for (SInt16 i = 1;; ++i) {
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = vRefNum;
        pb.hFileInfo.ioDirID = dirID;
        pb.hFileInfo.ioFDirIndex = i;
        OSErr err = namesOnly ? PBGetCatInfoPartsSync(&pb, kCatInfoNameAndKind) : PBGetCatInfoSync(&pb);
        if (err != noErr)
            break;
        benchmark::DoNotOptimize(pb.hFileInfo.ioFlAttrib);
        ++items;
    }
    return items;
}

enum class WalkKind { Names, FullInfo, IdlePoll };

void OurWalk(benchmark::State& state, WalkKind kind)
{
    std::string folder = FolderOf(state.range(0));
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (DirIDOfPath(folder, &vRefNum, &dirID) != noErr) {
        state.SkipWithError("no folder id");
        return;
    }
    DropAllCatalogSnapshots();
    if (kind == WalkKind::IdlePoll)
        for (int look = 0; look < 2; ++look) // the second look starts watching the folder
            Walk(vRefNum, dirID, false);
    const CatalogCounters before = CatalogCountersNow();
    long items = 0;
    for (auto _ : state) {
        if (kind != WalkKind::IdlePoll)
            DropAllCatalogSnapshots();
        items = Walk(vRefNum, dirID, kind == WalkKind::Names);
        benchmark::DoNotOptimize(items);
    }
    if (items != state.range(0))
        state.SkipWithError("walk missed entries");
    const CatalogCounters after = CatalogCountersNow();
    const double walks = static_cast<double>(state.iterations());
    auto perWalk = [&](unsigned long CatalogCounters::*field) {
        return static_cast<double>(after.*field - before.*field) / walks;
    };
    state.counters["dir_reads_per_walk"] = perWalk(&CatalogCounters::directoryReads);
    state.counters["folder_stats_per_walk"] = perWalk(&CatalogCounters::folderStats);
    state.counters["item_calls_per_walk"] = perWalk(&CatalogCounters::itemStats) + perWalk(&CatalogCounters::writerProbes)
        + perWalk(&CatalogCounters::sidecarReads);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CatalogNames_Ours(benchmark::State& state) { OurWalk(state, WalkKind::Names); }
void BM_CatalogFullInfo_Ours(benchmark::State& state) { OurWalk(state, WalkKind::FullInfo); }
void BM_CatalogIdlePoll_Ours(benchmark::State& state) { OurWalk(state, WalkKind::IdlePoll); }

void LsWc(benchmark::State& state)
{
    std::string folder = FolderOf(state.range(0));
    long lines = 0;
    for (auto _ : state) {
        lines = bench::CountLines({"ls", "-f", folder});
        benchmark::DoNotOptimize(lines);
    }
    if (lines != state.range(0) + 2) // ls -f lists "." and ".." too
        state.SkipWithError("ls | wc failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CatalogNames_LsWc(benchmark::State& state) { LsWc(state); }
void BM_CatalogIdlePoll_LsWc(benchmark::State& state) { LsWc(state); }

void BM_CatalogFullInfo_Find(benchmark::State& state)
{
    std::string folder = FolderOf(state.range(0));
    long lines = 0;
    for (auto _ : state) {
        lines = bench::CountLines({"find", folder, "-maxdepth", "1", "-printf", "%s %T@ %p\n"});
        benchmark::DoNotOptimize(lines);
    }
    if (lines != state.range(0) + 1) // find prints the folder too
        state.SkipWithError("find | wc failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_CatalogNames_Ours)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogNames_LsWc)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogFullInfo_Ours)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogFullInfo_Find)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogIdlePoll_Ours)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogIdlePoll_LsWc)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
