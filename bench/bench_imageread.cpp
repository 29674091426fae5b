// Reading a 6000 x 4000 JPEG (quality 90, 4:2:0, with an EXIF orientation
// and a stored thumbnail) at the preview size 3000 x 2000, as the preview
// paths of the image-file handlers read it:
//   - CImageFile's half-size form, drawn into a new world;
//   - getGWorldFromFileSpec(fileSpec, 2, size), with applyEmbeddedProfile off
//     (through a picture) and on (through the importer);
// and the thumbnail form of CImageFile.
//
// Peers in the same process, on one thread as ours:
//   - the floor: a bare libjpeg-turbo decode of the same JPEG, held in
//     memory, at scale_num / scale_denom 1/2 into a buffer;
//   - libvips: for the preview, the same file loaded with the JPEG's 1/2
//     shrink-on-load (vips_jpegload "shrink" 2, what ours does);
//     vips_thumbnail would decode at full size and resize, as vips keeps a
//     factor of 2 of its own resize beyond the shrink-on-load. For the
//     thumbnail, vips_thumbnail of the file to 160 pixels, its EXIF
//     orientation left alone as ours leaves it. The pixels are computed
//     into memory.
// Each benchmark times its passes after one untimed pass, so that none pays
// for the fresh memory of the others.

// Before Qt: GLib's headers use a word that Qt takes as a keyword.
#include "VipsPeer.h"

#include "prefs/ColorSyncPrefs.h"
#include "imaging/CGImageDrawing.h"
#include "imaging/ImageFile.h"
#include "imaging/QuickTimeReading.h"

#include "BenchPeers.h"
#include "LibJpegPeer.h"
#include "WarmPasses.h"
#include "support/ImageFixtures.h"

#include "OffscreenBenchMain.h"
#include "base/MacMemory.h"
#include "files/FSRef.h"
#include "foundation/CocoaContext.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDOffscreen.h"
#include "imaging/Offscreen.h"

#include <benchmark/benchmark.h>


#include <string>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

struct Files {
    bench::PeerFolder folder { "bench_imageread" };
    std::string photo;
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
        imagefixtures::WriteFile(photo, bytes);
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

// The half-size image drawn into a new world of its size, as the preview
// of the all-files input handler makes it.
bool ReadHalfSizeIntoWorld(FSRef* ref)
{
    CocoaContext context;
    CImageFile file(ref, 1, 1);
    CGImageRef image = file.GetCurrentCGImage();
    if (!image)
        return false;
    const CGRect rect = file.GetImageRect();
    Rect bounds { 0, 0, static_cast<short>(rect.size.height), static_cast<short>(rect.size.width) };
    GWorldPtr world = myNewGWorldWithCGImage(&bounds, image, rect, file.GetOrientation() == 3);
    benchmark::DoNotOptimize(world);
    const bool drawn = world != nullptr;
    myDisposeGWorld(world, false);
    return drawn;
}

void BM_Preview_Ours_CImageFile(benchmark::State& state)
{
    Files& files = const_cast<Files&>(TheFiles());
    bench::TimeWarmPasses(state, [&] { return ReadHalfSizeIntoWorld(&files.ref); }, "the preview could not be read");
}

void ReadPreviewWorld(benchmark::State& state, bool applyEmbeddedProfile)
{
    const Files& files = TheFiles();
    const SInt16 saved = getMyColorSyncPrefs()->applyEmbeddedProfile;
    getMyColorSyncPrefs()->applyEmbeddedProfile = applyEmbeddedProfile ? 1 : 0;
    bench::TimeWarmPasses(state, [&] {
        CPoint_AC size;
        GWorldPtr world = getGWorldFromFileSpec(files.fileSpec, 2, size);
        const bool read = world != nullptr;
        myDisposeGWorld(world, false);
        return read;
    }, "the preview could not be read");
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
    bench::TimeWarmPasses(state, [&] {
        CocoaContext context;
        CImageFile file(1, &files.ref);
        return file.GetImageRect().size.width > 0;
    }, "no thumbnail");
}

// ---- The floor: libjpeg-turbo at 1/2 --------------------------------------------

// Each decode into memory of its own, as a decoder hands out a new image.
void BM_Preview_Floor(benchmark::State& state)
{
    const Files& files = TheFiles();
    bench::TimeWarmPasses(state, [&] { return bench::LibJpegDecodeHalf(files.bytes.data(), files.bytes.size()); },
        "libjpeg failed");
}

// ---- libvips ------------------------------------------------------------------------

// vips_thumbnail of the file, its longer side `size` (shrunk on load where
// the JPEG allows), the pixels written into memory of their own.
bool VipsThumbnail(const std::string& path, int size)
{
    VipsImage* image = nullptr;
    return bench::ComputeIntoMemory(vips_thumbnail(path.c_str(), &image, size, "no_rotate", TRUE, nullptr) == 0, image);
}

// The file decoded at 1/2 by libjpeg's own scaling, the pixels written into
// memory of their own.
bool VipsHalfLoad(const std::string& path)
{
    VipsImage* image = nullptr;
    const bool loaded = vips_jpegload(path.c_str(), &image, "shrink", 2, nullptr) == 0;
    return bench::ComputeIntoMemory(loaded && image->Xsize == kWidth / 2, image);
}

bool StartVipsOnOneThread(benchmark::State& state)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return false;
    }
    vips_concurrency_set(1);
    return true;
}

void BM_Preview_Vips(benchmark::State& state)
{
    if (!StartVipsOnOneThread(state))
        return;
    const Files& files = TheFiles();
    bench::TimeWarmPasses(state, [&] { return VipsHalfLoad(files.photo); }, "vips_jpegload failed");
    state.SetLabel("jpegload shrink 2");
}

void BM_Thumbnail_Vips(benchmark::State& state)
{
    if (!StartVipsOnOneThread(state))
        return;
    const Files& files = TheFiles();
    bench::TimeWarmPasses(state, [&] { return VipsThumbnail(files.photo, 160); }, "vips_thumbnail failed");
}

} // namespace

BENCHMARK(BM_Preview_Ours_CImageFile)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_Ours_GWorldProfileOff)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_Ours_GWorldProfileOn)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_Floor)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_Vips)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumbnail_Ours)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Thumbnail_Vips)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
