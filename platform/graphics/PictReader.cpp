// Reading pictures: the header, the opcode stream of versions 1 and 2, pixel
// images of every depth, and the drawing calls (lines, shapes, regions,
// polygons and text), drawn with the QuickDraw layer's shapes at the scale
// the picture is drawn at.

#include "PackBits.h"
#include "PictFormat.h"

#include "base/MacErrors.h"
#include "base/MacRoman.h"
#include "graphics/Fonts.h"
#include "graphics/QDInternal.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QDTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <string>

namespace {

// Version 1 reads opcodes as bytes and version 2 as words, but the end opcode has the value 0xFF
// in both, so Play tests one constant for the two formats.
constexpr UInt16 kOpEndPic = 0x00FF;
// ReadPictHeader looks for this only directly after the version opcode. Met later in a version-2
// stream it has no case of its own and falls to SkipData, whose rule for that range gives 0x0C * 2
// = 24 data bytes.
constexpr UInt16 kOpHeader = 0x0C00;

constexpr UInt32 kRGBMask = 0x00FFFFFF;
constexpr UInt32 kPainted = 0xFF000000;

// Keeps the high byte of each 16-bit component, so 0xFFFF gives 0xFF and 0x80FF gives 0x80. The
// result carries the painted alpha; callers that store a pen colour mask it off again.
UInt32 RGB16ToARGB(UInt16 r, UInt16 g, UInt16 b)
{
    return kPainted | (UInt32(r >> 8) << 16) | (UInt32(g >> 8) << 8) | UInt32(b >> 8);
}

// The subtraction is done in int, so a rectangle from -32768 to 32767 gives 65535 and does not
// wrap. An inverted rectangle gives a negative number, which callers test for before they cast to
// size_t.
int Width(const Rect& r) { return r.right - r.left; }
int Height(const Rect& r) { return r.bottom - r.top; }

// SInt16 arithmetic as QuickDraw does it: coordinates wrap.
Rect OffsetRect16(Rect r, int dh, int dv)
{
    r.left = static_cast<SInt16>(r.left + dh);
    r.right = static_cast<SInt16>(r.right + dh);
    r.top = static_cast<SInt16>(r.top + dv);
    r.bottom = static_cast<SInt16>(r.bottom + dv);
    return r;
}

// The old eight colours of version-1 pictures (FgColor, BkColor), as
// ForeColor and BackColor give them.
UInt32 OldColorToRGB(SInt32 color)
{
    switch (color) {
    case whiteColor: return 0xFFFFFF;
    case yellowColor: return 0xFCF305;
    case magentaColor: return 0xF20884;
    case redColor: return 0xDD0806;
    case cyanColor: return 0x02ABEA;
    case greenColor: return 0x008011;
    case blueColor: return 0x0000D4;
    default: return 0x000000; // blackColor and unknown values
    }
}

// ---------------------------------------------------------------------------
// Pixel images

struct PixImage {
    // False for an old 1-bit bit map, which has no colours of its own and is drawn in the current
    // foreground and background. The defaults of the depth fields below describe such an image,
    // because no pixel map record is read for it.
    bool isPixMap { false };
    // True when the pixels hold their own red, green and blue, so that no colour table is in the
    // stream. When false and isPixMap is true, pixels are indices into clut.
    bool direct { false };
    // Held without the two top bits of the stored word, which are flags and would make the row
    // length far too large.
    int rowBytes { 0 };
    Rect bounds { 0, 0, 0, 0 };
    SInt16 packType { 0 };
    SInt16 pixelType { 0 };
    SInt16 pixelSize { 1 };
    SInt16 cmpCount { 1 };
    SInt16 cmpSize { 1 };
    std::vector<UInt32> clut; // indexed images: colour of each index
};

// Reads the pixel map fields after rowBytes and bounds.
void ReadPixMapFields(PictByteReader& in, PixImage& img)
{
    in.U16(); // pmVersion
    img.packType = in.S16();
    in.U32(); // packSize
    in.U32(); // hRes
    in.U32(); // vRes
    img.pixelType = in.S16();
    img.pixelSize = in.S16();
    img.cmpCount = in.S16();
    img.cmpSize = in.S16();
    in.U32(); // planeBytes
    in.U32(); // pmTable
    in.U32(); // pmReserved
}

// Fills img.clut from the table that follows an indexed pixel map. It needs img.pixelSize, so
// ReadPixMapFields must run first. LayoutRows judges the depth only later, so a strange depth
// still has to get through here without harm.
bool ReadColorTable(PictByteReader& in, PixImage& img)
{
    in.U32(); // ctSeed
    const UInt16 flags = in.U16();
    const UInt16 lastIndex = in.U16();
    // The file stores the last index, not the count: 255 means 256 entries, and 0 still means one.
    // Adding in size_t keeps 0xFFFF from wrapping to zero entries.
    const std::size_t entries = std::size_t(lastIndex) + 1;
    if (in.Failed() || !in.Has(entries * 8))
        return false;
    const bool knownDepth = img.pixelSize >= 1 && img.pixelSize <= 8;
    // The table is sized by the depth and not by the stored count: 4-bit pixels get 16 slots even
    // if the table lists three colours. Slots that no entry sets stay opaque black. Entries beyond
    // the size are read over, and of two entries for one index the later wins.
    img.clut.assign(knownDepth ? std::size_t(1) << img.pixelSize : 256, kPainted);
    for (std::size_t i = 0; i < entries; ++i) {
        const UInt16 value = in.U16();
        const UInt16 r = in.U16();
        const UInt16 g = in.U16();
        const UInt16 b = in.U16();
        // A device table lists its colours in index order; others give the index.
        const std::size_t index = (flags & 0x8000) ? i : value;
        if (index < img.clut.size())
            img.clut[index] = RGB16ToARGB(r, g, b);
    }
    return !in.Failed();
}

// How the rows of an image lie in the picture.
struct RowLayout {
    // Raw rows take exactly this many bytes from the stream. For packed rows it helps to size the
    // buffer they are unpacked into, while the byte count in front of the row says how much to
    // take.
    std::size_t stored { 0 };   // bytes of an unpacked row as stored
    std::size_t needed { 0 };   // bytes the pixels of a row use
    bool packed { false };      // rows carry a byte count and PackBits data
    // Type 3 packs 16-bit pixels, so its runs repeat two bytes at a time; the other packed forms
    // repeat single bytes.
    int item { 1 };             // PackBits item size
    int packType { 0 };         // for direct pixels: 1, 2, 3 or 4
};

// Works out how rows are stored and refuses sizes that don't fit together. It must succeed before
// a RowReader is built: the reader casts the width to size_t and divides by the pixel size, so a
// negative width or a zero depth has to be stopped here.
bool LayoutRows(const PixImage& img, bool packedOpcode, RowLayout& layout)
{
    const int width = Width(img.bounds);
    if (width < 0 || Height(img.bounds) < 0)
        return false;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t rowBytes = static_cast<std::size_t>(img.rowBytes);
    if (!img.direct) {
        const int size = img.pixelSize;
        if (size != 1 && size != 2 && size != 4 && size != 8)
            return false;
        // Bits are rounded up to whole bytes: 10 pixels of 4 bits are 40 bits, so 5 bytes, and 9
        // pixels of 1 bit need 2 bytes.
        layout.needed = (w * static_cast<std::size_t>(size) + 7) / 8;
        layout.stored = rowBytes;
        // Rows shorter than 8 bytes are stored plain even under the packing opcodes, with no byte
        // count in front. Looking for a count there would put every later read out of step.
        layout.packed = packedOpcode && rowBytes >= 8;
        return layout.needed <= rowBytes;
    }
    if (img.pixelSize != 16 && img.pixelSize != 32)
        return false;
    int packType = img.packType;
    // Type 0 asks for the default packing of the depth: runs of whole pixels for 16 bits,
    // component planes for 32 bits.
    if (packType == 0)
        packType = img.pixelSize == 16 ? 3 : 4;
    // This comes after the default is chosen and overrides a stated type too, since short rows are
    // never packed. A 16-bit image 3 pixels wide with 6 bytes a row is therefore read as type 1.
    if (rowBytes < 8)
        packType = 1;
    layout.packType = packType;
    const std::size_t bytesPerPixel = img.pixelSize / 8;
    switch (packType) {
    case 1:
        layout.needed = w * bytesPerPixel;
        layout.stored = rowBytes;
        break;
    case 2:
        if (img.pixelSize != 32)
            return false;
        // The unused alpha byte is left out of the stream, so a row holds 3 bytes a pixel even
        // though rowBytes still describes 4. For 10 pixels that is 30 stored bytes.
        layout.needed = w * 3;
        layout.stored = w * 3;
        break;
    case 3:
        if (img.pixelSize != 16)
            return false;
        layout.needed = w * 2;
        layout.stored = rowBytes;
        layout.packed = true;
        layout.item = 2;
        break;
    case 4:
        if (img.pixelSize != 32 || (img.cmpCount != 3 && img.cmpCount != 4))
            return false;
        // Each component lies in a plane of its own, one byte a pixel. With 10 pixels, three
        // components need 30 bytes and four need 40. The buffer also leaves room for a row that
        // unpacks to the full rowBytes.
        layout.needed = w * static_cast<std::size_t>(img.cmpCount);
        layout.stored = std::max(rowBytes, layout.needed);
        layout.packed = true;
        break;
    default:
        return false;
    }
    // Whatever the packing, rowBytes must have room for the unpacked pixels: 10 pixels of 32 bits
    // need at least 40. This also bounds the width by rowBytes, so the row buffers stay small.
    return w * bytesPerPixel <= rowBytes;
}

// Reads the rows of an image one by one and converts them to ARGB.
class RowReader {
public:
    // The reader keeps references to the image and its layout, so both must outlive it. The raw
    // buffer takes the larger of the two sizes, so that copying a stored row and converting the
    // needed bytes both stay inside it. Only a bit map gets a bit buffer, which is how Bits()
    // tells the two sorts apart.
    RowReader(const PixImage& img, const RowLayout& layout)
        : fImg(img)
        , fLayout(layout)
        , fWidth(static_cast<std::size_t>(Width(img.bounds)))
        , fRaw(std::max(layout.stored, layout.needed))
        , fPixels(fWidth)
        , fBits(fImg.isPixMap ? 0 : fWidth)
    {
    }

