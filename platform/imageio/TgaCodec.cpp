// TARGA files, our own code both ways.
//
// Reading: true-colour (type 2) and grey (type 3) images, raw or
// run-length encoded (types 10 and 11), 15-, 16-, 24- and 32-bit colour and
// 8-bit grey (16 bits: grey and alpha), stored from the bottom row up or
// from the top down, left to right or right to left. Alpha is read where the
// descriptor counts alpha bits. Every length is checked before a read; run
// packets may cross rows but never the end of the image.
//
// Writing: 24-bit type 2, bottom row first, with the TARGA 2.0 footer.

#include "imageio/ImageCodecs.h"
#include "imageio/ImageEncoding.h"

#include "base/MacErrors.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads and writes TARGA images held as 32-bit pixels. ReadHeader does the strict checking that
// both detection and decoding rest on, since the format has no signature at its start.
// LooksLikeTGA then wants the footer or a plausible file size, while Decode expands raw or
// run-length pixels in stored order through ToHostWord and afterwards corrects rows, columns and
// byte order. The encoder writes plain 24-bit files that the same reader accepts.
constexpr std::size_t kHeaderSize = 18;
constexpr char kFooterSignature[] = "TRUEVISION-XFILE."; // followed by its NUL
// Two 4-byte offsets, then the 17 signature characters and their NUL: 8 + 18 = 26.
constexpr std::size_t kFooterSize = 26;

// Little-endian on any host: the bytes 80 02 (hex) give 640. Two bytes must be readable.
UInt16 Get16(const UInt8* p)
{
    return UInt16(p[0] | p[1] << 8);
}

struct Header {
    int type { 0 };
    int width { 0 };
    int height { 0 };
    int depth { 0 };
    int alphaBits { 0 };
    bool topDown { false };
    bool rightToLeft { false };
    // Offset of the first pixel byte from the start of the file; below the file's size once
    // ReadHeader succeeds.
    std::size_t pixelData { 0 };
};

bool HasFooter(const UInt8* data, std::size_t size)
{
    // The size is tested first, so the subtraction cannot wrap and the footer cannot overlap the
    // header. The 8 skips the two offsets.
    return size >= kHeaderSize + kFooterSize
        && std::memcmp(data + size - kFooterSize + 8, kFooterSignature, sizeof kFooterSignature) == 0;
}

// The header's own consistency, without the pixel data.
OSErr ReadHeader(const UInt8* data, std::size_t size, Header& header)
{
    if (!data || size < kHeaderSize)
        return codecBadDataErr;
    const int colorMapType = data[1];
    header.type = data[2];
    const std::size_t mapLength = Get16(data + 5);
    const int mapEntryBits = data[7];
    header.width = Get16(data + 12);
    header.height = Get16(data + 14);
    header.depth = data[16];
    const int descriptor = data[17];
    // The low four bits count alpha bits, the next two give the direction. A descriptor of 0x28
    // means 8 alpha bits, top row first.
    header.alphaBits = descriptor & 0x0F;
    header.rightToLeft = (descriptor & 0x10) != 0;
    header.topDown = (descriptor & 0x20) != 0;
    if (colorMapType > 1 || (descriptor & 0xC0) != 0 || header.width == 0 || header.height == 0)
        return codecBadDataErr;
    // A file without a colour map must leave the map's fields zero; this helps to turn away other
    // data that happens to resemble a header.
    if (colorMapType == 0 && (mapLength != 0 || mapEntryBits != 0))
        return codecBadDataErr;
    switch (header.type) {
    case 2:
    case 10:
        if (header.depth != 15 && header.depth != 16 && header.depth != 24 && header.depth != 32)
            return codecBadDataErr;
        break;
    case 3:
    case 11:
        if (header.depth != 8 && header.depth != 16)
            return codecBadDataErr;
        break;
    default:
        return codecBadDataErr; // colour-mapped and unknown types are not read
    }
    if (header.alphaBits > 8)
        return codecBadDataErr;
    // A true-colour file may still carry a map, which is skipped. Entry bits round up to bytes:
    // 256 entries of 24 bits take 768, and a 15-bit entry takes 2.
    const std::size_t mapBytes = colorMapType ? mapLength * ((std::size_t(mapEntryBits) + 7) / 8) : 0;
    // The first byte is the length of the identification field after the header. With 10 bytes of
    // it and a 768-byte map, the pixels start at 796.
    header.pixelData = kHeaderSize + data[0] + mapBytes;
    if (header.pixelData >= size)
        return codecBadDataErr;
    return noErr;
}

