// Downloading from a tethered camera: 20 files of 8 MB from libgphoto2's
// "Directory Browse" camera through the camera interface, in parts of 512 KB
// written into files, against libgphoto2 in this process doing what
// `gphoto2 --get-all-files` does with the same camera: the camera opened,
// its files listed, each got whole into a file of the target folder, the
// camera closed (target: at most 1.3x its time). Both sides load the
// drivers' list once per run and have one untimed round first.
#include "devices/CameraDevice.h"
#include "devices/GPhotoCamera.h"

#include "BenchPeers.h"
#include "GPhotoPeer.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 20;
constexpr std::size_t kFileSize = 8u << 20;
constexpr std::uint64_t kPart = 512u << 10;

void WriteFile(const std::string& path, std::size_t size, unsigned seed)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 31 + (i >> 12) + seed);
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

struct CameraFolder {
    bench::PeerFolder camera { "camera-download" };
    bench::PeerFolder target { "camera-target" };
    CameraFolder()
    {
        for (int i = 1; i <= kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/IMG_%04d.JPG", i);
            WriteFile(camera.path + name, kFileSize, static_cast<unsigned>(i));
        }
    }
    void EmptyTarget() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(target.path))
            std::filesystem::remove(entry.path());
    }
};

// Opens the camera, lists it and downloads every file; the bytes written.
std::uint64_t DownloadAll(const std::string& target)
{
    std::shared_ptr<CameraDevice> device = GPhotoCameraDevice();
    const std::vector<CameraDeviceInfo> cameras = device->Cameras(kCanonVendorID);
    if (cameras.empty())
        return 0;
    int error = 0;
    auto session = device->OpenSession(cameras[0], {}, error);
    if (!session)
        return 0;
    std::vector<CameraDeviceFile> files;
    if (session->ListFiles(files) != kCameraOK)
        return 0;
    std::vector<char> buffer(kPart);
    std::uint64_t written = 0;
    for (const CameraDeviceFile& file : files) {
        const int fd = ::open((target + "/" + file.name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return 0;
        for (std::uint64_t offset = 0;;) {
            std::uint64_t count = kPart;
            if (session->ReadFile(file, offset, buffer.data(), count) != kCameraOK) {
                ::close(fd);
                return 0;
            }
            if (!count)
                break;
            if (::write(fd, buffer.data(), count) != static_cast<ssize_t>(count)) {
                ::close(fd);
                return 0;
            }
            offset += count;
            written += count;
        }
        ::close(fd);
    }
    return written;
}

void BM_Download20Files_Ours(benchmark::State& state)
{
    CameraFolder folders;
    ForgetGPhotoDirectoryCamerasForTesting();
    AddGPhotoDirectoryCameraForTesting(folders.camera.path);
    DownloadAll(folders.target.path); // the drivers are loaded once per run
    for (auto _ : state) {
        state.PauseTiming();
        folders.EmptyTarget();
        state.ResumeTiming();
        if (DownloadAll(folders.target.path) != kFiles * kFileSize) {
            state.SkipWithError("not every file was downloaded");
            break;
        }
    }
    ForgetGPhotoDirectoryCamerasForTesting();
}

void BM_Download20Files_GPhoto2(benchmark::State& state)
{
    CameraFolder folders;
    const bench::GPhotoDrivers drivers;
    auto downloadAll = [&] {
        bench::DirectoryBrowseCamera camera(drivers, folders.camera.path);
        return camera.DownloadAll(folders.target.path);
    };
    if (!drivers.Loaded() || downloadAll() != kFiles * kFileSize) {
        state.SkipWithError("libgphoto2 did not download every file");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        folders.EmptyTarget();
        state.ResumeTiming();
        if (downloadAll() != kFiles * kFileSize) {
            state.SkipWithError("libgphoto2 did not download every file");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_Download20Files_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Download20Files_GPhoto2)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