    // Reads the next row. False when the data is short or corrupt.
    bool Next(PictByteReader& in)
    {
        if (fLayout.packed) {
            // The width of the count depends on the row length, not on the count itself: a
            // rowBytes of 250 is followed by one byte, 252 by two. The test must match the
            // writer's exactly, or the rest of the picture is misread.
            const std::size_t count = fImg.rowBytes > 250 ? in.U16() : in.U8();
            const UInt8* data = in.Take(count);
            if (!data)
                return false;
            std::size_t produced = 0;
            // A row may unpack to fewer bytes than rowBytes, as long as the pixels are covered.
            // Bytes left in the buffer from the row before can then only lie past `needed`, which
            // Convert does not read.
            if (!UnpackBits(data, data + count, fRaw.data(), fRaw.size(), produced, fLayout.item)
                || produced < fLayout.needed)
                return false;
        } else {
            const UInt8* data = in.Take(fLayout.stored);
            if (!data)
                return false;
            if (fLayout.stored != 0) // an empty row has no buffer to copy into
                std::memcpy(fRaw.data(), data, fLayout.stored);
        }
        // Every row is converted, even when nothing will be drawn, so checking a picture and
        // drawing it take the same path through the stream.
        Convert();
        return true;
    }

    // The buffer is reused, so the pointer shows the row read last and its contents change at the
    // next call of Next. For a bit map these pixels are not set; Bits() has the row instead.
    const UInt32* Pixels() const { return fPixels.data(); }
    // For 1-bit bit maps: 1 where the bit is set.
    const UInt8* Bits() const { return fBits.empty() ? nullptr : fBits.data(); }

private:
    void Convert()
    {
        const UInt8* raw = fRaw.data();
        if (!fImg.direct) {
            const int size = fImg.pixelSize;
            const int perByte = 8 / size;
            const int mask = (1 << size) - 1;
            for (std::size_t x = 0; x < fWidth; ++x) {
                // The leftmost pixel sits in the highest bits. With 2-bit pixels, x = 1 gives a
                // shift of 8 - 2 * 2 = 4, so the byte 0x1B (00 01 10 11) yields index 1.
                const int shift = 8 - size * (1 + static_cast<int>(x % perByte));
                const int index = (raw[x / perByte] >> shift) & mask;
                if (!fImg.isPixMap)
                    fBits[x] = static_cast<UInt8>(index);
                else
                    fPixels[x] = static_cast<std::size_t>(index) < fImg.clut.size() ? fImg.clut[index] : kPainted;
            }
            return;
        }
        switch (fLayout.packType) {
        case 1:
        case 3:
            if (fImg.pixelSize == 16) {
                for (std::size_t x = 0; x < fWidth; ++x) {
                    // Pixels are big-endian 1-5-5-5 words with the top bit ignored. Five bits grow
                    // to eight by repeating their high bits below, so 31 becomes 255 and 16
                    // becomes 132; a plain shift would leave white at 248.
                    const UInt32 v = (UInt32(raw[2 * x]) << 8) | raw[2 * x + 1];
                    const UInt32 r = (v >> 10) & 31;
                    const UInt32 g = (v >> 5) & 31;
                    const UInt32 b = v & 31;
                    fPixels[x] = kPainted | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8)
                        | ((b << 3) | (b >> 2));
                }
            } else {
                for (std::size_t x = 0; x < fWidth; ++x)
                    fPixels[x] = kPainted | (UInt32(raw[4 * x + 1]) << 16) | (UInt32(raw[4 * x + 2]) << 8)
                        | raw[4 * x + 3];
            }
            break;
        case 2:
            for (std::size_t x = 0; x < fWidth; ++x)
                fPixels[x] = kPainted | (UInt32(raw[3 * x]) << 16) | (UInt32(raw[3 * x + 1]) << 8) | raw[3 * x + 2];
            break;
        case 4: {
            // Component planes: alpha (with four components), red, green, blue.
            const std::size_t first = fImg.cmpCount == 4 ? fWidth : 0;
            // With four components the first plane is alpha and is stepped over; the pixel comes
            // out opaque either way. For a width of 10, red then starts at byte 10, green at 20
            // and blue at 30.
            const UInt8* r = raw + first;
            const UInt8* g = r + fWidth;
            const UInt8* b = g + fWidth;
            for (std::size_t x = 0; x < fWidth; ++x)
                fPixels[x] = kPainted | (UInt32(r[x]) << 16) | (UInt32(g[x]) << 8) | b[x];
            break;
        }
        default:
            break;
        }
    }

    const PixImage& fImg;
    const RowLayout& fLayout;
    std::size_t fWidth;
    std::vector<UInt8> fRaw;
    std::vector<UInt32> fPixels;
    std::vector<UInt8> fBits;
};

// How image pixels combine with the canvas.
struct PlaceMode {
    enum Kind { Copy, Transparent, Blend, BitsCopy, BitsOr, BitsXor, BitsBic };
    Kind kind { Copy };
    // Used by the bit map modes that act on the complement of the source. The bit is flipped
    // before the kind is looked at.
    bool invertBits { false };
    // Colours without alpha. The transparent mode compares bare RGB with bg, so a stray alpha byte
    // here would make the match fail for every pixel.
    UInt32 fg { 0x000000 };
    UInt32 bg { 0xFFFFFF };
};

// Turns a transfer mode into a way to write pixels. Pixel maps know just two here: transparent,
// which leaves out pixels of the background colour, and plain copy for all other modes. Bit maps
// follow the eight source modes, and any mode outside them except transparent also copies.
PlaceMode ModeForImage(bool bitmap, SInt16 mode, UInt32 fg, UInt32 bg)
{
    PlaceMode m;
    m.fg = fg;
    m.bg = bg;
    if (mode == 36) { // transparent
        m.kind = bitmap ? PlaceMode::BitsOr : PlaceMode::Transparent;
        return m;
    }
    if (!bitmap)
        return m;
    m.kind = PlaceMode::BitsCopy;
    if (mode >= 0 && mode < 8) {
        // Bit 2 asks for the inverted source and the low two bits pick the operation. Mode 6 is 4
        // + 2: invert the bits, then exclusive-or. Mode 3 clears to the background where a bit is
        // set.
        m.invertBits = (mode & 4) != 0;
        switch (mode & 3) {
        case 1: m.kind = PlaceMode::BitsOr; break;
        case 2: m.kind = PlaceMode::BitsXor; break;
        case 3: m.kind = PlaceMode::BitsBic; break;
        default: break;
        }
    }
    return m;
}

// Mixes a pixel whose colour is not premultiplied with its alpha, over a canvas taken as opaque.
// Adding 127 rounds to the nearest value: white at alpha 128 over black gives (255 * 128 + 127) /
// 255 = 128.
UInt32 BlendOver(UInt32 dst, UInt32 src)
{
    const UInt32 a = src >> 24;
    if (a == 255)
        return kPainted | (src & kRGBMask);
    auto mix = [a](UInt32 s, UInt32 d) { return (s * a + d * (255 - a) + 127) / 255; };
    const UInt32 r = mix((src >> 16) & 255, (dst >> 16) & 255);
    const UInt32 g = mix((src >> 8) & 255, (dst >> 8) & 255);
    const UInt32 b = mix(src & 255, dst & 255);
    return kPainted | (r << 16) | (g << 8) | b;
}

