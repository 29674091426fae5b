/*
 * Turns print settings into a flat big-endian record and back. ToBytes writes a version and then
 * the fields in a fixed order, which FromBytes reads in the same order, so a change to one needs
 * the same change in the other. FromBytes checks the whole record before it touches the caller's
 * object.
 */
#include "framework/PrintInfo.h"

#include "base/ByteOrder.h"
#include "base/ByteReader.h"

#include <algorithm>

namespace {

// Applies on both sides: longer texts are cut when written, so the reader's limit does not refuse
// them.
constexpr std::size_t kMaxTextLength = 1024;
constexpr SInt16 kMaxResolution = 9600;
constexpr SInt16 kMaxCopies = 999;
// 1,440,000 units, at 7200 to the inch; a width of 8.5 inches is 61,200.
constexpr SInt32 kMaxPaperSide = 100 * 72 * 200; // 200 inches

void put16(std::vector<UInt8>& out, UInt16 value)
{
    UInt8 bytes[2];
    WriteBE16(bytes, value);
    out.insert(out.end(), bytes, bytes + 2);
}

void put32(std::vector<UInt8>& out, UInt32 value)
{
    UInt8 bytes[4];
    WriteBE32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Writes a 16-bit length and then the bytes, without a terminator: "A4" becomes 00 02 41 34.
void putText(std::vector<UInt8>& out, const std::string& text)
{
    const std::size_t length = std::min(text.size(), kMaxTextLength);
    put16(out, UInt16(length));
    out.insert(out.end(), text.begin(), text.begin() + long(length));
}

bool readText(ByteReader& reader, std::string& text)
{
    UInt16 length = 0;
    std::span<const unsigned char> bytes;
    // The length is checked before the bytes are taken, so an oversized one is refused even if the
    // data is there.
    if (!reader.read_u16be(length) || length > kMaxTextLength || !reader.read_span(length, bytes))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

std::vector<UInt8> TPrintInfo::ToBytes() const
{
    std::vector<UInt8> out;
    put16(out, kVersion);
    putText(out, printerName);
    putText(out, paperKey);
    put32(out, UInt32(paperWidth));
    put32(out, UInt32(paperHeight));
    put16(out, UInt16(orientation));
    put16(out, UInt16(resolutionH));
    put16(out, UInt16(resolutionV));
    put16(out, UInt16(copies));
    return out;
}

bool TPrintInfo::FromBytes(const void* bytes, std::size_t size, TPrintInfo& info)
{
    ByteReader reader(static_cast<const unsigned char*>(bytes), size);
    UInt16 version = 0;
    if (!reader.read_u16be(version) || version != kVersion)
        return false;
    TPrintInfo read;
    SInt32 width = 0, height = 0;
    SInt16 orientation = 0, resolutionH = 0, resolutionV = 0, copies = 0;
    // Stops at the first field that can't be read. Bytes left over also fail: with two empty texts
    // the record is exactly 22 bytes, and 23 are refused.
    if (!readText(reader, read.printerName) || !readText(reader, read.paperKey) || !reader.read_s32be(width)
        || !reader.read_s32be(height) || !reader.read_s16be(orientation) || !reader.read_s16be(resolutionH)
        || !reader.read_s16be(resolutionV) || !reader.read_s16be(copies) || reader.remaining() != 0)
        return false;
    // The upper limits themselves are allowed: 999 copies pass, 1000 don't. Zero and negative
    // values fail.
    if (width <= 0 || height <= 0 || width > kMaxPaperSide || height > kMaxPaperSide || (orientation != 0 && orientation != 1)
        || resolutionH <= 0 || resolutionV <= 0 || resolutionH > kMaxResolution || resolutionV > kMaxResolution
        || copies <= 0 || copies > kMaxCopies)
        return false;
    read.paperWidth = width;
    read.paperHeight = height;
    read.orientation = orientation;
    read.resolutionH = resolutionH;
    read.resolutionV = resolutionV;
    read.copies = copies;
    // Reached only when every check has passed, so a failed call leaves info as it was.
    info = std::move(read);
    return true;
}
