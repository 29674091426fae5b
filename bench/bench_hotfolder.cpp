// The hot-folder handler's poll and its copies into the sitting, measured
// against the command-line tools that do the same work in the same run:
//  - a poll of an unchanged hot folder of 10,000 remembered files, and a poll
//    that finds 1 new file among them (listed in place) once it has held
//    still for the stability interval, against `ls -f | wc -l` on the same
//    folder (target: at most 2x);
//  - taking 50 JPEGs of 8 MB into the sitting (verified copy: copy, flush,
//    compare, rename; listing) once they have held still for the stability
//    interval the station keeps before it takes a file, against `cp` of the
//    same files followed by `sync` of the copies; beside it the take-in
//    latency of one new picture (from its writer closing it to its copy in
//    the sitting, polled as the idle work polls: the stability interval,
//    the wait for the next poll and the copy).
#include "prefs/InputPrefs.h"
#include "capture/TDummyCameraHandler.h"

#include "foundation/CurrentInputHandler.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"

#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/Sidecar.h"

#include "BenchPeers.h"
#include "OffscreenBenchMain.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace {

FSSpec FolderSpec(const std::string& path)
{
    FSSpec fileSpec {};
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(path, &vRefNum, &dirID);
    fileSpec.vRefNum = vRefNum;
    fileSpec.parID = dirID;
    return fileSpec;
}

void WriteFile(const std::string& path, std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 31 + (i >> 12));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, bytes.data() + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// Sets a folder's time well in the past, so a look at it trusts its date;
// `step` makes each new date differ from the one before.
void AgeFolder(const std::string& path, long step = 0)
{
    const timeval past[2] = { { 1700000000 + step, 0 }, { 1700000000 + step, 0 } };
    ::utimes(path.c_str(), past);
}

