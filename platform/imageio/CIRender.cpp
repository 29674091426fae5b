// The renderer of the Core Image stand-in, and its context.
//
// A render turns the image's recipe into a plan of stages from the source
// up: runs of colour operations fused into one stage, the neighbourhood
// filters (luminance sharpening, Gaussian blur), and a transform, whose input
// is rendered whole first. Output rows are made in strips: a stage asks the
// stage below for the rows it needs (its own rows and, for a neighbourhood
// filter, a margin clamped to the image), so no full-size float copy of the
// image is ever held. Every pixel is computed from the same inputs in the
// same order whichever strip or band asks for it: bands change nothing in
// the result.

#include "imageio/CIInternal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace coreimage {

namespace {

constexpr float kLumaR = 0.2125f, kLumaG = 0.7154f, kLumaB = 0.0721f;

std::atomic<int (*)()> gBandCount { nullptr };
std::atomic<void (*)(int, void (*)(void*, int), void*)> gRunBands { nullptr };

struct Stage {
    Node::Kind kind { Node::Kind::Source };
    const Node* node { nullptr };
    std::vector<const PointOp*> ops; // Point: applied in this order
    int halo { 0 };                  // Sharpen, Blur: rows of margin taken from below
    std::vector<float> kernel;       // Blur: weights for distances 0 ... halo
    // Transform: the whole input, rendered first (not premultiplied).
    std::vector<float> input;
    long inputX { 0 }, inputY { 0 }, inputWidth { 0 }, inputHeight { 0 };
};

// Stage pixels: the extent of the plan's top node in whole pixels. All
// stages of one plan share it (only a transform changes the extent, and it
// starts a plan).
struct Plan {
    std::vector<Stage> stages;
    long x { 0 }, y { 0 }, width { 0 }, height { 0 }; // Core Image coordinates of the extent
    int totalHalo { 0 };
};

bool BuildPlan(const std::shared_ptr<const Node>& top, Plan& plan, int bands);

// Buffers of one band, kept from strip to strip: a neighbourhood stage's
// input and working rows would otherwise be allocated (and their pages
// touched afresh) for every strip.
struct Scratch {
    explicit Scratch(const Plan& plan)
        : buffers(plan.stages.size() * 3)
    {
    }
    std::vector<float>& at(size_t stage, size_t k) { return buffers[stage * 3 + k]; }
    std::vector<std::vector<float>> buffers;
};

// ---- Reading sources ---------------------------------------------------------

struct UnitTable {
    float v[256];
    UnitTable()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = float(i) / 255.0f;
    }
};
const UnitTable kUnit;

void ReadSourceRows(const Node& s, long y0, long y1, float* out)
{
    const long width = long(s.width);
    for (long y = y0; y < y1; ++y) {
        const unsigned char* row = s.bytes + size_t(y) * s.bytesPerRow;
        float* o = out + size_t(y - y0) * size_t(width) * 4;
        if (s.bytesPerPixel == 1) {
            for (long x = 0; x < width; ++x, o += 4)
                o[0] = o[1] = o[2] = kUnit.v[row[x]], o[3] = 1.0f;
        } else if (s.bytesPerPixel == 3) {
            for (long x = 0; x < width; ++x, o += 4, row += 3)
                o[0] = kUnit.v[row[0]], o[1] = kUnit.v[row[1]], o[2] = kUnit.v[row[2]], o[3] = 1.0f;
        } else if (s.offA < 0) {
            for (long x = 0; x < width; ++x, o += 4, row += 4)
                o[0] = kUnit.v[row[s.offR]], o[1] = kUnit.v[row[s.offG]], o[2] = kUnit.v[row[s.offB]], o[3] = 1.0f;
        } else if (!s.premultiplied && s.offR == 0 && s.offG == 1 && s.offB == 2 && s.offA == 3) {
            // R, G, B, A in order: the bytes convert one for one, in vector
            // registers (the same quotients as the table's).
            for (long i = 0; i < width * 4; ++i)
                o[i] = float(int(row[i])) / 255.0f;
        } else if (!s.premultiplied) {
            for (long x = 0; x < width; ++x, o += 4, row += 4)
                o[0] = kUnit.v[row[s.offR]], o[1] = kUnit.v[row[s.offG]], o[2] = kUnit.v[row[s.offB]],
                o[3] = kUnit.v[row[s.offA]];
        } else {
            for (long x = 0; x < width; ++x, o += 4, row += 4) {
                const unsigned a = row[s.offA];
                o[3] = kUnit.v[a];
                if (a == 0) {
                    o[0] = o[1] = o[2] = 0;
                } else {
                    o[0] = float(row[s.offR]) / float(a);
                    o[1] = float(row[s.offG]) / float(a);
                    o[2] = float(row[s.offB]) / float(a);
                }
            }
        }
    }
}

