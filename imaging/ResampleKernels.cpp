/*
 * Resamples 32-bit pixels in two passes: the horizontal one sums a window of source pixels for
 * each output pixel, the vertical one sums pairs of rows byte by byte. Both multiply by signed
 * 16-bit weights into 32-bit sums that start at the rounding term from startOf, and finishOne,
 * finish4 or finish8 then brings each sum down to a byte. The public entry points choose a variant
 * on each call from one process-wide level, which is capped at what the processor offers. The
 * variants must agree byte for byte, so a change to the arithmetic in one has to be made in all of
 * them.
 */
#include "imaging/ResampleKernels.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// The intrinsics are enabled per function through target attributes, so the rest of the file needs
// no special instruction set and the choice can wait until run time.
#define VORL_X86 1
#else
#define VORL_X86 0
#endif

namespace resample {

namespace {

// In filter mode weights are fixed point with 12 fraction bits, so 4096 stands for 1.0 and kRound
// is one half.
constexpr int kShift = 12;
constexpr int kRound = 1 << (kShift - 1);

// The rounding term goes in as the sum's first value, so the finishing functions must not add it
// again. With filter weights 2048 and 2048 on bytes 100 and 101 the sum is 2048 + 204800 + 206848
// = 413696, and the shift gives 101, the rounded 100.5.
int startOf(const tFinishing& f)
{
    return f.filter ? kRound : f.bias;
}

unsigned char finishOne(const tFinishing& f, int sum)
{
    if (f.filter) {
        // Negative weights can push a filter sum below 0 or above 255, hence the clamp.
        const int v = sum >> kShift;
        return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    // No clamp here: weights, bias and divisor must together keep the quotient within 0 .. 255.
    return static_cast<unsigned char>(sum / f.divisor);
}

// ---- Plain C++ ----------------------------------------------------------------

void horizontalScalar(const tHorizontalPlan& plan, const unsigned char* src, unsigned char* dst, int from)
{
    const int start = startOf(plan.finishing);
    for (int x = from; x < plan.width; ++x) {
        const unsigned char* pixel = src + std::size_t(plan.start[x]) * 4;
        // Each output pixel has its own run of `taps` weights, stored one after another, while
        // `start` counts source pixels and so is multiplied by 4 bytes.
        const std::int16_t* w = plan.weights + std::size_t(x) * std::size_t(plan.taps);
        int sum[4] = { start, start, start, start };
        for (int k = 0; k < plan.taps; ++k)
            for (int c = 0; c < 4; ++c)
                sum[c] += pixel[k * 4 + c] * w[k];
        for (int c = 0; c < 4; ++c)
            dst[std::size_t(x) * 4 + c] = finishOne(plan.finishing, sum[c]);
    }
}

void verticalScalar(const tRowPair* pairs, int count, int length, const tFinishing& f, unsigned char* dst)
{
    const int start = startOf(f);
    for (int b = 0; b < length; ++b) {
        int sum = start;
        for (int i = 0; i < count; ++i) {
            // The cast restores the sign of the low half. Weights -100 and 4196 are packed as
            // 0x1064FF9C; the low half alone reads as 65436, and as a 16-bit value it is -100
            // again. The shift on the next line keeps the sign of the high half by itself.
            const int w0 = std::int16_t(pairs[i].weights & 0xFFFF);
            const int w1 = pairs[i].weights >> 16;
            sum += pairs[i].first[b] * w0 + pairs[i].second[b] * w1;
        }
        dst[b] = finishOne(f, sum);
    }
}

#if VORL_X86

// ---- SSE4.1 -------------------------------------------------------------------

// The four channels of two neighbouring pixels as 16-bit pairs:
// (a.c0, b.c0, a.c1, b.c1, ...), for pmaddwd with (wa, wb) pairs.
#define PAIR_LO _mm_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1)
// The same for the third and fourth pixel of a 16-byte load. An index of -1 makes the shuffle
// write a zero byte, which widens each sample to a non-negative 16-bit value.
#define PAIR_HI _mm_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1)

// Divides four sums at double precision, two at a time, since a 128-bit register holds two
// doubles. The added half keeps exact quotients from falling short: for 9 / 3 the product 9.5 x
// 0.333... is about 3.17 and truncates to 3, while 8 / 3 gives about 2.83 and truncates to 2.
__attribute__((target("sse4.1"))) inline __m128i divide4(__m128i sum, __m128d half, __m128d inverse)
{
    const __m128d lo = _mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(sum), half), inverse);
    const __m128d hi = _mm_mul_pd(_mm_add_pd(_mm_cvtepi32_pd(_mm_srli_si128(sum, 8)), half), inverse);
    return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
}

// Filter results leave here unclamped. The callers' saturating packs, first to signed 16 bits and
// then to unsigned 8, do what finishOne does with its comparison.
__attribute__((target("sse4.1"))) inline __m128i finish4(__m128i sum, const tFinishing& f)
{
    if (f.filter)
        return _mm_srai_epi32(sum, kShift);
    return divide4(sum, _mm_set1_pd(0.5), _mm_set1_pd(f.inverse));
}

// Computes one output pixel and returns its four bytes as a word in memory order. The AVX2 pass
// also uses it for a last odd pixel.
__attribute__((target("sse4.1"))) inline std::uint32_t horizontalPixelSSE41(const tHorizontalPlan& plan,
                                                                           const unsigned char* src, int x)
{
    const unsigned char* s = src + std::size_t(plan.start[x]) * 4;
    const std::int16_t* w = plan.weights + std::size_t(x) * std::size_t(plan.taps);
    __m128i acc = _mm_set1_epi32(startOf(plan.finishing));
    int k = 0;
    for (; k + 4 <= plan.taps; k += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k * 4));
        const __m128i ww = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + k));
        // The shuffle 0x00 repeats weights k and k + 1 across the register and 0x55 repeats k + 2
        // and k + 3. Each multiply-add therefore applies one pair of weights to all four channels
        // of two pixels.
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(px, PAIR_LO), _mm_shuffle_epi32(ww, 0x00)));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(px, PAIR_HI), _mm_shuffle_epi32(ww, 0x55)));
    }
    // `taps` is even, so exactly two remain here: 6 taps make one round of four and then this
    // step. It loads 8 bytes, not 16, because the window may end at the end of the row.
    if (k < plan.taps) {
        const __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + k * 4));
        std::int32_t pair;
        // Copies the two 16-bit weights as one 32-bit pair without asking for alignment.
        std::memcpy(&pair, w + k, 4);
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_shuffle_epi8(px, PAIR_LO), _mm_set1_epi32(pair)));
    }
    const __m128i v = finish4(acc, plan.finishing);
    // Packing the register with itself fills the upper parts with copies; the low four bytes are
    // the pixel.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
    return std::uint32_t(_mm_cvtsi128_si32(bytes));
}

