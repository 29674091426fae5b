/*
 * Makes small image files for tests as byte vectors, so that no binary samples need to be stored.
 * Pixels come from one computed pattern, or for JPEG and DNG from a function in the options, so a
 * test can work out what a decoder should give back. JPEG and PNG are encoded straight to memory;
 * TIFF and DNG go through a scratch file that is read back and removed. WithExif then adds
 * metadata to a finished image, and WriteFile puts any result on disk.
 */
#include "support/ImageFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>
#include <tiffio.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace imagefixtures {

// Red rises from 0 to 255 across, green from 0 to 255 down, and blue is their mean. In a 5 x 5
// image, pixel (2, 4) gives 2 * 255 / 4 = 127, then 255, then 382 / 2 = 191. A side of one pixel
// would divide by zero, so its channel stays 0.
void PatternRGB(int x, int y, int width, int height, unsigned char rgb[3])
{
    const int r = width > 1 ? x * 255 / (width - 1) : 0;
    const int g = height > 1 ? y * 255 / (height - 1) : 0;
    rgb[0] = static_cast<unsigned char>(r);
    rgb[1] = static_cast<unsigned char>(g);
    rgb[2] = static_cast<unsigned char>((r + g) / 2);
}

// Follows libjpeg's fixed order: input format, defaults, overrides, start, profile, rows, finish.
// The standard error manager ends the process on a fatal error, so bad sizes don't come back as an
// exception.
Bytes MakeJPEG(int width, int height, const JPEGOptions& options)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    int components = 3;
    switch (options.color) {
    case JPEGColor::kRGB:
        cinfo.in_color_space = JCS_RGB;
        break;
    case JPEGColor::kGray:
        cinfo.in_color_space = JCS_GRAYSCALE;
        components = 1;
        break;
    case JPEGColor::kCMYK:
        cinfo.in_color_space = JCS_CMYK;
        components = 4;
        break;
    }
    cinfo.input_components = components;
    // Needs the input colour space set above, and resets quality, sampling and density, so each
    // override has to follow it.
    jpeg_set_defaults(&cinfo);
    if (options.color == JPEGColor::kCMYK)
        jpeg_set_colorspace(&cinfo, JCS_YCCK); // with the Adobe marker, as Photoshop writes
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    // The defaults sample luma 2 x 2 against chroma 1 x 1, which is 4:2:0. Luma at 1 x 1 gives
    // every pixel its own chroma. CMYK keeps the default sampling whatever subsample420 says.
    if (options.color == JPEGColor::kRGB && !options.subsample420) {
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    // Unit 0 leaves the library's density alone. The header is switched on explicitly because a
    // YCCK file has none by default, and the density is stored there.
    if (options.densityUnit) {
        cinfo.write_JFIF_header = TRUE;
        cinfo.density_unit = static_cast<UINT8>(options.densityUnit);
        cinfo.X_density = static_cast<UINT16>(options.xDensity);
        cinfo.Y_density = static_cast<UINT16>(options.yDensity);
    }
    jpeg_start_compress(&cinfo, TRUE);
    // The profile goes into APP2 markers, which must come after the start and before the first
    // row.
    if (!options.iccProfile.empty())
        jpeg_write_icc_profile(&cinfo, options.iccProfile.data(), static_cast<unsigned>(options.iccProfile.size()));
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * components);
    // A fixed seed makes the grain the same on each run. It advances once per channel, so the
    // three channels get different grain.
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char rgb[3];
            if (options.pixel)
                options.pixel(x, y, rgb);
            else
                PatternRGB(x, y, width, height, rgb);
            if (options.noise > 0) {
                for (unsigned char& v : rgb) {
                    seed = seed * 1664525u + 1013904223u;
                    // With noise 3 the remainder is 0 to 6 and the grain -3 to 3. The clamp keeps
                    // 254 + 3 at 255 instead of wrapping to 1.
                    const int grain = int(seed >> 16) % (2 * options.noise + 1) - options.noise;
                    v = static_cast<unsigned char>(std::clamp(int(v) + grain, 0, 255));
                }
            }
            unsigned char* px = &row[static_cast<std::size_t>(x) * components];
            if (options.color == JPEGColor::kRGB) {
                std::memcpy(px, rgb, 3);
            } else if (options.color == JPEGColor::kGray) {
                // Gray takes the green channel alone, so the default pattern becomes a ramp from
                // top to bottom.
                px[0] = rgb[1];
            } else {
                // Adobe's inverted CMYK: 255 is no ink. No black, so the
                // plain formula gives the pattern back.
                px[0] = rgb[0];
                px[1] = rgb[1];
                px[2] = rgb[2];
                px[3] = 255;
            }
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Only this call flushes the last data and stores the final buffer address and size, so
    // neither may be read earlier.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes bytes(buffer, buffer + size);
    // jpeg_mem_dest allocated the buffer with malloc and leaves it to the caller; destroying the
    // compressor does not release it.
    std::free(buffer);
    return bytes;
}

