// A sitting's backup, measured against peers doing the same work in the
// same run:
//  - 100 JPEGs of 8 MB copied as they are (saveFileType 1: every copy
//    flushed, read back from the disk and compared by SHA-256 before it is
//    renamed into place), against `rsync -a` into an empty folder followed by
//    `sync`, run as processes (target: at most 2x);
//  - the same files rendered at 768 x 512 as JPEG (type 3), against libvips
//    in this process on one thread, as ours runs: vips_thumbnail of each
//    file filling 768 x 512 about its centre, as ours crops it, written as
//    JPEG into the backup folder, its operation cache off.
// libvips before Qt: Qt's `signals` keyword breaks the GLib headers.
#include "VipsPeer.h"

#include "app/ViewClassRegistration.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/ProgressIndicator.h"
#include "foundation/Volumes.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/Backups.h"
#include "sittings/TImageFileList.h"
#include "sittings/TNewAllFilesHandler.h"

#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "system/Bundle.h"

#include "BenchPeers.h"
#include "PhotoFolders.h"

#include "support/ImageFixtures.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kJPEGs = 100;

FSSpec FolderSpec(const std::string& path)
{
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(path, &vRefNum, &dirID);
    return FSSpec { vRefNum, dirID, {} };
}

// 100 photographs of about 8 MB (one grainy 4000 x 3000 JPEG under 100
// names) in a sitting folder, listed by an input handler.
struct BackupSitting : bench::PhotoFolders {
    const std::string& sitting { photos };
    const std::string& backup { copies };
    TNewAllFilesHandler handler;

    BackupSitting()
        : PhotoFolders("bench_backup", "sitting", "backup")
    {
        const imagefixtures::Bytes photo = bench::GrainyJPEG(4000, 3000, 97, 12);
        const FSSpec folder = FolderSpec(sitting);
        char name[32];
        for (int i = 1; i <= kJPEGs; ++i) {
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            AddPhoto(name, photo);
            auto* file = new TFile();
            file->SpecifyWithTrio(folder.vRefNum, folder.parID, CStr255_AC(name).Data());
            handler.AddToList(file);
        }
        setCurrentInputHandler(&handler);
        tBackupFilesStruct* record = getMyBackUpPrefs(2);
        setBackupStructToFactoryDefaults(record);
        const FSSpec to = FolderSpec(backup);
        record->destinationFolder.vRefNum = to.vRefNum;
        record->destinationFolder.parID = to.parID;
        Str255 volume = { 0 };
        GetVolumeNameFromVRefNum(volume, to.vRefNum);
        record->destinationFolder.volName = CStr31_AC(volume);
        record->showDstFolderDialog = 0;
        record->createSubFolderInMasterFolder = 0;
        record->startOrientation = 1;
        record->forceOrientation = 0;
        record->copyWhat = 1;
        record->overwriteExistingFiles = 1;
    }
    ~BackupSitting()
    {
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
    }
    void EmptyBackup()
    {
        bench::EmptyFolder(backup);
    }
};

void RunBackup(benchmark::State& state, short saveFileType)
{
    BackupSitting sitting;
    tBackupFilesStruct* record = getMyBackUpPrefs(2);
    record->saveFileType = saveFileType;
    record->doCropImage = saveFileType != 1;
    record->saveFileSize = Point { 512, 768 }; // v 512, h 768: 768 x 512
    for (auto _ : state) {
        state.PauseTiming();
        sitting.EmptyBackup();
        state.ResumeTiming();
        TBackupFilesCommand backup(record, sitting.handler.GetFileList(), false, 2);
        backup.DoIt();
        if (!backup.Completed()) {
            state.SkipWithError("the backup did not complete");
            break;
        }
    }
}

void BM_Backup100JPEGs_Ours(benchmark::State& state) { RunBackup(state, 1); }

void BM_Backup100JPEGs_RsyncSync(benchmark::State& state)
{
    BackupSitting sitting;
    std::vector<std::string> sync { "sync" };
    for (const std::string& name : sitting.names)
        sync.push_back(sitting.backup + "/" + name);
    for (auto _ : state) {
        state.PauseTiming();
        sitting.EmptyBackup();
        state.ResumeTiming();
        if (bench::RunTimed({ "rsync", "-a", sitting.sitting + "/", sitting.backup + "/" }) < 0
            || bench::RunTimed(sync) < 0) {
            state.SkipWithError("rsync or sync failed (is rsync installed?)");
            break;
        }
    }
}

void BM_Render100JPEGs_Ours(benchmark::State& state) { RunBackup(state, 3); }

// libvips: `path` thumbnailed to fill 768 x 512, cropped about its centre
// (shrunk on load where the JPEG allows), and written as JPEG to `out`.
bool VipsRender(const std::string& path, const std::string& out)
{
    VipsImage* thumb = nullptr;
    const bool ok = vips_thumbnail(path.c_str(), &thumb, 768, "height", 512, "crop", VIPS_INTERESTING_CENTRE, nullptr) == 0
        && vips_jpegsave(thumb, out.c_str(), nullptr) == 0;
    if (thumb)
        g_object_unref(thumb);
    return ok;
}

void BM_Render100JPEGs_Vips(benchmark::State& state)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return;
    }
    vips_concurrency_set(1);
    BackupSitting sitting;
    for (auto _ : state) {
        state.PauseTiming();
        sitting.EmptyBackup();
        state.ResumeTiming();
        for (const std::string& name : sitting.names)
            if (!VipsRender(sitting.sitting + "/" + name,
                            sitting.backup + "/" + fs::path(name).stem().string() + ".jpg")) {
                state.SkipWithError("libvips could not render a file");
                return;
            }
    }
    state.SetLabel("1 thread");
}

} // namespace

BENCHMARK(BM_Backup100JPEGs_Ours)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Backup100JPEGs_RsyncSync)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Render100JPEGs_Ours)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Render100JPEGs_Vips)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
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
