#include "imaging/Resampler.h"

#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/Offscreen.h"
#include "imaging/ResampleKernels.h"
#include "imaging/WorkerPool.h"

#include "graphics/QDOffscreen.h"
#include "framework/Alerts.h"
#include "graphics/QuickDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kPrecisionBits = 12;       // both passes
constexpr int kOne = 1 << kPrecisionBits; // 4096
constexpr int kHalf = kOne / 2;          // 2048, the rounding start of a filter sum
constexpr int kTableResolution = 512;    // kernel samples per source pixel

constexpr short kOffscreenMessages = 4101;
constexpr short kResizeMessages = 4105;
constexpr short kConversionMessages = 4106;

double lanczos2(double x)
{
    if (std::fabs(x) < 0.0001)
        return 1.0;
    if (std::fabs(x) > 2.0)
        return 0.0;
    return std::sin(kPi * x) * std::sin(kPi * x / 2.0) / (kPi * kPi * x * x / 2.0);
}

double lanczos3(double x)
{
    if (std::fabs(x) < 0.0001)
        return 1.0;
    if (std::fabs(x) > 3.0)
        return 0.0;
    return std::sin(kPi * x) * std::sin(kPi * x / 3.0) / (kPi * kPi * x * x / 3.0);
}

int filterRadius(scaleType type)
{
    return type == kScaleLanczos3 ? 3 : 2;
}

int clampByte(int value)
{
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

// How the weighted sum of one output sample becomes a byte.
enum class tFinish : std::uint8_t {
    kDivide, // (bias + sum) / divisor, truncating (sums are never negative)
    kFilter, // (2048 + sum) >> 12, clamped to 0 .. 255
};

struct tTap {
    int index { 0 };  // source pixel (horizontal) or source row (vertical)
    int weight { 0 };
};

// The taps of the vertical pass for one destination row.
struct tVerticalRow {
    std::vector<tTap> taps;
    int lo { 0 }; // first and last source row needed, clamped to the image
    int hi { 0 };
};

} // namespace

struct scale {
    scaleType horizontalType { kScaleNone };
    scaleType verticalType { kScaleNone };
    int srcWidth { 0 };
    int dstWidth { 0 };
    int srcHeight { 0 };
    int dstHeight { 0 };
    int bytesPerPixel { 4 };

    // Ring of horizontally scaled rows: source row r lives in slot
    // r % ringSize while it is needed.
    std::vector<unsigned char> ring;
    std::vector<int> accumulator; // one sum per byte of a destination row
    int ringSize { 0 };
    int srcRowsTaken { 0 }; // the next source row to be fed
    int rowLength { 0 };    // bytes per pixel x destination width

    // The destination rows this state produces, and the taps of the next one.
    int nextDstRow { 0 };
    int endDstRow { 0 };
    tVerticalRow vertical;
    tFinish verticalFinish { tFinish::kDivide };
    int verticalBias { 0 };
    int verticalDivisor { 1 };
    double (*kernel)(double) { nullptr };
    double verticalWeightScale { kOne }; // 4096, or 4096 x D / S when shrinking
    int verticalRingTaps { 0 };          // filter taps per destination row

    // Horizontal plan: output pixel x uses hTaps[hStart[x] .. hStart[x + 1]).
    std::vector<int> hStart;
    std::vector<tTap> hTaps;
    tFinish horizontalFinish { tFinish::kDivide };
    int horizontalBias { 0 };
    int horizontalDivisor { 1 };
    int horizontalSupport { 0 };
    std::vector<std::int16_t> horizontalTable;

    // The same plan for the vector loops (4 bytes per pixel): nearest copies
    // whole pixels from hWindowStart[x]; the other methods sum a window of
    // hWindowTaps pixels from hWindowStart[x], the taps that fall on one
    // pixel (at the row's ends) added into one weight.
    bool hGather { false };
    bool hWindowed { false };
    std::vector<int> hWindowStart;
    std::vector<std::int16_t> hWindowWeights;
    int hWindowTaps { 0 };
    resample::tFinishing hFinishing;
    resample::tFinishing vFinishing;
    bool vPaired { false };                  // the vertical weights fit the vector loops
    std::vector<resample::tRowPair> vPairs; // the current destination row's taps in pairs
};

