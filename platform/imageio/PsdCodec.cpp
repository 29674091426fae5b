// Photoshop files, our own code both ways.
//
// Reading: the composite image of a version-1 file (the merged pixels that
// follow the layer section), grey, RGB and CMYK, 8-, 16- and 32-bit (float)
// channels, raw or PackBits, and the channel after the colour channels as
// alpha. When the layer section says the first alpha channel is the
// document's transparency (a negative layer count), Photoshop has matted the
// composite's colour against white; that is taken out again. Resource 1005
// gives the resolution, 1039 the ICC profile. Every length, count and offset
// is checked before it is used.
//
// Writing: 8-bit RGB, three channels or four with alpha, PackBits rows, no
// layers, the resolution in resource 1005.

#include "imageio/ImageCodecs.h"
#include "imageio/ImageEncoding.h"

#include "base/MacErrors.h"
#include "graphics/PackBits.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kModeGray = 1;
constexpr int kModeRGB = 3;
constexpr int kModeCMYK = 4;
constexpr UInt32 kMaxSide = 30000; // Photoshop's own limit for this version

UInt16 Get16(const UInt8* p)
{
    return UInt16(p[0] << 8 | p[1]);
}

UInt32 Get32(const UInt8* p)
{
    return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3];
}

// One stored sample as 8 bits.
inline UInt8 To8(const UInt8* p, int depth)
{
    switch (depth) {
    case 8:
        return p[0];
    case 16:
        return static_cast<UInt8>((UInt32(Get16(p)) * 255 + 32767) / 65535);
    default: {
        const UInt32 bits = Get32(p);
        float value;
        std::memcpy(&value, &bits, 4);
        if (!(value > 0))
            return 0; // NaN too
        if (value >= 1)
            return 255;
        return static_cast<UInt8>(value * 255.0f + 0.5f);
    }
    }
}

struct Header {
    int channels { 0 };
    int width { 0 };
    int height { 0 };
    int depth { 0 };
    int mode { 0 };
    int colorChannels { 0 };
    bool alpha { false };
    bool mattedAlpha { false };
    std::size_t imageData { 0 }; // offset of the compression word
};

// The resource block: resolution and profile.
void ReadResources(const UInt8* p, std::size_t size, ImageInfo& info)
{
    std::size_t at = 0;
    while (size - at >= 12) {
        const UInt16 id = Get16(p + at + 4);
        std::size_t next = at + 6;
        const std::size_t nameLength = p[next];
        next += (nameLength + 2) & ~std::size_t(1); // length byte and name, padded to even
        if (next > size - 4)
            return;
        const std::size_t dataSize = Get32(p + next);
        next += 4;
        if (dataSize > size - next)
            return;
        const UInt8* data = p + next;
        if (id == 1005 && dataSize >= 16) {
            const double h = Get32(data) / 65536.0;
            const double v = Get32(data + 8) / 65536.0;
            if (h > 0 && v > 0) {
                info.xDpi = h;
                info.yDpi = v;
            }
        } else if (id == 1039 && dataSize > 0) {
            info.iccProfile.assign(data, data + dataSize);
        }
        at = next + dataSize + (dataSize & 1);
        if (at > size)
            return;
    }
}

