// Filling the drag-and-drop page: a template of twelve image boxes (four by
// three on a 16 x 9 inch page) built into a 1920 x 1080 preview area, and
// `LoadPage(1)` filling it from a sitting of twelve 24-megapixel JPEGs, cold
// (every node emptied and its picture read again from its file each round);
// against libvips in this process on one thread, as ours runs: vips_thumbnail
// of each of the same twelve files fitted into the node's size (480 x 360)
// and its pixels made in memory, where they stay until the round ends as the
// nodes' pictures do. libvips's operation cache is off.

// libvips before Qt: Qt's `signals` keyword breaks the GLib headers.
#include "VipsPeer.h"

#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/Offscreen.h"
#include "layout/LayoutFile.h"
#include "layout/TImageObject.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "sittings/TAllFilesHandler.h"
#include "sittings/TImageFileList.h"

#include "BenchPeers.h"
#include "BoxTemplates.h"
#include "support/ImageFixtures.h"

#include "base/CBufferStream_AC.h"
#include "base/CList_AC.h"
#include "base/MacMemory.h"
#include "base/FixMath.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "system/Bundle.h"
#include "OffscreenBenchMain.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kImages = 12, kColumns = 4, kRows = 3;
constexpr int kBoxWidthInches = 4, kBoxHeightInches = 3;
constexpr int kAreaWidth = 1920, kAreaHeight = 1080;
// The page fills the area: 120 pixels an inch.
constexpr int kNodeWidth = kBoxWidthInches * kAreaWidth / (kColumns * kBoxWidthInches);
constexpr int kNodeHeight = kBoxHeightInches * kAreaHeight / (kRows * kBoxHeightInches);
const char* const kTemplateName = "Twelve";

struct Files {
    bench::PeerFolder folder { "bench_droppage" };
    std::vector<std::string> pictures;

    Files()
    {
        imagefixtures::JPEGOptions options;
        options.quality = 90;
        options.noise = 6;
        const imagefixtures::Bytes photo = imagefixtures::MakeJPEG(6000, 4000, options);
        for (int n = 1; n <= kImages; ++n) {
            pictures.push_back(folder.path + "/IMG_" + std::to_string(1000 + n) + ".jpg");
            imagefixtures::WriteFile(pictures.back(), photo);
        }

        std::vector<CLongRect_AC> boxes;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const int left = column * kBoxWidthInches * 72, top = row * kBoxHeightInches * 72;
                boxes.push_back(CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(left + kBoxWidthInches * 72),
                                             X2Fix(top + kBoxHeightInches * 72)));
            }
        templatesFolder = bench::WriteBoxTemplate(folder.path + "/Templates", kTemplateName, boxes,
                                                  float(kColumns * kBoxWidthInches), float(kRows * kBoxHeightInches));
    }
    FSSpec templatesFolder {};
};

const Files& TheFiles()
{
    static Files files;
    return files;
}

// The sitting of the twelve pictures, current while it lives, and an
// all-images canvas of the twelve-box template.
struct Station {
    TAllFilesHandler handler;
    tNewCanvasSizesVersion14 canvas {};
    tNewCanvasSizesVersion14* savedCanvas { getCurrentCanvas() };
    FSSpec savedTemplates { gTemplateFSSpec };

    Station()
    {
        const Files& files = TheFiles();
        gTemplateFSSpec = files.templatesFolder;
        setCurrentInputHandler(&handler);
        for (const std::string& path : files.pictures) {
            auto* file = new TFile();
            FSSpec fileSpec {};
            PathToFSSpec(path, &fileSpec);
            file->Specify(fileSpec);
            handler.AddToList(file);
        }
        canvas.templateInfo.templateMode1 = 3; // every image of the sitting in turn
        SetCurrentCanvas(&canvas);
    }
    ~Station()
    {
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        SetCurrentCanvas(savedCanvas);
        gTemplateFSSpec = savedTemplates;
    }
};

void BM_DropPageLoad_Ours(benchmark::State& state)
{
    Station station;
    if (station.handler.GetFileList()->GetSize() != kImages) {
        state.SkipWithError("the sitting could not be filled");
        return;
    }
    auto page = std::make_unique<TDropView>();
    page->DoPostCreate(nullptr);
    page->DrawViews(CRect_AC(0, 0, kAreaWidth, kAreaHeight), bench::TemplateNamed(kTemplateName), false);
    if (page->GetNumberNodes() != kImages) {
        state.SkipWithError("the template did not build twelve nodes");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        page->ClearTemplate();
        state.ResumeTiming();
        page->LoadPage(1);
    }
    int filled = 0;
    for (TView* view : page->GetSubViews())
        if (auto* node = dynamic_cast<TDropPreviewImage*>(view); node && node->GetImage())
            ++filled;
    if (filled != kImages)
        state.SkipWithError("the page was not filled");
}

void BM_DropPageLoad_Vips(benchmark::State& state)
{
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return;
    }
    vips_concurrency_set(1);
    const Files& files = TheFiles();
    std::vector<VipsImage*> thumbs;
    const auto release = [&thumbs] {
        for (VipsImage* image : thumbs)
            g_object_unref(image);
        thumbs.clear();
    };
    for (auto _ : state) {
        state.PauseTiming();
        release();
        state.ResumeTiming();
        for (const std::string& path : files.pictures) {
            VipsImage* thumb = nullptr;
            VipsImage* pixels = nullptr;
            if (vips_thumbnail(path.c_str(), &thumb, kNodeWidth, "height", kNodeHeight, nullptr) == 0)
                pixels = vips_image_copy_memory(thumb);
            if (thumb)
                g_object_unref(thumb);
            if (!pixels) {
                state.SkipWithError("libvips could not make a thumbnail");
                release();
                return;
            }
            thumbs.push_back(pixels);
        }
    }
    release();
    state.SetLabel("1 thread");
}

} // namespace

BENCHMARK(BM_DropPageLoad_Ours)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropPageLoad_Vips)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The progress windows from the source tree's resources.
    RunOffscreenBenchmarks(argc, argv, [] {
        SetBundleResourcesPath(std::string(VORL_SOURCE_DIR) + "/resources");
        RegisterMacAppClasses();
    });
    return 0;
}