namespace {

// ---- Horizontal set-up --------------------------------------------------------

void addTap(std::vector<tTap>& taps, int index, int weight, int size)
{
    taps.push_back({ std::clamp(index, 0, size - 1), weight });
}

void initHorizontalNearest(scale& s)
{
    const std::int64_t S = s.srcWidth, D = s.dstWidth;
    for (int i = 0; i < s.dstWidth; ++i) {
        s.hStart.push_back(int(s.hTaps.size()));
        s.hTaps.push_back({ int((2 * i + 1) * S / (2 * D)), 1 });
    }
}

// Enlarging: (a x p0 + (D - 1 - a) x p1) / (D - 1), the counter a running
// down from D - 1 by S - 1 per output pixel.
void initHorizontalLinear(scale& s)
{
    const int S = s.srcWidth, D = s.dstWidth;
    int n = 0;
    int a = D - 1;
    for (int i = 0; i < D; ++i) {
        s.hStart.push_back(int(s.hTaps.size()));
        s.hTaps.push_back({ n, a });
        if (a != D - 1)
            addTap(s.hTaps, n + 1, D - 1 - a, S);
        a -= S - 1;
        if (a <= 0) {
            a += D - 1;
            ++n;
        }
    }
    s.horizontalDivisor = D - 1;
}

// Box average: every source pixel weighs D, every output gathers S.
void initAverageTaps(std::vector<tTap>& taps, std::vector<int>* starts, int S, int D, int i)
{
    const std::int64_t from = std::int64_t(i) * S, to = std::int64_t(i + 1) * S;
    if (starts)
        starts->push_back(int(taps.size()));
    for (std::int64_t k = from / D; k * D < to; ++k) {
        const std::int64_t overlap = std::min(to, (k + 1) * D) - std::max(from, k * D);
        taps.push_back({ int(k), int(overlap) });
    }
}

void initHorizontalAverage(scale& s)
{
    for (int i = 0; i < s.dstWidth; ++i)
        initAverageTaps(s.hTaps, &s.hStart, s.srcWidth, s.dstWidth, i);
    s.horizontalBias = s.srcWidth / 2;
    s.horizontalDivisor = s.srcWidth;
}

// Lanczos: a kernel table of 512 entries per source pixel, widened by S / D
// when shrinking; each output pixel takes its taps at sub-pixel offset p from
// source pixel n.
void initHorizontalFilter(scale& s)
{
    const int S = s.srcWidth, D = s.dstWidth;
    const int a = filterRadius(s.horizontalType);
    const bool shrinking = D < S;
    s.horizontalSupport = shrinking ? int((std::int64_t(a) * S + D - 1) / D) : a;
    const int entries = s.horizontalSupport * kTableResolution + 1;
    s.horizontalTable.resize(std::size_t(entries));
    for (int k = 0; k < entries; ++k) {
        const double value = shrinking
            ? s.kernel(double(k) * D / (double(kTableResolution) * S)) * (double(D) / double(S)) * kOne
            : s.kernel(double(k) / kTableResolution) * kOne;
        s.horizontalTable[std::size_t(k)] = std::int16_t(std::floor(0.5 + value));
    }

    auto addOutput = [&](int n, int p) {
        s.hStart.push_back(int(s.hTaps.size()));
        const std::int16_t* table = s.horizontalTable.data();
        for (int t = 0; t < s.horizontalSupport; ++t) {
            addTap(s.hTaps, n - t, table[p + kTableResolution * t], S);
            addTap(s.hTaps, n + 1 + t, table[kTableResolution - p + kTableResolution * t], S);
        }
        if (p == 0)
            addTap(s.hTaps, n - s.horizontalSupport, table[kTableResolution * s.horizontalSupport], S);
    };

    if (D == 1) { // the one pixel sits at the centre of the row
        addOutput((S - 1) / 2, (S - 1) % 2 ? kTableResolution / 2 : 0);
        return;
    }
    const std::int64_t span = std::int64_t(kTableResolution) * (S - 1);
    const int step = int(span / (D - 1));
    const int remainder = int(span % (D - 1));
    int error = (D - 1) / 2;
    int n = 0;
    int p = 0;
    for (int i = 0; i < D; ++i) {
        addOutput(n, p);
        error += remainder;
        if (error >= D - 1) {
            error -= D - 1;
            ++p;
        }
        p += step;
        while (p >= kTableResolution) {
            p -= kTableResolution;
            ++n;
        }
    }
}

bool fitsInt16(std::int64_t value)
{
    return value >= INT16_MIN && value <= INT16_MAX;
}

resample::tFinishing finishing(tFinish finish, int bias, int divisor)
{
    resample::tFinishing f;
    f.filter = finish == tFinish::kFilter;
    f.bias = bias;
    f.divisor = divisor;
    f.inverse = 1.0 / double(divisor);
    return f;
}

// The vector plan of the horizontal pass, from the tap lists.
void initHorizontalWindows(scale& s)
{
    const int S = s.srcWidth, D = s.dstWidth;
    if (s.bytesPerPixel != 4)
        return;
    if (s.horizontalType == kScaleNearest) {
        for (int x = 0; x < D; ++x)
            s.hWindowStart.push_back(s.hTaps[std::size_t(s.hStart[std::size_t(x)])].index);
        s.hGather = true;
        return;
    }
    if (s.horizontalDivisor > INT16_MAX)
        return;
    int taps = 1;
    for (int x = 0; x < D; ++x) {
        int lo = S, hi = -1;
        for (int t = s.hStart[std::size_t(x)]; t < s.hStart[std::size_t(x) + 1]; ++t) {
            lo = std::min(lo, s.hTaps[std::size_t(t)].index);
            hi = std::max(hi, s.hTaps[std::size_t(t)].index);
        }
        taps = std::max(taps, hi - lo + 1);
    }
    taps += taps % 2; // the vector loops take pixels in pairs
    if (taps > S)
        return; // a row too short for windows of that size
    std::vector<std::int32_t> weights(std::size_t(D) * std::size_t(taps), 0);
    s.hWindowStart.resize(std::size_t(D));
    for (int x = 0; x < D; ++x) {
        int lo = S;
        for (int t = s.hStart[std::size_t(x)]; t < s.hStart[std::size_t(x) + 1]; ++t)
            lo = std::min(lo, s.hTaps[std::size_t(t)].index);
        const int start = std::min(lo, S - taps);
        s.hWindowStart[std::size_t(x)] = start;
        for (int t = s.hStart[std::size_t(x)]; t < s.hStart[std::size_t(x) + 1]; ++t) {
            const tTap& tap = s.hTaps[std::size_t(t)];
            weights[std::size_t(x) * std::size_t(taps) + std::size_t(tap.index - start)] += tap.weight;
        }
    }
    for (std::int32_t w : weights)
        if (!fitsInt16(w)) {
            s.hWindowStart.clear();
            return;
        }
    s.hWindowWeights.assign(weights.begin(), weights.end());
    s.hWindowTaps = taps;
    s.hFinishing = finishing(s.horizontalFinish, s.horizontalBias, s.horizontalDivisor);
    s.hWindowed = true;
}

bool initHorizontal(scale& s)
{
    const bool enlarging = s.dstWidth > s.srcWidth;
    switch (s.horizontalType) {
    case kScaleNone:
        return s.srcWidth == s.dstWidth;
    case kScaleNearest:
        initHorizontalNearest(s);
        break;
    case kScaleLinear:
        if (enlarging)
            initHorizontalLinear(s);
        else
            initHorizontalAverage(s);
        break;
    case kScaleLanczos2:
    case kScaleLanczos3:
        s.kernel = s.horizontalType == kScaleLanczos3 ? lanczos3 : lanczos2;
        s.horizontalFinish = tFinish::kFilter;
        initHorizontalFilter(s);
        break;
    default:
        return false;
    }
    s.hStart.push_back(int(s.hTaps.size()));
    initHorizontalWindows(s);
    if (s.hGather || s.hWindowed) {
        // The vector loops need only their windows: every band's copy of the
        // state is smaller without the tap lists they were made from.
        s.hStart = {};
        s.hTaps = {};
        s.horizontalTable = {};
    }
    return true;
}

// ---- Vertical set-up ----------------------------------------------------------

// The source position of destination row j for the corner-aligned methods:
// the row and the fraction numerator over D - 1 (the centre for D = 1).
void alignedPosition(int S, int D, int j, int& row, double& fraction)
{
    if (D == 1) {
        row = (S - 1) / 2;
        fraction = (S - 1) % 2 ? 0.5 : 0.0;
        return;
    }
    const std::int64_t e = std::int64_t(j) * (S - 1);
    row = int(e / (D - 1));
    fraction = double(e % (D - 1)) / double(D - 1);
}

// The taps of destination row j. Every method depends on j alone, so a
// band that starts in the middle has the same phase as a whole pass.
void verticalTaps(const scale& s, int j, tVerticalRow& out)
{
    const int S = s.srcHeight, D = s.dstHeight;
    out.taps.clear();
    switch (s.verticalType) {
    case kScaleNearest:
        out.taps.push_back({ int((2 * std::int64_t(j) + 1) * S / (2 * std::int64_t(D))), 1 });
        break;
    case kScaleLinear:
        if (D > S) {
            const std::int64_t e = std::int64_t(j) * (S - 1);
            const int row = int(e / (D - 1));
            const int c = (D - 1) - int(e % (D - 1));
            out.taps.push_back({ row, c });
            if (c != D - 1)
                out.taps.push_back({ std::min(row + 1, S - 1), D - 1 - c });
        } else {
            initAverageTaps(out.taps, nullptr, S, D, j);
        }
        break;
    default: { // Lanczos
        int row = 0;
        double f = 0;
        alignedPosition(S, D, j, row, f);
        const int h = s.verticalRingTaps / 2;
        const bool enlarging = D > S;
        for (int t = 0; t < s.verticalRingTaps; ++t) {
            const double g = double(t - h) - f;
            const double w = enlarging ? kOne * s.kernel(g) : s.verticalWeightScale * s.kernel(g * D / S);
            out.taps.push_back({ std::clamp(row - h + t, 0, S - 1), int(std::floor(0.5 + w)) });
        }
        break;
    }
    }
    out.lo = S;
    out.hi = -1;
    for (const tTap& tap : out.taps) {
        out.lo = std::min(out.lo, tap.index);
        out.hi = std::max(out.hi, tap.index);
    }
}

bool initVertical(scale& s)
{
    const int S = s.srcHeight, D = s.dstHeight;
    switch (s.verticalType) {
    case kScaleNone:
        return S == D;
    case kScaleNearest:
        break;
    case kScaleLinear:
        if (D > S) {
            s.verticalDivisor = D - 1;
        } else {
            s.verticalBias = S / 2;
            s.verticalDivisor = S;
        }
        break;
    case kScaleLanczos2:
    case kScaleLanczos3: {
        const int a = filterRadius(s.verticalType);
        s.kernel = s.verticalType == kScaleLanczos3 ? lanczos3 : lanczos2;
        s.verticalFinish = tFinish::kFilter;
        const bool enlarging = D > S;
        s.verticalRingTaps = enlarging || D == S ? 2 * a + 1 : int(((2 * a + 1) * std::int64_t(S) + D - 1) / D);
        s.verticalWeightScale = enlarging ? double(kOne) : double(kOne) * D / S;
        break;
    }
    default:
        return false;
    }
    s.vFinishing = finishing(s.verticalFinish, s.verticalBias, s.verticalDivisor);
    if (s.verticalRingTaps > 0) {
        // Lanczos: the taps of a row are consecutive source rows, clamped, so
        // no window is wider than the taps or the image; a weight is at most
        // 4096 x the kernel's peak of 1 (its troughs are shallower), which
        // fits the vector loops' 16 bits. Known without working out every
        // row's taps, which the bands do each for their own rows.
        s.ringSize = std::min(s.verticalRingTaps, S);
        s.vPaired = true;
        return true;
    }
    // The ring holds the widest window of source rows any destination row needs.
    tVerticalRow row;
    int widest = 1;
    bool paired = s.verticalDivisor <= INT16_MAX;
    for (int j = 0; j < D; ++j) {
        verticalTaps(s, j, row);
        widest = std::max(widest, row.hi - row.lo + 1);
        for (const tTap& tap : row.taps)
            paired = paired && fitsInt16(tap.weight);
    }
    s.ringSize = widest;
    s.vPaired = paired;
    return true;
}

// ---- The passes ---------------------------------------------------------------

// One output row from one source row; BPP is the bytes per pixel when it is
// known at compile time (4, the worlds' pixels), else 0.
template <int BPP>
void horizontalPass(const scale& s, const unsigned char* src, unsigned char* dst)
{
    const int bpp = BPP ? BPP : s.bytesPerPixel;
    const tTap* taps = s.hTaps.data();
    const bool filter = s.horizontalFinish == tFinish::kFilter;
    for (int x = 0; x < s.dstWidth; ++x) {
        const tTap* first = taps + s.hStart[std::size_t(x)];
        const tTap* last = taps + s.hStart[std::size_t(x) + 1];
        int sum[4] = { 0, 0, 0, 0 };
        for (const tTap* tap = first; tap != last; ++tap) {
            const unsigned char* pixel = src + std::size_t(tap->index) * std::size_t(bpp);
            for (int c = 0; c < bpp; ++c)
                sum[c] += pixel[c] * tap->weight;
        }
        unsigned char* out = dst + std::size_t(x) * std::size_t(bpp);
        if (filter) {
            for (int c = 0; c < bpp; ++c)
                out[c] = static_cast<unsigned char>(clampByte((kHalf + sum[c]) >> kPrecisionBits));
        } else {
            for (int c = 0; c < bpp; ++c)
                out[c] = static_cast<unsigned char>((s.horizontalBias + sum[c]) / s.horizontalDivisor);
        }
    }
}

void horizontalScale(const scale& s, const unsigned char* src, unsigned char* dst)
{
    if (s.horizontalType == kScaleNone)
        std::memcpy(dst, src, std::size_t(s.rowLength));
    else if (s.hGather)
        resample::gatherPixels(src, s.hWindowStart.data(), s.dstWidth, dst);
    else if (s.hWindowed)
        resample::horizontalWindows({ s.hWindowStart.data(), s.hWindowWeights.data(), s.hWindowTaps, s.dstWidth,
                                      s.hFinishing },
                                    src, dst);
    else if (s.bytesPerPixel == 4)
        horizontalPass<4>(s, src, dst);
    else
        horizontalPass<0>(s, src, dst);
}

unsigned char* ringRow(scale& s, int sourceRow)
{
    return s.ring.data() + std::size_t(sourceRow % s.ringSize) * std::size_t(s.rowLength);
}

void verticalScale(scale& s, unsigned char* dst)
{
    const std::vector<tTap>& taps = s.vertical.taps;
    if (taps.size() == 1 && s.verticalFinish == tFinish::kDivide && s.verticalDivisor == taps[0].weight
        && s.verticalBias < s.verticalDivisor) {
        std::memcpy(dst, ringRow(s, taps[0].index), std::size_t(s.rowLength)); // one whole row
        return;
    }
    if (s.vPaired) {
        // Two rows at a time; a zero weight adds nothing.
        std::vector<resample::tRowPair>& pairs = s.vPairs;
        pairs.clear();
        const unsigned char* pending = nullptr;
        int pendingWeight = 0;
        for (const tTap& tap : taps) {
            if (tap.weight == 0)
                continue;
            const unsigned char* row = ringRow(s, tap.index);
            if (!pending) {
                pending = row;
                pendingWeight = tap.weight;
                continue;
            }
            pairs.push_back({ pending, row,
                              std::int32_t(std::uint32_t(std::uint16_t(pendingWeight))
                                           | std::uint32_t(std::uint16_t(tap.weight)) << 16) });
            pending = nullptr;
        }
        if (pending)
            pairs.push_back({ pending, pending, std::int32_t(std::uint16_t(pendingWeight)) });
        resample::verticalPairs(pairs.data(), int(pairs.size()), s.rowLength, s.vFinishing, dst);
        return;
    }
    // Tap by tap over the whole row, so that the inner loop runs over
    // consecutive bytes.
    int* sum = s.accumulator.data();
    const int start = s.verticalFinish == tFinish::kFilter ? kHalf : s.verticalBias;
    std::fill(sum, sum + s.rowLength, start);
    for (const tTap& tap : taps) {
        const unsigned char* row = ringRow(s, tap.index);
        const int w = tap.weight;
        if (w == 0)
            continue;
        for (int b = 0; b < s.rowLength; ++b)
            sum[b] += row[b] * w;
    }
    if (s.verticalFinish == tFinish::kFilter) {
        for (int b = 0; b < s.rowLength; ++b)
            dst[b] = static_cast<unsigned char>(clampByte(sum[b] >> kPrecisionBits));
    } else {
        const int divisor = s.verticalDivisor;
        for (int b = 0; b < s.rowLength; ++b)
            dst[b] = static_cast<unsigned char>(sum[b] / divisor);
    }
}

void loadVerticalTaps(scale& s)
{
    if (s.nextDstRow < s.endDstRow)
        verticalTaps(s, s.nextDstRow, s.vertical);
}

// ---- The driver ---------------------------------------------------------------

// One image as the bands see it.
struct tImageDescriptor {
    int width { 0 };
    int height { 0 };
    int bytesPerPixel { 4 };
    unsigned char* baseAddr { nullptr };
    unsigned char* firstPixel { nullptr }; // the rectangle's top-left pixel
    std::size_t rowBytes { 0 };