OSErr ReadHeader(const UInt8* data, std::size_t size, Header& header, ImageInfo& info)
{
    if (size < 26 + 4 * 3 + 2 || std::memcmp(data, "8BPS", 4) != 0 || Get16(data + 4) != 1)
        return codecBadDataErr;
    header.channels = Get16(data + 12);
    const UInt32 height = Get32(data + 14);
    const UInt32 width = Get32(data + 18);
    header.depth = Get16(data + 22);
    header.mode = Get16(data + 24);
    if (header.channels < 1 || header.channels > 56 || width == 0 || height == 0 || width > kMaxSide
        || height > kMaxSide)
        return codecBadDataErr;
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    info.format = ImageFormat::kPSD;
    info.width = header.width;
    info.height = header.height;
    switch (header.mode) {
    case kModeGray:
        header.colorChannels = 1;
        info.model = ImageColorModel::kGray;
        break;
    case kModeRGB:
        header.colorChannels = 3;
        info.model = ImageColorModel::kRGB;
        break;
    case kModeCMYK:
        header.colorChannels = 4;
        info.model = ImageColorModel::kCMYK;
        break;
    default:
        return noCodecErr; // bitmap, indexed, Lab, multichannel, duotone
    }
    if (header.depth != 8 && header.depth != 16 && header.depth != 32)
        return noCodecErr;
    if (header.channels < header.colorChannels)
        return codecBadDataErr;
    header.alpha = header.channels > header.colorChannels;
    info.hasAlpha = header.alpha;

    // Colour mode data, image resources, layer and mask information.
    std::size_t at = 26;
    for (int section = 0; section < 3; ++section) {
        if (size - at < 4)
            return codecBadDataErr;
        const std::size_t length = Get32(data + at);
        at += 4;
        if (length > size - at)
            return codecBadDataErr;
        if (section == 1)
            ReadResources(data + at, length, info);
        if (section == 2 && length >= 6) {
            // The layer info's count: negative when the first alpha channel
            // holds the transparency of the merged result.
            const std::size_t layerInfo = Get32(data + at);
            if (layerInfo >= 2 && layerInfo <= length - 4)
                header.mattedAlpha = static_cast<SInt16>(Get16(data + at + 4)) < 0;
        }
        at += length;
    }
    if (size - at < 2)
        return codecBadDataErr;
    header.imageData = at;
    if (std::size_t(width) * height > kImagePixelBudget)
        return memFullErr;
    return noErr;
}

// The first `planes` channels of the composite as 8-bit planes.
OSErr ReadPlanes(const UInt8* data, std::size_t size, const Header& header, int planes, std::vector<UInt8>& out)
{
    const std::size_t width = header.width, height = header.height;
    const std::size_t bytesPerSample = header.depth / 8;
    const std::size_t rowBytes = width * bytesPerSample;
    const std::size_t planeSize = width * height;
    out.resize(planeSize * planes);
    const UInt16 compression = Get16(data + header.imageData);
    std::size_t at = header.imageData + 2;
    std::vector<UInt8> row(rowBytes);

    auto convertRow = [&](const UInt8* src, UInt8* dst) {
        if (bytesPerSample == 1) {
            std::memcpy(dst, src, width);
            return;
        }
        for (std::size_t x = 0; x < width; ++x)
            dst[x] = To8(src + x * bytesPerSample, header.depth);
    };

    if (compression == 0) {
        const std::size_t needed = rowBytes * height;
        if (needed / height != rowBytes || (size - at) / needed < std::size_t(planes))
            return codecBadDataErr;
        for (int c = 0; c < planes; ++c)
            for (std::size_t y = 0; y < height; ++y)
                convertRow(data + at + (c * height + y) * rowBytes, out.data() + c * planeSize + y * width);
        return noErr;
    }
    if (compression != 1)
        return noCodecErr; // ZIP-compressed composites are not read

    // A byte count per row of every channel, then the packed rows.
    const std::size_t rows = std::size_t(header.channels) * height;
    if ((size - at) / 2 < rows)
        return codecBadDataErr;
    const UInt8* counts = data + at;
    at += rows * 2;
    for (int c = 0; c < planes; ++c) {
        for (std::size_t y = 0; y < height; ++y) {
            const std::size_t count = Get16(counts + (c * height + y) * 2);
            if (count > size - at)
                return codecBadDataErr;
            std::size_t produced = 0;
            if (!UnpackBits(data + at, data + at + count, row.data(), rowBytes, produced) || produced != rowBytes)
                return codecBadDataErr;
            convertRow(row.data(), out.data() + c * planeSize + y * width);
            at += count;
        }
    }
    return noErr;
}

} // namespace

