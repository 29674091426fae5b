// The matte defocus against a plain, unoptimised rendering of the same
// algorithm: a zeroed padded buffer with repeated edges and empty corner
// squares, the line filter on every padded row and then on every padded
// column, the inward and shrink step, the middle copied back. Every output
// byte must agree, whatever the blocking and vectorising of the library code.
#include "keyer/KeyCoef.h"
#include "keyer/KeyMath.h"
#include "keyer/MatteFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// One line, read as floats before anything is written back.
void referenceLine(std::vector<pixeli>& buffer, size_t first, size_t step, size_t n, int r)
{
    const float beta = float(std::pow(0.04, 1.0 / double(r)));
    const float tau = float(std::pow(double(beta), double(r + 1)));
    double sum = 0.0;
    for (int i = 1; i <= r; ++i)
        sum += std::pow(double(beta), double(i));
    const float nu = 1.0f / float(2.0 * sum);

    std::vector<float> a(n), F(n), B(n);
    for (size_t i = 0; i < n; ++i)
        a[i] = float(buffer[first + i * step].a);
    const size_t R = size_t(r);
    F[0] = a[0] * beta;
    for (size_t i = 1; i < n; ++i) {
        float v = (a[i] + F[i - 1]) * beta;
        if (i > R)
            v = v - a[i - R - 1] * tau;
        F[i] = v + 0.5f;
    }
    B[n - 1] = a[n - 1] * beta;
    for (size_t i = n - 1; i-- > 0;) {
        float v = (a[i] + B[i + 1]) * beta;
        if (i + R + 1 < n)
            v = v - a[i + R + 1] * tau;
        B[i] = v + 0.5f;
    }
    for (size_t i = 0; i < n; ++i) {
        const float v = (F[i] + B[i]) * nu + 0.5f;
        buffer[first + i * step].a = v >= 65535.0f ? 65535 : (v > 0.0f ? uint16_t(v) : 0);
    }
}

uint16_t referenceShape(uint16_t value, int r, int inward, float shrink)
{
    const float s = shrink * 65535.0f;
    const float k = (65536.0f - s) == 0.0f ? 0.0f : 65536.0f / (65536.0f - s);
    const int64_t A = value;
    if (r != 0 && inward != 0) {
        const float e = float(r) * 0.05f;
        if (shrink == 0.0f)
            return limit16(A + trunc64(float(A - 65535) * e));
        const int64_t A1 = A + trunc64(float(A - 65535) * e + 0.5f);
        return limit16(trunc64((float(A1) - s) * k + 0.5f));
    }
    if (shrink != 0.0f)
        return limit16(trunc64((float(A) - s) * k + 0.5f));
    return value;
}

std::vector<pixeli> referenceDefocusMask(std::vector<pixeli> map, int w, int h, int radius, int inward, float shrink)
{
    const int r = radius < 0 ? 0 : radius;
    if (r == 0 && shrink == 0.0f)
        return map;
    if (r == 0) {
        for (pixeli& p : map)
            p.a = referenceShape(p.a, 0, inward, shrink);
        return map;
    }
    const size_t W = size_t(w + 2 * r), H = size_t(h + 2 * r);
    std::vector<pixeli> pad(W * H, pixeli { 0, 0, 0, 0 });
    for (int y = 0; y < h; ++y)
        for (int x = -r; x < w + r; ++x)
            pad[size_t(y + r) * W + size_t(x + r)] = map[size_t(y) * size_t(w) + size_t(std::clamp(x, 0, w - 1))];
    for (int y = 0; y < r; ++y) {
        for (int x = 0; x < w; ++x) {
            pad[size_t(y) * W + size_t(x + r)] = map[size_t(x)];
            pad[size_t(y + r + h) * W + size_t(x + r)] = map[size_t(h - 1) * size_t(w) + size_t(x)];
        }
    }
    for (size_t y = 0; y < H; ++y)
        referenceLine(pad, y * W, 1, W, r);
    for (size_t x = 0; x < W; ++x)
        referenceLine(pad, x, W, H, r);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixeli p = pad[size_t(y + r) * W + size_t(x + r)];
            p.a = referenceShape(p.a, r, inward, shrink);
            map[size_t(y) * size_t(w) + size_t(x)] = p;
        }
    }
    return map;
}

