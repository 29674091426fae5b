// The system print path: a 300-dpi 8 x 10 inch page (2400 x 3000) printed
// by the preview window's print handler through its print view into a
// 600-dpi PDF file (QPrinter's PDF output: the same path as a print up to
// the spool), from the call until the file is closed; against MagickWand in
// the same process, on one thread, taking the same page's pixels from memory,
// scaling them to 4800 x 6000 and writing them as a 600-dpi PDF file.

#include "OffscreenBenchMain.h"
#include "BenchPeers.h"
#include "MagickPeer.h"

#include "print/system/TChooserPrint.h"
#include "print/system/TNamedStdPrintHandler.h"
#include "printers/ChooserPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "graphics/QDOffscreen.h"

#include <QPrinter>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 2400, kHeight = 3000;

// A page with colour in every pixel (gradients and blocks), as a rendered
// composite has.
GWorldPtr PageWorld()
{
    const Rect bounds { 0, 0, kHeight, kWidth };
    GWorldPtr world = nullptr;
    NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm));
    const long rowBytes = GetPixRowBytes(pm);
    for (int y = 0; y < kHeight; ++y) {
        unsigned char* p = base + y * rowBytes;
        for (int x = 0; x < kWidth; ++x, p += 4) {
            p[0] = 0;
            p[1] = static_cast<unsigned char>(x * 255 / kWidth);
            p[2] = static_cast<unsigned char>(y * 255 / kHeight);
            p[3] = static_cast<unsigned char>(((x / 200) + (y / 200)) % 2 ? 220 : 40);
        }
    }
    return world;
}

const std::string& Folder()
{
    static bench::PeerFolder folder("bench_system_print");
    return folder.path;
}

void BM_SystemPrint_Ours(benchmark::State& state)
{
    getMyChooserPrefs()->forcedDPI = 600;
    gPrinterType = kChooserPrinterType;
    tNewCanvasSizesVersion14 canvas;
    canvas.templateInfo.dpi = 300;
    setChooserCanvas(&canvas);
    auto view = std::make_unique<TChooserPrint>();
    auto* handler = new TNamedStdPrintHandler(view.get());
    handler->InstallMargins(Rect { 0, 0, 0, 0 }, true);
    TPrintInfo info = handler->GetPrintInfo();
    info.printerName.clear();
    info.paperWidth = 8 * 7200;
    info.paperHeight = 10 * 7200;
    handler->SetPrintInfo(info);
    const std::string pdf = Folder() + "/ours.pdf";
    TStdPrintHandler::SetDialogResponder([&](TStdPrintHandler::DialogKind, QDialog&, QPrinter& printer) {
        printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    });
    for (auto _ : state) {
        state.PauseTiming();
        GWorldPtr page = PageWorld();
        state.ResumeTiming();
        view->SetOffScreen(page);
        // The framework's print loop with the page the view holds (the
        // handler's own Print renders the preview window's page first).
        if (!handler->TStdPrintHandler::Print(cPrintToFile)) {
            state.SkipWithError("the page could not be printed into the PDF file");
            break;
        }
    }
    TStdPrintHandler::SetDialogResponder(nullptr);
    setChooserCanvas(nullptr);
}

// The page's pixels packed row after row (x, red, green, blue, as the world
// holds them), made once before the clock: ours too starts from the page in
// memory.
std::vector<unsigned char> PagePixels()
{
    std::vector<unsigned char> pixels(std::size_t(kWidth) * kHeight * 4);
    GWorldPtr page = PageWorld();
    PixMapHandle pm = GetGWorldPixMap(page);
    const auto* base = reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pm));
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(pixels.data() + std::size_t(y) * kWidth * 4, base + y * GetPixRowBytes(pm), std::size_t(kWidth) * 4);
    DisposeGWorld(page);
    return pixels;
}

void BM_SystemPrint_Magick(benchmark::State& state)
{
    const std::string limits = bench::StartMagick();
    const std::vector<unsigned char> pixels = PagePixels();
    // ImageMagick's PDF writer under its "EPDF" name: the system's policy may
    // refuse the plain "PDF" one.
    const std::string pdf = "EPDF:" + Folder() + "/magick.pdf";
    for (auto _ : state) {
        MagickWand* wand = NewMagickWand();
        const bool ok
            = MagickConstituteImage(wand, kWidth, kHeight, "PRGB", CharPixel, pixels.data()) != MagickFalse
            && MagickScaleImage(wand, 2 * kWidth, 2 * kHeight) != MagickFalse
            && MagickSetResolution(wand, 600, 600) != MagickFalse
            && MagickSetImageResolution(wand, 600, 600) != MagickFalse
            && MagickWriteImage(wand, pdf.c_str()) != MagickFalse;
        DestroyMagickWand(wand);
        if (!ok) {
            state.SkipWithError("MagickWand could not write the PDF file");
            break;
        }
    }
    state.SetLabel(limits);
}

} // namespace

BENCHMARK(BM_SystemPrint_Ours)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SystemPrint_Magick)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The print handler asks the print system for its default printer: a
    // socket nobody listens on keeps every printer of the machine out of it.
    setenv("CUPS_SERVER", (Folder() + "/no-printers.sock").c_str(), 1);
    return RunOffscreenBenchmarks(argc, argv);
}
