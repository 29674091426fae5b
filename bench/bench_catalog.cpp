// A walk over a folder's entries by catalog index (as the foundation's
// counting and deleting walks do), measured against `ls -f | wc -l` listing
// the same folder in the same run. Both read the folder from the disk once
// per walk: our snapshots are dropped before each one.
#include "files/Catalog.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <cstdlib>
#include <string>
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

// A folder of `count` files, made once per size, its time set in the past
// so that its snapshot can be trusted during a walk.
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
            if (fd >= 0)
                ::close(fd);
        }
    }
    struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, folder.c_str(), past, 0);
    return folder;
}

void BM_CatalogWalk_Ours(benchmark::State& state)
{
    std::string folder = FolderOf(state.range(0));
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (DirIDOfPath(folder, &vRefNum, &dirID) != noErr) {
        state.SkipWithError("no folder id");
        return;
    }
    Str255 name;
    unsigned long reads = CatalogDirectoryReadCount();
    long items = 0;
    for (auto _ : state) {
        DropAllCatalogSnapshots();
        CInfoPBRec pb;
        items = 0;
        for (SInt16 i = 1;; ++i) {
            pb.hFileInfo.ioNamePtr = name;
            pb.hFileInfo.ioVRefNum = vRefNum;
            pb.hFileInfo.ioDirID = dirID;
            pb.hFileInfo.ioFDirIndex = i;
            if (PBGetCatInfoSync(&pb) != noErr)
                break;
            ++items;
        }
        benchmark::DoNotOptimize(items);
    }
    if (items != state.range(0))
        state.SkipWithError("walk missed entries");
    state.counters["dir_reads_per_walk"] =
        static_cast<double>(CatalogDirectoryReadCount() - reads) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// `ls -f <folder> | wc -l`, both started with argument vectors.
long CountWithLs(const std::string& folder)
{
    int lsToWc[2], wcToUs[2];
    if (::pipe(lsToWc) != 0 || ::pipe(wcToUs) != 0)
        return -1;
    posix_spawn_file_actions_t lsActions, wcActions;
    posix_spawn_file_actions_init(&lsActions);
    posix_spawn_file_actions_adddup2(&lsActions, lsToWc[1], 1);
    posix_spawn_file_actions_addclose(&lsActions, lsToWc[0]);
    posix_spawn_file_actions_addclose(&lsActions, wcToUs[0]);
    posix_spawn_file_actions_addclose(&lsActions, wcToUs[1]);
    posix_spawn_file_actions_init(&wcActions);
    posix_spawn_file_actions_adddup2(&wcActions, lsToWc[0], 0);
    posix_spawn_file_actions_adddup2(&wcActions, wcToUs[1], 1);
    posix_spawn_file_actions_addclose(&wcActions, lsToWc[1]);
    posix_spawn_file_actions_addclose(&wcActions, wcToUs[0]);
    char lsName[] = "ls", fFlag[] = "-f", wcName[] = "wc", lFlag[] = "-l";
    char* lsArgs[] = {lsName, fFlag, const_cast<char*>(folder.c_str()), nullptr};
    char* wcArgs[] = {wcName, lFlag, nullptr};
    pid_t ls = 0, wc = 0;
    int a = posix_spawnp(&ls, "ls", &lsActions, nullptr, lsArgs, environ);
    int b = posix_spawnp(&wc, "wc", &wcActions, nullptr, wcArgs, environ);
    posix_spawn_file_actions_destroy(&lsActions);
    posix_spawn_file_actions_destroy(&wcActions);
    ::close(lsToWc[0]);
    ::close(lsToWc[1]);
    ::close(wcToUs[1]);
    std::string out;
    char buf[64];
    ssize_t n;
    while ((n = ::read(wcToUs[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(wcToUs[0]);
    if (a == 0)
        ::waitpid(ls, nullptr, 0);
    if (b == 0)
        ::waitpid(wc, nullptr, 0);
    return a == 0 && b == 0 ? std::atol(out.c_str()) : -1;
}

void BM_CatalogWalk_LsWc(benchmark::State& state)
{
    std::string folder = FolderOf(state.range(0));
    long lines = 0;
    for (auto _ : state) {
        lines = CountWithLs(folder);
        benchmark::DoNotOptimize(lines);
    }
    if (lines != state.range(0) + 2) // ls -f lists "." and ".." too
        state.SkipWithError("ls | wc failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_CatalogWalk_Ours)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogWalk_LsWc)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
