// The drop page's image node: a full rebuild of its picture (a 1600 x 1067
// preview into a 600 x 400 node, cropped to fill and fitted, with and
// without a junk mask) against libvips in this process resizing the same
// crop of the same picture in memory (`vips_resize`, its default kernel, on
// one thread as ours), and a drag step (the plain copy of the fast path)
// against memcpy of the node's bytes. The ratios are printed at the end.

// Before Qt: GLib's headers use a word that Qt takes as a keyword.
#include "VipsPeer.h"

#include "dropview/TDropPreviewImage.h"

#include "chromakey/JunkMasks.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/Offscreen.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/TFile.h"
#include "graphics/QDOffscreen.h"

#include "BenchPeers.h"
#include "OffscreenBenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr short kWidth = 1600, kHeight = 1067;
constexpr short kNodeWidth = 600, kNodeHeight = 400;

using bench::Record;
using bench::Seconds;

GWorldPtr Picture()
{
    Rect bounds { 0, 0, kHeight, kWidth };
    GWorldPtr world = myNewGWorld(&bounds);
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm));
    const std::size_t rowBytes = std::size_t(GetPixRowBytes(pm));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = base + std::size_t(y) * rowBytes + std::size_t(x) * 4;
            p[0] = 255;
            p[1] = static_cast<unsigned char>(x * 255 / kWidth);
            p[2] = static_cast<unsigned char>(y * 255 / kHeight);
            p[3] = static_cast<unsigned char>((x ^ y) & 0xFF);
        }
    return world;
}

// Hands out copies of one picture.
class PictureHandler : public TVORLFileHandler {
public:
    GWorldPtr GetPreviewImage() override { return myDuplicateGWorld(fPicture); }
    GWorldPtr fPicture { Picture() };
};

struct Setup {
    bench::PeerFolder folder { "bench_dropnode" };
    PictureHandler handler;
    TImageFileObject* plain { nullptr };
    TImageFileObject* masked { nullptr };

    Setup()
    {
        setCurrentInputHandler(&handler);
        plain = Image("plain.jpg");
        masked = Image("masked.jpg");
        ArchivedObject entry = ArchivedObject::Array(true);
        entry.append(ArchivedObject::String("oval"));
        entry.append(ArchivedObject::String("{{200, 100}, {1200, 867}}"));
        ArchivedObject shapes = ArchivedObject::Array(true);
        shapes.append(entry);
        writeMaskShapeList(masked->GetFile()->GetFileSpec(), kJunkMaskResourceID, shapes, "Junk mask");
    }
    TImageFileObject* Image(const std::string& name)
    {
        const std::string path = folder.path + "/" + name;
        std::ofstream(path, std::ios::binary).put('\0');
        FSSpec fileSpec {};
        PathToFSSpec(path, &fileSpec);
        auto* file = new TFile();
        file->Specify(fileSpec);
        auto* image = new TImageFileObject();
        image->SetFile(file);
        handler.GetFileList()->Insert(image);
        return image;
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

std::unique_ptr<TDropPreviewImage> LoadedNode(short resizeMode, bool junkMask)
{
    Setup& setup = TheSetup();
    auto node = std::make_unique<TDropPreviewImage>();
    node->DoPostCreate(nullptr);
    node->SetFrame(CLongRect_AC(0, 0, kNodeWidth, kNodeHeight), false);
    node->SetResizeMode(resizeMode);
    node->LoadImage(junkMask ? setup.masked : setup.plain, false);
    return node;
}

// Times the node's rebuild of its drawing, round after round.
void TimePrepare(benchmark::State& state, TDropPreviewImage& node, const char* name)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        node.Prepare4Drawing(false);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Record(state, name, total);
}

void Rebuild(benchmark::State& state, const char* name)
{
    const short resizeMode = short(state.range(0));
    const bool junkMask = state.range(1) != 0;
    std::unique_ptr<TDropPreviewImage> node = LoadedNode(resizeMode, junkMask);
    TimePrepare(state, *node, name);
}

void BM_DropNodeRebuild(benchmark::State& state)
{
    static const char* const names[2][2] = { { "fit", "fit+mask" }, { "crop", "crop+mask" } };
    Rebuild(state, names[state.range(0) == 1][state.range(1) != 0]);
}

void BM_DropNodeDragStep(benchmark::State& state)
{
    std::unique_ptr<TDropPreviewImage> node = LoadedNode(1, true);
    node->fDragging = true;
    TimePrepare(state, *node, "drag");
}

void BM_DropNodeMemcpy(benchmark::State& state)
{
    const std::size_t bytes = std::size_t(kNodeWidth) * kNodeHeight * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes, 2);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Record(state, "memcpy", total);
}

// libvips resizing the crop a crop node shows (the whole width, the node's
// proportions, about the middle) of the same picture to the node's size,
// from memory to memory. The benchmark does not start the worker pool, so
// ours runs on the calling thread: libvips gets one thread too.
void BM_DropNodeVips(benchmark::State& state)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return;
    }
    vips_concurrency_set(1);
    PixMapHandle pm = GetGWorldPixMap(TheSetup().handler.fPicture);
    const std::size_t rowBytes = std::size_t(GetPixRowBytes(pm));
    if (rowBytes != std::size_t(kWidth) * 4) {
        state.SkipWithError("the picture's rows are padded");
        return;
    }
    VipsImage* picture = vips_image_new_from_memory(GetPixBaseAddr(pm), rowBytes * std::size_t(kHeight), kWidth,
                                                    kHeight, 4, VIPS_FORMAT_UCHAR);
    if (!picture) {
        state.SkipWithError("libvips failed");
        return;
    }
    const int cropHeight = kWidth * kNodeHeight / kNodeWidth;
    const double scale = double(kNodeWidth) / kWidth;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        VipsImage *crop = nullptr, *resized = nullptr;
        const bool made = vips_crop(picture, &crop, 0, (kHeight - cropHeight) / 2, kWidth, cropHeight, nullptr) == 0
            && vips_resize(crop, &resized, scale, nullptr) == 0;
        const bool resizedOk = bench::ComputeIntoMemory(made, resized);
        if (crop)
            g_object_unref(crop);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!resizedOk) {
            state.SkipWithError("libvips failed");
            g_object_unref(picture);
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    g_object_unref(picture);
    Record(state, "vips", total);
}

BENCHMARK(BM_DropNodeRebuild)
    ->ArgsProduct({ { 1, 2 }, { 0, 1 } })
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropNodeDragStep)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropNodeMemcpy)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropNodeVips)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunOffscreenBenchmarks(argc, argv);
    const auto& s = Seconds();
    if (s.count("vips") && s.at("vips") > 0)
        for (const char* name : { "crop", "crop+mask", "fit", "fit+mask" })
            if (s.count(name))
                std::printf("drop node rebuild (%s) / vips resize: %.2f (%.2f ms against %.2f ms)\n", name,
                            s.at(name) / s.at("vips"), s.at(name) * 1e3, s.at("vips") * 1e3);
    if (s.count("drag") && s.count("memcpy") && s.at("memcpy") > 0)
        std::printf("drop node drag step / memcpy: %.2f (%.3f ms against %.3f ms)\n", s.at("drag") / s.at("memcpy"),
                    s.at("drag") * 1e3, s.at("memcpy") * 1e3);
    return result;
}
