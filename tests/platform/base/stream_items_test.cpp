// Typed stream items, byte for byte, through the byte-order filters.

#include "base/CBufferStream_AC.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "base/StreamFilters.h"
#include "base/ByteOrder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using vorltest::FromHex;
using vorltest::ToHex;

namespace {

// Pins the exact bytes that typed items leave in a stream. ItemCases pairs a write with a read
// that checks itself and with the expected bytes in both orders; the first test runs the table
// through both filters of MakeFilter, writing to one stream and reading the block back through a
// second. BlockOf copies a stream's block into a vector so that it can be compared or outlive the
// stream. The remaining tests cover items in a row, streams without a filter, and a filter taken
// away between two writes.
std::vector<unsigned char> BlockOf(const CBufferStream_AC& stream)
{
    // A stream that holds nothing can have a null block, which becomes an empty vector here.
    const unsigned char* p = stream.GetBuffer();
    return p ? std::vector<unsigned char>(p, p + stream.GetSize()) : std::vector<unsigned char>();
}

// SetFilter takes ownership, so the writing and the reading stream need a filter object each.
std::unique_ptr<CStreamFilter_AC> MakeFilter(bool littleEndian)
{
    if (littleEndian)
        return std::make_unique<CLittleEndianFilter_AC>();
    return std::make_unique<CBigEndianFilter_AC>();
}

// The read callback holds its own expectation because the value types differ from row to row. The
// byte strings must match the text form of ToHex exactly: upper-case pairs with single spaces.
struct ItemCase {
    const char* name;
    std::function<void(CStream_AC&)> write;
    std::function<void(CStream_AC&)> readAndCheck;
    const char* littleEndian;
    const char* bigEndian;
};

std::vector<ItemCase> ItemCases()
{
    // Static, because the callbacks in the returned table use these arrays after this function has
    // ended.
    static const unsigned char abc[] = { 3, 'a', 'b', 'c' };
    static const unsigned char empty[] = { 0 };
    // The integer -2 is 0xFFFE, stored FE FF or FF FE; 1.0f has the bits 0x3F800000. Unsigned rows
    // have the top bit set, so a read that extends the sign would fail: 0xFFFFFFFE must not come
    // back as a larger 64-bit value. A long takes 4 bytes in the stream whatever its size in
    // memory.
    return {
        { "integer", [](CStream_AC& s) { s.WriteInteger(-2); },
          [](CStream_AC& s) { EXPECT_EQ(s.ReadInteger(), -2); }, "FE FF", "FF FE" },
        { "positive integer", [](CStream_AC& s) { s.WriteInteger(0x1234); },
          [](CStream_AC& s) { EXPECT_EQ(s.ReadInteger(), 0x1234); }, "34 12", "12 34" },
        { "long", [](CStream_AC& s) { s.WriteLong(0x01020304); },
          [](CStream_AC& s) { EXPECT_EQ(s.ReadLong(), 0x01020304); }, "04 03 02 01", "01 02 03 04" },
        { "negative long", [](CStream_AC& s) { s.WriteLong(-1); },
          [](CStream_AC& s) { EXPECT_EQ(s.ReadLong(), -1); }, "FF FF FF FF", "FF FF FF FF" },
        { "unsigned short", [](CStream_AC& s) { s.WriteUnsignedShort(0xABCD); },
          [](CStream_AC& s) { EXPECT_EQ(s.ReadUnsignedShort(), 0xABCD); }, "CD AB", "AB CD" },
        { "unsigned long", [](CStream_AC& s) { s.WriteUnsignedLong(0xFFFFFFFEul); },
          [](CStream_AC& s) { EXPECT_EQ(s.ReadUnsignedLong(), 0xFFFFFFFEul); }, "FE FF FF FF", "FF FF FF FE" },
        { "float", [](CStream_AC& s) { s.WriteFloat(1.0f); },
          [](CStream_AC& s) { EXPECT_EQ(s.ReadFloat(), 1.0f); }, "00 00 80 3F", "3F 80 00 00" },
        { "negative float", [](CStream_AC& s) { s.WriteFloat(-2.5f); },
          [](CStream_AC& s) { EXPECT_EQ(s.ReadFloat(), -2.5f); }, "00 00 20 C0", "C0 20 00 00" },
        { "double", [](CStream_AC& s) { s.WriteDouble(1.0); },
          [](CStream_AC& s) { EXPECT_EQ(s.ReadDouble(), 1.0); }, "00 00 00 00 00 00 F0 3F",
          "3F F0 00 00 00 00 00 00" },
        { "boolean true", [](CStream_AC& s) { s.WriteBoolean(true); },
          [](CStream_AC& s) { EXPECT_TRUE(s.ReadBoolean()); }, "01", "01" },
        { "boolean false", [](CStream_AC& s) { s.WriteBoolean(false); },
          [](CStream_AC& s) { EXPECT_FALSE(s.ReadBoolean()); }, "00", "00" },
        { "string", [](CStream_AC& s) { s.WriteString(abc); },
          [](CStream_AC& s) {
              Str31 out {};
              s.ReadString(out, 32);
              EXPECT_EQ(std::memcmp(out, abc, sizeof abc), 0);
          },
          "03 61 62 63", "03 61 62 63" },
        { "empty string", [](CStream_AC& s) { s.WriteString(empty); },
          [](CStream_AC& s) {
              // Filled beforehand so that a read which leaves the string untouched is noticed.
              Str31 out { 9, 'x' };
              s.ReadString(out, 32);
              EXPECT_EQ(out[0], 0);
          },
          "00", "00" },
        // A raw block keeps the bytes as they lie in memory, whatever the filter.
        { "raw block", [](CStream_AC& s) { s.WriteBytes("\x01\x02\x03", 3); },
          [](CStream_AC& s) {
              unsigned char out[3];
              s.ReadBytes(out, 3);
              EXPECT_EQ(ToHex(out, 3), "01 02 03");
          },
          "01 02 03", "01 02 03" },
    };
}

} // namespace

