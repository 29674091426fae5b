// MacRoman <-> UTF-8 conversion of a file-name-sized and a page-sized text,
// measured against glibc's iconv doing the same conversion in the same run.
#include "base/MacRoman.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>

namespace {

// Puts a byte from 0x80 up at each multiple of 7 and lowercase ASCII elsewhere: i = 7 gives 0x87,
// i = 8 gives 'i'. A 63-byte sample thus holds nine high bytes.
std::string SampleMacRoman(std::size_t size)
{
    std::string s;
    s.reserve(size);
    for (std::size_t i = 0; i < size; ++i)
        s.push_back(static_cast<char>(i % 7 == 0 ? 0x80 + (i % 128) : 'a' + (i % 26)));
    return s;
}

void BM_MacRomanToUtf8_Ours(benchmark::State& state)
{
    std::string in = SampleMacRoman(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MacRomanToUtf8(in));
    // Counts MacRoman input bytes, not the longer UTF-8 output, so both benchmarks' rates compare
    // directly.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_MacRomanToUtf8_Iconv(benchmark::State& state)
{
    std::string in = SampleMacRoman(static_cast<std::size_t>(state.range(0)));
    iconv_t cd = iconv_open("UTF-8", "MACINTOSH");
    // One MacRoman byte becomes one code point, at most four UTF-8 bytes, so the output cannot run
    // out of room.
    std::string out(in.size() * 4, '\0');
    for (auto _ : state) {
        // iconv advances these pointers and lowers the counts, so without fresh ones a second pass
        // would find no input left.
        char* src = in.data();
        std::size_t srcLeft = in.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_MacRomanToUtf8_Ours)->Arg(63)->Arg(64 * 1024);
BENCHMARK(BM_MacRomanToUtf8_Iconv)->Arg(63)->Arg(64 * 1024);
BENCHMARK_MAIN();
