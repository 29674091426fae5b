// How a sitting's cost grows with its pictures: sittings of 100, 1,000 and
// 10,000 small camera JPEGs (640 x 480 with an EXIF orientation, as a
// camera writes them), listed with the factory preferences as the
// application lists a sitting folder, then
//  - BM_OpenPreview/N: the preview window opened as the application opens it
//    (view resource 1202, `Open`, then `SetNumberOfFiles`, which makes the
//    thumbnail strip and draws its pictures, each read from its file: the
//    pictures' thumbnails are dropped before every opening);
//  - BM_AddWithWindowOpen/N: one picture more added with the window open, as
//    a capture handler adds what it saved into the sitting folder
//    (`AddFileToList` by name, then broadcast 1342): its image object set up
//    (its property records made and stored), the strip's new cell and last
//    page drawn; the file itself is written before the clock starts;
//  - BM_SittingMemory/N: the peak resident memory (counter "peak_MB", its
//    VmHWM) of a fresh process of this program that lists the sitting of N
//    and opens the preview window with its strip drawn.
// The closing table sets the figures at 10,000 beside those at 100.

#include "app/ViewClassRegistration.h"
#include "capture/TCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/InputPrefs.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "support/ImageFixtures.h"

#include "BenchPeers.h"
#include "OffscreenBenchMain.h"

#include "base/CStr255_AC.h"
#include "files/DirectoryIDs.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Bundle.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr const char* kMemoryChild = "--sitting-memory";

class StationHandler : public TAllFilesHandler, public TCameraHandler {
public:
    void ExitToMain() override {}
};

// The sittings are kept from run to run (scripts/bench.sh runs this program
// once a round), in $TMPDIR/vorl-bench-sitting-growth-1; a sitting whose
// folder holds its pictures is not written again.
std::string Root()
{
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp") + "/vorl-bench-sitting-growth-1";
}

const imagefixtures::Bytes& CameraJPEG()
{
    static const imagefixtures::Bytes jpeg = [] {
        imagefixtures::JPEGOptions options;
        options.quality = 90;
        options.noise = 10;
        return imagefixtures::WithExif(imagefixtures::MakeJPEG(640, 480, options), { 6, "2026:12:18 09:00:00", {} });
    }();
    return jpeg;
}

std::string PictureName(long number)
{
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05ld.JPG", number);
    return name;
}