    unsigned char* row(int i) const { return firstPixel + std::size_t(i) * rowBytes; }
};

// One band of a banded resize. The band writes destination rows first ..
// end - 1 and reads whatever source rows they need, also those beyond its
// edges (the source is only read). It runs on its own copy of `plan`, made on
// the worker, so that the bands set up in parallel; `plan` itself is only
// read while the bands run.
struct tResizeBandJob {
    int firstDstRow { 0 };
    int endDstRow { 0 };
    tImageDescriptor src;
    tImageDescriptor dst;
    const scale* plan { nullptr };
    tMPSemaphore* done { nullptr };
    bool written { false }; // set by the band before it signals `done`
};

// Feeds source rows from `sourceRow` until destination row j is written;
// answers the next source row to feed.
int produceRow(scale* state, const tImageDescriptor& src, const tImageDescriptor& dst, int j, int sourceRow)
{
    for (;;) {
        const int fed = std::min(sourceRow, src.height - 1);
        const int result = doScale(src.row(fed), dst.row(j), state);
        if (result != 1)
            ++sourceRow;
        if (result != 0)
            return sourceRow;
    }
}

bool clampRect(Rect& r, const Rect& bounds)
{
    r.top = std::max(r.top, bounds.top);
    r.left = std::max(r.left, bounds.left);
    r.right = std::min(r.right, bounds.right);
    r.bottom = std::min(r.bottom, bounds.bottom);
    return r.top <= r.bottom && r.left <= r.right;
}

Rect portBounds(GWorldPtr world)
{
    Rect bounds = { 0, 0, 0, 0 };
    GetPortBounds(world, &bounds);
    return bounds;
}

bool describe(PixMapHandle pixMap, const Rect& bounds, const Rect& r, tImageDescriptor& out)
{
    out.baseAddr = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pixMap));
    if (!out.baseAddr)
        return false;
    out.rowBytes = std::size_t(GetPixRowBytes(pixMap));
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    out.firstPixel = out.baseAddr + std::size_t(r.top - bounds.top) * out.rowBytes
        + std::size_t(r.left - bounds.left) * 4;
    return true;
}

