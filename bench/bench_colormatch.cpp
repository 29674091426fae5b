// Matching a printed page: a 2400 x 3000 page (8 x 10 in at 300 dpi) with
// matchInputAndOutput, from sRGB to a printer profile the benchmark makes
// (an RGB output profile with 17-point tables in both directions, as printer
// profiles are built). The peer is Little CMS's own tificc converting the
// same page as an uncompressed TIFF with the same profiles, intent and
// precalculation; its start-up (a run on a 1 x 1 page) and the reading and
// writing of the page's bytes are subtracted. Rates are megapixels per second.

#include "imaging/ColorSyncMatching.h"
#include "prefs/ColorSyncPrefs.h"
#include "printers/canvases/PrinterTypes.h"

#include "files/Files.h"
#include "graphics/QDOffscreen.h"

#include "BenchPeers.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 2400, kHeight = 3000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;
constexpr short kPrinterType = 1;

std::string Folder()
{
    static bench::PeerFolder folder("bench_colormatch");
    return folder.path;
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<unsigned char> Save(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<unsigned char> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    return bytes;
}

// The printer's response: a little darker and warmer than sRGB.
int Sample(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo)
{
    auto* transform = static_cast<cmsHTRANSFORM>(cargo);
    cmsDoTransform(transform, in, out, 1);
    return TRUE;
}

std::vector<unsigned char> PrinterProfile()
{
    cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsToneCurve* darker = cmsBuildGamma(nullptr, 2.5);
    cmsToneCurve* curves[3] = { darker, darker, darker };
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6000);
    const cmsCIExyYTRIPLE primaries { { 0.66, 0.32, 1 }, { 0.29, 0.59, 1 }, { 0.15, 0.07, 1 } };
    cmsHPROFILE device = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(darker);
    cmsHTRANSFORM toLab = cmsCreateTransform(device, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_PERCEPTUAL, 0);
    cmsHTRANSFORM fromLab = cmsCreateTransform(lab, TYPE_Lab_16, device, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);

    cmsHPROFILE printer = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(printer, 4.3);
    cmsSetDeviceClass(printer, cmsSigOutputClass);
    cmsSetColorSpace(printer, cmsSigRgbData);
    cmsSetPCS(printer, cmsSigLabData);
    cmsSetHeaderRenderingIntent(printer, INTENT_PERCEPTUAL);
    for (auto [tag, transform] : { std::pair { cmsSigAToB0Tag, toLab }, std::pair { cmsSigBToA0Tag, fromLab } }) {
        cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
        cmsStage* table = cmsStageAllocCLut16bit(nullptr, 17, 3, 3, nullptr);
        cmsStageSampleCLut16bit(table, Sample, transform, 0);
        // Identity curves on both sides: the form the table tags are written in.
        cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
        cmsPipelineInsertStage(pipeline, cmsAT_END, table);
        cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
        cmsWriteTag(printer, tag, pipeline);
        cmsPipelineFree(pipeline);
    }
    cmsWriteTag(printer, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", "Bench Printer");
    cmsWriteTag(printer, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    std::vector<unsigned char> bytes = Save(printer);
    cmsCloseProfile(printer);
    cmsDeleteTransform(toLab);
    cmsDeleteTransform(fromLab);
    cmsCloseProfile(device);
    cmsCloseProfile(lab);
    cmsCloseProfile(sRGB);
    return bytes;
}

struct Setup {
    std::string sRGBPath;
    std::string printerPath;
    std::string pagePath;
    std::string tinyPath;
    std::size_t pageBytes { 0 };
};

// An uncompressed little-endian TIFF: RGB, 8 bits, one strip.
std::vector<unsigned char> Tiff(int width, int height)
{
    std::vector<unsigned char> pixels(std::size_t(width) * height * 3);
    std::uint32_t seed = 1;
    for (unsigned char& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = UInt8(seed >> 24);
    }
    struct Entry {
        UInt16 tag, type;
        UInt32 count, value;
    };
    const UInt32 ifd = 8;
    const UInt16 entries = 11;
    const UInt32 bitsAt = ifd + 2 + entries * 12 + 4;
    const UInt32 dataAt = bitsAt + 6;
    const Entry list[entries] = {
        { 256, 4, 1, UInt32(width) }, { 257, 4, 1, UInt32(height) }, { 258, 3, 3, bitsAt }, { 259, 3, 1, 1 },
        { 262, 3, 1, 2 }, { 273, 4, 1, dataAt }, { 277, 3, 1, 3 }, { 278, 4, 1, UInt32(height) },
        { 279, 4, 1, UInt32(pixels.size()) }, { 284, 3, 1, 1 }, { 296, 3, 1, 1 },
    };
    std::vector<unsigned char> out;
    auto put16 = [&](UInt16 v) { out.insert(out.end(), { UInt8(v), UInt8(v >> 8) }); };
    auto put32 = [&](UInt32 v) { out.insert(out.end(), { UInt8(v), UInt8(v >> 8), UInt8(v >> 16), UInt8(v >> 24) }); };
    out.insert(out.end(), { 'I', 'I', 42, 0 });
    put32(ifd);
    put16(entries);
    for (const Entry& e : list) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        if (e.type == 3 && e.count == 1)
            put16(UInt16(e.value)), put16(0);
        else
            put32(e.value);
    }
    put32(0);
    put16(8), put16(8), put16(8);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

const Setup& TheSetup()
{
    static Setup setup = [] {
        Setup s;
        const std::string folder = Folder();
        cmsHPROFILE sRGB = cmsCreate_sRGBProfile();
        s.sRGBPath = folder + "/sRGB.icc";
        WriteBytes(s.sRGBPath, Save(sRGB));
        cmsCloseProfile(sRGB);
        s.printerPath = folder + "/printer.icc";
        WriteBytes(s.printerPath, PrinterProfile());
        s.pagePath = folder + "/page.tif";
        const std::vector<unsigned char> page = Tiff(kWidth, kHeight);
        s.pageBytes = page.size();
        WriteBytes(s.pagePath, page);
        s.tinyPath = folder + "/tiny.tif";
        WriteBytes(s.tinyPath, Tiff(1, 1));
        return s;
    }();
    return setup;
}

void BM_ColorMatchPage_Ours(benchmark::State& state)
{
    const Setup& s = TheSetup();
    tColorSyncPrefs& prefs = *getMyColorSyncPrefs();
    setMyColorSyncPrefToFactoryDefaults(&prefs);
    prefs.doUseColorMatching = 1;
    prefs.printerPrefs[kPrinterType].useProfile = 1;
    if (PathToFSSpec(s.sRGBPath, &prefs.scannerProfile) != noErr
        || PathToFSSpec(s.printerPath, &prefs.printerPrefs[kPrinterType].profile) != noErr) {
        state.SkipWithError("the profiles cannot be named");
        return;
    }
    gPrinterType = kPrinterType;

    Rect bounds = { 0, 0, kHeight, kWidth };
    GWorldPtr world = nullptr;
    NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm));
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < std::size_t(GetPixRowBytes(pm)) * kHeight; ++i) {
        seed = seed * 1664525u + 1013904223u;
        base[i] = UInt8(seed >> 24);
    }
    for (auto _ : state) {
        if (!matchInputAndOutput(world)) {
            state.SkipWithError("the page was not matched");
            break;
        }
    }
    DisposeGWorld(world);
    state.counters["Mpx/s"] = benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Reading the page and writing as many bytes: the file work tificc does
// besides converting.
double FileWorkSeconds(const Setup& s)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> bytes(s.pageBytes);
    std::ifstream(s.pagePath, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
    std::ofstream(Folder() + "/copy.tif", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ColorMatchPage_Tificc(benchmark::State& state)
{
    const Setup& s = TheSetup();
    auto command = [&](const std::string& input) {
        return std::vector<std::string> { "tificc", "-i" + s.sRGBPath, "-o" + s.printerPath, "-t0", "-c1", input,
            Folder() + "/out.tif" };
    };
    for (auto _ : state) {
        const double startUp = bench::RunTimed(command(s.tinyPath));
        const double total = bench::RunTimed(command(s.pagePath));
        if (startUp < 0 || total < 0) {
            state.SkipWithError("tificc failed or is not installed");
            return;
        }
        state.SetIterationTime(std::max(total - startUp - FileWorkSeconds(s), 1e-6));
    }
    state.counters["Mpx/s"] = benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ColorMatchPage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ColorMatchPage_Tificc)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

BENCHMARK_MAIN();