enum class Matte { Noise, Blocks, OpaqueWithMarkedCorners, Ramp };

std::vector<pixeli> makeMap(int w, int h, Matte kind, uint32_t seed)
{
    std::vector<pixeli> map(size_t(w) * size_t(h));
    uint32_t state = seed;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixeli& p = map[size_t(y) * size_t(w) + size_t(x)];
            p.r = uint16_t(next());
            p.g = uint16_t(next());
            p.b = uint16_t(next());
            switch (kind) {
            case Matte::Noise:
                p.a = uint16_t(next());
                break;
            case Matte::Blocks: // hard 0 / 65535 areas with a few soft pixels
                p.a = ((x / 3 + y / 5) % 3 == 0) ? 0 : 65535;
                if (next() % 11 == 0)
                    p.a = uint16_t(next());
                break;
            case Matte::OpaqueWithMarkedCorners:
                p.a = 65535;
                break;
            case Matte::Ramp:
                p.a = uint16_t((x * 977 + y * 331) % 65536);
                break;
            }
        }
    }
    if (kind == Matte::OpaqueWithMarkedCorners) {
        map.front().a = 0;
        map[size_t(w) - 1].a = 1000;
        map[size_t(h - 1) * size_t(w)].a = 30000;
        map.back().a = 12345;
    }
    return map;
}

TEST(MatteDefocusReference, EveryByteAgreesWithThePlainAlgorithm)
{
    gen_axtable(); // binds the engine's allocator pair
    struct Case {
        int w, h, radius, inward;
        float shrink;
    };
    const Case cases[] = {
        { 1, 1, 1, 0, 0.0f },      // one pixel: everything is padding
        { 1, 1, 5, 1, 0.25f },
        { 3, 2, 7, 0, 0.0f },      // narrower and lower than the radius
        { 2, 9, 4, 1, 0.0f },
        { 9, 1, 2, 0, 0.1f },      // one row
        { 1, 40, 3, 0, 0.0f },     // one column
        { 17, 5, 3, 0, 0.0f },     // odd sizes
        { 31, 33, 5, 0, 0.0f },    // around a block of 32 columns
        { 32, 16, 5, 1, 0.5f },
        { 33, 17, 1, 0, 0.0f },
        { 97, 37, 5, 0, 0.0f },    // three blocks and a column, rows not a multiple of 16
        { 64, 3, 1, 1, 0.0f },
        { 65, 40, 10, 1, 0.3f },
        { 100, 70, 25, 0, 0.0f },
        { 40, 30, 50, 1, 1.0f },   // the largest radius; shrink 1
        { 200, 150, 5, 0, 0.0f },
        { 23, 11, 0, 0, 0.5f },    // radius 0: the shrink step only
        { 23, 11, 0, 1, 0.75f },   // inward does nothing without a radius
        { 23, 11, -3, 1, 0.2f },   // a negative radius counts as 0
        { 23, 11, 0, 1, 0.0f },    // nothing to do
    };
    const Matte kinds[] = { Matte::Noise, Matte::Blocks, Matte::OpaqueWithMarkedCorners, Matte::Ramp };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        for (Matte kind : kinds) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " r " << c.radius << " inward " << c.inward
                                            << " shrink " << c.shrink << " matte " << int(kind));
            const std::vector<pixeli> input = makeMap(c.w, c.h, kind, seed++);
            const std::vector<pixeli> expected = referenceDefocusMask(input, c.w, c.h, c.radius, c.inward, c.shrink);
            std::vector<pixeli> map = input;
            doDefocusMask(map.data(), c.w, c.h, c.radius, c.inward, c.shrink);
            size_t firstDifference = map.size();
            for (size_t i = 0; i < map.size() && firstDifference == map.size(); ++i)
                if (std::memcmp(&map[i], &expected[i], sizeof(pixeli)) != 0)
                    firstDifference = i;
            ASSERT_EQ(firstDifference, map.size())
                << "at (" << firstDifference % size_t(c.w) << ", " << firstDifference / size_t(c.w) << "): a "
                << map[firstDifference].a << ", expected " << expected[firstDifference].a;
        }
    }
}

} // namespace
