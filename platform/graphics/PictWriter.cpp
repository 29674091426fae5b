// Writing pictures: OpenCPicture attaches a recording world to the current
// port (everything drawn into the port is drawn into it as well) and
// ClosePicture stores that world as an extended version-2 picture holding one
// 32-bit direct-pixels copy, at the resolution of the header.

#include "PackBits.h"
#include "PictFormat.h"
#include "Pictures.h"

#include "base/MacErrors.h"
#include "base/MacMemory.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// rowBytes has 14 bits: a copy wider than this is stored as side-by-side strips.
constexpr int kMaxStripWidth = 0x3FFF / 4;

// Appends big-endian values to a vector it doesn't own, so the vector must outlive the sink. The
// vector may also be extended directly between calls, as NewQuickTimeImagePicture does, because
// the sink keeps no position of its own.
class ByteSink {
public:
    explicit ByteSink(std::vector<UInt8>& out)
        : fOut(out)
    {
    }
    void U8(UInt8 v) { fOut.push_back(v); }
    void U16(UInt16 v)
    {
        fOut.push_back(static_cast<UInt8>(v >> 8));
        fOut.push_back(static_cast<UInt8>(v));
    }
    void U32(UInt32 v)
    {
        U16(static_cast<UInt16>(v >> 16));
        U16(static_cast<UInt16>(v));
    }
    void WriteRect(const Rect& r)
    {
        U16(static_cast<UInt16>(r.top));
        U16(static_cast<UInt16>(r.left));
        U16(static_cast<UInt16>(r.bottom));
        U16(static_cast<UInt16>(r.right));
    }
    void Append(const std::vector<UInt8>& bytes) { fOut.insert(fOut.end(), bytes.begin(), bytes.end()); }
    // Pads by the parity of the whole vector, which matches the picture's own offsets only because
    // a picture starts at index 0.
    void AlignToWord()
    {
        if (fOut.size() & 1)
            U8(0);
    }

private:
    std::vector<UInt8>& fOut;
};

// Scales a coordinate at the given resolution to 72 dpi: 300 at 144 dpi becomes 150. The product
// is taken in 64 bits because a 16-bit coordinate times 72 in 16.16 form can exceed 32 bits. The
// resolution must not be zero, and the quotient is cut towards zero.
SInt16 ToFrameUnits(SInt16 coordinate, Fixed resolution)
{
    return static_cast<SInt16>(SInt64(coordinate) * (SInt64(72) << 16) / resolution);
}

// Writes one strip of the image as a complete direct-pixels opcode. base addresses the pixel at
// the top left of bounds, not of strip. The strip may be at most kMaxStripWidth wide: 4095 pixels
// make 16380 row bytes, which still fit in 14 bits.
void WriteDirectBits(ByteSink& out, const UInt8* base, std::size_t rowBytes,
    const Rect& bounds, const Rect& strip, Fixed hRes, Fixed vRes)
{
    const int width = strip.right - strip.left;
    const int height = strip.bottom - strip.top;
    const UInt16 stripRowBytes = static_cast<UInt16>(width * 4);
    // Rows under 8 bytes are stored raw, so just a strip one pixel wide takes the unpacked path.
    // The packType below and the row loop must both follow this flag.
    const bool packed = stripRowBytes >= 8;

    out.U16(0x009A);
    out.U32(0x000000FF); // base address field, as QuickDraw writes it
    // The high bit marks a pixel map rather than a bitmap; the row bytes share the word with it.
    out.U16(static_cast<UInt16>(0x8000 | stripRowBytes));
    out.WriteRect(strip);
    out.U16(0);                   // pmVersion
    out.U16(packed ? 4 : 1);      // packType: component planes, PackBits
    out.U32(0);                   // packSize
    out.U32(static_cast<UInt32>(hRes));
    out.U32(static_cast<UInt32>(vRes));
    out.U16(16);                  // RGBDirect
    out.U16(32);                  // pixelSize
    out.U16(3);                   // cmpCount: red, green, blue
    out.U16(8);                   // cmpSize
    out.U32(0);                   // planeBytes
    out.U32(0);                   // pmTable
    out.U32(0);                   // pmReserved
    // Source and destination are the same rectangle, so the strip is drawn unscaled at its own
    // place and adjoining strips meet without a gap.
    out.WriteRect(strip);         // srcRect
    out.WriteRect(strip);         // dstRect
    out.U16(srcCopy);

    std::vector<UInt8> planes(static_cast<std::size_t>(width) * 3);
    std::vector<UInt8> packedRow;
    for (int y = 0; y < height; ++y) {
        // Pixels lie in memory as alpha, red, green, blue.
        const UInt8* row = base + static_cast<std::size_t>(strip.top - bounds.top + y) * rowBytes
            + static_cast<std::size_t>(strip.left - bounds.left) * 4;
        if (!packed) {
            for (int x = 0; x < width; ++x) {
                // The first byte of a raw pixel is filler; the source alpha is dropped here as it
                // is in the packed form, which has three components.
                out.U8(0);
                out.U8(row[4 * x + 1]);
                out.U8(row[4 * x + 2]);
                out.U8(row[4 * x + 3]);
            }
            continue;
        }
        // Regroups the row by component before packing. With a width of 100, red fills bytes 0 to
        // 99, green 100 to 199 and blue 200 to 299.
        for (int x = 0; x < width; ++x) {
            planes[static_cast<std::size_t>(x)] = row[4 * x + 1];
            planes[static_cast<std::size_t>(width + x)] = row[4 * x + 2];
            planes[static_cast<std::size_t>(2 * width + x)] = row[4 * x + 3];
        }
        packedRow.clear();
        PackBits(planes.data(), planes.size(), packedRow);
        // The size of the count depends on the unpacked row bytes, not on the packed length, since
        // a reader must know it beforehand. A width of 62 gives 248 and a one-byte count; 63 gives
        // 252 and a two-byte count.
        if (stripRowBytes > 250)
            out.U16(static_cast<UInt16>(packedRow.size()));
        else
            out.U8(static_cast<UInt8>(packedRow.size()));
        out.Append(packedRow);
    }
    // Packed rows can end at an odd offset, while version-2 opcodes start at even ones.
    out.AlignToWord();
}

