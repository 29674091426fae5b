#include "keyer/MatteFilters.h"
#include "keyer/KeyBands.h"
#include "keyer/KeyMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const float grainFilter[4] = { 0.0f, 0.01f, 0.02f, 0.03f };

float grainFilterFor(int32_t grainLevel)
{
    if (grainLevel < 0 || grainLevel > 3)
        return 0.0f;
    return grainFilter[grainLevel];
}

namespace {

// The filter's constants for one radius: the decay per sample, the weight of
// the sample leaving the window and the sum of the window's weights.
struct LineConsts {
    float beta;
    float tau;
    double sum;
};

LineConsts lineConsts(int radius)
{
    LineConsts k;
    k.beta = float(std::pow(0.04, 1.0 / double(radius)));
    k.tau = float(std::pow(double(k.beta), double(radius + 1)));
    k.sum = 0.0;
    for (int i = 1; i <= radius; ++i)
        k.sum += std::pow(double(k.beta), double(i));
    return k;
}

// The colour variant of the line filter: no rounding terms, each side divided
// by the window sum. `line` holds `count` samples `stride` u16 apart.
void defocusColourLine(uint16_t* line, int count, int stride, int radius, const LineConsts& k, float* F, float* B)
{
    const float beta = k.beta;
    const float tau = k.tau;
    const float Q = float(2.0 * k.sum);
    auto a = [&](int i) { return float(line[size_t(i) * size_t(stride)]); };
    F[0] = a(0) * beta;
    for (int i = 1; i < count; ++i) {
        float v = a(i) * beta + beta * F[i - 1];
        if (i > radius)
            v = v - a(i - radius - 1) * tau;
        F[i] = v;
    }
    B[count - 1] = a(count - 1) * beta;
    for (int i = count - 2; i >= 0; --i) {
        float v = a(i) * beta + beta * B[i + 1];
        if (i + radius + 1 <= count - 1)
            v = v - a(i + radius + 1) * tau;
        B[i] = v;
    }
    for (int i = 0; i < count; ++i) {
        const float v = F[i] / Q + B[i] / Q;
        uint16_t out = 0;
        if (v > 65535.0f)
            out = 65535;
        else if (v > 0.0f)
            out = uint16_t(v);
        line[size_t(i) * size_t(stride)] = out;
    }
}

} // namespace

namespace {

// The matte filter's constants for one radius.
struct MaskConsts {
    float beta;
    float tau;
    float nu;
    int radius;
};

MaskConsts maskConsts(int radius)
{
    const LineConsts k = lineConsts(radius);
    return MaskConsts { k.beta, k.tau, 1.0f / float(2.0 * k.sum), radius };
}

// The rounded output of the line filter: 65535 from 65535 up, 0 from 0 down,
// else truncated (written without branches so that it vectorises).
inline uint16_t maskSample(float v)
{
    const float low = v > 0.0f ? v : 0.0f;
    return uint16_t(int32_t(low < 65535.0f ? low : 65535.0f));
}

template <size_t L>
inline void maskSamples(const float* v, uint16_t* out)
{
    for (size_t c = 0; c < L; ++c)
        out[c] = maskSample(v[c]);
}

// The matte line filter on L independent lines at once: lane c of sample i
// is in(i)[c] (16-bit values or floats). Each lane sees exactly the
// operations, in the same order, that it would alone; the lanes only let the
// compiler use vector instructions. Samples are only read through `in`, so
// the filter works on the values before the pass. out(i, v) gets the L
// unrounded results of each sample i in [first, end), in descending order.
// F holds end x L floats.
template <size_t L, class In, class Out>
void filterLanes(const MaskConsts& k, int n, int first, int end, In in, Out out, float* F)
{
    const float beta = k.beta;
    const float tau = k.tau;
    const float nu = k.nu;
    const int r = k.radius;

    float f[L];
    {
        const auto* a = in(0);
        for (size_t c = 0; c < L; ++c)
            f[c] = float(a[c]) * beta;
        std::memcpy(F, f, sizeof f);
    }
    for (int i = 1; i < end; ++i) {
        const auto* a = in(i);
        if (i >= r + 1) {
            const auto* d = in(i - r - 1);
            for (size_t c = 0; c < L; ++c) {
                const float v = (float(a[c]) + f[c]) * beta;
                f[c] = (v - float(d[c]) * tau) + 0.5f;
            }
        } else {
            for (size_t c = 0; c < L; ++c)
                f[c] = (float(a[c]) + f[c]) * beta + 0.5f;
        }
        std::memcpy(F + size_t(i) * L, f, sizeof f);
    }

    float b[L];
    float v[L];
    {
        const auto* a = in(n - 1);
        for (size_t c = 0; c < L; ++c)
            b[c] = float(a[c]) * beta;
    }
    if (n - 1 < end && n - 1 >= first) {
        const float* Fi = F + size_t(n - 1) * L;
        for (size_t c = 0; c < L; ++c)
            v[c] = (Fi[c] + b[c]) * nu + 0.5f;
        out(n - 1, v);
    }
    for (int i = n - 2; i >= first; --i) {
        const auto* a = in(i);
        if (i <= n - r - 2) {
            const auto* d = in(i + r + 1);
            for (size_t c = 0; c < L; ++c) {
                const float u = (float(a[c]) + b[c]) * beta;
                b[c] = (u - float(d[c]) * tau) + 0.5f;
            }
        } else {
            for (size_t c = 0; c < L; ++c)
                b[c] = (float(a[c]) + b[c]) * beta + 0.5f;
        }
        if (i < end) {
            const float* Fi = F + size_t(i) * L;
            for (size_t c = 0; c < L; ++c)
                v[c] = (Fi[c] + b[c]) * nu + 0.5f;
            out(i, v);
        }
    }
}

// The inward and shrink step on one matte value.
struct MatteShape {
    int radius;
    int inward;
    float shrink;
    float s;
    float k;

