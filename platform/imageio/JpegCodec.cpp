// JPEG through the libjpeg API of libjpeg-turbo: DCT-scaled decodes, grey
// (expanded to RGB by the library), CMYK and YCCK (Adobe's inverted samples
// turned back into ink amounts), the ICC profile of the APP2 markers and the
// JFIF density. Writing: baseline JPEG of a world's colour (4:2:0, libjpeg's
// quality tables), its resolution in the JFIF density.

#include "imageio/ImageCodecs.h"
#include "imageio/ImageEncoding.h"

#include "base/MacErrors.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>
#include <memory>
#include <new>

namespace {

// Drives libjpeg for one decode or encode at a time and turns its fatal errors into OSErr results.
// Both directions share one pattern: an outer function puts a job on the heap, an inner one
// installs the handlers, calls setjmp and talks to the library, and the outer one then destroys
// the libjpeg object whichever way the inner one ended. The handlers get from cinfo->err back to
// the jump buffer by a cast, so pub has to stay the first member. Compressed output passes through
// a buffer in the write job to the EncoderOutput.
struct JPEGErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return. The jump lands in the setjmp of the Decode or
// Encode that is running, which returns an error code.
[[noreturn]] void OnJPEGError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JPEGErrorManager*>(cinfo->err)->jump, 1);
}

// Keeps libjpeg from printing its messages to stderr.
void OnJPEGMessage(j_common_ptr) { }

// Warnings that mean the data are cut off or damaged: the decode is refused
// rather than handed out half grey. Other warnings (an unknown JFIF
// revision, extra bytes between markers) are harmless.
void OnJPEGWarning(j_common_ptr cinfo, int level)
{
    // libjpeg passes -1 for a warning and 0 or more for trace output.
    if (level >= 0)
        return; // trace messages
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        std::longjmp(reinterpret_cast<JPEGErrorManager*>(cinfo->err)->jump, 1);
    default:
        break;
    }
}

// Everything that must survive a longjmp lives here, owned by the caller.
struct JPEGJob {
    jpeg_decompress_struct cinfo;
    JPEGErrorManager err;
    std::vector<UInt8> row;       // one scan line when it cannot go straight into the pixels
    // Set once jpeg_create_decompress has returned, so that DecodeJPEG destroys only an object
    // that was really set up.
    bool created { false };
};

// The DCT scale n/8: the smallest whose output is not below the minimum.
void ChooseScale(jpeg_decompress_struct& cinfo, const DecodeRequest& request)
{
    cinfo.scale_denom = 8;
    cinfo.scale_num = 8;
    // A request for half size overrides the minimums: 4/8, which Decode then trims to the
    // rounded-down half.
    if (request.subsample == 2) {
        cinfo.scale_num = 4;
        return;
    }
    if (request.minWidth <= 0 && request.minHeight <= 0)
        return;
    // For a 1000 x 800 image and a minimum of 300 x 200, n = 1 gives 125 x 100, n = 2 gives 250 x
    // 200, still too narrow, and n = 3 gives 375 x 300, which is taken. A minimum above the full
    // size ends at 8/8; nothing is enlarged.
    for (unsigned n = 1; n <= 8; ++n) {
        cinfo.scale_num = n;
        jpeg_calc_output_dimensions(&cinfo);
        if (int(cinfo.output_width) >= request.minWidth && int(cinfo.output_height) >= request.minHeight)
            return;
    }
    cinfo.scale_num = 8;
}

