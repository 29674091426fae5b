#include "imaging/ColorTreatments.h"

#include "foundation/Messages.h"
#include "imaging/ColourTables.h"
#include "imaging/Offscreen.h"
#include "imaging/PixelWords.h"
#include "imaging/RowBands.h"
#include "imaging/SepiaPrefs.h"

#include "base/MacMemory.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

unsigned char myLUT[3][256];

namespace {

constexpr short kConversionMessages = 4106;

// A pixel's four bytes (alpha, red, green, blue) as one word, byte k in bits
// 8k ... 8k + 7 (this system is little-endian), so that a pass reads and
// writes each pixel once.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
constexpr UInt32 kAlphaByte = 0xFF;

inline UInt32 LoadBytes(const unsigned char* p)
{
    UInt32 word;
    std::memcpy(&word, p, 4);
    return word;
}

inline void StoreBytes(unsigned char* p, UInt32 word)
{
    std::memcpy(p, &word, 4);
}

// Pixels made grey in place: every colour byte the pixel's level, alpha kept.
__attribute__((always_inline)) inline void GreyPixelsLoop(unsigned char* p, long count)
{
    for (long x = 0; x < count; ++x, p += 4) {
        const UInt32 in = LoadBytes(p);
        StoreBytes(p, (in & kAlphaByte) | UInt32(GreyLevelOfWord(in)) * 0x01010100u);
    }
}

#if defined(__x86_64__)
// The same loop compiled for AVX-512 (16 pixels a step), chosen at run time
// where the processor has it. (Not through target_clones: its resolver runs
// before the sanitizers' run-time is set up and crashes instrumented builds.)
__attribute__((target("avx512f,avx512bw"))) void GreyPixelsWide(unsigned char* p, long count)
{
    GreyPixelsLoop(p, count);
}

bool HasWideVectors()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}
#endif

void GreyPixels(unsigned char* p, long count)
{
#if defined(__x86_64__)
    static const bool wide = HasWideVectors();
    if (wide) {
        GreyPixelsWide(p, count);
        return;
    }
#endif
    GreyPixelsLoop(p, count);
}

// The pixels of one or two worlds of the same size, open for a pass: bytes
// alpha, red, green, blue per pixel. `dst` may be `src`.
class WorldPass {
public:
    WorldPass(GWorldPtr src, GWorldPtr dst)
        : fSrc(src)
    {
        if (dst && dst != src)
            fDst.emplace(dst);
    }
    bool ok() const
    {
        if (!fSrc.ok() || (fDst && !fDst->ok()))
            return false;
        return !fDst || (fDst->info().width == fSrc.info().width && fDst->info().height == fSrc.info().height);
    }
    long width() const { return fSrc.info().width; }
    long height() const { return fSrc.info().height; }
    const unsigned char* srcRow(long y) const { return row(fSrc, y); }
    unsigned char* dstRow(long y) const { return row(fDst ? *fDst : fSrc, y); }

    // Runs fn(srcRow, dstRow, width) on every row, in bands.
    template <typename Fn>
    void EachRow(Fn fn) const
    {
        const long columns = width();
        RunInRowBands(height(), [&](long first, long last) {
            for (long y = first; y < last; ++y)
                fn(srcRow(y), dstRow(y), columns);
        });
    }

private:
    static unsigned char* row(const PixelWorldAccess& world, long y)
    {
        return reinterpret_cast<unsigned char*>(pixelRow(world.info(), int(y)));
    }

    PixelWorldAccess fSrc;
    std::optional<PixelWorldAccess> fDst;
};

// The sepia curve of one channel strength (|v| < 1).
void SepiaTable(double v, unsigned char* table)
{
    const double e = v > 0 ? 1 / (v + 1) : 1 - v;
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(int(0.5 + std::pow(i / 256.0, e) * 256));
}

bool SepiaTables(double red, double green, double blue, unsigned char tables[3][256])
{
    if (!(std::fabs(red) < 1 && std::fabs(green) < 1 && std::fabs(blue) < 1))
        return false;
    SepiaTable(red, tables[0]);
    SepiaTable(green, tables[1]);
    SepiaTable(blue, tables[2]);
    return true;
}

