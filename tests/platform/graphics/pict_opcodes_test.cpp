// Pictures built byte by byte: pixel images of every depth and packing,
// bit maps and their modes, scaling and regions, opcodes that are read over,
// QuickTime images, PackBits.

#include "graphics/PackBits.h"
#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include "pict_builder.h"
#include "support/ImageFixtures.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

using picttest::Decode;
using picttest::Decoded;
using picttest::HandleOf;
using picttest::PictBuilder;

// White with an alpha of 0. Pixels that a picture paints decode with an alpha of 0xFF, so
// comparing the whole word tells painted white (0xFFFFFFFF) from a pixel that no opcode touched;
// comparing only the colour would not.
constexpr UInt32 kUnpainted = 0x00FFFFFF;

// Appends the rows of an image as a PackBits opcode stores them.
void AppendRows(PictBuilder& b, int rowBytes, const std::vector<std::vector<UInt8>>& rows, bool packed)
{
    for (const auto& row : rows) {
        // A row shorter than 8 bytes goes in raw and without a byte count, even under a packing
        // opcode. For example, 16 pixels of 2 bits make a 4-byte row, which is written as it is
        // although the opcode is 0x0098.
        if (!packed || rowBytes < 8) {
            b.Bytes(row);
            continue;
        }
        std::vector<UInt8> out;
        PackBits(row.data(), row.size(), out);
        // The width of the count depends on the unpacked rowBytes, not on how small the row
        // became. A 260-byte row that packs to a few bytes still gets a 16-bit count; with an
        // 8-bit one the reader would take the first packed byte as part of the count.
        if (rowBytes > 250)
            b.U16(UInt16(out.size()));
        else
            b.U8(UInt8(out.size()));
        b.Bytes(out);
    }
}

// PackBits by 16-bit words: runs of two or more equal words repeat.
std::vector<UInt8> PackWords(const std::vector<UInt16>& words)
{
    std::vector<UInt8> out;
    std::size_t i = 0;
    while (i < words.size()) {
        // Counts how many equal words start here, at most 128, the longest run one code byte can
        // express. A longer run is split, and the next pass of the outer loop carries on with the
        // rest.
        std::size_t run = 1;
        while (i + run < words.size() && run < 128 && words[i + run] == words[i])
            ++run;
        if (run >= 2) {
            // A run is coded as 1 minus its length in a signed byte: 2 words give 0xFF (-1), 128
            // words give 0x81 (-127). The word follows once, high byte first. 0x80, which decoders
            // skip, cannot arise because the run is between 2 and 128.
            out.push_back(UInt8(1 - int(run)));
            out.push_back(UInt8(words[i] >> 8));
            out.push_back(UInt8(words[i]));
            i += run;
            continue;
        }
        // Collects single words until a pair of equal ones begins, so that the pair can become a
        // run. At least one word is taken, because the run test above has just found that the word
        // at i differs from its successor or is the last; that keeps the outer loop moving. Words
        // 5, 5, 7 become FF 00 05 for the run, then 00 00 07 for the literal.
        std::size_t n = 0;
        while (i + n < words.size() && n < 128 && !(i + n + 1 < words.size() && words[i + n] == words[i + n + 1]))
            ++n;
        // Literal lengths of 1 to 128 are stored as 0 to 127, so the sign of the code byte alone
        // separates literals from runs.
        out.push_back(UInt8(n - 1));
        for (std::size_t k = 0; k < n; ++k) {
            out.push_back(UInt8(words[i + k] >> 8));
            out.push_back(UInt8(words[i + k]));
        }
        i += n;
    }
    return out;
}

// A palette whose entries all differ for indices 0 to 255, since blue is 255 - i. A pixel decoded
// through the wrong entry therefore cannot match by chance. Index 1 gives 0x255BFE.
UInt32 IndexColor(int i)
{
    return (UInt32((i * 37) & 255) << 16) | (UInt32((i * 91) & 255) << 8) | UInt32(255 - i);
}

// Builds one palette image for each depth, opcode and kind of colour table, decodes it and checks
// each pixel against the colour its index stands for. Packing, bit order and table lookup must all
// be right for a case to pass.
TEST(PictOpcodes, IndexedPixelMaps)
{
    struct Case {
        int pixelSize;
        UInt16 opcode; // BitsRect (unpacked) or PackBitsRect
        bool deviceTable;
    };
    const Case cases[] = {
        { 1, 0x0090, false }, { 2, 0x0098, false }, { 4, 0x0098, true }, { 4, 0x0090, false },
        { 8, 0x0098, false }, { 8, 0x0098, true }, { 8, 0x0090, true },
    };
    const int width = 16;
    const int height = 3;
    const Rect bounds { 0, 0, height, width };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.pixelSize) + " opcode " + std::to_string(c.opcode));
        const int colours = 1 << c.pixelSize;
        // Gives 2, 4, 8 and 16 bytes for depths 1, 2, 4 and 8. The width must keep this a whole
        // number of bytes, and only depths 4 and 8 reach the 8 bytes from which rows are packed.
        const int rowBytes = width * c.pixelSize / 8;
        // Steps by 3 along a row and by 1 down a column, so neighbouring pixels differ and a
        // shifted or swapped row shows up. The remainder keeps the index inside the table at the
        // small depths.
        auto index = [&](int x, int y) { return (x * 3 + y) % colours; };

        PictBuilder b = PictBuilder::Version2(bounds);
        b.Op(c.opcode).PixMapRecord(UInt16(rowBytes), bounds, 0, 0, UInt16(c.pixelSize), 1, UInt16(c.pixelSize));
        // The colour table's header: seed, flags and the number of entries less one. Bit 15 of the
        // flags marks a device table, whose entries are found by position instead of by their
        // value field.
        b.U32(0).U16(c.deviceTable ? 0x8000 : 0).U16(UInt16(colours - 1));
        for (int k = 0; k < colours; ++k) {
            // A device table lists the colours in order and its values do not
            // count; the others give each entry's index, here in reverse order.
            const int i = c.deviceTable ? k : colours - 1 - k;
            const UInt32 rgb = IndexColor(i);
            // In a device table each value is set to 0x7FFF, which is no index of the image. A
            // reader that looked entries up by value would find none of them, so the case passes
            // only if the order counts.
            b.U16(c.deviceTable ? 0x7FFF : UInt16(i));
            // QuickDraw colours have 16 bits per component. Multiplying by 0x101 repeats the byte,
            // 0x25 becoming 0x2525, so that taking the high byte on reading gives back the exact
            // 8-bit value.
            b.U16(UInt16(((rgb >> 16) & 255) * 0x101)).U16(UInt16(((rgb >> 8) & 255) * 0x101)).U16(UInt16((rgb & 255) * 0x101));
        }
        b.R(bounds).R(bounds).U16(srcCopy);
        std::vector<std::vector<UInt8>> rows;
        for (int y = 0; y < height; ++y) {
            std::vector<UInt8> row(std::size_t(rowBytes), 0);
            for (int x = 0; x < width; ++x) {
                const int bit = x * c.pixelSize;
                // Pixels fill each byte from its high bits down. At depth 2, pixel 5 starts at bit
                // 10: byte 1, shifted left by 8 - 2 - 2 = 4. The bytes start at 0, so combining
                // with OR is enough.
                row[std::size_t(bit / 8)] |= UInt8(index(x, y) << (8 - c.pixelSize - bit % 8));
            }
            rows.push_back(row);
        }
        AppendRows(b, rowBytes, rows, c.opcode == 0x0098);

        const Decoded d = Decode(b.Finish());
        ASSERT_EQ(noErr, d.err);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(IndexColor(index(x, y)), d.RGB(x, y)) << x << "," << y;
    }
}

