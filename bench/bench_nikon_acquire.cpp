// Tethered Nikon shooting: 20 files of 8 MB saved into the sitting from
// libgphoto2's "Directory Browse" camera through the built-in camera module
// (the Nikon input handler's polls: acquisition in blocks, IssueAcquire and
// writeImageDataToFile), against libgphoto2 in this process doing what
// `gphoto2 --get-all-files` does with a camera on the same files: every file
// listed and got whole into a file of the target folder (target: at most
// 1.5x its time). Both sides open their camera once, before the timing. The
// files are put on ours' "body" and seen as waiting pictures outside the
// timing.
//
// The peer neither flushes its files nor deletes the camera's copies. Ours
// is timed to the same end: the 20 polls that each write a picture whole
// into the sitting folder and list it. What ours does beyond the peer, the
// poll after them that finds nothing waiting (the pictures' flush, files
// then the folder, and only then the deletion of their copies on the body),
// is not timed in BM_Acquire20Files_Ours; BM_Acquire20Files_OursFlushed
// times it too.
#include "capture/nikon/NikonModuleControl.h"
#include "capture/nikon/TNikonCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/StartSittingPrefs.h"

#include "devices/CameraDevice.h"
#include "devices/GPhotoCamera.h"
#include "devices/nikon/NikonCameraModule.h"
#include "files/DirectoryIDs.h"
#include "system/Bundle.h"

#include "BenchPeers.h"
#include "GPhotoPeer.h"
#include "OffscreenBenchMain.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFiles = 20;
constexpr std::size_t kFileSize = 8u << 20;

void WriteFile(const std::string& path, std::size_t size, unsigned seed)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 31 + (i >> 12) + seed);
    bytes[0] = 0xFF;
    bytes[1] = 0xD8;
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

void PutPictures(const std::string& folder)
{
    for (int i = 1; i <= kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/DSC_%04d.JPG", i);
        WriteFile(folder + name, kFileSize, static_cast<unsigned>(i));
    }
}

// The pictures put on the body are on its disk before the timing starts, as
// a camera's are: their flush is not left to fall into the acquisition.
void FlushPictures(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::size_t CountFiles(const std::string& folder)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string()[0] != '.')
            ++count;
    return count;
}

void Empty(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(entry.path());
}

std::size_t CountAllFiles(const std::string& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

// Polls until the body lists `count` waiting pictures; false after 30 s.
bool WaitForPictures(TNikonCameraHandler& handler, UInt32 count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        handler.Check4NewFilesOnly();
        if (pRefSrc && pRefSrc->ulChildCount >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// `timeFlush`: the poll that flushes the pictures and deletes them from the
// body is timed as well.
void AcquireOurs(benchmark::State& state, bool timeFlush)
{
    bench::PeerFolder body { "nikon-body" };
    bench::PeerFolder sitting { "nikon-sitting" };
    SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
    RegisterNikonCameraModule();
    ForgetGPhotoDirectoryCamerasForTesting();
    AddGPhotoDirectoryCameraForTesting(body.path);
    setMyInputPrefToFactoryDefaults(getMyInputPrefs());
    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    getMyInputPrefs()->input = 17;
    getBaseNamePrefPtr()->type = 0;
    FSSpec folder {};
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(sitting.path, &vRefNum, &dirID);
    folder.vRefNum = vRefNum;
    folder.parID = dirID;
    {
        TNikonCameraHandler handler;
        handler.SetStartSittingFSSpec(folder);
        handler.SetStartSitting(true);
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        if (handler.FindCamera() != 0) {
            state.SkipWithError("the Directory Browse camera was not found");
        } else {
            for (auto _ : state) {
                state.PauseTiming();
                handler.ClearFileList();
                Empty(sitting.path);
                PutPictures(body.path);
                FlushPictures(body.path);
                const bool waiting = WaitForPictures(handler, kFiles);
                state.ResumeTiming();
                if (!waiting) {
                    state.SkipWithError("the pictures were not seen on the body");
                    break;
                }
                for (int i = 0; i < kFiles; ++i)
                    handler.Check4NewFiles();
                if (!timeFlush)
                    state.PauseTiming();
                const bool saved = CountFiles(sitting.path) == std::size_t(kFiles);
                // Nothing waits now: this poll flushes the pictures and only
                // then deletes them from the body.
                handler.Check4NewFiles();
                if (!timeFlush)
                    state.ResumeTiming();
                if (!saved) {
                    state.SkipWithError("not every picture was saved");
                    break;
                }
                if (CountAllFiles(body.path) != 0) {
                    state.SkipWithError("the pictures were not deleted from the body after their flush");
                    break;
                }
            }
        }
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
    }
    ForgetGPhotoDirectoryCamerasForTesting();
}

void BM_Acquire20Files_Ours(benchmark::State& state)
{
    AcquireOurs(state, false);
}

void BM_Acquire20Files_OursFlushed(benchmark::State& state)
{
    AcquireOurs(state, true);
}

void BM_Acquire20Files_GPhoto2(benchmark::State& state)
{
    bench::PeerFolder body { "nikon-body-gphoto2" };
    bench::PeerFolder target { "nikon-target" };
    PutPictures(body.path);
    FlushPictures(body.path);
    const bench::GPhotoDrivers drivers;
    bench::DirectoryBrowseCamera camera(drivers, body.path);
    if (!camera.IsOpen()) {
        state.SkipWithError("libgphoto2 did not open the Directory Browse camera");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Empty(target.path);
        state.ResumeTiming();
        if (camera.DownloadAll(target.path) != kFiles * kFileSize) {
            state.SkipWithError("libgphoto2 did not download every file");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_Acquire20Files_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Acquire20Files_OursFlushed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Acquire20Files_GPhoto2)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