    MatteShape(int r, int in, float sh)
        : radius(r)
        , inward(in)
        , shrink(sh)
        , s(sh * 65535.0f)
        , k((65536.0f - s) == 0.0f ? 0.0f : 65536.0f / (65536.0f - s))
    {
    }

    bool changes() const { return (radius != 0 && inward != 0) || shrink != 0.0f; }

    uint16_t operator()(uint16_t value) const
    {
        const int64_t A = value;
        if (radius != 0 && inward != 0) {
            const float e = float(radius) * 0.05f;
            if (shrink == 0.0f)
                return limit16(A + trunc64(float(A - 65535) * e));
            const int64_t A1 = A + trunc64(float(A - 65535) * e + 0.5f);
            return limit16(trunc64((float(A1) - s) * k + 0.5f));
        }
        if (shrink != 0.0f)
            return limit16(trunc64((float(A) - s) * k + 0.5f));
        return value;
    }
};

// Rows filtered at once in the horizontal pass, columns in the vertical one.
constexpr size_t kRowLanes = 16;
constexpr size_t kColumnLanes = 32;

// The padded matte is never built. Its rows are the map's rows with the end
// pixels repeated r times, and above and below r copies of the first and the
// last row with zeros in the corner squares; so the horizontal pass filters
// h + 2 distinct rows and keeps columns r..r + w - 1 of each. It writes the
// map's rows back into the map (a row is read whole before it is written)
// and the two padding rows into `edges` (top, then bottom, w values each).
// They go first, while the map's first and last rows are unchanged.
// Each lane is filtered on its own, so any grouping of the rows gives the
// same values: this filters rows [qFirst, qEnd) of that numbering.
void filterMatteRows(pixeli* map, size_t w, size_t h, const MaskConsts& k, uint16_t* edges, uint16_t* lines,
    uint16_t* done, float* F, size_t qFirst, size_t qEnd)
{
    const size_t r = size_t(k.radius);
    const size_t n = w + 2 * r;
    // 0 the top padding, 1 the bottom padding, then the map's rows
    for (size_t group = qFirst; group < qEnd; group += kRowLanes) {
        const size_t lanes = std::min(kRowLanes, qEnd - group);
        // Sample i of lane c at lines[i * kRowLanes + c]; unused lanes repeat
        // the group's last row.
        for (size_t c = 0; c < kRowLanes; ++c) {
            const size_t q = group + std::min(c, lanes - 1);
            const bool padding = q < 2;
            const pixeli* src = map + (q == 0 ? 0 : (q == 1 ? h - 1 : q - 2)) * w;
            const uint16_t left = padding ? 0 : src[0].a;
            const uint16_t right = padding ? 0 : src[w - 1].a;
            uint16_t* line = lines + c;
            for (size_t i = 0; i < r; ++i)
                line[i * kRowLanes] = left;
            for (size_t x = 0; x < w; ++x)
                line[(r + x) * kRowLanes] = src[x].a;
            for (size_t i = r + w; i < n; ++i)
                line[i * kRowLanes] = right;
        }
        filterLanes<kRowLanes>(
            k, int(n), int(r), int(r + w), [&](int i) { return lines + size_t(i) * kRowLanes; },
            [&](int i, const float* v) { maskSamples<kRowLanes>(v, done + (size_t(i) - r) * kRowLanes); }, F);
        for (size_t c = 0; c < lanes; ++c) {
            const size_t q = group + c;
            if (q < 2) {
                uint16_t* dst = edges + q * w;
                for (size_t x = 0; x < w; ++x)
                    dst[x] = done[x * kRowLanes + c];
            } else {
                pixeli* dst = map + (q - 2) * w;
                for (size_t x = 0; x < w; ++x)
                    dst[x].a = done[x * kRowLanes + c];
            }
        }
    }
}

// The vertical pass over blocks of kColumnLanes columns: each block's h + 2
// distinct rows (top padding, the map's rows, bottom padding) are copied to
// `block`, filtered, and the finished matte goes into the map.
// Blocks [blockFirst, blockEnd) of kColumnLanes columns each.
void filterMatteColumns(pixeli* map, size_t w, size_t h, const MaskConsts& k, const MatteShape& shape,
    const uint16_t* edges, uint16_t* block, float* F, size_t blockFirst, size_t blockEnd)
{
    const size_t r = size_t(k.radius);
    const size_t last = h + 1;
    const bool reshape = shape.changes();
    for (size_t x0 = blockFirst * kColumnLanes; x0 < std::min(w, blockEnd * kColumnLanes); x0 += kColumnLanes) {
        const size_t columns = std::min(kColumnLanes, w - x0);
        if (columns < kColumnLanes)
            std::memset(block, 0, (h + 2) * kColumnLanes * sizeof(uint16_t));
        std::memcpy(block, edges + x0, columns * sizeof(uint16_t));
        std::memcpy(block + last * kColumnLanes, edges + w + x0, columns * sizeof(uint16_t));
        for (size_t y = 0; y < h; ++y) {
            const pixeli* src = map + y * w + x0;
            uint16_t* dst = block + (y + 1) * kColumnLanes;
            for (size_t c = 0; c < columns; ++c)
                dst[c] = src[c].a;
        }
        filterLanes<kColumnLanes>(
            k, int(h + 2 * r), int(r), int(r + h),
            [&](int p) {
                const size_t P = size_t(p);
                return block + (P < r ? 0 : std::min(P - r + 1, last)) * kColumnLanes;
            },
            [&](int p, const float* v) {
                uint16_t a[kColumnLanes];
                maskSamples<kColumnLanes>(v, a);
                pixeli* dst = map + (size_t(p) - r) * w + x0;
                if (reshape) {
                    for (size_t c = 0; c < columns; ++c)
                        dst[c].a = shape(a[c]);
                } else {
                    for (size_t c = 0; c < columns; ++c)
                        dst[c].a = a[c];
                }
            },
            F);
    }
}

} // namespace