// One-bit bit maps draw their set bits in the foreground colour and (in
// srcCopy) their clear bits in the background colour; srcOr leaves clear bits.
TEST(PictOpcodes, BitMapsAndModes)
{
    struct Case {
        int version;
        int width;
        SInt16 mode;
        bool colours; // RGBFgCol red, RGBBkCol blue
    };
    const Case cases[] = {
        { 1, 16, srcCopy, false }, // unpacked rows (rowBytes < 8)
        { 1, 64, srcCopy, false }, // packed rows
        { 2, 64, srcCopy, true },
        { 2, 16, srcOr, true },
        { 2, 16, notSrcCopy, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " width " + std::to_string(c.width) + " mode "
            + std::to_string(c.mode));
        const Rect bounds { 0, 0, 2, SInt16(c.width) };
        const int rowBytes = c.width / 8;
        // Stripes three pixels wide that swap between the two rows: (3, 0) is set and (3, 1) is
        // clear. The period does not divide a byte, so a reversed bit order or a mixed-up row is
        // noticed.
        auto bit = [](int x, int y) { return ((x / 3 + y) & 1) != 0; };
        PictBuilder b = c.version == 1 ? PictBuilder::Version1(bounds) : PictBuilder::Version2(bounds);
        if (c.colours)
            b.FgColor(0xFFFF, 0, 0).Op(0x001B).U16(0).U16(0).U16(0xFFFF);
        // The high bit of rowBytes is clear, which marks a bit map rather than a pixel map, so no
        // depth or colour table follows. The three rectangles are the map's own bounds, the source
        // and the destination; being equal, they rule out scaling.
        b.Op(0x0098).U16(UInt16(rowBytes)).R(bounds).R(bounds).R(bounds).U16(UInt16(c.mode));
        std::vector<std::vector<UInt8>> rows;
        for (int y = 0; y < 2; ++y) {
            std::vector<UInt8> row(std::size_t(rowBytes), 0);
            for (int x = 0; x < c.width; ++x)
                if (bit(x, y))
                    row[std::size_t(x / 8)] |= UInt8(0x80 >> (x % 8));
            rows.push_back(row);
        }
        AppendRows(b, rowBytes, rows, true);

        const Decoded d = Decode(b.Finish());
        ASSERT_EQ(noErr, d.err);
        const UInt32 fg = c.colours ? 0xFF0000 : 0x000000;
        const UInt32 bg = c.colours ? 0x0000FF : 0xFFFFFF;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Works out the expected pixel from the mode: notSrcCopy swaps set and clear bits
                // before the colours are chosen. With srcOr a clear bit must leave the pixel
                // unpainted, alpha included, so the whole word is compared.
                bool set = bit(x, y);
                if (c.mode == notSrcCopy)
                    set = !set;
                if (c.mode == srcOr && !set)
                    ASSERT_EQ(kUnpainted, d.At(x, y)) << x << "," << y;
                else
                    ASSERT_EQ(0xFF000000u | (set ? fg : bg), d.At(x, y)) << x << "," << y;
            }
        }
    }
}

