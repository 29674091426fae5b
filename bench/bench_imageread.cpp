// Reading a 6000 x 4000 JPEG (quality 90, 4:2:0, with an EXIF orientation
// and a stored thumbnail) at the preview size 3000 x 2000, as the preview
// paths of the image-file handlers read it:
//   - CImageFile's half-size form, drawn into a new world;
//   - getGWorldFromFileSpec(fileSpec, 2, size), with applyEmbeddedProfile off
//     (through a picture) and on (through the importer);
// and the thumbnail form of CImageFile.
//
// Peers in the same run:
//   - the floor: a bare in-process libjpeg-turbo decode of the same file at
//     scale_num / scale_denom 1/2 into a buffer;
//   - `djpeg -scale 1/2 -outfile /dev/null`, its start measured on a 16 x 16
//     JPEG and subtracted;
//   - `vipsthumbnail --size 3000` to a .v file (and `--size 160` for the
//     thumbnail), start-up subtracted the same way.

#include "prefs/ColorSyncPrefs.h"
#include "imaging/ImageFile.h"
#include "imaging/QuickTimeReading.h"

#include "BenchPeers.h"
#include "support/ImageFixtures.h"

#include "OffscreenBenchMain.h"
#include "base/MacMemory.h"
#include "files/FSRef.h"
#include "foundation/CocoaContext.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDOffscreen.h"
#include "imaging/Offscreen.h"

#include <benchmark/benchmark.h>


#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

struct Files {
    bench::PeerFolder folder { "bench_imageread" };
    std::string photo;
    std::string tiny;
    imagefixtures::Bytes bytes;
    FSSpec fileSpec {};
    FSRef ref {};

    Files()
    {
        imagefixtures::JPEGOptions options;
        options.quality = 90;
        options.noise = 6;
        imagefixtures::ExifOptions exif;
        exif.orientation = 6;
        exif.thumbnail = imagefixtures::MakeJPEG(160, 107);
        bytes = imagefixtures::WithExif(imagefixtures::MakeJPEG(kWidth, kHeight, options), exif);
        photo = folder.path + "/photo.jpg";
        tiny = folder.path + "/tiny.jpg";
        imagefixtures::WriteFile(photo, bytes);
        imagefixtures::WriteFile(tiny, imagefixtures::MakeJPEG(16, 16));
        fileSpec = NSStringFilePathToFSSpec(QString::fromStdString(photo));
        FSPathMakeRef(reinterpret_cast<const UInt8*>(photo.c_str()), &ref, nullptr);
    }
};

const Files& TheFiles()
{
    static Files files;
    return files;
}

// ---- Ours ------------------------------------------------------------------------

// The half-size image drawn into a new world of its size.
void BM_Preview_Ours_CImageFile(benchmark::State& state)
{
    Files& files = const_cast<Files&>(TheFiles());
    for (auto _ : state) {
        CocoaContext context;
        CImageFile file(&files.ref, 1, 1);
        CGImageRef image = file.GetCurrentCGImage();
        const CGRect rect = file.GetImageRect();
        Rect bounds { 0, 0, static_cast<short>(rect.size.height), static_cast<short>(rect.size.width) };
        GWorldPtr world = myNewGWorld(&bounds);
        CGContextRef cg = nullptr;
        if (!image || !world || QDBeginCGContext(world, &cg) != noErr) {
            state.SkipWithError("the preview could not be read");
            return;
        }
        CGContextDrawImage(cg, rect, image);
        QDEndCGContext(world, &cg);
        CGImageRelease(image);
        benchmark::DoNotOptimize(world);
        myDisposeGWorld(world, false);
    }
}

