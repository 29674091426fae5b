// Writing a Quartz image with saveCGImageRefToPath: a 24-megapixel
// photograph (6000 x 4000) and a 300-dpi 8 x 10 page (2400 x 3000), as JPEG
// at quality 85, LZW TIFF and PNG; and reading the properties of 1,000 JPEG
// files with getImageProperty.
//
// Peers in the same run, on the same pixels as an uncompressed PPM (so no
// decoding is timed), each tool's start measured on a 16 x 16 PPM and
// subtracted:
//   - JPEG: `cjpeg -quality 85` and `vips jpegsave --Q 85`;
//   - TIFF: `vips tiffsave --compression lzw`;
//   - PNG:  `vips pngsave --compression 6` (zlib's default level, as ours);
//   - properties: one `exiv2 -q pr` run over the same 1,000 files, its start
//     measured on one file and subtracted.

#include "foundation/CocoaUtilities.h"

#include "BenchPeers.h"
#include "OffscreenBenchMain.h"
#include "support/ImageFixtures.h"

#include "graphics/CoreGraphics.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width;
    int height;
    CGImageRef image { nullptr };
    std::string ppm;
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

void WritePPM(const std::string& path, CGImageRef image)
{
    const int width = int(CGImageGetWidth(image)), height = int(CGImageGetHeight(image));
    const auto* base = static_cast<const UInt8*>(CGDataProviderGetBytePtr(CGImageGetDataProvider(image)));
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    std::vector<char> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        const UInt8* src = base + std::size_t(y) * CGImageGetBytesPerRow(image);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                row[std::size_t(x) * 3 + c] = char(src[x * 4 + 1 + c]);
        out.write(row.data(), std::streamsize(row.size()));
    }
}

constexpr int kPropertyFiles = 1000;

struct Files {
    bench::PeerFolder folder { "bench_saveimage" };
    Picture pictures[2] { { 6000, 4000 }, { 2400, 3000 } };
    std::string tinyPpm;
    std::vector<std::string> jpegs;

    Files()
    {
        for (Picture& picture : pictures) {
            picture.image = MakeImage(picture.width, picture.height);
            picture.ppm = folder.path + "/picture" + std::to_string(picture.width) + ".ppm";
            WritePPM(picture.ppm, picture.image);
        }
        CGImageRef tiny = MakeImage(16, 16);
        tinyPpm = folder.path + "/tiny.ppm";
        WritePPM(tinyPpm, tiny);
        CGImageRelease(tiny);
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

void Peer(benchmark::State& state, std::vector<std::string> tool, const std::string& extension,
    const std::vector<std::string>& options, bool outputFlag)
{
    Files& files = TheFiles();
    const Picture& picture = files.pictures[state.range(0)];
    const std::string out = files.folder.path + "/peer." + extension;
    std::vector<std::string> work = tool, baseline = tool;
    for (std::vector<std::string>* command : { &work, &baseline }) {
        const std::string& in = command == &work ? picture.ppm : files.tinyPpm;
        if (outputFlag) { // cjpeg OPTIONS -outfile OUT IN
            command->insert(command->end(), options.begin(), options.end());
            command->insert(command->end(), { "-outfile", out, in });
        } else { // vips SAVER IN OUT OPTIONS
            command->insert(command->end(), { in, out });
            command->insert(command->end(), options.begin(), options.end());
        }
    }
    if (bench::TimePeerAgainstBaseline(state, work, baseline))
        CountPixels(state, picture);
}

void BM_SaveJPEG_Cjpeg(benchmark::State& state) { Peer(state, { "cjpeg" }, "jpg", { "-quality", "85" }, true); }
void BM_SaveJPEG_Vips(benchmark::State& state) { Peer(state, { "vips", "jpegsave" }, "jpg", { "--Q", "85" }, false); }
void BM_SaveTIFF_Vips(benchmark::State& state)
{
    Peer(state, { "vips", "tiffsave" }, "tif", { "--compression", "lzw" }, false);
}
void BM_SavePNG_Vips(benchmark::State& state)
{
    Peer(state, { "vips", "pngsave" }, "png", { "--compression", "6" }, false);
}

void BM_ImageProperties_Exiv2(benchmark::State& state)
{
    Files& files = TheFiles();
    std::vector<std::string> work { "exiv2", "-q", "pr" };
    work.insert(work.end(), files.jpegs.begin(), files.jpegs.end());
    bench::TimePeerAgainstBaseline(state, work, { "exiv2", "-q", "pr", files.jpegs.front() });
}

} // namespace

BENCHMARK(BM_SaveJPEG_Ours)->Arg(0)->Arg(1)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJPEG_Cjpeg)->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJPEG_Vips)->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTIFF_Ours)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTIFF_Vips)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePNG_Ours)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePNG_Vips)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageProperties_Ours)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageProperties_Exiv2)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