// Writes direct-colour images in each storage form listed, with the test's own encoder, and
// compares the decoded pixels, alpha included. The encoder below follows the resolved packType,
// while the record keeps the case's number, so a 0 there leaves the reader to work out the form
// itself.
TEST(PictOpcodes, DirectPixelMaps)
{
    struct Case {
        int pixelSize;
        int packType;
        int cmpCount;
        int width;
    };
    // The widths are chosen around the limits: 130 pixels of 16 bits make 260 bytes and 70 of 32
    // bits make 280, both over 250 and so with 16-bit counts. One pixel of 32 bits makes 4 bytes
    // and stays raw.
    const Case cases[] = {
        { 16, 1, 3, 20 }, { 16, 3, 3, 20 }, { 16, 0, 3, 20 }, { 16, 3, 3, 130 }, // 130: word byte counts
        { 32, 1, 3, 20 }, { 32, 2, 3, 20 }, { 32, 4, 3, 20 }, { 32, 4, 4, 20 }, { 32, 0, 3, 70 },
        { 32, 4, 3, 1 }, // rows under 8 bytes are never packed
    };
    const int height = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.pixelSize) + " packType " + std::to_string(c.packType) + " components "
            + std::to_string(c.cmpCount) + " width " + std::to_string(c.width));
        const Rect bounds { 0, 0, height, SInt16(c.width) };
        const int rowBytes = c.width * c.pixelSize / 8;
        // Rows under 8 bytes are stored unpacked (as packType 1) whatever the record says.
        const int packType = rowBytes < 8 ? 1 : c.packType != 0 ? c.packType : (c.pixelSize == 16 ? 3 : 4);
        // Only types 3 (runs of words) and 4 (component planes) carry a byte count before each
        // row. Type 2 merely leaves out the unused byte of each pixel and is written like raw
        // data.
        const bool packedRows = rowBytes >= 8 && (packType == 3 || packType == 4);

        // 16-bit components are 5 bits; row 1 of a 16-bit image is one colour (a run).
        auto component = [&](int x, int y, int which) {
            if (c.pixelSize == 16) {
                // Row 1 is the constant colour 7, 10, 3, so PackWords emits runs there, while the
                // changing red and blue of the other rows give literals. All values stay within 0
                // to 31, as a 5-bit field needs.
                const int v[3] = { y == 1 ? 7 : x & 31, (y * 10) & 31, y == 1 ? 3 : (x + y) & 31 };
                return v[which];
            }
            const int v[3] = { (x * 12) & 255, (y * 80) & 255, (x * y * 7) & 255 };
            return v[which];
        };
        auto expected = [&](int x, int y) {
            UInt32 rgb = 0;
            for (int k = 0; k < 3; ++k) {
                int v = component(x, y, k);
                // Widens 5 bits to 8 by repeating the top bits at the bottom, so that 31 becomes
                // 255 and not 248. A component of 7 becomes 56 | 1 = 57.
                if (c.pixelSize == 16)
                    v = (v << 3) | (v >> 2);
                rgb = (rgb << 8) | UInt32(v);
            }
            return rgb;
        };

        PictBuilder b = PictBuilder::Version2(bounds);
        // The leading long is the base address field that direct-pixel opcodes carry before the
        // record. The record is given c.packType, not the resolved value, and rowBytes describes
        // the unpacked row even where fewer bytes are stored.
        b.Op(0x009A).U32(0xFF).PixMapRecord(UInt16(rowBytes), bounds, UInt16(c.packType), 16, UInt16(c.pixelSize),
            UInt16(c.cmpCount), c.pixelSize == 16 ? 5 : 8);
        b.R(bounds).R(bounds).U16(srcCopy);
        for (int y = 0; y < height; ++y) {
            std::vector<UInt8> row;
            std::vector<UInt16> words;
            for (int x = 0; x < c.width; ++x) {
                if (c.pixelSize == 16) {
                    // Red, green and blue take five bits each below an unused top bit: 7, 10 and 3
                    // give 0x1D43.
                    words.push_back(UInt16((component(x, y, 0) << 10) | (component(x, y, 1) << 5) | component(x, y, 2)));
                } else if (packType == 1) {
                    // The filler byte 0x55 stands where alpha would be. The final comparison
                    // expects an alpha of 0xFF, so a reader that let the filler through would
                    // fail.
                    row.insert(row.end(), { 0x55, UInt8(component(x, y, 0)), UInt8(component(x, y, 1)), UInt8(component(x, y, 2)) });
                } else if (packType == 2) {
                    // Three bytes per pixel: a row of 20 pixels takes 60 bytes here although its
                    // rowBytes says 80. A reader stepping by rowBytes would lose its place after
                    // the first row.
                    row.insert(row.end(), { UInt8(component(x, y, 0)), UInt8(component(x, y, 1)), UInt8(component(x, y, 2)) });
                }
            }
            // Type 4 stores a row as planes: all reds, then all greens, then all blues. With four
            // components an alpha plane comes first, filled with 0x12 so that taking it for red is
            // noticed.
            if (packType == 4) {
                if (c.cmpCount == 4)
                    row.insert(row.end(), std::size_t(c.width), 0x12); // alpha plane: not drawn
                for (int k = 0; k < 3; ++k)
                    for (int x = 0; x < c.width; ++x)
                        row.push_back(UInt8(component(x, y, k)));
            }
            if (c.pixelSize == 16 && !packedRows) {
                for (UInt16 w : words)
                    row.insert(row.end(), { UInt8(w >> 8), UInt8(w) });
            }
            if (!packedRows) {
                b.Bytes(row);
                continue;
            }
            std::vector<UInt8> out;
            // 16-bit rows must be packed in units of words, because the codes count words there;
            // the planes of a 32-bit row are packed as plain bytes.
            if (c.pixelSize == 16)
                out = PackWords(words);
            else
                PackBits(row.data(), row.size(), out);
            // The limit is tested on rowBytes, not on the data at hand. For 70 pixels of 32 bits
            // the three planes hold only 210 bytes, yet rowBytes is 280, so the count takes 16
            // bits.
            if (rowBytes > 250)
                b.U16(UInt16(out.size()));
            else
                b.U8(UInt8(out.size()));
            b.Bytes(out);
        }

        const Decoded d = Decode(b.Finish());
        ASSERT_EQ(noErr, d.err);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(0xFF000000u | expected(x, y), d.At(x, y)) << x << "," << y;
    }
}

// A 4 x 4 image doubled onto 8 x 8 through an L-shaped mask region, with a
// clip that cuts the bottom row off.
TEST(PictOpcodes, ScalingMaskAndClip)
{
    const Rect frame { 0, 0, 8, 8 };
    const Rect source { 0, 0, 4, 4 };
    // Gives each of the 16 source pixels its own colour, from 0x101033 at (0, 0) to 0x404033 at
    // (3, 3), so that a pixel copied from the wrong place is recognised.
    auto colour = [](int x, int y) { return UInt32(0x100000 * (x + 1) + 0x1000 * (y + 1) + 0x33); };
    PictBuilder b = PictBuilder::Version2(frame);
    b.Clip(Rect { 0, 0, 7, 8 });
    // The direct-pixel opcode with a mask region: after the rectangles and the mode comes a
    // region, and only then the pixels. The region's size word counts itself: 2 + 8 for the bounds
    // + three lines of 8 bytes + 2 for the end = 36.
    b.Op(0x009B).U32(0xFF).PixMapRecord(16, source, 1, 16, 32, 3, 8);
    b.R(source).R(frame).U16(srcCopy);
    // Rows 0-3 columns 0-8, rows 4-7 columns 0-4.
    b.U16(2 + 8 + 3 * 8 + 2).R(frame);
    // Each region line names a row and the columns where inside and outside swap, ending with
    // 0x7FFF. Row 0 opens columns 0 to 8, row 4 toggles 4 to 8 and so leaves 0 to 4, and row 8
    // toggles 0 to 4 and closes the shape. A last 0x7FFF ends the region.
    b.U16(0).U16(0).U16(8).U16(0x7FFF);
    b.U16(4).U16(4).U16(8).U16(0x7FFF);
    b.U16(8).U16(0).U16(4).U16(0x7FFF);
    b.U16(0x7FFF);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            b.U32(colour(x, y));

    const Decoded d = Decode(b.Finish());
    ASSERT_EQ(noErr, d.err);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The clip ends above row 7, and the mask drops columns 4 to 7 from row 4 on. Pixel
            // (5, 3) is painted from source pixel (2, 1), while (5, 4) must stay unpainted.
            const bool inside = y < 7 && (y < 4 || x < 4);
            if (inside)
                ASSERT_EQ(0xFF000000u | colour(x / 2, y / 2), d.At(x, y)) << x << "," << y;
            else
                ASSERT_EQ(kUnpainted, d.At(x, y)) << x << "," << y;
        }
    }
}

