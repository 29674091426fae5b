// A keyed print page: a 5 x 7 inch page at 300 dpi with a background colour
// and one keyed 4 x 6 inch image box (1200 x 1800) in fill mode, from a
// 6000 x 4000 green-screen JPEG (quality 90, made here). Ours: the print
// view's page renderer, cold (the current-image cache empty before every
// page): decode, crop, resample, key, copy. The keying's share of our page
// is the keying of the box alone (its 1200 x 1800 picture keyed over the
// page) over the page's time.
// Peer in the same run, in this process: FFmpeg decoding the same JPEG
// (libavcodec), cropping and scaling it to 1200 x 1800 (libswscale) and
// keying it with `chromakey` + `overlay` over the same background
// (bench/AvKeyingPeer.h), on one filter thread and with FFmpeg's default.
// Counters: vs_ffmpeg_1thread and vs_ffmpeg (our time over theirs),
// keying_share.

#include "capture/TCameraHandler.h"
#include "foundation/CocoaContext.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/Offscreen.h"
#include "imaging/ResizePrefs.h"
#include "imaging/WorkerPool.h"
#include "layout/DropViewPlacing.h"
#include "layout/TBackColorObject.h"
#include "layout/TImageObject.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "print/view/TPrintView.h"
#include "printers/canvases/CanvasRecord.h"
#include "sittings/TAllFilesHandler.h"

#include "chromakey/ShellKeyMgr.h"
#include "keyer/KeyCoef.h"
#include "keyer/RowKeyers.h"

#include "AvKeyingPeer.h"
#include "BenchPeers.h"
#include "support/ImageFixtures.h"

#include "base/FixMath.h"
#include "base/MacMemory.h"
#include "files/TFile.h"
#include "graphics/QDOffscreen.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kBoxW = 1200, kBoxH = 1800;
constexpr short kDPI = 300;
// The 8-bit green shared by the made photograph, the centre of our key, the picture of the
// keying-only measurement and FFmpeg's chromakey colour, so that both sides key the same backdrop.
// A change here reaches all four.
constexpr int kBackR = 40, kBackG = 170, kBackB = 60;
// Components of 16 bits, as QuickDraw colours have them; FFmpegPage takes the high bytes, 0x30,
// 0x50 and 0xB0.
constexpr UInt16 kPageR = 0x3000, kPageG = 0x5000, kPageB = 0xB000;

std::string gPhoto;
// Held by pointer so that main sets its lifetime: MakeFiles creates it, and main deletes it after
// the last benchmark, as gPhoto names a file inside it.
bench::PeerFolder* gFolder = nullptr;

// A subject (a head and a body) in front of a green screen.
void GreenScreenPixel(int x, int y, unsigned char rgb[3])
{
    // At 6000 x 4000 the head is a circle of radius 720 around (3000, 1520), which ends at row
    // 2240. The body starts below row 2400 with a half-width of 480 and widens by 0.6 pixel a row
    // on each side, so a strip of green stays between the two.
    const double cx = kWidth / 2.0, headY = kHeight * 0.38, headR = kHeight * 0.18;
    const double dx = x - cx, dy = y - headY;
    const bool head = dx * dx + dy * dy < headR * headR;
    const bool body = y > kHeight * 0.6 && std::abs(dx) < kWidth * 0.08 + (y - kHeight * 0.6) * 0.6;
    if (head) {
        rgb[0] = 200, rgb[1] = 150, rgb[2] = 120;
    } else if (body) {
        rgb[0] = 40, rgb[1] = 50, rgb[2] = 90;
    } else {
        rgb[0] = kBackR, rgb[1] = kBackG, rgb[2] = kBackB;
    }
}

// Has to run before any measurement, as both sides read gPhoto.
void MakeFiles()
{
    gFolder = new bench::PeerFolder("bench_keyedpage");
    gPhoto = gFolder->path + "/IMG_2001.JPG";
    imagefixtures::JPEGOptions options;
    options.quality = 90;
    options.noise = 3;
    options.pixel = GreenScreenPixel;
    imagefixtures::WriteFile(gPhoto, imagefixtures::MakeJPEG(kWidth, kHeight, options));
}

