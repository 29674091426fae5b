#include "imaging/ColourTables.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define VORL_PERMUTES 1
#else
#define VORL_PERMUTES 0
#endif

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);

bool HasPermutes()
{
#if VORL_PERMUTES
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vbmi");
#else
    return false;
#endif
}

bool Available()
{
    static const bool available = HasPermutes();
    return available;
}

std::atomic<bool> gSwitchedOff { false };

void MapPlain(const std::uint32_t (*words)[256], const unsigned char* src, unsigned char* dst, long count)
{
    auto map = [words](std::uint32_t in) {
        return words[0][(in >> 8) & 0xFF] | words[1][(in >> 16) & 0xFF] | words[2][in >> 24];
    };
    long x = 0;
    // Two pixels a word.
    for (; x + 2 <= count; x += 2, src += 8, dst += 8) {
        std::uint64_t in, out;
        std::memcpy(&in, src, 8);
        std::memcpy(&out, dst, 8);
        out = (out & 0x000000FF000000FFull) | map(std::uint32_t(in)) | std::uint64_t(map(std::uint32_t(in >> 32))) << 32;
        std::memcpy(dst, &out, 8);
    }
    if (x < count) {
        std::uint32_t in, out;
        std::memcpy(&in, src, 4);
        std::memcpy(&out, dst, 4);
        out = (out & 0xFFu) | map(in);
        std::memcpy(dst, &out, 4);
    }
}

// Grey levels and their tones in runs that stay in the first-level cache:
// the levels of a run in one loop (which the compiler vectorises), then one
// word lookup a pixel.
__attribute__((always_inline)) inline void MapGreyLevelsLoops(const std::uint32_t* tones, const unsigned char* src,
                                                                unsigned char* dst, long count)
{
    constexpr long kRun = 512;
    std::uint32_t levels[kRun];
    for (long x = 0; x < count; x += kRun) {
        const long n = count - x < kRun ? count - x : kRun;
        const unsigned char* s = src + 4 * x;
        unsigned char* d = dst + 4 * x;
        for (long i = 0; i < n; ++i) {
            std::uint32_t in;
            std::memcpy(&in, s + 4 * i, 4);
            levels[i] = GreyLevelOfWord(in);
        }
        // Two pixels a word.
        long i = 0;
        for (; i + 2 <= n; i += 2) {
            std::uint64_t out;
            std::memcpy(&out, d + 4 * i, 8);
            out = (out & 0x000000FF000000FFull) | tones[levels[i]] | std::uint64_t(tones[levels[i + 1]]) << 32;
            std::memcpy(d + 4 * i, &out, 8);
        }
        if (i < n) {
            std::uint32_t out;
            std::memcpy(&out, d + 4 * i, 4);
            out = (out & 0xFFu) | tones[levels[i]];
            std::memcpy(d + 4 * i, &out, 4);
        }
    }
}

#if VORL_PERMUTES
// The same loops compiled for AVX2 (eight levels a step), for processors
// that have it but not the byte permutes.
__attribute__((target("avx2"))) void MapGreyLevelsAVX2(const std::uint32_t* tones, const unsigned char* src,
                                                       unsigned char* dst, long count)
{
    MapGreyLevelsLoops(tones, src, dst, count);
}
#endif

void MapGreyLevelsPlain(const std::uint32_t* tones, const unsigned char* src, unsigned char* dst, long count)
{
#if VORL_PERMUTES
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }();
    if (avx2) {
        MapGreyLevelsAVX2(tones, src, dst, count);
        return;
    }
#endif
    MapGreyLevelsLoops(tones, src, dst, count);
}

#if VORL_PERMUTES

// One table for all 64 bytes of v: the low seven bits pick one of 128
// entries from either half, the top bit picks the half.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i Lookup(const __m512i* table, __m512i v,
                                                                             __mmask64 upperHalf)
{
    const __m512i lower = _mm512_permutex2var_epi8(table[0], v, table[1]);
    const __m512i upper = _mm512_permutex2var_epi8(table[2], v, table[3]);
    return _mm512_mask_blend_epi8(upperHalf, lower, upper);
}