// Every opcode is read by its length, drawn or not; the rectangle after them
// lands where it should. (The drawing calls among them are clipped to the
// top-left pixel.)
TEST(PictOpcodes, SkippedOpcodesKeepTheStreamInStep)
{
    const Rect frame { 0, 0, 10, 10 };
    const Rect corner { 0, 0, 1, 1 };
    PictBuilder v2 = PictBuilder::Version2(frame);
    // The clip to one pixel has to come first: some of the opcodes that follow do draw. Several
    // have data of odd length, such as the single byte of 0x0004; version 2 opcodes start at even
    // offsets, so the padding is tested as well as the lengths.
    v2.Clip(corner).Op(0x0000).Op(0x0003).U16(3).Op(0x0004).U8(1).Op(0x0005).U16(1).Op(0x0006).U32(0).Op(0x000B).U32(0);
    v2.Op(0x000D).U16(12).Op(0x0010).U32(0x10001).U32(0x10001).Op(0x0015).U16(0).Op(0x0016).U16(0);
    v2.Op(0x001C).Op(0x001D).U16(1).U16(2).U16(3).Op(0x001E).Op(0x001F).U16(0).U16(0).U16(0);
    v2.Op(0x0020).U32(0).U32(0x50005).Op(0x0021).U32(0).Op(0x0022).U32(0).U16(0).Op(0x0023).U16(0);
    v2.Op(0x0028).U32(0x00100010).U8(3).Bytes({ 'a', 'b', 'c' });
    v2.Op(0x0029).U8(4).U8(2).Bytes({ 'd', 'e' }).Op(0x002A).U8(4).U8(1).Bytes({ 'f' });
    v2.Op(0x002B).U8(1).U8(1).U8(1).Bytes({ 'g' }).Op(0x002C).U16(5).U16(3).U8(2).Bytes({ 'H', 'v' });
    v2.Op(0x0040).R(frame).Op(0x0050).R(frame).Op(0x0060).R(frame).U32(90).Op(0x0068).U32(45);
    v2.Op(0x0070).U16(18).R(frame).U32(0).U32(0x00050005).Op(0x0078);
    v2.Op(0x0081).U16(10).R(frame).Op(0x0088).Op(0x00A0).U16(100);
    v2.Op(0x00A1).U16(200).U16(3).Bytes({ 1, 2, 3 }).Op(0x00A5).U16(3).Bytes({ 9, 9, 9 }).Op(0x00B5);
    // Here the length comes from the opcode's range or from a field before the data: 0x0100 has 2
    // bytes, 0x7F00 has twice its high byte, 254, and 0x00D5 gives its own count.
    v2.Op(0x00D5).U32(5).Bytes({ 1, 2, 3, 4, 5 }).Op(0x0100).U16(0).Op(0x7F00).Bytes(std::vector<UInt8>(254, 0xFF));
    // The data of 0x8100 contains 0x00FF, the end-of-picture opcode. A reader that stepped into
    // the data instead of over it could stop there and miss the rectangle.
    v2.Op(0x8000).Op(0x8100).U32(3).Bytes({ 0, 0xFF, 0 }).Op(0x8201).U32(1).U8(0xFF);
    // The clip is opened again only after the last skipped opcode. Without this the final
    // rectangle would be cut away and the checks below would fail even for a reader in step.
    v2.Op(0x0C00).Bytes(std::vector<UInt8>(24, 0)).Clip(frame);
    v2.FgColor(0x1111, 0x2222, 0x3333).FillRect(Rect { 2, 2, 4, 4 });

    // Version 1 has one-byte opcodes and no padding to even offsets, so the same kind of sequence
    // tests a different way of stepping.
    PictBuilder v1 = PictBuilder::Version1(frame);
    v1.Clip(corner).Op(0x00).Op(0x03).U16(3).Op(0x04).U8(1).Op(0x0D).U16(9).Op(0x28).U32(0x00100010).U8(1).Bytes({ 'x' });
    v1.Op(0xA1).U16(1).U16(1).U8(7).Op(0xA0).U16(5).Op(0x70).U16(10).R(frame).Op(0x81).U16(10).R(frame);
    v1.Clip(frame).Op(0x0E).U32(205).FillRect(Rect { 2, 2, 4, 4 }); // the old red

    const std::pair<PictBuilder*, UInt32> pictures[] = { { &v2, 0x112233 }, { &v1, 0xDD0806 } };
    for (const auto& [builder, colour] : pictures) {
        const Decoded d = Decode(builder->Finish());
        ASSERT_EQ(noErr, d.err);
        // The first and last pixels of the square and its neighbours across both corners show that
        // it landed exactly. (0, 0) is not checked, as the clipped drawing calls may have painted
        // it.
        EXPECT_EQ(0xFF000000u | colour, d.At(2, 2));
        EXPECT_EQ(0xFF000000u | colour, d.At(3, 3));
        EXPECT_EQ(kUnpainted, d.At(4, 4));
        EXPECT_EQ(kUnpainted, d.At(1, 1));
    }
}