// The picture being recorded (one at a time, main thread).
struct Recording {
    // A non-null port is what marks a recording as open; OpenCPicture and ClosePicture both test
    // it.
    GrafPtr port { nullptr };
    // Owned by the recording from OpenCPicture until ClosePicture disposes of it.
    GWorldPtr world { nullptr };
    // The same handle the caller got from OpenCPicture; ClosePicture fills it in place.
    PicHandle picture { nullptr };
    Fixed hRes { 0 };
    Fixed vRes { 0 };
};
Recording gRecording;

} // namespace

namespace {

// The picture's size word, header, DefHilite and clip; the caller adds the
// opcodes and EndPicture.
void BeginPicture(ByteSink& out, const Rect& bounds, Fixed hRes, Fixed vRes)
{
    // The frame is in 72 dpi units while the header's source rectangle further down keeps the
    // full-resolution bounds. An area 600 high and 300 wide at 144 dpi gets a frame of 300 by 150.
    const Rect frame { ToFrameUnits(bounds.top, vRes), ToFrameUnits(bounds.left, hRes),
        ToFrameUnits(bounds.bottom, vRes), ToFrameUnits(bounds.right, hRes) };
    out.U16(0); // picSize, filled in by EndPicture
    out.WriteRect(frame);
    out.U16(0x0011); // version 2
    out.U16(0x02FF);
    out.U16(0x0C00); // extended header
    out.U16(0xFFFE);
    out.U16(0);
    out.U32(static_cast<UInt32>(hRes));
    out.U32(static_cast<UInt32>(vRes));
    out.WriteRect(bounds);
    out.U32(0);
    out.U16(0x001E); // DefHilite
    out.U16(0x0001); // clip to the recorded area
    // Size of a purely rectangular region: this word plus the four coordinates.
    out.U16(10);
    out.WriteRect(bounds);
}

// Must come last, because the size covers the end opcode too. It overwrites the two bytes
// BeginPicture reserved, so out has to write to this same vector. A picture of 70000 bytes
// (0x11170) stores 0x1170, which is why readers here take the length from the handle.
void EndPicture(ByteSink& out, std::vector<UInt8>& bytes)
{
    out.AlignToWord();
    out.U16(0x00FF); // end of picture
    // A version-2 picture keeps the low 16 bits of its size.
    bytes[0] = static_cast<UInt8>(bytes.size() >> 8);
    bytes[1] = static_cast<UInt8>(bytes.size());
}

// Copies the bytes into a new handle. On failure outPicture is left as it was, so the callers set
// it to null first.
OSErr ToPicHandle(const std::vector<UInt8>& bytes, PicHandle* outPicture)
{
    Handle h = nullptr;
    if (PtrToHand(bytes.data(), &h, static_cast<Size>(bytes.size())) != noErr)
        return memFullErr;
    *outPicture = reinterpret_cast<PicHandle>(h);
    return noErr;
}

} // namespace