// One stored pixel as a host word.
inline UInt32 ToHostWord(const UInt8* p, const Header& header)
{
    switch (header.depth) {
    case 8:
        // The multiplication copies the grey value into all three channels: 0x80 gives 0xFF808080.
        return 0xFF000000u | UInt32(p[0]) * 0x010101u;
    case 15:
    case 16:
        if (header.type == 3 || header.type == 11) {
            // Without declared alpha bits the second byte is ignored and the pixel is opaque, here
            // as in the colour cases below.
            const UInt32 a = header.alphaBits ? p[1] : 0xFF;
            return a << 24 | UInt32(p[0]) * 0x010101u;
        } else {
            const UInt32 v = Get16(p);
            const UInt32 r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
            const UInt32 a = header.depth == 16 && header.alphaBits ? ((v & 0x8000) ? 0xFF : 0) : 0xFF;
            // Five bits widen to eight by repeating the top three at the bottom, so 31 becomes 255
            // and 16 becomes 132. A plain shift would leave white at 248.
            return a << 24 | ((r << 3) | (r >> 2)) << 16 | ((g << 3) | (g >> 2)) << 8 | ((b << 3) | (b >> 2));
        }
    case 24:
        // Colour is stored blue, green, red.
        return 0xFF000000u | UInt32(p[2]) << 16 | UInt32(p[1]) << 8 | p[0];
    default: {
        const UInt32 a = header.alphaBits ? p[3] : 0xFF;
        return a << 24 | UInt32(p[2]) << 16 | UInt32(p[1]) << 8 | p[0];
    }
    }
}

} // namespace

bool LooksLikeTGA(const UInt8* data, std::size_t size)
{
    Header header;
    if (ReadHeader(data, size, header) != noErr)
        return false;
    if (HasFooter(data, size))
        return true;
    // Without the footer the header must also agree with the file's size.
    const std::size_t bytesPerPixel = (std::size_t(header.depth) + 7) / 8;
    // 100 x 50 at 24 bits needs 15000 bytes. More data than that is accepted, since other areas
    // may follow the pixels.
    const std::size_t raw = std::size_t(header.width) * header.height * bytesPerPixel;
    if (header.type == 2 || header.type == 3)
        return size - header.pixelData >= raw;
    // Run-length data has no predictable size, so the least possible is asked: one packet byte and
    // one pixel.
    return size - header.pixelData >= 1 + bytesPerPixel;
}