// ---- Colour operations ---------------------------------------------------------

inline float SignedPow(float x, float power)
{
    if (x > 0)
        return std::pow(x, power);
    if (x < 0)
        return -std::pow(-x, power);
    return 0;
}

inline float Clamp01(float v)
{
    const float below = 1.0f < v ? 1.0f : v;
    return 0.0f < below ? below : 0.0f; // NaN gives 0
}

void ApplyCube(const PointOp& op, float* p)
{
    const int n = op.cubeDimension;
    const float* cube = op.cube->data();
    float f[3];
    int i0[3], i1[3];
    for (int c = 0; c < 3; ++c) {
        const float v = Clamp01(p[c]) * float(n - 1);
        int i = int(v);
        if (i > n - 2)
            i = n - 2;
        i0[c] = i, i1[c] = i + 1, f[c] = v - float(i);
    }
    auto at = [&](int r, int g, int b) { return cube + ((size_t(b) * size_t(n) + size_t(g)) * size_t(n) + size_t(r)) * 4; };
    float out[4];
    for (int c = 0; c < 4; ++c) {
        const float c00 = at(i0[0], i0[1], i0[2])[c] * (1 - f[0]) + at(i1[0], i0[1], i0[2])[c] * f[0];
        const float c10 = at(i0[0], i1[1], i0[2])[c] * (1 - f[0]) + at(i1[0], i1[1], i0[2])[c] * f[0];
        const float c01 = at(i0[0], i0[1], i1[2])[c] * (1 - f[0]) + at(i1[0], i0[1], i1[2])[c] * f[0];
        const float c11 = at(i0[0], i1[1], i1[2])[c] * (1 - f[0]) + at(i1[0], i1[1], i1[2])[c] * f[0];
        const float c0 = c00 * (1 - f[1]) + c10 * f[1];
        const float c1 = c01 * (1 - f[1]) + c11 * f[1];
        out[c] = c0 * (1 - f[2]) + c1 * f[2];
    }
    p[0] = out[0], p[1] = out[1], p[2] = out[2], p[3] *= out[3];
}

// One operation on `count` pixels. Each kind has a loop of its own, so
// that the simple ones run in vector registers; every pixel goes through
// the same arithmetic in the same order as one at a time.
void ApplyOp(const PointOp& op, float* pixels, size_t count)
{
    const auto& m = op.m;
    switch (op.kind) {
    case PointOp::Kind::ColorControls:
        for (size_t i = 0; i < count; ++i) {
            float* p = pixels + i * 4;
            const float luma = kLumaR * p[0] + kLumaG * p[1] + kLumaB * p[2];
            for (int c = 0; c < 3; ++c) {
                float v = luma + m[0] * (p[c] - luma);
                v = v + m[1];
                p[c] = (v - 0.5f) * m[2] + 0.5f;
            }
        }
        return;
    case PointOp::Kind::Matrix: {
        const float m00 = m[0], m01 = m[1], m02 = m[2], m03 = m[3];
        const float m10 = m[4], m11 = m[5], m12 = m[6], m13 = m[7];
        const float m20 = m[8], m21 = m[9], m22 = m[10], m23 = m[11];
        const float m30 = m[12], m31 = m[13], m32 = m[14], m33 = m[15];
        const float b0 = m[16], b1 = m[17], b2 = m[18], b3 = m[19];
        for (size_t i = 0; i < count; ++i) {
            float* p = pixels + i * 4;
            const float r = p[0], g = p[1], b = p[2], a = p[3];
            p[0] = m00 * r + m01 * g + m02 * b + m03 * a + b0;
            p[1] = m10 * r + m11 * g + m12 * b + m13 * a + b1;
            p[2] = m20 * r + m21 * g + m22 * b + m23 * a + b2;
            p[3] = m30 * r + m31 * g + m32 * b + m33 * a + b3;
        }
        return;
    }
    case PointOp::Kind::Gamma:
        for (size_t i = 0; i < count; ++i) {
            float* p = pixels + i * 4;
            p[0] = SignedPow(p[0], m[0]), p[1] = SignedPow(p[1], m[0]), p[2] = SignedPow(p[2], m[0]);
        }
        return;
    case PointOp::Kind::Exposure: {
        const float factor = m[0];
        for (size_t i = 0; i < count; ++i) {
            float* p = pixels + i * 4;
            p[0] *= factor, p[1] *= factor, p[2] *= factor;
        }
        return;
    }
    case PointOp::Kind::Hue:
        for (size_t i = 0; i < count; ++i) {
            float* p = pixels + i * 4;
            const float r = p[0], g = p[1], b = p[2];
            for (int c = 0; c < 3; ++c)
                p[c] = m[size_t(c) * 3] * r + m[size_t(c) * 3 + 1] * g + m[size_t(c) * 3 + 2] * b;
        }
        return;
    case PointOp::Kind::Cube:
        for (size_t i = 0; i < count; ++i)
            ApplyCube(op, pixels + i * 4);
        return;
    }
}

