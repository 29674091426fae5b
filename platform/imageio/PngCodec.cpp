// PNG through libpng: palettes and tRNS become alpha, 16-bit samples are
// read as 8, grey is expanded to RGB; iCCP gives the profile, pHYs the
// resolution (pixels per metre). Writing: 8-bit RGB, or RGBA with the
// world's alpha, and pHYs.

#include "imageio/ImageCodecs.h"
#include "imageio/ImageEncoding.h"

#include "base/MacErrors.h"

#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <png.h>

namespace {

// Reads PNG data from memory into 32-bit pixels and writes 32-bit rows as PNG, with libpng doing
// the format work. DecodePNG and EncodePNG create and destroy the libpng structures; the Decode
// and Encode between them call setjmp and run the library, whose errors jump back there. All input
// passes through ReadFromMemory and all output through WriteToOutput, each finding its state in
// libpng's io pointer. Pixel layout is left to libpng transforms, which have to be set up before
// the first row.
struct PNGSource {
    const UInt8* data;
    std::size_t size;
    std::size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PNGSource*>(png_get_io_ptr(png));
    // pos never exceeds size, so the subtraction cannot wrap, as pos + length could. With size 100
    // and pos 96, a request for 8 bytes is refused because 4 are left.
    if (length > source->size - source->pos)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->pos, length);
    source->pos += length;
}

// libpng does not allow its error handler to return. The message is dropped; callers see only the
// error code.
[[noreturn]] void OnPNGError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings are silenced and do not stop the work.
void OnPNGWarning(png_structp, png_const_charp) { }

// Everything that must survive a longjmp lives here, owned by the caller.
struct PNGJob {
    png_structp png { nullptr };
    png_infop info { nullptr };
    // libpng keeps a pointer to this, so it has to stay in place until the read structure is
    // destroyed.
    PNGSource source {};
    // One pointer per row into out.pixels. It is kept here so that its memory is released after a
    // jump too.
    std::vector<png_bytep> rows;
};

OSErr Decode(PNGJob& job, const DecodeRequest& request, DecodedImage& out)
{
    png_structp png = job.png;
    png_infop pngInfo = job.info;
    // Every png_error during the read comes back here, including the one from ReadFromMemory. No
    // destructor runs on the way, so locals that own memory must not be alive across libpng calls.
    if (setjmp(png_jmpbuf(png)))
        return codecBadDataErr;
    png_set_read_fn(png, &job.source, ReadFromMemory);
    // At most 1048576 pixels a side, and below that 64 MiB for a single chunk's memory; both have
    // to be set before png_read_info parses anything.
    png_set_user_limits(png, 1u << 20, 1u << 20);
    png_set_chunk_malloc_max(png, 64u << 20);
    png_read_info(png, pngInfo);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, pngInfo, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    ImageInfo& info = out.info;
    info.format = ImageFormat::kPNG;
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    const bool tRNS = png_get_valid(png, pngInfo, PNG_INFO_tRNS) != 0;
    info.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || tRNS;
    // Palette files carry the colour bit as well, so they count as RGB even if their entries are
    // all grey.
    info.model = (colorType & PNG_COLOR_MASK_COLOR) ? ImageColorModel::kRGB : ImageColorModel::kGray;
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    // 2835 pixels per metre becomes 72.009 dpi. With an unknown unit the chunk gives only an
    // aspect ratio, and the resolution is left as it was.
    if (png_get_pHYs(png, pngInfo, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX > 0 && resY > 0) {
        info.xDpi = resX * 0.0254;
        info.yDpi = resY * 0.0254;
    }
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    // The profile belongs to libpng's info structure and goes away with it, so it is copied.
    if (png_get_iCCP(png, pngInfo, &name, &compression, &profile, &profileLength) && profile)
        info.iccProfile.assign(profile, profile + profileLength);
    if (std::size_t(width) * std::size_t(height) > kImagePixelBudget)
        return memFullErr;
    if (request.maxWidth > 0 && (info.width > request.maxWidth || info.height > request.maxHeight))
        return codecBadDataErr;
    if (request.headerOnly)
        return noErr;

    // Together these bring every colour type and depth to 8-bit RGB, with alpha where the file has
    // it; the alpha steps below then make it four bytes a pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // A host word 0xAARRGGBB starts with its alpha byte in memory only on a big-endian machine;
    // little-endian needs B, G, R, A.
    const bool argbBytes = request.order == PixelOrder::kMemoryARGB || !kHostIsLittleEndian;
    if (argbBytes) {
        // The swap moves the alpha of files that have one to the front; add_alpha puts an opaque
        // 0xFF there for files that have none.
        png_set_swap_alpha(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_BEFORE);
    } else {
        png_set_bgr(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Applies the transforms to the info structure, so that png_get_rowbytes describes the
    // converted rows.
    png_read_update_info(png, pngInfo);
    // The row pointers below are exactly width * 4 bytes apart; a longer row would overwrite its
    // neighbour.
    if (png_get_rowbytes(png, pngInfo) != std::size_t(width) * 4)
        return codecBadDataErr;
    out.pixels.resize(std::size_t(width) * height);
    job.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        job.rows[y] = reinterpret_cast<png_bytep>(out.pixels.data() + std::size_t(y) * width);
    png_read_image(png, job.rows.data());
    // Reads on to the end chunk, so a file cut off after its last row is refused as well.
    png_read_end(png, nullptr);
    out.width = info.width;
    out.height = info.height;
    return noErr;
}

} // namespace

OSErr DecodePNG(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    if (!data || size == 0)
        return codecBadDataErr;
    auto job = std::make_unique<PNGJob>();
    job->source = PNGSource { data, size, 0 };
    job->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPNGError, OnPNGWarning);
    if (!job->png)
        return memFullErr;
    job->info = png_create_info_struct(job->png);
    // Stands if the info structure could not be created and Decode is never called.
    OSErr err = memFullErr;
    if (job->info) {
        try {
            err = Decode(*job, request, out);
        } catch (const std::bad_alloc&) {
            err = memFullErr;
        }
    }
    // Runs on every path once the read structure exists, after a jump or an exception too.
    png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr, nullptr);
    if (err != noErr)
        out.pixels.clear();
    return err;
}