namespace {

OSErr Decode(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    Header header;
    OSErr err = ReadHeader(data, size, header);
    if (err != noErr)
        return err;
    ImageInfo& info = out.info;
    info.format = ImageFormat::kTGA;
    info.width = header.width;
    info.height = header.height;
    info.model = header.type == 3 || header.type == 11 ? ImageColorModel::kGray : ImageColorModel::kRGB;
    // Matches the cases in which ToHostWord reads alpha; alpha bits declared for 8-, 15- or 24-bit
    // pixels are ignored.
    info.hasAlpha = header.alphaBits > 0 && (header.depth == 32 || header.depth == 16);
    // Tested before the buffer is sized: an 18-byte header can claim 65535 x 65535 pixels.
    if (std::size_t(header.width) * std::size_t(header.height) > kImagePixelBudget)
        return memFullErr;
    if (request.maxWidth > 0 && (info.width > request.maxWidth || info.height > request.maxHeight))
        return codecBadDataErr;
    if (request.headerOnly)
        return noErr;

    const std::size_t width = header.width, height = header.height;
    const std::size_t count = width * height;
    const std::size_t bytesPerPixel = (std::size_t(header.depth) + 7) / 8;
    out.pixels.resize(count);
    const UInt8* p = data + header.pixelData;
    // The footer is kept out of the pixel data, so a truncated image cannot take its bytes for
    // pixels.
    const UInt8* end = data + size - (HasFooter(data, size) ? kFooterSize : 0);
    // ReadHeader compares the offset with the whole file, so it can still fall inside the footer.
    // The unsigned casts of end - p below need it ruled out.
    if (p > end)
        return codecBadDataErr;
    // Pixels in stored order first; rows and columns are put right below.
    if (header.type == 2 || header.type == 3) {
        if (std::size_t(end - p) / bytesPerPixel < count)
            return codecBadDataErr;
        for (std::size_t i = 0; i < count; ++i, p += bytesPerPixel)
            out.pixels[i] = ToHostWord(p, header);
    } else {
        std::size_t i = 0;
        while (i < count) {
            if (p >= end)
                return codecBadDataErr;
            const int packet = *p++;
            // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, and 0x03
            // is followed by 4 separate pixels.
            const std::size_t n = std::size_t(packet & 0x7F) + 1;
            // Keeps both kinds of packet inside the pixel buffer; a packet that runs past the last
            // pixel fails the decode.
            if (n > count - i)
                return codecBadDataErr;
            if (packet & 0x80) {
                if (std::size_t(end - p) < bytesPerPixel)
                    return codecBadDataErr;
                const UInt32 px = ToHostWord(p, header);
                p += bytesPerPixel;
                std::fill_n(out.pixels.begin() + i, n, px);
            } else {
                if (std::size_t(end - p) / bytesPerPixel < n)
                    return codecBadDataErr;
                for (std::size_t k = 0; k < n; ++k, p += bytesPerPixel)
                    out.pixels[i + k] = ToHostWord(p, header);
            }
            i += n;
        }
    }
    // Swaps rows in pairs from the outside in: of 5 rows, 0 and 4 then 1 and 3 change places, and
    // the middle one stays.
    if (!header.topDown)
        for (std::size_t y = 0; y < height / 2; ++y)
            std::swap_ranges(out.pixels.begin() + y * width, out.pixels.begin() + (y + 1) * width,
                out.pixels.begin() + (height - 1 - y) * width);
    if (header.rightToLeft)
        for (std::size_t y = 0; y < height; ++y)
            std::reverse(out.pixels.begin() + y * width, out.pixels.begin() + (y + 1) * width);
    // ToHostWord builds host words; this lays their bytes out in memory as alpha, red, green,
    // blue, and changes nothing on a big-endian host.
    if (request.order == PixelOrder::kMemoryARGB)
        for (UInt32& px : out.pixels)
            px = HostToBig(px);
    out.width = header.width;
    out.height = header.height;
    return noErr;
}

} // namespace

OSErr DecodeTGA(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    const OSErr err = Decode(data, size, request, out);
    if (err != noErr)
        out.pixels.clear(); // never half an image
    return err;
}

OSErr EncodeTGA(const EncodeSource& source, const EncodeRequest&, EncoderOutput& output)
{
    const std::size_t width = source.width, height = source.height;
    // The header has 16 bits for each side, so a larger image is refused before anything is
    // written.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        return paramErr;
    UInt8 header[kHeaderSize] = {};
    header[2] = 2; // uncompressed true colour
    header[12] = UInt8(width);
    header[13] = UInt8(width >> 8);
    header[14] = UInt8(height);
    header[15] = UInt8(height >> 8);
    header[16] = 24;
    header[17] = 0; // bottom row first, no alpha
    if (!output.Write(header, sizeof header))
        return output.Error();
    // One row buffer serves the whole image, so the extra memory is three bytes per column.
    std::vector<UInt8> row(width * 3);
    // Counts down from height - 1 to 0; the test comes before the decrement, so the unsigned
    // counter ends the loop without wrapping into a row.
    for (std::size_t y = height; y-- > 0;) {
        // Steps by rowBytes, since source rows may be padded beyond width x 4.
        const UInt8* src = source.base + y * source.rowBytes;
        for (std::size_t x = 0; x < width; ++x) {
            // Source pixels lie in memory as alpha, red, green, blue. Bytes 3, 2 and 1 become
            // blue, green and red, and alpha is dropped.
            row[x * 3] = src[x * 4 + 3];
            row[x * 3 + 1] = src[x * 4 + 2];
            row[x * 3 + 2] = src[x * 4 + 1];
        }
        if (!output.Write(row.data(), row.size()))
            return output.Error();
    }
    UInt8 footer[kFooterSize] = {}; // no extension area, no developer area
    std::memcpy(footer + 8, kFooterSignature, sizeof kFooterSignature);
    // The flush is part of success: an error that shows only when buffered bytes go out must still
    // be returned.
    if (!output.Write(footer, sizeof footer) || !output.Flush())
        return output.Error();
    return noErr;
}