// A single pass with progress checks for Escape or Command-period before
// each destination row; the operator then chooses in alert 1035 whether to
// stop (item 1) or go on.
bool operatorCancelled(bool showProgress)
{
    return showProgress && checkForCmdDot(0) && askToStopInterruptedWork();
}

// Keeps the progress window's animation going during long resizes.
void idleProgress()
{
    if (gProgressIndicator)
        gProgressIndicator->IdleProgress();
}

} // namespace

// ---- Interface ----------------------------------------------------------------

scale* initScale(scaleType horizontal, scaleType vertical, int bytesPerPixel, int srcWidth, int dstWidth,
                 int srcHeight, int dstHeight)
{
    if (srcWidth < 1 || dstWidth < 1 || srcHeight < 1 || dstHeight < 1 || bytesPerPixel < 1 || bytesPerPixel > 4)
        return nullptr;
    scale* s = new (std::nothrow) scale;
    if (!s)
        return nullptr;
    try {
        s->horizontalType = horizontal;
        s->verticalType = vertical;
        s->srcWidth = srcWidth;
        s->dstWidth = dstWidth;
        s->srcHeight = srcHeight;
        s->dstHeight = dstHeight;
        s->bytesPerPixel = bytesPerPixel;
        s->rowLength = bytesPerPixel * dstWidth;
        s->endDstRow = dstHeight;
        if (!initHorizontal(*s) || !initVertical(*s)) {
            delete s;
            return nullptr;
        }
        if (vertical != kScaleNone) {
            s->ring.resize(std::size_t(s->ringSize) * std::size_t(s->rowLength));
            s->accumulator.resize(std::size_t(s->rowLength));
        }
        loadVerticalTaps(*s);
    } catch (const std::bad_alloc&) {
        delete s;
        return nullptr;
    }
    return s;
}