// Puts the rows of an image's srcRect onto its dstRect in the canvas, with
// QuickDraw's nearest-pixel scaling. Rows arrive in order, each once.
class RowPlacer {
public:
    // Works out the target rectangle and the column table once, so that Put only has to look
    // columns up. A null canvas, an empty rectangle or an image wholly left or right of the window
    // leaves fActive false. Put then does nothing, and callers can go on feeding rows without a
    // test of their own.
    RowPlacer(PictCanvas* canvas, const Rect& bounds, const Rect& srcRect, const Rect& dstRect,
        const PictRegion* mask, const PlaceMode& mode)
        : fCanvas(canvas)
        , fBounds(bounds)
        , fSrc(srcRect)
        , fMask(mask)
        , fMode(mode)
    {
        if (!canvas || Width(srcRect) <= 0 || Height(srcRect) <= 0 || Width(dstRect) <= 0 || Height(dstRect) <= 0)
            return;
        fX0 = canvas->MapX(dstRect.left);
        fX1 = canvas->MapX(dstRect.right);
        fY0 = canvas->MapY(dstRect.top);
        fY1 = canvas->MapY(dstRect.bottom);
        if (fX0 >= fX1 || fY0 >= fY1)
            return;
        // The source column of every target column the canvas holds.
        const int from = std::max(fX0, canvas->WindowLeft());
        const int to = std::min(fX1, canvas->WindowLeft() + canvas->Width());
        if (from >= to)
            return;
        fColumnsFrom = from;
        fColumns.resize(static_cast<std::size_t>(to - from));
        // Columns are counted from the true left edge of the destination, not from the window's,
        // so a window onto part of an image shows the same pixels as the whole would. Two source
        // columns stretched over three give 0, 0, 1. The product is taken in 64 bits because it
        // can pass the int range.
        const SInt64 targetWidth = SInt64(fX1) - fX0;
        for (int x = from; x < to; ++x)
            fColumns[static_cast<std::size_t>(x - from)] = fSrc.left + static_cast<int>(SInt64(x - fX0) * Width(fSrc) / targetWidth);
        fActive = true;
    }

    // Takes one source row and writes all the target rows that show it, which may be several when
    // enlarging and none when shrinking. `y` is in the image's own coordinates. One of the two
    // pointers may be null; its value then counts as 0.
    void Put(int y, const UInt32* pixels, const UInt8* bits)
    {
        if (!fActive || y < fSrc.top || y >= fSrc.bottom)
            return;
        const SInt64 k = y - fSrc.top;
        const SInt64 targetHeight = SInt64(fY1) - fY0;
        const SInt64 sourceHeight = Height(fSrc);
        // Rounding both ends up makes neighbouring source rows meet with no gap or overlap. Two
        // rows stretched to three give [0, 2) and [2, 3). Four rows shrunk to two give [0, 1), [1,
        // 1), [1, 2) and [2, 2), so rows 1 and 3 are dropped. This is the same choice the column
        // table makes.
        int first = fY0 + static_cast<int>((k * targetHeight + sourceHeight - 1) / sourceHeight);
        int last = fY0 + static_cast<int>(((k + 1) * targetHeight + sourceHeight - 1) / sourceHeight);
        first = std::max(first, fCanvas->WindowTop());
        last = std::min(last, fCanvas->WindowTop() + fCanvas->Height());
        for (int ty = first; ty < last; ++ty) {
            fCanvas->RowSpans(ty, fX0, fX1, fMask, fSpans);
            // Shifted by the window's left edge so that `row` can be indexed with target columns,
            // the coordinates the spans use. Row makes the canvas's pixels if there are none yet.
            UInt32* row = fCanvas->Row(ty) - fCanvas->WindowLeft();
            for (const auto& span : fSpans) {
                for (int tx = span.first; tx < span.second; ++tx) {
                    const int sx = fColumns[static_cast<std::size_t>(tx - fColumnsFrom)];
                    // srcRect may reach past the image. Such columns have no pixel to read, so the
                    // canvas keeps what it had there.
                    if (sx < fBounds.left || sx >= fBounds.right)
                        continue;
                    const std::size_t i = static_cast<std::size_t>(sx - fBounds.left);
                    PutPixel(row[tx], pixels ? pixels[i] : 0, bits ? bits[i] : 0);
                }
            }
        }
    }

private:
    void PutPixel(UInt32& dst, UInt32 src, UInt8 bit)
    {
        if (fMode.invertBits)
            bit = !bit;
        switch (fMode.kind) {
        case PlaceMode::Copy:
            dst = kPainted | (src & kRGBMask);
            break;
        case PlaceMode::Transparent:
            if ((src & kRGBMask) != fMode.bg)
                dst = kPainted | (src & kRGBMask);
            break;
        case PlaceMode::Blend:
            // Fully clear pixels are left alone instead of mixed, because mixing would give the
            // canvas pixel the painted alpha.
            if (src >> 24)
                dst = BlendOver(dst, src);
            break;
        case PlaceMode::BitsCopy:
            dst = kPainted | (bit ? fMode.fg : fMode.bg);
            break;
        case PlaceMode::BitsOr:
            if (bit)
                dst = kPainted | fMode.fg;
            break;
        case PlaceMode::BitsXor:
            if (bit)
                dst = kPainted | (~dst & kRGBMask);
            break;
        case PlaceMode::BitsBic:
            if (bit)
                dst = kPainted | fMode.bg;
            break;
        }
    }

    // Null when the picture is only being read; the constructor then leaves the placer inactive.
    PictCanvas* fCanvas;
    Rect fBounds;
    Rect fSrc;
    const PictRegion* fMask;
    PlaceMode fMode;
    bool fActive { false };
    int fX0 { 0 };
    int fX1 { 0 };
    int fY0 { 0 };
    int fY1 { 0 };
    // The target column that the first entry of fColumns stands for. Lookups subtract it, since
    // the table covers only the columns inside the window.
    int fColumnsFrom { 0 };
    std::vector<int> fColumns;
    std::vector<std::pair<int, int>> fSpans;
};

// ---------------------------------------------------------------------------
// Patterns