TEST(PictOpcodes, RectanglesPatternsAndPen)
{
    const Rect frame { 0, 0, 12, 12 };
    PictBuilder b = PictBuilder::Version2(frame);
    // Pattern type 2 holds a plain 8-byte pattern and then an RGB colour. It changes the
    // background pattern that erasing uses, not the background colour, which is why the clear bits
    // of the fill pattern below still come out white.
    b.Op(0x0012).U16(2).Bytes(std::vector<UInt8>(8, 0)).U16(0x8080).U16(0x8080).U16(0x8080); // grey background
    b.Op(0x0032).R(frame);                                                                    // eraseRect
    // The pen draws inside the rectangle, so the frame covers columns 1, 2, 9 and 10 and likewise
    // for rows. That makes (2, 5) red and (3, 5) still grey.
    b.FgColor(0xFFFF, 0, 0).Op(0x0007).U16(2).U16(2).Op(0x0030).R(Rect { 1, 1, 11, 11 });     // 2-pixel red frame
    b.Op(0x000A).Bytes({ 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 }).Op(0x0034).R(Rect { 4, 4, 8, 8 });
    // Must come after the erase, since it inverts what is already there: 0x80 becomes 0x7F in
    // column 0, and column 1 stays grey.
    b.Op(0x0033).R(Rect { 10, 0, 12, 1 }); // invertRect over grey

    const Decoded d = Decode(b.Finish());
    ASSERT_EQ(noErr, d.err);
    EXPECT_EQ(0x808080u, d.RGB(0, 0));
    EXPECT_EQ(0xFF0000u, d.RGB(1, 1));
    EXPECT_EQ(0xFF0000u, d.RGB(2, 5));
    EXPECT_EQ(0x808080u, d.RGB(3, 5));
    EXPECT_EQ(0xFF0000u, d.RGB(10, 10));
    // The fill pattern: set bits foreground, clear bits background (white).
    EXPECT_EQ(0xFF0000u, d.RGB(4, 4));
    EXPECT_EQ(0xFFFFFFu, d.RGB(5, 4));
    EXPECT_EQ(0xFFFFFFu, d.RGB(4, 5));
    EXPECT_EQ(0x7F7F7Fu, d.RGB(0, 11));
    EXPECT_EQ(0x808080u, d.RGB(1, 11));

    // A full pixel pattern: a 2 x 2 tile of an 8-bit image, tiled from the
    // canvas origin.
    PictBuilder tiled = PictBuilder::Version2(frame);
    tiled.Op(0x0014).U16(1).Bytes(std::vector<UInt8>(8, 0)).PixMapRecord(2, Rect { 0, 0, 2, 2 }, 0, 0, 8, 1, 8);
    // A table of two entries: index 0 is red and index 1 is blue. The four pixels 0, 1, 1, 0 then
    // make a checkerboard, stored raw because their rows have only 2 bytes.
    tiled.U32(0).U16(0).U16(1).U16(0).U16(0xFFFF).U16(0).U16(0).U16(1).U16(0).U16(0).U16(0xFFFF);
    tiled.Bytes({ 0, 1, 1, 0 }).FillRect(Rect { 2, 2, 5, 5 });
    const Decoded t = Decode(tiled.Finish());
    ASSERT_EQ(noErr, t.err);
    EXPECT_EQ(0xFF0000u, t.RGB(2, 2));
    EXPECT_EQ(0x0000FFu, t.RGB(3, 2));
    EXPECT_EQ(0x0000FFu, t.RGB(2, 3));
    EXPECT_EQ(0xFF0000u, t.RGB(4, 4));
    EXPECT_EQ(kUnpainted, t.At(5, 5));
}

// PNG keeps pixels exactly, so tests that use these bytes can compare colours without a tolerance.
std::vector<UInt8> PNGBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

// The "QuickTime is needed" text that follows an image for readers without
// QuickTime.
void TextStandIn(PictBuilder& b)
{
    b.Op(0x0028).U32(0x00050005).U8(4).Bytes({ 'n', 'o', 'n', 'e' });
}

// A CompressedQuickTime opcode holding `data` of codec `codec` (w x h, of
// `depth`), placed by a matrix of scale (sx, sy) and offset (tx, ty), with
// b = skew, and the stand-in that follows it.
std::vector<UInt8> QuickTimePicture(const Rect& frame, OSType codec, int w, int h, const std::vector<UInt8>& data,
    Fixed sx, Fixed sy, Fixed tx, Fixed ty, Fixed skew = 0, SInt16 depth = 32,
    void (*standIn)(PictBuilder&) = TextStandIn)
{
    PictBuilder body = PictBuilder::Version1(frame); // only used as a byte writer
    // Remembers where the writer's own header ends, so that it can be cut off again once the
    // opcode data is complete.
    const std::size_t start = body.Size();
    body.U16(0);
    // The 3 x 3 matrix, row by row. Scale, skew and offset are 16.16 fixed point, so 1 << 16 is
    // 1.0, but the last element has 30 fraction bits and 0x40000000 is its 1.0.
    body.U32(UInt32(sx)).U32(UInt32(skew)).U32(0).U32(0).U32(UInt32(sy)).U32(0).U32(UInt32(tx)).U32(UInt32(ty)).U32(0x40000000);
    // Matte size and rectangle, mode, source rectangle, accuracy and mask size. With the version
    // and the matrix they make 68 bytes, where the image description must begin; the zero sizes
    // mean that no matte or mask data comes between.
    body.U32(0).R(Rect { 0, 0, 0, 0 }).U16(ditherCopy).R(Rect { 0, 0, SInt16(h), SInt16(w) }).U32(0).U32(0);
    // The description starts with its own length, 86, which covers the fields up to and including
    // the 0xFFFF below. A field added or dropped here would shift the image data that follows.
    body.U32(86).U32(codec).U32(0).U16(0).U16(1).U16(0).U16(0).U32(MakeOSType("appl")).U32(0).U32(0);
    body.U16(UInt16(w)).U16(UInt16(h)).U32(72 << 16).U32(72 << 16).U32(UInt32(data.size())).U16(1);
    body.Bytes(std::vector<UInt8>(32, 0)).U16(UInt16(depth)).U16(0xFFFF).Bytes(data);
    std::vector<UInt8> all = body.Finish();
    // Drops the version 1 header in front and the one-byte end-of-picture opcode that Finish puts
    // behind, leaving only the opcode's data.
    const std::vector<UInt8> opData(all.begin() + std::ptrdiff_t(start), all.end() - 1);

    PictBuilder b = PictBuilder::Version2(frame);
    b.Op(0x8200).U32(UInt32(opData.size())).Bytes(opData);
    if (standIn)
        standIn(b);
    return b.Finish();
}

// A red square over part of the image that comes before it.
void RedSquare(PictBuilder& b)
{
    b.FgColor(0xFFFF, 0, 0).FillRect(Rect { 4, 6, 9, 13 });
}

