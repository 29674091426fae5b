// The resampler's vector loops against a plain, literal implementation of
// its integer formulas (stepping counters, kernel table, per-row vertical
// weights), on random images of odd sizes, for the four methods, shrinking,
// enlarging and mixed, single pass and banded, at every instruction-set
// level the processor offers. Any difference is a wrong byte.

#include "imaging/ResampleKernels.h"
#include "imaging/Resampler.h"
#include "imaging/WorkerPool.h"

#include "WorldHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace imagingtest;

namespace {

using Image = std::vector<unsigned char>; // width x height x 4 bytes, rows packed

constexpr double kPi = 3.141592653589793;

// The sinc function times a sinc stretched by a, cut to zero outside -a .. a. It is even in x, so
// the horizontal filter can look up taps on both sides by distance alone.
double Lanczos(int a, double x)
{
    // At x = 0 the formula below is 0 / 0; its limit there is 1.
    if (std::fabs(x) < 0.0001)
        return 1.0;
    if (std::fabs(x) > a)
        return 0.0;
    return std::sin(kPi * x) * std::sin(kPi * x / a) / (kPi * kPi * x * x / a);
}

int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// One line of S samples (every `stride` bytes apart) into D samples.
using Line = std::vector<int>;

// Takes the source sample under each output's centre, (i + 1/2) * S / D in whole numbers. Four
// samples into two take 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3. The index stays below S because 2i + 1 is
// below 2D.
Line Nearest(const Line& in, int D)
{
    const std::int64_t S = std::int64_t(in.size());
    Line out(static_cast<std::size_t>(D), 0);
    for (int i = 0; i < D; ++i)
        out[std::size_t(i)] = in[std::size_t((2 * i + 1) * S / (2 * std::int64_t(D)))];
    return out;
}

// Interpolates with the first and last samples landing exactly on the ends of the output. Needs D
// > S: D - 1 is then not zero for a non-empty line, and one addition of D - 1 is enough to bring a
// back above zero.
Line LinearUp(const Line& in, int D)
{
    const int S = int(in.size());
    Line out(static_cast<std::size_t>(D), 0);
    // a is the weight of sample n out of D - 1; its right neighbour gets the rest. For { 0, 255 }
    // into 4, a runs 3, 2, 1 and gives 0, 85, 170; then it reaches 0, so n moves on and a is 3
    // again, giving 255.
    int a = D - 1, n = 0;
    for (int i = 0; i < D; ++i) {
        const int p0 = in[std::size_t(n)];
        const int p1 = a == D - 1 ? 0 : in[std::size_t(std::min(n + 1, S - 1))];
        out[std::size_t(i)] = (a * p0 + (D - 1 - a) * p1) / (D - 1);
        a -= S - 1;
        if (a <= 0) {
            a += D - 1;
            ++n;
        }
    }
    return out;
}

// Every source sample weighs D, every output gathers S.
Line Box(const Line& in, int D)
{
    const int S = int(in.size());
    Line out(static_cast<std::size_t>(D), 0);
    // With S = 3 and D = 2 the first output takes 2 of sample 0 and 1 of sample 1; the second
    // takes the remaining 1 of sample 1 and 2 of sample 2. What is left of a split sample has to
    // carry over between outputs.
    int n = 0, left = D; // the current sample and its weight not yet taken
    for (int i = 0; i < D; ++i) {
        int need = S;
        std::int64_t sum = 0;
        while (need > 0 && need >= left) {
            sum += std::int64_t(in[std::size_t(n)]) * left;
            need -= left;
            ++n;
            left = D;
        }
        if (need > 0) {
            sum += std::int64_t(in[std::size_t(n)]) * need;
            left -= need;
        }
        // The weights of one output add up to S, so adding half of S rounds to nearest: 10, 20, 31
        // into one is (61 + 1) / 3 = 20.
        out[std::size_t(i)] = int((sum + S / 2) / S);
    }
    return out;
}

// Filters with weights from a table of 512 steps per source pixel, in units of 1/4096. Needs D of
// at least 2, since positions advance by (S - 1) / (D - 1).
Line FilterHorizontal(const Line& in, int D, int a)
{
    const int S = int(in.size());
    const bool shrinking = D < S;
    // Taps on each side of the position. Shrinking stretches the kernel by S / D, rounded up: 97
    // to 29 with a = 2 gives 222 / 29 = 7. The weights are scaled by D / S in turn, so their sum
    // stays near 4096.
    const int support = shrinking ? (a * S + D - 1) / D : a;
    std::vector<int> table(std::size_t(support * 512 + 1));
    for (int k = 0; k <= support * 512; ++k)
        table[std::size_t(k)] = int(std::floor(
            0.5 + (shrinking ? Lanczos(a, double(k) * D / (512.0 * S)) * (double(D) / double(S)) * 4096
                             : Lanczos(a, double(k) / 512) * 4096)));
    auto at = [&](int i) { return in[std::size_t(Clamp(i, 0, S - 1))]; };
    Line out(static_cast<std::size_t>(D), 0);
    const int step = int(512LL * (S - 1) / (D - 1));
    const int remainder = int(512LL * (S - 1) % (D - 1));
    // The position is n + p / 512. error spreads the remainder of the step over the outputs, and
    // starting it at half rounds to nearest: 13 to 57 has step 109 and remainder 40, so the first
    // advance is 110 (exactly 109.71) and the second 109.
    int error = (D - 1) / 2, p = 0, n = 0;
    for (int i = 0; i < D; ++i) {
        // Half of 4096, so that the shift by 12 rounds instead of truncating.
        int sum = 2048;
        for (int t = 0; t < support; ++t) {
            sum += at(n - t) * table[std::size_t(p + 512 * t)];
            sum += at(n + 1 + t) * table[std::size_t(512 - p + 512 * t)];
        }
        // On a whole position the left taps cover distances 0 .. support - 1 and the right ones 1
        // .. support. This adds the missing left tap at distance support; it reads the table's
        // last entry.
        if (p == 0)
            sum += at(n - support) * table[std::size_t(512 * support)];
        out[std::size_t(i)] = Clamp(sum >> 12, 0, 255);
        error += remainder;
        if (error >= D - 1) {
            error -= D - 1;
            ++p;
        }
        p += step;
        while (p >= 512) {
            p -= 512;
            ++n;
        }
    }
    return out;
}

// Unlike the horizontal filter, computes each weight directly from the row's exact fraction,
// without the table's 512 steps. The two can therefore differ on the same line, and neither can
// stand in for the other. Needs D of at least 2.
Line FilterVertical(const Line& in, int D, int a)
{
    const int S = int(in.size());
    const bool enlarging = D > S;
    // The number of source rows in the window, rounded up when shrinking. It can be even: 7 rows
    // to 5 with a = 3 gives 53 / 5 = 10, which covers five rows above the current one and four
    // below.
    const int ring = enlarging || D == S ? 2 * a + 1 : ((2 * a + 1) * S + D - 1) / D;
    const int h = ring / 2;
    Line out(static_cast<std::size_t>(D), 0);
    int f = 0, row = 0;
    for (int j = 0; j < D; ++j) {
        int sum = 2048;
        for (int t = 0; t < ring; ++t) {
            // The distance from tap t to the output's position, row + f / (D - 1).
            const double g = double(t - h) - double(f) / double(D - 1);
            const double w = enlarging ? 4096 * Lanczos(a, g) : (4096.0 * D / S) * Lanczos(a, g * D / S);
            sum += in[std::size_t(Clamp(row - h + t, 0, S - 1))] * int(std::floor(0.5 + w));
        }
        out[std::size_t(j)] = Clamp(sum >> 12, 0, 255);
        f += S - 1;
        row += f / (D - 1);
        f %= D - 1;
    }
    return out;
}

// Equal sizes with method 2 go to Box, where each output takes one whole sample, a plain copy.
// Methods 3 and 4 are Lanczos with a = 2 and a = 3.
Line ScaleLine(const Line& in, int D, int method, bool vertical)
{
    const int S = int(in.size());
    switch (method) {
    case 1:
        return Nearest(in, D);
    case 2:
        return D > S ? LinearUp(in, D) : Box(in, D);
    default:
        return vertical ? FilterVertical(in, D, method == 3 ? 2 : 3) : FilterHorizontal(in, D, method == 3 ? 2 : 3);
    }
}

// Rows first (into bytes), then columns.
Image Reference(const Image& src, int sw, int sh, int dw, int dh, int method)
{
    // The intermediate image has the new width and the old height. Rounding and clamping it to
    // bytes before the second pass affects the result, so the order of the passes matters.
    Image mid(std::size_t(dw) * std::size_t(sh) * 4);
    for (int y = 0; y < sh; ++y)
        for (int c = 0; c < 4; ++c) {
            Line in(static_cast<std::size_t>(sw), 0);
            for (int x = 0; x < sw; ++x)
                in[std::size_t(x)] = src[(std::size_t(y) * std::size_t(sw) + std::size_t(x)) * 4 + std::size_t(c)];
            const Line out = ScaleLine(in, dw, method, false);
            for (int x = 0; x < dw; ++x)
                mid[(std::size_t(y) * std::size_t(dw) + std::size_t(x)) * 4 + std::size_t(c)]
                    = static_cast<unsigned char>(out[std::size_t(x)]);
        }
    Image dst(std::size_t(dw) * std::size_t(dh) * 4);
    // Each byte column is a line of its own, so the four channels need no separate loop here.
    for (int x = 0; x < dw * 4; ++x) {
        Line in(static_cast<std::size_t>(sh), 0);
        for (int y = 0; y < sh; ++y)
            in[std::size_t(y)] = mid[std::size_t(y) * std::size_t(dw) * 4 + std::size_t(x)];
        const Line out = ScaleLine(in, dh, method, true);
        for (int y = 0; y < dh; ++y)
            dst[std::size_t(y) * std::size_t(dw) * 4 + std::size_t(x)] = static_cast<unsigned char>(out[std::size_t(y)]);
    }
    return dst;
}

// Runs the resampler on a packed image. Rows are copied one at a time through PixelAddress, so the
// worlds' row spacing need not match the packed one. gThreaded stays changed; the fixture puts it
// back.
Image Resize(const Image& src, int sw, int sh, int dw, int dh, short method, bool banded)
{
    GWorldPtr from = MakeWorld(sw, sh);
    for (int y = 0; y < sh; ++y)
        std::memcpy(PixelAddress(from, 0, y), src.data() + std::size_t(y) * std::size_t(sw) * 4, std::size_t(sw) * 4);
    GWorldPtr to = MakeWorld(dw, dh);
    gThreaded = banded;
    const Rect a = { 0, 0, SInt16(sh), SInt16(sw) }, b = { 0, 0, SInt16(dh), SInt16(dw) };
    EXPECT_TRUE(betterResizeGworldToGworld(from, a, to, b, method, false));
    Image out(std::size_t(dw) * std::size_t(dh) * 4);
    for (int y = 0; y < dh; ++y)
        std::memcpy(out.data() + std::size_t(y) * std::size_t(dw) * 4, PixelAddress(to, 0, y), std::size_t(dw) * 4);
    DisposeGWorld(to);
    DisposeGWorld(from);
    return out;
}

class ResampleReference : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(MPJobs_Init(), 0);
        fThreaded = gThreaded;
    }
    void TearDown() override
    {
        gThreaded = fThreaded;
        // The level is set for the process, so a test that ends on a lower one must not leave it
        // to the next.
        resample::setSimdLevel(resample::bestSimdLevel());
    }
    bool fThreaded { false };
};

