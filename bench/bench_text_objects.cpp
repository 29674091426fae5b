// Text objects on a print page: an 8 x 10 inch page at 300 dpi (2400 x 3000)
// with a two-line text, the same text turned 90 degrees and a QR code of 40
// characters, drawn by the objects' print path. Peers in the same run:
//   - ImageMagick `convert`: the same texts at the same point size in DejaVu
//     Sans (`-annotate`, one turned 90) on a white canvas of the page's size;
//   - the `zint` tool: the QR code as a PNG of the code's printed size.
// Peer times are less their process start (the tool on a trivial input).
// Each figure is the median of the runs; the ratios peer / ours are printed.

#include "layout/TTextObject.h"

#include "BenchPeers.h"

#include "base/FixMath.h"
#include "graphics/QDOffscreen.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr short kDPI = 300;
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

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double OurPage()
{
    auto lines = Text(kTwoLines, 0.5, 0.5, 6, 1);
    auto turned = Text(kTwoLines, 6.5, 2, 1, 6);
    turned->fRotation = 90;
    auto code = Text(kQRText, 0.5, 2, kQRInches, kQRInches);
    code->fCodeType = kQRCodeCode;
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const Rect bounds { 0, 0, 3000, 2400 };
        GWorldPtr page = nullptr;
        NewGWorldErased(&page, 32, &bounds, RGBColor { 0xFFFF, 0xFFFF, 0xFFFF });
        lines->Draw4Printing(page, kDPI, nullptr);
        turned->Draw4Printing(page, kDPI, nullptr);
        code->Draw4Printing(page, kDPI, nullptr);
        DisposeGWorld(page);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return Median(times);
}

// The peer's time less its start, or negative when it cannot run.
double PeerTime(const std::vector<std::string>& work, const std::vector<std::string>& baseline)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const double base = bench::RunTimed(baseline);
        const double total = bench::RunTimed(work);
        if (base < 0 || total < 0)
            return -1;
        times.push_back(std::max(total - base, 1e-6));
    }
    return Median(times);
}

// ImageMagick's own convert (a stand-in of another name may come first in
// the path).
std::string ConvertTool()
{
    for (const char* candidate : { "/usr/bin/convert-im6.q16", "/usr/bin/convert" })
        if (std::filesystem::exists(candidate))
            return candidate;
    return "convert";
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    (void)argc;
    const std::string folder = std::filesystem::temp_directory_path() / "bench_text_objects";
    std::filesystem::create_directories(folder);

    const double ours = OurPage();
    const std::string pointSize = std::to_string(24 * kDPI / 72); // 100 pixels, as ours draws it
    const std::string font = "DejaVu-Sans";
    const std::string convert = ConvertTool();
    const double magick = PeerTime(
        { convert, "-size", "2400x3000", "xc:white", "-font", font, "-pointsize", pointSize, "-fill", "black",
          "-annotate", "+150+250", "Spring Pictures 2027\nLincoln Elementary", "-annotate", "90x90+1950+600",
          "Spring Pictures 2027\nLincoln Elementary", folder + "/page.png" },
        { convert, "-size", "16x16", "xc:white", folder + "/base.png" });
    // 29 modules (version 3, level M) and a border, as wide as the printed code.
    const std::string scale = std::to_string(kQRInches * kDPI / 31.0 / 2.0);
    const double zint = PeerTime({ "zint", "-b", "58", "--secure=2", "--scale=" + scale, "-o", folder + "/qr.png",
                                   "-d", kQRText },
                                 { "zint", "-b", "58", "-o", folder + "/base_qr.png", "-d", "1" });

    std::printf("ours (page with two-line text, turned text, QR code): %.1f ms\n", ours * 1000);
    if (magick > 0)
        std::printf("convert -annotate (two texts on the page): %.1f ms, ratio convert / ours %.2f\n", magick * 1000,
                    magick / ours);
    else
        std::printf("convert: not available\n");
    if (zint > 0)
        std::printf("zint (QR code PNG): %.1f ms, ratio zint / ours %.2f\n", zint * 1000, zint / ours);
    else
        std::printf("zint: not available\n");
    std::filesystem::remove_all(folder);
    return 0;
}