void ReadPreviewWorld(benchmark::State& state, bool applyEmbeddedProfile)
{
    const Files& files = TheFiles();
    const SInt16 saved = getMyColorSyncPrefs()->applyEmbeddedProfile;
    getMyColorSyncPrefs()->applyEmbeddedProfile = applyEmbeddedProfile ? 1 : 0;
    for (auto _ : state) {
        CPoint_AC size;
        GWorldPtr world = getGWorldFromFileSpec(files.fileSpec, 2, size);
        if (!world) {
            state.SkipWithError("the preview could not be read");
            break;
        }
        myDisposeGWorld(world, false);
    }
    getMyColorSyncPrefs()->applyEmbeddedProfile = saved;
}

void BM_Preview_Ours_GWorldProfileOff(benchmark::State& state)
{
    ReadPreviewWorld(state, false);
}

void BM_Preview_Ours_GWorldProfileOn(benchmark::State& state)
{
    ReadPreviewWorld(state, true);
}

void BM_Thumbnail_Ours(benchmark::State& state)
{
    Files& files = const_cast<Files&>(TheFiles());
    for (auto _ : state) {
        CocoaContext context;
        CImageFile file(1, &files.ref);
        if (file.GetImageRect().size.width <= 0) {
            state.SkipWithError("no thumbnail");
            return;
        }
    }
}

// ---- The floor: libjpeg-turbo at 1/2 --------------------------------------------

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Each decode into memory of its own, as a decoder hands out a new image.
void BM_Preview_Floor(benchmark::State& state)
{
    const Files& files = TheFiles();
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> pixels;
        jpeg_decompress_struct cinfo;
        ErrorManager err;
        cinfo.err = jpeg_std_error(&err.pub);
        err.pub.error_exit = [](j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorManager*>(c->err)->jump, 1); };
        if (setjmp(err.jump)) {
            jpeg_destroy_decompress(&cinfo);
            state.SkipWithError("libjpeg failed");
            return;
        }
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, files.bytes.data(), static_cast<unsigned long>(files.bytes.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.scale_num = 1;
        cinfo.scale_denom = 2;
        cinfo.out_color_space = JCS_EXT_XRGB;
        jpeg_start_decompress(&cinfo);
        pixels.reset(new unsigned char[std::size_t(cinfo.output_width) * cinfo.output_height * 4]);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.get() + std::size_t(cinfo.output_scanline) * cinfo.output_width * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.get());
    }
}

// ---- Command-line peers, start-up subtracted ----------------------------------------

void TimedPeer(benchmark::State& state, const std::vector<std::string>& work, const std::vector<std::string>& start,
    const char* tool)
{
    for (auto _ : state) {
        const double base = bench::RunTimed(start);
        const double total = bench::RunTimed(work);
        if (base < 0 || total < 0) {
            state.SkipWithError((std::string(tool) + " is not installed or failed").c_str());
            return;
        }
        state.SetIterationTime(std::max(total - base, 1e-6));
    }
}

void BM_Preview_Djpeg(benchmark::State& state)
{
    const Files& files = TheFiles();
    TimedPeer(state, { "djpeg", "-scale", "1/2", "-outfile", "/dev/null", files.photo },
        { "djpeg", "-scale", "1/2", "-outfile", "/dev/null", files.tiny }, "djpeg");
}

void BM_Preview_Vips(benchmark::State& state)
{
    const Files& files = TheFiles();
    const std::string out = files.folder.path + "/out.v";
    TimedPeer(state, { "vipsthumbnail", "--size", "3000", "-o", out, files.photo },
        { "vipsthumbnail", "--size", "3000", "-o", out, files.tiny }, "vipsthumbnail");
}

void BM_Thumbnail_Vips(benchmark::State& state)
{
    const Files& files = TheFiles();
    const std::string out = files.folder.path + "/thumb.v";
    TimedPeer(state, { "vipsthumbnail", "--size", "160", "-o", out, files.photo },
        { "vipsthumbnail", "--size", "160", "-o", out, files.tiny }, "vipsthumbnail");
}

} // namespace

BENCHMARK(BM_Preview_Ours_CImageFile)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_Ours_GWorldProfileOff)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_Ours_GWorldProfileOn)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_Floor)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_Djpeg)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_Vips)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumbnail_Ours)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumbnail_Vips)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
