// Camera raw files through LibRaw (the thread-safe libraw_r): developed at
// full or half size with the camera's white balance into 8-bit RGB, or the
// preview the camera stored. The image is not turned: the camera's
// orientation is reported as its EXIF value, as for the other formats.

#include "imageio/ImageCodecs.h"

#include "base/MacErrors.h"

#include <algorithm>
#include <libraw/libraw.h>
#include <memory>
#include <new>

namespace {

// LibRaw reports data it could not read (a file cut off) and goes on with
// zeros: that counts as a failed decode.
void NoteDataError(void* failed, const char*, const int)
{
    *static_cast<bool*>(failed) = true;
}
// Takes the place of LibRaw's own handler, which prints to stderr. The failure itself still
// arrives through return codes or exceptions.
void IgnoreMemoryError(void*, const char*, const char*) { }

// LibRaw's flip (0, 3, 5, 6) as an EXIF orientation.
int OrientationFromFlip(int flip)
{
    // 3 and 6 mean the same turn in both systems. LibRaw's 5, a quarter turn counter-clockwise, is
    // EXIF 8. Unlisted values count as upright.
    switch (flip) {
    case 3:
        return 3;
    case 5:
        return 8;
    case 6:
        return 6;
    default:
        return 1;
    }
}

// LibRaw allocates these images itself, so they must go back through its own release call and not
// through delete.
struct ProcessedImageDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter>;

// Opens the file and fills the info; the processor is ready to unpack.
OSErr Open(LibRaw& raw, const UInt8* data, std::size_t size, const DecodeRequest& request, ImageInfo& info,
    bool& dataError)
{
    // Set before open_buffer, which already parses data. LibRaw keeps the pointer, so the caller's
    // flag must live through the later unpack call.
    raw.set_dataerror_handler(NoteDataError, &dataError);
    raw.set_memerror_handler(IgnoreMemoryError, nullptr);
    raw.imgdata.params.use_camera_wb = 1;
    raw.imgdata.params.output_bps = 8;
    // Stops LibRaw from turning the image. Without it, a caller applying the reported orientation
    // would turn it twice.
    raw.imgdata.params.user_flip = 0;
    // Only a subsample of exactly 2 is done here; other values develop at full size.
    raw.imgdata.params.half_size = request.subsample == 2 ? 1 : 0;
    // LibRaw reads from this buffer without copying it, so data must stay valid until unpacking is
    // done.
    if (raw.open_buffer(const_cast<UInt8*>(data), size) != LIBRAW_SUCCESS)
        return codecBadDataErr;
    const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
    info.format = ImageFormat::kCameraRaw;
    // Copied before any processing, so the info keeps the full size even when half size is asked.
    info.width = sizes.width;
    info.height = sizes.height;
    info.hasAlpha = false;
    info.model = ImageColorModel::kRGB;
    info.orientation = OrientationFromFlip(sizes.flip);
    if (sizes.width == 0 || sizes.height == 0)
        return codecBadDataErr;
    // Both areas are limited because unpacking works on the whole sensor, borders included, which
    // can be larger than the visible image. The casts keep the products out of int.
    if (std::size_t(sizes.raw_width) * sizes.raw_height > kImagePixelBudget
        || std::size_t(sizes.width) * sizes.height > kImagePixelBudget)
        return memFullErr;
    return noErr;
}

// An 8-bit RGB or grey bitmap of LibRaw into pixels.
OSErr TakeBitmap(const libraw_processed_image_t& image, const DecodeRequest& request, DecodedImage& out)
{
    // Grey is accepted beside RGB, and its one sample is used for all three channels below.
    if (image.type != LIBRAW_IMAGE_BITMAP || image.bits != 8 || (image.colors != 3 && image.colors != 1))
        return codecBadDataErr;
    const std::size_t w = image.width, h = image.height;
    // The buffer must hold every sample the loop reads: 100 x 50 RGB needs 15000 bytes.
    if (w == 0 || h == 0 || std::size_t(image.data_size) < w * h * image.colors)
        return codecBadDataErr;
    out.pixels.resize(w * h);
    const UInt8* src = image.data;
    for (std::size_t i = 0; i < w * h; ++i, src += image.colors) {
        const UInt8 r = src[0];
        const UInt8 g = image.colors == 3 ? src[1] : src[0];
        const UInt8 b = image.colors == 3 ? src[2] : src[0];
        out.pixels[i] = PackPixel(0xFF, r, g, b, request.order);
    }
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    return noErr;
}

OSErr Develop(LibRaw& raw, const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    bool dataError = false;
    OSErr err = Open(raw, data, size, request, out.info, dataError);
    // A header request ends here with the info filled and no pixels, before the costly unpacking.
    if (err != noErr || request.headerOnly)
        return err;
    // The flag is tested after unpack because unpack can succeed on damaged data; processing is
    // then skipped.
    if (raw.unpack() != LIBRAW_SUCCESS || dataError || raw.dcraw_process() != LIBRAW_SUCCESS)
        return codecBadDataErr;
    int status = 0;
    ProcessedImage image(raw.dcraw_make_mem_image(&status));
    if (!image || status != LIBRAW_SUCCESS)
        return status == LIBRAW_UNSUFFICIENT_MEMORY ? OSErr(memFullErr) : OSErr(codecBadDataErr);
    err = TakeBitmap(*image, request, out);
    // A width of 4001 comes back as 2001 and is cut to 2000. The comparison with half plus one
    // leaves the image alone if LibRaw delivered it at full size.
    if (err == noErr && request.subsample == 2 && out.width <= out.info.width / 2 + 1) {
        // LibRaw's half size rounds up: keep the integer-halved size.
        const int hw = std::max(1, out.info.width / 2), hh = std::max(1, out.info.height / 2);
        if (out.width > hw || out.height > hh) {
            PixelBuffer cropped(std::size_t(hw) * hh);
            // Rows are copied one by one because the row length changes: the source steps by
            // out.width, the copy by hw.
            for (int y = 0; y < std::min(hh, out.height); ++y)
                std::copy_n(out.pixels.data() + std::size_t(y) * out.width, std::min(hw, out.width),
                    cropped.data() + std::size_t(y) * hw);
            out.pixels = std::move(cropped);
            out.width = hw;
            out.height = hh;
        }
    }
    return err;
}

OSErr Preview(LibRaw& raw, const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    DecodeRequest openRequest = request;
    // Half size concerns developing only. The caller's own subsample still reaches DecodeJPEG
    // through request.
    openRequest.subsample = 1;
    bool dataError = false;
    OSErr err = Open(raw, data, size, openRequest, out.info, dataError);
    if (err != noErr)
        return err;
    // A zero length means the camera stored no preview, which gives the same error as an
    // unreadable one.
    if (raw.imgdata.thumbnail.tlength == 0 || raw.unpack_thumb() != LIBRAW_SUCCESS || dataError)
        return codecBadDataErr;
    int status = 0;
    ProcessedImage thumb(raw.dcraw_make_mem_thumb(&status));
    if (!thumb || status != LIBRAW_SUCCESS)
        return codecBadDataErr;
    if (thumb->type == LIBRAW_IMAGE_JPEG) {
        // DecodeJPEG fills out.info for the preview's JPEG. The raw file's info is put back, so
        // the preview's size is found only in out.width and out.height.
        const ImageInfo fileInfo = out.info;
        err = DecodeJPEG(thumb->data, thumb->data_size, request, out);
        out.info = fileInfo;
        return err;
    }
    return TakeBitmap(*thumb, request, out);
}

// Runs Develop or Preview on a new processor and keeps exceptions from leaving the codec. Lack of
// memory, also from growing the pixel buffer, becomes memFullErr; any other exception becomes bad
// data.
template <typename Step>
OSErr RunLibRaw(Step step, const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    if (!data || size == 0)
        return codecBadDataErr;
    OSErr err = noErr;
    try {
        // On the heap because a LibRaw object is very large for a stack.
        auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
        err = step(*raw, data, size, request, out);
    } catch (const std::bad_alloc&) {
        err = memFullErr;
    } catch (...) {
        err = codecBadDataErr;
    }
    // A failed step may have left pixels behind. Only they are cleared; the info may stay filled.
    if (err != noErr)
        out.pixels.clear();
    return err;
}

} // namespace

OSErr DecodeCameraRaw(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    return RunLibRaw(Develop, data, size, request, out);
}

OSErr DecodeCameraRawPreview(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    return RunLibRaw(Preview, data, size, request, out);
}