void defocusLine(uint16_t* line, int count, int stride, int radius, float* F, float* B)
{
    if (count <= 0 || radius < 1)
        return;
    // B first holds the samples (the filter reads them all before the last
    // one is written); the filter keeps its backward sums to itself.
    for (int i = 0; i < count; ++i)
        B[i] = float(line[size_t(i) * size_t(stride)]);
    filterLanes<1>(
        maskConsts(radius), count, 0, count, [&](int i) { return B + i; },
        [&](int i, const float* v) { line[size_t(i) * size_t(stride)] = maskSample(v[0]); }, F);
}

void doDefocusMask(pixeli* map, int width, int height, int radius, int inward, float shrink)
{
    if (map == nullptr || width <= 0 || height <= 0)
        return;
    const int r = std::max(radius, 0);
    if (r == 0 && shrink == 0.0f)
        return;
    const MatteShape shape(r, inward, shrink);
    const size_t w = size_t(width);
    const size_t h = size_t(height);
    if (r == 0) {
        runKeyBands(long(h), [&](long first, long last) {
            for (size_t i = size_t(first) * w; i < size_t(last) * w; ++i)
                map[i].a = shape(map[i].a);
        });
        return;
    }

    const size_t W = w + 2 * size_t(r);
    const size_t H = h + 2 * size_t(r);
    if (W > size_t(INT32_MAX) || H > size_t(INT32_MAX))
        return;
    // Every band has its own work lines (those of one pass at a time); the
    // padding rows' results are shared. All are had before the map is
    // touched, so a map whose buffers cannot be had stays as it was.
    const size_t blocks = (w + kColumnLanes - 1) / kColumnLanes;
    const int bands = std::min(keyBandCount(long(h)), int(blocks));
    const size_t work = std::max((W + w) * kRowLanes, (h + 2) * kColumnLanes);
    const size_t floats = std::max((w + size_t(r)) * kRowLanes, (h + size_t(r)) * kColumnLanes);
    auto* edges = static_cast<uint16_t*>(key_allocate(2 * w, sizeof(uint16_t)));
    bool had = edges != nullptr;
    struct Buffers {
        uint16_t* lines { nullptr };
        float* F { nullptr };
    };
    Buffers* buffers = static_cast<Buffers*>(key_allocate(size_t(bands), sizeof(Buffers)));
    had = had && buffers != nullptr;
    for (int b = 0; had && b < bands; ++b) {
        buffers[b].lines = static_cast<uint16_t*>(key_allocate(work, sizeof(uint16_t)));
        buffers[b].F = static_cast<float*>(key_allocate(floats, sizeof(float)));
        had = buffers[b].lines != nullptr && buffers[b].F != nullptr;
        if (!had) {
            key_release(buffers[b].lines);
            key_release(buffers[b].F);
            for (int e = 0; e < b; ++e) {
                key_release(buffers[e].lines);
                key_release(buffers[e].F);
            }
        }
    }
    if (had) {
        const MaskConsts k = maskConsts(r);
        // The padding rows first, while the map's first and last rows are unchanged.
        filterMatteRows(map, w, h, k, edges, buffers[0].lines, buffers[0].lines + W * kRowLanes, buffers[0].F, 0, 2);
        runKeyBands(bands, long(h), [&](int b, long first, long last) {
            uint16_t* lines = buffers[b].lines;
            filterMatteRows(map, w, h, k, edges, lines, lines + W * kRowLanes, buffers[b].F, size_t(first) + 2,
                size_t(last) + 2);
        });
        runKeyBands(bands, long(blocks), [&](int b, long first, long last) {
            filterMatteColumns(map, w, h, k, shape, edges, buffers[b].lines, buffers[b].F, size_t(first), size_t(last));
        });
        for (int b = 0; b < bands; ++b) {
            key_release(buffers[b].lines);
            key_release(buffers[b].F);
        }
    }
    key_release(buffers);
    key_release(edges);
}