namespace {

OSErr Decode(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    if (!data)
        return codecBadDataErr;
    Header header;
    OSErr err = ReadHeader(data, size, header, out.info);
    if (err != noErr)
        return err;
    if (request.maxWidth > 0 && (header.width > request.maxWidth || header.height > request.maxHeight))
        return codecBadDataErr;
    if (request.headerOnly)
        return noErr;

    const int planes = header.colorChannels + (header.alpha ? 1 : 0);
    std::vector<UInt8> plane;
    err = ReadPlanes(data, size, header, planes, plane);
    if (err != noErr)
        return err;
    const std::size_t count = std::size_t(header.width) * header.height;
    const UInt8* alpha = header.alpha ? plane.data() + count * header.colorChannels : nullptr;
    out.pixels.resize(count);
    if (header.mode == kModeCMYK) {
        // Photoshop stores 255 for no ink.
        auto* inks = reinterpret_cast<UInt8*>(out.pixels.data());
        for (std::size_t i = 0; i < count; ++i)
            for (int c = 0; c < 4; ++c)
                inks[i * 4 + c] = static_cast<UInt8>(255 - plane[c * count + i]);
        ConvertCMYKToRGB(inks, count, out.info.iccProfile, out.pixels.data(), PixelOrder::kHostWords);
    } else {
        const UInt8* r = plane.data();
        const UInt8* g = header.mode == kModeRGB ? r + count : r;
        const UInt8* b = header.mode == kModeRGB ? r + 2 * count : r;
        for (std::size_t i = 0; i < count; ++i)
            out.pixels[i] = 0xFF000000u | UInt32(r[i]) << 16 | UInt32(g[i]) << 8 | b[i];
    }
    for (std::size_t i = 0; i < count; ++i) {
        UInt32 px = out.pixels[i];
        if (alpha) {
            const UInt32 a = alpha[i];
            if (header.mattedAlpha && a > 0 && a < 255) {
                // Colour was stored as c x a + white x (1 - a).
                UInt32 unmatted = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int c = int((px >> shift) & 0xFF) - int(255 - a);
                    const UInt32 value = c <= 0 ? 0 : std::min<UInt32>(255, (UInt32(c) * 255 + a / 2) / a);
                    unmatted |= value << shift;
                }
                px = unmatted;
            }
            px = (px & 0x00FFFFFFu) | a << 24;
        }
        out.pixels[i] = request.order == PixelOrder::kHostWords ? px : HostToBig(px);
    }
    out.width = header.width;
    out.height = header.height;
    return noErr;
}

} // namespace

OSErr DecodePSD(const UInt8* data, std::size_t size, const DecodeRequest& request, DecodedImage& out)
{
    const OSErr err = Decode(data, size, request, out);
    if (err != noErr)
        out.pixels.clear(); // never half an image
    return err;
}

OSErr EncodePSD(const EncodeSource& source, const EncodeRequest& request, EncoderOutput& output)
{
    const std::size_t width = source.width, height = source.height;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return paramErr;
    const int channels = request.withAlpha ? 4 : 3;

    std::vector<UInt8> head;
    auto put16 = [&head](UInt32 v) {
        head.push_back(UInt8(v >> 8));
        head.push_back(UInt8(v));
    };
    auto put32 = [&](UInt32 v) {
        put16(v >> 16);
        put16(v & 0xFFFF);
    };
    head.insert(head.end(), { '8', 'B', 'P', 'S' });
    put16(1);
    head.insert(head.end(), 6, 0);
    put16(channels);
    put32(UInt32(height));
    put32(UInt32(width));
    put16(8);
    put16(kModeRGB);
    put32(0); // no colour mode data
    // Resource 1005: resolution in pixels per inch (16.16), shown in inches.
    put32(28);
    head.insert(head.end(), { '8', 'B', 'I', 'M' });
    put16(1005);
    put16(0); // empty name, padded
    put32(16);
    put32(FixedDpi(request.xDpi));
    put16(1);
    put16(1);
    put32(FixedDpi(request.yDpi));
    put16(1);
    put16(1);
    put32(0); // no layers
    put16(1); // PackBits

    // Rows are packed channel by channel; their byte counts come first, so
    // the packed rows are kept until all are known.
    std::vector<UInt8> packed;
    std::vector<UInt8> counts;
    counts.reserve(std::size_t(channels) * height * 2);
    std::vector<UInt8> samples(width);
    const int channelByte[4] = { 1, 2, 3, 0 }; // red, green, blue, alpha in a pixel's bytes
    try {
        packed.reserve(std::size_t(channels) * height * (width + width / 128 + 1) / 2);
        for (int c = 0; c < channels; ++c) {
            for (std::size_t y = 0; y < height; ++y) {
                const UInt8* row = source.base + y * source.rowBytes + channelByte[c];
                for (std::size_t x = 0; x < width; ++x)
                    samples[x] = row[x * 4];
                const std::size_t before = packed.size();
                PackBits(samples.data(), width, packed);
                const std::size_t n = packed.size() - before;
                counts.push_back(UInt8(n >> 8));
                counts.push_back(UInt8(n));
            }
        }
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    if (!output.Write(head.data(), head.size()) || !output.Write(counts.data(), counts.size())
        || !output.Write(packed.data(), packed.size()) || !output.Flush())
        return output.Error();
    return noErr;
}