OSErr Decode(JPEGJob& job, const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    jpeg_decompress_struct& cinfo = job.cinfo;
    // The error manager has to be in place before jpeg_create_decompress, which can already report
    // an error through it.
    cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = OnJPEGError;
    job.err.pub.output_message = OnJPEGMessage;
    job.err.pub.emit_message = OnJPEGWarning;
    // Each fatal libjpeg error below comes back here. The jump runs no destructors, so whatever
    // owns memory during library calls belongs in job or out, not in a local of this function.
    if (setjmp(job.err.jump))
        return codecBadDataErr;
    jpeg_create_decompress(&cinfo);
    job.created = true;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    // Has to come before jpeg_read_header, which otherwise skips the APP2 markers and leaves
    // jpeg_read_icc_profile nothing to join.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    ImageInfo& info = out.info;
    info.format = ImageFormat::kJPEG;
    info.width = static_cast<int>(cinfo.image_width);
    info.height = static_cast<int>(cinfo.image_height);
    info.hasAlpha = false;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.model = ImageColorModel::kGray;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.model = ImageColorModel::kCMYK;
        break;
    default:
        info.model = ImageColorModel::kRGB;
        break;
    }
    // Unit 1 is dots per inch and unit 2 dots per centimetre: 118 per centimetre becomes 299.72
    // dpi. Unit 0 gives only a pixel aspect ratio, so the resolution in info is left alone.
    if (cinfo.saw_JFIF_marker && cinfo.X_density > 0 && cinfo.Y_density > 0) {
        if (cinfo.density_unit == 1) {
            info.xDpi = cinfo.X_density;
            info.yDpi = cinfo.Y_density;
        } else if (cinfo.density_unit == 2) {
            info.xDpi = cinfo.X_density * 2.54;
            info.yDpi = cinfo.Y_density * 2.54;
        }
    }
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    // The library joins the profile's markers into a malloc'ed block that the caller has to free,
    // hence the copy and the std::free.
    if (jpeg_read_icc_profile(&cinfo, &icc, &iccLength) && icc) {
        info.iccProfile.assign(icc, icc + iccLength);
        std::free(icc);
    }
    // Checked on the full size, before scaling and before the headerOnly return, so an image over
    // the budget is refused even when only its header is asked for.
    if (std::size_t(info.width) * std::size_t(info.height) > kImagePixelBudget)
        return memFullErr;
    // maxWidth switches on both limits; maxHeight alone has no effect.
    if (request.maxWidth > 0 && (info.width > request.maxWidth || info.height > request.maxHeight))
        return codecBadDataErr;
    if (request.headerOnly)
        return noErr;

    const bool cmyk = info.model == ImageColorModel::kCMYK;
    // libjpeg converts YCCK to CMYK but neither of them to RGB, so these files are decoded as CMYK
    // and converted at the end. For the others the byte order follows the request: a host word
    // 0xXXRRGGBB lies in memory as B, G, R, X on a little-endian machine.
    if (cmyk)
        cinfo.out_color_space = JCS_CMYK;
    else if (request.order == PixelOrder::kMemoryARGB)
        cinfo.out_color_space = JCS_EXT_XRGB;
    else
        cinfo.out_color_space = kHostIsLittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    ChooseScale(cinfo, request);
    jpeg_start_decompress(&cinfo);
    const std::size_t decodedWidth = cinfo.output_width;
    std::size_t w = decodedWidth;
    std::size_t h = cinfo.output_height;
    if (request.subsample == 2) {
        // The integer-halved size: DCT halving rounds up.
        w = std::max<std::size_t>(1, std::size_t(info.width) / 2);
        // A 5 x 5 image decodes to 3 x 3 at 4/8 but is returned as 2 x 2. The max keeps a side of
        // one pixel from becoming 0.
        h = std::max<std::size_t>(1, std::size_t(info.height) / 2);
    }
    if (w == 0 || h == 0 || w > decodedWidth || h > cinfo.output_height)
        return codecBadDataErr;
    out.pixels.resize(w * h);
    // Scan lines go straight into the pixels (CMYK samples take four bytes
    // as well, and are converted once the image is whole).
    const bool direct = w == decodedWidth;
    // When the decoded line is wider than the result, reading it straight into the pixels would
    // run into the next row, and past the end on the last one.
    if (!direct)
        job.row.resize(decodedWidth * 4);
    // Stops at h, which can be one line short of the decoded height when an odd height was halved.
    while (cinfo.output_scanline < h) {
        UInt32* dst = out.pixels.data() + std::size_t(cinfo.output_scanline) * w;
        JSAMPROW row = direct ? reinterpret_cast<JSAMPROW>(dst) : job.row.data();
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            return codecBadDataErr;
        if (!direct)
            std::memcpy(dst, job.row.data(), w * 4);
    }
    // jpeg_finish_decompress raises an error if scan lines are left unread, so a shortened read is
    // ended with abort instead.
    if (cinfo.output_scanline < cinfo.output_height)
        jpeg_abort_decompress(&cinfo);
    else
        jpeg_finish_decompress(&cinfo);
    if (cmyk) {
        auto* samples = reinterpret_cast<UInt8*>(out.pixels.data());
        // Adobe writes CMYK inverted (0 = full ink).
        if (cinfo.saw_Adobe_marker) {
            for (std::size_t i = 0; i < w * h * 4; ++i)
                samples[i] = static_cast<UInt8>(255 - samples[i]);
        }
        // Source and destination are the same memory, four ink bytes being replaced by one pixel
        // word, so the conversion has to work in place.
        ConvertCMYKToRGB(samples, w * h, info.iccProfile, out.pixels.data(), request.order);
    }
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    return noErr;
}

} // namespace

// Owns the job across Decode, so the libjpeg object is destroyed after success, a jump or a
// bad_alloc alike. On failure the pixels are emptied, but out.info may keep what the header gave.
OSErr DecodeJPEG(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    if (!data || size == 0)
        return codecBadDataErr;
    auto job = std::make_unique<JPEGJob>();
    OSErr err = noErr;
    try {
        err = Decode(*job, data, size, request, out);
    } catch (const std::bad_alloc&) {
        err = memFullErr;
    }
    if (job->created)
        jpeg_destroy_decompress(&job->cinfo);
    if (err != noErr)
        out.pixels.clear();
    return err;
}