int seekScale(scale* s, int firstDstRow, int endDstRow)
{
    s->nextDstRow = std::clamp(firstDstRow, 0, s->dstHeight);
    s->endDstRow = std::clamp(endDstRow, s->nextDstRow, s->dstHeight);
    if (s->verticalType == kScaleNone) {
        s->srcRowsTaken = s->nextDstRow;
        return s->srcRowsTaken;
    }
    loadVerticalTaps(*s);
    s->srcRowsTaken = s->nextDstRow < s->endDstRow ? s->vertical.lo : s->srcHeight;
    return s->srcRowsTaken;
}

int doScale(unsigned char* srcRow, unsigned char* dstRow, scale* s)
{
    if (s->verticalType == kScaleNone) {
        horizontalScale(*s, srcRow, dstRow);
        ++s->nextDstRow;
        ++s->srcRowsTaken;
        return 2;
    }
    if (s->nextDstRow >= s->endDstRow)
        return 2;
    // Take the row into the ring while the next destination row still needs
    // rows; rows no destination row needs (a nearest or coarse shrink skips
    // them) are counted but not scaled.
    if (s->srcRowsTaken <= s->vertical.hi) {
        if (s->srcRowsTaken >= s->vertical.lo)
            horizontalScale(*s, srcRow, ringRow(*s, s->srcRowsTaken));
        ++s->srcRowsTaken;
    }
    if (s->srcRowsTaken <= s->vertical.hi)
        return 0;
    verticalScale(*s, dstRow);
    ++s->nextDstRow;
    loadVerticalTaps(*s);
    if (s->nextDstRow < s->endDstRow && s->srcRowsTaken > s->vertical.hi)
        return 1;
    return 2;
}

