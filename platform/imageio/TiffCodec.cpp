// TIFF through libtiff, from memory: image 0 only, its resolution and ICC
// profile. 8-bit contiguous CMYK goes through the CMYK conversion; every
// other layout (grey, palette, RGB, 16 bits, alpha, YCbCr, tiles) through
// libtiff's RGBA reader. Writing: 8-bit RGB, uncompressed strips, the
// resolution in inches.

#include "imageio/ImageCodecs.h"
#include "imageio/ImageEncoding.h"

#include "base/MacErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

namespace {

// The callbacks below share this cursor over borrowed bytes, which must outlive the TIFF handle. A
// seek may leave pos beyond size; ReadProc copes with that.
struct TIFFSource {
    const UInt8* data;
    std::size_t size;
    toff_t pos;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t length)
{
    auto* source = static_cast<TIFFSource*>(handle);
    // Testing pos first keeps the subtraction below from wrapping. At or past the end the read
    // yields 0 bytes; with size 100 and pos 90, a request for 20 gets 10.
    if (length < 0 || source->pos >= source->size)
        return 0;
    const std::size_t n = std::min<std::size_t>(std::size_t(length), source->size - std::size_t(source->pos));
    std::memcpy(buffer, source->data + source->pos, n);
    source->pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t)
{
    // The handle is opened with "r", so a write is refused outright.
    return -1;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<TIFFSource*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = source->pos;
    else if (whence == SEEK_END)
        base = source->size;
    const toff_t target = base + offset;
    // toff_t is unsigned, so a sum smaller than its base has wrapped. The seek is then refused and
    // the cursor stays where it was.
    if (target < base && offset > 0)
        return toff_t(-1);
    source->pos = target;
    return target;
}

int CloseProc(thandle_t)
{
    // Nothing is released here, for either user: the decoder's bytes belong to its caller, and the
    // encoder's descriptor stays open for its EncoderOutput.
    return 0;
}

toff_t SizeProc(thandle_t handle)
{
    return static_cast<TIFFSource*>(handle)->size;
}

int MapProc(thandle_t handle, void** base, toff_t* size)
{
    // Offers the whole buffer as a ready mapping, so libtiff can read it in place instead of
    // copying through ReadProc. The const_cast only satisfies the callback's signature.
    auto* source = static_cast<TIFFSource*>(handle);
    *base = const_cast<UInt8*>(source->data);
    *size = source->size;
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t) { }

int Quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1; // handled: nothing is printed
}

