#include "keyer/MatteFilters.h"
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

void defocusLine(uint16_t* line, int count, int stride, int radius, float* F, float* B)
{
    if (count <= 0 || radius < 1)
        return;
    const LineConsts k = lineConsts(radius);
    const float beta = k.beta;
    const float tau = k.tau;
    const float nu = 1.0f / float(2.0 * k.sum);
    auto a = [&](int i) { return float(line[size_t(i) * size_t(stride)]); };
    F[0] = a(0) * beta;
    for (int i = 1; i < count; ++i) {
        float v = (a(i) + F[i - 1]) * beta;
        if (i >= radius + 1)
            v = v - a(i - radius - 1) * tau;
        F[i] = v + 0.5f;
    }
    B[count - 1] = a(count - 1) * beta;
    for (int i = count - 2; i >= 0; --i) {
        float v = (a(i) + B[i + 1]) * beta;
        if (i <= count - radius - 2)
            v = v - a(i + radius + 1) * tau;
        B[i] = v + 0.5f;
    }
    for (int i = 0; i < count; ++i) {
        const float v = (F[i] + B[i]) * nu + 0.5f;
        uint16_t out = 0;
        if (v >= 65535.0f)
            out = 65535;
        else if (v > 0.0f)
            out = uint16_t(v);
        line[size_t(i) * size_t(stride)] = out;
    }
}

void doDefocusMask(pixeli* map, int width, int height, int radius, int inward, float shrink)
{
    if (map == nullptr || width <= 0 || height <= 0)
        return;
    const int r = std::max(radius, 0);
    if (r == 0 && shrink == 0.0f)
        return;

    pixeli* work = map;
    size_t W = size_t(width);
    size_t H = size_t(height);
    if (r != 0) {
        W = size_t(width) + 2 * size_t(r);
        H = size_t(height) + 2 * size_t(r);
        if (W > size_t(INT32_MAX) || H > size_t(INT32_MAX) || W > SIZE_MAX / H)
            return;
        work = static_cast<pixeli*>(key_allocate(W * H, sizeof(pixeli)));
        const size_t lineLength = std::max(W, H);
        float* F = static_cast<float*>(key_allocate(lineLength, sizeof(float)));
        float* B = static_cast<float*>(key_allocate(lineLength, sizeof(float)));
        if (work == nullptr || F == nullptr || B == nullptr) {
            key_release(work);
            key_release(F);
            key_release(B);
            return;
        }
        std::memset(work, 0, W * H * sizeof(pixeli));
        const size_t w = size_t(width);
        const size_t h = size_t(height);
        const size_t R = size_t(r);
        for (size_t j = 0; j < h; ++j) {
            pixeli* row = work + (R + j) * W;
            const pixeli* src = map + j * w;
            std::memcpy(row + R, src, w * sizeof(pixeli));
            for (size_t x = 0; x < R; ++x) {
                row[x] = src[0];
                row[R + w + x] = src[w - 1];
            }
        }
        for (size_t j = 0; j < R; ++j) {
            std::memcpy(work + j * W + R, map, w * sizeof(pixeli));
            std::memcpy(work + (R + h + j) * W + R, map + (h - 1) * w, w * sizeof(pixeli));
        }

        for (size_t y = 0; y < H; ++y)
            defocusLine(&work[y * W].a, int(W), 4, r, F, B);
        for (size_t x = 0; x < W; ++x)
            defocusLine(&work[x].a, int(H), int(4 * W), r, F, B);
        key_release(F);
        key_release(B);
    }

    const float s = shrink * 65535.0f;
    const float k = (65536.0f - s) == 0.0f ? 0.0f : 65536.0f / (65536.0f - s);
    const size_t x0 = size_t(r);
    const size_t y0 = size_t(r);
    for (size_t y = y0; y < y0 + size_t(height); ++y) {
        for (size_t x = x0; x < x0 + size_t(width); ++x) {
            pixeli& p = work[y * W + x];
            const int64_t A = p.a;
            if (r != 0 && inward != 0) {
                const float e = float(r) * 0.05f;
                if (shrink == 0.0f) {
                    p.a = limit16(A + trunc64(float(A - 65535) * e));
                } else {
                    const int64_t A1 = A + trunc64(float(A - 65535) * e + 0.5f);
                    p.a = limit16(trunc64((float(A1) - s) * k + 0.5f));
                }
            } else if (shrink != 0.0f) {
                p.a = limit16(trunc64((float(A) - s) * k + 0.5f));
            }
        }
    }

    if (work != map) {
        for (size_t j = 0; j < size_t(height); ++j)
            std::memcpy(map + j * size_t(width), work + (y0 + j) * W + x0, size_t(width) * sizeof(pixeli));
        key_release(work);
    }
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
    pixeli* work = static_cast<pixeli*>(key_allocate(W * H, sizeof(pixeli)));
    const size_t lineLength = std::max(W, H);
    float* F = static_cast<float*>(key_allocate(lineLength, sizeof(float)));
    float* B = static_cast<float*>(key_allocate(lineLength, sizeof(float)));
    if (work == nullptr || F == nullptr || B == nullptr) {
        key_release(work);
        key_release(F);
        key_release(B);
        return false;
    }
    // The border repeats the edge pixels, so every sample the filter reads is
    // a pixel of the picture.
    for (size_t y = 0; y < H; ++y) {
        const size_t sy = y < r ? 0 : std::min(y - r, h - 1);
        for (size_t x = 0; x < W; ++x) {
            const size_t sx = x < r ? 0 : std::min(x - r, w - 1);
            work[y * W + x] = map[sy * w + sx];
        }
    }
    const LineConsts k = lineConsts(radius);
    for (size_t y = 0; y < H; ++y)
        for (int c = 0; c < 3; ++c)
            defocusColourLine(&work[y * W].r + c, int(W), 4, radius, k, F, B);
    for (size_t x = 0; x < W; ++x)
        for (int c = 0; c < 3; ++c)
            defocusColourLine(&work[x].r + c, int(H), int(4 * W), radius, k, F, B);
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const pixeli& s = work[(y + r) * W + x + r];
            pixeli& d = map[y * w + x];
            d.r = s.r;
            d.g = s.g;
            d.b = s.b;
        }
    }
    key_release(work);
    key_release(F);
    key_release(B);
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
    for (size_t y = 0; y < h; ++y)
        for (size_t ch = 0; ch < 3; ++ch)
            boxLine(src + y * w * 3 + ch, temp + y * w * 3 + ch, w, 3, c);
    const int e = int(float((height >> 1) - 1) * fraction);
    if (e <= 0) {
        std::memcpy(dst, temp, samples * sizeof(uint16_t));
    } else {
        for (size_t x = 0; x < w; ++x)
            for (size_t ch = 0; ch < 3; ++ch)
                boxLine(temp + x * 3 + ch, dst + x * 3 + ch, h, w * 3, e);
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
        auto channel = [](float v) { return uint16_t(std::clamp(v, 0.0f, 65535.0f)); };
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