void finishScale(scale* s)
{
    delete s;
}

int myResizeThreaded(void* argument, void*)
{
    auto* job = static_cast<tResizeBandJob*>(argument);
    scale* state = nullptr;
    try {
        state = new scale(*job->plan);
    } catch (const std::bad_alloc&) {
    }
    if (state) {
        int sourceRow = seekScale(state, job->firstDstRow, job->endDstRow);
        for (int j = job->firstDstRow; j < job->endDstRow; ++j)
            sourceRow = produceRow(state, job->src, job->dst, j, sourceRow);
        finishScale(state);
    }
    job->written = state != nullptr;
    job->done->Signal();
    return 0;
}

bool betterResizeGworldToGworld(GWorldPtr src, Rect srcRect, GWorldPtr dst, Rect dstRect, short method,
                                bool showProgress)
{
    if (!src || !dst) {
        DisplayNormalMessage(kConversionMessages, 30);
        return false;
    }
    const Rect srcBounds = portBounds(src);
    const Rect dstBounds = portBounds(dst);
    if (!clampRect(dstRect, dstBounds) || !clampRect(srcRect, srcBounds)) {
        DisplayNormalMessage(kResizeMessages, 33);
        return false;
    }
    const int dstWidth = dstRect.right - dstRect.left, dstHeight = dstRect.bottom - dstRect.top;
    const int srcWidth = srcRect.right - srcRect.left, srcHeight = srcRect.bottom - srcRect.top;
    if (dstWidth == 0 || dstHeight == 0)
        return true; // nothing to fill
    if (srcWidth == 0 || srcHeight == 0)
        return false; // nothing to fill it from

    UInt32 srcState = 0, dstState = 0;
    PixMapHandle srcPixMap = GetPixMapAndLockIt(src, &srcState);
    if (!srcPixMap) {
        DisplayWarningMessage(kOffscreenMessages, 3);
        return false;
    }
    PixMapHandle dstPixMap = GetPixMapAndLockIt(dst, &dstState);
    if (!dstPixMap) {
        DisplayWarningMessage(kOffscreenMessages, 3);
        mySetPixelsState(srcPixMap, srcState);
        return false;
    }
    auto restore = [&] {
        mySetPixelsState(dstPixMap, dstState);
        mySetPixelsState(srcPixMap, srcState);
    };

    tImageDescriptor from, to;
    if (!describe(srcPixMap, srcBounds, srcRect, from) || !describe(dstPixMap, dstBounds, dstRect, to)) {
        DisplayWarningMessage(kOffscreenMessages, 4);
        restore();
        return false;
    }
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        const bool copied = copyGWorldToGWorld(src, dst, &srcRect, &dstRect);
        restore();
        return copied;
    }

    const auto type = static_cast<scaleType>(method);
    scale* first = initScale(type, type, 4, srcWidth, dstWidth, srcHeight, dstHeight);
    if (!first) {
        restore();
        return false;
    }
    bool finished = true;
    const int bandCount = gThreaded ? std::min(MPJobs_Workers(), dstHeight) : 1;
    if (bandCount > 1) {
        // One band per worker; `first` is the plan every band copies.
        tMPSemaphore gMPSemaphoreID(std::uint32_t(bandCount), 0);
        std::vector<tResizeBandJob> bands(static_cast<std::size_t>(bandCount));
        for (int i = 0; i < bandCount; ++i) {
            const int top = int(std::int64_t(dstHeight) * i / bandCount);
            const int bottom = int(std::int64_t(dstHeight) * (i + 1) / bandCount);
            bands[std::size_t(i)] = { top, bottom, from, to, first, &gMPSemaphoreID };
        }
        // Wait for every band that was handed to the pool, even when a later
        // one could not be: the jobs point into this frame.
        int submitted = 0;
        for (tResizeBandJob& band : bands) {
            if (MPJobs_Submit(myResizeThreaded, &band, nullptr) != 0)
                break;
            ++submitted;
        }
        for (int i = 0; i < submitted; ++i)
            gMPSemaphoreID.Wait();
        finished = submitted == bandCount;
        for (const tResizeBandJob& band : bands)
            finished = finished && band.written;
    } else {
        int sourceRow = 0;
        for (int j = 0; j < dstHeight; ++j) {
            if (operatorCancelled(showProgress)) {
                finished = false;
                break;
            }
            if (j % 50 == 0)
                idleProgress();
            sourceRow = produceRow(first, from, to, j, sourceRow);
        }
    }
    finishScale(first);
    restore();
    return finished;
}