// As the deleter of a unique_ptr, this closes the handle on every early return and when an
// allocation throws.
struct TIFFCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// Fills out.info before the size checks, so even a refused image can leave its header data there.
// An error may also leave half-filled pixels, and std::bad_alloc passes through; DecodeTIFF deals
// with both.
OSErr Decode(TIFF* tif, const DecodeRequest& request, DecodedImage& out)
{
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1, photometric = PHOTOMETRIC_RGB, planar = PLANARCONFIG_CONTIG, unit = RESUNIT_INCH;
    uint16_t inkSet = INKSET_CMYK;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
        return codecBadDataErr;
    // The Defaulted getter supplies the TIFF default when a tag is absent. Width and height have
    // none, which is why their absence above is an error.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
    // The photometric tag has no default either, so it is inferred: three or more samples count as
    // RGB, fewer as grey.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);

    ImageInfo& info = out.info;
    info.format = ImageFormat::kTIFF;
    // A width such as 0xFFFFFFFF would turn negative as an int, so it is capped at the largest
    // positive value.
    info.width = static_cast<int>(std::min<uint32_t>(width, 0x7FFFFFFF));
    info.height = static_cast<int>(std::min<uint32_t>(height, 0x7FFFFFFF));
    // Only the first extra sample decides; one of unspecified type does not count as alpha.
    info.hasAlpha = extraCount > 0 && extraTypes
        && (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
    // Separated images with another ink set or fewer than four samples end up as kRGB and so take
    // the RGBA reader below.
    if (photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && samples >= 4)
        info.model = ImageColorModel::kCMYK;
    else if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE)
        info.model = ImageColorModel::kGray;
    else
        info.model = ImageColorModel::kRGB;
    float xRes = 0, yRes = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Both resolutions must be present and positive and the unit must be a real one; otherwise the
    // dpi fields keep the values they came with.
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xRes) && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yRes) && xRes > 0
        && yRes > 0 && unit != RESUNIT_NONE) {
        // Converts dots per centimetre to dots per inch: 100 per centimetre becomes 254 dpi.
        const double factor = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        info.xDpi = xRes * factor;
        info.yDpi = yRes * factor;
    }
    uint32_t iccLength = 0;
    void* icc = nullptr;
    // The profile memory belongs to libtiff and goes away with the handle, hence the copy.
    if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength > 0) {
        const auto* bytes = static_cast<const UInt8*>(icc);
        info.iccProfile.assign(bytes, bytes + iccLength);
    }
    if (width == 0 || height == 0)
        return codecBadDataErr;
    // Checked before any buffer is sized from the header, and for header-only requests too.
    if (std::size_t(width) * std::size_t(height) > kImagePixelBudget)
        return memFullErr;
    // A maxWidth of 0 switches off both limits, even if maxHeight is set.
    if (request.maxWidth > 0 && (info.width > request.maxWidth || info.height > request.maxHeight))
        return codecBadDataErr;
    if (request.headerOnly)
        return noErr;

    const std::size_t count = std::size_t(width) * height;
    if (info.model == ImageColorModel::kCMYK && bits == 8 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif)) {
        const tmsize_t lineSize = TIFFScanlineSize(tif);
        // The copy loop reads width * samples bytes from each line: 100 pixels of 5 samples need
        // 500. A shorter scanline would let it run past the buffer.
        if (lineSize < tmsize_t(std::size_t(width) * samples))
            return codecBadDataErr;
        std::vector<UInt8> line(static_cast<std::size_t>(lineSize));
        const std::size_t samplesPerPixel = samples;
        out.pixels.resize(count);
        // Four ink bytes take the same room as one output pixel, so the pixel buffer first holds
        // the inks. ConvertCMYKToRGB then gets the same memory as input and output and has to work
        // in place.
        auto* inks = reinterpret_cast<UInt8*>(out.pixels.data());
        // Rows are read in ascending order because libtiff cannot jump freely within a compressed
        // strip.
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif, line.data(), y, 0) < 0)
                return codecBadDataErr;
            // Steps by all samples but copies four, which drops any extra channel: with 5 samples,
            // pixel 2 starts at byte 10.
            for (uint32_t x = 0; x < width; ++x)
                std::memcpy(inks + (std::size_t(y) * width + x) * 4, &line[std::size_t(x) * samplesPerPixel], 4);
        }
        ConvertCMYKToRGB(inks, count, info.iccProfile, out.pixels.data(), request.order);
    } else {
        // libtiff expects room for 1024 characters here; the text itself is not used.
        char message[1024] = {};
        if (!TIFFRGBAImageOK(tif, message))
            return codecBadDataErr;
        out.pixels.resize(count);
        // The orientation argument puts the top row first, where the plain RGBA call would start
        // at the bottom. The final 0 lets libtiff carry on past damaged data instead of stopping.
        if (!TIFFReadRGBAImageOriented(tif, width, height, out.pixels.data(), ORIENTATION_TOPLEFT, 0))
            return codecBadDataErr;
        // libtiff gives R, G, B, A in memory order.
        for (UInt32& px : out.pixels) {
            const UInt32 v = px; // packed words: red in bits 0-7
            // For v = 0xFF332211 the getters give alpha 0xFF, red 0x11, green 0x22 and blue 0x33.
            px = PackPixel(TIFFGetA(v), TIFFGetR(v), TIFFGetG(v), TIFFGetB(v), request.order);
        }
        // Without a real alpha channel every pixel is forced opaque; the mask carries only the
        // alpha bits, placed as the requested order wants them.
        if (!info.hasAlpha) {
            const UInt32 opaque = PackPixel(0xFF, 0, 0, 0, request.order);
            for (UInt32& px : out.pixels)
                px |= opaque;
        }
    }
    // Set last, so header-only and failed decodes leave these two untouched.
    out.width = info.width;
    out.height = info.height;
    return noErr;
}

} // namespace

OSErr DecodeTIFF(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    // Eight bytes is the length of a classic TIFF header.
    if (!data || size < 8)
        return codecBadDataErr;
    // Declared before the handle, so that it is destroyed after it: closing may still use the
    // callbacks.
    TIFFSource source { data, size, 0 };
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return memFullErr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    // Caps any single libtiff allocation at four bytes per pixel of the budget, so a damaged tag
    // cannot ask for more.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kImagePixelBudget) * 4);
    std::unique_ptr<TIFF, TIFFCloser> tif(TIFFClientOpenExt("memory", "r", &source, ReadProc, WriteProc, SeekProc,
        CloseProc, SizeProc, MapProc, UnmapProc, options));
    TIFFOpenOptionsFree(options);
    if (!tif)
        return codecBadDataErr;
    OSErr err = noErr;
    try {
        err = Decode(tif.get(), request, out);
    } catch (const std::bad_alloc&) {
        err = memFullErr;
    }
    // Drops partly decoded pixels but keeps out.info.
    if (err != noErr)
        out.pixels.clear();
    return err;
}

// ---- Writing ------------------------------------------------------------------------