bool AllZero(const myImageColorAdjustInfo& v)
{
    return v.red == 0 && v.green == 0 && v.blue == 0 && v.dark == 0 && v.light == 0 && v.gamma == 0;
}

// Each colour byte through its table, from src into dst; dst keeps its alpha.
void MapThroughTables(const WorldPass& pass, const unsigned char (*tables)[256])
{
    const ColourTables colours(tables);
    pass.EachRow([&](const unsigned char* s, unsigned char* d, long width) { colours.Map(s, d, width); });
}

// Grey, then the sepia tone of the level, in place and in one pass: each
// pixel's level straight through the tables.
void ToneInPlace(const WorldPass& pass, const unsigned char (*tables)[256])
{
    const ColourTables colours(tables);
    pass.EachRow([&](const unsigned char*, unsigned char* p, long width) { colours.MapGreyLevels(p, p, width); });
}

bool FillColorAdjustLUT(short red, short green, short blue, short dark, short light, short gamma)
{
    if (!checkColorAdjRange(red) || !checkColorAdjRange(green) || !checkColorAdjRange(blue)
        || !checkColorAdjRange(dark) || !checkColorAdjRange(light) || !checkColorAdjRange(gamma))
        return false;
    const short channel[3] = { red, green, blue };
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v) {
            unsigned char value = static_cast<unsigned char>(v);
            getNewByteValueLUT(value, channel[k], dark, light, gamma);
            myLUT[k][v] = value;
        }
    return true;
}

} // namespace

short convertToGrayScaleByte(unsigned char red, unsigned char green, unsigned char blue, unsigned char* out)
{
    if (!out)
        return -1;
    *out = static_cast<unsigned char>(GreyLevel(red, green, blue));
    return 0;
}

short doGrayScaleTheImageInGWorld(GWorldPtr world)
{
    if (!world) {
        DisplayNormalMessage(kConversionMessages, 1);
        return -1;
    }
    const WorldPass pass(world, world);
    if (!pass.ok())
        return -1;
    pass.EachRow([](const unsigned char*, unsigned char* p, long width) { GreyPixels(p, width); });
    return 0;
}

short SCcurveRGB(unsigned char* rgb, long length, unsigned char* redTable, unsigned char* greenTable,
                 unsigned char* blueTable, int pixelBytes)
{
    if (!rgb || !redTable || !greenTable || !blueTable || pixelBytes < 3 || length < 0 || length % pixelBytes != 0)
        return -1;
    for (long i = 0; i < length; i += pixelBytes) {
        rgb[i] = redTable[rgb[i]];
        rgb[i + 1] = greenTable[rgb[i + 1]];
        rgb[i + 2] = blueTable[rgb[i + 2]];
    }
    return 0;
}

short SCadjustRGB(unsigned char* rgb, long length, double red, double green, double blue)
{
    unsigned char tables[3][256];
    if (!SepiaTables(red, green, blue, tables))
        return -1;
    return SCcurveRGB(rgb, length, tables[0], tables[1], tables[2], 3) == 0 ? 0 : -1;
}

bool ConvertOffscreenToSepia(GWorldPtr src, myImageColorAdjustInfo tint, GWorldPtr dst)
{
    if (AllZero(tint)) {
        DisplayNormalMessage(" ConvertOffscreenToSepia did NOTHING ");
        return true;
    }
    unsigned char tables[3][256];
    if (!src || !dst || !SepiaTables(tint.red / 100.0, tint.green / 100.0, tint.blue / 100.0, tables))
        return false;
    const WorldPass pass(src, dst);
    if (!pass.ok())
        return false;
    MapThroughTables(pass, tables);
    return true;
}