// Builds the key in one record: the record is initialised first, then takes the centre colour and
// three nested sphere shapes, numbered 0 to 2 from the smallest to the largest.
fixcoef GreenKey()
{
    gen_axtable();
    fixcoef record {};
    initialize_data(&record);
    // The 8-bit colour is moved to the high byte of each 16-bit component: 40, 170 and 60 become
    // 10240, 43520 and 15360.
    const pixeli backing { uint16_t(kBackR << 8), uint16_t(kBackG << 8), uint16_t(kBackB << 8), 0 };
    setcentercolor(&backing, &record);
    makesphereshape(6000, 0, &record);
    makesphereshape(14000, 1, &record);
    makesphereshape(26000, 2, &record);
    record.flag = kKeyFlagFloat | kKeyFlagNoReplacement;
    return record;
}

// The box's key comes from its node, as on a drop-view page (the benchmark
// keeps away from the user defaults).
class KeyNode : public DropNodeForLayout {
public:
    KeyNode() { manager.SetParameters(GreenKey()); }
    TView* GetNodeView() override { return nullptr; }
    void SetResizeMode(short) override { }
    void SetNodeFileName(const unsigned char*) override { }
    void SetDropImageSpecs(bool, bool, short, short) override { }
    void SetImageSize(short) override { }
    void SetDoComposite(bool) override { }
    void SetImageWidthAndHeight(float, float) override { }
    void SetBorderSpecs(short, short, CRGBColor_AC) override { }
    void SetDoOtherAngle(short, short, short, bool) override { }
    void EnableAngleView(bool) override { }
    void SetRotationStartValue(float) override { }
    // Hands out the node's own manager, so the pointer holds only as long as the node lives.
    TShellKeyMgr2* GetChromaKeyMgr() const override { return &manager; }
    void GetDefocusValues(short* d, short* i, float* s) const override
    {
        *d = 0;
        *i = 0;
        *s = 0;
    }
    tJunkMaskStructure GetExclusionMask(CPoint_AC*) const override { return tJunkMaskStructure(); }
    void GetJunkMaskPoints(CPoint_AC*) const override { }
    // Mutable because GetChromaKeyMgr is const yet returns a pointer through which the manager can
    // be changed.
    mutable TShellKeyMgr2 manager;
};

// One object in both roles: Station sets it as the current input handler and as the current camera
// handler.
class Handler : public TAllFilesHandler, public TCameraHandler {
};

// Everything a page needs: the handler with the photograph in its list, and the view with a
// background and one keyed box. The constructor changes process-wide preferences and current
// handlers; the destructor takes back the handlers but leaves the preferences as set.
struct Station {
    Handler handler;
    TPrintView view;
    KeyNode node;
    TImageObject* box { nullptr };
    templateInfo info {};