// ---- Writing ------------------------------------------------------------------------

namespace {

// A failed write becomes a png_error, which jumps to Encode's setjmp; the cause stays in the
// EncoderOutput, where Encode picks it up.
void WriteToOutput(png_structp png, png_bytep data, png_size_t length)
{
    if (!static_cast<EncoderOutput*>(png_get_io_ptr(png))->Write(data, length))
        png_error(png, "write failed");
}

// Deliberately empty: with no function given, libpng would use its default, which treats the io
// pointer as a FILE*. Encode flushes once at the end.
void FlushOutput(png_structp) { }

struct PNGWriteJob {
    png_structp png { nullptr };
    png_infop info { nullptr };
};

OSErr Encode(PNGWriteJob& job, const EncodeSource& source, const EncodeRequest& request, EncoderOutput& output)
{
    png_structp png = job.png;
    if (setjmp(png_jmpbuf(png)))
        return output.Failed() ? output.Error() : OSErr(paramErr);
    png_set_write_fn(png, &output, WriteToOutput, FlushOutput);
    png_set_IHDR(png, job.info, png_uint_32(source.width), png_uint_32(source.height), 8,
        request.withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // FixedDpi's result is divided as a 16.16 number. 72 dpi is 2834.6 pixels per metre and is
    // stored as 2835.
    const double xDpi = FixedDpi(request.xDpi) / 65536.0, yDpi = FixedDpi(request.yDpi) / 65536.0;
    png_set_pHYs(png, job.info, png_uint_32(std::lround(xDpi / 0.0254)), png_uint_32(std::lround(yDpi / 0.0254)),
        PNG_RESOLUTION_METER);
    // The header chunks go out before the transforms below are set. Those describe the incoming
    // rows: alpha is moved from first to last place, or the leading byte of each pixel is dropped
    // for RGB.
    png_write_info(png, job.info);
    // The rows are a world's A, R, G, B bytes.
    if (request.withAlpha)
        png_set_swap_alpha(png);
    else
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    for (int y = 0; y < source.height; ++y)
        png_write_row(png, const_cast<png_bytep>(source.base + std::size_t(y) * source.rowBytes));
    png_write_end(png, nullptr);
    return output.Flush() ? OSErr(noErr) : output.Error();
}

} // namespace

// The job can be a local here because the setjmp is in Encode: a jump ends there and never skips
// this frame, so the structures are still destroyed.
OSErr EncodePNG(const EncodeSource& source, const EncodeRequest& request, EncoderOutput& output)
{
    PNGWriteJob job;
    job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPNGError, OnPNGWarning);
    if (!job.png)
        return memFullErr;
    job.info = png_create_info_struct(job.png);
    const OSErr err = job.info ? Encode(job, source, request, output) : OSErr(memFullErr);
    png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
    return err;
}
