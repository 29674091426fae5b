// A picture taken on a tethered Kodak body into the sitting: the Kodak input
// handler's poll copies the picture out of the simulated body's memory into
// the sitting folder with the stored defaults written in, lists it, and the
// sitting's preview develops it at half size (with the worker pool running
// as in the station); against `cp` of the same file
// (its start measured on a 64 x 48 picture and subtracted) followed by LibRaw
// in this process opening, unpacking and developing the copy into memory
// with dcraw_emu's -h -o 1. The shutter and the body's announcement are not
// timed.

#include "OffscreenBenchMain.h"

#include "capture/kodak/KodakCameraEvents.h"
#include "capture/kodak/TBaseKodakProCameraHandler.h"
#include "capture/kodak/TKodakCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/WorkerPool.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"

#include "devices/SimulatedCamera.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "graphics/QDOffscreen.h"

#include "KodakBenchPictures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Files = bench::KodakPictures;

const Files& TheFiles()
{
    static Files files { "bench_kodak_takein" };
    return files;
}

bool WaitForAnnouncement()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!gFolderContentChanged) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void BM_KodakTakeIn_Ours(benchmark::State& state)
{
    const Files& files = TheFiles();
    const std::string body = files.folder.path + "/body";
    const std::string sitting = files.folder.path + "/sitting";
    fs::create_directories(body);
    fs::create_directories(sitting);
    std::ofstream(body + "/camera.json") << R"({ "vendor": "Kodak", "model": "DCS Pro SLR/n", "family": 4 })";
    fs::copy_file(files.picture, body + "/IMG_0001.dcr", fs::copy_options::overwrite_existing);
    // The worker pool, as the station starts it at start-up.
    MPJobs_Init();
    auto device = std::make_shared<SimulatedCameraDevice>(body);
    device->SetShutterDelayTicks(0);
    SetCameraDeviceForTesting(device);

    getMyInputPrefs()->kind = kInputKindCamera;
    getMyInputPrefs()->input = kKodakInputType;
    getMyInputPrefs()->promptToSave = 0;
    getMyStartSittingPrefs()->fillInGaps4Numbering = 0;
    getBaseNamePrefPtr()->type = 0;
    TKodakCameraHandler handler;
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(sitting, &vRefNum, &dirID);
    FSSpec folder {};
    folder.vRefNum = vRefNum;
    folder.parID = dirID;
    handler.SetStartSittingFSSpec(folder);
    handler.SetStartSitting(true);
    setCurrentInputHandler(&handler);
    setCurrentCameraHandler(&handler);
    if (handler.FindCamera() != 0) {
        state.SkipWithError("no simulated body");
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        SetCameraDeviceForTesting(nullptr);
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        gFolderContentChanged = false;
        handler.GrabImage();
        const bool announced = WaitForAnnouncement();
        state.ResumeTiming();
        if (!announced) {
            state.SkipWithError("the body announced no picture");
            break;
        }
        handler.Check4NewFiles();
        handler.SetCurrentFile(short(handler.GetFileList()->GetSize()));
        GWorldPtr preview = handler.GetPreviewImage();
        if (!preview || handler.GetFileList()->GetSize() == 0) {
            state.SkipWithError("the picture was not taken in and developed");
            if (preview)
                DisposeGWorld(preview);
            break;
        }
        DisposeGWorld(preview);
        state.PauseTiming();
        handler.ClearFileList();
        for (const auto& entry : fs::directory_iterator(sitting))
            fs::remove_all(entry.path());
        state.ResumeTiming();
    }
    setCurrentInputHandler(nullptr);
    setCurrentCameraHandler(nullptr);
    SetCameraDeviceForTesting(nullptr);
}

// `cp` of the picture less `cp` of the tiny one, then LibRaw on the copy.
void BM_KodakTakeIn_CpLibRaw(benchmark::State& state)
{
    const Files& files = TheFiles();
    const std::string copy = files.folder.path + "/copy.dcr";
    const std::string tinyCopy = files.folder.path + "/tinycopy.dcr";
    for (auto _ : state) {
        const double cp = bench::RunTimed({ "cp", files.picture, copy });
        const double cpTiny = bench::RunTimed({ "cp", files.tiny, tinyCopy });
        if (cp < 0 || cpTiny < 0) {
            state.SkipWithError("cp failed");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const bool developed = bench::DevelopWithLibRaw(copy, { .half = true, .bits = 8, .outputColor = 1 });
        const double develop = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!developed) {
            state.SkipWithError("LibRaw did not develop the copy");
            break;
        }
        state.SetIterationTime(std::max(0.0, cp - cpTiny) + develop);
    }
}

} // namespace

BENCHMARK(BM_KodakTakeIn_Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KodakTakeIn_CpLibRaw)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
