// One keying pass on a 6000 x 4000 green-screen frame, as the key manager
// runs it: the 32-bit world to a 16-bit map (byte x 256), keycoef_begin,
// doKeyProc with the float keyer without replacement (keyproc_1_1_0, three
// sphere shells), doDefocusMask at radius 5, doComposite over a background,
// the map back to a world (the high byte), keycoef_finish. Measured with and
// without the two map conversions; each step's share of the pass is a
// counter. The frame is the keying tests' (tests/support/GreenScreenFrame.h).
//
// Also timed on the same frame: selecting the backing with the modifier held,
// as the key manager does it: shellkey_select_bg on the backing colour, then
// select_fg_histogram over the whole frame (its edit lists thinned to 10,000
// colours, so the histogram passes dominate).
//
// Through the key manager itself (TShellKeyMgr2): Initialize + DisplayImage
// at 6000 x 4000, the re-key after a click (SetReshaped(1), DisplayImage) at
// 6000 x 4000 and at a drop node's 1500 x 1000, each as a ratio to FFmpeg on
// the same frames (vs_ffmpeg_1thread, vs_ffmpeg) with the conversions' share;
// print keying (doNewChromaKeying2) of an 8 x 10 inch box at 300 dpi with a
// junk and an exclusion mask, with the peak memory of a fresh process against
// FFmpeg's in a process of its own; and the matte's quality against the frame's known alpha
// beside FFmpeg's best setting.
//
// The first key of a picture, as the drop page and the preview's chroma-key
// mode show it: a new key manager, Initialize, the key, DisplayImage, from
// memory handed back to the system first (as after pictures of other
// sizes), against FFmpeg's first frame of the same picture (its graph and
// scalers made anew, automatic threads), at 24 MP in this process and at
// 60 MP in a freshly started process of this benchmark each, with that
// process's peak memory, its three 32-bit pictures (or FFmpeg's two inputs
// and its output) included.
//
// What the operator waits for after releasing a drag in the chroma-key view:
// the manager's rectangle edit (Reshape over 400 x 300, thinned to 7,676
// single-sample edits, and over 256 x 128, the largest rectangle sampled
// whole: 257 x 129 edits) followed by the re-key of a 1500 x 1000 node, as a
// ratio to FFmpeg keying that node in the same run; the edit's share is a
// counter.
//
// The peer is FFmpeg keying the same frames in this process through
// libavfilter (bench/AvKeyingPeer.h): `chromakey` and `overlay` on the same
// background, the ARGB frames converted to yuva444p and the result back to
// ARGB on its side as our map conversions are on ours, one frame at a time
// after one untimed frame. Once with one thread on each side, once with
// FFmpeg's automatic thread count against our pass in bands over the worker
// pool (arguments: conversions, one thread).
#include "keyer/Composite.h"
#include "keyer/KeyBands.h"
#include "keyer/Histogram.h"
#include "keyer/KeyCoef.h"
#include "keyer/KeyPass.h"
#include "keyer/MatteFilters.h"
#include "keyer/RowKeyers.h"
#include "keyer/ShellEdits.h"

#include "chromakey/JunkMasks.h"
#include "chromakey/KeyReshaping.h"
#include "chromakey/PrintKeying.h"
#include "chromakey/ShellKeyMgr.h"
#include "imaging/Offscreen.h"
#include "imaging/WorkerPool.h"

#include "base/CLocaleText.h"
#include "base/CStr255_AC.h"
#include "base/MacMemory.h"
#include "files/Files.h"
#include "files/Resources.h"
#include "graphics/QDOffscreen.h"
#include "system/KeyedArchive.h"

#include "AvKeyingPeer.h"
#include "BenchPeers.h"
#include "OffscreenBenchMain.h"
#include "support/GreenScreenFrame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr std::size_t kPixels = std::size_t(kWidth) * kHeight;
constexpr int kPeerFrames = 3;
// The backing colour of the synthetic studio (8-bit R, G, B).
constexpr int kBackR = greenscreen::kBackR, kBackG = greenscreen::kBackG, kBackB = greenscreen::kBackB;

// 32-bit worlds: A, R, G, B bytes per pixel, rows packed.
using World = std::vector<unsigned char>;

// The keying tests' frame (tests/support/GreenScreenFrame.h): a subject
// before a ramped, noisy green backing, its alpha the known matte. The
// photograph handed to the keyers is opaque.
World Opaque(World w)
{
    for (std::size_t i = 0; i < w.size(); i += 4)
        w[i] = 255;
    return w;
}

World GreenScreenFrame() { return Opaque(greenscreen::MakeFrame(kWidth, kHeight).argb); }

World Background() { return greenscreen::MakeBackground(kWidth, kHeight); }

// The world's pixels as 16-bit values (byte x 256), A as the map's a.
// In bands of rows as the key manager converts.
void WorldToMap(const World& w, std::vector<pixeli>& map)
{
    runKeyBands(long(kHeight), [&](long first, long last) {
        const unsigned char* p = w.data() + std::size_t(first) * kWidth * 4;
        for (std::size_t i = std::size_t(first) * kWidth; i < std::size_t(last) * kWidth; ++i, p += 4)
            map[i] = pixeli { uint16_t(p[1] << 8), uint16_t(p[2] << 8), uint16_t(p[3] << 8), uint16_t(p[0] << 8) };
    });
}