__attribute__((target("sse4.1"))) void horizontalSSE41(const tHorizontalPlan& plan, const unsigned char* src,
                                                       unsigned char* dst)
{
    for (int x = 0; x < plan.width; ++x) {
        const std::uint32_t word = horizontalPixelSSE41(plan, src, x);
        std::memcpy(dst + std::size_t(x) * 4, &word, 4);
    }
}

// Needs `length` of at least 16, which verticalPairs checks. A shorter row would make the offset
// negative.
__attribute__((target("sse4.1"))) void verticalSSE41(const tRowPair* pairs, int count, int length,
                                                     const tFinishing& f, unsigned char* dst)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i start = _mm_set1_epi32(startOf(f));
    for (int off = 0;; off += 16) {
        // For 40 bytes the blocks start at 0, 16 and 24. Bytes 24 to 31 are computed twice with
        // the same result, provided `dst` is not one of the source rows.
        if (off + 16 > length)
            off = length - 16; // the last block overlaps the one before
        __m128i acc0 = start, acc1 = start, acc2 = start, acc3 = start;
        for (int i = 0; i < count; ++i) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs[i].first + off));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pairs[i].second + off));
            const __m128i w = _mm_set1_epi32(pairs[i].weights);
            // Interleaving the rows and then widening with zeros puts each byte of `first` beside
            // its neighbour of `second`, in the order of the packed weights. One multiply-add then
            // gives both products summed. The four accumulators hold bytes 0-3, 4-7, 8-11 and
            // 12-15 of the block.
            const __m128i lo = _mm_unpacklo_epi8(a, b);
            const __m128i hi = _mm_unpackhi_epi8(a, b);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
        }
        const __m128i out = _mm_packus_epi16(_mm_packs_epi32(finish4(acc0, f), finish4(acc1, f)),
                                             _mm_packs_epi32(finish4(acc2, f), finish4(acc3, f)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + off), out);
        if (off + 16 >= length)
            break;
    }
}

