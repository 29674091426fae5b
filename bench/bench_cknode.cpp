// The keyed image node of a chroma-key page: the full rebuild of its picture
// (the snapshot of the page beneath, the keying pass and the composite) of a
// 600 x 400 node and of an 1800 x 1200 one, each showing a green screen with
// a red disc at its own size over a page of a blue gradient, and the
// snapshot alone (its share of the rebuild is printed).
//
// The peer is FFmpeg keying the same foreground over the same background in
// this process through libavfilter (bench/AvKeyingPeer.h): `chromakey` and
// `overlay` on one filter thread (the node keys on one thread), the two
// ARGB frames converted to yuva444p and the composite back to ARGB on its
// side as the node converts to its maps and back on ours. Both are timed
// frame by frame, in the same process with large blocks kept for reuse. The
// ratios (ours / FFmpeg's) are printed at the end.
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "dropview/TOverlayView.h"

#include "chromakey/ShellKeyMgr.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/Offscreen.h"
#include "keyer/KeyCoef.h"
#include "keyer/RowKeyers.h"
#include "keyer/ShellEdits.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/TFile.h"
#include "graphics/QDOffscreen.h"

#include "AvKeyingPeer.h"
#include "BenchPeers.h"
#include "OffscreenBenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Record;
using bench::Seconds;

// A, R, G, B bytes, rows packed.
using Bytes = std::vector<unsigned char>;

Bytes GreenScreenBytes(int width, int height)
{
    Bytes bytes(std::size_t(width) * std::size_t(height) * 4);
    const int radius = height / 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &bytes[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            const int dx = x - width / 2, dy = y - height / 2;
            const bool disc = dx * dx + dy * dy <= radius * radius;
            p[0] = 255;
            p[1] = disc ? 255 : 0;
            p[2] = disc ? 0 : 255;
            p[3] = 0;
        }
    return bytes;
}

Bytes GradientBytes(int width, int height)
{
    Bytes bytes(std::size_t(width) * std::size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &bytes[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
            p[0] = 255;
            p[1] = 0;
            p[2] = static_cast<unsigned char>(x * 64 / width);
            p[3] = static_cast<unsigned char>(96 + x * 159 / width);
        }
    return bytes;
}

GWorldPtr WorldOf(const Bytes& bytes, int width, int height)
{
    Rect bounds { 0, 0, short(height), short(width) };
    GWorldPtr world = myNewGWorld(&bounds);
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm));
    const std::size_t rowBytes = std::size_t(GetPixRowBytes(pm));
    for (int y = 0; y < height; ++y)
        std::copy_n(&bytes[std::size_t(y) * std::size_t(width) * 4], std::size_t(width) * 4, base + std::size_t(y) * rowBytes);
    return world;
}

fixcoef GreenKey()
{
    gen_axtable();
    fixcoef record {};
    initialize_data(&record);
    const pixeli backing { 0, uint16_t(255 << 8), 0, 0 };
    setcentercolor(&backing, &record);
    makesphereshape(6000, 0, &record);
    makesphereshape(14000, 1, &record);
    makesphereshape(26000, 2, &record);
    record.flag = kKeyFlagFloat | kKeyFlagNoReplacement;
    return record;
}

// Hands out copies of the green screen of the node's size.
class GreenScreenHandler : public TVORLFileHandler {
public:
    GWorldPtr GetPreviewImage() override { return fPicture ? myDuplicateGWorld(fPicture) : nullptr; }
    GWorldPtr fPicture { nullptr };
};

// A page of the node's size: the gradient as its background view, then the
// keyed node over it.
struct KeyedPage {
    bench::PeerFolder folder { "bench_cknode" };
    GreenScreenHandler handler;
    std::unique_ptr<TDropView> page { std::make_unique<TDropView>() };
    TDropPreviewImage* node { nullptr }; // a sub-view of the page

    KeyedPage(int width, int height)
    {
        setCurrentInputHandler(&handler);
        handler.fPicture = WorldOf(GreenScreenBytes(width, height), width, height);
        page->DoPostCreate(nullptr);
        page->SetFrame(CLongRect_AC(0, 0, width, height), false);
        auto* background = new TOverlayView;
        background->SetIdentifier(kTextViewID);
        page->AddSubView(background);
        background->SetFrame(CLongRect_AC(0, 0, width, height), false);
        // The very frame FFmpeg gets as its background.
        background->SetOffscreen(WorldOf(GradientBytes(width, height), width, height), kOverlayStretchMode);
        node = new TDropPreviewImage;
        node->SetIdentifier(kDropNodeViewID);
        page->AddSubView(node);
        node->DoPostCreate(nullptr);
        node->SetFrame(CLongRect_AC(0, 0, width, height), false);
        node->SetResizeMode(1);
        node->SetDoComposite(true);
        node->GetChromaKeyMgr()->SetParameters(GreenKey());
        const std::string path = folder.path + "/green.jpg";
        std::ofstream(path, std::ios::binary).put('\0');
        FSSpec fileSpec {};
        PathToFSSpec(path, &fileSpec);
        auto* file = new TFile();
        file->Specify(fileSpec);
        auto* image = new TImageFileObject();
        image->SetFile(file);
        handler.GetFileList()->Insert(image);
        node->LoadImage(image, false);
    }
    ~KeyedPage()
    {
        // The node lets go of its image before the list frees it.
        page.reset();
        myDisposeGWorld(handler.fPicture, false);
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
    }
};

