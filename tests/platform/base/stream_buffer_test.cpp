// Buffer streams: the stored block, reading stored bytes in place, and the
// parameter error of reads that do not fit.

#include "base/CBufferStream_AC.h"
#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "base/StreamFilters.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using vorltest::FromHex;
using vorltest::ToHex;

namespace {

// Tests a memory stream in its two forms: one that owns a block and grows it on writes, and one
// that reads bytes kept by the caller. ErrorOf runs a step and turns a thrown CMacException_AC
// into its code, or gives noErr, so a failure can be compared in one expression; other exceptions
// pass through. LittleEndianReader wraps stored bytes for the read tests. After a success or a
// refusal the tests look at position, size and content, because a refused call must leave the
// stream as it was.
OSErr ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CMacException_AC& e) {
        return e.GetError();
    }
    return noErr;
}

// The stream points straight at the vector's bytes, so the vector must outlive it and must not be
// resized meanwhile; a temporary passed here would leave the reader dangling.
std::unique_ptr<CBufferStream_AC> LittleEndianReader(const std::vector<unsigned char>& bytes)
{
    auto s = std::make_unique<CBufferStream_AC>(bytes.data(), static_cast<long>(bytes.size()));
    s->SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    return s;
}

} // namespace

// The stored block is max(initial size, end of the items), padded with zeros.
TEST(BufferStream, BlockIsTheLargerOfInitialSizeAndItems)
{
    struct Case {
        long initialSize;
        int integers;
        long expectedSize;
    };
    // Three integers take 6 bytes: they fit in 174, which stays 174, but outgrow 4, which becomes
    // 6.
    for (Case c : { Case { 174, 3, 174 }, Case { 4, 2, 4 }, Case { 4, 3, 6 }, Case { 0, 1, 2 }, Case { 0, 0, 0 } }) {
        SCOPED_TRACE(c.initialSize);
        CBufferStream_AC s(c.initialSize);
        s.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
        // Both bytes of an integer are equal (0x0101, 0x0202, 0x0303), so byte i is i / 2 + 1 in
        // either byte order, and zero marks the padding.
        for (int i = 0; i < c.integers; ++i)
            s.WriteInteger(static_cast<short>(0x0101 * (i + 1)));
        ASSERT_EQ(s.GetSize(), c.expectedSize);
        EXPECT_EQ(s.GetPosition(), 2 * c.integers);
        for (long i = 0; i < c.expectedSize; ++i) {
            unsigned char expected = i < 2 * c.integers ? static_cast<unsigned char>(i / 2 + 1) : 0;
            ASSERT_EQ(s.GetBuffer()[i], expected) << "byte " << i;
        }
        // With nothing reserved and nothing written there is no block at all, so users of
        // GetBuffer must expect null at size 0.
        if (c.expectedSize == 0) {
            EXPECT_EQ(s.GetBuffer(), nullptr);
        }
    }
}

TEST(BufferStream, ReaderTakesItsItemsFromALongerBlock)
{
    // 05 00 gives 5 and the four FF bytes give -1, which ends at position 6; the 8 bytes behind
    // them are left unread without an error.
    std::vector<unsigned char> stored = FromHex("05 00 FF FF FF FF 00 00 00 00 00 00 AA BB");
    auto s = LittleEndianReader(stored);
    EXPECT_EQ(s->ReadInteger(), 5);
    EXPECT_EQ(s->ReadLong(), -1);
    EXPECT_EQ(s->GetPosition(), 6);
}

TEST(BufferStream, StoredBytesAreReadInPlaceAndNeverWritten)
{
    std::vector<unsigned char> stored = FromHex("01 02 03 04");
    CBufferStream_AC s(stored.data(), 4);
    EXPECT_EQ(s.GetBuffer(), stored.data());
    EXPECT_EQ(ErrorOf([&] { s.WriteInteger(0); }), wrPermErr);
    EXPECT_EQ(ToHex(stored), "01 02 03 04");
}

