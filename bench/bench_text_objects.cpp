// Text objects on a print page: an 8 x 10 inch page at 300 dpi (2400 x 3000),
// white, with a two-line text and the same text turned 90 degrees (argument
// 0) or with a QR code of 40 characters (argument 1), drawn by the objects'
// print path. Peers in the same process, on one thread as ours:
//   - MagickWand (argument 0): the same texts at the same point size in
//     DejaVu Sans (MagickAnnotateImage, one turned 90 degrees) on a white
//     image of the page's size;
//   - libzint (argument 1), the encoder our QR code is made with too: the
//     same code with a border of one module, encoded and rasterised in memory
//     at its printed size.
// Only the drawing is timed: each page is made before the clock, and each
// side draws once before the runs, so that the fonts are loaded.

#include "layout/TTextObject.h"

#include "MagickPeer.h"
#include "OffscreenBenchMain.h"

#include "base/FixMath.h"
#include "graphics/QDOffscreen.h"

#include <zint.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr short kDPI = 300;
constexpr int kWidth = 2400, kHeight = 3000;
const char* const kTwoLines = "Spring Pictures 2027\rLincoln Elementary";
const char* const kQRText = "https://studio.example/order/ISB601-0042"; // 40 characters
constexpr double kQRInches = 1.5;

std::unique_ptr<TTextObject> Text(const char* text, double x, double y, double w, double h)
{
    std::unique_ptr<TTextObject> o(TTextObject::New(
        CLongRect_AC(X2Fix(72 * x), X2Fix(72 * y), X2Fix(72 * (x + w)), X2Fix(72 * (y + h)))));
    o->SetConstants();
    o->fText = CStr255_AC(text);
    o->fTextInfo.size = 24;
    return o;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Args: 0 the two texts, 1 the QR code.
void BM_TextObjects_Ours(benchmark::State& state)
{
    const bool code = state.range(0) == 1;
    auto lines = Text(kTwoLines, 0.5, 0.5, 6, 1);
    auto turned = Text(kTwoLines, 6.5, 2, 1, 6);
    turned->fRotation = 90;
    auto qr = Text(kQRText, 0.5, 2, kQRInches, kQRInches);
    qr->fCodeType = kQRCodeCode;
    // The drawing of one page; its seconds.
    auto drawPage = [&] {
        const Rect bounds { 0, 0, kHeight, kWidth };
        GWorldPtr page = nullptr;
        NewGWorldErased(&page, 32, &bounds, RGBColor { 0xFFFF, 0xFFFF, 0xFFFF });
        const auto start = std::chrono::steady_clock::now();
        if (code) {
            qr->Draw4Printing(page, kDPI, nullptr);
        } else {
            lines->Draw4Printing(page, kDPI, nullptr);
            turned->Draw4Printing(page, kDPI, nullptr);
        }
        const double seconds = SecondsSince(start);
        DisposeGWorld(page);
        return seconds;
    };
    drawPage();
    for (auto _ : state)
        state.SetIterationTime(drawPage());
}

// Arg 0: convert's `-size 2400x3000 xc:white -font DejaVu-Sans -pointsize 100
// -fill black -annotate +150+250 <text> -annotate 90x90+1950+600 <text>`.
void BM_TextObjects_Magick(benchmark::State& state)
{
    const std::string limits = bench::StartMagick();
    const char* const text = "Spring Pictures 2027\nLincoln Elementary";
    PixelWand* white = NewPixelWand();
    PixelWand* black = NewPixelWand();
    PixelSetColor(white, "white");
    PixelSetColor(black, "black");
    DrawingWand* drawing = NewDrawingWand();
    DrawSetFont(drawing, "DejaVu-Sans");
    DrawSetFontSize(drawing, 24.0 * kDPI / 72); // 100 pixels, as ours draws it
    DrawSetFillColor(drawing, black);
    // The drawing of one page; its seconds, negative when it failed.
    auto drawPage = [&] {
        MagickWand* page = NewMagickWand();
        double seconds = -1;
        if (MagickNewImage(page, kWidth, kHeight, white) != MagickFalse) {
            const auto start = std::chrono::steady_clock::now();
            const bool drawn = MagickAnnotateImage(page, drawing, 150, 250, 0, text) != MagickFalse
                && MagickAnnotateImage(page, drawing, 1950, 600, 90, text) != MagickFalse;
            if (drawn)
                seconds = SecondsSince(start);
        }
        DestroyMagickWand(page);
        return seconds;
    };
    if (drawPage() < 0) {
        state.SkipWithError("MagickWand could not draw the texts");
    } else {
        for (auto _ : state) {
            const double seconds = drawPage();
            if (seconds < 0) {
                state.SkipWithError("MagickWand could not draw the texts");
                break;
            }
            state.SetIterationTime(seconds);
        }
    }
    DestroyDrawingWand(drawing);
    DestroyPixelWand(black);
    DestroyPixelWand(white);
    state.SetLabel(limits);
}

// Arg 1: QR code, level M, one module of border (31 modules across),
// scaled to the code's printed width (zint's scale 0.5 is one pixel a module).
void BM_TextObjects_Zint(benchmark::State& state)
{
    const float scale = float(kQRInches * kDPI / 31.0 / 2.0);
    // The encoding of one code; its seconds, negative when it failed.
    auto encode = [&] {
        const auto start = std::chrono::steady_clock::now();
        zint_symbol* symbol = ZBarcode_Create();
        if (!symbol)
            return -1.0;
        symbol->symbology = BARCODE_QRCODE;
        symbol->input_mode = DATA_MODE;
        symbol->option_1 = 2;
        symbol->whitespace_width = 1;
        symbol->whitespace_height = 1;
        symbol->scale = scale;
        const bool made = ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(kQRText),
                                                     int(std::strlen(kQRText)), 0)
                < ZINT_ERROR
            && symbol->bitmap;
        ZBarcode_Delete(symbol);
        return made ? SecondsSince(start) : -1.0;
    };
    if (encode() < 0) {
        state.SkipWithError("libzint could not make the QR code");
        return;
    }
    for (auto _ : state) {
        const double seconds = encode();
        if (seconds < 0) {
            state.SkipWithError("libzint could not make the QR code");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

BENCHMARK(BM_TextObjects_Ours)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextObjects_Magick)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextObjects_Zint)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