void RemoveFilesOf(const std::string& folder)
{
    if (DIR* dir = ::opendir(folder.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.emplace_back(e->d_name);
        ::closedir(dir);
        for (const std::string& name : names)
            ::unlink((folder + "/" + name).c_str());
    }
}

// The station takes a hot-folder file only once its size and time have held
// for this long (a writer may close the file between its chunks), and polls
// every kHotFolderIdleTicks during a sitting.
constexpr auto kStabilityInterval = std::chrono::milliseconds(2000);
constexpr auto kPollInterval = std::chrono::milliseconds(kHotFolderIdleTicks * 1000 / 60);

// Waits out the stability interval after files were written, until every
// one of them counts as finished by the station's own rule (at most twice
// the interval); false when one still counts as being written.
bool WaitUntilStable(const std::vector<std::string>& paths)
{
    std::this_thread::sleep_for(kStabilityInterval);
    const auto deadline = std::chrono::steady_clock::now() + kStabilityInterval + std::chrono::seconds(1);
    for (;;) {
        bool stable = true;
        for (const std::string& path : paths)
            stable = stable && !IsFileBeingWritten(path);
        if (stable)
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// A hot-folder sitting: the preferences of a camera hot folder, the handler
// current, its hot folder and sitting folder.
struct Sitting {
    std::unique_ptr<TDummyCameraHandler> handler;
    explicit Sitting(const std::string& hot, const std::string& sittingFolder, bool copyIntoSitting)
    {
        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        getMyInputPrefs()->kind = kInputKindCamera;
        getMyInputPrefs()->dummyCameraDelay = 0;
        getMyInputPrefs()->promptToSave = 0;
        getMyStartSittingPrefs()->copyImagePref.doSittingFolderCopy = copyIntoSitting ? 1 : 0;
        getBaseNamePrefPtr()->type = 4;
        handler = std::make_unique<TDummyCameraHandler>();
        handler->IDummyCameraHandler();
        handler->SetHotFolderFSSpec(FolderSpec(hot));
        handler->SetStartSittingFSSpec(FolderSpec(sittingFolder));
        handler->SetStartSitting(true);
        setCurrentInputHandler(handler.get());
        setCurrentCameraHandler(handler.get());
    }
    ~Sitting()
    {
        handler->ClearFileList();
        handler->ClearSavedFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
    }
};

struct PollFolders {
    bench::PeerFolder root { "bench_hotfolder" };
    std::string hot;
    std::string sitting;
    explicit PollFolders(long count)
    {
        hot = root.path + "/hot";
        sitting = root.path + "/sitting";
        ::mkdir(hot.c_str(), 0755);
        ::mkdir(sitting.c_str(), 0755);
        char name[64];
        std::vector<std::string> paths;
        for (long i = 1; i <= count; ++i) {
            std::snprintf(name, sizeof name, "/IMG_%05ld.JPG", i);
            paths.push_back(hot + name);
            WriteFile(paths.back(), 0);
        }
        AgeFolder(hot);
        stable = WaitUntilStable(paths);
    }
    bool stable { false };
};

void BM_UnchangedPoll_Ours(benchmark::State& state)
{
    PollFolders folders(state.range(0));
    if (!folders.stable) {
        state.SkipWithError("the files never held still for the stability interval");
        return;
    }
    Sitting sitting(folders.hot, folders.sitting, false);
    sitting.handler->AddFilesToList3(false, false, true); // every file remembered
    sitting.handler->Check4NewFiles();
    for (auto _ : state)
        sitting.handler->Check4NewFiles();
    if (sitting.handler->GetDummyFileList()->GetSize() != state.range(0))
        state.SkipWithError("the files were not remembered");
}

void BM_UnchangedPoll_LsWc(benchmark::State& state)
{
    PollFolders folders(state.range(0));
    long lines = 0;
    for (auto _ : state)
        lines = bench::CountLines({ "ls", "-f", folders.hot });
    if (lines != state.range(0) + 2)
        state.SkipWithError("ls | wc failed");
}

// Each iteration drops one new file into the folder (not timed) and polls.
void BM_NewFilePoll_Ours(benchmark::State& state)
{
    PollFolders folders(state.range(0));
    if (!folders.stable) {
        state.SkipWithError("the files never held still for the stability interval");
        return;
    }
    Sitting sitting(folders.hot, folders.sitting, false);
    sitting.handler->AddFilesToList3(false, false, true);
    sitting.handler->Check4NewFiles();
    long next = 0;
    char name[64];
    for (auto _ : state) {
        state.PauseTiming();
        std::snprintf(name, sizeof name, "/NEW_%06ld.JPG", ++next);
        WriteFile(folders.hot + name, 1024);
        AgeFolder(folders.hot, next); // a new date, as the new file gives it
        // The station takes the picture once it has held still for the interval.
        const bool stable = WaitUntilStable({ folders.hot + name });
        state.ResumeTiming();
        if (!stable) {
            state.SkipWithError("the new picture never held still for the stability interval");
            break;
        }
        sitting.handler->Check4NewFiles();
    }
    if (sitting.handler->GetNumberOfFiles() != next)
        state.SkipWithError("a new file was not taken");
}

void BM_NewFilePoll_LsWc(benchmark::State& state) { BM_UnchangedPoll_LsWc(state); }

constexpr int kJPEGs = 50;
constexpr std::size_t kJPEGSize = 8u << 20;
struct CopyFolders {
    bench::PeerFolder root { "bench_hotfolder_copy" };
    std::string hot;
    std::string sitting;
    std::vector<std::string> names;
    bool stable { false };
    CopyFolders()
    {
        hot = root.path + "/hot";
        sitting = root.path + "/sitting";
        ::mkdir(hot.c_str(), 0755);
        ::mkdir(sitting.c_str(), 0755);
        char name[64];
        std::vector<std::string> paths;
        for (int i = 1; i <= kJPEGs; ++i) {
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            names.emplace_back(name);
            paths.push_back(hot + "/" + name);
            WriteFile(paths.back(), kJPEGSize);
        }
        AgeFolder(hot);
        // The pictures were shot a moment ago: the take-in measured here is
        // the one of pictures the station may take.
        stable = WaitUntilStable(paths);
    }
};

// The time from a picture's arrival (its writer closing it) until it is in
// the sitting, polled as the idle work polls: the stability interval, the
// wait for the next poll and the verified copy. Milliseconds; negative when
// the picture was not taken within three times the interval.
double TakeInLatency(const std::string& root, int number)
{
    const std::string hot = root + "/latency-hot", sitting = root + "/latency-sitting";
    ::mkdir(hot.c_str(), 0755);
    ::mkdir(sitting.c_str(), 0755);
    RemoveFilesOf(sitting);
    Sitting taking(hot, sitting, true);
    taking.handler->Check4NewFiles();
    const long before = taking.handler->GetNumberOfFiles();
    char name[64];
    std::snprintf(name, sizeof name, "/NEW_%04d.JPG", number);
    WriteFile(hot + name, kJPEGSize);
    const auto arrived = std::chrono::steady_clock::now();
    const auto deadline = arrived + 3 * kStabilityInterval;
    double latency = -1;
    for (auto next = arrived; std::chrono::steady_clock::now() < deadline; next += kPollInterval) {
        std::this_thread::sleep_until(next);
        taking.handler->Check4NewFiles();
        if (taking.handler->GetNumberOfFiles() > before) {
            latency = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - arrived).count();
            break;
        }
    }
    ::unlink((hot + name).c_str());
    return latency;
}

void BM_Take50JPEGs_Ours(benchmark::State& state)
{
    CopyFolders folders;
    if (!folders.stable) {
        state.SkipWithError("the pictures never held still for the stability interval");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFilesOf(folders.sitting);
        bool taken = false;
        {
            Sitting sitting(folders.hot, folders.sitting, true);
            state.ResumeTiming();
            sitting.handler->Check4NewFiles();
            state.PauseTiming();
            taken = sitting.handler->GetNumberOfFiles() == kJPEGs;
        }
        if (!taken) {
            state.SkipWithError("not every file was taken");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kJPEGs) * int64_t(kJPEGSize));
    // Beside the throughput: how long one new picture takes to reach the
    // sitting, the median of three.
    if (!state.error_occurred()) {
        std::vector<double> latencies;
        for (int i = 1; i <= 3; ++i)
            latencies.push_back(TakeInLatency(folders.root.path, i));
        std::sort(latencies.begin(), latencies.end());
        if (latencies.front() < 0) {
            state.SkipWithError("a new picture was not taken within three stability intervals");
            return;
        }
        state.counters["take_in_latency_ms"] = latencies[1];
        state.counters["stability_interval_ms"] = double(kStabilityInterval.count());
        state.counters["poll_interval_ms"] = double(kPollInterval.count());
    }
}

void BM_Take50JPEGs_CpSync(benchmark::State& state)
{
    CopyFolders folders;
    std::vector<std::string> cp { "cp" }, sync { "sync" };
    for (const std::string& name : folders.names) {
        cp.push_back(folders.hot + "/" + name);
        sync.push_back(folders.sitting + "/" + name);
    }
    cp.push_back(folders.sitting);
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFilesOf(folders.sitting);
        state.ResumeTiming();
        if (bench::RunTimed(cp) < 0 || bench::RunTimed(sync) < 0) {
            state.SkipWithError("cp or sync failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kJPEGs) * int64_t(kJPEGSize));
}

} // namespace

BENCHMARK(BM_UnchangedPoll_Ours)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnchangedPoll_LsWc)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewFilePoll_Ours)->Arg(10000)->Iterations(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewFilePoll_LsWc)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Take50JPEGs_Ours)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Take50JPEGs_CpSync)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
