// One keying pass on a 6000 x 4000 green-screen frame, as the key manager
// runs it: the 32-bit world to a 16-bit map (byte x 256), keycoef_begin,
// doKeyProc with the float keyer without replacement (keyproc_1_1_0, three
// sphere shells), doDefocusMask at radius 5, doComposite over a background,
// the map back to a world (the high byte), keycoef_finish. Measured with and
// without the two map conversions; each step's share of the pass is a
// counter.
//
// Also timed on the same frame: selecting the backing with the modifier held,
// as the key manager does it: shellkey_select_bg on the backing colour, then
// select_fg_histogram over the whole frame (its edit lists thinned to 10,000
// colours, so the histogram passes dominate).
//
// The peer is FFmpeg keying the same frame with `chromakey` and `overlay` on
// the same background, from raw yuva444p frames looped to 10 frames, timed
// minus the same command with the `null` filter (so process start, reading
// and decoding stay out of the figure) and divided by the frame count: once
// with one filter thread (our engine keys on one thread) and once with
// FFmpeg's default threads.
#include "keyer/Composite.h"
#include "keyer/Histogram.h"
#include "keyer/KeyCoef.h"
#include "keyer/KeyPass.h"
#include "keyer/MatteFilters.h"
#include "keyer/RowKeyers.h"
#include "keyer/ShellEdits.h"

#include "BenchPeers.h"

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
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr std::size_t kPixels = std::size_t(kWidth) * kHeight;
constexpr int kPeerFrames = 10;
// The backing colour of the synthetic studio (8-bit R, G, B).
constexpr int kBackR = 40, kBackG = 190, kBackB = 60;

std::uint32_t gSeed = 12345;
int Noise(int amplitude)
{
    gSeed = gSeed * 1664525u + 1013904223u;
    return int(gSeed >> 16) % (2 * amplitude + 1) - amplitude;
}

unsigned char Clamp8(double v) { return static_cast<unsigned char>(std::clamp(v, 0.0, 255.0) + 0.5); }

// 32-bit worlds: A, R, G, B bytes per pixel, rows packed.
using World = std::vector<unsigned char>;

// A subject (head and shoulders) before an unevenly lit green backing, with
// fine hair strands around the head, green spill near the subject's edge and
// sensor noise.
World GreenScreenFrame()
{
    World w(kPixels * 4);
    const double cx = kWidth / 2.0, headY = kHeight * 0.38, headR = kHeight * 0.2;
    const double bodyTop = kHeight * 0.55;
    // Strands: angles around the top of the head, each a slightly curved line.
    constexpr int kStrands = 900;
    std::array<double, kStrands> angle {}, length {}, curl {};
    for (int s = 0; s < kStrands; ++s) {
        angle[s] = M_PI * (1.05 + 0.9 * s / double(kStrands)) + Noise(100) * 0.0004;
        length[s] = headR * (0.08 + 0.25 * ((Noise(1000) + 1000) / 2000.0));
        curl[s] = Noise(100) * 0.00002;
    }
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Subject coverage 0..1.
            const double dx = x - cx, dy = y - headY;
            const double d = std::sqrt(dx * dx + dy * dy);
            double cover = std::clamp(headR - d + 0.5, 0.0, 1.0);
            const double bodyHalf = kWidth * 0.12 + (y - bodyTop) * 0.9;
            if (y >= bodyTop)
                cover = std::max(cover, std::clamp(bodyHalf - std::abs(dx) + 0.5, 0.0, 1.0));
            // Hair: strands within a band just outside the head.
            if (d >= headR && d < headR * 1.35 && dy < headR * 0.3) {
                double a = std::atan2(dy, dx);
                if (a < 0)
                    a += 2 * M_PI;
                const double out = d - headR;
                const double pos = (a - M_PI * 1.05) / (M_PI * 0.9) * kStrands;
                const int s = std::clamp(int(pos), 0, kStrands - 1);
                const double bent = angle[s] + curl[s] * out;
                const double across = std::abs(a - bent) * d; // pixels from the strand's centre
                if (out < length[s] && across < 1.5)
                    cover = std::max(cover, (1.0 - across / 1.5) * (1.0 - out / length[s]));
            }
            // Subject colour: skin on the head, dark cloth below, dark hair.
            double fr = 200, fg = 150, fb = 120;
            if (y >= bodyTop && d > headR)
                fr = 40, fg = 50, fb = 90;
            if (d >= headR * 0.97)
                fr = 70, fg = 45, fb = 30;
            // Backing: a vertical light fall-off.
            const double light = 0.8 + 0.2 * std::sin(M_PI * y / kHeight) * std::cos(M_PI * (x - cx) / kWidth);
            const double br = kBackR * light, bg = kBackG * light, bb = kBackB * light;
            // Spill: green light on the subject near its edge.
            const double spill = cover > 0 && cover < 1 ? 0.35 : (cover >= 1 && std::abs(d - headR) < 40 ? 0.15 : 0.0);
            const double r = fr * cover + br * (1 - cover);
            const double g = (fg + (bg - fg) * spill) * cover + bg * (1 - cover);
            const double b = fb * cover + bb * (1 - cover);
            unsigned char* p = &w[(std::size_t(y) * kWidth + x) * 4];
            p[0] = 255;
            p[1] = Clamp8(r + Noise(4));
            p[2] = Clamp8(g + Noise(4));
            p[3] = Clamp8(b + Noise(4));
        }
    }
    return w;
}

