// A full pass over the customers of a school sitting folder, customer after
// customer with getNextCustomerFromInfoFile (as the compile run and the
// customer steps of the preview window go), measured against
// `find <folder> -name '*.info' | sort` over the same folder in the same
// run. The folders hold 1,000 and 4,000 customers, each with ten images, an
// order file and an info file. A pass that grows with the square of the
// folder shows as a ratio at 4,000 customers far below the ratio at 1,000.
#include "Shared Stuff/School Photography/CustomerIds.h"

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

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string gRoot;

void RemoveBenchFolders()
{
    std::error_code ignored;
    std::filesystem::remove_all(gRoot, ignored);
}

void Touch(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        std::abort();
    ::close(fd);
}

// The sitting folder of `customers` customers, made once per size and then
// left alone for a few seconds (a walk looks for writers among files changed
// a moment ago; the folders measured here hold an earlier day's sittings).
std::string SittingOf(long customers)
{
    if (gRoot.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        gRoot = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/vorl-bench-school-" + std::to_string(::getpid());
        ::mkdir(gRoot.c_str(), 0755);
        std::atexit(RemoveBenchFolders);
    }
    const std::string folder = gRoot + "/" + std::to_string(customers);
    if (::mkdir(folder.c_str(), 0755) == 0) {
        for (long c = 0; c < customers; ++c) {
            const std::string id = std::to_string(100000 + c);
            for (int image = 1; image <= 10; ++image)
                Touch(folder + "/" + id + "_" + std::to_string(100 + image).substr(1) + ".jpg");
            Touch(folder + "/" + id + "_01.jpg.i");
            Touch(folder + "/" + id + ".info");
        }
        std::this_thread::sleep_for(std::chrono::seconds(6));
    }
    struct timespec past[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    ::utimensat(AT_FDCWD, folder.c_str(), past, 0);
    return folder;
}

void BM_NextCustomerPass_Ours(benchmark::State& state)
{
    const long customers = state.range(0);
    const std::string folder = SittingOf(customers);
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    if (DirIDOfPath(folder, &vRefNum, &dirID) != noErr) {
        state.SkipWithError("no folder id");
        return;
    }
    const FSSpec in { vRefNum, dirID, {} };
    long steps = 0;
    for (auto _ : state) {
        // Every pass reads the folder afresh, as the peer does.
        DropAllCatalogSnapshots();
        steps = 0;
        CStr255_AC current;
        for (;;) {
            current = getNextCustomerFromInfoFile(current, in);
            if (current.Length() == 0)
                break;
            ++steps;
        }
        benchmark::DoNotOptimize(steps);
    }
    if (steps != customers)
        state.SkipWithError("the pass missed customers");
    state.counters["customers"] = static_cast<double>(steps);
}

// `find <folder> -name '*.info' | sort`, its output thrown away; the wall
// time in seconds, negative when either tool failed.
double FindSort(const std::string& folder)
{
    int pipeFd[2];
    if (::pipe(pipeFd) != 0)
        return -1;
    posix_spawn_file_actions_t findActions, sortActions;
    posix_spawn_file_actions_init(&findActions);
    posix_spawn_file_actions_adddup2(&findActions, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&findActions, pipeFd[0]);
    posix_spawn_file_actions_init(&sortActions);
    posix_spawn_file_actions_adddup2(&sortActions, pipeFd[0], 0);
    posix_spawn_file_actions_addclose(&sortActions, pipeFd[1]);
    posix_spawn_file_actions_addopen(&sortActions, 1, "/dev/null", O_WRONLY, 0);
    std::string find = "find", path = folder, nameFlag = "-name", pattern = "*.info", sort = "sort";
    char* findArgs[] = { find.data(), path.data(), nameFlag.data(), pattern.data(), nullptr };
    char* sortArgs[] = { sort.data(), nullptr };
    const auto start = std::chrono::steady_clock::now();
    pid_t findPid = 0, sortPid = 0;
    const int a = posix_spawnp(&findPid, "find", &findActions, nullptr, findArgs, environ);
    const int b = posix_spawnp(&sortPid, "sort", &sortActions, nullptr, sortArgs, environ);
    posix_spawn_file_actions_destroy(&findActions);
    posix_spawn_file_actions_destroy(&sortActions);
    ::close(pipeFd[0]);
    ::close(pipeFd[1]);
    int findStatus = 1, sortStatus = 1;
    if (a == 0)
        ::waitpid(findPid, &findStatus, 0);
    if (b == 0)
        ::waitpid(sortPid, &sortStatus, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool ok = a == 0 && b == 0 && WIFEXITED(findStatus) && WEXITSTATUS(findStatus) == 0 && WIFEXITED(sortStatus)
        && WEXITSTATUS(sortStatus) == 0;
    return ok ? seconds : -1;
}

void BM_NextCustomerPass_FindSort(benchmark::State& state)
{
    const std::string folder = SittingOf(state.range(0));
    for (auto _ : state) {
        const double seconds = FindSort(folder);
        if (seconds < 0) {
            state.SkipWithError("find or sort failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

BENCHMARK(BM_NextCustomerPass_Ours)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextCustomerPass_FindSort)->Arg(1000)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
