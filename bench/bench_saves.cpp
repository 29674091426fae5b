// Saving a sitting's photographs for the customers, measured against libvips
// doing the same work in this process on one thread, as ours runs, its
// operation cache off: vips_thumbnail of each file written as JPEG into a
// folder of its own (what `vipsthumbnail -o <folder>/%s.jpg` does):
//  - 50 JPEGs of 6000 x 4000 saved into the internet-upload folder resized
//    to 640 x 480, against the thumbnail fitted into 640 x 480;
//  - the same files saved with an 8 x 10 crop into "Cropped Files", against
//    the thumbnail of the same size cropped about the centre.
// The ratios (ours / peer) are printed at the end.
// libvips before Qt: Qt's `signals` keyword breaks the GLib headers.
#include "VipsPeer.h"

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
    std::string sitting, upload, peerOut;
    std::vector<std::string> names;
    ReadingHandler handler;

    SavesSitting()
    {
        sitting = root.path + "/sitting";
        upload = root.path + "/upload";
        peerOut = root.path + "/peer";
        for (const std::string& folder : { sitting, upload, peerOut })
            fs::create_directories(folder);
        imagefixtures::JPEGOptions options;
        options.quality = 95;
        options.noise = 8;
        const imagefixtures::Bytes photo = imagefixtures::MakeJPEG(6000, 4000, options);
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

// Times `work` (answering false when it failed), the output folder emptied
// before each round outside the time.
template <typename Work>
void TimeSaves(benchmark::State& state, const char* key, const std::string& output, Work work)
{
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SavesSitting::Empty(output);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const bool done = work();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        if (!done) {
            state.SkipWithError("the files could not be saved");
            return;
        }
    }
    gSeconds[key] = runs ? total / runs : 0;
}

// libvips on one thread: each photograph thumbnailed to `width` x `height`
// (shrunk on load where the JPEG allows; cropped about the centre when
// `crop`) and written as JPEG into the peer's folder.
void TimePeer(benchmark::State& state, const char* key, SavesSitting& sitting, int width, int height, bool crop)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return;
    }
    vips_concurrency_set(1);
    TimeSaves(state, key, sitting.peerOut, [&] {
        for (const std::string& name : sitting.names) {
            const std::string in = sitting.sitting + "/" + name;
            const std::string out = sitting.peerOut + "/" + fs::path(name).stem().string() + ".jpg";
            VipsImage* thumb = nullptr;
            const bool ok = vips_thumbnail(in.c_str(), &thumb, width, "height", height, "crop",
                                           crop ? VIPS_INTERESTING_CENTRE : VIPS_INTERESTING_NONE, nullptr) == 0
                && vips_jpegsave(thumb, out.c_str(), nullptr) == 0;
            if (thumb)
                g_object_unref(thumb);
            if (!ok)
                return false;
        }
        return true;
    });
    state.SetLabel("1 thread");
}

void BM_Upload50_Ours(benchmark::State& state)
{
    SavesSitting sitting;
    TimeSaves(state, "upload ours", sitting.upload, [&] {
        sitting.handler.SaveAllToInternetUploadFolder();
        return true;
    });
}

void BM_Upload50_Vips(benchmark::State& state)
{
    SavesSitting sitting;
    TimePeer(state, "upload peer", sitting, 640, 480, false);
}

void BM_Cropped50_Ours(benchmark::State& state)
{
    SavesSitting sitting;
    TimeSaves(state, "cropped ours", sitting.sitting + "/Cropped Files", [&] {
        sitting.handler.SaveAsCropped();
        return true;
    });
}

void BM_Cropped50_Vips(benchmark::State& state)
{
    SavesSitting sitting;
    const CRect_AC size = CroppedSize();
    TimePeer(state, "cropped peer", sitting, size.right - size.left, size.bottom - size.top, true);
}

} // namespace

BENCHMARK(BM_Upload50_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Upload50_Vips)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Cropped50_Ours)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Cropped50_Vips)->Unit(benchmark::kMillisecond)->Iterations(1);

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
            std::printf("%s: ours %.3f s, libvips %.3f s, ratio %.2f\n", task, ours, peer, ours / peer);
    }
    return 0;
}