// ---- AVX2 ---------------------------------------------------------------------

__attribute__((target("avx2"))) inline __m256i finish8(__m256i sum, const tFinishing& f)
{
    if (f.filter)
        return _mm256_srai_epi32(sum, kShift);
    const __m256d half = _mm256_set1_pd(0.5), inverse = _mm256_set1_pd(f.inverse);
    const __m256d lo = _mm256_mul_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(sum)), half), inverse);
    const __m256d hi
        = _mm256_mul_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(sum, 1)), half), inverse);
    return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo));
}

// `lo` goes to the low lane and `hi` to the high one; neither address needs to be aligned.
__attribute__((target("avx2"))) inline __m256i load2x128(const void* lo, const void* hi)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(lo))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(hi)), 1);
}

// Reads just 8 bytes from each address and leaves the upper half of each lane zero, for windows
// with two taps left.
__attribute__((target("avx2"))) inline __m256i load2x64(const void* lo, const void* hi)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(static_cast<const __m128i*>(lo))),
                                   _mm_loadl_epi64(static_cast<const __m128i*>(hi)), 1);
}

// Two output pixels at once, one in each 128-bit lane.
__attribute__((target("avx2"))) void horizontalAVX2(const tHorizontalPlan& plan, const unsigned char* src,
                                                    unsigned char* dst)
{
    const __m256i pairLo = _mm256_broadcastsi128_si256(PAIR_LO);
    const __m256i pairHi = _mm256_broadcastsi128_si256(PAIR_HI);
    const __m256i start = _mm256_set1_epi32(startOf(plan.finishing));
    const std::size_t taps = std::size_t(plan.taps);
    int x = 0;
    for (; x + 2 <= plan.width; x += 2) {
        const unsigned char* s0 = src + std::size_t(plan.start[x]) * 4;
        const unsigned char* s1 = src + std::size_t(plan.start[x + 1]) * 4;
        const std::int16_t* w0 = plan.weights + std::size_t(x) * taps;
        // The weights of pixel x + 1 follow directly after those of pixel x.
        const std::int16_t* w1 = w0 + taps;
        __m256i acc = start;
        int k = 0;
        for (; k + 4 <= plan.taps; k += 4) {
            // Pixel x stays in the low lane and x + 1 in the high lane throughout. The shuffles,
            // multiply-adds and packs work within lanes, so the two windows do not mix even when
            // they overlap in the source.
            const __m256i px = load2x128(s0 + k * 4, s1 + k * 4);
            const __m256i ww = load2x64(w0 + k, w1 + k);
            acc = _mm256_add_epi32(acc,
                                   _mm256_madd_epi16(_mm256_shuffle_epi8(px, pairLo), _mm256_shuffle_epi32(ww, 0x00)));
            acc = _mm256_add_epi32(acc,
                                   _mm256_madd_epi16(_mm256_shuffle_epi8(px, pairHi), _mm256_shuffle_epi32(ww, 0x55)));
        }
        // As in the SSE4.1 version, two taps are left, and each window has its own weight pair.
        if (k < plan.taps) {
            const __m256i px = load2x64(s0 + k * 4, s1 + k * 4);
            std::int32_t p0, p1;
            std::memcpy(&p0, w0 + k, 4);
            std::memcpy(&p1, w1 + k, 4);
            const __m256i ww = _mm256_set_m128i(_mm_set1_epi32(p1), _mm_set1_epi32(p0));
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_shuffle_epi8(px, pairLo), ww));
        }
        const __m256i v = finish8(acc, plan.finishing);
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(v, v), v);
        // The packs leave each pixel in the lowest four bytes of its own lane, so the two are
        // taken out separately.
        const std::uint32_t a = std::uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(bytes)));
        const std::uint32_t b = std::uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
        std::memcpy(dst + std::size_t(x) * 4, &a, 4);
        std::memcpy(dst + std::size_t(x) * 4 + 4, &b, 4);
    }
    // An odd width leaves one pixel, for which no second window exists to fill the other lane.
    if (x < plan.width) {
        const std::uint32_t word = horizontalPixelSSE41(plan, src, x);
        std::memcpy(dst + std::size_t(x) * 4, &word, 4);
    }
}