// The port's pixels (host words 0xAARRGGBB) after drawing the picture at
// dst into a 20 x 30 world of half-transparent blue, clipped to `clip`.
std::vector<UInt32> DrawnIntoAWorld(const std::vector<UInt8>& picture, const Rect& dst, const Rect& clip, OSErr& err)
{
    const Rect bounds { 0, 0, 20, 30 };
    GWorldPtr world = nullptr;
    EXPECT_EQ(noErr, NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0));
    PixMapHandle pm = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
    const std::size_t rowBytes = std::size_t(GetPixRowBytes(pm));
    for (int v = 0; v < 20; ++v)
        for (int h = 0; h < 30; ++h) {
            UInt8* p = base + std::size_t(v) * rowBytes + std::size_t(h) * 4;
            p[0] = 0x80, p[1] = 0, p[2] = 0, p[3] = 0xFF;
        }
    PicHandle pic = HandleOf(picture);
    {
        // The current port is global state, so it is saved and put back. ClipRect and DrawPicture
        // act on the current port and must come after SetGWorld, and the error is read at once,
        // before other calls.
        CGrafPtr savedPort = nullptr;
        GDHandle savedDevice = nullptr;
        GetGWorld(&savedPort, &savedDevice);
        SetGWorld(world, nullptr);
        ClipRect(&clip);
        DrawPicture(pic, &dst);
        err = PictureError();
        SetGWorld(savedPort, savedDevice);
    }
    KillPicture(pic);
    // The pixels are copied out before the world is disposed of, because base points into the
    // world's own memory.
    std::vector<UInt32> pixels;
    for (int v = 0; v < 20; ++v)
        for (int h = 0; h < 30; ++h) {
            const UInt8* p = base + std::size_t(v) * rowBytes + std::size_t(h) * 4;
            pixels.push_back(UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3]);
        }
    DisposeGWorld(world);
    return pixels;
}

// A JPEG drawn pixel for pixel goes straight into the port's pixels; every
// other way goes through the picture's canvas. Both show the decoded pixels
// where the picture lands and leave the rest, and the port's alpha, alone.
TEST(PictOpcodes, QuickTimeJPEGDrawsItsPixelsIntoThePortHoweverPlaced)
{
    const Rect frame { 0, 0, 16, 24 };
    const imagefixtures::Bytes jpeg = imagefixtures::MakeJPEG(24, 16);
    const std::vector<UInt8> data(jpeg.begin(), jpeg.end());
    const std::vector<UInt8> alone = QuickTimePicture(frame, MakeOSType("jpeg"), 24, 16, data, 1 << 16, 1 << 16, 0, 0, 0,
        24, nullptr);
    const std::vector<UInt8> covered = QuickTimePicture(frame, MakeOSType("jpeg"), 24, 16, data, 1 << 16, 1 << 16, 0, 0,
        0, 24, RedSquare);
    const Rect open { -32000, -32000, 32000, 32000 };
    struct Case {
        const char* name;
        const std::vector<UInt8>* picture;
        Rect dst;
        Rect clip;
    };
    // Each destination is 16 high and 24 wide like the frame, so nothing is scaled and port pixels
    // can be compared one to one with decoded ones.
    const Case cases[] = {
        { "at its size", &alone, { 2, 3, 18, 27 }, open },
        { "partly outside the port", &alone, { -5, -7, 11, 17 }, open },
        { "reaching past the bottom right", &alone, { 10, 20, 26, 44 }, open },
        { "clipped inside the port", &alone, { 2, 3, 18, 27 }, { 4, 5, 12, 20 } },
        { "with a square drawn over it", &covered, { 2, 3, 18, 27 }, open },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // JPEG is lossy, so the expected colours come from decoding the same picture and not from
        // fixed values.
        const Decoded expected = Decode(*c.picture);
        ASSERT_EQ(noErr, expected.err);
        OSErr err = noErr;
        const std::vector<UInt32> pixels = DrawnIntoAWorld(*c.picture, c.dst, c.clip, err);
        EXPECT_EQ(noErr, err);
        for (int v = 0; v < 20; ++v)
            for (int h = 0; h < 30; ++h) {
                const bool inside = v >= c.dst.top && v < c.dst.bottom && h >= c.dst.left && h < c.dst.right
                    && v >= c.clip.top && v < c.clip.bottom && h >= c.clip.left && h < c.clip.right;
                // Shifts port coordinates back to the picture's: with the destination at (-5, -7),
                // port pixel (0, 0) shows picture pixel x = 7, y = 5. Painted pixels take the
                // decoded colour but keep the port's alpha of 0x80.
                const UInt32 want = inside ? 0x80000000u | expected.RGB(h - c.dst.left, v - c.dst.top) : 0x800000FFu;
                ASSERT_EQ(want, pixels[std::size_t(v) * 30 + std::size_t(h)]) << h << "," << v;
            }
    }
    // A picture that breaks off after its image draws nothing.
    std::vector<UInt8> cut = alone;
    // Removes the two-byte end-of-picture opcode. The image before it is complete, so the
    // unchanged port shows that the error is found before anything is painted.
    cut.resize(cut.size() - 2);
    OSErr err = noErr;
    const std::vector<UInt32> pixels = DrawnIntoAWorld(cut, Rect { 2, 3, 18, 27 }, open, err);
    EXPECT_EQ(pictureDataErr, err);
    for (UInt32 pixel : pixels)
        ASSERT_EQ(0x800000FFu, pixel);
}

TEST(PictOpcodes, QuickTimePNGPlacedByItsMatrix)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, qRgba(x * 60, y * 100, 200, 255));
    image.setPixel(3, 2, qRgba(0, 0, 0, 0)); // transparent: leaves the picture's pixels alone
    const std::vector<UInt8> png = PNGBytes(image);
    const Rect frame { 0, 0, 20, 30 };

    const Decoded d = Decode(QuickTimePicture(frame, MakeOSType("png "), 4, 3, png, 2 << 16, 2 << 16, 10 << 16, 5 << 16));
    ASSERT_EQ(noErr, d.err);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            const int ix = (x - 10) / 2;
            const int iy = (y - 5) / 2;
            // The bounds are tested on x and y themselves, since integer division rounds towards
            // zero: x = 9 also gives ix = 0. The 4 x 3 image at twice its size covers columns 10
            // to 17 and rows 5 to 10, less the block of the transparent pixel.
            const bool inside = x >= 10 && x < 18 && y >= 5 && y < 11 && !(ix == 3 && iy == 2);
            if (inside)
                ASSERT_EQ(0xFF000000u | (UInt32(ix * 60) << 16) | (UInt32(iy * 100) << 8) | 200u, d.At(x, y)) << x << "," << y;
            else
                ASSERT_EQ(kUnpainted, d.At(x, y)) << x << "," << y;
        }
    }
}

