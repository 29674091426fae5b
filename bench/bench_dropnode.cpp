// The drop page's image node: a full rebuild of its picture (a 1600 x 1067
// preview into a 600 x 400 node, cropped to fill and fitted, with and
// without a junk mask) against libvips resizing the same crop (`vips
// resize`, its start-up measured on a 16 x 16 image and subtracted), and a
// drag step (the plain copy of the fast path) against memcpy of the node's
// bytes. The ratios are printed at the end.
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

#include <algorithm>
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
// proportions) to the node's size, less its start-up on a 16 x 16 image.
void BM_DropNodeVips(benchmark::State& state)
{
    Setup& setup = TheSetup();
    const std::string dir = setup.folder.path;
    const std::string raw = dir + "/crop.raw", tinyRaw = dir + "/tiny.raw";
    const int cropHeight = kWidth * kNodeHeight / kNodeWidth;
    std::ofstream(raw, std::ios::binary)
        .write(std::string(std::size_t(kWidth) * std::size_t(cropHeight) * 4, '\x7f').data(),
               std::streamsize(std::size_t(kWidth) * std::size_t(cropHeight) * 4));
    std::ofstream(tinyRaw, std::ios::binary).write(std::string(16 * 16 * 4, '\x7f').data(), 16 * 16 * 4);
    if (bench::RunTimed({ "vips", "rawload", raw, dir + "/crop.v", std::to_string(kWidth), std::to_string(cropHeight), "4" }) < 0
        || bench::RunTimed({ "vips", "rawload", tinyRaw, dir + "/tiny.v", "16", "16", "4" }) < 0) {
        state.SkipWithError("vips is not installed");
        return;
    }
    const std::string scale = std::to_string(double(kNodeWidth) / kWidth);
    double total = 0;
    for (auto _ : state) {
        const double base = bench::RunTimed({ "vips", "resize", dir + "/tiny.v", dir + "/out.v", scale });
        const double work = bench::RunTimed({ "vips", "resize", dir + "/crop.v", dir + "/out.v", scale });
        if (base < 0 || work < 0) {
            state.SkipWithError("vips failed");
            return;
        }
        const double seconds = std::max(work - base, 1e-6);
        state.SetIterationTime(seconds);
        total += seconds;
    }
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