// The operations in order, over runs of pixels short enough to stay in the
// first-level cache between one operation and the next.
void ApplyOps(const std::vector<const PointOp*>& ops, float* pixels, size_t count)
{
    constexpr size_t kRun = 1024;
    for (size_t i = 0; i < count; i += kRun) {
        const size_t n = std::min(kRun, count - i);
        for (const PointOp* op : ops)
            ApplyOp(*op, pixels + i * 4, n);
    }
}

// ---- Producing rows ----------------------------------------------------------

void Produce(const Plan& plan, size_t stage, long y0, long y1, std::vector<float>& out, Scratch& scratch);

void SampleTransform(const Plan& plan, const Stage& s, long y0, long y1, float* out)
{
    const CGAffineTransform& t = s.node->transform;
    // Core Image point of the output to Core Image point of the input.
    const double det = double(t.a) * t.d - double(t.b) * t.c;
    const long width = plan.width;
    std::fill(out, out + size_t(y1 - y0) * size_t(width) * 4, 0.0f);
    if (det == 0 || !std::isfinite(det))
        return;
    const double ia = t.d / det, ib = -t.b / det, ic = -t.c / det, id = t.a / det;
    const double itx = -(ia * t.tx + ic * t.ty), ity = -(ib * t.tx + id * t.ty);
    const long iw = s.inputWidth, ih = s.inputHeight;
    auto tap = [&](long col, long row, float* premul) {
        if (col < 0 || row < 0 || col >= iw || row >= ih)
            return;
        const float* q = s.input.data() + (size_t(row) * size_t(iw) + size_t(col)) * 4;
        return void((premul[0] = q[0] * q[3], premul[1] = q[1] * q[3], premul[2] = q[2] * q[3], premul[3] = q[3]));
    };
    for (long r = y0; r < y1; ++r) {
        const double cy = double(plan.y + plan.height - r) - 0.5;
        for (long c = 0; c < width; ++c) {
            const double cx = double(plan.x + c) + 0.5;
            const double px = ia * cx + ic * cy + itx, py = ib * cx + id * cy + ity;
            // Pixel coordinates of the input (columns right, rows down), at pixel centres.
            const double fx = px - double(s.inputX) - 0.5;
            const double fy = double(s.inputY + ih) - py - 0.5;
            const double flx = std::floor(fx), fly = std::floor(fy);
            const long x0 = long(flx), y0i = long(fly);
            const float ax = float(fx - flx), ay = float(fy - fly);
            float q[4][4] = {};
            tap(x0, y0i, q[0]);
            tap(x0 + 1, y0i, q[1]);
            tap(x0, y0i + 1, q[2]);
            tap(x0 + 1, y0i + 1, q[3]);
            float* o = out + (size_t(r - y0) * size_t(width) + size_t(c)) * 4;
            float v[4];
            for (int k = 0; k < 4; ++k)
                v[k] = (q[0][k] * (1 - ax) + q[1][k] * ax) * (1 - ay) + (q[2][k] * (1 - ax) + q[3][k] * ax) * ay;
            if (v[3] > 0)
                o[0] = v[0] / v[3], o[1] = v[1] / v[3], o[2] = v[2] / v[3], o[3] = v[3];
        }
    }
}

