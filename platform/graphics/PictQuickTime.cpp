// QuickTime-compressed images inside pictures (the CompressedQuickTime
// opcode): the image description, the placement matrix, and the 'raw '
// codec. 'jpeg' and 'png ' images go to the image codecs' decoders. An image
// is decoded at most at the size its description gives, and a JPEG at the
// smallest DCT scale that covers the size it is drawn at.

#include "PictFormat.h"

#include "base/ByteOrder.h"
#include "base/MacErrors.h"

#include "imageio/ImageCodecs.h"

#include <algorithm>
#include <new>

namespace {

constexpr OSType kJPEGCodec = MakeOSType("jpeg");
constexpr OSType kPNGCodec = MakeOSType("png ");
constexpr OSType kRawCodec = MakeOSType("raw ");
constexpr UInt32 kPainted = 0xFF000000u;
constexpr UInt32 kImageDescriptionSize = 86;
constexpr SInt32 kFixedOne = 0x10000;
constexpr SInt32 kFractOne = 0x40000000;

// Maps a rectangle through a matrix that only scales and moves: anything
// else (rotation, skew, projection) is refused.
bool MapThroughMatrix(const SInt32 m[9], const Rect& r, Rect& out)
{
    const SInt32 a = m[0], b = m[1], u = m[2], c = m[3], d = m[4], v = m[5], tx = m[6], ty = m[7], w = m[8];
    if (b != 0 || c != 0 || u != 0 || v != 0 || w != kFractOne || a <= 0 || d <= 0)
        return false;
    auto map = [](SInt32 coordinate, SInt32 scale, SInt32 offset) {
        return (SInt64(coordinate) * scale + offset + kFixedOne / 2) >> 16;
    };
    const SInt64 left = map(r.left, a, tx);
    const SInt64 right = map(r.right, a, tx);
    const SInt64 top = map(r.top, d, ty);
    const SInt64 bottom = map(r.bottom, d, ty);
    for (SInt64 value : { left, right, top, bottom }) {
        if (value < -32768 || value > 32767)
            return false;
    }
    out = Rect { static_cast<SInt16>(top), static_cast<SInt16>(left), static_cast<SInt16>(bottom),
        static_cast<SInt16>(right) };
    return true;
}

// 'raw ': rows of plain pixels, dataSize / height bytes apart (writers pad
// rows differently). Depths 32 (alpha, red, green, blue; drawn opaque), 24,
// 16 (1-5-5-5) and the greys 33, 34, 36 and 40 (1, 2, 4 and 8 bits, white
// at 0 as in QuickDraw's grey tables).
OSErr DecodeRawInto(const UInt8* data, std::size_t size, int depth, int w, int h, std::vector<UInt32>& argb)
{
    int bits = 0;
    switch (depth) {
    case 32:
    case 24:
    case 16:
        bits = depth;
        break;
    case 33:
    case 34:
    case 36:
    case 40:
        bits = depth - 32;
        break;
    default:
        return unimpErr;
    }
    if (w <= 0 || h <= 0 || std::size_t(w) * std::size_t(h) > kPictMaxDecodedPixels)
        return pictureDataErr;
    const std::size_t needed = (std::size_t(w) * std::size_t(bits) + 7) / 8;
    const std::size_t stride = size / std::size_t(h);
    if (stride < needed)
        return pictureDataErr;
    argb.assign(std::size_t(w) * std::size_t(h), kPainted);
    const UInt32 levels = (1u << (bits < 16 ? bits : 1)) - 1;
    for (int y = 0; y < h; ++y) {
        const UInt8* row = data + std::size_t(y) * stride;
        UInt32* out = argb.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            UInt32 rgb = 0;
            switch (bits) {
            case 32:
                rgb = (UInt32(row[4 * x + 1]) << 16) | (UInt32(row[4 * x + 2]) << 8) | row[4 * x + 3];
                break;
            case 24:
                rgb = (UInt32(row[3 * x]) << 16) | (UInt32(row[3 * x + 1]) << 8) | row[3 * x + 2];
                break;
            case 16: {
                const UInt32 v = (UInt32(row[2 * x]) << 8) | row[2 * x + 1];
                const UInt32 r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                rgb = (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
                break;
            }
            default: {
                const int perByte = 8 / bits;
                const int shift = 8 - bits * (1 + x % perByte);
                const UInt32 index = (row[x / perByte] >> shift) & levels;
                const UInt32 grey = 255 - index * 255 / levels;
                rgb = (grey << 16) | (grey << 8) | grey;
                break;
            }
            }
            out[x] = kPainted | rgb;
        }
    }
    return noErr;
}

} // namespace

OSErr DecodeRawImage(const UInt8* data, std::size_t size, int depth, int width, int height, std::vector<UInt32>& argb)
{
    if (!data)
        return pictureDataErr;
    try {
        const OSErr err = DecodeRawInto(data, size, depth, width, height, argb);
        if (err != noErr)
            argb.clear();
        return err;
    } catch (const std::bad_alloc&) {
        argb.clear();
        return memFullErr;
    }
}