// Takes the options by value, so the caller's copy keeps its own pixel function. The other options
// still apply: with noise above 0 the result is not one flat colour.
Bytes MakeSolidJPEG(int width, int height, unsigned char red, unsigned char green, unsigned char blue,
                    JPEGOptions options)
{
    options.pixel = [red, green, blue](int, int, unsigned char rgb[3]) {
        rgb[0] = red;
        rgb[1] = green;
        rgb[2] = blue;
    };
    return MakeJPEG(width, height, options);
}

namespace {

// libpng hands over its output piece by piece; the pointer given to png_set_write_fn leads back to
// the vector being filled.
void AppendToBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Needed although it does nothing: with a null flush function libpng would use its default, which
// treats the pointer as a FILE.
void NoFlush(png_structp) { }

} // namespace

Bytes MakePNG(int width, int height, PNGKind kind, int requestedBitDepth)
{
    Bytes out;
    // Volatile because it may change after setjmp, and a plain local would then have no defined
    // value after a jump back.
    volatile int bitDepth = requestedBitDepth;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("png write failed");
    png_set_write_fn(png, &out, AppendToBytes, NoFlush);
    int colorType = PNG_COLOR_TYPE_RGB;
    int channels = 3;
    if (kind == PNGKind::kRGBA) {
        colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        channels = 4;
    } else if (kind == PNGKind::kPaletteWithTRNS) {
        colorType = PNG_COLOR_TYPE_PALETTE;
        channels = 1;
        // Palette rows hold one index byte per pixel, so the requested depth is overridden.
        bitDepth = 8;
    } else if (kind == PNGKind::kGray) {
        colorType = PNG_COLOR_TYPE_GRAY;
        channels = 1;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colorType,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind == PNGKind::kPaletteWithTRNS) {
        png_color palette[4] = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
        png_set_PLTE(png, info, palette, 4);
        // Covers entry 0 only; entries without an alpha value are opaque. As the index is x % 4,
        // columns 0, 4, 8 and so on are transparent.
        png_byte alpha[1] = { 0 };
        png_set_tRNS(png, info, alpha, 1, nullptr);
    }
    png_write_info(png, info);
    // Rows are filled with whole bytes, not packed bits, so gray and RGB images are meant for
    // depths 8 and 16.
    const int bytesPerSample = bitDepth == 16 ? 2 : 1;
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * channels * bytesPerSample);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char rgb[3];
            PatternRGB(x, y, width, height, rgb);
            // The fourth sample is alpha, rising from 0 at the left to 255 at the right like red.
            // A one-pixel-wide image is opaque.
            unsigned char samples[4] = { rgb[0], rgb[1], rgb[2],
                static_cast<unsigned char>(width > 1 ? x * 255 / (width - 1) : 255) };
            if (kind == PNGKind::kGray)
                samples[0] = rgb[1];
            if (kind == PNGKind::kPaletteWithTRNS)
                samples[0] = static_cast<unsigned char>(x % 4);
            for (int c = 0; c < channels; ++c) {
                unsigned char* s = &row[(static_cast<std::size_t>(x) * channels + c) * bytesPerSample];
                // Both bytes of a 16-bit sample are equal, so PNG's big-endian order needs no
                // swap: 100 becomes 0x6464.
                s[0] = samples[c];
                if (bytesPerSample == 2)
                    s[1] = samples[c]; // 16 bits: v * 257
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {

// A file that can't be opened gives an empty vector, not an error.
Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Takes 8 or 16 bits per sample. The scratch file is overwritten and then deleted, so the path
// must not name anything worth keeping or be shared by tests running at once.
Bytes MakeTIFF(int width, int height, int bitsPerSample, const std::string& scratchPath)
{
    TIFF* tif = TIFFOpen(scratchPath.c_str(), "w");
    if (!tif)
        throw std::runtime_error("cannot write " + scratchPath);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bitsPerSample));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // Images taller than 16 rows get several strips: 40 rows make strips of 16, 16 and 8.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(16));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 240.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 240.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    const int bytes = bitsPerSample / 8;
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3 * bytes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char rgb[3];
            PatternRGB(x, y, width, height, rgb);
            for (int c = 0; c < 3; ++c) {
                if (bytes == 2) {
                    // 257 maps the full range exactly, 255 to 65535. The value is in the machine's
                    // byte order, which libtiff expects from its caller.
                    const uint16_t v = static_cast<uint16_t>(rgb[c] * 257);
                    std::memcpy(&row[(static_cast<std::size_t>(x) * 3 + c) * 2], &v, 2);
                } else {
                    row[static_cast<std::size_t>(x) * 3 + c] = rgb[c];
                }
            }
        }
        TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
    // Closing writes the directory, so the file is complete only after this and is read back then.
    TIFFClose(tif);
    Bytes out = ReadAll(scratchPath);
    std::remove(scratchPath.c_str());
    return out;
}

