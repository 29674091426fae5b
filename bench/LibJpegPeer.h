#pragma once
// libjpeg-turbo in the benchmark's process: a whole JPEG decoded at DCT
// scale 1/2 into a new buffer of 32-bit pixels, from memory or from a file.

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <memory>

namespace bench {

namespace libjpeg_detail {

// What a longjmp out of the decoder must find intact: on the heap, not in
// the automatic variables of the function that calls setjmp.
struct Decode {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    std::jmp_buf jump;
    std::unique_ptr<unsigned char[]> pixels;
};

// `attach` gives the decoder its source. The buffer is freed on return, as
// a decoder's caller frees the image it was handed. False when the data
// cannot be decoded.
template <class Attach>
bool DecodeHalf(Attach attach)
{
    const auto job = std::make_unique<Decode>();
    jpeg_decompress_struct& cinfo = job->cinfo;
    cinfo.err = jpeg_std_error(&job->err);
    cinfo.client_data = job.get(); // kept by jpeg_create_decompress
    job->err.error_exit = [](j_common_ptr c) { std::longjmp(static_cast<Decode*>(c->client_data)->jump, 1); };
    if (setjmp(job->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    attach(cinfo);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 2;
    cinfo.out_color_space = JCS_EXT_XRGB;
    jpeg_start_decompress(&cinfo);
    job->pixels.reset(new unsigned char[std::size_t(cinfo.output_width) * cinfo.output_height * 4]);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = job->pixels.get() + std::size_t(cinfo.output_scanline) * cinfo.output_width * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(job->pixels.get());
    return true;
}

} // namespace libjpeg_detail

// The JPEG of `size` bytes at `data`.
inline bool LibJpegDecodeHalf(const unsigned char* data, std::size_t size)
{
    return libjpeg_detail::DecodeHalf(
        [&](jpeg_decompress_struct& cinfo) { jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size)); });
}

// The JPEG file at `path`, read through stdio as the decode goes.
inline bool LibJpegDecodeHalf(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    const bool decoded
        = libjpeg_detail::DecodeHalf([&](jpeg_decompress_struct& cinfo) { jpeg_stdio_src(&cinfo, file); });
    std::fclose(file);
    return decoded;
}

} // namespace bench