// Luminance sharpening: the luma less its 3 x 3 binomial blur, times the
// sharpness, added to each of R, G and B.
void Sharpen(const Plan& plan, size_t stage, long y0, long y1, std::vector<float>& out, Scratch& scratch)
{
    const long width = plan.width, height = plan.height;
    const long a0 = std::max(0L, y0 - 1), a1 = std::min(height, y1 + 1);
    std::vector<float>& in = scratch.at(stage, 0);
    Produce(plan, stage - 1, a0, a1, in, scratch);
    std::vector<float>& luma = scratch.at(stage, 1);
    std::vector<float>& across = scratch.at(stage, 2);
    luma.resize(size_t(a1 - a0) * size_t(width));
    across.resize(luma.size());
    for (size_t i = 0; i < luma.size(); ++i)
        luma[i] = kLumaR * in[i * 4] + kLumaG * in[i * 4 + 1] + kLumaB * in[i * 4 + 2];
    for (long r = 0; r < a1 - a0; ++r) {
        const float* l = luma.data() + size_t(r) * size_t(width);
        float* h = across.data() + size_t(r) * size_t(width);
        for (long x = 0; x < width; ++x) {
            const float left = l[std::max(0L, x - 1)], right = l[std::min(width - 1, x + 1)];
            h[x] = (left + 2 * l[x] + right) * 0.25f;
        }
    }
    const float amount = plan.stages[stage].node->amount;
    out.resize(size_t(y1 - y0) * size_t(width) * 4);
    for (long y = y0; y < y1; ++y) {
        const float* up = across.data() + size_t(std::max(0L, y - 1) - a0) * size_t(width);
        const float* mid = across.data() + size_t(y - a0) * size_t(width);
        const float* down = across.data() + size_t(std::min(height - 1, y + 1) - a0) * size_t(width);
        const float* l = luma.data() + size_t(y - a0) * size_t(width);
        const float* p = in.data() + size_t(y - a0) * size_t(width) * 4;
        float* o = out.data() + size_t(y - y0) * size_t(width) * 4;
        for (long x = 0; x < width; ++x) {
            const float blurred = (up[x] + 2 * mid[x] + down[x]) * 0.25f;
            const float detail = amount * (l[x] - blurred);
            o[x * 4] = p[x * 4] + detail;
            o[x * 4 + 1] = p[x * 4 + 1] + detail;
            o[x * 4 + 2] = p[x * 4 + 2] + detail;
            o[x * 4 + 3] = p[x * 4 + 3];
        }
    }
}

// Gaussian blur of premultiplied colour, rows then columns, edges clamped.
void Blur(const Plan& plan, size_t stage, long y0, long y1, std::vector<float>& out, Scratch& scratch)
{
    const Stage& s = plan.stages[stage];
    const long width = plan.width, height = plan.height, h = s.halo;
    const long a0 = std::max(0L, y0 - h), a1 = std::min(height, y1 + h);
    std::vector<float>& in = scratch.at(stage, 0);
    Produce(plan, stage - 1, a0, a1, in, scratch);
    for (size_t i = 0; i < in.size(); i += 4)
        in[i] *= in[i + 3], in[i + 1] *= in[i + 3], in[i + 2] *= in[i + 3];
    const float* k = s.kernel.data();
    std::vector<float>& across = scratch.at(stage, 1);
    across.resize(in.size());
    for (long r = 0; r < a1 - a0; ++r) {
        const float* row = in.data() + size_t(r) * size_t(width) * 4;
        float* o = across.data() + size_t(r) * size_t(width) * 4;
        for (long x = 0; x < width; ++x) {
            float sum[4] = { 0, 0, 0, 0 };
            for (long i = -h; i <= h; ++i) {
                const float* q = row + size_t(std::clamp(x + i, 0L, width - 1)) * 4;
                const float w = k[i < 0 ? -i : i];
                sum[0] += w * q[0], sum[1] += w * q[1], sum[2] += w * q[2], sum[3] += w * q[3];
            }
            std::memcpy(o + x * 4, sum, sizeof sum);
        }
    }
    out.assign(size_t(y1 - y0) * size_t(width) * 4, 0.0f);
    for (long y = y0; y < y1; ++y) {
        float* o = out.data() + size_t(y - y0) * size_t(width) * 4;
        for (long i = -h; i <= h; ++i) {
            const float w = k[i < 0 ? -i : i];
            const float* row = across.data() + size_t(std::clamp(y + i, 0L, height - 1) - a0) * size_t(width) * 4;
            for (long x = 0; x < width * 4; ++x)
                o[x] += w * row[x];
        }
        for (long x = 0; x < width; ++x) {
            float* p = o + x * 4;
            if (p[3] > 0)
                p[0] /= p[3], p[1] /= p[3], p[2] /= p[3];
            else
                p[0] = p[1] = p[2] = 0;
        }
    }
}