    Station()
    {
        getMyInputPrefs()->rotation = 3;
        getMyInputPrefs()->useThumbNails = 0;
        getMyInputPrefs()->autoMarkNewImages = 0;
        tPreviewPrefStruct* prefs = getMyPreviewPrefs();
        prefs->croppingMode = 1;
        prefs->cropWhere = 1;
        prefs->finalCropWhere = 1;
        prefs->matchOrientation = 0;
        getMyResizePrefs()->resizeType4UpSizing = 2;
        setCurrentInputHandler(&handler);
        setCurrentCameraHandler(&handler);
        auto* file = new TFile();
        file->Specify(NSStringFilePathToFSSpec(QString::fromStdString(gPhoto)));
        handler.AddToList(file);
        view.DoPostCreate(nullptr);
        view.fWidthInches = 5;
        view.fHeightInches = 7;
        // Layout coordinates are fixed-point with 72 units to the inch: 360 x 504 is the whole 5 x
        // 7 inch page.
        TBackColorObject* back = TBackColorObject::New(CLongRect_AC(X2Fix(0), X2Fix(0), X2Fix(360), X2Fix(504)));
        back->SetConstants();
        back->fColor = CRGBColor_AC(kPageR, kPageG, kPageB);
        view.AddObject(back);
        // Half an inch in from the left and the top, 288 x 432 units or 4 x 6 inches. At 300 dpi
        // that is an offset of 150 pixels and a size of 1200 x 1800, the destination that
        // MeasureOurs keys into.
        box = TImageObject::New(CLongRect_AC(X2Fix(36), X2Fix(36), X2Fix(36 + 288), X2Fix(36 + 432)));
        box->SetConstants();
        box->fResizeMode = 1;
        box->fDoComposite = true;
        box->fNode = &node;
        view.AddObject(box);
        info.templateMode1 = 1;
    }
    ~Station()
    {
        // Members are destroyed in reverse order, so the node goes before the view; without this
        // the box would still point at a dead node while the view is torn down.
        box->fNode = nullptr;
        DisposeCurrentImageGWorldPtr();
        handler.ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
    }
    bool Page()
    {
        // Dropping the cached image makes each page decode the JPEG again; otherwise later pages
        // could reuse the picture of the page before.
        DisposeCurrentImageGWorldPtr();
        GWorldPtr page = view.Draw4Printing(kDPI, 1, &info, nullptr, CRect_AC(), false);
        myDisposeGWorld(page, false);
        return page != nullptr;
    }
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Takes a copy, so the caller's order is kept. Three values give the middle one, an even count the
// upper of the two middle ones; the list must not be empty.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Our page: the median of three cold pages (after one untimed); the keying
// of the box alone likewise.
struct Ours {
    double page { 0 };
    double keying { 0 };
};

// If the first, untimed page fails, both figures stay 0, which BM_KeyedPage reports as an error.
Ours MeasureOurs()
{
    Station station;
    Ours ours;
    if (!station.Page())
        return ours;
    std::vector<double> pages;
    for (int i = 0; i < 3; ++i) {
        const auto t = std::chrono::steady_clock::now();
        station.Page();
        pages.push_back(Seconds(t));
    }
    ours.page = Median(pages);

    // A Rect lists top, left, bottom, right, so the height stands before the width; the CRect_AC
    // values below are given with the horizontal one first.
    Rect boxBounds { 0, 0, kBoxH, kBoxW };
    Rect pageBounds { 0, 0, short(7 * kDPI), short(5 * kDPI) };
    GWorldPtr picture = myNewColoredGWorld(&boxBounds, CRGBColor_AC(kBackR << 8, kBackG << 8, kBackB << 8));
    GWorldPtr page = myNewColoredGWorld(&pageBounds, CRGBColor_AC(kPageR, kPageG, kPageB));
    const CRect_AC whole(0, 0, kBoxW, kBoxH), dest(150, 150, 150 + kBoxW, 150 + kBoxH);
    std::vector<double> keys;
    // Four rounds with the first one dropped leave three times for the median. The worlds are made
    // outside the timing, so only the keying counts.
    for (int i = 0; i < 4; ++i) {
        const auto t = std::chrono::steady_clock::now();
        station.box->DoChromaKeying(picture, page, whole, dest, 2);
        if (i > 0)
            keys.push_back(Seconds(t));
    }
    ours.keying = Median(keys);
    myDisposeGWorld(picture, false);
    myDisposeGWorld(page, false);
    return ours;
}

// FFmpeg: decode, crop the centre to the box's shape and scale to the box,
// key over the background. Seconds for one page; negative on failure.
double FFmpegPage(int threads)
{
    // These buffers and the filter peer are made once and reused by every pass, so their setup is
    // not in the timed figure.
    std::vector<unsigned char> bg(std::size_t(kBoxW) * kBoxH * 4), fg(bg.size()), out(bg.size());
    for (std::size_t i = 0; i < bg.size(); i += 4) {
        bg[i] = 255;
        bg[i + 1] = kPageR >> 8;
        bg[i + 2] = kPageG >> 8;
        bg[i + 3] = kPageB >> 8;
    }
    // The colour as FFmpeg reads it: 40, 170, 60 becomes 0x28AA3C.
    char color[16];
    std::snprintf(color, sizeof color, "0x%02X%02X%02X", kBackR, kBackG, kBackB);
    bench::AvKeyingPeer peer(kBoxW, kBoxH, std::string("color=") + color + ":similarity=0.12:blend=0.08", threads);
    if (!peer.ok())
        return -1;
    // One whole page from the file on disk: the file, the decoder and the scaler are opened anew
    // in each pass. A step that fails leaves ok false and falls through to the common release
    // below.
    auto once = [&]() -> bool {
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, gPhoto.c_str(), nullptr, nullptr) < 0)
            return false;
        bool ok = false;
        AVCodecContext* codec = nullptr;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0) {
            const AVCodecParameters* parameters = format->streams[0]->codecpar;
            const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
            codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
            if (codec && avcodec_parameters_to_context(codec, parameters) >= 0) {
                // Must be set before avcodec_open2 to take effect; 0 lets FFmpeg choose the number
                // of threads.
                codec->thread_count = threads;
                if (avcodec_open2(codec, decoder, nullptr) >= 0 && av_read_frame(format, packet) >= 0
                    && avcodec_send_packet(codec, packet) >= 0 && avcodec_receive_frame(codec, frame) >= 0) {
                    // The centre of the picture in the box's shape.
                    const int cropW = (frame->height * kBoxW / kBoxH) & ~1;
                    // For 6000 x 4000 the crop is 4000 * 1200 / 1800 = 2666 wide, and its left
                    // edge (6000 - 2666) / 2 = 1667 is rounded down to 1666. Both are kept even so
                    // that the edge falls on a whole chroma sample, here 833.
                    const int cx = ((frame->width - cropW) / 2) & ~1;
                    SwsContext* scaler = sws_getContext(cropW, frame->height, AVPixelFormat(frame->format), kBoxW, kBoxH,
                                                        AV_PIX_FMT_ARGB, SWS_BICUBIC, nullptr, nullptr, nullptr);
                    if (scaler) {
                        // The crop is made by moving the plane pointers, without a copy; the line
                        // sizes stay those of the full picture. The offsets of cx and cx / 2 bytes
                        // fit 8-bit planar frames whose chroma has half the width.
                        const uint8_t* src[4] = { frame->data[0] + cx, frame->data[1] + cx / 2, frame->data[2] + cx / 2,
                                                  nullptr };
                        uint8_t* dst[4] = { fg.data(), nullptr, nullptr, nullptr };
                        const int dstStride[4] = { 4 * kBoxW, 0, 0, 0 };
                        // sws_scale returns the number of rows written, so anything short of the
                        // box's height fails the pass and the keying is not run.
                        ok = sws_scale(scaler, src, frame->linesize, 0, frame->height, dst, dstStride) == kBoxH
                            && peer.key(fg.data(), bg.data(), out.data());
                        sws_freeContext(scaler);
                    }
                }
            }
        }
        // Reached on success and on failure alike; these calls accept a null pointer, so a decoder
        // that was never allocated does no harm.
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        return ok;
    };
    // The untimed pass, which also finds out whether the file can be decoded and keyed at all.
    if (!once())
        return -1;
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        const auto t = std::chrono::steady_clock::now();
        once();
        times.push_back(Seconds(t));
    }
    return Median(times);
}