// With a null base the result has a header and an end but no image, which OpenCPicture uses as a
// placeholder. Bounds 5000 pixels wide from 0 give two strips, 0 to 4095 and 4095 to 5000.
std::vector<UInt8> EncodePicture(const UInt8* base, std::size_t rowBytes, const Rect& bounds, Fixed hRes, Fixed vRes)
{
    std::vector<UInt8> bytes;
    ByteSink out(bytes);
    BeginPicture(out, bounds, hRes, vRes);
    if (base) {
        // left is an int because the last step can pass the 16-bit range; the right edge is
        // limited to bounds before it is narrowed.
        for (int left = bounds.left; left < bounds.right; left += kMaxStripWidth) {
            const Rect strip { bounds.top, static_cast<SInt16>(left),
                bounds.bottom, static_cast<SInt16>(std::min<int>(bounds.right, left + kMaxStripWidth)) };
            WriteDirectBits(out, base, rowBytes, bounds, strip, hRes, vRes);
        }
    }
    EndPicture(out, bytes);
    return bytes;
}

OSErr NewPictureFromPixels(const UInt8* argb, std::size_t rowBytes, const Rect& bounds, Fixed hRes, Fixed vRes,
    PicHandle* outPicture)
{
    if (!outPicture)
        return paramErr;
    *outPicture = nullptr;
    // Rows may have padding but must hold the full width: 100 pixels need at least 400 bytes.
    if (!argb || bounds.right <= bounds.left || bounds.bottom <= bounds.top || hRes <= 0 || vRes <= 0
        || rowBytes < std::size_t(bounds.right - bounds.left) * 4)
        return paramErr;
    try {
        return ToPicHandle(EncodePicture(argb, rowBytes, bounds, hRes, vRes), outPicture);
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
}

// Wraps already compressed image data in a picture without decoding it. Codec, depth and
// dimensions are copied to the image description as given, so they must agree with the data.
OSErr NewQuickTimeImagePicture(OSType codec, const void* data, std::size_t size, SInt16 width, SInt16 height,
    Fixed hRes, Fixed vRes, SInt16 depth, PicHandle* outPicture)
{
    if (!outPicture)
        return paramErr;
    *outPicture = nullptr;
    // These fields add up to 68 bytes and the description to 86. Both constants must match the
    // writes below, as the opcode's length is computed from them.
    constexpr std::size_t kHeaderBytes = 2 + 36 + 4 + 8 + 2 + 8 + 4 + 4; // version .. mask size
    constexpr std::size_t kDescriptionBytes = 86;
    // The limit leaves room for those 154 bytes, so the opcode's length stays within a signed
    // 32-bit value.
    if (!data || size == 0 || width <= 0 || height <= 0 || hRes <= 0 || vRes <= 0
        || size > 0x7FFFFFFF - kHeaderBytes - kDescriptionBytes)
        return paramErr;
    try {
        std::vector<UInt8> bytes;
        ByteSink out(bytes);
        const Rect bounds { 0, 0, height, width };
        BeginPicture(out, bounds, hRes, vRes);
        // Room for the rest at once (opcode, length, header, description,
        // data, alignment, end): the image data is not moved as the picture grows.
        bytes.reserve(bytes.size() + 2 + 4 + kHeaderBytes + kDescriptionBytes + size + 1 + 2);
        out.U16(0x8200); // CompressedQuickTime
        // Counts what follows this field, excluding the alignment byte EndPicture may add: 1000
        // bytes of data give 1154.
        out.U32(static_cast<UInt32>(kHeaderBytes + kDescriptionBytes + size));
        out.U16(0); // version
        // The identity matrix. The first two diagonal entries are 1.0 in 16.16 form, the last is
        // 1.0 in 2.30 form.
        const SInt32 matrix[9] = { 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000 };
        for (SInt32 value : matrix)
            out.U32(static_cast<UInt32>(value));
        // With matte and mask sizes of zero, the description follows the header fields directly.
        out.U32(0);           // matte size
        out.WriteRect(Rect { 0, 0, 0, 0 });
        out.U16(srcCopy);     // mode
        out.WriteRect(bounds); // source rectangle
        out.U32(0);           // accuracy
        out.U32(0);           // mask size
        // The image description.
        out.U32(kDescriptionBytes);
        out.U32(codec);
        out.U32(0); // reserved
        out.U16(0);
        out.U16(0); // data reference index
        out.U16(0); // version
        out.U16(0); // revision
        out.U32(MakeOSType("appl"));
        out.U32(0); // temporal quality
        out.U32(0x00000200); // spatial quality: normal
        out.U16(static_cast<UInt16>(width));
        out.U16(static_cast<UInt16>(height));
        out.U32(static_cast<UInt32>(hRes));
        out.U32(static_cast<UInt32>(vRes));
        out.U32(static_cast<UInt32>(size));
        out.U16(1); // frame count
        // The name is a fixed 32-byte field whose first byte is its length, so zeros mean an empty
        // name.
        for (int i = 0; i < 32; ++i)
            out.U8(0); // name
        out.U16(static_cast<UInt16>(depth));
        out.U16(0xFFFF); // no colour table
        const auto* image = static_cast<const UInt8*>(data);
        bytes.insert(bytes.end(), image, image + size);
        EndPicture(out, bytes);
        return ToPicHandle(bytes, outPicture);
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
}

// Builds everything that can fail before touching the port or gRecording, so an error return
// leaves no recording open. The returned handle is the one ClosePicture later completes.
PicHandle OpenCPicture(const OpenCPicParams* newHeader)
{
    if (gRecording.port) {
        SetPictureError(paramErr);
        return nullptr;
    }
    if (!newHeader || newHeader->hRes <= 0 || newHeader->vRes <= 0 || newHeader->srcRect.right <= newHeader->srcRect.left
        || newHeader->srcRect.bottom <= newHeader->srcRect.top) {
        SetPictureError(paramErr);
        return nullptr;
    }
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);

    GWorldPtr world = nullptr;
    // The world takes srcRect as its bounds, so drawing keeps the port's coordinates and
    // ClosePicture can read the picture's bounds back from the pixel map.
    const QDErr err = NewGWorld(&world, 32, &newHeader->srcRect, nullptr, nullptr, 0);
    if (err != noErr || !world) {
        SetPictureError(err != noErr ? err : OSErr(memFullErr));
        return nullptr;
    }
    // What the picture does not draw stays white, as on a fresh page.
    PixMapHandle pm = GetGWorldPixMap(world);
    Rect bounds;
    GetPixBounds(pm, &bounds);
    const std::size_t rowBytes = static_cast<std::size_t>(GetPixRowBytes(pm));
    UInt8* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
    // Sets the three colour bytes and skips alpha, which WriteDirectBits doesn't read.
    for (int y = 0; y < bounds.bottom - bounds.top; ++y) {
        UInt8* row = base + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < bounds.right - bounds.left; ++x)
            std::memset(row + 4 * x + 1, 0xFF, 3);
    }

    // The handle holds a valid empty picture until ClosePicture fills it.
    const std::vector<UInt8> empty = EncodePicture(nullptr, 0, newHeader->srcRect, newHeader->hRes, newHeader->vRes);
    Handle h = nullptr;
    if (PtrToHand(empty.data(), &h, static_cast<Size>(empty.size())) != noErr) {
        DisposeGWorld(world);
        SetPictureError(memFullErr);
        return nullptr;
    }
    // From here on, drawing into the port also reaches the world.
    QDSetPortRecordingWorld(port, world);
    gRecording = Recording { port, world, reinterpret_cast<PicHandle>(h), newHeader->hRes, newHeader->vRes };
    SetPictureError(noErr);
    return gRecording.picture;
}

