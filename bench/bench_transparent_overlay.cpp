// A transparent overlay printed: a full-page 2400 x 3000 RGBA PNG frame
// composited over an 8 x 10 inch page at 300 dpi by Draw4Printing, cold (a
// new object: decode and draw) and warm (the same object: draw only),
// against `vips composite2` and ImageMagick's `composite` laying the same PNG
// over the same page (read both, composite, write a raw image). The ratios
// to the peers are printed at the end.

#include "BenchPeers.h"
#include "OffscreenBenchMain.h"

#include "foundation/AppFolders.h"
#include "imaging/Offscreen.h"
#include "imaging/PixelWords.h"
#include "layout/OverlayFiles.h"
#include "layout/TTransparentOverlayObject.h"

#include "base/FixMath.h"
#include "files/DirectoryIDs.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace {

const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92";
constexpr int kWidth = 2400;
constexpr int kHeight = 3000;

struct Files {
    bench::PeerFolder folder { "vorl-tran-bench" };
    std::string frame, page, tinyFrame, tinyPage;
    Files()
    {
        const std::string graphics = folder.path + "/" + kGraphicsFolder;
        std::filesystem::create_directories(graphics + "/FRAMES");
        frame = graphics + "/FRAMES/Frame.png";
        QImage image(kWidth, kHeight, QImage::Format_ARGB32);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < kWidth; ++x) {
                const int depth = std::min({ x, y, kWidth - 1 - x, kHeight - 1 - y });
                const int alpha = depth < 150 ? 255 : depth < 400 ? 255 * (400 - depth) / 250 : 0;
                row[x] = qRgba(x & 0xFF, 90, y & 0xFF, alpha);
            }
        }
        image.save(QString::fromStdString(frame), "PNG");
        page = folder.path + "/page.png";
        QImage background(kWidth, kHeight, QImage::Format_RGB32);
        background.fill(qRgb(216, 160, 120));
        background.save(QString::fromStdString(page), "PNG");
        tinyFrame = folder.path + "/tiny-frame.png";
        tinyPage = folder.path + "/tiny-page.png";
        QImage(8, 8, QImage::Format_ARGB32).save(QString::fromStdString(tinyFrame), "PNG");
        QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(tinyPage), "PNG");
        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        DirIDOfPath(graphics, &vRefNum, &dirID);
        gOverlayFilesFSSpec = FSSpec { vRefNum, dirID, {} };
    }
};

std::unique_ptr<Files> gFiles;

Files& TheFiles()
{
    if (!gFiles)
        gFiles = std::make_unique<Files>();
    return *gFiles;
}

using bench::Record;
using bench::Seconds;

// The 8 x 10 inch frame object at the page's top-left.
std::unique_ptr<TTransparentOverlayObject> NewFrame()
{
    std::unique_ptr<TTransparentOverlayObject> frame(
        TTransparentOverlayObject::New(CLongRect_AC(0, 0, X2Fix(576), X2Fix(720))));
    frame->SetConstants();
    frame->fGraphicFile.name[0] = 9;
    std::memcpy(frame->fGraphicFile.name + 1, "Frame.png", 9);
    frame->fCategory = TemplatePascalStr<32>("FRAMES");
    return frame;
}

GWorldPtr NewPage()
{
    Rect bounds { 0, 0, kHeight, kWidth };
    return myNewColoredGWorld(&bounds, CRGBColor_AC(0xD8D8, 0xA0A0, 0x7878));
}

// One drawing timed; the page is made before the clock starts.
double TimedDraw(TTransparentOverlayObject& frame, benchmark::State& state)
{
    GWorldPtr page = NewPage();
    const auto start = std::chrono::steady_clock::now();
    frame.Draw4Printing(page, 300, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!frame.fImage)
        state.SkipWithError("the frame did not load");
    else {
        PixelWorldAccess access(page);
        if ((loadPixel(pixelRow(access.info(), 10) + 10) & 0xFF00) != 0x5A00)
            state.SkipWithError("the frame was not drawn");
    }
    myDisposeGWorld(page, false);
    return seconds;
}

void BM_TransparentOverlay_Cold(benchmark::State& state)
{
    TheFiles();
    double total = 0;
    for (auto _ : state) {
        auto frame = NewFrame();
        const double seconds = TimedDraw(*frame, state);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    Record(state, "cold", total);
}

void BM_TransparentOverlay_Warm(benchmark::State& state)
{
    TheFiles();
    auto frame = NewFrame();
    GWorldPtr first = NewPage();
    frame->Draw4Printing(first, 300, nullptr);
    myDisposeGWorld(first, false);
    double total = 0;
    for (auto _ : state) {
        const double seconds = TimedDraw(*frame, state);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    Record(state, "warm", total);
}

// A peer: the work less the same command on 8 x 8 images.
void TimePeer(benchmark::State& state, const char* name,
              const std::function<std::vector<std::string>(const std::string&, const std::string&, const std::string&)>&
                  command)
{
    Files& files = TheFiles();
    const std::string out = files.folder.path + "/out";
    double total = 0;
    for (auto _ : state) {
        const double base = bench::RunTimed(command(files.tinyPage, files.tinyFrame, out));
        const double work = bench::RunTimed(command(files.page, files.frame, out));
        if (base < 0 || work < 0) {
            state.SkipWithError("the peer failed or is not installed");
            return;
        }
        const double seconds = std::max(work - base, 1e-6);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    Record(state, name, total);
}

void BM_TransparentOverlay_Vips(benchmark::State& state)
{
    TimePeer(state, "vips", [](const std::string& page, const std::string& frame, const std::string& out) {
        return std::vector<std::string> { "vips", "composite2", page, frame, out + ".v", "over" };
    });
}

void BM_TransparentOverlay_ImageMagick(benchmark::State& state)
{
    TimePeer(state, "magick", [](const std::string& page, const std::string& frame, const std::string& out) {
        return std::vector<std::string> { "composite", frame, page, out + ".miff" };
    });
}

BENCHMARK(BM_TransparentOverlay_Cold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransparentOverlay_Warm)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransparentOverlay_Vips)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransparentOverlay_ImageMagick)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = RunOffscreenBenchmarks(argc, argv);
    gFiles.reset();
    const auto& s = Seconds();
    for (const char* peer : { "vips", "magick" }) {
        if (!(s.count(peer) && s.count("cold") && s.count("warm") && s.at(peer) > 0)) {
            std::printf("transparent overlay: no ratios against %s (a benchmark did not run)\n", peer);
            continue;
        }
        std::printf("transparent overlay against %s: cold/peer %.2f, warm/peer %.2f (cold %.1f ms, warm %.1f ms, "
                    "peer %.1f ms)\n",
                    peer, s.at("cold") / s.at(peer), s.at("warm") / s.at(peer), s.at("cold") * 1e3,
                    s.at("warm") * 1e3, s.at(peer) * 1e3);
    }
    return result;
}