OSErr PlayQuickTimeImage(PictByteReader& op, PictCanvas* canvas, PictImageRecord& record)
{
    op.U16(); // version
    SInt32 matrix[9];
    for (SInt32& value : matrix)
        value = op.S32();
    const UInt32 matteSize = op.U32();
    op.ReadRect(); // matte rectangle
    record.mode = op.S16();
    Rect srcRect = op.ReadRect();
    op.U32(); // accuracy
    const UInt32 maskSize = op.U32();
    if (op.Failed())
        return pictureDataErr;
    // The matte (an alpha image for the whole picture) is read over: the
    // pictures we meet have none.
    if (!op.Skip(matteSize))
        return pictureDataErr;
    PictRegion mask;
    bool hasMask = false;
    if (maskSize > 0) {
        const UInt8* maskData = op.Take(maskSize);
        if (!maskData)
            return pictureDataErr;
        PictByteReader maskReader(maskData, maskSize);
        if (!mask.Read(maskReader))
            return pictureDataErr;
        hasMask = true;
    }

    // The image description.
    const std::size_t descriptionStart = op.Pos();
    const UInt32 descriptionSize = op.U32();
    record.codec = op.U32();
    op.Skip(4 + 2 + 2 + 2 + 2 + 4 + 4 + 4); // reserved, data reference, version, revision, vendor, qualities
    const SInt16 width = op.S16();
    const SInt16 height = op.S16();
    op.Skip(4 + 4); // resolution
    UInt32 dataSize = op.U32();
    op.Skip(2 + 32); // frame count, name
    const SInt16 depth = op.S16();
    // 33 to 40 are QuickTime's greys of 1 to 8 bits.
    record.pixelSize = depth > 32 && depth <= 40 ? static_cast<SInt16>(depth - 32) : depth;
    op.Skip(2); // colour table id
    if (op.Failed() || descriptionSize < kImageDescriptionSize || width <= 0 || height <= 0)
        return pictureDataErr;
    if (!op.Skip(descriptionStart + descriptionSize - op.Pos()))
        return pictureDataErr;
    if (dataSize == 0 || dataSize > op.Remaining())
        return pictureDataErr;
    const UInt8* imageData = op.Take(dataSize);

    record.bounds = Rect { 0, 0, height, width };
    if (srcRect.right <= srcRect.left || srcRect.bottom <= srcRect.top)
        srcRect = record.bounds;
    record.srcRect = srcRect;
    // Reading the picture through (GetPictInfo) needs no more; showing the
    // image needs a codec we have and a placement we can draw.
    const bool placed = MapThroughMatrix(matrix, srcRect, record.dstRect);
    if (!canvas)
        return noErr;
    if (!placed || (record.codec != kJPEGCodec && record.codec != kPNGCodec && record.codec != kRawCodec))
        return unimpErr;

    std::vector<UInt32> rawPixels;
    PixelBuffer pixels;
    const UInt32* imagePixels = nullptr;
    int decodedWidth = width;
    int decodedHeight = height;
    int fullWidth = width;   // the codec's own size of the image
    int fullHeight = height;
    OSErr err = noErr;
    if (record.codec == kRawCodec) {
        err = DecodeRawImage(imageData, dataSize, depth, width, height, rawPixels);
        imagePixels = rawPixels.data();
    } else {
        DecodeRequest request;
        request.order = PixelOrder::kHostWords;
        request.maxWidth = width;
        request.maxHeight = height;
        // The size the whole image would have where it is drawn.
        const int srcWidth = srcRect.right - srcRect.left;
        const int srcHeight = srcRect.bottom - srcRect.top;
        const int drawnWidth = canvas->MapX(record.dstRect.right) - canvas->MapX(record.dstRect.left);
        const int drawnHeight = canvas->MapY(record.dstRect.bottom) - canvas->MapY(record.dstRect.top);
        request.minWidth = static_cast<int>((SInt64(width) * std::max(drawnWidth, 1) + srcWidth - 1) / srcWidth);
        request.minHeight = static_cast<int>((SInt64(height) * std::max(drawnHeight, 1) + srcHeight - 1) / srcHeight);
        DecodedImage decoded;
        err = record.codec == kJPEGCodec ? DecodeJPEG(imageData, dataSize, request, decoded)
                                         : DecodePNG(imageData, dataSize, request, decoded);
        if (err != noErr && err != memFullErr)
            err = pictureDataErr;
        if (err == noErr && (decoded.width > width || decoded.height > height))
            err = pictureDataErr;
        if (err == noErr) {
            pixels = std::move(decoded.pixels);
            imagePixels = pixels.data();
            decodedWidth = decoded.width;
            decodedHeight = decoded.height;
            fullWidth = decoded.info.width;
            fullHeight = decoded.info.height;
        }
    }
    if (err != noErr)
        return err;
    if (decodedWidth != fullWidth || decodedHeight != fullHeight) {
        // Decoded at a smaller DCT scale: the part to show in its pixels.
        srcRect = Rect { static_cast<SInt16>(SInt64(srcRect.top) * decodedHeight / fullHeight),
            static_cast<SInt16>(SInt64(srcRect.left) * decodedWidth / fullWidth),
            static_cast<SInt16>((SInt64(srcRect.bottom) * decodedHeight + fullHeight - 1) / fullHeight),
            static_cast<SInt16>((SInt64(srcRect.right) * decodedWidth + fullWidth - 1) / fullWidth) };
    }
    record.bounds = Rect { 0, 0, static_cast<SInt16>(decodedHeight), static_cast<SInt16>(decodedWidth) };
    // An opaque JPEG drawn pixel for pixel over the whole window can wait
    // for the destination in the memory it was decoded into.
    if (record.codec == kJPEGCodec && !hasMask
        && canvas->TakeForDestination(pixels, decodedWidth, decodedHeight, srcRect, record.dstRect))
        return noErr;
    PictPlaceImage(*canvas, imagePixels, decodedWidth, decodedHeight, srcRect, record.dstRect,
        hasMask ? &mask : nullptr, record.codec == kPNGCodec);
    return noErr;
}