// Whether a composite (ARGB, rows `rowBytes` apart) is the keyed one: the
// red disc in the middle, the blue page beneath (no green) in a corner.
bool Keyed(const unsigned char* base, std::size_t rowBytes, int width, int height)
{
    const auto pixel = [&](int x, int y) { return base + std::size_t(y) * rowBytes + std::size_t(x) * 4; };
    const unsigned char* middle = pixel(width / 2, height / 2);
    const unsigned char* corner = pixel(4, 4);
    return middle[1] > 200 && middle[2] < 60 && middle[3] < 60 && corner[2] < 60 && corner[3] > 80;
}

bool Keyed(const TDropPreviewImage& node, int width, int height)
{
    GWorldPtr composite = node.GetCompositeOffscreen();
    if (!composite)
        return false;
    PixMapHandle pm = GetGWorldPixMap(composite);
    return Keyed(reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pm)), std::size_t(GetPixRowBytes(pm)), width,
        height);
}

std::string Name(const char* what, int width) { return std::string(what) + "@" + std::to_string(width); }

void BM_KeyedNode_Ours(benchmark::State& state)
{
    const int width = int(state.range(0)), height = width * 2 / 3;
    KeyedPage setup(width, height);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        setup.node->fOverlayReady = false;
        setup.node->Prepare4Drawing(false);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (!Keyed(*setup.node, width, height)) {
        state.SkipWithError("the node was not keyed");
        return;
    }
    Record(state, Name("rebuild", width).c_str(), total);
}

void BM_KeyedNodeSnapshot(benchmark::State& state)
{
    const int width = int(state.range(0)), height = width * 2 / 3;
    KeyedPage setup(width, height);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        setup.node->NewPrepareOverlayOffscreen();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Record(state, Name("snapshot", width).c_str(), total);
}

// ---- FFmpeg ------------------------------------------------------------------------------------------------

// The node's key as FFmpeg's chromakey options: the pure green backing.
const char* const kPeerKey = "color=0x00FF00:similarity=0.12:blend=0.08";

void BM_KeyedNode_FFmpeg(benchmark::State& state)
{
    const int width = int(state.range(0)), height = width * 2 / 3;
    const Bytes fg = GreenScreenBytes(width, height), bg = GradientBytes(width, height);
    Bytes out(fg.size());
    bench::AvKeyingPeer peer(width, height, kPeerKey, 1);
    if (!peer.ok()) {
        state.SkipWithError(("libavfilter: " + peer.error()).c_str());
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool keyed = peer.key(fg.data(), bg.data(), out.data());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!keyed) {
            state.SkipWithError(("libavfilter: " + peer.error()).c_str());
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (!Keyed(out.data(), std::size_t(width) * 4, width, height)) {
        state.SkipWithError("FFmpeg did not key the node");
        return;
    }
    state.SetLabel("libavfilter, one thread");
    Record(state, Name("ffmpeg", width).c_str(), total);
}

BENCHMARK(BM_KeyedNode_Ours)->Arg(600)->Arg(1800)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyedNodeSnapshot)->Arg(600)->Arg(1800)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyedNode_FFmpeg)->Arg(600)->Arg(1800)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunOffscreenBenchmarks(argc, argv);
    const auto& s = Seconds();
    for (int width : { 600, 1800 }) {
        const std::string rebuild = Name("rebuild", width), snapshot = Name("snapshot", width),
                          ffmpeg = Name("ffmpeg", width);
        if (s.count(rebuild) && s.count(ffmpeg) && s.at(ffmpeg) > 0)
            std::printf("keyed node rebuild %d x %d / libavfilter chromakey+overlay (1 thread): %.2f (%.2f ms against %.2f ms)\n",
                        width, width * 2 / 3, s.at(rebuild) / s.at(ffmpeg), s.at(rebuild) * 1e3, s.at(ffmpeg) * 1e3);
        if (s.count(rebuild) && s.count(snapshot) && s.at(rebuild) > 0)
            std::printf("  snapshot share of the rebuild: %.2f\n", s.at(snapshot) / s.at(rebuild));
    }
    return result;
}