// The map's high bytes back into the world.
void MapToWorld(const std::vector<pixeli>& map, World& w)
{
    runKeyBands(long(kHeight), [&](long first, long last) {
        unsigned char* p = w.data() + std::size_t(first) * kWidth * 4;
        for (std::size_t i = std::size_t(first) * kWidth; i < std::size_t(last) * kWidth; ++i, p += 4) {
            p[0] = static_cast<unsigned char>(map[i].a >> 8);
            p[1] = static_cast<unsigned char>(map[i].r >> 8);
            p[2] = static_cast<unsigned char>(map[i].g >> 8);
            p[3] = static_cast<unsigned char>(map[i].b >> 8);
        }
    });
}

// The keying pass on one thread for a scope (the worker pool's bands
// otherwise, the pool started first).
class KeyingThreads {
public:
    explicit KeyingThreads(bool oneThread)
    {
        MPJobs_Init();
        if (oneThread) {
            fPool = SetKeyBandScheduler(KeyBandScheduler {});
            fRestore = true;
        }
    }
    ~KeyingThreads()
    {
        if (fRestore)
            SetKeyBandScheduler(fPool);
    }
    KeyingThreads(const KeyingThreads&) = delete;
    KeyingThreads& operator=(const KeyingThreads&) = delete;

private:
    KeyBandScheduler fPool {};
    bool fRestore { false };
};

struct Frames {
    World fg = GreenScreenFrame();
    World bg = Background();
};

const Frames& TheFrames()
{
    static Frames frames;
    return frames;
}

fixcoef GreenKey()
{
    gen_axtable();
    fixcoef record {};
    initialize_data(&record);
    const pixeli backing { uint16_t(kBackR << 8), uint16_t(kBackG << 8), uint16_t(kBackB << 8), 0 };
    setcentercolor(&backing, &record);
    makesphereshape(6000, 0, &record);
    makesphereshape(14000, 1, &record);
    makesphereshape(26000, 2, &record);
    record.flag = kKeyFlagFloat | kKeyFlagNoReplacement;
    return record;
}

