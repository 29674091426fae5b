// Matching a printed page: a 2400 x 3000 page (8 x 10 in at 300 dpi) with
// matchInputAndOutput, from sRGB to a printer profile the benchmark makes
// (an RGB output profile with 17-point tables in both directions, as printer
// profiles are built). The peer is Little CMS in this process doing the same
// work on the same pixels: both profile files opened, a transform of the
// 32-bit ARGB page with the same intent and precalculation (alpha copied)
// made, and the page matched in place, each round. Neither side reads or
// writes an image file. Rates are megapixels per second.

#include "imaging/ColorSyncMatching.h"
#include "prefs/ColorSyncPrefs.h"
#include "printers/canvases/PrinterTypes.h"

#include "files/Files.h"
#include "graphics/QDOffscreen.h"

#include "BenchPeers.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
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
};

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
        return s;
    }();
    return setup;
}

// The page: a 32-bit world of noise, every byte of its rows (alpha too)
// from the same generator, so that both sides start from the same pixels.
GWorldPtr NewPage()
{
    Rect bounds = { 0, 0, kHeight, kWidth };
    GWorldPtr world = nullptr;
    NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
    if (!world)
        return nullptr;
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm));
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < std::size_t(GetPixRowBytes(pm)) * kHeight; ++i) {
        seed = seed * 1664525u + 1013904223u;
        base[i] = UInt8(seed >> 24);
    }
    return world;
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

    GWorldPtr world = NewPage();
    if (!world) {
        state.SkipWithError("no page");
        return;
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

// Little CMS on the same page, each round as matchInputAndOutput: both
// profiles read from their files, a transform made with the intent of their
// headers (perceptual), normal precalculation, no black point compensation
// and alpha copied, and the page matched in place.
void BM_ColorMatchPage_Lcms(benchmark::State& state)
{
    const Setup& s = TheSetup();
    GWorldPtr world = NewPage();
    if (!world) {
        state.SkipWithError("no page");
        return;
    }
    PixMapHandle pm = GetGWorldPixMap(world);
    void* base = GetPixBaseAddr(pm);
    const auto rowBytes = cmsUInt32Number(GetPixRowBytes(pm));
    for (auto _ : state) {
        cmsHPROFILE from = cmsOpenProfileFromFile(s.sRGBPath.c_str(), "r");
        cmsHPROFILE to = cmsOpenProfileFromFile(s.printerPath.c_str(), "r");
        cmsHTRANSFORM transform = from && to
            ? cmsCreateTransform(from, TYPE_ARGB_8, to, TYPE_ARGB_8, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA)
            : nullptr;
        if (from)
            cmsCloseProfile(from);
        if (to)
            cmsCloseProfile(to);
        if (!transform) {
            state.SkipWithError("Little CMS made no transform");
            break;
        }
        cmsDoTransformLineStride(transform, base, base, kWidth, kHeight, rowBytes, rowBytes, 0, 0);
        cmsDeleteTransform(transform);
    }
    DisposeGWorld(world);
    state.counters["Mpx/s"] = benchmark::Counter(kMegapixels * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ColorMatchPage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ColorMatchPage_Lcms)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

BENCHMARK_MAIN();
