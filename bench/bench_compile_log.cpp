// The order log of a day's sittings, measured against `cp` of the same files
// into one folder in the same run: 1,000 uncropped 6-megapixel JPEGs of 250
// customers, one order each, read from the folder, their orders read, each
// copied as "<base>.JPG" into the dated log folder, the log "Package Orders"
// written and every customer marked processed. The copies dominate; the
// order reads, the log and the marks should cost little beside them.
#include "app/ViewClassRegistration.h"
#include "orders/CompileLogFiles.h"

#include "Shared Stuff/School Photography/CustomerInfo.h"
#include "Shared Stuff/School Photography/FolderScanning.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/ProgressIndicator.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreviewPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TNewAllFilesHandler.h"

#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "system/Bundle.h"

#include "BenchPeers.h"
#include "PhotoFolders.h"

#include "support/ImageFixtures.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kImages = 1000;
constexpr int kImagesPerCustomer = 4;

FSSpec ItemSpec(const std::string& path)
{
    FSSpec fileSpec {};
    PathToFSSpec(path, &fileSpec);
    return fileSpec;
}

struct CompileDay : bench::PhotoFolders {
    // The day's folder of sittings.
    const std::string& day { photos };
    TNewAllFilesHandler handler;

    CompileDay()
        : PhotoFolders("bench_compile_log", "Day1", "copies")
    {
        // 6 megapixels with a photograph's grain: about 2-3 MB.
        const imagefixtures::Bytes photo = bench::GrainyJPEG(3000, 2000, 92, 8);
        char name[32];
        tStudentOrderStruct order[kStudentOrderSlots];
        for (short i = 0; i < kStudentOrderSlots; ++i)
            order[i] = tStudentOrderStruct { static_cast<SInt16>(i + 1), 0 };
        order[0].quantity = 1;
        for (int i = 0; i < kImages; ++i) {
            const int customer = 1000 + i / kImagesPerCustomer;
            std::snprintf(name, sizeof name, "%d_%02d.jpg", customer, i % kImagesPerCustomer + 1);
            AddPhoto(name, photo);
            writeStudentOrderFile(ItemSpec(day + "/" + name), order);
            if (i % kImagesPerCustomer == 0) {
                FSSpec folder = ItemSpec(day + "/" + name);
                std::snprintf(name, sizeof name, "%d.info", customer);
                FSSpec info {};
                FSMakeFSSpec(folder.vRefNum, folder.parID, CStr255_AC(name), &info);
                tCustOrder record;
                readCustomerInfo(info, &record);
            }
        }
        tPrintPackage package {};
        const char packageName[] = "Classic";
        package.packageName[0] = UInt8(std::strlen(packageName));
        std::memcpy(package.packageName + 1, packageName, package.packageName[0]);
        package.numOfItems = 1;
        package.items[0] = tPrintPackageItem { 9, 1, 1, {} };
        writePackage(&package, 1, true);
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(9);
        CopyCanvasString(table[0].name, CStr255_AC("5x7"));
        table[0].useCanvas = 1;
        tPreviewPrefStruct* preview = getMyPreviewPrefs();
        preview->croppingMode = 1;
        preview->previewImageZoom = 0;
        preview->previewImageOffset = Point { 0, 0 };
        setCurrentInputHandler(&handler);
        getTMyProgressIndicator();
    }
    ~CompileDay()
    {
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
    }
    void Clean()
    {
        for (const auto& entry : fs::directory_iterator(day))
            if (entry.is_directory())
                fs::remove_all(entry.path());
        for (const auto& entry : fs::directory_iterator(copies))
            fs::remove_all(entry.path());
    }
};

// One day's folder for all the benchmarks of the run.
CompileDay& Day()
{
    static CompileDay day;
    return day;
}

void BM_Compile1000JPEGs_Ours(benchmark::State& state)
{
    CompileDay& day = Day();
    const FSSpec folder = ItemSpec(day.day);
    for (auto _ : state) {
        state.PauseTiming();
        day.Clean();
        state.ResumeTiming();
        getAllFilesInFolder(folder);
        removeFilesWithoutOrderFromList();
        if (!SaveFilesAsJPEGAndWriteLogFile(folder, true, true)) {
            state.SkipWithError("the log was not written");
            break;
        }
    }
}

// `cp` of the files into one folder; with `sync`, followed by `sync` of the
// copies, since every copy of ours is on the disk before it takes its name.
void RunCp(benchmark::State& state, bool sync)
{
    CompileDay& day = Day();
    std::vector<std::string> cp { "cp" };
    std::vector<std::string> syncCopies { "sync" };
    for (const std::string& name : day.names) {
        cp.push_back(day.day + "/" + name);
        syncCopies.push_back(day.copies + "/" + name);
    }
    cp.push_back(day.copies + "/");
    for (auto _ : state) {
        state.PauseTiming();
        day.Clean();
        state.ResumeTiming();
        if (bench::RunTimed(cp) < 0 || (sync && bench::RunTimed(syncCopies) < 0)) {
            state.SkipWithError("cp or sync failed");
            break;
        }
    }
}

void BM_Compile1000JPEGs_Cp(benchmark::State& state) { RunCp(state, false); }
void BM_Compile1000JPEGs_CpSync(benchmark::State& state) { RunCp(state, true); }

} // namespace

BENCHMARK(BM_Compile1000JPEGs_Ours)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Compile1000JPEGs_Cp)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Compile1000JPEGs_CpSync)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    // The packages and customer files are written into a home of the run's
    // own, never the operator's.
    bench::PeerFolder home { "bench_compile_log_home" };
    for (const char* variable : { "HOME", "VORLX_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        setenv(variable, home.path.c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
    RegisterMacAppClasses(); // the progress window
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