void Produce(const Plan& plan, size_t stage, long y0, long y1, std::vector<float>& out, Scratch& scratch)
{
    const Stage& s = plan.stages[stage];
    switch (s.kind) {
    case Node::Kind::Source:
        out.resize(size_t(y1 - y0) * size_t(plan.width) * 4);
        ReadSourceRows(*s.node, y0, y1, out.data());
        return;
    case Node::Kind::Transform:
        out.resize(size_t(y1 - y0) * size_t(plan.width) * 4);
        SampleTransform(plan, s, y0, y1, out.data());
        return;
    case Node::Kind::Point:
        Produce(plan, stage - 1, y0, y1, out, scratch);
        ApplyOps(s.ops, out.data(), size_t(y1 - y0) * size_t(plan.width));
        return;
    case Node::Kind::Sharpen:
        Sharpen(plan, stage, y0, y1, out, scratch);
        return;
    case Node::Kind::Blur:
        Blur(plan, stage, y0, y1, out, scratch);
        return;
    }
}

// Rows per strip: few enough that a strip's floats (about 32,768 pixels)
// stay in the caches, enough that a neighbourhood filter's margins stay a
// small share of the work.
long StripRows(const Plan& plan)
{
    const long cached = std::max(1L, 32768L / std::max(1L, plan.width));
    return std::clamp(std::max(8L * plan.totalHalo, cached), 1L, 256L);
}

// ---- Bands -----------------------------------------------------------------------

template <typename Rows>
void RunBands(long rows, int bands, Rows&& rowsOf)
{
    bands = int(std::clamp<long>(bands, 1, std::max(1L, rows)));
    struct Job {
        Rows* rowsOf;
        long rows;
        int bands;
    } job { &rowsOf, rows, bands };
    auto work = [](void* context, int band) {
        const Job& j = *static_cast<Job*>(context);
        const long first = j.rows * band / j.bands, last = j.rows * (band + 1) / j.bands;
        (*j.rowsOf)(first, last);
    };
    auto run = gRunBands.load();
    if (bands > 1 && run) {
        run(bands, work, &job);
        return;
    }
    for (int band = 0; band < bands; ++band)
        work(&job, band);
}

int BandsFor(int requested)
{
    if (requested > 0)
        return requested;
    auto count = gBandCount.load();
    return count ? std::max(1, count()) : 1;
}

// The whole extent of a plan, as floats (for a transform's input).
void ProduceAll(const Plan& plan, std::vector<float>& all, int bands)
{
    all.assign(size_t(plan.width) * size_t(plan.height) * 4, 0.0f);
    const long strip = StripRows(plan);
    RunBands(plan.height, bands, [&](long first, long last) {
        std::vector<float> rows;
        Scratch scratch(plan);
        for (long y = first; y < last; y += strip) {
            const long end = std::min(last, y + strip);
            Produce(plan, plan.stages.size() - 1, y, end, rows, scratch);
            std::memcpy(all.data() + size_t(y) * size_t(plan.width) * 4, rows.data(),
                        size_t(end - y) * size_t(plan.width) * 4 * sizeof(float));
        }
    });
}

bool WholePixels(const CGRect& r, long& x, long& y, long& w, long& h)
{
    x = long(std::lround(r.origin.x)), y = long(std::lround(r.origin.y));
    w = long(std::lround(r.size.width)), h = long(std::lround(r.size.height));
    return w > 0 && h > 0;
}

bool BuildPlan(const std::shared_ptr<const Node>& top, Plan& plan, int bands)
{
    if (!top || !WholePixels(top->extent, plan.x, plan.y, plan.width, plan.height))
        return false;
    std::vector<const Node*> chain; // top first
    const Node* n = top.get();
    for (; n->kind != Node::Kind::Source && n->kind != Node::Kind::Transform; n = n->input.get())
        chain.push_back(n);
    chain.push_back(n);
    std::reverse(chain.begin(), chain.end());
    for (const Node* node : chain) {
        if (node->kind == Node::Kind::Point && !plan.stages.empty() && plan.stages.back().kind == Node::Kind::Point) {
            plan.stages.back().ops.push_back(&node->op); // fused with the run before
            continue;
        }
        Stage s;
        s.kind = node->kind;
        s.node = node;
        if (node->kind == Node::Kind::Point)
            s.ops.push_back(&node->op);
        if (node->kind == Node::Kind::Sharpen)
            s.halo = 1;
        if (node->kind == Node::Kind::Blur) {
            const double sigma = node->amount;
            s.halo = int(std::ceil(3 * sigma));
            std::vector<double> weights(size_t(s.halo) + 1);
            double total = 0;
            for (int i = 0; i <= s.halo; ++i) {
                weights[size_t(i)] = std::exp(-double(i) * i / (2 * sigma * sigma));
                total += i == 0 ? weights[0] : 2 * weights[size_t(i)];
            }
            for (double w : weights)
                s.kernel.push_back(float(w / total));
        }
        if (node->kind == Node::Kind::Transform) {
            Plan inner;
            if (!BuildPlan(node->input, inner, bands))
                return false;
            if (double(inner.width) * double(inner.height) > double(1L << 28))
                return false; // beyond what a float copy can hold
            ProduceAll(inner, s.input, bands);
            s.inputX = inner.x, s.inputY = inner.y, s.inputWidth = inner.width, s.inputHeight = inner.height;
        }
        plan.totalHalo += s.halo;
        plan.stages.push_back(std::move(s));
    }
    return true;
}