namespace {

// libtiff writes, seeks back and reads its own directory: it works on the
// descriptor itself. The first failure is kept in the output.
tmsize_t FdRead(thandle_t handle, void* buffer, tmsize_t length)
{
    auto* output = static_cast<EncoderOutput*>(handle);
    const ssize_t n = ::read(output->fd(), buffer, static_cast<std::size_t>(length));
    // A failed read shows up as zero bytes, which libtiff sees as a short read.
    return n < 0 ? 0 : static_cast<tmsize_t>(n);
}

tmsize_t FdWrite(thandle_t handle, void* buffer, tmsize_t length)
{
    auto* output = static_cast<EncoderOutput*>(handle);
    const auto* p = static_cast<const UInt8*>(buffer);
    std::size_t left = static_cast<std::size_t>(length);
    // write() may take only part of the data or be interrupted by a signal, so it is repeated
    // until nothing is left.
    while (left > 0) {
        const ssize_t n = ::write(output->fd(), p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Keeps the errno, so that EncodeTIFF can return the real cause instead of a plain
            // ioErr.
            output->SetFailed(errno);
            return -1;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return length;
}

toff_t FdSeek(thandle_t handle, toff_t offset, int whence)
{
    const off_t at = ::lseek(static_cast<EncoderOutput*>(handle)->fd(), static_cast<off_t>(offset), whence);
    return at < 0 ? toff_t(-1) : toff_t(at);
}

toff_t FdSize(thandle_t handle)
{
    struct stat st {};
    return ::fstat(static_cast<EncoderOutput*>(handle)->fd(), &st) == 0 ? toff_t(st.st_size) : 0;
}

int NoMap(thandle_t, void**, toff_t*)
{
    // Zero tells libtiff there is no mapping, so its reads go through FdRead.
    return 0;
}

} // namespace

OSErr EncodeTIFF(const EncodeSource& source, const EncodeRequest& request, EncoderOutput& output)
{
    // libtiff writes straight to the descriptor, so whatever the output still buffers must go out
    // first.
    if (!output.Flush())
        return output.Error();
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return memFullErr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    std::unique_ptr<TIFF, TIFFCloser> tif(TIFFClientOpenExt("output", "w", &output, FdRead, FdWrite, FdSeek,
        CloseProc, FdSize, NoMap, UnmapProc, options));
    TIFFOpenOptionsFree(options);
    if (!tif)
        return output.Failed() ? output.Error() : OSErr(memFullErr);
    const uint32_t width = uint32_t(source.width), height = uint32_t(source.height);
    const std::size_t rowBytes = std::size_t(width) * 3;
    // Aims at strips of 256 KiB with at least one row: width 1000 gives 262144 / 3000 = 87 rows,
    // width 100000 gives 0, raised to 1. Width and height must be at least 1 for the division and
    // the clamp.
    const uint32_t rowsPerStrip = uint32_t(std::clamp<std::size_t>((std::size_t(1) << 18) / rowBytes, 1, height));
    TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Only the value 5 selects LZW; anything else is written uncompressed.
    TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, request.tiffCompression == 5 ? COMPRESSION_LZW : COMPRESSION_NONE);
    TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // FixedDpi counts in 1/65536 units: 4718592 becomes 72.0.
    TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, float(FixedDpi(request.xDpi) / 65536.0));
    TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, float(FixedDpi(request.yDpi) / 65536.0));
    std::vector<UInt8> strip(rowBytes * rowsPerStrip);
    for (uint32_t first = 0, strips = 0; first < height; first += rowsPerStrip, ++strips) {
        // The last strip may be shorter: height 200 with 87 rows per strip gives 87, 87 and 26.
        const uint32_t rows = std::min(rowsPerStrip, height - first);
        for (uint32_t r = 0; r < rows; ++r) {
            const UInt8* src = source.base + std::size_t(first + r) * source.rowBytes;
            UInt8* dst = strip.data() + std::size_t(r) * rowBytes;
            for (uint32_t x = 0; x < width; ++x) {
                // Source pixels are four bytes with red, green and blue at offsets 1 to 3; byte 0
                // is left out.
                dst[x * 3] = src[x * 4 + 1];
                dst[x * 3 + 1] = src[x * 4 + 2];
                dst[x * 3 + 2] = src[x * 4 + 3];
            }
        }
        if (TIFFWriteEncodedStrip(tif.get(), strips, strip.data(), tmsize_t(rowBytes * rows)) < 0)
            return output.Failed() ? output.Error() : OSErr(ioErr);
    }
    // Flushed explicitly because TIFFClose returns nothing, so a failure there shows only through
    // output.Failed(), which is asked once more after the close.
    if (!TIFFFlush(tif.get()) || output.Failed())
        return output.Failed() ? output.Error() : OSErr(ioErr);
    tif.reset(); // flushes what libtiff still holds
    return output.Failed() ? output.Error() : OSErr(noErr);
}