pixeli* doDefocus(pixeli* map, int width, int height, int radius)
{
    tryDefocus(map, width, height, radius);
    return map;
}

bool tryDefocus(pixeli* map, int width, int height, int radius)
{
    if (map == nullptr || radius <= 0 || width <= 0 || height <= 0)
        return true;
    const size_t r = size_t(radius);
    const size_t w = size_t(width);
    const size_t h = size_t(height);
    const size_t W = w + 2 * r;
    const size_t H = h + 2 * r;
    if (W > size_t(INT32_MAX) || H > size_t(INT32_MAX) || W > SIZE_MAX / H)
        return false;
    // One pair of work lines per band, all had before the map is touched.
    const int bands = keyBandCount(long(H));
    const size_t lineLength = std::max(W, H);
    pixeli* work = static_cast<pixeli*>(key_allocate(W * H, sizeof(pixeli)));
    float* lines = static_cast<float*>(key_allocate(lineLength, 2 * size_t(bands) * sizeof(float)));
    if (work == nullptr || lines == nullptr) {
        key_release(work);
        key_release(lines);
        return false;
    }
    // The border repeats the edge pixels, so every sample the filter reads is
    // a pixel of the picture.
    runKeyBands(bands, long(H), [&](int, long first, long last) {
        for (size_t y = size_t(first); y < size_t(last); ++y) {
            const size_t sy = y < r ? 0 : std::min(y - r, h - 1);
            for (size_t x = 0; x < W; ++x) {
                const size_t sx = x < r ? 0 : std::min(x - r, w - 1);
                work[y * W + x] = map[sy * w + sx];
            }
        }
    });
    const LineConsts k = lineConsts(radius);
    runKeyBands(bands, long(H), [&](int band, long first, long last) {
        float* F = lines + 2 * size_t(band) * lineLength;
        float* B = F + lineLength;
        for (size_t y = size_t(first); y < size_t(last); ++y)
            for (int c = 0; c < 3; ++c)
                defocusColourLine(&work[y * W].r + c, int(W), 4, radius, k, F, B);
    });
    runKeyBands(bands, long(W), [&](int band, long first, long last) {
        float* F = lines + 2 * size_t(band) * lineLength;
        float* B = F + lineLength;
        for (size_t x = size_t(first); x < size_t(last); ++x)
            for (int c = 0; c < 3; ++c)
                defocusColourLine(&work[x].r + c, int(H), int(4 * W), radius, k, F, B);
    });
    runKeyBands(bands, long(h), [&](int, long first, long last) {
        for (size_t y = size_t(first); y < size_t(last); ++y) {
            for (size_t x = 0; x < w; ++x) {
                const pixeli& s = work[(y + r) * W + x + r];
                pixeli& d = map[y * w + x];
                d.r = s.r;
                d.g = s.g;
                d.b = s.b;
            }
        }
    });
    key_release(work);
    key_release(lines);
    return true;
}