// ---- Storing 8-bit pixels ----------------------------------------------------------

struct Layout {
    int offR { 0 }, offG { 1 }, offB { 2 }, offA { 3 };
    bool premultiplied { false };
    bool hasAlpha { true };
};

bool LayoutOf(CGBitmapInfo info, Layout& layout)
{
    const CIImage probe = CIImage::imageWithBitmapData(&layout, 4, 1, 1, info); // parses the layout only
    if (!probe)
        return false;
    const Node& n = *probe.node();
    layout.offR = n.offR, layout.offG = n.offG, layout.offB = n.offB;
    layout.hasAlpha = n.offA >= 0;
    layout.premultiplied = n.premultiplied;
    if (!layout.hasAlpha) {
        // The skipped byte: whichever of the four the colours leave.
        layout.offA = 6 - n.offR - n.offG - n.offB;
    } else {
        layout.offA = n.offA;
    }
    return true;
}

inline unsigned char Byte(float v)
{
    return static_cast<unsigned char>(Clamp01(v) * 255.0f + 0.5f);
}

// Byte() of n floats, four at a time in SSE2 registers: the minimum and
// maximum instructions keep Clamp01's answer for NaN (their second operand),
// and the truncating conversion is int()'s.
void StoreBytes(const float* in, long n, unsigned char* out)
{
    long i = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(255.0f),
                 half = _mm_set1_ps(0.5f);
    auto convert = [&](const float* p) {
        const __m128 clamped = _mm_max_ps(_mm_min_ps(one, _mm_loadu_ps(p)), zero);
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, scale), half));
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i low = _mm_packs_epi32(convert(in + i), convert(in + i + 4));
        const __m128i high = _mm_packs_epi32(convert(in + i + 8), convert(in + i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < n; ++i)
        out[i] = Byte(in[i]);
}

void StoreRow(const float* in, long count, unsigned char* out, const Layout& l, bool blend)
{
    if (!blend && !l.premultiplied && l.hasAlpha && l.offR == 0 && l.offG == 1 && l.offB == 2 && l.offA == 3) {
        // New images of R, G, B, A: the floats convert one for one.
        StoreBytes(in, count * 4, out);
        return;
    }
    if (!blend && !l.premultiplied) {
        // The common case (new images), without a branch per pixel.
        const unsigned char opaque = 255;
        for (long x = 0; x < count; ++x, in += 4, out += 4) {
            out[l.offR] = Byte(in[0]);
            out[l.offG] = Byte(in[1]);
            out[l.offB] = Byte(in[2]);
            out[l.offA] = l.hasAlpha ? Byte(in[3]) : opaque;
        }
        return;
    }
    for (long x = 0; x < count; ++x, in += 4, out += 4) {
        const float a = Clamp01(in[3]);
        const float r = Clamp01(in[0]), g = Clamp01(in[1]), b = Clamp01(in[2]);
        if (!blend) {
            if (l.premultiplied)
                out[l.offR] = Byte(r * a), out[l.offG] = Byte(g * a), out[l.offB] = Byte(b * a);
            else
                out[l.offR] = Byte(r), out[l.offG] = Byte(g), out[l.offB] = Byte(b);
            out[l.offA] = l.hasAlpha ? Byte(a) : 255;
            continue;
        }
        if (a >= 1.0f) {
            out[l.offR] = Byte(r), out[l.offG] = Byte(g), out[l.offB] = Byte(b);
            if (l.hasAlpha)
                out[l.offA] = 255;
            continue;
        }
        // Source over, in premultiplied form.
        const float da = l.hasAlpha ? kUnit.v[out[l.offA]] : 1.0f;
        const float k = l.premultiplied || !l.hasAlpha ? 1.0f : da;
        const float dr = kUnit.v[out[l.offR]] * k, dg = kUnit.v[out[l.offG]] * k, db = kUnit.v[out[l.offB]] * k;
        const float oa = a + da * (1 - a);
        float orr = r * a + dr * (1 - a), og = g * a + dg * (1 - a), ob = b * a + db * (1 - a);
        if (!l.premultiplied && l.hasAlpha) {
            if (oa > 0)
                orr /= oa, og /= oa, ob /= oa;
        }
        out[l.offR] = Byte(orr), out[l.offG] = Byte(og), out[l.offB] = Byte(ob);
        if (l.hasAlpha)
            out[l.offA] = Byte(oa);
    }
}

} // namespace

