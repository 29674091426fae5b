/*
 * Decodes TIFF, PNG and JPEG files into one common form, so that tests can check pixels without
 * regard to the format. Each decoder opens the file, converts the library's output to 8-bit RGB
 * words and brings the resolution to dots per inch. A failure is reported in `error`, so callers
 * check ok() before using the size or the pixels. libtiff reports errors by return value, while
 * libpng and libjpeg jump back to a setjmp point.
 */
#include "support/DecodedImage.h"

#include <algorithm>
#include <cstdio>
#include <csetjmp>
#include <memory>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace vorltest {

DecodedImage DecodeTIFF(const std::string& path)
{
    DecodedImage image;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) {
        image.error = "not a TIFF";
        return image;
    }
    uint32_t width = 0, height = 0;
    uint16_t unit = RESUNIT_INCH;
    float x = 0, y = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // The defaulted form gives inches when the file has no unit tag.
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y)) {
        // Dots per centimetre become dots per inch: 118.11 * 2.54 is about 300.
        const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        image.xDpi = x * scale;
        image.yDpi = y * scale;
    }
    std::vector<uint32_t> raster(std::size_t(width) * height);
    // Top-left orientation is asked for because libtiff's plain RGBA read puts the bottom row
    // first.
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        TIFFClose(tif);
        image.error = "unreadable TIFF pixels";
        return image;
    }
    TIFFClose(tif);
    image.width = int(width);
    image.height = int(height);
    image.rgb.reserve(raster.size());
    // libtiff packs red in the lowest byte: 0xFF332211 has red 0x11, green 0x22 and blue 0x33, and
    // becomes 0x112233. Alpha is dropped, so minAlpha stays 255 for a TIFF.
    for (uint32_t p : raster)
        image.rgb.push_back((TIFFGetR(p) << 16) | (TIFFGetG(p) << 8) | TIFFGetB(p));
    return image;
}

DecodedImage DecodePNG(const std::string& path)
{
    DecodedImage image;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        image.error = "cannot open";
        return image;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below comes back here, so a file cut short is also called "not a
    // PNG".
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        image.error = "not a PNG";
        return image;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // These conversions bring every kind of PNG to four bytes a pixel, which the buffer size and
    // the loop below rely on. Palettes and low bit depths are expanded, 16-bit samples cut to 8,
    // grey spread over three channels, and a missing alpha filled with 0xFF, so an opaque file
    // keeps minAlpha at 255.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        // Dots per metre to dots per inch: 11811 * 0.0254 is about 300. A file without this unit
        // keeps 0.
        image.xDpi = resX * 0.0254;
        image.yDpi = resY * 0.0254;
    }
    std::vector<png_byte> pixels(std::size_t(width) * height * 4);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int r = 0; r < height; ++r)
        rows[std::size_t(r)] = pixels.data() + std::size_t(r) * width * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    image.width = width;
    image.height = height;
    image.rgb.reserve(std::size_t(width) * height);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        image.minAlpha = std::min(image.minAlpha, int(pixels[i + 3]));
        image.rgb.push_back((uint32_t(pixels[i]) << 16) | (uint32_t(pixels[i + 1]) << 8) | pixels[i + 2]);
    }
    return image;
}

namespace {

struct JPEGError {
    // Must stay the first member: libjpeg keeps a pointer to it, which JumpOnError casts back to
    // the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement must not return, hence the jump.
void JumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JPEGError*>(info->err)->jump, 1);
}

} // namespace

DecodedImage DecodeJPEG(const std::string& path)
{
    DecodedImage image;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        image.error = "cannot open";
        return image;
    }
    jpeg_decompress_struct info {};
    JPEGError error {};
    // Set before jpeg_create_decompress, which already reports its errors through it.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpOnError;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        image.error = "not a JPEG";
        return image;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file.get());
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header picks a default colour space, so the choice has to come after it and before
    // decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // Unit 1 is dots per inch and 2 dots per centimetre. With 0 the densities only give the pixel
    // shape, so the resolution stays 0.
    if (info.density_unit == 1) {
        image.xDpi = info.X_density;
        image.yDpi = info.Y_density;
    } else if (info.density_unit == 2) {
        image.xDpi = info.X_density * 2.54;
        image.yDpi = info.Y_density * 2.54;
    }
    image.width = int(info.output_width);
    image.height = int(info.output_height);
    std::vector<JSAMPLE> row(std::size_t(image.width) * 3);
    image.rgb.reserve(std::size_t(image.width) * image.height);
    // jpeg_read_scanlines advances output_scanline, which ends the loop.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = { row.data() };
        jpeg_read_scanlines(&info, rows, 1);
        for (int x = 0; x < image.width; ++x)
            image.rgb.push_back((uint32_t(row[std::size_t(x) * 3]) << 16) | (uint32_t(row[std::size_t(x) * 3 + 1]) << 8)
                                | row[std::size_t(x) * 3 + 2]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

} // namespace vorltest