// One pass; `conversions` adds the world-to-map and map-to-world steps;
// `oneThread` keys on the calling thread alone.
void BM_Keying_Ours(benchmark::State& state)
{
    const bool conversions = state.range(0) != 0;
    const bool oneThread = state.range(1) != 0;
    const KeyingThreads threads(oneThread);
    const Frames& frames = TheFrames();
    std::vector<pixeli> fg(kPixels), bg(kPixels), keyed(kPixels), composite(kPixels), matte(kPixels);
    World out(kPixels * 4);
    WorldToMap(frames.fg, fg);
    WorldToMap(frames.bg, bg);
    const fixcoef key = GreenKey();
    const keymargins margins { 0, 0, 0, 0 };

    enum { kToMap, kBegin, kKeyProc, kDefocus, kComposite, kToWorld, kFinish, kSteps };
    static const char* const names[kSteps] = { "toMap", "begin", "keyProc", "defocus", "composite", "toWorld", "finish" };
    std::array<double, kSteps> seconds {};
    using Clock = std::chrono::steady_clock;
    bool failed = false;
    for (auto _ : state) {
        fixcoef record = key;
        auto t = Clock::now();
        auto lap = [&](int step) {
            const auto now = Clock::now();
            seconds[step] += std::chrono::duration<double>(now - t).count();
            t = now;
        };
        if (conversions) {
            WorldToMap(frames.fg, fg);
            WorldToMap(frames.bg, bg);
            lap(kToMap);
        }
        failed |= keycoef_begin(&record) != 1;
        lap(kBegin);
        doKeyProc(fg.data(), keyed.data(), bg.data(), nullptr, kWidth, kHeight, &record, &margins);
        lap(kKeyProc);
        doDefocusMask(keyed.data(), kWidth, kHeight, 5, 0, 0.0f);
        lap(kDefocus);
        failed |= doComposite(keyed.data(), bg.data(), composite.data(), matte.data(), kWidth, kHeight) == 0;
        lap(kComposite);
        if (conversions) {
            MapToWorld(composite, out);
            lap(kToWorld);
        }
        keycoef_finish(&record);
        lap(kFinish);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (failed) {
        state.SkipWithError("the keying pass failed");
        return;
    }
    double total = 0;
    for (double s : seconds)
        total += s;
    for (int step = 0; step < kSteps; ++step)
        if (conversions || (step != kToMap && step != kToWorld))
            state.counters[std::string(names[step]) + "_share"] = total > 0 ? seconds[step] / total : 0.0;
    state.SetLabel(std::string(conversions ? "with map conversions" : "without map conversions")
        + (oneThread ? ", one thread" : ", worker pool"));
}

// Selecting the backing with the modifier held: fresh shells around the
// backing colour, then the foreground found from the frame's histogram.
void BM_SelectBacking(benchmark::State& state)
{
    const Frames& frames = TheFrames();
    std::vector<pixeli> fg(kPixels);
    WorldToMap(frames.fg, fg);
    const fixcoef key = GreenKey();
    const pixeli backing { uint16_t(kBackR << 8), uint16_t(kBackG << 8), uint16_t(kBackB << 8), 0 };

    using Clock = std::chrono::steady_clock;
    double selectSeconds = 0;
    double histogramSeconds = 0;
    int used = 0;
    for (auto _ : state) {
        fixcoef record = key;
        const auto start = Clock::now();
        shellkey_select_bg(&backing, &record);
        const auto selected = Clock::now();
        used += select_fg_histogram(fg.data(), kWidth, kHeight, &record, false);
        const auto done = Clock::now();
        selectSeconds += std::chrono::duration<double>(selected - start).count();
        histogramSeconds += std::chrono::duration<double>(done - selected).count();
        benchmark::DoNotOptimize(record);
    }
    if (used == 0) {
        state.SkipWithError("no foreground was found in the frame");
        return;
    }
    const double total = selectSeconds + histogramSeconds;
    state.counters["select_bg_share"] = total > 0 ? selectSeconds / total : 0.0;
    state.counters["histogram_share"] = total > 0 ? histogramSeconds / total : 0.0;
    state.SetLabel("backing selection with the modifier held");
}

// Registered beside the keying pass so that its figure is paired with the
// same FFmpeg runs.
benchmark::internal::Benchmark* const kSelectBacking = benchmark::RegisterBenchmark("BM_Keying_Ours/selectBacking",
    BM_SelectBacking)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- Peer ---------------------------------------------------------------------

std::string TempDir()
{
    static bench::PeerFolder folder("bench_keying");
    return folder.path;
}

std::string SizeOf(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

bool WriteRaw(const World& w, const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(w.data()), std::streamsize(w.size()));
    return bool(out);
}

std::string BackingColour()
{
    char color[16];
    std::snprintf(color, sizeof color, "0x%02X%02X%02X", kBackR, kBackG, kBackB);
    return color;
}

const std::string kPeerKey = "color=" + BackingColour() + ":similarity=0.12:blend=0.08";

// FFmpeg's seconds for one frame (the median of `frames` after one untimed
// frame); negative when libavfilter failed or keyed nothing of the frame.
double PeerSecondsPerFrame(const World& fg, const World& bg, int width, int height, bool oneThread,
    int frames = kPeerFrames)
{
    bench::AvKeyingPeer peer(width, height, kPeerKey, oneThread ? 1 : 0);
    World out(std::size_t(width) * std::size_t(height) * 4);
    if (!peer.key(fg.data(), bg.data(), out.data()) || !peer.KeysSomething(fg.data()))
        return -1;
    std::vector<double> seconds;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!peer.key(fg.data(), bg.data(), out.data()))
            return -1;
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

// FFmpeg keying the frame: arguments (conversions, one thread) as ours, the
// conversions always counted.
void BM_Keying_FFmpeg(benchmark::State& state)
{
    const bool oneThread = state.range(1) != 0;
    const Frames& frames = TheFrames();
    bench::AvKeyingPeer peer(kWidth, kHeight, kPeerKey, oneThread ? 1 : 0);
    World out(kPixels * 4);
    if (!peer.key(frames.fg.data(), frames.bg.data(), out.data())) {
        state.SkipWithError(("libavfilter: " + peer.error()).c_str());
        return;
    }
    if (!peer.KeysSomething(frames.fg.data())) {
        state.SkipWithError("libavfilter keyed nothing of the frame: its matte is empty");
        return;
    }
    for (auto _ : state) {
        if (!peer.key(frames.fg.data(), frames.bg.data(), out.data())) {
            state.SkipWithError(("libavfilter: " + peer.error()).c_str());
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(oneThread ? "libavfilter, one thread" : "libavfilter, automatic threads");
}

// ---- The key manager ----------------------------------------------------------
// The same frame keyed through TShellKeyMgr2 as a drop-view node and the
// chroma-key view key it: Initialize (both worlds to maps), DisplayImage (a
// pass and the composite back into the output world), and the re-key after
// a click (SetReshaped(1), DisplayImage). Compared with FFmpeg on the same
// frames in the same run, as ratios (ours / FFmpeg's).

GWorldPtr WorldOf(const World& bytes, int width, int height)
{
    Rect bounds { 0, 0, short(height), short(width) };
    GWorldPtr world = myNewGWorld(&bounds);
    if (!world)
        return nullptr;
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm));
    const std::size_t rowBytes = std::size_t(GetPixRowBytes(pm));
    for (int y = 0; y < height; ++y)
        std::memcpy(base + rowBytes * std::size_t(y), &bytes[std::size_t(y) * std::size_t(width) * 4],
                    std::size_t(width) * 4);
    return world;
}

// A frame pair of one size with its three worlds.
struct ManagerFrames {
    int width, height;
    World fg, bg;
    GWorldPtr fgWorld { nullptr }, bgWorld { nullptr }, outWorld { nullptr };

    ManagerFrames(int w, int h)
        : width(w)
        , height(h)
        , fg(Opaque(greenscreen::MakeFrame(w, h).argb))
        , bg(greenscreen::MakeBackground(w, h))
    {
        fgWorld = WorldOf(fg, w, h);
        bgWorld = WorldOf(bg, w, h);
        outWorld = WorldOf(bg, w, h);
    }
};

ManagerFrames& FramesOfSize(int width, int height)
{
    static std::vector<std::unique_ptr<ManagerFrames>> all;
    for (auto& f : all)
        if (f->width == width && f->height == height)
            return *f;
    all.push_back(std::make_unique<ManagerFrames>(width, height));
    return *all.back();
}

// FFmpeg's seconds per frame at this size, single-threaded and automatic, once.
std::pair<double, double> PeerSeconds(ManagerFrames& frames)
{
    static std::vector<std::pair<std::string, std::pair<double, double>>> known;
    const std::string size = SizeOf(frames.width, frames.height);
    for (const auto& k : known)
        if (k.first == size)
            return k.second;
    const int peerFrames = frames.width * frames.height > 4000000 ? kPeerFrames : 4 * kPeerFrames;
    const std::pair<double, double> seconds { PeerSecondsPerFrame(frames.fg, frames.bg, frames.width, frames.height,
                                                  true, peerFrames),
        PeerSecondsPerFrame(frames.fg, frames.bg, frames.width, frames.height, false, peerFrames) };
    known.push_back({ size, seconds });
    return seconds;
}

void SetPeerRatios(benchmark::State& state, ManagerFrames& frames, double oursSeconds)
{
    const auto [one, many] = PeerSeconds(frames);
    if (one > 0)
        state.counters["vs_ffmpeg_1thread"] = oursSeconds / one;
    if (many > 0)
        state.counters["vs_ffmpeg"] = oursSeconds / many;
}

void PrepareManager(TShellKeyMgr2& manager, ManagerFrames& frames)
{
    manager.SetFGGWorldPtr(frames.fgWorld);
    manager.SetBGGWorldPtr(frames.bgWorld);
    manager.Initialize();
    manager.SetOutGWorldPtr(frames.outWorld);
    manager.SetParameters(GreenKey());
    manager.SetDefocusValues(10, 0, 0.0f); // radius 5 in the pass
}

// The first key of a picture by a new manager, kept in `manager`: false
// when a step failed.
bool FirstKey(std::unique_ptr<TShellKeyMgr2>& manager, GWorldPtr fg, GWorldPtr bg, GWorldPtr out, const fixcoef& key,
              double* initializeSeconds = nullptr)
{
    const auto start = std::chrono::steady_clock::now();
    manager = std::make_unique<TShellKeyMgr2>();
    manager->SetFGGWorldPtr(fg);
    manager->SetBGGWorldPtr(bg);
    if (manager->Initialize() != 0)
        return false;
    if (initializeSeconds)
        *initializeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    manager->SetOutGWorldPtr(out);
    manager->SetParameters(key);
    manager->SetDefocusValues(10, 0, 0.0f); // radius 5 in the pass
    manager->DisplayImage();
    return manager->Engine().PassCount() == 1;
}

// Each round: the last round's manager (or FFmpeg's graph) let go and the
// free memory handed back to the system, untimed; then the first key.
void BM_FirstKey_Ours(benchmark::State& state)
{
    MPJobs_Init(); // as the application starts it: the pass runs in bands on the pool
    ManagerFrames& frames = FramesOfSize(kWidth, kHeight);
    if (!frames.fgWorld || !frames.bgWorld || !frames.outWorld) {
        state.SkipWithError("the worlds could not be made");
        return;
    }
    const fixcoef key = GreenKey();
    std::unique_ptr<TShellKeyMgr2> manager;
    double initializing = 0, total = 0;
    long keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        manager.reset();
        malloc_trim(0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!FirstKey(manager, frames.fgWorld, frames.bgWorld, frames.outWorld, key, &initializing)) {
            state.SkipWithError("the first key failed");
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++keys;
    }
    manager.reset();
    state.counters["first_key_latency_ms"] = total / double(std::max(1L, keys)) * 1e3;
    state.counters["initialize_ms"] = initializing / double(std::max(1L, keys)) * 1e3;
    state.SetLabel("new manager: Initialize + DisplayImage " + SizeOf(kWidth, kHeight) + ", worker pool");
}

void BM_FirstKey_FFmpeg(benchmark::State& state)
{
    const ManagerFrames& frames = FramesOfSize(kWidth, kHeight);
    World out(kPixels * 4);
    std::unique_ptr<bench::AvKeyingPeer> peer;
    for (auto _ : state) {
        state.PauseTiming();
        peer.reset();
        malloc_trim(0);
        state.ResumeTiming();
        peer = std::make_unique<bench::AvKeyingPeer>(kWidth, kHeight, kPeerKey, 0);
        if (!peer->key(frames.fg.data(), frames.bg.data(), out.data())) {
            state.SkipWithError(("libavfilter: " + peer->error()).c_str());
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    peer.reset();
    state.SetLabel("libavfilter's first frame, graph made anew, automatic threads");
}

// Arg 0: Initialize + DisplayImage; arg 1: the re-key after a click.
void BM_KeyManager(benchmark::State& state)
{
    MPJobs_Init(); // as the application starts it: the pass runs in bands on the pool
    const bool rekey = state.range(0) != 0;
    ManagerFrames& frames = FramesOfSize(int(state.range(1)), int(state.range(2)));
    if (!frames.fgWorld || !frames.bgWorld || !frames.outWorld) {
        state.SkipWithError("the worlds could not be made");
        return;
    }
    TShellKeyMgr2 manager;
    PrepareManager(manager, frames);
    using Clock = std::chrono::steady_clock;
    double seconds = 0;
    double initializing = 0;
    long passes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!rekey) {
            manager.Initialize();
            manager.SetParameters(GreenKey());
            initializing += std::chrono::duration<double>(Clock::now() - start).count();
        }
        manager.SetReshaped(1);
        manager.DisplayImage();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        ++passes;
    }
    if (manager.Engine().PassCount() < passes) {
        state.SkipWithError("a keying pass did not run");
        return;
    }
    // The conversions alone: both worlds to maps, and the output refilled
    // without a pass (the composite made and put into the world).
    const auto start = Clock::now();
    manager.ConvertFGGWorldToPIXELMap();
    manager.ConvertBGGWorldToPIXELMap();
    const auto toMaps = Clock::now();
    manager.DisplayImage();
    const auto done = Clock::now();
    const double perPass = seconds / double(std::max(1L, passes));
    if (!rekey)
        state.counters["initialize_share"] = initializing / seconds;
    state.counters["to_maps_share"] = std::chrono::duration<double>(toMaps - start).count() / perPass;
    state.counters["to_world_share"] = std::chrono::duration<double>(done - toMaps).count() / perPass;
    SetPeerRatios(state, frames, perPass);
    state.SetLabel(std::string(rekey ? "re-key after a click " : "Initialize + DisplayImage ")
                   + SizeOf(frames.width, frames.height));
}

// A drag of range(0) x range(1) pixels over the backing and the hair at the
// top of a 1500 x 1000 node, cleaning the background, then the re-key.
void BM_ReshapeAfterDrag(benchmark::State& state)
{
    MPJobs_Init(); // as the application starts it: the pass runs in bands on the pool
    ManagerFrames& frames = FramesOfSize(1500, 1000);
    if (!frames.fgWorld || !frames.bgWorld || !frames.outWorld) {
        state.SkipWithError("the worlds could not be made");
        return;
    }
    TShellKeyMgr2 manager;
    PrepareManager(manager, frames);
    manager.SetOperationMode(1);
    const CRect_AC drag(20, 10, short(20 + state.range(0)), short(10 + state.range(1)));
    using Clock = std::chrono::steady_clock;
    double editing = 0, total = 0;
    long iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        manager.SetParameters(GreenKey());
        state.ResumeTiming();
        const auto start = Clock::now();
        manager.Reshape(drag);
        const auto edited = Clock::now();
        manager.DisplayImage();
        const auto done = Clock::now();
        editing += std::chrono::duration<double>(edited - start).count();
        total += std::chrono::duration<double>(done - start).count();
        ++iterations;
    }
    const double perDrag = total / double(std::max(1L, iterations));
    state.counters["reshape_share"] = editing / total;
    SetPeerRatios(state, frames, perDrag);
    state.SetLabel("Reshape " + SizeOf(int(state.range(0)), int(state.range(1))) + " + re-key 1500x1000");
}