// A 1-bit bit map of black pixels over the whole 20 x 30 frame, as the
// stand-in that follows an image.
void BitsStandIn(PictBuilder& b)
{
    b.Op(0x0098).U16(8).R(Rect { 0, 0, 2, 64 }).R(Rect { 0, 0, 2, 64 }).R(Rect { 0, 0, 20, 30 }).U16(srcCopy);
    for (int row = 0; row < 2; ++row)
        b.U8(2).U8(0xF9).U8(0xFF); // PackBits: eight 0xFF bytes
}

TEST(PictOpcodes, QuickTimeImagesWeCannotShow)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const std::vector<UInt8> png = PNGBytes(image);
    const Rect frame { 0, 0, 20, 30 };
    const OSType noSuchCodec = MakeOSType("rle ");
    const std::vector<std::vector<UInt8>> pictures = {
        QuickTimePicture(frame, noSuchCodec, 4, 3, png, 1 << 16, 1 << 16, 0, 0, 0, 32, nullptr),
        QuickTimePicture(frame, MakeOSType("png "), 4, 3, png, 1 << 16, 1 << 16, 0, 0, 1 << 15, 32, nullptr), // skewed
    };
    for (const auto& bytes : pictures) {
        // The picture is whole: its information reads; without a stand-in
        // it cannot be drawn.
        PicHandle pic = HandleOf(bytes);
        PictInfo info;
        EXPECT_EQ(noErr, GetPictInfo(pic, &info, 0, 0, 0, 0));
        EXPECT_EQ(32, info.depth);
        KillPicture(pic);
        EXPECT_EQ(unimpErr, Decode(bytes).err);
    }
    // The stand-in is drawn instead: the bit map, or the text.
    vorltest::EnsureQtApplication();
    const Decoded bits = Decode(QuickTimePicture(frame, noSuchCodec, 4, 3, png, 1 << 16, 1 << 16, 0, 0, 0, 32, BitsStandIn));
    ASSERT_EQ(noErr, bits.err);
    EXPECT_EQ(0xFF000000u, bits.At(0, 0));
    EXPECT_EQ(0xFF000000u, bits.At(29, 19));
    const Decoded text = Decode(QuickTimePicture(frame, noSuchCodec, 4, 3, png, 1 << 16, 1 << 16, 0, 0));
    ASSERT_EQ(noErr, text.err);
    // Only asks that something was painted, because the shapes of the letters depend on the font
    // at hand.
    EXPECT_NE(text.argb, std::vector<UInt32>(text.argb.size(), kUnpainted));

    // Damaged image data is a data error, stand-in or not.
    std::vector<UInt8> damaged = png;
    damaged.resize(damaged.size() / 2);
    EXPECT_EQ(pictureDataErr,
        Decode(QuickTimePicture(frame, MakeOSType("png "), 4, 3, damaged, 1 << 16, 1 << 16, 0, 0, 0, 32, BitsStandIn)).err);
    std::vector<UInt8> notJPEG(100, 0x42);
    EXPECT_EQ(pictureDataErr,
        Decode(QuickTimePicture(frame, MakeOSType("jpeg"), 4, 3, notJPEG, 1 << 16, 1 << 16, 0, 0)).err);
    // A PNG larger than its description says is refused.
    EXPECT_EQ(pictureDataErr, Decode(QuickTimePicture(frame, MakeOSType("png "), 3, 3, png, 1 << 16, 1 << 16, 0, 0)).err);
}

TEST(PictOpcodes, QuickTimeImagesCoverTheirStandIn)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    const Rect frame { 0, 0, 20, 30 };
    const Decoded d = Decode(QuickTimePicture(frame, MakeOSType("png "), 4, 3, PNGBytes(image), 1 << 16, 1 << 16, 0, 0,
        0, 32, BitsStandIn));
    ASSERT_EQ(noErr, d.err);
    EXPECT_EQ(0xFF0A141Eu, d.At(0, 0));
    EXPECT_EQ(kUnpainted, d.At(29, 19)); // the black stand-in is not drawn
}

// 'raw ' images: plain rows of each depth a description gives, rows padded
// to an even length, placed at twice their size.
TEST(PictOpcodes, QuickTimeUncompressedImages)
{
    struct Case {
        SInt16 depth;
        SInt16 infoDepth;
        std::vector<UInt8> rows; // 3 x 2 pixels
        UInt32 pixels[6];
    };
    // Depths above 32 are greys of depth - 32 bits, so 40 reports 8 and 33 reports 1. Their scale
    // runs from white at 0 to black: 128 shows as 0x7F. The 0xEE bytes pad odd rows, and the first
    // byte of a 32-bit pixel is ignored.
    const std::vector<Case> cases = {
        { 32, 32, { 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 9, 1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9 },
            { 0xFF0000, 0x00FF00, 0x0000FF, 0x010203, 0x040506, 0x070809 } },
        { 24, 24, { 255, 0, 0, 0, 255, 0, 0, 0, 255, 0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE },
            { 0xFF0000, 0x00FF00, 0x0000FF, 0x010203, 0x040506, 0x070809 } },
        { 16, 16, { 0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x00, 0x00, 0x7F, 0xFF, 0x42, 0x10 },
            { 0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0x848484 } },
        { 40, 8, { 0, 255, 128, 0xEE, 1, 2, 3, 0xEE }, { 0xFFFFFF, 0x000000, 0x7F7F7F, 0xFEFEFE, 0xFDFDFD, 0xFCFCFC } },
        { 33, 1, { 0x40, 0xEE, 0xA0, 0xEE }, { 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000 } },
    };
    const Rect frame { 0, 0, 4, 6 };
    for (const Case& c : cases) {
        const std::vector<UInt8> bytes
            = QuickTimePicture(frame, MakeOSType("raw "), 3, 2, c.rows, 2 << 16, 2 << 16, 0, 0, 0, c.depth, nullptr);
        PicHandle pic = HandleOf(bytes);
        PictInfo info;
        EXPECT_EQ(noErr, GetPictInfo(pic, &info, 0, 0, 0, 0));
        EXPECT_EQ(c.infoDepth, info.depth) << c.depth;
        KillPicture(pic);
        const Decoded d = Decode(bytes);
        ASSERT_EQ(noErr, d.err) << c.depth;
        // Samples the lower right pixel of each doubled block: pixel 5 is read at (5, 3). A wrong
        // row step or scale moves a neighbour's colour there.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(0xFF000000u | c.pixels[i], d.At(2 * (i % 3) + 1, 2 * (i / 3) + 1)) << c.depth << " pixel " << i;
    }
    // Rows shorter than the width needs are damaged data; a depth without a
    // decoder (indexed colour) draws its stand-in.
    EXPECT_EQ(pictureDataErr,
        Decode(QuickTimePicture(frame, MakeOSType("raw "), 3, 2, std::vector<UInt8>(17, 0), 1 << 16, 1 << 16, 0, 0, 0, 24,
                   nullptr))
            .err);
    // Eight bytes are enough for two padded rows of three 8-bit pixels, so the error comes from
    // the depth and not from short data.
    EXPECT_EQ(unimpErr,
        Decode(QuickTimePicture(frame, MakeOSType("raw "), 3, 2, std::vector<UInt8>(8, 0), 1 << 16, 1 << 16, 0, 0, 0, 8,
                   nullptr))
            .err);
}