PicHandle OpenPicture(const Rect* picFrame)
{
    if (!picFrame) {
        SetPictureError(paramErr);
        return nullptr;
    }
    // At 72 dpi ToFrameUnits changes nothing, so the stored frame equals picFrame. OpenCPicture
    // reads just the rectangle and the two resolutions.
    const OpenCPicParams header { *picFrame, 72 << 16, 72 << 16, -2, 0, 0 };
    return OpenCPicture(&header);
}

void ClosePicture()
{
    if (!gRecording.port) {
        SetPictureError(paramErr);
        return;
    }
    // The state is copied and cleared first, so a new recording can be opened even if encoding
    // fails below.
    const Recording recording = gRecording;
    gRecording = Recording();
    // The port may have been disposed of while recording; it is then left alone, but the picture
    // is still completed from the world.
    if (QDIsValidPort(recording.port))
        QDSetPortRecordingWorld(recording.port, nullptr);

    OSErr err = noErr;
    try {
        PixMapHandle pm = GetGWorldPixMap(recording.world);
        Rect bounds;
        GetPixBounds(pm, &bounds);
        const std::vector<UInt8> bytes = EncodePicture(reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm)),
            static_cast<std::size_t>(GetPixRowBytes(pm)), bounds, recording.hRes, recording.vRes);
        Handle h = reinterpret_cast<Handle>(recording.picture);
        // Resizing keeps the caller's handle valid, though its block may move, so *h is read only
        // afterwards. MemError must be asked before another Memory Manager call replaces the
        // result.
        SetHandleSize(h, static_cast<Size>(bytes.size()));
        err = MemError();
        if (err == noErr)
            std::memcpy(*h, bytes.data(), bytes.size());
    } catch (const std::bad_alloc&) {
        err = memFullErr;
    }
    // Reached on success and on the failures handled above. If encoding ran out of memory, the
    // handle still holds the empty picture from OpenCPicture.
    DisposeGWorld(recording.world);
    SetPictureError(err);
}