TEST_F(ResampleReference, EveryLevelMatchesThePlainFormulasOnRandomImages)
{
    struct Size {
        int sw, sh, dw, dh;
    };
    const Size sizes[] = {
        { 97, 61, 29, 19 },  // shrinking, wide windows
        { 37, 23, 13, 41 },  // narrower, taller
        { 13, 11, 57, 45 },  // enlarging
        { 101, 7, 33, 5 },   // a strong shrink and a few rows
        { 9, 31, 67, 11 },   // wider, lower
        { 45, 17, 45, 39 },  // one direction unchanged
        { 7, 5, 3, 9 },      // rows of 12 bytes: no vector block fits
        { 5, 9, 5, 4 },      // rows of 20 bytes: one 16-byte block and the overlap
        { 3, 3, 11, 2 },     // a source narrower than the filter windows
    };
    // A fixed seed makes every run use the same images; it runs on across the sizes, so a failure
    // can depend on the order of the table.
    std::uint32_t seed = 12345;
    for (const Size& s : sizes) {
        Image src(std::size_t(s.sw) * std::size_t(s.sh) * 4);
        for (unsigned char& byte : src) {
            seed = seed * 1664525u + 1013904223u;
            // Mostly noise, with runs of black and white so the filters overshoot.
            const unsigned r = seed >> 24;
            byte = static_cast<unsigned char>(r < 40 ? 0 : r > 215 ? 255 : r);
        }
        for (short method : { 1, 2, 3, 4 }) {
            const Image expected = Reference(src, s.sw, s.sh, s.dw, s.dh, method);
            // Levels are tried from 0 up to the best one, each with the same expected image, which
            // is computed once per method.
            for (int level = 0; level <= int(resample::bestSimdLevel()); ++level) {
                resample::setSimdLevel(static_cast<resample::tSimdLevel>(level));
                for (bool banded : { false, true }) {
                    const Image got = Resize(src, s.sw, s.sh, s.dw, s.dh, method, banded);
                    // Only the first difference is reported. Byte 350 at width 29 is pixel 87 of
                    // the image, so column 0 of row 3; the remainder 2 is the channel.
                    std::size_t first = 0;
                    while (first < got.size() && got[first] == expected[first])
                        ++first;
                    EXPECT_EQ(first, got.size())
                        << "method " << method << ", " << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh
                        << ", level " << level << (banded ? ", banded" : ", single pass") << ": first wrong byte "
                        << first << " (pixel " << first / 4 % std::size_t(s.dw) << ", row "
                        << first / 4 / std::size_t(s.dw) << ")";
                }
            }
        }
    }
}