// A read that does not fit raises -50 and leaves the position where it was,
// so a reader can stop cleanly after the items it got.
TEST(BufferStream, ShortReadRaisesParamErrAndConsumesNothing)
{
    struct Case {
        const char* name;
        const char* bytes;
        std::function<void(CStream_AC&)> read;
    };
    // Most inputs are one byte short of their item, such as 3 bytes for a 4-byte long. The string
    // announces 5 characters and holds 3, so its length byte, though readable, must not count as
    // consumed either.
    const Case cases[] = {
        { "integer", "01", [](CStream_AC& s) { s.ReadInteger(); } },
        { "long", "01 02 03", [](CStream_AC& s) { s.ReadLong(); } },
        { "unsigned long", "01 02 03", [](CStream_AC& s) { s.ReadUnsignedLong(); } },
        { "float", "00 00 80", [](CStream_AC& s) { s.ReadFloat(); } },
        { "double", "00 00 00 00 00 00 F0", [](CStream_AC& s) { s.ReadDouble(); } },
        { "boolean", "", [](CStream_AC& s) { s.ReadBoolean(); } },
        { "raw block", "01 02", [](CStream_AC& s) {
              unsigned char out[3];
              s.ReadBytes(out, 3);
          } },
        { "string characters", "05 61 62 63", [](CStream_AC& s) {
              Str31 out;
              s.ReadString(out, 32);
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = FromHex(c.bytes);
        auto s = LittleEndianReader(bytes);
        EXPECT_EQ(ErrorOf([&] { c.read(*s); }), paramErr);
        EXPECT_EQ(s->GetPosition(), 0);
    }
}

TEST(BufferStream, ShortReadAfterSomeItemsKeepsThoseItems)
{
    std::vector<unsigned char> stored = FromHex("02 00 03");
    auto s = LittleEndianReader(stored);
    EXPECT_EQ(s->ReadInteger(), 2);
    EXPECT_EQ(ErrorOf([&] { s->ReadInteger(); }), paramErr);
    // The failed read needed two bytes and found one. Position 2 still points at 03, which the
    // boolean then reads as true.
    EXPECT_EQ(s->GetPosition(), 2);
    EXPECT_TRUE(s->ReadBoolean());
}

// A string whose length byte is not below the reader's maximum is refused;
// the caller's string is left as it was.
TEST(BufferStream, StringLengthMustBeBelowTheReadersMaximum)
{
    struct Case {
        unsigned char length;
        short maxSize;
        OSErr expected;
    };
    // The maximum counts the length byte too: 32 leaves room for 31 characters, so length 31
    // passes and 32 is refused.
    for (Case c : { Case { 31, 32, noErr }, Case { 32, 32, paramErr }, Case { 63, 64, noErr },
                    Case { 64, 64, paramErr }, Case { 255, 256, noErr }, Case { 200, 32, paramErr } }) {
        SCOPED_TRACE(int(c.length));
        // All announced characters are present, so a refusal can come only from the maximum and
        // not from a short block.
        std::vector<unsigned char> bytes(1 + c.length, 'x');
        bytes[0] = c.length;
        CBufferStream_AC s(bytes.data(), static_cast<long>(bytes.size()));
        Str255 out { 2, 'o', 'k' };
        EXPECT_EQ(ErrorOf([&] { s.ReadString(out, c.maxSize); }), c.expected);
        if (c.expected == noErr) {
            EXPECT_EQ(out[0], c.length);
            EXPECT_EQ(out[c.length], 'x');
            EXPECT_EQ(s.GetPosition(), 1 + c.length);
        } else {
            EXPECT_EQ(out[0], 2);
            EXPECT_EQ(out[1], 'o');
            EXPECT_EQ(s.GetPosition(), 0);
        }
    }
}

TEST(BufferStream, PositionMovesWithinTheBlock)
{
    CBufferStream_AC s(8);
    s.SetFilter(std::make_unique<CBigEndianFilter_AC>());
    s.WriteLong(0x11223344);
    // Position 1 puts 55 66 over 22 33, while 11 before and 44 after stay.
    s.SetPosition(1);
    s.WriteInteger(0x5566); // overwrites in place, no growth
    EXPECT_EQ(s.GetSize(), 8);
    EXPECT_EQ(ToHex(s.GetBuffer(), 8), "11 55 66 44 00 00 00 00");

    s.SetPosition(3); // a reader stepping back, as after a missing "MM"
    EXPECT_TRUE(s.ReadBoolean()); // 0x44
    // The end of the block is a legal position, though nothing can be read there. Positions 9 and
    // -1 are refused and leave it at 8.
    s.SetPosition(8);
    EXPECT_EQ(ErrorOf([&] { s.ReadBoolean(); }), paramErr);
    EXPECT_EQ(ErrorOf([&] { s.SetPosition(9); }), paramErr);
    EXPECT_EQ(ErrorOf([&] { s.SetPosition(-1); }), paramErr);
    EXPECT_EQ(s.GetPosition(), 8);
}

TEST(BufferStream, GrowingWriteMayCopyFromItsOwnBlock)
{
    CBufferStream_AC s;
    s.WriteBytes("abcd", 4);
    // The source lies in the block being replaced, so the old bytes must stay readable until they
    // are copied; freeing them first would read released memory.
    s.WriteBytes(s.GetBuffer(), 4); // the block moves while it grows
    EXPECT_EQ(ToHex(s.GetBuffer(), 8), ToHex(reinterpret_cast<const unsigned char*>("abcdabcd"), 8));
}