// ---- Print keying -------------------------------------------------------------
// doNewChromaKeying2 of an 8 x 10 inch box at 300 dpi with a junk mask (the
// photograph's alpha) and an exclusion mask (a rectangle around the subject),
// timed in this process and measured for peak memory in a freshly started
// process of this benchmark: its peak resident set less what it holds once
// the frames are made and its free heap is trimmed, against the same figure
// of FFmpeg keying the same frame through libavfilter in a process of its own.

constexpr int kPrintW = 2400, kPrintH = 3000;

std::string ExclusionImage()
{
    static std::string path = [] {
        const std::string file = TempDir() + "/exclusion.jpg";
        const World nothing(64, 0);
        WriteRaw(nothing, file);
        FSSpec imageSpec {};
        if (PathToFSSpec(file, &imageSpec) != noErr)
            return std::string();
        ArchivedObject entry = ArchivedObject::Array(true);
        entry.append(ArchivedObject::String("rectangle"));
        // Drawn at scale 2: the middle of the 2400 x 3000 world.
        entry.append(ArchivedObject::String("{{100, 100}, {1000, 1300}}"));
        ArchivedObject list = ArchivedObject::Array(true);
        list.append(entry);
        const QByteArray bytes = ArchiveMaskShapeList(list);
        FSpCreateResFile(&imageSpec, MakeOSType("VORL"), MakeOSType("JPEG"), 0);
        const SInt16 ref = FSpOpenResFile(&imageSpec, fsRdWrPerm);
        if (ref <= 0)
            return std::string();
        Handle h = nullptr;
        PtrToHand(bytes.constData(), &h, Size(bytes.size()));
        AddResource(h, MakeOSType("Pref"), kExclusionMaskResourceID, CStr255_AC("exclusion"));
        CloseResFile(ref);
        return file;
    }();
    return path;
}