// ---- Writing ------------------------------------------------------------------------

namespace {

struct JPEGWriteJob {
    jpeg_compress_struct cinfo;
    JPEGErrorManager err;
    jpeg_destination_mgr destination;
    EncoderOutput* output { nullptr };
    std::vector<JOCTET> buffer;
    bool created { false };
};

// client_data is set by Encode before compression starts; the three destination callbacks depend
// on it.
JPEGWriteJob* JobOf(j_compress_ptr cinfo)
{
    return static_cast<JPEGWriteJob*>(cinfo->client_data);
}

void InitDestination(j_compress_ptr cinfo)
{
    JPEGWriteJob* job = JobOf(cinfo);
    job->destination.next_output_byte = job->buffer.data();
    job->destination.free_in_buffer = job->buffer.size();
}

// libjpeg calls this when the buffer is full, and the whole buffer has to be written whatever
// free_in_buffer says at that moment. Both fields are then reset for the next fill.
boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    JPEGWriteJob* job = JobOf(cinfo);
    if (!job->output->Write(job->buffer.data(), job->buffer.size()))
        std::longjmp(job->err.jump, 1);
    job->destination.next_output_byte = job->buffer.data();
    job->destination.free_in_buffer = job->buffer.size();
    return TRUE;
}

// Called from jpeg_finish_compress to write the last, partly filled buffer: with 65000 of 65536
// bytes free, 536 are written.
void TermDestination(j_compress_ptr cinfo)
{
    JPEGWriteJob* job = JobOf(cinfo);
    const std::size_t used = job->buffer.size() - job->destination.free_in_buffer;
    if (!job->output->Write(job->buffer.data(), used))
        std::longjmp(job->err.jump, 1);
}

OSErr Encode(JPEGWriteJob& job, const EncodeSource& source, const EncodeRequest& request)
{
    jpeg_compress_struct& cinfo = job.cinfo;
    cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = OnJPEGError;
    job.err.pub.output_message = OnJPEGMessage;
    // Reached from a libjpeg error or from a failed write in the callbacks. The output's own error
    // is preferred; without one, libjpeg has refused the parameters.
    if (setjmp(job.err.jump))
        return job.output->Failed() ? job.output->Error() : OSErr(paramErr);
    jpeg_create_compress(&cinfo);
    job.created = true;
    cinfo.client_data = &job;
    job.destination.init_destination = InitDestination;
    job.destination.empty_output_buffer = EmptyOutputBuffer;
    job.destination.term_destination = TermDestination;
    cinfo.dest = &job.destination;
    cinfo.image_width = static_cast<JDIMENSION>(source.width);
    cinfo.image_height = static_cast<JDIMENSION>(source.height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_XRGB; // a world's bytes; alpha is not written
    // Needs in_color_space to be set already, and resets quality and density, so those are set
    // after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(request.jpegQuality, 1, 100), TRUE);
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1; // dots per inch
    // The JFIF field has 16 bits. A resolution of 0 or less becomes 72, 299.72 is rounded to 300,
    // and 0.3 rounds to 0 and is raised to 1.
    cinfo.X_density = static_cast<UINT16>(std::clamp<long>(std::lround(request.xDpi > 0 ? request.xDpi : 72), 1, 65535));
    cinfo.Y_density = static_cast<UINT16>(std::clamp<long>(std::lround(request.yDpi > 0 ? request.yDpi : 72), 1, 65535));
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which drives the loop. The const_cast only
        // satisfies the API; the row is read, not changed.
        JSAMPROW row = const_cast<JSAMPROW>(source.base + std::size_t(cinfo.next_scanline) * source.rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return job.output->Flush() ? OSErr(noErr) : job.output->Error();
}

} // namespace

OSErr EncodeJPEG(const EncodeSource& source, const EncodeRequest& request, EncoderOutput& output)
{
    // A side of 0 passes this test but is refused by jpeg_start_compress and also ends as
    // paramErr.
    if (source.width > JPEG_MAX_DIMENSION || source.height > JPEG_MAX_DIMENSION)
        return paramErr;
    auto job = std::make_unique<JPEGWriteJob>();
    job->output = &output;
    // Sized before Encode, because InitDestination hands libjpeg pointers into it; it must not be
    // resized while compressing.
    job->buffer.resize(std::size_t(1) << 16);
    const OSErr err = Encode(*job, source, request);
    if (job->created)
        jpeg_destroy_compress(&job->cinfo);
    return err;
}