namespace {

// The old-time photo look: a sepia copy of the image with the colour image
// showing through it by (100 - opacity) percent.
void OldTimePhoto(GWorldPtr src, GWorldPtr dst)
{
    const tOldTimePhotoPrefs* prefs = getMyOldTimePhotoPrefs();
    GWorldPtr copy = myDuplicateGWorld(src);
    if (!copy)
        return;
    doGrayScaleTheImageInGWorld(dst);
    ConvertOffscreenToSepia(dst, prefs->colorAdjustInfo, dst);
    Rect bounds;
    GetPortBounds(dst, &bounds);
    GWorldPtr mask = myCreateMaskGWorld(CRect_AC(bounds), short(100 - prefs->opacityValue));
    if (mask) {
        myCopyDeepMask(copy, mask, dst, &bounds, &bounds, &bounds, srcCopy, nullptr);
        myDisposeGWorld(mask, false);
    }
    myDisposeGWorld(copy, false);
}

} // namespace

bool ConvertOffscreenToSepiaNew(GWorldPtr src, myImageColorAdjustInfo tint, GWorldPtr dst, short mode)
{
    if (mode == kOldTimePhotoMode) {
        OldTimePhoto(src, dst);
        return true;
    }
    unsigned char tables[3][256];
    if (src && src == dst && !AllZero(tint)
        && SepiaTables(tint.red / 100.0, tint.green / 100.0, tint.blue / 100.0, tables)) {
        // Grey and tone in one pass: the same as the two steps below.
        const WorldPass pass(src, src);
        if (pass.ok()) {
            ToneInPlace(pass, tables);
            return true;
        }
    }
    doGrayScaleTheImageInGWorld(src);
    ConvertOffscreenToSepia(src, tint, dst);
    return true;
}

bool checkColorAdjRange(short value)
{
    return value >= -32 && value <= 32;
}

short getNewByteValueLUT(unsigned char& value, short c, short dark, short light, short gamma)
{
    const double l = value / 255.0;
    const double h = std::abs(gamma);
    const double m = gamma == 0 ? 0 : gamma > 0 ? l * l : std::sqrt(l);
    double o = (255 + 2.0 * c + 2.0 * light + 2.0 * dark) * (l * (32 - h) + m * h) / 32 - 2.0 * dark;
    if (o > 0)
        o += 0.5;
    o = o < 0 ? 0 : o > 255 ? 255 : o;
    value = static_cast<unsigned char>(int(o));
    return 0;
}

short upd2500ColorAdjustRGBHandleLUT(Handle rgb, short red, short green, short blue, short dark, short light,
                                     short gamma)
{
    if (!rgb || !*rgb)
        return -1;
    const long size = GetHandleSize(rgb);
    if (size <= 0 || size % 3 != 0)
        return -1;
    if (!FillColorAdjustLUT(red, green, blue, dark, light, gamma))
        return -1;
    const SInt8 state = HGetState(rgb);
    HLock(rgb);
    auto* bytes = reinterpret_cast<unsigned char*>(*rgb);
    for (long j = 0; j < size; ++j)
        bytes[j] = myLUT[j % 3][bytes[j]];
    HSetState(rgb, state);
    return 0;
}

short upd2500ColorAdjustRGBHandle(Handle rgb, short red, short green, short blue, short dark, short light, short gamma)
{
    return upd2500ColorAdjustRGBHandleLUT(rgb, red, green, blue, dark, light, gamma);
}

bool ApplyColorSettingsToOffscreen(GWorldPtr src, myImageColorAdjustInfo settings, GWorldPtr dst)
{
    if (AllZero(settings))
        return true;
    NSLog("settings.dark == %d", settings.dark);
    NSLog("settings.light == %d", settings.light);
    NSLog("settings.gamma == %d", settings.gamma);
    if (!src || !dst)
        return false;
    const WorldPass pass(src, dst);
    if (!pass.ok())
        return false;
    if (!FillColorAdjustLUT(settings.red, settings.green, settings.blue, settings.dark, settings.light,
                            settings.gamma)) {
        // Refused values: dst gets the unchanged colours of src.
        if (src != dst) {
            pass.EachRow([&](const unsigned char* s, unsigned char* d, long width) {
                for (long x = 0; x < width; ++x, s += 4, d += 4)
                    d[1] = s[1], d[2] = s[2], d[3] = s[3];
            });
        }
        return true;
    }
    MapThroughTables(pass, myLUT);
    return true;
}
