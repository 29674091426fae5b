// What a customer's monitor does with every new image: a 6000 x 4000 picture
// fitted onto a 3840 x 2160 monitor (SetDrawOffscreen of the monitor
// window), upright (argument 0), and a 4000 x 6000 portrait turned to the
// landscape monitor (argument 1) - against libvips in this process:
// vips_thumbnail_image of the same pixels fitted into the same box (and
// vips_rot of the result for the turn), computed into memory of its own, its
// operation cache off and its threads its own.

// libvips before Qt: Qt's `signals` keyword breaks the GLib headers.
#include "VipsPeer.h"

#include "dropview/ExternalVideoMonitors.h"
#include "imaging/Offscreen.h"

#include "OffscreenBenchMain.h"

#include "framework/ViewResources.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr short kMonitorWidth = 3840, kMonitorHeight = 2160;
constexpr short kLong = 6000, kShort = 4000;

// A picture with detail everywhere (a resampler cannot skip flat areas).
GWorldPtr MakePicture(short width, short height)
{
    Rect bounds { 0, 0, height, width };
    GWorldPtr world = myNewGWorld(&bounds);
    theGworldInfoStruct info;
    initializeMyGworldInfo(&info);
    info.theGworld = world;
    if (!world || !getMyGworldInfo(&info))
        return world;
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        UInt32* row = info.baseAddr + std::ptrdiff_t(y) * info.pixelsPerRow;
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const UInt32 r = UInt32((x * 255) / width), g = UInt32((y * 255) / height), b = (seed >> 24) & 0xFF;
            row[x] = (r << 16) | (g << 8) | b;
        }
    }
    mySetPixelsState(info.pixMap, info.savedState);
    return world;
}

// The same pixels as libvips takes them: four bytes a pixel, rows packed.
std::vector<unsigned char> PackedPixels(GWorldPtr world, short width, short height)
{
    std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 4);
    theGworldInfoStruct info;
    initializeMyGworldInfo(&info);
    info.theGworld = world;
    if (!getMyGworldInfo(&info))
        return {};
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + std::size_t(y) * std::size_t(width) * 4,
                    info.baseAddr + std::ptrdiff_t(y) * info.pixelsPerRow, std::size_t(width) * 4);
    mySetPixelsState(info.pixMap, info.savedState);
    return pixels;
}

struct Picture {
    short width;
    short height;
    GWorldPtr world;
    std::vector<unsigned char> packed;

    explicit Picture(bool portrait)
        : width(portrait ? kShort : kLong)
        , height(portrait ? kLong : kShort)
        , world(MakePicture(width, height))
        , packed(world ? PackedPixels(world, width, height) : std::vector<unsigned char>())
    {
    }
    ~Picture() { myDisposeGWorld(world, false); }
};

const Picture& ThePicture(bool portrait)
{
    static const Picture upright(false);
    static const Picture turned(true);
    return portrait ? turned : upright;
}

void BM_Monitor_Ours(benchmark::State& state)
{
    const Picture& picture = ThePicture(state.range(0) == 1);
    if (!picture.world) {
        state.SkipWithError("the picture could not be made");
        return;
    }
    RegisterExternalVideoWindowClasses();
    auto* window = new TExternalVideoWindow();
    const Rect monitor { 0, 0, kMonitorHeight, kMonitorWidth };
    window->SetWindowRect(monitor);
    window->SetFrame(CLongRect_AC(0, 0, kMonitorWidth, kMonitorHeight), false);
    window->SetDoMatchOrientation(true);
    window->SetOrientationRotation(2);
    for (auto _ : state) {
        if (!window->SetDrawOffscreen(picture.world)) {
            state.SkipWithError("the monitor's picture could not be made");
            break;
        }
    }
    window->Close();
    state.SetLabel(state.range(0) == 1 ? "turned" : "upright");
}

void BM_Monitor_Vips(benchmark::State& state)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return;
    }
    const bool turn = state.range(0) == 1;
    const Picture& picture = ThePicture(turn);
    if (picture.packed.empty()) {
        state.SkipWithError("the picture could not be made");
        return;
    }
    // The box the picture is fitted into: the monitor, turned with the picture.
    const int boxWidth = turn ? kMonitorHeight : kMonitorWidth;
    const int boxHeight = turn ? kMonitorWidth : kMonitorHeight;
    for (auto _ : state) {
        VipsImage* source = vips_image_new_from_memory(picture.packed.data(), picture.packed.size(), picture.width,
                                                       picture.height, 4, VIPS_FORMAT_UCHAR);
        VipsImage* thumb = nullptr;
        VipsImage* result = nullptr;
        bool made = source && vips_thumbnail_image(source, &thumb, boxWidth, "height", boxHeight, nullptr) == 0;
        if (made && turn) {
            made = vips_rot(thumb, &result, VIPS_ANGLE_D90, nullptr) == 0;
            g_object_unref(thumb);
        } else {
            result = thumb;
        }
        const bool computed = bench::ComputeIntoMemory(made, result);
        if (source)
            g_object_unref(source);
        if (!computed) {
            state.SkipWithError("libvips could not fit the picture");
            return;
        }
    }
    state.SetLabel(turn ? "thumbnail + rot" : "thumbnail");
}

} // namespace

BENCHMARK(BM_Monitor_Ours)->Arg(0)->Arg(1)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Monitor_Vips)->Arg(0)->Arg(1)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
