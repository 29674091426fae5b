// Saving a sitting's photographs for the customers, measured against
// vipsthumbnail doing the same work in the same run (its process start,
// timed on a 16 x 16 JPEG, is taken off):
//  - 50 JPEGs of 6000 x 4000 saved into the internet-upload folder resized
//    to 640 x 480, against `vipsthumbnail --size 640x480`;
//  - the same files saved with an 8 x 10 crop into "Cropped Files", against
//    `vipsthumbnail --size <the same size> --smartcrop centre`.
// The ratios (ours / peer) are printed at the end.
#include "app/ViewClassRegistration.h"
#include "foundation/CropGeometry.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "foundation/ProgressIndicator.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/InputPrefs.h"
#include "sittings/ImageProperties.h"
#include "sittings/TGenericFileHandler.h"
#include "sittings/TImageFileList.h"

#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "system/Bundle.h"

#include "BenchPeers.h"

#include "support/ImageFixtures.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kJPEGs = 50;
std::map<std::string, double> gSeconds; // the mean of each benchmark's runs

class ReadingHandler : public TGenericFileHandler {
public:
    bool IsValidFile(TFile* file) override { return file != nullptr; }
};

FSSpec FolderSpec(const std::string& path)
{
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(path, &vRefNum, &dirID);
    return FSSpec { vRefNum, dirID, {} };
}

// The crop the cropped saves make of a 6000 x 4000 picture with crop type 2.
CRect_AC CroppedSize()
{
    const CRect_AC bounds(0, 0, 6000, 4000);
    return CalculateMaximumRect(bounds, getCropRect(bounds, 2, 8, 10, 300), false);
}

struct SavesSitting {
    bench::PeerFolder root { "bench_saves" };
    std::string sitting, upload, peerOut, tiny;
    std::vector<std::string> names;
    ReadingHandler handler;

    SavesSitting()
    {
        sitting = root.path + "/sitting";
        upload = root.path + "/upload";
        peerOut = root.path + "/peer";
        tiny = root.path + "/tiny.jpg";
        for (const std::string& folder : { sitting, upload, peerOut })
            fs::create_directories(folder);
        imagefixtures::JPEGOptions options;
        options.quality = 95;
        options.noise = 8;
        const imagefixtures::Bytes photo = imagefixtures::MakeJPEG(6000, 4000, options);
        imagefixtures::WriteFile(tiny, imagefixtures::MakeJPEG(16, 16));
        getMyInputPrefs()->autoLoadImageProperties = 1;
        tImageProperties framing {};
        framing.croppingMode = 2;
        framing.hRatio = 8;
        framing.vRatio = 10;
        framing.cropWhere = 1;
        const FSSpec folder = FolderSpec(sitting);
        char name[32];
        for (int i = 1; i <= kJPEGs; ++i) {
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            names.emplace_back(name);
            imagefixtures::WriteFile(sitting + "/" + name, photo);
            auto* file = new TFile();
            file->SpecifyWithTrio(folder.vRefNum, folder.parID, CStr255_AC(name).Data());
            tImageProperties record = framing;
            savePropertiesToFile(file, &record);
            handler.AddToList(file);
        }
        setCurrentInputHandler(&handler);
        tInternetUploadPrefs* prefs = getMyInternetUploadPrefs();
        setMyInternetUploadPrefToFactoryDefaults(prefs);
        FSSpec uploadItem {};
        PathToFSSpec(upload, &uploadItem);
        SetItemForm(prefs->uploadFolder, uploadItem);
        SaveFSSpecAsAliasHandle(&prefs->uploadFolder);
        prefs->resizeForUpload = 1;
        prefs->uploadImageSize = Point { 480, 640 };
    }
    ~SavesSitting()
    {
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
    }
    static void Empty(const std::string& folder)
    {
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                fs::remove_all(entry.path());
    }
};

template <typename Work>
void TimeOurs(benchmark::State& state, const char* key, SavesSitting& sitting, const std::string& output, Work work)
{
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SavesSitting::Empty(output);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    (void)sitting;
    gSeconds[key] = runs ? total / runs : 0;
}

void TimePeer(benchmark::State& state, const char* key, SavesSitting& sitting, const std::vector<std::string>& sizeArgs)
{
    std::vector<std::string> work { "vipsthumbnail" };
    work.insert(work.end(), sizeArgs.begin(), sizeArgs.end());
    work.push_back("-o");
    work.push_back(sitting.peerOut + "/%s.jpg");
    for (const std::string& name : sitting.names)
        work.push_back(sitting.sitting + "/" + name);
    std::vector<std::string> baseline { "vipsthumbnail" };
    baseline.insert(baseline.end(), sizeArgs.begin(), sizeArgs.end());
    baseline.push_back("-o");
    baseline.push_back(sitting.peerOut + "/tiny_%s.jpg");
    baseline.push_back(sitting.tiny);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        SavesSitting::Empty(sitting.peerOut);
        const double base = bench::RunTimed(baseline);
        const double all = bench::RunTimed(work);
        if (base < 0 || all < 0) {
            state.SkipWithError("vipsthumbnail failed (is libvips-tools installed?)");
            return;
        }
        state.SetIterationTime(std::max(all - base, 1e-6));
        total += std::max(all - base, 1e-6);
        ++runs;
    }
    gSeconds[key] = runs ? total / runs : 0;
}

void BM_Upload50_Ours(benchmark::State& state)
{
    SavesSitting sitting;
    TimeOurs(state, "upload ours", sitting, sitting.upload, [&] { sitting.handler.SaveAllToInternetUploadFolder(); });
}

void BM_Upload50_Vipsthumbnail(benchmark::State& state)
{
    SavesSitting sitting;
    TimePeer(state, "upload peer", sitting, { "--size", "640x480" });
}

void BM_Cropped50_Ours(benchmark::State& state)
{
    SavesSitting sitting;
    TimeOurs(state, "cropped ours", sitting, sitting.sitting + "/Cropped Files", [&] { sitting.handler.SaveAsCropped(); });
}

void BM_Cropped50_Vipsthumbnail(benchmark::State& state)
{
    SavesSitting sitting;
    const CRect_AC size = CroppedSize();
    const std::string box = std::to_string(size.right - size.left) + "x" + std::to_string(size.bottom - size.top);
    TimePeer(state, "cropped peer", sitting, { "--size", box, "--smartcrop", "centre" });
}

} // namespace

BENCHMARK(BM_Upload50_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Upload50_Vipsthumbnail)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Cropped50_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Cropped50_Vipsthumbnail)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv)
{
    // The upload folder's alias is stored with the preferences: a home of its own.
    bench::PeerFolder home { "bench_saves_home" };
    setenv("HOME", home.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path + "/config").c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
    RegisterMacAppClasses(); // the progress windows
    getTMyProgressIndicator();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* task : { "upload", "cropped" }) {
        const double ours = gSeconds[std::string(task) + " ours"];
        const double peer = gSeconds[std::string(task) + " peer"];
        if (ours > 0 && peer > 0)
            std::printf("%s: ours %.3f s, vipsthumbnail %.3f s, ratio %.2f\n", task, ours, peer, ours / peer);
    }
    return 0;
}
