// The codec registry: format detection, dispatch, the CMYK conversion and
// halving shared by the decoders, and pictures through the graphics layer.

#include "imageio/ImageCodecs.h"

#include "base/MacErrors.h"
#include "graphics/Pictures.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {

// The length is passed in because several marks contain NUL bytes, where strlen would stop short.
bool StartsWith(const UInt8* data, std::size_t size, const char* magic, std::size_t length, std::size_t at = 0)
{
    return size >= at + length && std::memcmp(data + at, magic, length) == 0;
}

// A TIFF-shaped file that is a camera's raw file: Canon's CR2 mark, a DNG
// version tag, or a raw camera maker in IFD 0. Everything else is a plain
// TIFF for libtiff.
bool IsTIFFShapedRaw(const UInt8* data, std::size_t size)
{
    // Covers the fixed reads of bytes 0 to 9 and keeps `size - 2` below from wrapping.
    if (size < 16)
        return false;
    if (data[8] == 'C' && data[9] == 'R')
        return true; // CR2
    const bool little = data[0] == 'I';
    auto u16 = [&](std::size_t at) -> UInt32 {
        return little ? UInt32(data[at]) | UInt32(data[at + 1]) << 8 : UInt32(data[at]) << 8 | data[at + 1];
    };
    auto u32 = [&](std::size_t at) -> UInt32 {
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    const std::size_t ifd = u32(4);
    // The directory must lie behind the 8-byte header and leave room for its two-byte entry count.
    if (ifd < 8 || ifd > size - 2)
        return false;
    const std::size_t count = u16(ifd);
    // Each entry takes 12 bytes. With 100 bytes and the directory at 8, (100 - 8 - 2) / 12 allows
    // 7 entries. Dividing the room, rather than multiplying the count, cannot overflow, and it
    // keeps every entry read in the loop inside the buffer.
    if (count > (size - ifd - 2) / 12)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        const UInt32 tag = u16(entry);
        if (tag == 0xC612)
            return true; // DNGVersion
        if (tag != 0x010F || u16(entry + 2) != 2)
            continue; // Make, ASCII
        const std::size_t length = u32(entry + 4);
        // TIFF keeps a value of up to four bytes in the entry itself; a longer one lies at the
        // offset stored there.
        const std::size_t at = length <= 4 ? entry + 8 : u32(entry + 8);
        // Compared by subtraction, since `at + length` could wrap where size_t has 32 bits.
        if (length == 0 || at > size || length > size - at)
            return false;
        const std::string make(reinterpret_cast<const char*>(data + at), std::min<std::size_t>(length, 32));
        for (const char* maker : { "NIKON", "Canon", "KODAK", "Kodak", "EASTMAN KODAK" }) {
            // rfind from position 0 tests the prefix only, so a longer maker string that begins
            // with one of these names matches too.
            if (make.rfind(maker, 0) == 0)
                return true;
        }
        return false;
    }
    return false;
}

// Atomic, so that a hook can be installed while another thread decodes; null means that none is
// installed.
std::atomic<CMYKToRGBConverter> gCMYKConverter { nullptr };
std::atomic<ImageScaler> gScaler { nullptr };

OSErr ReadPICTInfo(const UInt8* data, std::size_t size, ImageInfo& info)
{
    PicHandle picture = nullptr;
    const OSErr err = NewPictureFromFileData(data, size, &picture);
    if (err != noErr)
        return err;
    PictInfo pict {};
    const OSErr infoErr = GetPictInfo(picture, &pict, 0, 0, 0, 0);
    // The picture is released before the status is looked at, so neither path leaks it.
    KillPicture(picture);
    if (infoErr != noErr)
        return infoErr;
    info.format = ImageFormat::kPICT;
    info.width = pict.sourceRect.right - pict.sourceRect.left;
    info.height = pict.sourceRect.bottom - pict.sourceRect.top;
    info.model = ImageColorModel::kRGB;
    // The resolutions are 16.16 fixed-point numbers: 0x00480000 / 65536.0 is 72.
    info.xDpi = pict.hRes / 65536.0;
    info.yDpi = pict.vRes / 65536.0;
    if (info.width <= 0 || info.height <= 0)
        return pictureDataErr;
    // Both sides are known to be positive here, so the casts to size_t keep their values.
    if (std::size_t(info.width) * std::size_t(info.height) > kImagePixelBudget)
        return memFullErr;
    return noErr;
}