TEST_F(ResampleReference, VectorDivisionIsExactForEveryDivisor)
{
    // The vector loops divide through doubles. Sums that are whole multiples
    // of the divisor and those one below are where an inexact quotient
    // truncates to the wrong byte; every divisor a 16-bit size can give.
    const int length = 48; // one 32-byte block and an overlapping one
    std::vector<unsigned char> full(length, 255), none(length, 0), out(length);
    for (int level = 0; level <= int(resample::bestSimdLevel()); ++level) {
        resample::setSimdLevel(static_cast<resample::tSimdLevel>(level));
        // Mismatches are counted and checked once per level, as there are over three million byte
        // comparisons in each.
        int wrong = 0;
        for (int d = 1; d <= 32767; ++d) {
            resample::tFinishing f;
            f.divisor = d;
            f.inverse = 1.0 / d;
            for (int bias : { 0, -1 }) {
                // 255 x d + bias: 255, or 254 just below.
                const resample::tRowPair pair { full.data(), none.data(), std::int32_t(std::uint16_t(d)) };
                f.bias = bias;
                if (bias < 0 && d == 1)
                    continue;
                resample::verticalPairs(&pair, 1, length, f, out.data());
                // For d = 3 the sums are 765, which must give 255, and 764, which must give 254. A
                // quotient slightly under 255 in the first case would be truncated to 254.
                const int expected = (255 * d + bias) / d;
                for (unsigned char byte : out)
                    wrong += byte != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << "level " << level;
    }
}

} // namespace
