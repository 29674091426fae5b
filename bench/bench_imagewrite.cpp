// Writing a 6000 x 4000 world (a photograph-like pattern with grain) through
// writeGWorldToImageFile, and reading a 2400 x 3000 graphic back from its
// cache file.
//
// Peers in the same run and process, on one thread as ours; the writers'
// peers take the world's own pixels in memory and write a file:
//   - type 3 (JPEG, the output preferences' quality 75) against
//     libjpeg-turbo at quality 75 (cjpeg's settings);
//   - type 9 (PNG, the world's alpha kept) against libvips `vips_pngsave` of
//     the same R, G, B, A at zlib's default level with adaptive row filters,
//     as libpng writes ours;
//   - type 2 (TIFF, uncompressed R, G, B) against `vips_tiffsave` of the
//     same R, G, B, uncompressed;
//   - the cache read (readOffscreenFromCacheFileNew) against libpng decoding
//     the same graphic as a PNG in memory.

// Before Qt: GLib's headers use a word that Qt takes as a keyword.
#include "VipsPeer.h"

#include "imaging/CacheFiles.h"
#include "imaging/ImageFileWriting.h"

#include "BenchPeers.h"
#include "JpegCompressPeer.h"
#include "OffscreenBenchMain.h"

#include "base/MacMemory.h"
#include "foundation/CocoaContext.h"
#include "foundation/FileIdentity.h"
#include "graphics/QDOffscreen.h"
#include "imaging/Offscreen.h"
#include "prefs/OutputPrefs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <png.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kCacheWidth = 2400, kCacheHeight = 3000;

// Smooth colour with grain, as a photograph has; alpha opaque.
GWorldPtr MakeWorld(int width, int height)
{
    Rect bounds { 0, 0, SInt16(height), SInt16(width) };
    GWorldPtr world = myNewGWorld(&bounds);
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
    std::minstd_rand noise(7);
    for (int y = 0; y < height; ++y) {
        UInt8* row = base + std::size_t(y) * std::size_t(GetPixRowBytes(pm));
        for (int x = 0; x < width; ++x) {
            const int grain = int(noise() % 13) - 6;
            row[x * 4] = 0xFF;
            row[x * 4 + 1] = UInt8(std::clamp(x * 255 / width + grain, 0, 255));
            row[x * 4 + 2] = UInt8(std::clamp(y * 255 / height + grain, 0, 255));
            row[x * 4 + 3] = UInt8(std::clamp((x + y) * 255 / (width + height) - grain, 0, 255));
        }
    }
    return world;
}

FSSpec FileSpecIn(const std::string& folder, const char* name)
{
    const FSSpec item = NSStringFilePathToFSSpec(QString::fromStdString(folder));
    FSSpec fileSpec {};
    FSMakeFSSpec(item.vRefNum, GetFolderDirID(item), CStr255_AC(name), &fileSpec);
    return fileSpec;
}

struct Files {
    bench::PeerFolder folder { "bench_imagewrite" };
    GWorldPtr photo { nullptr };
    FSSpec cache {};
    std::vector<unsigned char> png; // the cached graphic as a PNG

