// Writing a Quartz image with saveCGImageRefToPath: a 24-megapixel
// photograph (6000 x 4000) and a 300-dpi 8 x 10 page (2400 x 3000), as JPEG
// at quality 85, LZW TIFF and PNG; and reading the properties of 1,000 JPEG
// files with getImageProperty.
//
// Peers in the same run and process, each from the image's own pixels in
// memory (R, G, B after a skipped first byte) into a file, on one thread as
// ours:
//   - JPEG: libjpeg-turbo at quality 85 (cjpeg's settings) and libvips
//     `vips_jpegsave` at Q 85;
//   - TIFF: `vips_tiffsave`, LZW without a predictor, as ours;
//   - PNG:  `vips_pngsave` at zlib's default level with adaptive row
//     filters, as libpng writes ours;
//   - properties: Exiv2 opening each of the same 1,000 files and reading its
//     metadata, then the pixel size and orientation.

// Before Qt: GLib's headers use a word that Qt takes as a keyword.
#include "VipsPeer.h"

#include "foundation/CocoaUtilities.h"

#include "BenchPeers.h"
#include "JpegCompressPeer.h"
#include "OffscreenBenchMain.h"
#include "support/ImageFixtures.h"

#include "graphics/CoreGraphics.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width;
    int height;
    CGImageRef image { nullptr };
};

// Smooth colour with grain, as a photograph has: alpha first, opaque.
CGImageRef MakeImage(int width, int height)
{
    auto* bytes = new std::vector<UInt8>(std::size_t(width) * std::size_t(height) * 4);
    std::minstd_rand noise(7);
    for (int y = 0; y < height; ++y) {
        UInt8* row = bytes->data() + std::size_t(y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            const int grain = int(noise() % 13) - 6;
            row[x * 4] = 0xFF;
            row[x * 4 + 1] = UInt8(std::clamp(x * 255 / width + grain, 0, 255));
            row[x * 4 + 2] = UInt8(std::clamp(y * 255 / height + grain, 0, 255));
            row[x * 4 + 3] = UInt8(std::clamp((x + y) * 255 / (width + height) - grain, 0, 255));
        }
    }
    CGDataProviderRef provider = CGDataProviderCreateWithData(bytes, bytes->data(), bytes->size(),
        [](void* info, const void*, size_t) { delete static_cast<std::vector<UInt8>*>(info); });
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef image = CGImageCreate(std::size_t(width), std::size_t(height), 8, 32, std::size_t(width) * 4, space,
        kCGImageAlphaNoneSkipFirst | kCGBitmapByteOrder32Big, provider, nullptr, false, kCGRenderingIntentDefault);
    CGColorSpaceRelease(space);
    CGDataProviderRelease(provider);
    return image;
}

constexpr int kPropertyFiles = 1000;

struct Files {
    bench::PeerFolder folder { "bench_saveimage" };
    Picture pictures[2] { { 6000, 4000 }, { 2400, 3000 } };
    std::vector<std::string> jpegs;