// Writes a raw mosaic: one 16-bit sample per pixel, uncompressed, in a single strip, with the tags
// a raw reader needs to rebuild colour. The scratch path is used as in MakeTIFF.
Bytes MakeDNG(int width, int height, const std::string& scratchPath, const DNGOptions& options)
{
    TIFF* tif = TIFFOpen(scratchPath.c_str(), "w");
    if (!tif)
        throw std::runtime_error("cannot write " + scratchPath);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, static_cast<uint32_t>(0));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(16));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(32803)); // CFA
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_MAKE, options.make.c_str());
    TIFFSetField(tif, TIFFTAG_MODEL, options.model.c_str());
    TIFFSetField(tif, TIFFTAG_ORIENTATION, static_cast<uint16_t>(1));
    static const unsigned char version[4] = { 1, 4, 0, 0 };
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, version);
    TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, options.model.c_str());
    static const uint16_t repeat[2] = { 2, 2 };
    TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    static const unsigned char pattern[4] = { 0, 1, 1, 2 }; // R G / G B
    TIFFSetField(tif, TIFFTAG_CFAPATTERN, static_cast<uint16_t>(4), pattern);
    // XYZ to the camera's space: a camera that sees linear sRGB.
    static const float matrix[9] = { 3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f,
        1.0570f };
    TIFFSetField(tif, TIFFTAG_COLORMATRIX1, static_cast<uint16_t>(9), matrix);
    // Equal values say that white gives the same reading in all three channels, so white balance
    // leaves them unscaled.
    static const float neutral[3] = { 1, 1, 1 };
    TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, static_cast<uint16_t>(3), neutral);
    // The built-in pattern reaches 255 * 257 = 65535 whatever level is set here; for a lower
    // level, supply a pixel function that stays within it.
    const uint32_t white[1] = { options.whiteLevel };
    TIFFSetField(tif, TIFFTAG_WHITELEVEL, static_cast<uint16_t>(1), white);
    std::vector<uint16_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Must agree with the pattern tag: (0, 0) is red, (1, 0) and (0, 1) are green, (1, 1)
            // is blue. The other two channels of the pixel are dropped.
            const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
            if (options.pixel) {
                uint16_t value[3];
                options.pixel(x, y, value);
                row[static_cast<std::size_t>(x)] = value[channel];
            } else {
                unsigned char rgb[3];
                PatternRGB(x, y, width, height, rgb);
                row[static_cast<std::size_t>(x)] = static_cast<uint16_t>(rgb[channel] * 257);
            }
        }
        TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(tif);
    Bytes out = ReadAll(scratchPath);
    std::remove(scratchPath.c_str());
    return out;
}

// Starts from the metadata the image already has, so an option left at 0 or empty keeps an
// existing value and does not remove it.
Bytes WithExif(const Bytes& image, const ExifOptions& options)
{
    Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(image.data(), static_cast<long>(image.size()));
    file->readMetadata();
    Exiv2::ExifData exif = file->exifData();
    // The cast selects the unsigned short type that Exif prescribes for this tag.
    if (options.orientation != 0)
        exif["Exif.Image.Orientation"] = static_cast<uint16_t>(options.orientation);
    if (!options.dateTimeOriginal.empty())
        exif["Exif.Photo.DateTimeOriginal"] = options.dateTimeOriginal;
    if (!options.thumbnail.empty()) {
        // The thumbnail helper writes into exif itself, so it must run before setExifData hands
        // that over.
        Exiv2::ExifThumb thumb(exif);
        thumb.setJpegThumbnail(options.thumbnail.data(), static_cast<long>(options.thumbnail.size()));
    }
    file->setExifData(exif);
    file->writeMetadata();
    // After writeMetadata the rewritten image sits in the object's own memory stream; it is read
    // from the start and copied out.
    Exiv2::BasicIo& io = file->io();
    io.open();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf data = io.read(static_cast<long>(io.size()));
    io.close();
    return Bytes(data.pData_, data.pData_ + data.size_);
}

Bytes SmallICCProfile()
{
    // A 132-byte header with no tags: enough for bytes that must travel
    // unchanged. Size, 'acsp' signature, device class 'mntr', colour space
    // 'RGB ', connection space 'XYZ '.
    Bytes icc(132, 0);
    // The size is a big-endian 32-bit number, and 132 fits in its last byte. It counts 128 header
    // bytes and a four-byte tag count, which stays 0.
    icc[3] = 132;
    std::memcpy(&icc[12], "mntr", 4);
    std::memcpy(&icc[16], "RGB ", 4);
    std::memcpy(&icc[20], "XYZ ", 4);
    std::memcpy(&icc[36], "acsp", 4);
    icc[8] = 2; // version 2.0
    return icc;
}

// Replaces an existing file. A failed open also makes the write fail, so the one check at the end
// covers both.
void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace imagefixtures

#pragma GCC diagnostic pop