    Files()
    {
        photo = MakeWorld(kWidth, kHeight);
        GWorldPtr graphic = MakeWorld(kCacheWidth, kCacheHeight);
        cache = FileSpecIn(folder.path, "graphic.cache");
        SaveOffscreen2CacheFileNew(graphic, cache, 1, 2, CPoint_AC(kCacheWidth, kCacheHeight));
        // The same graphic as an RGBA PNG, written by libpng.
        PixMapHandle pm = GetGWorldPixMap(graphic);
        std::vector<UInt8> rgba(std::size_t(kCacheWidth) * kCacheHeight * 4);
        const auto* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
        for (int y = 0; y < kCacheHeight; ++y)
            for (int x = 0; x < kCacheWidth; ++x) {
                const UInt8* p = base + std::size_t(y) * std::size_t(GetPixRowBytes(pm)) + std::size_t(x) * 4;
                UInt8* q = &rgba[(std::size_t(y) * kCacheWidth + x) * 4];
                q[0] = p[1], q[1] = p[2], q[2] = p[3], q[3] = p[0];
            }
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        image.width = kCacheWidth;
        image.height = kCacheHeight;
        image.format = PNG_FORMAT_RGBA;
        png_alloc_size_t size = 0;
        png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
        png.resize(size);
        png_image_write_to_memory(&image, png.data(), &size, 0, rgba.data(), 0, nullptr);
        png.resize(size);
        myDisposeGWorld(graphic, false);
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

// ---- Ours ------------------------------------------------------------------------

void WriteType(benchmark::State& state, short type, const char* name)
{
    Files& files = TheFiles();
    getMyOutputPrefs()->jpegImageQuality = 75;
    const FSSpec out = FileSpecIn(files.folder.path, name);
    for (auto _ : state) {
        if (writeGWorldToImageFile(files.photo, &out, type, 72) != noErr) {
            state.SkipWithError("the file could not be written");
            return;
        }
    }
}

void BM_WriteJPEG_Ours(benchmark::State& state)
{
    WriteType(state, 3, "ours.jpg");
}

void BM_WritePNG_Ours(benchmark::State& state)
{
    WriteType(state, 9, "ours.png");
}

void BM_WriteTIFF_Ours(benchmark::State& state)
{
    WriteType(state, 2, "ours.tif");
}

void BM_CacheRead_Ours(benchmark::State& state)
{
    Files& files = TheFiles();
    for (auto _ : state) {
        CPoint_AC stored;
        GWorldPtr world = readOffscreenFromCacheFileNew(files.cache, 1, 2, stored);
        if (!world) {
            state.SkipWithError("the cache could not be read");
            return;
        }
        myDisposeGWorld(world, false);
    }
}

// ---- Peers -----------------------------------------------------------------------

// The photograph's bytes: A, R, G, B, rows `rowBytes` apart.
const UInt8* PhotoBytes(std::size_t& rowBytes)
{
    PixMapHandle pm = GetGWorldPixMap(TheFiles().photo);
    rowBytes = std::size_t(GetPixRowBytes(pm));
    return reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
}

void BM_WriteJPEG_LibJpeg(benchmark::State& state)
{
    const std::string out = TheFiles().folder.path + "/peer.jpg";
    std::size_t rowBytes = 0;
    const UInt8* bytes = PhotoBytes(rowBytes);
    for (auto _ : state)
        if (!bench::CompressJpegToFile(out.c_str(), bytes, kWidth, kHeight, rowBytes, JCS_EXT_XRGB, 4, 75)) {
            state.SkipWithError("libjpeg failed");
            return;
        }
}

// The photograph as a libvips image over its own bytes (A, R, G, B), or
// null when libvips cannot be started.
VipsImage* PhotoForVips(benchmark::State& state)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return nullptr;
    }
    vips_concurrency_set(1);
    std::size_t rowBytes = 0;
    const UInt8* bytes = PhotoBytes(rowBytes);
    if (rowBytes != std::size_t(kWidth) * 4) {
        state.SkipWithError("the world's rows are padded");
        return nullptr;
    }
    return vips_image_new_from_memory(bytes, rowBytes * kHeight, kWidth, kHeight, 4, VIPS_FORMAT_UCHAR);
}

// Each round the world's R, G, B (and A, when `withAlpha`) taken out of
// its bytes and saved to `name` by `save`.
template <typename Save>
void VipsSave(benchmark::State& state, bool withAlpha, const char* name, Save save)
{
    VipsImage* argb = PhotoForVips(state);
    if (!argb)
        return;
    const std::string out = TheFiles().folder.path + "/" + name;
    for (auto _ : state) {
        VipsImage *rgb = nullptr, *alpha = nullptr, *rgba = nullptr;
        bool ok = vips_extract_band(argb, &rgb, 1, "n", 3, nullptr) == 0;
        if (ok && withAlpha)
            ok = vips_extract_band(argb, &alpha, 0, nullptr) == 0 && vips_bandjoin2(rgb, alpha, &rgba, nullptr) == 0;
        ok = ok && save(withAlpha ? rgba : rgb, out.c_str()) == 0;
        for (VipsImage* image : { rgb, alpha, rgba })
            if (image)
                g_object_unref(image);
        if (!ok) {
            state.SkipWithError("libvips failed");
            break;
        }
    }
    g_object_unref(argb);
}

void BM_WritePNG_Vips(benchmark::State& state)
{
    VipsSave(state, true, "peer.png", [](VipsImage* image, const char* out) {
        return vips_pngsave(image, out, "compression", 6, "filter", VIPS_FOREIGN_PNG_FILTER_ALL, nullptr);
    });
}

void BM_WriteTIFF_Vips(benchmark::State& state)
{
    VipsSave(state, false, "peer.tif", [](VipsImage* image, const char* out) {
        return vips_tiffsave(image, out, "compression", VIPS_FOREIGN_TIFF_COMPRESSION_NONE, nullptr);
    });
}

// libpng's decode of the same graphic, into memory of its own each time.
void BM_CacheRead_Libpng(benchmark::State& state)
{
    Files& files = TheFiles();
    for (auto _ : state) {
        png_image image {};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, files.png.data(), files.png.size())) {
            state.SkipWithError("libpng failed");
            return;
        }
        image.format = PNG_FORMAT_ARGB;
        std::vector<UInt8> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
            state.SkipWithError("libpng failed");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

BENCHMARK(BM_WriteJPEG_Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJPEG_LibJpeg)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePNG_Ours)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePNG_Vips)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTIFF_Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteTIFF_Vips)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheRead_Ours)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheRead_Libpng)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