namespace {

// One running box sum along `count` samples `stride` apart, edges repeated.
void boxLine(const uint16_t* src, uint16_t* dst, size_t count, size_t stride, int radius)
{
    const int64_t n = int64_t(count);
    auto at = [&](int64_t i) { return int64_t(src[size_t(std::clamp<int64_t>(i, 0, n - 1)) * stride]); };
    const double factor = 1.0 / double(2 * radius + 1);
    int64_t sum = int64_t(radius + 2) * at(0);
    for (int64_t j = 1; j <= radius - 1; ++j)
        sum += at(j);
    for (int64_t x = 0; x < n; ++x) {
        sum += at(x + radius);
        sum -= at(x - radius - 1);
        dst[size_t(x) * stride] = uint16_t(double(sum) * factor);
    }
}

bool boxBlur(float fraction, const uint16_t* src, uint16_t* dst, int width, int height)
{
    if (width <= 0 || height <= 0)
        return true;
    const size_t w = size_t(width);
    const size_t h = size_t(height);
    const size_t samples = w * h * 3;
    const int c = int(float((width >> 1) - 1) * fraction);
    if (c <= 0) {
        if (src != dst)
            std::memmove(dst, src, samples * sizeof(uint16_t));
        return true;
    }
    auto* temp = static_cast<uint16_t*>(key_allocate(samples, sizeof(uint16_t)));
    if (temp == nullptr)
        return false;
    runKeyBands(long(h), [&](long first, long last) {
        for (size_t y = size_t(first); y < size_t(last); ++y)
            for (size_t ch = 0; ch < 3; ++ch)
                boxLine(src + y * w * 3 + ch, temp + y * w * 3 + ch, w, 3, c);
    });
    const int e = int(float((height >> 1) - 1) * fraction);
    if (e <= 0) {
        std::memcpy(dst, temp, samples * sizeof(uint16_t));
    } else {
        runKeyBands(long(w), [&](long first, long last) {
            for (size_t x = size_t(first); x < size_t(last); ++x)
                for (size_t ch = 0; ch < 3; ++ch)
                    boxLine(temp + x * 3 + ch, dst + x * 3 + ch, h, w * 3, e);
        });
    }
    key_release(temp);
    return true;
}

} // namespace

void boxBlurRGB16(float fraction, const uint16_t* src, uint16_t* dst, int width, int height)
{
    boxBlur(fraction, src, dst, width, height);
}

void remove_grain(pixeli* map, int width, int height, const fixcoef* record, const keymargins* margins)
{
    tryRemoveGrain(map, width, height, record, margins);
}

bool tryRemoveGrain(pixeli* map, int width, int height, const fixcoef* record, const keymargins* margins)
{
    if (map == nullptr || width <= 0 || height <= 0)
        return true;
    const float f = grainFilterFor(record->grain_level);
    if (f == 0.0f)
        return true;
    const size_t w = size_t(width);
    const size_t h = size_t(height);
    auto* buffer = static_cast<uint16_t*>(key_allocate(w * h, 3 * sizeof(uint16_t)));
    if (buffer == nullptr)
        return false;

    if (margins != nullptr) {
        auto channel = [](float v) { return clamp16(v); };
        const pixeli backing { channel(record->center_r), channel(record->center_g), channel(record->center_b), 0 };
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside = y >= margins->top && y <= height - 1 - margins->bottom && x >= margins->left
                    && x <= width - 1 - margins->right;
                if (!inside) {
                    pixeli& p = map[size_t(y) * w + size_t(x)];
                    p.r = backing.r;
                    p.g = backing.g;
                    p.b = backing.b;
                }
            }
        }
    }

    for (size_t i = 0; i < w * h; ++i) {
        buffer[3 * i] = map[i].r;
        buffer[3 * i + 1] = map[i].g;
        buffer[3 * i + 2] = map[i].b;
    }
    const bool blurred = boxBlur(f, buffer, buffer, width, height);
    if (blurred) {
        for (size_t i = 0; i < w * h; ++i) {
            map[i].r = buffer[3 * i];
            map[i].g = buffer[3 * i + 1];
            map[i].b = buffer[3 * i + 2];
            map[i].a = 65535;
        }
    }
    key_release(buffer);
    return blurred;
}