World Background()
{
    World w(kPixels * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = &w[(std::size_t(y) * kWidth + x) * 4];
            p[0] = 255;
            p[1] = static_cast<unsigned char>(60 + 120 * x / kWidth);
            p[2] = static_cast<unsigned char>(80 + 100 * y / kHeight);
            p[3] = static_cast<unsigned char>(160 - 80 * y / kHeight);
        }
    return w;
}

// The world's pixels as 16-bit values (byte x 256), A as the map's a.
void WorldToMap(const World& w, std::vector<pixeli>& map)
{
    const unsigned char* p = w.data();
    for (std::size_t i = 0; i < kPixels; ++i, p += 4)
        map[i] = pixeli { uint16_t(p[1] << 8), uint16_t(p[2] << 8), uint16_t(p[3] << 8), uint16_t(p[0] << 8) };
}

// The map's high bytes back into the world.
void MapToWorld(const std::vector<pixeli>& map, World& w)
{
    unsigned char* p = w.data();
    for (std::size_t i = 0; i < kPixels; ++i, p += 4) {
        p[0] = static_cast<unsigned char>(map[i].a >> 8);
        p[1] = static_cast<unsigned char>(map[i].r >> 8);
        p[2] = static_cast<unsigned char>(map[i].g >> 8);
        p[3] = static_cast<unsigned char>(map[i].b >> 8);
    }
}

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

// One pass; `conversions` adds the world-to-map and map-to-world steps.
void BM_Keying_Ours(benchmark::State& state)
{
    const bool conversions = state.range(0) != 0;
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
    state.SetLabel(conversions ? "with map conversions" : "without map conversions");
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

double Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {})
{
    return bench::RunTimed(argv, extraEnv);
}

const std::string kSize = std::to_string(kWidth) + "x" + std::to_string(kHeight);

// Both frames as raw yuva444p files (converted by FFmpeg once, untimed).
struct PeerInput {
    std::string fg, bg;
    bool ok { false };
};

bool WriteYuva(const World& w, const std::string& path)
{
    const std::string argb = path + ".argb";
    std::ofstream(argb, std::ios::binary).write(reinterpret_cast<const char*>(w.data()), std::streamsize(w.size()));
    const bool ok = Run({ "ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "argb", "-s", kSize, "-i", argb,
                          "-pix_fmt", "yuva444p", "-f", "rawvideo", path }) >= 0;
    std::error_code ignored;
    std::filesystem::remove(argb, ignored);
    return ok;
}

const PeerInput& Inputs()
{
    static PeerInput in = [] {
        PeerInput p;
        p.fg = TempDir() + "/fg.yuv";
        p.bg = TempDir() + "/bg.yuv";
        p.ok = WriteYuva(TheFrames().fg, p.fg) && WriteYuva(TheFrames().bg, p.bg);
        return p;
    }();
    return in;
}

std::vector<std::string> FFmpegCommand(const PeerInput& in, const std::string& graph, bool oneThread)
{
    const std::string loops = std::to_string(kPeerFrames - 1);
    std::vector<std::string> argv { "ffmpeg", "-v", "error", "-nostdin" };
    for (const std::string* input : { &in.fg, &in.bg })
        argv.insert(argv.end(), { "-f", "rawvideo", "-pix_fmt", "yuva444p", "-s", kSize, "-stream_loop", loops, "-i", *input });
    if (oneThread)
        argv.insert(argv.end(), { "-filter_threads", "1", "-filter_complex_threads", "1" });
    argv.insert(argv.end(), { "-filter_complex", graph, "-map", "[out]", "-f", "null", "-" });
    return argv;
}

void FFmpeg(benchmark::State& state, bool oneThread)
{
    const PeerInput& in = Inputs();
    if (!in.ok) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    char color[16];
    std::snprintf(color, sizeof color, "0x%02X%02X%02X", kBackR, kBackG, kBackB);
    const std::string key = std::string("[0:v]chromakey=color=") + color
        + ":similarity=0.12:blend=0.08[fg];[1:v][fg]overlay=format=yuv444[out]";
    const std::string none = "[0:v]null[out];[1:v]nullsink";
    const auto work = FFmpegCommand(in, key, oneThread);
    const auto baseline = FFmpegCommand(in, none, oneThread);
    for (auto _ : state) {
        const double base = Run(baseline);
        const double total = Run(work);
        if (base < 0 || total < 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(std::max(total - base, 1e-6) / kPeerFrames);
    }
    state.SetLabel(oneThread ? "-filter_threads 1" : "default threads");
}

void BM_Keying_FFmpeg1Thread(benchmark::State& state) { FFmpeg(state, true); }
void BM_Keying_FFmpeg(benchmark::State& state) { FFmpeg(state, false); }

} // namespace

BENCHMARK(BM_Keying_Ours)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keying_FFmpeg1Thread)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keying_FFmpeg)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
