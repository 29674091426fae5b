#pragma once
// The inner loops of the resampler, in plain C++ and for SSE4.1 and AVX2,
// chosen at run time by what the processor offers. All of them compute the
// same integer sums in 32 bits and finish them the same way, so every
// variant gives the same bytes.
//
// A sum is finished either as a filter ((2048 + sum) >> 12, clamped to
// 0 .. 255) or as a division ((bias + sum) / divisor, truncating; the sums
// are never negative). The vector variants divide through doubles:
// (x + 0.5) x (1 / divisor), truncated, is exact for 0 <= x < 2^31 and
// divisors below 2^15 (the error stays far below the distance 0.5 / divisor
// to the next integer).

#include <cstdint>

namespace resample {

enum class tSimdLevel : int { kScalar = 0, kSSE41 = 1, kAVX2 = 2 };

struct tFinishing {
    bool filter { false };
    int bias { 0 };      // the division's rounding bias
    int divisor { 1 };
    double inverse { 1 }; // 1 / divisor
};

// Horizontal pass over 32-bit pixels: output pixel x is the weighted sum of
// the `taps` source pixels from start[x] on, with the weights
// weights[x * taps ...]; `taps` is even and every window lies in the row.
struct tHorizontalPlan {
    const int* start { nullptr };
    const std::int16_t* weights { nullptr };
    int taps { 0 };
    int width { 0 }; // output pixels
    tFinishing finishing;
};

// Vertical pass: two rows and their two weights per pair, summed byte by
// byte over `length` bytes.
struct tRowPair {
    const unsigned char* first { nullptr };
    const unsigned char* second { nullptr };
    std::int32_t weights { 0 }; // first's weight in the low 16 bits, second's in the high
};

// The best level the processor offers, and the level in use (never above
// the best; tests lower it to check each variant).
tSimdLevel bestSimdLevel();
tSimdLevel simdLevel();
void setSimdLevel(tSimdLevel level);

void horizontalWindows(const tHorizontalPlan& plan, const unsigned char* src, unsigned char* dst);
void verticalPairs(const tRowPair* pairs, int count, int length, const tFinishing& finishing, unsigned char* dst);

// Whole 4-byte pixels: pixel x of dst = pixel index[x] of src.
void gatherPixels(const unsigned char* src, const int* index, int width, unsigned char* dst);

} // namespace resample