void Render(const CIImage& image, long x, long y, long width, long height, unsigned char* out, size_t rowBytes,
            CGBitmapInfo info, bool blend, int bands)
{
    Layout layout;
    if (!image || !out || width <= 0 || height <= 0 || !LayoutOf(info, layout))
        return;
    bands = BandsFor(bands);
    Plan plan;
    const bool planned = BuildPlan(image.node(), plan, bands);
    // The rows and columns of the area that the image covers.
    long c0 = 0, c1 = 0, r0 = 0, r1 = 0; // in the plan's pixels
    if (planned) {
        c0 = std::max(x, plan.x) - plan.x, c1 = std::min(x + width, plan.x + plan.width) - plan.x;
        // Core Image y runs up; rows run down from the extent's top.
        r0 = plan.y + plan.height - std::min(y + height, plan.y + plan.height);
        r1 = plan.y + plan.height - std::max(y, plan.y);
    }
    const long outTop = planned ? (y + height) - (plan.y + plan.height - r0) : 0; // output row of plan row r0
    const long outLeft = planned ? plan.x + c0 - x : 0;
    const bool covered = planned && outTop == 0 && outLeft == 0 && r1 - r0 == height && c1 - c0 == width;
    if (!blend && !covered) {
        // Whatever the image does not cover is transparent (black when there is no alpha).
        const Layout& l = layout;
        for (long row = 0; row < height; ++row) {
            const bool inside = planned && c1 > c0 && row >= outTop && row < outTop + (r1 - r0);
            for (long col = 0; col < width; ++col) {
                if (inside && col >= outLeft && col < outLeft + (c1 - c0))
                    continue;
                unsigned char* p = out + size_t(row) * rowBytes + size_t(col) * 4;
                p[l.offR] = p[l.offG] = p[l.offB] = 0;
                p[l.offA] = l.hasAlpha ? 0 : 255;
            }
        }
    }
    if (!planned || c1 <= c0 || r1 <= r0)
        return;
    const long strip = StripRows(plan);
    RunBands(r1 - r0, bands, [&](long first, long last) {
        std::vector<float> rows;
        Scratch scratch(plan);
        for (long r = r0 + first; r < r0 + last; r += strip) {
            const long end = std::min(r0 + last, r + strip);
            Produce(plan, plan.stages.size() - 1, r, end, rows, scratch);
            for (long k = r; k < end; ++k)
                StoreRow(rows.data() + (size_t(k - r) * size_t(plan.width) + size_t(c0)) * 4, c1 - c0,
                         out + size_t(outTop + (k - r0)) * rowBytes + size_t(outLeft) * 4, layout, blend);
        }
    });
}

} // namespace coreimage

void CISetBandScheduler(const CIBandScheduler& scheduler)
{
    coreimage::gBandCount.store(scheduler.bandCount);
    coreimage::gRunBands.store(scheduler.run);
}

CIBandScheduler CICurrentBandScheduler()
{
    return { coreimage::gBandCount.load(), coreimage::gRunBands.load() };
}

// ---- The context ---------------------------------------------------------------------

CIContext::CIContext(CGContextRef destination)
    : fDestination(destination ? CGContextRetain(destination) : nullptr)
{
}

CIContext::~CIContext()
{
    CGContextRelease(fDestination);
}

std::unique_ptr<CIContext> CIContext::contextWithCGContext(CGContextRef context)
{
    if (!context)
        return nullptr;
    return std::unique_ptr<CIContext>(new CIContext(context));
}

std::unique_ptr<CIContext> CIContext::context()
{
    return std::unique_ptr<CIContext>(new CIContext(nullptr));
}