// Needs `length` of at least 32, which verticalPairs checks.
__attribute__((target("avx2"))) void verticalAVX2(const tRowPair* pairs, int count, int length,
                                                  const tFinishing& f, unsigned char* dst)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i start = _mm256_set1_epi32(startOf(f));
    // The unpacks and packs both work within 128-bit lanes, so the bytes come
    // out in their order.
    for (int off = 0;; off += 32) {
        // For 70 bytes the blocks start at 0, 32 and 38. As in the SSE4.1 version, `dst` must not
        // be one of the source rows.
        if (off + 32 > length)
            off = length - 32; // the last block overlaps the one before
        __m256i acc0 = start, acc1 = start, acc2 = start, acc3 = start;
        for (int i = 0; i < count; ++i) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs[i].first + off));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs[i].second + off));
            const __m256i w = _mm256_set1_epi32(pairs[i].weights);
            const __m256i lo = _mm256_unpacklo_epi8(a, b);
            const __m256i hi = _mm256_unpackhi_epi8(a, b);
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
        }
        const __m256i out = _mm256_packus_epi16(_mm256_packs_epi32(finish8(acc0, f), finish8(acc1, f)),
                                                _mm256_packs_epi32(finish8(acc2, f), finish8(acc3, f)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + off), out);
        if (off + 32 >= length)
            break;
    }
}

#endif // VORL_X86

// Tests the widest set first, so the first match is the best. The explicit init makes the queries
// valid even if they run during static initialisation.
tSimdLevel detect()
{
#if VORL_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return tSimdLevel::kAVX2;
    if (__builtin_cpu_supports("sse4.1"))
        return tSimdLevel::kSSE41;
#endif
    return tSimdLevel::kScalar;
}

std::atomic<int> gLevel { -1 }; // -1 until first asked

} // namespace

tSimdLevel bestSimdLevel()
{
    // Detection runs once, on the first call; the language makes this initialisation thread-safe.
    static const tSimdLevel best = detect();
    return best;
}

tSimdLevel simdLevel()
{
    // Relaxed order is enough because the level is a lone value and no other data is published
    // through it.
    const int level = gLevel.load(std::memory_order_relaxed);
    return level < 0 ? bestSimdLevel() : static_cast<tSimdLevel>(level);
}

void setSimdLevel(tSimdLevel level)
{
    // A level above the processor's best is lowered to it, since running unsupported instructions
    // would stop the program. Asking for kAVX2 where SSE4.1 is the best stores kSSE41.
    gLevel.store(static_cast<int>(level < bestSimdLevel() ? level : bestSimdLevel()), std::memory_order_relaxed);
}

void horizontalWindows(const tHorizontalPlan& plan, const unsigned char* src, unsigned char* dst)
{
    switch (simdLevel()) {
#if VORL_X86
    case tSimdLevel::kAVX2:
        horizontalAVX2(plan, src, dst);
        return;
    case tSimdLevel::kSSE41:
        horizontalSSE41(plan, src, dst);
        return;
#endif
    default:
        horizontalScalar(plan, src, dst, 0);
        return;
    }
}

// The level is an upper limit here, as a vector variant needs at least one full block. At the AVX2
// level, 40 bytes use AVX2, 20 fall through to SSE4.1 and 10 end in the plain loop.
void verticalPairs(const tRowPair* pairs, int count, int length, const tFinishing& finishing, unsigned char* dst)
{
    switch (simdLevel()) {
#if VORL_X86
    case tSimdLevel::kAVX2:
        if (length >= 32) {
            verticalAVX2(pairs, count, length, finishing, dst);
            return;
        }
        [[fallthrough]];
    case tSimdLevel::kSSE41:
        if (length >= 16) {
            verticalSSE41(pairs, count, length, finishing, dst);
            return;
        }
        break;
#endif
    default:
        break;
    }
    verticalScalar(pairs, count, length, finishing, dst);
}

// Copies without blending, so it needs no weights or SIMD level. The index list {0, 0, 1, 1}
// doubles two pixels. Indices are not checked and must lie within the source row.
void gatherPixels(const unsigned char* src, const int* index, int width, unsigned char* dst)
{
    for (int x = 0; x < width; ++x)
        std::memcpy(dst + std::size_t(x) * 4, src + std::size_t(index[x]) * 4, 4);
}

} // namespace resample