struct PictPattern {
    // Bits is an 8 by 8 pattern drawn in the colours current at drawing time, Solid is one fixed
    // colour, and Tile repeats a block of coloured pixels.
    enum Kind { Bits, Solid, Tile };
    Kind kind { Bits };
    // All bits set, so a default pattern paints plain foreground. Inverting a shape relies on
    // this: with patXor every pixel of the area is flipped.
    UInt8 bits[8] { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    UInt32 rgb { 0 };
    std::vector<UInt32> tile;
    int tileWidth { 0 };
    int tileHeight { 0 };

    static PictPattern FromBits(const UInt8* b)
    {
        PictPattern p;
        std::memcpy(p.bits, b, 8);
        return p;
    }
};

// Limits what one pattern may allocate: 1024 by 1024 pixels still fit, and anything larger is
// treated as corrupt data.
constexpr std::size_t kMaxTilePixels = std::size_t(1) << 20;

// ---------------------------------------------------------------------------
// The player

class PictPlayer {
public:
    // The header is kept by reference and must live as long as the player. Reading starts at the
    // first opcode after it. The pen and fill patterns start solid, while the background starts
    // with no bits set and so erases to the background colour.
    PictPlayer(const UInt8* data, std::size_t size, const PictHeader& header, PictCanvas* canvas,
        PictContents* contents)
        : fIn(data, size, header.firstOpcode)
        , fHeader(header)
        , fCanvas(canvas)
        , fContents(contents)
    {
        static const UInt8 kWhite[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
        fBack = PictPattern::FromBits(kWhite);
    }

    // Reads opcodes one after another until the end opcode; data that stops earlier is an error.
    // Each opcode must be consumed to its exact length, since nothing else marks where the next
    // one begins.
    OSErr Play()
    {
        const bool v2 = fHeader.version == 2;
        for (;;) {
            if (v2)
                fIn.AlignToWord();
            const UInt16 op = v2 ? fIn.U16() : fIn.U8();
            if (fIn.Failed())
                return pictureDataErr;
            if (op == kOpEndPic)
                return fQuickTimeError;
            // After a QuickTime image comes its stand-in for readers without
            // QuickTime: a bit map, or the "QuickTime is needed" text. It is
            // read but not drawn when the image was drawn, and drawn when it
            // was not.
            PictCanvas* const canvas = fCanvas;
            const OpKind kind = KindOf(op);
            if (fFallback != Fallback::None && kind != OpKind::State) {
                const bool partOfIt = kind == OpKind::Bits || kind == OpKind::Text;
                // The opcode still runs, only without a canvas. Its bytes are consumed and the
                // text position moves on as usual, which skipping it outright would not do. The
                // canvas is put back after the call, also when the opcode failed.
                if (partOfIt && fFallback == Fallback::Skip)
                    fCanvas = nullptr;
                if (partOfIt && fFallback == Fallback::Draw && canvas)
                    fQuickTimeError = noErr;
                if (!partOfIt || kind == OpKind::Bits)
                    fFallback = Fallback::None;
            }
            const OSErr err = Opcode(op);
            fCanvas = canvas;
            if (err != noErr)
                return err;
            if (fIn.Failed())
                return pictureDataErr;
        }
    }

private:
    enum class OpKind { State, Bits, Text, QuickTime, Drawing };
    enum class Fallback { None, Skip, Draw };

    static OpKind KindOf(UInt16 op)
    {
        if (op == 0x0090 || op == 0x0091 || (op >= 0x0098 && op <= 0x009B))
            return OpKind::Bits;
        if (op >= 0x0028 && op <= 0x002B)
            return OpKind::Text;
        if (op == 0x8200 || op == 0x8201)
            return OpKind::QuickTime;
        if ((op >= 0x0020 && op <= 0x0023) || (op >= 0x0030 && op <= 0x008F))
            return OpKind::Drawing;
        return OpKind::State;
    }

    // Runs one opcode whose number has been read already. On return the reader stands behind the
    // opcode's data. Several cases return noErr without checking their reads, because Play tests
    // the reader after each call.
    OSErr Opcode(UInt16 op)
    {
        switch (op) {
        case 0x0001: { // Clip
            PictRegion clip;
            if (!clip.Read(fIn))
                return pictureDataErr;
            if (fCanvas)
                fCanvas->SetClip(clip);
            return noErr;
        }
        case 0x0002: // BkPat
        case 0x0009: // PnPat
        case 0x000A: { // FillPat
            const UInt8* bits = fIn.Take(8);
            if (!bits)
                return pictureDataErr;
            Pattern(op) = PictPattern::FromBits(bits);
            return noErr;
        }
        case 0x0007: // PnSize
            fPenHeight = fIn.S16();
            fPenWidth = fIn.S16();
            return noErr;
        case 0x0008: // PnMode
            fPenMode = fIn.S16();
            return noErr;
        case 0x000C: // Origin
            // The origin adds up over the picture and is subtracted from points and rectangles as
            // they are read. A shape stored earlier therefore stays where it was when a later
            // origin change comes.
            fOriginH += fIn.S16();
            fOriginV += fIn.S16();
            return noErr;
        case 0x000E: // FgColor
            fFg = OldColorToRGB(fIn.S32());
            return noErr;
        case 0x000F: // BkColor
            fBg = OldColorToRGB(fIn.S32());
            return noErr;
        case 0x0011: // VersionOp
            // The version bytes that follow differ in length: one in version 1, two (02 FF) in
            // version 2. Normally ReadPictHeader has passed this opcode, and only a repeated one
            // gets here.
            fIn.Skip(fHeader.version == 2 ? 2 : 1);
            return noErr;
        case 0x0012: // BkPixPat
        case 0x0013: // PnPixPat
        case 0x0014: // FillPixPat
            return ReadPixPat(op);
        case 0x001A: // RGBFgCol
        case 0x001B: { // RGBBkCol
            const UInt16 r = fIn.U16();
            const UInt16 g = fIn.U16();
            const UInt16 b = fIn.U16();
            (op == 0x001A ? fFg : fBg) = RGB16ToARGB(r, g, b) & kRGBMask;
            return noErr;
        }
        case 0x0090: // BitsRect
        case 0x0091: // BitsRgn
        case 0x0098: // PackBitsRect
        case 0x0099: // PackBitsRgn
        case 0x009A: // DirectBitsRect
        case 0x009B: // DirectBitsRgn
            return PlayImage(op);
        case 0x8200: { // CompressedQuickTime
            const UInt32 length = fIn.U32();
            const UInt8* data = fIn.Take(length);
            if (!data)
                return pictureDataErr;
            // The image gets a reader of its own, limited to the opcode's length. The main reader
            // already stands behind the data, so the stream stays in step however much the image
            // code reads.
            PictByteReader opData(data, length);
            PictImageRecord record;
            record.opcode = op;
            OSErr err = PlayQuickTimeImage(opData, fCanvas, record);
            // An image that cannot be shown is still listed, since its record was filled before
            // the codec was refused. One with corrupt data is not.
            if (fContents && (err == noErr || err == unimpErr))
                fContents->images.push_back(record);
            if (!fCanvas)
                return err;
            fFallback = err == noErr ? Fallback::Skip : Fallback::None;
            if (err == unimpErr) {
                // A codec or placement we cannot show: the stand-in is drawn.
                fFallback = Fallback::Draw;
                fQuickTimeError = err;
                err = noErr;
            }
            return err;
        }
        default:
            break;
        }
        if ((op >= 0x0003 && op <= 0x0005) || op == 0x000B || op == 0x000D || op == 0x002C || (op >= 0x0020 && op <= 0x002B))
            return PenAndText(op);
        if (op >= 0x0030 && op <= 0x008F && (op & 7) <= 4)
            return Shape(op);
        return SkipData(op);
    }

    // Points are stored vertical first. The origin in force at reading time is taken off and the
    // result wraps to 16 bits.
    Point ReadPoint()
    {
        Point p;
        p.v = fIn.S16();
        p.h = fIn.S16();
        return Point { static_cast<SInt16>(p.v - fOriginV), static_cast<SInt16>(p.h - fOriginH) };
    }

    // Handles text settings, lines and text. Lines share fPenLoc and text has fTextLoc, so drawing
    // text does not move the point where the next LineFrom starts.
    OSErr PenAndText(UInt16 op)
    {
        switch (op) {
        case 0x0003: // TxFont
            fTxFont = fIn.S16();
            return noErr;
        case 0x0004: // TxFace
            fTxFace = fIn.U8();
            return noErr;
        case 0x0005: // TxMode
            fTxMode = fIn.S16();
            return noErr;
        case 0x000B: // OvSize
            fOvalHeight = fIn.S16();
            fOvalWidth = fIn.S16();
            return noErr;
        case 0x000D: // TxSize
            fTxSize = fIn.S16();
            return noErr;
        case 0x002C: { // FontName: length, font number, name
            const UInt16 length = fIn.U16();
            const UInt8* data = fIn.Take(length);
            if (!data)
                return pictureDataErr;
            // Byte 2 is the name's length and must fit in what is left after the three leading
            // bytes. A length of 8 leaves room for a name of up to 5 characters. A name that
            // doesn't fit is ignored and not an error, because the record as a whole was read.
            if (length >= 3 && data[2] <= length - 3u) {
                const SInt16 number = static_cast<SInt16>((data[0] << 8) | data[1]);
                fFontNames[number] = std::string(reinterpret_cast<const char*>(data + 3), data[2]);
            }
            return noErr;
        }
        case 0x0020: { // Line
            const Point from = ReadPoint();
            const Point to = ReadPoint();
            if (fIn.Failed())
                return pictureDataErr;
            DrawLine(from, to);
            return noErr;
        }
        case 0x0021: { // LineFrom
            const Point to = ReadPoint();
            if (fIn.Failed())
                return pictureDataErr;
            DrawLine(fPenLoc, to);
            return noErr;
        }
        case 0x0022: { // ShortLine
            const Point from = ReadPoint();
            // The short forms hold signed bytes, so a line can reach from -128 to 127 in each
            // direction, horizontal first, unlike the order in a stored point.
            const SInt8 dh = static_cast<SInt8>(fIn.U8());
            const SInt8 dv = static_cast<SInt8>(fIn.U8());
            if (fIn.Failed())
                return pictureDataErr;
            DrawLine(from, Point { static_cast<SInt16>(from.v + dv), static_cast<SInt16>(from.h + dh) });
            return noErr;
        }
        case 0x0023: { // ShortLineFrom
            const SInt8 dh = static_cast<SInt8>(fIn.U8());
            const SInt8 dv = static_cast<SInt8>(fIn.U8());
            if (fIn.Failed())
                return pictureDataErr;
            DrawLine(fPenLoc, Point { static_cast<SInt16>(fPenLoc.v + dv), static_cast<SInt16>(fPenLoc.h + dh) });
            return noErr;
        }
        default:
            break;
        }
        // Text: LongText sets the text's place; the others move it by
        // unsigned bytes. The place does not advance with the text.
        if (op == 0x0028) {
            fTextLoc = ReadPoint();
        } else {
            // DHText carries only the horizontal byte, DVText only the vertical one, and DHDVText
            // both in this order. The order of the two lines matters because both read the stream.
            const UInt8 dh = op == 0x002A ? 0 : fIn.U8();
            const UInt8 dv = op == 0x0029 ? 0 : fIn.U8();
            fTextLoc.h = static_cast<SInt16>(fTextLoc.h + dh);
            fTextLoc.v = static_cast<SInt16>(fTextLoc.v + dv);
        }
        const UInt8 count = fIn.U8();
        const UInt8* text = fIn.Take(count);
        if (!text)
            return pictureDataErr;
        DrawText(text, count);
        return noErr;
    }

    // The plain and the pixel pattern opcodes of one kind share a slot, so whichever came last is
    // in force.
    PictPattern& Pattern(UInt16 op)
    {
        switch (op) {
        case 0x0002:
        case 0x0012:
            return fBack;
        case 0x0009:
        case 0x0013:
            return fPen;
        default:
            return fFill;
        }
    }

    // Reads over an opcode we do not draw, by the lengths of the opcode table.
    OSErr SkipData(UInt16 op)
    {
        std::size_t n = 0;
        if (op >= 0x8100) {
            // Opcodes from 0x8100 up carry a 32-bit length, those from 0x8000 to 0x80FF no data at
            // all.
            n = fIn.U32();
        } else if (op >= 0x8000) {
            n = 0;
        } else if (op >= 0x0100) {
            // The high byte counts words: opcode 0x02FF is followed by 2 * 2 = 4 bytes. This lets
            // a picture with unknown opcodes in this range still be played.
            n = std::size_t(op >> 8) * 2;
        } else if (op >= 0x00D0 && op <= 0x00FE) {
            n = fIn.U32();
        } else if (op >= 0x00B0 && op <= 0x00CF) {
            n = 0;
        } else if (op == 0x00A0) { // ShortComment
            n = 2;
        } else if (op == 0x00A1) { // LongComment
            // The comment's kind comes first and is not used; the word after it is the length of
            // its data.
            fIn.U16();
            n = fIn.U16();
        } else if ((op >= 0x00A2 && op <= 0x00AF) || (op >= 0x0092 && op <= 0x0097) || (op >= 0x009C && op <= 0x009F)
            || (op >= 0x0024 && op <= 0x0027) || (op >= 0x002C && op <= 0x002F)) {
            n = fIn.U16(); // reserved and font/justify/glyph records: word length
        } else if ((op >= 0x0080 && op <= 0x0087)) { // regions
            PictRegion region;
            return region.Read(fIn) ? OSErr(noErr) : OSErr(pictureDataErr);
        } else if (op >= 0x0070 && op <= 0x0077) { // polygons
            const UInt16 size = fIn.U16();
            if (size < 2)
                return pictureDataErr;
            // The stored size counts its own two bytes, which have been read by now. A size below
            // 2 would make the subtraction wrap to a huge length.
            n = size - 2u;
        } else if ((op >= 0x0078 && op <= 0x007F) || (op >= 0x0088 && op <= 0x008F) || (op >= 0x0038 && op <= 0x003F)
            || (op >= 0x0048 && op <= 0x004F) || (op >= 0x0058 && op <= 0x005F)) {
            n = 0; // "same" shapes
        } else if (op >= 0x0068 && op <= 0x006F) {
            n = 4; // same arc: angles
        } else if (op >= 0x0060 && op <= 0x0067) {
            n = 12; // arc: rect and angles
        } else if ((op >= 0x0030 && op <= 0x0037) || (op >= 0x0040 && op <= 0x0047) || (op >= 0x0050 && op <= 0x0057)) {
            n = 8; // rect, round rect, oval
        } else {
            switch (op) {
            case 0x0000: // NOP
            case 0x0017:
            case 0x0018:
            case 0x0019:
            case 0x001C: // HiliteMode
            case 0x001E: // DefHilite
                n = 0;
                break;
            case 0x0004: // TxFace
                n = 1;
                break;
            case 0x0003: // TxFont
            case 0x0005: // TxMode
            case 0x000D: // TxSize
            case 0x0015: // PnLocHFrac
            case 0x0016: // ChExtra
            case 0x0023: // ShortLineFrom
                n = 2;
                break;
            case 0x0006: // SpExtra
            case 0x000B: // OvSize
            case 0x0021: // LineFrom
                n = 4;
                break;
            case 0x001D: // HiliteColor
            case 0x001F: // OpColor
            case 0x0022: // ShortLine
                n = 6;
                break;
            case 0x0010: // TxRatio
            case 0x0020: // Line
                n = 8;
                break;
            case 0x0028: // LongText: point, count, text
                fIn.Skip(4);
                n = fIn.U8();
                break;
            case 0x0029: // DHText
            case 0x002A: // DVText
                fIn.Skip(1);
                n = fIn.U8();
                break;
            case 0x002B: // DHDVText
                fIn.Skip(2);
                n = fIn.U8();
                break;
            default:
                return pictureDataErr;
            }
        }
        // A length that runs past the end of the data makes the picture corrupt, so truncation is
        // noticed even in opcodes that draw nothing.
        return fIn.Skip(n) ? OSErr(noErr) : OSErr(pictureDataErr);
    }

    // Builds the pattern in a local and stores it only once all of it was read, so a failed read
    // leaves the current pattern as it was. The 8 bytes in front are a plain pattern, which
    // remains in use when a full pattern turns out to have no pixels.
    OSErr ReadPixPat(UInt16 op)
    {
        const UInt16 patType = fIn.U16();
        const UInt8* bits = fIn.Take(8);
        if (!bits)
            return pictureDataErr;
        PictPattern pattern = PictPattern::FromBits(bits);
        if (patType == 2) { // dither pattern: its colour
            const UInt16 r = fIn.U16();
            const UInt16 g = fIn.U16();
            const UInt16 b = fIn.U16();
            pattern.kind = PictPattern::Solid;
            pattern.rgb = RGB16ToARGB(r, g, b) & kRGBMask;
        } else if (patType == 1) { // full pixel pattern
            PixImage img;
            const UInt16 rowBytes = fIn.U16();
            img.bounds = fIn.ReadRect();
            img.rowBytes = rowBytes & 0x3FFF;
            img.isPixMap = true;
            ReadPixMapFields(fIn, img);
            img.direct = img.pixelType == 16;
            // The top bit marks a pixel map. Without it the fields just read would not have been
            // one, so the data is refused.
            if (fIn.Failed() || !(rowBytes & 0x8000))
                return pictureDataErr;
            if (!img.direct && !ReadColorTable(fIn, img))
                return pictureDataErr;
            RowLayout layout;
            if (!LayoutRows(img, true, layout))
                return pictureDataErr;
            const int w = Width(img.bounds);
            const int h = Height(img.bounds);
            // Checked before the tile is allocated. LayoutRows has refused negative sizes by now,
            // so the casts cannot turn one into a huge count.
            if (std::size_t(w) * std::size_t(h) > kMaxTilePixels)
                return pictureDataErr;
            RowReader rows(img, layout);
            pattern.tile.resize(std::size_t(w) * std::size_t(h));
            for (int y = 0; y < h; ++y) {
                if (!rows.Next(fIn))
                    return pictureDataErr;
                std::copy_n(rows.Pixels(), w, pattern.tile.begin() + std::ptrdiff_t(y) * w);
            }
            if (w > 0 && h > 0) {
                pattern.kind = PictPattern::Tile;
                pattern.tileWidth = w;
                pattern.tileHeight = h;
            }
        } else if (patType != 0) {
            return pictureDataErr;
        }
        if (fIn.Failed())
            return pictureDataErr;
        Pattern(op) = std::move(pattern);
        return noErr;
    }

    // Shapes: rectangles, rounded rectangles, ovals, arcs, polygons and
    // regions in their frame, paint, erase, invert and fill forms, and the
    // "same" forms. Rectangles, rounded rectangles, ovals and arcs share the
    // last rectangle; polygons and regions keep their own.
    OSErr Shape(UInt16 op)
    {
        const int verb = op & 7;
        const bool same = (op & 8) != 0;
        // Shapes come in groups of 16 opcodes: 0x0059 is (0x59 - 0x30) >> 4 = 2, an oval, with
        // verb 1 (paint) and the "same" bit set, so it paints the last rectangle as an oval.
        const int kind = (op - 0x0030) >> 4; // 0 rect, 1 round rect, 2 oval, 3 arc, 4 polygon, 5 region
        if (kind <= 3 && !same) {
            const Rect r = fIn.ReadRect();
            fLastRect = OffsetRect16(r, -fOriginH, -fOriginV);
        }
        // The angles are read for the "same" form too: an arc repeats the rectangle but always
        // brings its own angles.
        if (kind == 3) {
            fArcStart = fIn.S16();
            fArcAngle = fIn.S16();
        } else if (kind == 4 && !same) {
            const UInt16 size = fIn.U16();
            fIn.ReadRect(); // the points' box
            // The size covers its own 2 bytes and the 8 of the box, then 4 a point. A size of 22
            // means (22 - 10) / 4 = 3 points; one that does not divide evenly is corrupt.
            if (fIn.Failed() || size < 10 || (size - 10) % 4 != 0)
                return pictureDataErr;
            fLastPoly.resize((size - 10u) / 4);
            for (Point& p : fLastPoly)
                p = ReadPoint();
        } else if (kind == 5 && !same) {
            if (!fLastRegion.Read(fIn))
                return pictureDataErr;
            // The region keeps its coordinates as read, unlike rectangles and polygons, so the
            // origin of that moment is stored beside it. A later "same" region is then drawn where
            // the first was, even if the origin has changed since.
            fLastRegionOrigin = Point { static_cast<SInt16>(fOriginV), static_cast<SInt16>(fOriginH) };
        }
        if (fIn.Failed())
            return pictureDataErr;
        // By now all the data has been read and the last shape remembered, so stopping here leaves
        // nothing undone for a picture that is only checked.
        if (!fCanvas)
            return noErr;

        const Point pen = ScaledPen();
        const bool frame = verb == 0;
        // A pen without width or height frames nothing. ScaleLength returns lengths of zero or
        // less unscaled, so this test works after scaling.
        if (frame && (pen.h <= 0 || pen.v <= 0))
            return noErr;
        const Rect r = TargetRect(fLastRect);
        // The frame lies inside the shape: the pen's thickness is taken off on all four sides. A
        // rectangle from 10 to 50 with a pen 2 wide leaves an inner one from 12 to 48.
        const Rect inner { static_cast<SInt16>(r.top + pen.v), static_cast<SInt16>(r.left + pen.h),
            static_cast<SInt16>(r.bottom - pen.v), static_cast<SInt16>(r.right - pen.h) };
        const QRegion window(fCanvas->WindowLeft(), fCanvas->WindowTop(), fCanvas->Width(), fCanvas->Height());
        QRegion area;
        switch (kind) {
        case 0:
            area = QRegion(qd::ToQRect(r));
            if (frame)
                area -= QRegion(qd::ToQRect(inner));
            break;
        case 1: {
            const int ow = ScaleLength(fOvalWidth, true);
            const int oh = ScaleLength(fOvalHeight, false);
            area = qd::RoundRectRegion(r, ow, oh);
            // The inner corners lose the pen's thickness on both sides, so that the frame keeps
            // its width around the curve.
            if (frame)
                area -= qd::RoundRectRegion(inner, ow - 2 * pen.h, oh - 2 * pen.v);
            break;
        }
        case 2:
        case 3:
            area = qd::OvalRegion(r);
            if (frame)
                area -= qd::OvalRegion(inner);
            if (kind == 3)
                area = qd::WedgeOf(area & window, r, fArcStart, fArcAngle);
            break;
        case 4: {
            std::vector<Point> points(fLastPoly.size());
            std::transform(fLastPoly.begin(), fLastPoly.end(), points.begin(), [this](Point p) { return TargetPoint(p); });
            if (frame) {
                // Only the segments between listed points are drawn. An outline closes just when
                // the picture repeats its first point at the end.
                for (std::size_t i = 1; i < points.size(); ++i)
                    area |= LineInWindow(points[i - 1], points[i], pen);
                if (points.size() == 1)
                    area = LineInWindow(points[0], points[0], pen);
            } else {
                area = qd::PolygonRegion(ClipPolygon(points, Reach()));
            }
            break;
        }
        default:
            // The rows around the canvas too, so that the frame is not
            // found at the canvas's edge.
            area = TargetRegion(fLastRegion, fLastRegionOrigin, frame ? pen.v + 1 : 0);
            // The frame is the region less its inset copy. The extra rows of the region that this
            // needs lie outside the canvas and are cut off by the window below. Columns need no
            // such margin, since TargetRegion does not cut them.
            if (frame)
                area -= qd::InsetRegion(area, pen.h, pen.v);
            break;
        }
        area &= window;
        // Frame and paint use the pen's pattern and mode. Erase, invert and fill bring their own
        // mode, so the current pen mode has no effect on them.
        switch (verb) {
        case 0:
        case 1: FillRegion(area, fPen, fPenMode); break;
        case 2: FillRegion(area, fBack, patCopy); break;
        case 3: FillRegion(area, PictPattern(), patXor); break;
        default: FillRegion(area, fFill, patCopy); break;
        }
        return noErr;
    }

    // Picture coordinates to target coordinates, kept in QuickDraw's range.
    static SInt16 Clamp16(int v) { return static_cast<SInt16>(std::clamp(v, -32768, 32767)); }
    Rect TargetRect(const Rect& r) const
    {
        return Rect { Clamp16(fCanvas->MapY(r.top)), Clamp16(fCanvas->MapX(r.left)), Clamp16(fCanvas->MapY(r.bottom)),
            Clamp16(fCanvas->MapX(r.right)) };
    }
    Point TargetPoint(Point p) const { return Point { Clamp16(fCanvas->MapY(p.v)), Clamp16(fCanvas->MapX(p.h)) }; }
    // A length scaled as QuickDraw scales pen and oval sizes: never below 1.
    int ScaleLength(int length, bool horizontal) const
    {
        // Zero and negative lengths come back as they are, so callers can still see that there is
        // nothing to draw. Positive ones are held at 1 or more: a pen of 1 shrunk from 400 units
        // to 100 pixels would otherwise come out as 0 and vanish.
        if (length <= 0)
            return length;
        const Rect& source = fCanvas->Source();
        const SInt64 scaled = horizontal
            ? SInt64(length) * fCanvas->TargetWidth() / std::max(1, source.right - source.left)
            : SInt64(length) * fCanvas->TargetHeight() / std::max(1, source.bottom - source.top);
        return static_cast<int>(std::clamp<SInt64>(scaled, 1, 32767));
    }
    Point ScaledPen() const
    {
        return Point { static_cast<SInt16>(ScaleLength(fPenHeight, false)), static_cast<SInt16>(ScaleLength(fPenWidth, true)) };
    }
    // A region of the picture (read when the origin was `origin`) in target
    // coordinates, for the rows the canvas holds and `margin` rows around.
    QRegion TargetRegion(const PictRegion& region, Point origin, int margin) const
    {
        const Rect& box = region.Box();
        const int dh = origin.h;
        const int dv = origin.v;
        std::vector<QRect> rects;
        // Only rows near the window are visited, so a tall region costs no more than its visible
        // part. The box is moved by the stored origin first, because the region still has the
        // coordinates it was read with.
        const int y0 = std::max(fCanvas->MapY(box.top - dv), fCanvas->WindowTop() - margin);
        const int y1 = std::min(fCanvas->MapY(box.bottom - dv), fCanvas->WindowTop() + fCanvas->Height() + margin);
        std::vector<std::pair<int, int>> spans;
        for (int y = y0; y < y1; ++y) {
            // Each target row is looked up in the picture row it shows. Adding dv goes back to the
            // region's own coordinates, and the spans found there are moved by -dh before they are
            // scaled.
            region.RowSpans(fCanvas->PictureRow(y) + dv, spans);
            for (const auto& span : spans) {
                const int l = fCanvas->MapX(span.first - dh);
                const int r = fCanvas->MapX(span.second - dh);
                // Spans that shrink to nothing are dropped. The rows go from top to bottom because
                // setRects wants its rectangles sorted by y.
                if (l < r)
                    rects.push_back(QRect(l, y, r - l, 1));
            }
        }
        QRegion out;
        if (!rects.empty())
            out.setRects(rects.data(), static_cast<int>(rects.size()));
        return out;
    }

    void DrawLine(Point from, Point to)
    {
        // The pen moves even when nothing is drawn, with no canvas or an empty pen, since the next
        // LineFrom starts from here.
        fPenLoc = to;
        if (!fCanvas)
            return;
        const Point pen = ScaledPen();
        if (pen.h <= 0 || pen.v <= 0)
            return;
        FillRegion(LineInWindow(TargetPoint(from), TargetPoint(to), pen), fPen, fPenMode);
    }

    // The canvas with a wide margin: shapes are cut to it before their
    // pixels are worked out, so that a picture of far-reaching lines and
    // polygons costs what its visible part costs. Lines that cross the cut
    // move by at most half a pixel there, far from what is seen.
    QRect Reach() const
    {
        constexpr int kMargin = 256;
        return QRect(fCanvas->WindowLeft() - kMargin, fCanvas->WindowTop() - kMargin, fCanvas->Width() + 2 * kMargin,
            fCanvas->Height() + 2 * kMargin);
    }

    // The pixels of a line (target coordinates) inside the canvas.
    QRegion LineInWindow(Point a, Point b, Point pen) const
    {
        const QRect window(fCanvas->WindowLeft(), fCanvas->WindowTop(), fCanvas->Width(), fCanvas->Height());
        // The pen hangs below and to the right of the line's points, so the box grows on those two
        // sides only. A line just left of the window can still show through its pen.
        const QRect box = QRect(QPoint(std::min(a.h, b.h), std::min(a.v, b.v)), QPoint(std::max(a.h, b.h) + pen.h,
            std::max(a.v, b.v) + pen.v));
        if (!box.intersects(window) || !ClipSegment(a, b, Reach()))
            return QRegion();
        return qd::LineRegion(a, b, pen.h, pen.v) & QRegion(window);
    }

    // Liang-Barsky: the part of the segment inside r, ends rounded to pixels.
    static bool ClipSegment(Point& a, Point& b, const QRect& r)
    {
        const double x0 = a.h, y0 = a.v, dx = b.h - a.h, dy = b.v - a.v;
        double t0 = 0.0, t1 = 1.0;
        // Each pair stands for one edge, in the order left, right, top, bottom: q is the distance
        // inside the edge and p how fast the segment uses it up. From h = 0 to h = 100 with the
        // left edge at 20, p is -100 and q is -20, so t is 0.2 and the part kept starts at h = 20.
        const double p[4] = { -dx, dx, -dy, dy };
        const double q[4] = { x0 - r.left(), r.right() - x0, y0 - r.top(), r.bottom() - y0 };
        for (int i = 0; i < 4; ++i) {
            // The segment runs parallel to this edge, so it is wholly inside or wholly outside it,
            // and dividing by p would fail. A single point takes this way for all four edges.
            if (p[i] == 0) {
                if (q[i] < 0)
                    return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        if (t0 > t1)
            return false;
        // Both ends are worked out from the original start. `a` may be replaced before `b` is
        // computed, so it cannot serve as the base any more.
        const Point from = a;
        if (t0 > 0)
            a = Point { static_cast<SInt16>(std::lround(from.v + t0 * dy)), static_cast<SInt16>(std::lround(from.h + t0 * dx)) };
        if (t1 < 1)
            b = Point { static_cast<SInt16>(std::lround(from.v + t1 * dy)), static_cast<SInt16>(std::lround(from.h + t1 * dx)) };
        return true;
    }

    // Sutherland-Hodgman against r: inside r the odd-even area is unchanged.
    static std::vector<Point> ClipPolygon(const std::vector<Point>& points, const QRect& r)
    {
        std::vector<Point> in(points);
        std::vector<Point> out;
        // Each pass cuts the polygon at one edge and hands its result to the next. If nothing is
        // left after an edge, the remaining ones are skipped.
        for (int edge = 0; edge < 4 && !in.empty(); ++edge) {
            auto inside = [&](Point p) {
                switch (edge) {
                case 0: return p.h >= r.left();
                case 1: return p.h <= r.right();
                case 2: return p.v >= r.top();
                default: return p.v <= r.bottom();
                }
            };
            auto cross = [&](Point p, Point q) {
                const bool vertical = edge < 2;
                const double bound = edge == 0 ? r.left() : edge == 1 ? r.right() : edge == 2 ? r.top() : r.bottom();
                // Called only for two points on different sides of the edge, so the divisor is
                // never zero. From h = 0 to h = 100 with the bound at 20, t is 0.2, and the new
                // point lies a fifth of the way along.
                const double t = vertical ? (bound - p.h) / double(q.h - p.h) : (bound - p.v) / double(q.v - p.v);
                return vertical
                    ? Point { static_cast<SInt16>(std::lround(p.v + t * (q.v - p.v))), static_cast<SInt16>(bound) }
                    : Point { static_cast<SInt16>(bound), static_cast<SInt16>(std::lround(p.h + t * (q.h - p.h))) };
            };
            out.clear();
            for (std::size_t i = 0; i < in.size(); ++i) {
                const Point cur = in[i];
                // The first point's predecessor is the last one, so the closing side is cut as
                // well although the list does not repeat the start.
                const Point prev = in[(i + in.size() - 1) % in.size()];
                if (inside(cur)) {
                    if (!inside(prev))
                        out.push_back(cross(prev, cur));
                    out.push_back(cur);
                } else if (inside(prev)) {
                    out.push_back(cross(prev, cur));
                }
            }
            in.swap(out);
        }
        return in;
    }

    // Text at the text's place in the picture's font, face, size and mode,
    // scaled with the picture.
    void DrawText(const UInt8* text, std::size_t count)
    {
        if (!fCanvas || count == 0 || !qd::TextAvailable())
            return;
        const QString string = QString::fromStdString(
            MacRomanToUtf8(std::string_view(reinterpret_cast<const char*>(text), count)));
        // A size of 0 stands for the default of 12. The height scale is used, so text in a picture
        // stretched only sideways keeps its size.
        const int size = ScaleLength(fTxSize > 0 ? fTxSize : 12, false);
        QFont font = QDMakeFont(fTxFont, static_cast<short>(size), fTxFace);
        // Font numbers can mean different fonts on different systems, so a name given by the
        // picture decides when it disagrees with ours. Case is ignored in the comparison.
        const auto named = fFontNames.find(fTxFont);
        if (named != fFontNames.end()) {
            // A font the picture names: ours when the number means the same
            // font here, else the family of that name.
            Str255 ours;
            GetFontName(fTxFont, ours);
            const std::string name(reinterpret_cast<const char*>(ours + 1), ours[0]);
            if (QString::fromStdString(MacRomanToUtf8(name)).compare(
                    QString::fromStdString(MacRomanToUtf8(named->second)), Qt::CaseInsensitive) != 0)
                font.setFamily(QString::fromStdString(MacRomanToUtf8(named->second)));
        }
        const UInt32 fg = fFg;
        const UInt32 bg = fBg;
        // Bit clear draws the glyphs in the background colour. Apart from exclusive-or, the
        // remaining modes draw them in the foreground colour.
        const UInt32 ink = fTxMode == srcBic ? bg : fg;
        const qd::TextImage glyphs = qd::RenderText(font, fTxFace, string, QColor(QRgb(0xFF000000u | ink)));
        const Point at = TargetPoint(fTextLoc);
        // Copy mode paints the whole text box, from ascent to descent, in the background colour
        // before the glyphs go on top. The text's place is on the baseline.
        if (fTxMode == srcCopy) {
            const QRegion box(at.h, at.v - glyphs.ascent, glyphs.width, glyphs.ascent + glyphs.descent);
            FillRegion(box & QRegion(fCanvas->WindowLeft(), fCanvas->WindowTop(), fCanvas->Width(), fCanvas->Height()),
                Solid(bg), patCopy);
        }
        const int left = at.h - glyphs.origin.x();
        const int top = at.v - glyphs.origin.y();
        const QImage& image = glyphs.image;
        for (int iy = 0; iy < image.height(); ++iy) {
            const int y = top + iy;
            if (y < fCanvas->WindowTop() || y >= fCanvas->WindowTop() + fCanvas->Height())
                continue;
            fCanvas->RowSpans(y, left, left + image.width(), nullptr, fSpans);
            const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(iy));
            UInt32* row = fCanvas->Row(y) - fCanvas->WindowLeft();
            for (const auto& span : fSpans) {
                for (int x = span.first; x < span.second; ++x) {
                    const QRgb q = in[x - left];
                    const UInt32 a = qAlpha(q);
                    UInt32& px = row[x];
                    // An exclusive-or has no half steps, so a glyph pixel counts as set from an
                    // alpha of 128 and its soft edge is not blended.
                    if (fTxMode == srcXor) {
                        if (a >= 128)
                            px = kPainted | (~px & kRGBMask);
                        continue;
                    }
                    if (a == 0)
                        continue;
                    // The glyph colour is added without scaling, which treats it as already
                    // multiplied by its alpha, unlike in BlendOver. With alpha 128, a glyph value
                    // of 64 over 200 gives 64 + (200 * 127 + 127) / 255 = 164. The limit of 255
                    // stops a carry into the next component.
                    auto mix = [a](UInt32 s, UInt32 d) { return std::min<UInt32>(255, s + (d * (255 - a) + 127) / 255); };
                    px = kPainted | (mix(qRed(q), (px >> 16) & 255) << 16) | (mix(qGreen(q), (px >> 8) & 255) << 8)
                        | mix(qBlue(q), px & 255);
                }
            }
        }
    }

    static PictPattern Solid(UInt32 rgb)
    {
        PictPattern p;
        p.kind = PictPattern::Solid;
        p.rgb = rgb & kRGBMask;
        return p;
    }

    // Paints an area (target coordinates, inside the canvas) with a pattern
    // in a pen mode, within the clip.
    void FillRegion(const QRegion& area, const PictPattern& pattern, SInt16 penMode)
    {
        // Source modes used as pen modes act as their pattern modes.
        int mode = (penMode >= 0 && penMode < 16) ? (penMode & 7) : 0;
        // Pattern modes 8 to 15 and source modes 0 to 7 share their low three bits. Mode 10
        // (patXor) leaves 2, exclusive-or; mode 12 leaves 4, a copy with the bits inverted. Modes
        // outside 0 to 15 are drawn as a plain copy.
        const bool invertBits = (mode & 4) != 0;
        mode &= 3;
        for (const QRect& rc : area) {
            for (int y = rc.top(); y <= rc.bottom(); ++y) {
                // QRect's right() is the last column inside, while the spans end one past it, so 1
                // is added.
                fCanvas->RowSpans(y, rc.left(), rc.right() + 1, nullptr, fSpans);
                UInt32* row = fCanvas->Row(y) - fCanvas->WindowLeft();
                for (const auto& span : fSpans) {
                    for (int x = span.first; x < span.second; ++x)
                        PaintPixel(row[x], x, y, pattern, mode, invertBits);
                }
            }
        }
    }

    void PaintPixel(UInt32& px, int x, int y, const PictPattern& pattern, int mode, bool invertBits) const
    {
        if (pattern.kind != PictPattern::Bits) {
            // Coloured patterns have no bits to combine, so of the modes only exclusive-or
            // differs: it inverts the canvas and ignores the colour. The others copy.
            if (mode == 2) {
                px = kPainted | (~px & kRGBMask);
            } else if (pattern.kind == PictPattern::Solid) {
                px = kPainted | pattern.rgb;
            } else {
                // The remainder of a negative coordinate is negative in C++, so the width is added
                // and the remainder taken again. Column -3 in a tile 8 wide gives -3 + 8 = 5.
                const std::size_t tx = static_cast<std::size_t>(x % pattern.tileWidth + pattern.tileWidth) % pattern.tileWidth;
                const std::size_t ty = static_cast<std::size_t>(y % pattern.tileHeight + pattern.tileHeight) % pattern.tileHeight;
                px = kPainted | (pattern.tile[ty * pattern.tileWidth + tx] & kRGBMask);
            }
            return;
        }
        // The pattern is fixed to the target's coordinates, not to the shape, so neighbouring
        // shapes join without a seam, and it isn't scaled with the picture. The highest bit is the
        // leftmost pixel.
        bool bit = (pattern.bits[y & 7] >> (7 - (x & 7))) & 1;
        if (invertBits)
            bit = !bit;
        switch (mode) {
        case 0: px = kPainted | (bit ? fFg : fBg); break;
        case 1: if (bit) px = kPainted | fFg; break;
        case 2: if (bit) px = kPainted | (~px & kRGBMask); break;
        case 3: if (bit) px = kPainted | fBg; break;
        default: break;
        }
    }

    // Reads a bit map, an indexed or a direct pixel image with its rectangles, mode and optional
    // mask region, then streams the rows from RowReader to RowPlacer one at a time. The whole
    // image is never held in memory, whatever its height.
    OSErr PlayImage(UInt16 op)
    {
        const bool direct = op == 0x009A || op == 0x009B;
        const bool packedOpcode = op >= 0x0098;
        // The odd opcode of each pair is the form with a mask region.
        const bool withMask = (op & 1) != 0;
        PixImage img;
        img.direct = direct;
        if (direct)
            fIn.U32(); // base address
        const UInt16 rowBytes = fIn.U16();
        img.bounds = fIn.ReadRect();
        // The low 14 bits are the row length and the top bit marks a pixel map: 0x8064 is a pixel
        // map with 100 bytes a row.
        img.rowBytes = rowBytes & 0x3FFF;
        img.isPixMap = (rowBytes & 0x8000) != 0;
        if (direct && !img.isPixMap)
            return pictureDataErr;
        if (img.isPixMap) {
            ReadPixMapFields(fIn, img);
            // The colour table belongs to indexed pixel maps only. Direct images go straight on to
            // the rectangles, so reading a table there would put the stream out of step.
            if (!direct && (img.pixelType != 0 || !ReadColorTable(fIn, img)))
                return pictureDataErr;
            if (direct && img.pixelType != 16)
                return pictureDataErr;
        }
        const Rect srcRect = fIn.ReadRect();
        const Rect dstRect = OffsetRect16(fIn.ReadRect(), -fOriginH, -fOriginV);
        const SInt16 mode = fIn.S16();
        PictRegion mask;
        if (withMask) {
            if (!mask.Read(fIn))
                return pictureDataErr;
        }
        if (fIn.Failed())
            return pictureDataErr;
        RowLayout layout;
        if (!LayoutRows(img, packedOpcode, layout))
            return pictureDataErr;

        // Recorded once the description is accepted but before the rows are read, so an image
        // whose rows turn out to be short is still in the list when the error is returned.
        if (fContents) {
            PictImageRecord record;
            record.opcode = op;
            record.bounds = img.bounds;
            record.pixelSize = img.pixelSize;
            record.packType = img.packType;
            record.srcRect = srcRect;
            record.dstRect = dstRect;
            record.mode = mode;
            fContents->images.push_back(record);
        }

        const PlaceMode placeMode = ModeForImage(!img.isPixMap, mode, fFg, fBg);
        // With no canvas the placer ignores the rows, yet the loop reads them all the same: it is
        // the only way to find the end of packed data.
        RowPlacer placer(fCanvas, img.bounds, srcRect, dstRect, withMask ? &mask : nullptr, placeMode);
        RowReader rows(img, layout);
        const int height = Height(img.bounds);
        for (int y = 0; y < height; ++y) {
            if (!rows.Next(fIn))
                return pictureDataErr;
            placer.Put(img.bounds.top + y, img.isPixMap ? rows.Pixels() : nullptr, rows.Bits());
        }
        return noErr;
    }

    PictByteReader fIn;
    const PictHeader& fHeader;
    PictCanvas* fCanvas;
    PictContents* fContents;

    // Colours are held without alpha; kPainted is added where a pixel is written.
    UInt32 fFg { 0x000000 };
    UInt32 fBg { 0xFFFFFF };
    PictPattern fPen;
    PictPattern fFill;
    PictPattern fBack;
    SInt16 fPenWidth { 1 };
    SInt16 fPenHeight { 1 };
    SInt16 fPenMode { 8 }; // patCopy
    // Shared by rectangles, rounded rectangles, ovals and arcs, with the origin already taken off.
    // Until a picture gives one, the "same" forms use this empty rectangle.
    Rect fLastRect { 0, 0, 0, 0 };
    SInt16 fArcStart { 0 };
    SInt16 fArcAngle { 0 };
    SInt16 fOvalWidth { 0 };
    SInt16 fOvalHeight { 0 };
    std::vector<Point> fLastPoly;
    PictRegion fLastRegion;
    Point fLastRegionOrigin { 0, 0 };
    Point fPenLoc { 0, 0 };
    Point fTextLoc { 0, 0 };
    SInt16 fTxFont { 0 };
    SInt16 fTxFace { 0 };
    SInt16 fTxSize { 0 };
    SInt16 fTxMode { srcOr };
    std::map<SInt16, std::string> fFontNames;
    Fallback fFallback { Fallback::None };
    OSErr fQuickTimeError { noErr };
    int fOriginH { 0 };
    int fOriginV { 0 };
    // Kept between calls so that its memory is reused from row to row.
    std::vector<std::pair<int, int>> fSpans;
};

} // namespace

// The size must be tested before any byte is looked at. Version 1 needs bytes 10 and 11, and
// version 2 bytes 10 to 13, hence the second test of the size. A null pointer is the caller's to
// catch.
bool LooksLikePicture(const UInt8* data, std::size_t size)
{
    if (size < 12)
        return false;
    if (data[10] == 0x11 && data[11] == 0x01)
        return true;
    return size >= 14 && data[10] == 0x00 && data[11] == 0x11 && data[12] == 0x02 && data[13] == 0xFF;
}

OSErr ReadPictHeader(const UInt8* data, std::size_t size, PictHeader& header)
{
    header = PictHeader();
    if (!data || !LooksLikePicture(data, size))
        return pictureDataErr;
    // Reading starts behind the 2-byte size field, which is not used. The frame takes bytes 2 to
    // 9, so the version opcode lies at offset 10.
    PictByteReader in(data, size, 2);
    header.frame = in.ReadRect();
    if (data[10] == 0x11) {
        header.version = 1;
        header.firstOpcode = 12;
    } else {
        header.version = 2;
        in.Skip(4);
        header.firstOpcode = 14;
        // The header opcode of version 2 follows, unless the picture is one
        // of the early ones that lack it.
        if (in.Has(2) && ((in.Here()[0] << 8) | in.Here()[1]) == kOpHeader) {
            in.U16();
            const SInt16 version = in.S16();
            if (version == -2) {
                header.extended = true;
                in.U16(); // reserved
                header.hRes = in.S32();
                header.vRes = in.S32();
                header.source = in.ReadRect();
                in.U32(); // reserved
            } else {
                // Both forms of the header carry 24 bytes after the opcode, and 2 of them were
                // read as the version. The first opcode then lies at 14 + 2 + 24 = 40.
                in.Skip(22); // rest of the version -1 header (fixed-point box, reserved)
            }
            if (in.Failed())
                return pictureDataErr;
            header.firstOpcode = in.Pos();
        }
    }
    // Without resolution fields the opcodes use the frame's own coordinates, and the resolution
    // keeps its 72 dpi default.
    if (!header.extended)
        header.source = header.frame;
    // The frame of a small picture at a high resolution may round to nothing;
    // the coordinates the opcodes use must have an area.
    if (header.hRes <= 0 || header.vRes <= 0 || Width(header.source) <= 0 || Height(header.source) <= 0)
        return pictureDataErr;
    return noErr;
}

OSErr PlayPicture(const UInt8* data, std::size_t size, PictCanvas* canvas, PictContents* contents)
{
    PictHeader header;
    OSErr err = ReadPictHeader(data, size, header);
    if (err != noErr)
        return err;
    // Filled in before playing, so the caller has the header even when an opcode fails later.
    // Images are appended to the list, not put in place of what it held.
    if (contents)
        contents->header = header;
    // Rows, tiles and regions allocate while the picture plays. Running out of memory ends here as
    // a status code and does not reach the caller as an exception.
    try {
        PictPlayer player(data, size, header, canvas, contents);
        return player.Play();
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
}

void PictPlaceImage(PictCanvas& canvas, const UInt32* pixels, int w, int h, const Rect& srcRect, const Rect& dstRect,
    const PictRegion* mask, bool blendAlpha)
{
    PlaceMode mode;
    mode.kind = blendAlpha ? PlaceMode::Blend : PlaceMode::Copy;
    // The image's size has to fit in 16 bits, because RowPlacer takes its bounds as a Rect.
    const Rect bounds { 0, 0, static_cast<SInt16>(h), static_cast<SInt16>(w) };
    RowPlacer placer(&canvas, bounds, srcRect, dstRect, mask, mode);
    // Rows are held to the image as well as to srcRect, since the pixel pointer is valid for h
    // rows only. Columns outside the image are left out in Put.
    for (int y = std::max<int>(0, srcRect.top); y < std::min<int>(h, srcRect.bottom); ++y)
        placer.Put(y, pixels + std::size_t(y) * std::size_t(w), nullptr);
}