// 16 pixels: colour bytes from `in` through the tables, alpha from `old`.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i MapVector(const __m512i (*tables)[4],
                                                                                __m512i in, __m512i old)
{
    // Bytes 1, 2 and 3 of every pixel.
    constexpr __mmask64 kRed = 0x2222222222222222ull, kGreen = 0x4444444444444444ull, kBlue = 0x8888888888888888ull;
    const __mmask64 upperHalf = _mm512_movepi8_mask(in);
    __m512i out = _mm512_mask_blend_epi8(kRed, old, Lookup(tables[0], in, upperHalf));
    out = _mm512_mask_blend_epi8(kGreen, out, Lookup(tables[1], in, upperHalf));
    return _mm512_mask_blend_epi8(kBlue, out, Lookup(tables[2], in, upperHalf));
}

// Every pixel of `src` through `Map` (16 pixels a vector), alpha from `dst`.
template <__m512i (*Map)(const __m512i (*)[4], __m512i, __m512i)>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void MapPermutes(const unsigned char (*bytes)[256],
                                                                         const unsigned char* src, unsigned char* dst,
                                                                         long count)
{
    __m512i tables[3][4];
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 4; ++k)
            tables[c][k] = _mm512_load_si512(bytes[c] + 64 * k);
    const long total = count * 4;
    long i = 0;
    for (; i + 64 <= total; i += 64) {
        const __m512i in = _mm512_loadu_si512(src + i);
        const __m512i old = src == dst ? in : _mm512_loadu_si512(dst + i);
        _mm512_storeu_si512(dst + i, Map(tables, in, old));
    }
    if (i < total) {
        // The last pixels, under a mask.
        const __mmask64 part = (__mmask64(1) << (total - i)) - 1;
        const __m512i in = _mm512_maskz_loadu_epi8(part, src + i);
        const __m512i old = _mm512_maskz_loadu_epi8(part, dst + i);
        _mm512_mask_storeu_epi8(dst + i, part, Map(tables, in, old));
    }
}

// The grey levels of 16 pixels, in the 32-bit lanes: the same operations
// in the same order as GreyLevel (no fused multiply-add).
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i GreyLevels(__m512i in)
{
    typedef unsigned Words __attribute__((vector_size(64)));
    typedef int Ints __attribute__((vector_size(64)));
    typedef float Floats __attribute__((vector_size(64)));
    const Words pixels = Words(in);
    const Floats red = __builtin_convertvector(Ints((pixels >> 8) & 0xFF), Floats);
    const Floats green = __builtin_convertvector(Ints((pixels >> 16) & 0xFF), Floats);
    const Floats blue = __builtin_convertvector(Ints(pixels >> 24), Floats);
    Floats sum = 0.3f * red;
    sum += 0.11f * blue;
    sum += 0.59f * green;
    return __m512i(__builtin_convertvector(sum, Ints));
}

// 16 pixels: the level of each `in` through the tables, alpha from `old`.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i MapGreyVector(const __m512i (*tables)[4],
                                                                                    __m512i in, __m512i old)
{
    // The level (below 256) in bytes 1, 2 and 3 of its pixel.
    const __m512i levels = _mm512_mullo_epi32(GreyLevels(in), _mm512_set1_epi32(0x01010100));
    return MapVector(tables, levels, old);
}


#endif

} // namespace

ColourTables::ColourTables(const unsigned char (*tables)[256])
{
    std::memcpy(fBytes, tables, sizeof fBytes);
    for (int v = 0; v < 256; ++v) {
        fWords[0][v] = std::uint32_t(tables[0][v]) << 8;
        fWords[1][v] = std::uint32_t(tables[1][v]) << 16;
        fWords[2][v] = std::uint32_t(tables[2][v]) << 24;
        fTones[v] = fWords[0][v] | fWords[1][v] | fWords[2][v];
    }
}

void ColourTables::Map(const unsigned char* src, unsigned char* dst, long count) const
{
    if (count <= 0)
        return;
#if VORL_PERMUTES
    if (ColourTablesVectorised()) {
        MapPermutes<MapVector>(fBytes, src, dst, count);
        return;
    }
#endif
    MapPlain(fWords, src, dst, count);
}

void ColourTables::MapGreyLevels(const unsigned char* src, unsigned char* dst, long count) const
{
    if (count <= 0)
        return;
#if VORL_PERMUTES
    if (ColourTablesVectorised()) {
        MapPermutes<MapGreyVector>(fBytes, src, dst, count);
        return;
    }
#endif
    MapGreyLevelsPlain(fTones, src, dst, count);
}

bool ColourTablesVectorised()
{
    return Available() && !gSwitchedOff.load(std::memory_order_relaxed);
}

void SetColourTablesVectorised(bool on)
{
    gSwitchedOff.store(!on, std::memory_order_relaxed);
}
