// What the operator waits for after a capture: the preview view showing a
// 6000 x 4000 JPEG (quality 90) in views of 1440 x 900 and 2560 x 1440 -
// the preview read through the image-file handler, the quality-2 resample
// into the screen copy and the first draw into the window - against libvips
// in this process on one thread, as ours runs: vips_thumbnail of the same
// file fitted into W x H and its pixels made in memory, its operation cache
// off; and a redraw that only blits the screen copy, against memcpy of the
// view's pixels.

// libvips before Qt: Qt's `signals` keyword breaks the GLib headers.
#include "VipsPeer.h"

#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "capture/TCameraHandler.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/PreviewPrefs.h"
#include "preview/TPreviewImage.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"

#include "BenchPeers.h"
#include "OffscreenBenchMain.h"
#include "support/ImageFixtures.h"

#include "files/TFile.h"
#include "framework/Window.h"
#include "foundation/CocoaContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

struct Files {
    bench::PeerFolder folder { "bench_previewview" };
    std::string photo;

    Files()
    {
        imagefixtures::JPEGOptions options;
        options.quality = 90;
        options.noise = 6;
        photo = folder.path + "/IMG_0001.JPG";
        imagefixtures::WriteFile(photo, imagefixtures::MakeJPEG(kWidth, kHeight, options));
    }
};

const Files& TheFiles()
{
    static Files files;
    return files;
}

class StationHandler : public TAllFilesHandler, public TCameraHandler {
};

// The station's input handler with the photograph listed, and a window of
// the view's size holding the preview view.
struct Station {
    StationHandler handler;
    std::unique_ptr<TWindow> window { new TWindow(WindowKind::document) };
    TPreviewImage* view { new TPreviewImage };

    Station(int width, int height)
    {
        getMyAdvanced2Prefs()->enableBlur = 0;
        getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
        getMyInputPrefs()->useThumbNails = 0;
        getMyPreviewPrefs()->croppingMode = 1;
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        auto* file = new TFile();
        file->Specify(NSStringFilePathToFSSpec(QString::fromStdString(TheFiles().photo)));
        handler.AddToList(file);
        window->SetFrame(CLongRect_AC(0, 0, width, height), false);
        view->SetFrame(CLongRect_AC(0, 0, width, height), false);
        window->AddSubView(view);
        view->DoPostCreate(nullptr);
        window->Show(true, false);
    }
    ~Station()
    {
        window.reset();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
    }
    TImageFileObject* Image() const { return handler.GetFileList()->GetImage(1); }
    // Shows the image and draws it; false when nothing was drawn.
    bool ShowAndDraw()
    {
        view->PreviewImage(Image(), false);
        window->UpdateWindow();
        return view->GetScreenOffscreen() != nullptr;
    }
};

int ViewHeight(int width) { return width == 1440 ? 900 : 1440; }

void BM_PreviewImage_Ours(benchmark::State& state)
{
    const int width = int(state.range(0)), height = ViewHeight(width);
    Station station(width, height);
    if (!station.Image()) {
        state.SkipWithError("the sitting could not be filled");
        return;
    }
    for (auto _ : state) {
        if (!station.ShowAndDraw()) {
            state.SkipWithError("the preview could not be shown");
            return;
        }
    }
}

void BM_PreviewImage_Vips(benchmark::State& state)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return;
    }
    vips_concurrency_set(1);
    const int width = int(state.range(0));
    const std::string& photo = TheFiles().photo;
    for (auto _ : state) {
        VipsImage* thumb = nullptr;
        VipsImage* pixels = nullptr;
        if (vips_thumbnail(photo.c_str(), &thumb, width, "height", ViewHeight(width), nullptr) == 0)
            pixels = vips_image_copy_memory(thumb);
        if (thumb)
            g_object_unref(thumb);
        if (!pixels) {
            state.SkipWithError("libvips could not make the thumbnail");
            return;
        }
        g_object_unref(pixels);
    }
    state.SetLabel("1 thread");
}

void BM_Redraw_Ours(benchmark::State& state)
{
    const int width = int(state.range(0)), height = ViewHeight(width);
    Station station(width, height);
    if (!station.Image() || !station.ShowAndDraw()) {
        state.SkipWithError("the preview could not be shown");
        return;
    }
    for (auto _ : state) {
        station.view->ForceRedraw();
        station.window->UpdateWindow();
    }
}

void BM_Redraw_Memcpy(benchmark::State& state)
{
    const int width = int(state.range(0));
    bench::TimeMemcpy(state, std::size_t(width) * std::size_t(ViewHeight(width)) * 4);
}

} // namespace

BENCHMARK(BM_PreviewImage_Ours)->Arg(1440)->Arg(2560)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewImage_Vips)->Arg(1440)->Arg(2560)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw_Ours)->Arg(1440)->Arg(2560)->Iterations(50)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw_Memcpy)->Arg(1440)->Arg(2560)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
