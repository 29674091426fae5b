#pragma once
// libjpeg-turbo in the benchmark's process, compressing pixels into a file
// as `cjpeg -quality Q` does: libjpeg's defaults (baseline, 4:2:0, standard
// Huffman tables, the integer DCT), a JFIF header, written through stdio.

#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>

namespace bench {

namespace jpeg_compress_detail {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] inline void OnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

inline void Quiet(j_common_ptr) { }

} // namespace jpeg_compress_detail

// Compresses `height` rows of `width` pixels, `rowBytes` apart, into the
// file `path` (replaced). `space` names the pixels' layout (JCS_EXT_XRGB for
// a world's A, R, G, B bytes: libjpeg-turbo skips the first byte) and
// `components` their bytes per pixel. False when libjpeg or the file fails.
inline bool CompressJpegToFile(const char* path, const unsigned char* pixels, int width, int height,
                               std::size_t rowBytes, J_COLOR_SPACE space, int components, int quality)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    jpeg_compress_struct cinfo {};
    jpeg_compress_detail::ErrorManager err {};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpeg_compress_detail::OnError;
    err.pub.output_message = jpeg_compress_detail::Quiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::fclose(file);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t(cinfo.next_scanline) * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

} // namespace bench