struct PrintFrames {
    World fg = greenscreen::MakeFrame(kPrintW, kPrintH).argb; // alpha: the junk mask
    World bg = greenscreen::MakeBackground(kPrintW, kPrintH);
};

const PrintFrames& ThePrintFrames()
{
    static PrintFrames frames;
    return frames;
}

// One print keying as the layout's image object runs it.
bool PrintKey(const PrintFrames& frames, const FSSpec& image)
{
    GWorldPtr fg = WorldOf(frames.fg, kPrintW, kPrintH);
    GWorldPtr bg = WorldOf(frames.bg, kPrintW, kPrintH);
    GWorldPtr out = WorldOf(frames.bg, kPrintW, kPrintH);
    const fixcoef key = GreenKey();
    const CRect_AC all(0, 0, kPrintW, kPrintH);
    const bool ok = doNewChromaKeying2(fg, bg, out, &key, CRect_AC(), image, nullptr, all, all, 0, out, true);
    myDisposeGWorld(fg, false);
    myDisposeGWorld(bg, false);
    myDisposeGWorld(out, false);
    return ok;
}

long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

// What a fresh process of this benchmark measures when it is started with
// `--peak-of=<what>`: print keying as ours runs it, or FFmpeg's keying of
// the same frames.
constexpr char kPeakFlag[] = "--peak-of=";
constexpr char kPeakOurs[] = "ours";
constexpr char kPeakFFmpeg[] = "ffmpeg";
// The first key of a 60 MP picture (a 9504 x 6336 frame), ours or FFmpeg's.
constexpr char kFirstKey60Ours[] = "first-key-60-ours";
constexpr char kFirstKey60FFmpeg[] = "first-key-60-ffmpeg";
constexpr int k60W = 9504, k60H = 6336;