TEST(PictOpcodes, GetPictInfoRefusesWhatItDoesNotOffer)
{
    const Rect frame { 0, 0, 4, 4 };
    // The frame, the source rectangle and the resolution all differ from the defaults, so the
    // checks below can tell which one GetPictInfo reports: the right edge must be the source's 8,
    // not the frame's 4.
    PicHandle pic = HandleOf(PictBuilder::Extended(frame, Rect { 0, 0, 8, 8 }, 144 << 16).Finish());
    PictInfo info;
    EXPECT_EQ(pictInfoVerbErr, GetPictInfo(pic, &info, returnColorTable, 256, 0, 0));
    EXPECT_EQ(pictInfoVerbErr, GetPictInfo(pic, &info, recordComments, 0, 0, 0));
    EXPECT_EQ(pictInfoVersionErr, GetPictInfo(pic, &info, 0, 0, 0, 1));
    EXPECT_EQ(paramErr, GetPictInfo(pic, nullptr, 0, 0, 0, 0));
    ASSERT_EQ(noErr, GetPictInfo(pic, &info, suppressBlackAndWhite, 0, 0, 0));
    EXPECT_EQ(144 << 16, info.hRes);
    // The picture holds no pixel image, so there is no depth to report.
    EXPECT_EQ(0, info.depth);
    EXPECT_EQ(8, info.sourceRect.right);
    KillPicture(pic);
}

TEST(PackBits, RoundTrips)
{
    std::vector<std::vector<UInt8>> inputs = {
        {},
        { 7 },
        { 7, 7 },
        { 7, 7, 7 },
        std::vector<UInt8>(130, 9),
        std::vector<UInt8>(300, 0),
        { 1, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5 },
    };
    std::vector<UInt8> distinct;
    for (int i = 0; i < 300; ++i)
        distinct.push_back(UInt8(i * 7));
    inputs.push_back(distinct);
    for (const auto& input : inputs) {
        std::vector<UInt8> packed;
        PackBits(input.data(), input.size(), packed);
        // The worst case is one code byte for each 128 literals: 300 bytes without runs may grow
        // to 303. Empty input must pack to nothing.
        EXPECT_LE(packed.size(), input.size() + (input.size() + 127) / 128);
        std::vector<UInt8> out(input.size() + 10);
        // Starts at a wrong value so that a call which fails to set it is noticed: for the empty
        // input, out would be cut to 99 bytes instead of 0 wherever it was left alone.
        std::size_t produced = 99;
        ASSERT_TRUE(UnpackBits(packed.data(), packed.data() + packed.size(), out.data(), out.size(), produced));
        out.resize(produced);
        EXPECT_EQ(input, out);
    }
}

TEST(PackBits, RefusesCodesThatOverflowOrAreCut)
{
    // The capacity and the produced count are in bytes, while item is the size of the unit that a
    // code repeats or copies. With items of 2, the code 0xFF and one word fill 4 bytes.
    struct Case {
        std::vector<UInt8> packed;
        std::size_t capacity;
        int item;
        bool ok;
        std::size_t produced;
    };
    const Case cases[] = {
        { { 2, 1, 2, 3 }, 3, 1, true, 3 },
        { { 2, 1, 2 }, 3, 1, false, 0 },            // literal cut off
        { { 2, 1, 2, 3 }, 2, 1, false, 0 },         // literal past the capacity
        { { 0xFD, 5 }, 4, 1, true, 4 },             // 4 x 5
        { { 0xFD, 5 }, 3, 1, false, 0 },            // run past the capacity
        { { 0xFD }, 4, 1, false, 0 },               // run without its byte
        { { 0x80, 0x00, 6 }, 1, 1, true, 1 },       // -128 is skipped
        { { 0xFF, 0x12, 0x34 }, 4, 2, true, 4 },    // two words
        { { 0xFF, 0x12 }, 4, 2, false, 0 },         // half a word
        { { 0x00, 0x12, 0x34 }, 1, 2, false, 0 },   // a word past the capacity
    };
    for (const Case& c : cases) {
        // Four guard bytes lie behind the capacity that UnpackBits is told about. They are checked
        // after failures too, since a refused code must not have written past the limit before it
        // was refused.
        std::vector<UInt8> out(c.capacity + 4, 0xEE);
        std::size_t produced = 0;
        const bool ok = UnpackBits(c.packed.data(), c.packed.data() + c.packed.size(), out.data(), c.capacity, produced, c.item);
        EXPECT_EQ(c.ok, ok);
        if (ok) {
            EXPECT_EQ(c.produced, produced);
        }
        for (std::size_t i = c.capacity; i < out.size(); ++i)
            EXPECT_EQ(0xEE, out[i]) << "wrote past the capacity";
    }
}

} // namespace
