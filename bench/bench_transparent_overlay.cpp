// A transparent overlay printed: a full-page 2400 x 3000 RGBA PNG frame
// composited over an 8 x 10 inch page at 300 dpi by Draw4Printing, cold
// (argument 0: a new object, decode and draw) and warm (argument 1: the same
// object, draw only), against libvips and MagickWand in the same process, on
// one thread as ours, reading the same PNG file and laying it over a page of
// the same colour in memory, the result in memory. Every side's page is made
// before the clock. The ratios to the peers are printed at the end.

// libvips before Qt: Qt's `signals` keyword breaks the GLib headers.
#include "VipsPeer.h"

#include "BenchPeers.h"
#include "MagickPeer.h"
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
#include <map>
#include <memory>

namespace {

const std::string kGraphicsFolder = "VORL GRAPHICS FOLDER \xC6\x92";
constexpr int kWidth = 2400;
constexpr int kHeight = 3000;

struct Files {
    bench::PeerFolder folder { "vorl-tran-bench" };
    std::string frame;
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

// Args: 0 cold, 1 warm.
void BM_TransparentOverlay_Ours(benchmark::State& state)
{
    TheFiles();
    const bool warm = state.range(0) == 1;
    std::unique_ptr<TTransparentOverlayObject> frame;
    if (warm) {
        frame = NewFrame();
        GWorldPtr first = NewPage();
        frame->Draw4Printing(first, 300, nullptr);
        myDisposeGWorld(first, false);
    }
    double total = 0;
    for (auto _ : state) {
        if (!warm)
            frame = NewFrame();
        const double seconds = TimedDraw(*frame, state);
        total += seconds;
        state.SetIterationTime(seconds);
    }
    Record(state, warm ? "warm" : "cold", total);
    state.SetLabel(warm ? "warm: draw only" : "cold: decode and draw");
}

// libvips: the PNG read and laid over the page with composite2 "over", the
// result written into a new image in memory. The page (the same colour, sRGB
// with three bands as a page read from a PNG file is) is in memory before the
// clock; libvips does not change it, so one serves every run. As with ours,
// the images are released after the clock.
void BM_TransparentOverlay_Vips(benchmark::State& state)
{
    Files& files = TheFiles();
    if (!bench::StartVips()) {
        state.SkipWithError("libvips could not be started");
        return;
    }
    vips_concurrency_set(1);
    VipsImage* page = vips_image_new_memory();
    {
        VipsImage* black = nullptr;
        VipsImage* colour = nullptr;
        VipsImage* rgb = nullptr;
        const double ones[3] = { 1, 1, 1 };
        const double pageColour[3] = { 216, 160, 120 };
        const bool made = vips_black(&black, kWidth, kHeight, "bands", 3, nullptr) == 0
            && vips_linear(black, &colour, ones, pageColour, 3, "uchar", TRUE, nullptr) == 0
            && vips_copy(colour, &rgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) == 0
            && vips_image_write(rgb, page) == 0;
        for (VipsImage* image : { rgb, colour, black })
            if (image)
                g_object_unref(image);
        if (!made) {
            g_object_unref(page);
            state.SkipWithError("libvips could not make the page");
            return;
        }
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        VipsImage* frame = vips_image_new_from_file(files.frame.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        VipsImage* laid = nullptr;
        VipsImage* result = nullptr;
        const bool done = frame && vips_composite2(page, frame, &laid, VIPS_BLEND_MODE_OVER, nullptr) == 0
            && (result = vips_image_new_memory()) && vips_image_write(laid, result) == 0;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (VipsImage* image : { result, laid, frame })
            if (image)
                g_object_unref(image);
        if (!done) {
            state.SkipWithError("libvips could not lay the frame over the page");
            break;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    g_object_unref(page);
    Record(state, "vips", total);
}

// MagickWand, as `composite Frame.png page out`: the PNG read and laid over
// the page with the "over" operator. The page (the same colour) is made
// before the clock, a new one for every run as the composite changes it; the
// images are released after the clock.
void BM_TransparentOverlay_Magick(benchmark::State& state)
{
    Files& files = TheFiles();
    const std::string limits = bench::StartMagick();
    PixelWand* colour = NewPixelWand();
    PixelSetColor(colour, "rgb(216,160,120)");
    double total = 0;
    for (auto _ : state) {
        MagickWand* page = NewMagickWand();
        MagickWand* frame = NewMagickWand();
        bool done = MagickNewImage(page, kWidth, kHeight, colour) != MagickFalse;
        const auto start = std::chrono::steady_clock::now();
        done = done && MagickReadImage(frame, files.frame.c_str()) != MagickFalse
            && MagickCompositeImage(page, frame, OverCompositeOp, 0, 0) != MagickFalse;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        DestroyMagickWand(frame);
        DestroyMagickWand(page);
        if (!done) {
            state.SkipWithError("MagickWand could not lay the frame over the page");
            break;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    DestroyPixelWand(colour);
    Record(state, "magick", total);
    state.SetLabel(limits);
}

BENCHMARK(BM_TransparentOverlay_Ours)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransparentOverlay_Ours)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransparentOverlay_Vips)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransparentOverlay_Magick)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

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
