// The capture-to-preview path of a sitting: the image-file handler reading a
// 6000 x 4000 JPEG (quality 90, orientation 1, colour settings and blur off)
//   - as the preview (half size), against libjpeg-turbo in the same process
//     decoding the same file at scale 1/2 into a buffer;
//   - as the thumbnail, with and without a thumbnail stored in its EXIF
//     block, against libvips in the same process on one thread, as ours
//     reads: vips_thumbnail of the same file to 160 pixels, the pixels
//     computed into memory;
// each timed after one untimed pass, so that none pays for the fresh memory
// of the others; and 200 images drawn into 100 x 100 thumbnail cells, the
// first paint (every thumbnail read from its file and fitted) and a repaint
// (the kept thumbnails copied).

// Before Qt: GLib's headers use a word that Qt takes as a keyword.
#include "VipsPeer.h"

#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "foundation/CocoaContext.h"
#include "imaging/Offscreen.h"
#include "prefs/Advanced2Prefs.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "BenchPeers.h"
#include "LibJpegPeer.h"
#include "OffscreenBenchMain.h"
#include "WarmPasses.h"
#include "support/ImageFixtures.h"

#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kCells = 200, kColumns = 10, kCellSide = 100;

struct Files {
    bench::PeerFolder folder { "bench_preview" };
    std::string withThumbnail, withoutThumbnail;

    Files()
    {
        imagefixtures::JPEGOptions options;
        options.quality = 90;
        options.noise = 6;
        const imagefixtures::Bytes photo = imagefixtures::MakeJPEG(kWidth, kHeight, options);
        imagefixtures::ExifOptions exif;
        exif.orientation = 1;
        withoutThumbnail = folder.path + "/IMG_0001.jpg";
        imagefixtures::WriteFile(withoutThumbnail, imagefixtures::WithExif(photo, exif));
        exif.thumbnail = imagefixtures::MakeJPEG(160, 107);
        withThumbnail = folder.path + "/IMG_0002.jpg";
        imagefixtures::WriteFile(withThumbnail, imagefixtures::WithExif(photo, exif));
    }
};

const Files& TheFiles()
{
    static Files files;
    return files;
}

// The station's input handler, current while it lives, with the
// preferences of the measured path.
struct Station {
    TAllFilesHandler handler;
    Station()
    {
        getMyAdvanced2Prefs()->enableBlur = 0;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
        getMyInputPrefs()->useThumbNails = 0;
        setCurrentInputHandler(&handler);
    }
    ~Station()
    {
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
    }
};

// ---- Preview ----------------------------------------------------------------------------

void BM_Preview_Ours(benchmark::State& state)
{
    Station station;
    station.handler.SetCurrentFile(NSStringFilePathToFSSpec(QString::fromStdString(TheFiles().withThumbnail)));
    bench::TimeWarmPasses(state, [&] {
        GWorldPtr preview = station.handler.GetPreviewImage();
        const bool read = preview != nullptr;
        myDisposeGWorld(preview, false);
        return read;
    }, "the preview could not be read");
}

// The file read and decoded at 1/2 into memory of its own, as ours hands
// out a new world each time.
void BM_Preview_LibJpeg(benchmark::State& state)
{
    const Files& files = TheFiles();
    bench::TimeWarmPasses(state, [&] { return bench::LibJpegDecodeHalf(files.withThumbnail.c_str()); },
        "libjpeg could not read the photograph");
}

// ---- Thumbnail -------------------------------------------------------------------------

void BM_Thumbnail_Ours(benchmark::State& state, bool storedThumbnail)
{
    const Files& files = TheFiles();
    Station station;
    const std::string& path = storedThumbnail ? files.withThumbnail : files.withoutThumbnail;
    station.handler.SetCurrentFile(NSStringFilePathToFSSpec(QString::fromStdString(path)));
    bench::TimeWarmPasses(state, [&] {
        GWorldPtr thumbnail = station.handler.GetThumbnailImage();
        const bool read = thumbnail != nullptr;
        myDisposeGWorld(thumbnail, false);
        return read;
    }, "the thumbnail could not be read");
}