void BM_KeyedPage(benchmark::State& state)
{
    Ours ours;
    double one = 0, many = 0;
    for (auto _ : state) {
        ours = MeasureOurs();
        one = FFmpegPage(1);
        many = FFmpegPage(0);
        // The reported time is the median of our page alone; FFmpeg's times and the keying go into
        // the counters.
        state.SetIterationTime(ours.page);
    }
    // Also keeps the ratios below from dividing by zero, or by the -1 of a failed FFmpeg page.
    if (ours.page <= 0 || one <= 0 || many <= 0) {
        state.SkipWithError("a page could not be made");
        return;
    }
    state.counters["ours_ms"] = ours.page * 1e3;
    state.counters["ffmpeg_1thread_ms"] = one * 1e3;
    state.counters["ffmpeg_ms"] = many * 1e3;
    state.counters["vs_ffmpeg_1thread"] = ours.page / one;
    state.counters["vs_ffmpeg"] = ours.page / many;
    state.counters["keying_share"] = ours.keying / ours.page;
}

} // namespace

// One iteration is enough, as MeasureOurs and FFmpegPage each repeat their work and take medians.
BENCHMARK(BM_KeyedPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Set before the QApplication is constructed, which is when Qt picks its platform plugin; no
    // display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    MakeFiles();
    KeepLargeBlocksForReuse();
    // Qt sees only the program name, and the benchmark flags are left for benchmark::Initialize.
    // QApplication keeps a reference to this count, so it must live as long as app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    MPJobs_Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gFolder;
    return 0;
}