    Files()
    {
        for (Picture& picture : pictures)
            picture.image = MakeImage(picture.width, picture.height);
        // A camera-sized JPEG with EXIF orientation 6, written 1,000 times.
        const imagefixtures::Bytes jpeg = imagefixtures::WithExif(
            imagefixtures::MakeJPEG(1600, 1200, { .quality = 80 }), { .orientation = 6 });
        for (int i = 0; i < kPropertyFiles; ++i) {
            jpegs.push_back(folder.path + "/IMG_" + std::to_string(1000 + i) + ".JPG");
            imagefixtures::WriteFile(jpegs.back(), jpeg);
        }
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

void CountPixels(benchmark::State& state, const Picture& picture)
{
    state.counters["Mpx/s"] = benchmark::Counter(double(picture.width) * picture.height / 1e6,
        benchmark::Counter::kIsIterationInvariantRate);
}

// ---- Ours ------------------------------------------------------------------------

void Save(benchmark::State& state, short type, const char* extension)
{
    Files& files = TheFiles();
    const Picture& picture = files.pictures[state.range(0)];
    const QString out = QString::fromStdString(files.folder.path + "/ours." + extension);
    for (auto _ : state) {
        if (!saveCGImageRefToPath(picture.image, out, type, 85, 300)) {
            state.SkipWithError("the file could not be written");
            return;
        }
    }
    CountPixels(state, picture);
}

void BM_SaveJPEG_Ours(benchmark::State& state) { Save(state, 7, "jpg"); }
void BM_SaveTIFF_Ours(benchmark::State& state) { Save(state, 2, "tif"); }
void BM_SavePNG_Ours(benchmark::State& state) { Save(state, 9, "png"); }

void BM_ImageProperties_Ours(benchmark::State& state)
{
    Files& files = TheFiles();
    for (auto _ : state) {
        for (const std::string& path : files.jpegs) {
            const PlistValue properties = getImageProperty(QString::fromStdString(path));
            if (properties.value("displayPixelWidth").toInteger() != 1200) {
                state.SkipWithError("the properties were not read");
                return;
            }
        }
    }
}

// ---- Peers -----------------------------------------------------------------------

// The picture's bytes: a skipped byte, then R, G, B; rows width * 4 apart.
const UInt8* PictureBytes(const Picture& picture)
{
    return static_cast<const UInt8*>(CGDataProviderGetBytePtr(CGImageGetDataProvider(picture.image)));
}

void BM_SaveJPEG_LibJpeg(benchmark::State& state)
{
    Files& files = TheFiles();
    const Picture& picture = files.pictures[state.range(0)];
    const std::string out = files.folder.path + "/peer.jpg";
    for (auto _ : state)
        if (!bench::CompressJpegToFile(out.c_str(), PictureBytes(picture), picture.width, picture.height,
                                       CGImageGetBytesPerRow(picture.image), JCS_EXT_XRGB, 4, 85)) {
            state.SkipWithError("libjpeg failed");
            return;
        }
    CountPixels(state, picture);
}

// Each round the picture's R, G, B taken out of its bytes and saved to
// peer.<extension> by `save`, with libvips on one thread.
template <typename Save>
void VipsSave(benchmark::State& state, const char* extension, Save save)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return;
    }
    vips_concurrency_set(1);
    Files& files = TheFiles();
    const Picture& picture = files.pictures[state.range(0)];
    const std::string out = files.folder.path + "/peer." + extension;
    const std::size_t size = std::size_t(picture.width) * std::size_t(picture.height) * 4;
    VipsImage* xrgb = vips_image_new_from_memory(PictureBytes(picture), size, picture.width, picture.height, 4,
                                                 VIPS_FORMAT_UCHAR);
    if (!xrgb) {
        state.SkipWithError("libvips failed");
        return;
    }
    bool ok = true;
    for (auto _ : state) {
        VipsImage* rgb = nullptr;
        ok = vips_extract_band(xrgb, &rgb, 1, "n", 3, nullptr) == 0 && save(rgb, out.c_str()) == 0;
        if (rgb)
            g_object_unref(rgb);
        if (!ok) {
            state.SkipWithError("libvips failed");
            break;
        }
    }
    g_object_unref(xrgb);
    if (ok)
        CountPixels(state, picture);
}

void BM_SaveJPEG_Vips(benchmark::State& state)
{
    VipsSave(state, "jpg",
             [](VipsImage* image, const char* out) { return vips_jpegsave(image, out, "Q", 85, nullptr); });
}

void BM_SaveTIFF_Vips(benchmark::State& state)
{
    VipsSave(state, "tif", [](VipsImage* image, const char* out) {
        return vips_tiffsave(image, out, "compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW, "predictor",
                             VIPS_FOREIGN_TIFF_PREDICTOR_NONE, nullptr);
    });
}

void BM_SavePNG_Vips(benchmark::State& state)
{
    VipsSave(state, "png", [](VipsImage* image, const char* out) {
        return vips_pngsave(image, out, "compression", 6, "filter", VIPS_FOREIGN_PNG_FILTER_ALL, nullptr);
    });
}

// Exiv2 reading each file's metadata, then its pixel size and orientation
// (what getImageProperty answers), quiet as `exiv2 -q`.
void BM_ImageProperties_Exiv2(benchmark::State& state)
{
    Files& files = TheFiles();
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    const Exiv2::ExifKey orientationKey("Exif.Image.Orientation");
    for (auto _ : state) {
        for (const std::string& path : files.jpegs) {
            long displayWidth = 0;
            try {
                Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
                image->readMetadata();
                const Exiv2::ExifData& exif = image->exifData();
                const auto orientation = exif.findKey(orientationKey);
                const long turn = orientation != exif.end() ? orientation->toLong() : 1;
                const bool turned = turn == 6 || turn == 8;
                displayWidth = turned ? image->pixelHeight() : image->pixelWidth();
            } catch (const Exiv2::AnyError&) {
            }
            if (displayWidth != 1200) {
                state.SkipWithError("Exiv2 did not read the properties");
                return;
            }
        }
    }
}

} // namespace

BENCHMARK(BM_SaveJPEG_Ours)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJPEG_LibJpeg)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJPEG_Vips)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTIFF_Ours)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTIFF_Vips)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePNG_Ours)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePNG_Vips)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageProperties_Ours)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageProperties_Exiv2)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