// In the fresh process: makes what the keying reads (the frames, the
// exclusion-mask image, the worker pool as the application starts it),
// restarts the peak from there and runs `what` once. The added peak in bytes
// is written to standard output; negative on failure.
// In the fresh process: the first key of a 60 MP picture, from the pictures
// as the caller holds them (ours: the three worlds; FFmpeg: the two input
// frames and its output frame). Writes the key's seconds and the process's
// peak beyond what it held at its start, in bytes (negative on failure).
int MeasureFirstKey60Here(const std::string& what)
{
    MPJobs_Init();
    const long start = StatusKilobytes("VmRSS");
    const bool ours = what == kFirstKey60Ours;
    World fg = Opaque(greenscreen::MakeFrame(k60W, k60H).argb);
    World bg = greenscreen::MakeBackground(k60W, k60H);
    GWorldPtr fgWorld = nullptr, bgWorld = nullptr, outWorld = nullptr;
    World out;
    if (ours) {
        fgWorld = WorldOf(fg, k60W, k60H);
        bgWorld = WorldOf(bg, k60W, k60H);
        outWorld = WorldOf(bg, k60W, k60H);
        World().swap(fg);
        World().swap(bg);
        if (!fgWorld || !bgWorld || !outWorld) {
            std::printf("-1 -1\n");
            return 1;
        }
    } else {
        out.assign(std::size_t(k60W) * k60H * 4, 0);
    }
    const fixcoef key = GreenKey();
    // Free heap pages go back to the system; the peak restarts here.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const auto began = std::chrono::steady_clock::now();
    bool ok = false;
    if (ours) {
        std::unique_ptr<TShellKeyMgr2> manager;
        ok = FirstKey(manager, fgWorld, bgWorld, outWorld, key);
    } else {
        bench::AvKeyingPeer peer(k60W, k60H, kPeerKey, 0);
        ok = peer.key(fg.data(), bg.data(), out.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const long peak = StatusKilobytes("VmHWM");
    if (!ok || start < 0 || peak < 0) {
        std::printf("-1 -1\n");
        return 1;
    }
    std::fputs(FormatC("%.6f %.0f\n", seconds, double(peak - start) * 1024.0).c_str(), stdout);
    return 0;
}

int MeasurePeakHere(const std::string& what)
{
    if (what == kFirstKey60Ours || what == kFirstKey60FFmpeg)
        return MeasureFirstKey60Here(what);
    MPJobs_Init();
    const PrintFrames& frames = ThePrintFrames();
    std::function<bool()> run;
    FSSpec image {};
    if (what == kPeakOurs) {
        const std::string imagePath = ExclusionImage();
        if (imagePath.empty() || PathToFSSpec(imagePath, &image) != noErr || !hasExclusionMask(image)) {
            std::printf("-1\n");
            return 1;
        }
        run = [&] { return PrintKey(frames, image); };
    } else if (what == kPeakFFmpeg) {
        run = [&] {
            bench::AvKeyingPeer av(kPrintW, kPrintH, kPeerKey, 0);
            World out(std::size_t(kPrintW) * kPrintH * 4);
            return av.key(frames.fg.data(), frames.bg.data(), out.data());
        };
    } else {
        std::printf("-1\n");
        return 1;
    }
    // Free heap pages go back to the system and the peak restarts here, so
    // that it counts what the keying itself needs.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKilobytes("VmRSS");
    const bool ok = run();
    const long peak = StatusKilobytes("VmHWM");
    std::printf("%.0f\n", ok && before >= 0 && peak >= 0 ? double(peak - before) * 1024.0 : -1.0);
    return ok ? 0 : 1;
}

// The added peak in bytes of `what` in a freshly started process of this
// benchmark (spawned, never forked: a child forked from this process would
// inherit a worker pool without its threads); negative on failure or when
// it has not answered within two minutes.
std::string AnswerOfFreshProcess(const char* what);

// "seconds peak", as the fresh process wrote it in the C form.
bool ReadTwoNumbers(const std::string& text, double& first, double& second)
{
    char* end = nullptr;
    first = StrtodC(text.c_str(), &end);
    if (end == text.c_str())
        return false;
    const char* rest = end;
    second = StrtodC(rest, &end);
    return end != rest;
}

double PeakBytesInFreshProcess(const char* what)
{
    const std::string answer = AnswerOfFreshProcess(what);
    return answer.empty() ? -1 : StrtodC(answer.c_str(), nullptr);
}

// The last line `what` wrote in a freshly started process of this
// benchmark; empty on failure or when it has not answered within two
// minutes.
std::string AnswerOfFreshProcess(const char* what)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::string();
    const std::string flag = std::string(kPeakFlag) + what;
    char self[] = "/proc/self/exe";
    char* argv[] = { self, const_cast<char*>(flag.c_str()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return std::string();
    }
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd fd { pipeFds[0], POLLIN, 0 };
        const int ready = ::poll(&fd, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[256];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, std::size_t(n));
    }
    ::close(pipeFds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::string();
    // The answer is the last line the process wrote (the library may log before it).
    while (!answer.empty() && answer.back() == '\n')
        answer.pop_back();
    const std::size_t line = answer.rfind('\n');
    return answer.substr(line == std::string::npos ? 0 : line + 1);
}

// The first key of a 60 MP picture in a fresh process: its seconds as the
// iteration's time, its peak memory as a counter.
void FirstKey60(benchmark::State& state, const char* what)
{
    double peak = -1;
    for (auto _ : state) {
        const std::string answer = AnswerOfFreshProcess(what);
        double seconds = -1;
        if (answer.empty() || !ReadTwoNumbers(answer, seconds, peak) || seconds <= 0) {
            state.SkipWithError("the fresh process measured nothing");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_bytes_per_pixel"] = peak / (double(k60W) * k60H);
    state.SetLabel(SizeOf(k60W, k60H) + ", fresh process, peak with the pictures");
}

void BM_FirstKey60MP_Ours(benchmark::State& state) { FirstKey60(state, kFirstKey60Ours); }
void BM_FirstKey60MP_FFmpeg(benchmark::State& state) { FirstKey60(state, kFirstKey60FFmpeg); }

void BM_PrintKeying(benchmark::State& state)
{
    MPJobs_Init(); // as the application starts it: the pass runs in bands on the pool
    const PrintFrames& frames = ThePrintFrames();
    FSSpec image {};
    const std::string imagePath = ExclusionImage();
    if (imagePath.empty() || PathToFSSpec(imagePath, &image) != noErr || !hasExclusionMask(image)) {
        state.SkipWithError("the exclusion-mask image could not be made");
        return;
    }
    for (auto _ : state)
        if (!PrintKey(frames, image)) {
            state.SkipWithError("print keying failed");
            return;
        }
    const double pixels = double(kPrintW) * kPrintH;
    const double ours = PeakBytesInFreshProcess(kPeakOurs);
    if (ours > 0) {
        state.counters["peak_MB"] = ours / 1e6;
        state.counters["bytes_per_pixel"] = ours / pixels;
    }
    // FFmpeg keying the same frames once with its automatic threads, its
    // peak measured the same way in a child of its own.
    const World& fg = frames.fg;
    const double seconds = PeerSecondsPerFrame(fg, frames.bg, kPrintW, kPrintH, false, 1);
    if (seconds > 0) {
        state.counters["ffmpeg_ms"] = seconds * 1e3;
        const double peer = PeakBytesInFreshProcess(kPeakFFmpeg);
        if (peer > 0 && ours > 0) {
            state.counters["ffmpeg_peak_MB"] = peer / 1e6;
            state.counters["peak_vs_ffmpeg"] = ours / peer;
        }
    }
    state.SetLabel("8 x 10 in at 300 dpi, junk and exclusion masks");
}

// ---- Quality ------------------------------------------------------------------
// The 24 MP frame keyed as the keying test keys it (the backing clicked, the
// subject found by histogram, a clean-background rectangle over the top 16
// rows thinned to at most 32,768 samples, a clean-foreground square on each
// subject colour), its matte against the known alpha: mean absolute error
// over the frame and over the 4-pixel band around every edge. Beside it
// FFmpeg's best over a grid of similarity and blend (alpha by alphaextract).

constexpr std::size_t kMaxPatchSamples = 32768;

struct AlphaError {
    double frame { 0 }, edge { 0 };
};

AlphaError ErrorAgainst(const greenscreen::Frame& truth, const std::vector<bool>& band,
                        const std::function<double(std::size_t)>& alpha)
{
    AlphaError e;
    std::size_t edgeCount = 0;
    for (std::size_t i = 0; i < truth.coverage.size(); ++i) {
        const double d = std::abs(alpha(i) - double(truth.coverage[i]));
        e.frame += d;
        if (band[i]) {
            e.edge += d;
            ++edgeCount;
        }
    }
    e.frame /= double(truth.coverage.size());
    e.edge /= double(std::max<std::size_t>(1, edgeCount));
    return e;
}

std::vector<pixeli> Thinned(std::vector<pixeli> samples)
{
    if (samples.size() <= kMaxPatchSamples)
        return samples;
    const std::size_t step = (samples.size() + kMaxPatchSamples - 1) / kMaxPatchSamples;
    std::vector<pixeli> kept;
    for (std::size_t i = 0; i < samples.size(); i += step)
        kept.push_back(samples[i]);
    return kept;
}

void BM_KeyingQuality(benchmark::State& state)
{
    MPJobs_Init(); // as the application starts it: the pass runs in bands on the pool
    const greenscreen::Frame truth = greenscreen::MakeFrame(kWidth, kHeight);
    const World fg = Opaque(truth.argb);
    ManagerFrames& frames = FramesOfSize(kWidth, kHeight);
    std::vector<bool> band(truth.coverage.size());
    {
        const auto backing = greenscreen::AwayFromEdges(truth, 4, [](float c) { return c == 0.0f; });
        const auto subject = greenscreen::AwayFromEdges(truth, 4, [](float c) { return c == 1.0f; });
        for (std::size_t i = 0; i < band.size(); ++i)
            band[i] = !backing[i] && !subject[i];
    }
    AlphaError ours;
    for (auto _ : state) {
        TShellKeyMgr2 manager;
        manager.SetFGGWorldPtr(frames.fgWorld);
        manager.SetBGGWorldPtr(frames.bgWorld);
        manager.Initialize();
        manager.SetOutGWorldPtr(frames.outWorld);
        manager.SetDefocusValues(0, 0, 0.0f);
        PBSetup& engine = manager.Engine();
        std::vector<pixeli> map(manager.GetFGMap(), manager.GetFGMap() + manager.GetPixelCount());
        pixeli backing = map[truth.Index(20, 20)];
        engine.pb_select_bg(&backing);
        engine.pb_select_fg_histogram(map.data(), kWidth, kHeight);
        std::vector<pixeli> top = Thinned(std::vector<pixeli>(map.begin(), map.begin() + std::ptrdiff_t(16 * kWidth)));
        engine.pb_clean_bg(0, 0, int(top.size()) - 1, 0, 0, 0, top.data());
        for (auto [cx, cy] : { std::pair { truth.HeadX(), truth.HeadY() }, { truth.BodyX(), truth.BodyY() } }) {
            std::vector<pixeli> patch;
            for (int y = cy - 10; y < cy + 10; ++y)
                for (int x = cx - 10; x < cx + 10; ++x)
                    patch.push_back(map[truth.Index(x, y)]);
            engine.pb_clean_fg(patch.data(), 20, 20);
        }
        manager.SetReshaped(1);
        manager.DisplayImage();
        const pixeli* keyed = manager.GetKeyedMap();
        ours = ErrorAgainst(truth, band, [keyed](std::size_t i) { return keyed[i].a / 65535.0; });
    }
    state.counters["mae_frame"] = ours.frame;
    state.counters["mae_edge"] = ours.edge;

    // FFmpeg's best setting, alpha as 8-bit grey.
    AlphaError best { 1e9, 1e9 };
    std::string bestSetting;
    std::vector<unsigned char> grey(kPixels);
    for (double similarity : { 0.04, 0.08, 0.12, 0.16, 0.20 })
        for (double blend : { 0.0, 0.02, 0.05, 0.1 }) {
            char options[120];
            std::snprintf(options, sizeof options, "color=%s:similarity=%.2f:blend=%.2f", BackingColour().c_str(),
                similarity, blend);
            bench::AvKeyingPeer peer(kWidth, kHeight, options, 0, bench::AvKeyingPeer::Matte);
            if (!peer.key(fg.data(), nullptr, grey.data()))
                continue;
            const AlphaError e = ErrorAgainst(truth, band, [&grey](std::size_t i) { return grey[i] / 255.0; });
            if (e.frame + e.edge < best.frame + best.edge) {
                best = e;
                bestSetting = std::string("chromakey=") + options + ",alphaextract";
            }
        }
    if (!bestSetting.empty()) {
        state.counters["ffmpeg_mae_frame"] = best.frame;
        state.counters["ffmpeg_mae_edge"] = best.edge;
        state.counters["frame_vs_ffmpeg"] = ours.frame / std::max(best.frame, 1e-12);
        state.counters["edge_vs_ffmpeg"] = ours.edge / std::max(best.edge, 1e-12);
        state.SetLabel("FFmpeg's best: " + bestSetting);
    }
}

} // namespace

BENCHMARK(BM_Keying_Ours)
    ->Args({ 0, 1 })
    ->Args({ 1, 1 })
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keying_FFmpeg)->Args({ 1, 1 })->Args({ 1, 0 })->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyManager)
    ->Args({ 0, kWidth, kHeight })
    ->Args({ 1, kWidth, kHeight })
    ->Args({ 1, 1500, 1000 })
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstKey_Ours)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstKey_FFmpeg)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstKey60MP_Ours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstKey60MP_FFmpeg)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReshapeAfterDrag)
    ->Args({ 400, 300 })
    ->Args({ 256, 128 })
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintKeying)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyingQuality)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // A fresh process started for a peak-memory figure measures that alone.
    if (argc == 2 && std::strncmp(argv[1], kPeakFlag, std::strlen(kPeakFlag)) == 0) {
        KeepLargeBlocksForReuse();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        return MeasurePeakHere(argv[1] + std::strlen(kPeakFlag));
    }
    return RunOffscreenBenchmarks(argc, argv);
}