OSErr DecodePICT(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    // The header pass comes first even for a full decode: it fills `out.info` and applies the
    // pixel budget before DecodePicture produces any pixels. The price is that the data are parsed
    // twice.
    OSErr err = ReadPICTInfo(data, size, out.info);
    if (err != noErr || request.headerOnly)
        return err;
    PicHandle picture = nullptr;
    err = NewPictureFromFileData(data, size, &picture);
    if (err != noErr)
        return err;
    std::vector<UInt32> argb;
    err = DecodePicture(picture, argb, out.width, out.height);
    KillPicture(picture);
    if (err != noErr)
        return err;
    // Copied rather than moved: PixelBuffer has its own allocator and is a different vector type.
    out.pixels.assign(argb.begin(), argb.end());
    // Painted pixels come opaque; what the picture leaves alone is white.
    for (UInt32& px : out.pixels) {
        // The alpha is bits 24-31 only while the pixel is a host word, so it is set before the
        // swap to big-endian.
        px |= 0xFF000000u;
        if (request.order == PixelOrder::kMemoryARGB)
            px = HostToBig(px);
    }
    return noErr;
}

} // namespace

ImageFormat DetectImageFormat(const UInt8* data, std::size_t size)
{
    if (!data)
        return ImageFormat::kUnknown;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageFormat::kJPEG;
    if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8))
        return ImageFormat::kPNG;
    if (StartsWith(data, size, "8BPS\0\x01", 6))
        return ImageFormat::kPSD;
    if (StartsWith(data, size, "II\x1A\0\0\0HEAPCCDR", 14))
        return ImageFormat::kCameraRaw; // CRW
    // Both TIFF byte orders share these marks with TIFF-shaped raw files, so the first directory
    // decides between the two.
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4))
        return IsTIFFShapedRaw(data, size) ? ImageFormat::kCameraRaw : ImageFormat::kTIFF;
    PicHandle picture = nullptr;
    // A picture is recognised by letting the graphics layer parse it. Only the answer matters
    // here, so the picture is disposed of at once and DecodePICT parses the data again.
    if (NewPictureFromFileData(data, size, &picture) == noErr) {
        KillPicture(picture);
        return ImageFormat::kPICT;
    }
    if (LooksLikeTGA(data, size))
        return ImageFormat::kTGA;
    return ImageFormat::kUnknown;
}

// Runs the ordinary dispatch in header-only mode. `info` is assigned even on an error, because
// DecodeImage keeps what a header read found, such as the size of an image that is over the
// budget.
OSErr ReadImageInfo(const UInt8* data, std::size_t size, ImageInfo& info)
{
    DecodeRequest request;
    request.headerOnly = true;
    DecodedImage probe;
    const OSErr err = DecodeImage(data, size, request, probe);
    info = probe.info;
    return err;
}

OSErr DecodeImage(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    out = DecodedImage();
    OSErr err = noCodecErr;
    try {
        switch (DetectImageFormat(data, size)) {
        case ImageFormat::kJPEG:
            err = DecodeJPEG(data, size, request, out);
            break;
        case ImageFormat::kPNG:
            err = DecodePNG(data, size, request, out);
            break;
        case ImageFormat::kTIFF:
            err = DecodeTIFF(data, size, request, out);
            break;
        case ImageFormat::kCameraRaw:
            // A preview request has no fallback: without a usable preview the error goes back to
            // the caller. The TIFF retry below also leaves memFullErr alone, since running out of
            // memory or budget does not show that the file is no raw.
            err = request.embeddedPreview ? DecodeCameraRawPreview(data, size, request, out)
                                          : DecodeCameraRaw(data, size, request, out);
            // A TIFF from a camera maker's scanner or software is no raw:
            // libtiff reads what LibRaw does not know.
            if (err != noErr && err != memFullErr && !request.embeddedPreview
                && (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)))
                err = DecodeTIFF(data, size, request, out);
            break;
        case ImageFormat::kPICT:
            err = DecodePICT(data, size, request, out);
            break;
        case ImageFormat::kPSD:
            err = DecodePSD(data, size, request, out);
            break;
        case ImageFormat::kTGA:
            err = DecodeTGA(data, size, request, out);
            break;
        case ImageFormat::kUnknown:
            err = noCodecErr;
            break;
        }
    } catch (const std::bad_alloc&) {
        // An allocation that fails inside a decoder ends here as a status like any other.
        err = memFullErr;
    }
    if (err != noErr) {
        // Saved before the reset, which would wipe it together with the partial pixels.
        const ImageInfo info = out.info;
        out = DecodedImage();
        if (request.headerOnly)
            out.info = info; // a header read keeps what it found
        return err;
    }
    if (request.headerOnly)
        return noErr;
    if (request.subsample == 2 && out.info.format != ImageFormat::kJPEG && !request.embeddedPreview) {
        // Decoders that cannot subsample themselves gave the full size.
        const int halfWidth = std::max(1, out.info.width / 2);
        // Tells a full-size result from one the decoder has already halved, allowing for a side
        // rounded up. For a file 6001 wide, half is 3000: a result of 3001 is left alone, one of
        // 6001 is halved here.
        if (out.width > halfWidth + 1)
            HalveDecodedImage(out);
    }
    return noErr;
}