namespace {

constexpr long kMaxRenderSide = 1L << 20;

bool RectToPixels(const CGRect& r, long& x, long& y, long& w, long& h)
{
    if (!(r.size.width > 0 && r.size.height > 0 && r.size.width <= kMaxRenderSide && r.size.height <= kMaxRenderSide))
        return false;
    x = long(std::floor(r.origin.x)), y = long(std::floor(r.origin.y));
    w = long(std::ceil(r.origin.x + r.size.width)) - x, h = long(std::ceil(r.origin.y + r.size.height)) - y;
    return w > 0 && h > 0 && double(w) * double(h) * 4 < double(std::numeric_limits<long>::max() / 2);
}

// Pixels of a new image. Large ones are asked for in huge pages: a 24 MP
// image would otherwise take some 23,000 page faults on its first writing,
// which cost more than the render itself on a virtual machine.
constexpr size_t kHugePage = size_t(2) << 20;

unsigned char* AllocateBytes(size_t size)
{
    if (size < 4 * kHugePage)
        return static_cast<unsigned char*>(std::malloc(size));
    const size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* bytes = std::aligned_alloc(kHugePage, rounded);
    if (bytes)
        madvise(bytes, rounded, MADV_HUGEPAGE); // a hint: without it the pages are ordinary ones
    return static_cast<unsigned char*>(bytes);
}

void ReleaseBytes(void*, const void* data, size_t)
{
    std::free(const_cast<void*>(data));
}

} // namespace

CGImageRef CIContext::createCGImage(const CIImage& image, CGRect fromRect)
{
    long x, y, w, h;
    if (!image || !RectToPixels(fromRect, x, y, w, h))
        return nullptr;
    const size_t rowBytes = size_t(w) * 4, size = rowBytes * size_t(h);
    unsigned char* bytes = AllocateBytes(size);
    if (!bytes)
        return nullptr;
    coreimage::Render(image, x, y, w, h, bytes, rowBytes, kCGImageAlphaLast, false, fBands);
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes, size, ReleaseBytes);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGImageRef result = CGImageCreate(size_t(w), size_t(h), 8, 32, rowBytes, space, kCGImageAlphaLast, provider,
                                      nullptr, true, kCGRenderingIntentDefault);
    CGColorSpaceRelease(space);
    CGDataProviderRelease(provider); // frees the bytes when no image was made
    return result;
}

void CIContext::drawImage(const CIImage& image, CGRect inRect, CGRect fromRect)
{
    if (!fDestination || !image)
        return;
    long x, y, w, h;
    if (!RectToPixels(fromRect, x, y, w, h))
        return;
    // Straight into a bitmap whose user space is its pixel grid, when the
    // part lands on whole pixels at its own size.
    unsigned char* data = static_cast<unsigned char*>(CGBitmapContextGetData(fDestination));
    const CGAffineTransform ctm = CGContextGetCTM(fDestination);
    const bool identity = ctm.a == 1 && ctm.b == 0 && ctm.c == 0 && ctm.d == 1 && ctm.tx == 0 && ctm.ty == 0;
    const bool whole = inRect.origin.x == std::floor(inRect.origin.x) && inRect.origin.y == std::floor(inRect.origin.y)
        && inRect.size.width == float(w) && inRect.size.height == float(h) && fromRect.size.width == float(w)
        && fromRect.size.height == float(h);
    if (data && identity && whole) {
        const long cw = long(CGBitmapContextGetWidth(fDestination)), ch = long(CGBitmapContextGetHeight(fDestination));
        const size_t rowBytes = CGBitmapContextGetBytesPerRow(fDestination);
        const long left = long(inRect.origin.x), bottom = long(inRect.origin.y);
        // Clip the destination rectangle to the bitmap; the source part follows.
        const long dl = std::max(0L, left), dr = std::min(cw, left + w);
        const long db = std::max(0L, bottom), dt = std::min(ch, bottom + h);
        if (dl >= dr || db >= dt)
            return;
        unsigned char* topLeft = data + size_t(ch - dt) * rowBytes + size_t(dl) * 4;
        coreimage::Render(image, x + (dl - left), y + (db - bottom), dr - dl, dt - db, topLeft, rowBytes,
                          CGBitmapContextGetBitmapInfo(fDestination), true, fBands);
        return;
    }
    CGImageRef part = createCGImage(image, CGRectMake(float(x), float(y), float(w), float(h)));
    if (!part)
        return;
    CGContextDrawImage(fDestination, inRect, part);
    CGImageRelease(part);
}