// libvips does not take the stored thumbnail: it decodes the photograph
// shrunk on load and resizes it to 160 pixels.
void BM_Thumbnail_Vips(benchmark::State& state, bool storedThumbnail)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return;
    }
    vips_concurrency_set(1);
    const Files& files = TheFiles();
    const std::string& path = storedThumbnail ? files.withThumbnail : files.withoutThumbnail;
    bench::TimeWarmPasses(state, [&] {
        VipsImage* image = nullptr;
        return bench::ComputeIntoMemory(vips_thumbnail(path.c_str(), &image, 160, nullptr) == 0, image);
    }, "vips_thumbnail failed");
}

// ---- Thumbnail cells -------------------------------------------------------------------

// A window of 200 thumbnail cells, each inside a view holding its label
// 'imag' and mark box 'mark', and a sitting of 200 images (links to the
// photograph with a stored thumbnail).
struct Cells {
    Station station;
    std::unique_ptr<TWindow> window { new TWindow(WindowKind::document) };
    std::vector<TView*> cells;

    Cells()
    {
        const Files& files = TheFiles();
        window->SetFrame(CLongRect_AC(0, 0, kColumns * (kCellSide + 20), (kCells / kColumns) * (kCellSide + 30)), false);
        for (int i = 0; i < kCells; ++i) {
            auto* enclosing = new TView();
            enclosing->SetFrame(CLongRect_AC(0, 0, kCellSide + 20, kCellSide + 30), false);
            enclosing->Locate((i % kColumns) * (kCellSide + 20), (i / kColumns) * (kCellSide + 30), false);
            auto* hide = new TView();
            hide->SetFrame(CLongRect_AC(0, 0, kCellSide, kCellSide), false);
            auto* cell = new TView();
            cell->SetFrame(CLongRect_AC(0, 0, kCellSide, kCellSide), false);
            hide->AddSubView(cell);
            enclosing->AddSubView(hide);
            auto* label = new TStaticText();
            label->SetIdentifier(MakeOSType("imag"));
            label->SetFrame(CLongRect_AC(0, kCellSide + 4, 50, kCellSide + 24), false);
            enclosing->AddSubView(label);
            auto* mark = new TCheckBox();
            mark->SetIdentifier(MakeOSType("mark"));
            mark->SetFrame(CLongRect_AC(60, kCellSide + 4, kCellSide + 20, kCellSide + 24), false);
            enclosing->AddSubView(mark);
            window->AddSubView(enclosing);
            cells.push_back(cell);

            const std::string link = files.folder.path + "/cell" + std::to_string(i) + ".jpg";
            std::error_code ignored;
            std::filesystem::create_hard_link(files.withThumbnail, link, ignored);
            auto* file = new TFile();
            file->Specify(NSStringFilePathToFSSpec(QString::fromStdString(link)));
            station.handler.AddToList(file);
        }
        window->Show(true, false);
    }
    bool Complete() const { return station.handler.GetFileList()->GetSize() == kCells; }
    void DrawAll()
    {
        for (int i = 0; i < kCells; ++i)
            station.handler.GetFileList()->GetImage(i + 1)->DrawContents(cells[i], static_cast<short>(i + 1));
    }
    void ForgetThumbnails()
    {
        for (int i = 1; i <= kCells; ++i)
            station.handler.GetFileList()->GetImage(i)->DeleteOffscreen();
    }
};

void BM_Cells_FirstPaint(benchmark::State& state)
{
    Cells cells;
    if (!cells.Complete()) {
        state.SkipWithError("the sitting could not be filled");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        cells.ForgetThumbnails();
        state.ResumeTiming();
        cells.DrawAll();
    }
}

void BM_Cells_Repaint(benchmark::State& state)
{
    Cells cells;
    if (!cells.Complete()) {
        state.SkipWithError("the sitting could not be filled");
        return;
    }
    cells.DrawAll();
    for (auto _ : state)
        cells.DrawAll();
}

} // namespace

BENCHMARK(BM_Preview_Ours)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Preview_LibJpeg)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Thumbnail_Ours, exif, true)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Thumbnail_Vips, exif, true)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Thumbnail_Ours, none, false)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Thumbnail_Vips, none, false)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cells_FirstPaint)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cells_Repaint)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
