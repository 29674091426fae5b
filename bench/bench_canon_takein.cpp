// Tethered Canon shooting: shutter to listed image for one 25 MB picture
// from the simulated body (the Canon input handler's download in 512 KB
// requests into the scratch folder, then the poll's verified copy into the
// sitting and the listing), against `cp` of the same file followed by
// `sync` in the same run (target: at most 2x its time).
#include "capture/canon/TMyCanonCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"

#include "devices/CameraDevice.h"
#include "devices/SimulatedCamera.h"
#include "files/DirectoryIDs.h"

#include "BenchPeers.h"
#include "OffscreenBenchMain.h"

#include <QCoreApplication>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kPictureSize = 25u << 20;

// Fills the whole picture in memory before writing it, so the file has exactly 25 << 20 =
// 26,214,400 bytes.
void WritePicture(const std::string& path)
{
    std::vector<unsigned char> bytes(kPictureSize);
    // i * 31 repeats every 256 bytes, so alone it would make all 4096-byte blocks alike; i >> 12
    // adds one more per block. Byte 2 is 62, while byte 4098 is 63.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 31 + (i >> 12));
    // FF D8 is the JPEG start-of-image marker; what follows is only the pattern, not decodable
    // image data.
    bytes[0] = 0xFF;
    bytes[1] = 0xD8;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// parID receives the ID of the folder itself, not of its parent, and the name stays empty.
FSSpec FolderOf(const std::string& path)
{
    FSSpec folder {};
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(path, &vRefNum, &dirID);
    folder.vRefNum = vRefNum;
    folder.parID = dirID;
    return folder;
}

// Removes what the folder holds but keeps the folder, so an FSSpec made from it earlier still
// refers to it.
void Empty(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(entry.path());
}

void BM_TakeIn25MB_Canon(benchmark::State& state)
{
    bench::PeerFolder body { "canon-body" };
    bench::PeerFolder misc { "canon-misc" };
    bench::PeerFolder sitting { "canon-sitting" };
    WritePicture(body.path + "/a.JPG");
    std::ofstream(body.path + "/camera.json") << R"({ "model": "Canon EOS 5D Mark II", "vendor": "Canon" })";
    auto camera = std::make_shared<SimulatedCameraDevice>(body.path);
    camera->SetShutterDelayTicks(0);
    SetCameraDeviceForTesting(camera);
    setMyInputPrefToFactoryDefaults(getMyInputPrefs());
    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    getMyInputPrefs()->input = 18;
    getBaseNamePrefPtr()->type = 0;
    const FSSpec savedMisc = gMiscellaneousFolder;
    gMiscellaneousFolder = FolderOf(misc.path);
    {
        // This scope destroys the handler while the scratch folder and the simulated camera are
        // still in place; both are reset only after it.
        TMyCanonCameraHandler handler;
        handler.SetStartSittingFSSpec(FolderOf(sitting.path));
        handler.SetStartSitting(true);
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        if (handler.FindCamera() != 0) {
            state.SkipWithError("the simulated Canon body was not found");
        } else {
            for (auto _ : state) {
                state.PauseTiming();
                // The list must be empty before each shot: the wait below ends at the first listed
                // image, so a leftover would end it at once.
                handler.ClearFileList();
                Empty(sitting.path);
                state.ResumeTiming();
                handler.GrabImage();
                // Gives up after 60 seconds, so a lost picture ends in an error instead of a hang.
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (handler.GetFileList()->GetSize() == 0 && std::chrono::steady_clock::now() < end) {
                    // Download and poll share this thread: pending events are handled for up to
                    // about 5 ms, then the handler looks for new files.
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                    handler.Check4NewFiles();
                }
                // Zero means the deadline passed; more than one means that a single shot was
                // listed repeatedly.
                if (handler.GetFileList()->GetSize() != 1) {
                    state.SkipWithError("the picture was not taken into the sitting");
                    break;
                }
            }
        }
        handler.ClearFileList();
        // The handler lives on the stack, so the global pointers to it are cleared before it goes
        // away.
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
    }
    gMiscellaneousFolder = savedMisc;
    SetCameraDeviceForTesting(nullptr);
}

void BM_TakeIn25MB_CpAndSync(benchmark::State& state)
{
    bench::PeerFolder source { "canon-cp-source" };
    bench::PeerFolder target { "canon-cp-target" };
    WritePicture(source.path + "/a.JPG");
    for (auto _ : state) {
        state.PauseTiming();
        // Makes cp create a new file in every round rather than overwrite the last one.
        Empty(target.path);
        state.ResumeTiming();
        // A negative result means failure, and sync is skipped when cp fails.
        if (bench::RunTimed({ "cp", source.path + "/a.JPG", target.path + "/a.JPG" }) < 0
            || bench::RunTimed({ "sync" }) < 0) {
            state.SkipWithError("cp or sync failed");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_TakeIn25MB_Canon)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TakeIn25MB_CpAndSync)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