// The sitting folder of `count` pictures, made once.
std::string SittingOf(long count)
{
    static std::map<long, std::string> made;
    if (auto it = made.find(count); it != made.end())
        return it->second;
    const std::string folder = Root() + "/Sitting " + std::to_string(count);
    const std::string whole = folder + ".whole";
    // Pictures an earlier run added and left behind go.
    std::error_code ignored;
    for (long i = count + 1; std::filesystem::exists(folder + "/" + PictureName(i), ignored); ++i) {
        std::filesystem::remove(folder + "/" + PictureName(i), ignored);
        std::filesystem::remove(folder + "/._" + PictureName(i), ignored);
    }
    if (!std::filesystem::exists(whole, ignored)) {
        std::filesystem::remove_all(folder, ignored);
        std::filesystem::create_directories(folder);
        for (long i = 1; i <= count; ++i)
            imagefixtures::WriteFile(folder + "/" + PictureName(i), CameraJPEG());
        imagefixtures::WriteFile(whole, {});
        // Earlier captures: not being written any more.
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    const timespec past[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    ::utimensat(AT_FDCWD, folder.c_str(), past, 0);
    made[count] = folder;
    return folder;
}

// The factory preferences with each picture's placement record kept (the
// chroma-key record is by default): a new picture gets both records.
void StationPreferences()
{
    setMyInputPrefToFactoryDefaults(getMyInputPrefs());
    setMyPreviewPrefToFactoryDefaults(getMyPreviewPrefs());
    setMyNewOneUpPrefToFactoryDefaults(getMyNewOneUpPrefs());
    getMyInputPrefs()->autoLoadImageProperties = 1;
    getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
    getMyInputPrefs()->useThumbNails = 0;
    getMyPreviewPrefs()->doNotloadImageAtStartup = 0;
    getMyAdvanced2Prefs()->advanceToNextUnprocessed = 0;
}

// The station with the sitting of `folder` listed.
struct Station {
    StationHandler handler;
    TPreviewImageWindow* window { nullptr };
    SInt16 vRefNum { 0 };
    SInt32 dirID { 0 };

    explicit Station(const std::string& folder)
    {
        StationPreferences();
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        if (DirIDOfPath(folder, &vRefNum, &dirID) != noErr)
            return;
        handler.SetStartSittingFSSpec(FSSpec { vRefNum, dirID, { 0 } });
        handler.PutFilesInList(vRefNum, dirID, false);
        handler.SetStartSittingFSSpec(FSSpec { vRefNum, dirID, { 0 } });
    }
    ~Station()
    {
        Close();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // As the application opens it (DoCreatePreviewImageWindow).
    bool Open()
    {
        SetupGlobal4WindowSizes();
        window = dynamic_cast<TPreviewImageWindow*>(NewTemplateWindow(kPreviewWindowViewID, nullptr));
        if (!window)
            return false;
        window->Open();
        window->SetNumberOfFiles(short(handler.GetNumberOfFiles()));
        return true;
    }
    void Close()
    {
        if (window)
            window->Close();
        window = nullptr;
    }
    void DropThumbnails()
    {
        TImageFileList* list = handler.GetFileList();
        for (long i = 1; i <= list->GetSize(); ++i)
            list->GetImage(i)->DeleteOffscreen();
    }
};

void BM_OpenPreview(benchmark::State& state)
{
    const long count = state.range(0);
    Station station(SittingOf(count));
    // Opened once untimed first: what the first window of the process
    // loads once (fonts, view resources) is not the sitting's.
    if (station.handler.GetNumberOfFiles() != count || !station.Open()) {
        state.SkipWithError("the sitting could not be listed and shown");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        station.Close();
        station.DropThumbnails();
        state.ResumeTiming();
        if (!station.Open()) {
            state.SkipWithError("the preview window could not be made");
            return;
        }
    }
}

void BM_AddWithWindowOpen(benchmark::State& state)
{
    const long count = state.range(0);
    const std::string folder = SittingOf(count);
    Station station(folder);
    if (station.handler.GetNumberOfFiles() != count || !station.Open()) {
        state.SkipWithError("the sitting could not be listed and shown");
        return;
    }
    long next = count;
    std::vector<std::string> added;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = PictureName(++next);
        imagefixtures::WriteFile(folder + "/" + name, CameraJPEG());
        added.push_back(folder + "/" + name);
        state.ResumeTiming();
        // As a capture handler takes a picture it saved into the sitting.
        station.handler.AddFileToList(TemplatePascalStr<32>(CStr255_AC::FromBytes(name)));
        TImageFileList* list = station.handler.GetFileList();
        list->Changed(kNewFilesInPolledFolder, list->GetImage(list->GetSize()));
    }
    if (station.handler.GetNumberOfFiles() != count + long(added.size()))
        state.SkipWithError("not every picture was added");
    station.Close();
    // The sitting as it was for the next run.
    TImageFileList* list = station.handler.GetFileList();
    while (list->GetSize() > count) {
        delete list->GetImage(list->GetSize());
        list->AtDelete(list->GetSize());
    }
    for (const std::string& path : added) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        const std::filesystem::path p(path);
        std::filesystem::remove(p.parent_path() / ("._" + p.filename().string()), ignored);
    }
    const timespec past[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    ::utimensat(AT_FDCWD, folder.c_str(), past, 0);
    state.SetItemsProcessed(state.iterations());
}

// The child's part: lists the sitting, opens the window, writes its own
// peak resident memory (VmHWM, kB) into `report` and exits. (The rusage of a
// spawned child starts from its parent's peak: the spawn shares the
// parent's memory until the exec.)
int SittingMemoryChild(const std::string& folder, const std::string& report)
{
    Station station(folder);
    if (station.handler.GetNumberOfFiles() <= 0 || !station.Open())
        return 1;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 1;
    char line[256];
    long peakKB = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &peakKB) == 1)
            break;
    std::fclose(status);
    std::FILE* out = std::fopen(report.c_str(), "w");
    if (!out || peakKB < 0)
        return 1;
    std::fprintf(out, "%ld\n", peakKB);
    std::fclose(out);
    return 0;
}

void BM_SittingMemory(benchmark::State& state)
{
    const long count = state.range(0);
    const std::string folder = SittingOf(count);
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) {
        state.SkipWithError("the program's own path is unknown");
        return;
    }
    self.resize(std::size_t(length));
    const std::string report = Root() + "/peak-" + std::to_string(count);
    double peak = 0;
    for (auto _ : state) {
        struct rusage usage {};
        long peakKB = -1;
        if (bench::RunQuietly({ self, kMemoryChild, folder, report }, environ, &usage)) {
            if (std::FILE* in = std::fopen(report.c_str(), "r")) {
                if (std::fscanf(in, "%ld", &peakKB) != 1)
                    peakKB = -1;
                std::fclose(in);
            }
        }
        if (peakKB < 0) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        peak = peakKB / 1024.0;
    }
    state.counters["peak_MB"] = peak;
}

// The sizes of the sittings: 100, 1,000 and 10,000, or those
// BENCH_SITTING_SIZES lists (e.g. "100,2000").
void Sizes(benchmark::internal::Benchmark* b)
{
    const char* listed = std::getenv("BENCH_SITTING_SIZES");
    if (!listed || !*listed) {
        b->Arg(100)->Arg(1000)->Arg(10000);
        return;
    }
    std::string rest = listed;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        b->Arg(std::atol(rest.substr(0, comma).c_str()));
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
}

} // namespace

BENCHMARK(BM_OpenPreview)->Apply(Sizes)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddWithWindowOpen)->Apply(Sizes)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SittingMemory)->Apply(Sizes)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The sitting folders live in the parent's folder: a child must not
    // remove them when it ends.
    const bool child = argc == 4 && std::strcmp(argv[1], kMemoryChild) == 0;
    const std::string childFolder = child ? argv[2] : "", childReport = child ? argv[3] : "";
    int status = 0;
    RunOffscreenBenchmarks(child ? 1 : argc, argv, [&] {
        SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
        RegisterMacAppClasses();
        LoadMenus();
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1440, 900) }; });
        if (child) {
            status = SittingMemoryChild(childFolder, childReport);
            std::fflush(nullptr);
            ::_exit(status);
        }
    });
    return status;
}