void SetCMYKToRGBConverter(CMYKToRGBConverter converter)
{
    gCMYKConverter.store(converter);
}

void ConvertCMYKToRGB(const UInt8* cmyk, std::size_t count, const std::vector<UInt8>& embeddedProfile, UInt32* out,
    PixelOrder order)
{
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces it
    // meanwhile.
    if (const CMYKToRGBConverter converter = gCMYKConverter.load()) {
        // A converter that declines must leave the samples untouched when `out` shares their
        // memory, because the formula below then reads them.
        if (converter(cmyk, count, embeddedProfile, out, order))
            return;
    }
    for (std::size_t i = 0; i < count; ++i, cmyk += 4) {
        // Read before the pixel is written: `out` may be the same memory.
        const UInt32 white = 255 - cmyk[3];
        // With C = 51 and K = 55 this is 204 * 200 / 255 = 160. The largest product, 255 * 255,
        // fits easily.
        const UInt32 r = (255 - cmyk[0]) * white / 255;
        const UInt32 g = (255 - cmyk[1]) * white / 255;
        const UInt32 b = (255 - cmyk[2]) * white / 255;
        out[i] = PackPixel(0xFF, r, g, b, order);
    }
}

void HalveDecodedImage(DecodedImage& image)
{
    if (image.width <= 0 || image.height <= 0)
        return;
    const int w = image.width, h = image.height;
    // An odd side loses its last row or column: 5 pixels become 2, made from pixels 0 to 3.
    const int hw = std::max(1, w / 2), hh = std::max(1, h / 2);
    PixelBuffer half(std::size_t(hw) * std::size_t(hh));
    for (int y = 0; y < hh; ++y) {
        // The clamp matters for a side of one pixel: both rows are then row 0, which simply counts
        // twice. The columns below work the same way.
        const UInt32* r0 = image.pixels.data() + std::size_t(std::min(2 * y, h - 1)) * w;
        const UInt32* r1 = image.pixels.data() + std::size_t(std::min(2 * y + 1, h - 1)) * w;
        UInt32* dst = half.data() + std::size_t(y) * hw;
        for (int x = 0; x < hw; ++x) {
            const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            const UInt32 p[4] = { r0[x0], r0[x1], r1[x0], r1[x1] };
            UInt32 result = 0;
            // The same box for every byte, whatever order the pixels are in.
            for (int shift = 0; shift < 32; shift += 8) {
                // Starting at 2 rounds the average to nearest: 10, 11, 11, 11 add up to 45 with
                // it, and 45 / 4 is 11, where 43 / 4 would give 10. Summing each byte on its own
                // keeps carries out of its neighbours.
                UInt32 sum = 2;
                for (UInt32 v : p)
                    sum += (v >> shift) & 0xFF;
                result |= ((sum / 4) & 0xFF) << shift;
            }
            dst[x] = result;
        }
    }
    // Replaced only now, since the row pointers read the old pixels until the last row is done.
    image.pixels = std::move(half);
    image.width = hw;
    image.height = hh;
}

void SetImageScaler(ImageScaler scaler)
{
    gScaler.store(scaler);
}

OSErr ScaleDecodedImage(DecodedImage& image, int width, int height)
{
    if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0)
        return paramErr;
    // Comes before the scaler is looked up, so a request for the present size succeeds even with
    // none installed.
    if (width == image.width && height == image.height)
        return noErr;
    const ImageScaler scaler = gScaler.load();
    if (!scaler)
        return paramErr;
    try {
        // This buffer is not zeroed, so an installed scaler has to write every pixel of it.
        PixelBuffer scaled(std::size_t(width) * std::size_t(height));
        if (!scaler(image.pixels.data(), image.width, image.height, scaled.data(), width, height))
            return memFullErr;
        // The image changes only after the scaler has succeeded; on every error path it keeps its
        // old pixels and size.
        image.pixels = std::move(scaled);
        image.width = width;
        image.height = height;
        return noErr;
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
}