TEST(StreamItems, EachItemIsStoredExactlyAndReadsBack)
{
    for (bool little : { true, false }) {
        for (const ItemCase& c : ItemCases()) {
            SCOPED_TRACE(std::string(c.name) + (little ? " little-endian" : " big-endian"));
            CBufferStream_AC out;
            out.SetFilter(MakeFilter(little));
            c.write(out);
            std::vector<unsigned char> block = BlockOf(out);
            EXPECT_EQ(ToHex(block), little ? c.littleEndian : c.bigEndian);

            // The reader uses the bytes of `block` in place, so the vector has to stay alive and
            // unchanged until the checks are done.
            CBufferStream_AC in(block.data(), static_cast<long>(block.size()));
            in.SetFilter(MakeFilter(little));
            c.readAndCheck(in);
            // Ending exactly at the block's end shows that the read took as many bytes as the
            // write produced.
            EXPECT_EQ(in.GetPosition(), in.GetSize());
        }
    }
}

TEST(StreamItems, ItemsFollowEachOtherWithoutGaps)
{
    static const unsigned char name[] = { 2, 'h', 'i' };
    CBufferStream_AC out;
    out.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    // The items start at offsets 0, 1, 4, 6 and 10, 14 bytes in all. The float at 6 is not on a
    // multiple of 4, so padding for alignment would show. The last item is 300 = 0x012C, stored 2C
    // 01 00 00.
    out.WriteBoolean(true);
    out.WriteString(name);
    out.WriteInteger(7);
    out.WriteFloat(1.0f);
    out.WriteLong(300);
    EXPECT_EQ(ToHex(BlockOf(out)), "01 02 68 69 07 00 00 00 80 3F 2C 01 00 00");
}

// Without a filter numbers keep host order, so a value that its writer has
// already swapped to file order (layout files, print jobs) lands big-endian.
TEST(StreamItems, UnfilteredStreamKeepsHostOrder)
{
    CBufferStream_AC out;
    out.WriteInteger(static_cast<short>(HostToBig<UInt16>(0x0102)));
    // 1103 is 0x0000044F, so the file holds 00 00 04 4F. The step through SInt32 turns the swapped
    // pattern into a signed 32-bit value before it widens to a long, which may have 64 bits.
    out.WriteLong(static_cast<long>(static_cast<SInt32>(HostToBig<UInt32>(1103))));
    // The swap is done on the float's bit pattern; the float passed on is merely a carrier for
    // those bits, not a usable number.
    out.WriteFloat(BitsToFloat(HostToBig(FloatBits(1.0f))));
    EXPECT_EQ(ToHex(BlockOf(out)), "01 02 00 00 04 4F 3F 80 00 00");

    // This reader shares the block of `out`, so `out` must not be written while it is in use. The
    // reads return values still in file order, which BigToHost turns back.
    CBufferStream_AC again(out.GetBuffer(), out.GetSize());
    EXPECT_EQ(BigToHost(static_cast<UInt16>(again.ReadInteger())), 0x0102);
    EXPECT_EQ(BigToHost(static_cast<UInt32>(again.ReadLong())), 1103u);
}

TEST(StreamItems, FilterCanBeRemoved)
{
    CBufferStream_AC out;
    out.SetFilter(std::make_unique<CBigEndianFilter_AC>());
    out.WriteInteger(1);
    // Removing the filter affects later items only; the 00 01 already stored stays as it is.
    out.SetFilter(nullptr);
    EXPECT_EQ(out.GetFilter(), nullptr);
    out.WriteInteger(1);
    // The second half of the expected bytes is taken from this value in memory, so the test holds
    // on hosts of either byte order.
    UInt16 host = 1;
    std::vector<unsigned char> expected = { 0x00, 0x01 };
    expected.insert(expected.end(), reinterpret_cast<unsigned char*>(&host), reinterpret_cast<unsigned char*>(&host) + 2);
    EXPECT_EQ(BlockOf(out), expected);
}
