// The reader of outside bytes: big-endian values up to the last byte, and
// every read past the end refused without reading or moving.

#include "base/ByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The sequential reads take 2 + 3 + 4 = 9 of the 10 bytes, which leaves too little for a 16-bit
// value but enough for one more byte.
TEST(ByteReader, ReadsBigEndianValuesUpToTheLastByte)
{
    const std::vector<unsigned char> bytes { 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0xff, 0xfe };
    ByteReader r(bytes.data(), bytes.size());
    UInt16 u16 = 0;
    UInt32 u24 = 0, u32 = 0;
    SInt16 s16 = 0;
    ASSERT_TRUE(r.read_u16be(u16));
    ASSERT_TRUE(r.read_u24be(u24));
    ASSERT_TRUE(r.read_u32be(u32));
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u24, 0x56789au);
    EXPECT_EQ(u32, 0xbcdef0ffu);
    EXPECT_EQ(r.remaining(), 1u);
    // The refused read must not use up the remaining byte, since the next read still expects 0xfe.
    EXPECT_FALSE(r.read_s16be(s16)); // one byte left
    UInt8 last = 0;
    EXPECT_TRUE(r.read_u8(last));
    EXPECT_EQ(last, 0xfe);
    EXPECT_EQ(r.remaining(), 0u);
    // The failure mark stays set although a later read succeeded, so a caller can do several reads
    // and check once at the end.
    EXPECT_TRUE(r.failed());

    // A const reader can still read at given offsets, because those reads do not move the
    // position. Offset 8 with two bytes ends exactly at the size, 10, and is the last that fits.
    const ByteReader at(bytes.data(), bytes.size());
    EXPECT_EQ(at.get_u16be(8), 0xfffe);
    SInt32 s32 = 0;
    EXPECT_TRUE(at.s32be_at(6, s32));
    EXPECT_EQ(s32, SInt32(0xdef0fffe));
    EXPECT_FALSE(at.failed());
}

TEST(ByteReader, ReadsPastTheEndFailWithoutReadingOrMoving)
{
    const std::vector<unsigned char> bytes { 1, 2, 3, 4, 5 };
    // Adding 3 to this offset wraps round to 1, so a bounds test written as offset + count <= size
    // would wrongly accept it.
    const std::size_t huge = SIZE_MAX - 1;
    struct Case {
        const char* what;
        // Returns true if anything went wrong: the read succeeded, or its output is not as
        // expected. Integers must be set to 0, the byte buffer must keep its 9, and spans and
        // sub-readers must be empty.
        bool (*read)(ByteReader&, std::size_t);
        std::size_t offset;
    };
    const Case cases[] = {
        { "u32 over the last byte", [](ByteReader& r, std::size_t at) { UInt32 v = 7; return r.u32be_at(at, v) || v != 0; }, 2 },
        { "u16 at the end", [](ByteReader& r, std::size_t at) { UInt16 v = 7; return r.u16be_at(at, v) || v != 0; }, 5 },
        { "u24 at an offset that wraps", [](ByteReader& r, std::size_t at) { UInt32 v = 7; return r.u24be_at(at, v) || v != 0; }, huge },
        { "bytes past the end", [](ByteReader& r, std::size_t at) { unsigned char b[8] { 9 }; return r.bytes_at(at, b, 5) || b[0] != 9; }, 1 },
        { "span past the end", [](ByteReader& r, std::size_t at) { std::span<const unsigned char> s; return r.span_at(at, 5, s) || !s.empty(); }, 1 },
        { "sub-range past the end", [](ByteReader& r, std::size_t at) { ByteReader s; return r.sub(at, 3, s) || s.size() != 0; }, 3 },
        { "seek past the end", [](ByteReader& r, std::size_t at) { return r.seek(at); }, 6 },
        { "skip past the end", [](ByteReader& r, std::size_t at) { return r.skip(at); }, huge },
    };
    for (const Case& c : cases) {
        // A new reader for each case, as the failure mark of one would hide a missing mark in the
        // next.
        ByteReader r(bytes.data(), bytes.size());
        // Starting at position 1 tells an unmoved position from one reset to 0.
        ASSERT_TRUE(r.skip(1));
        EXPECT_FALSE(c.read(r, c.offset)) << c.what;
        EXPECT_TRUE(r.failed()) << c.what;
        EXPECT_EQ(r.position(), 1u) << c.what;
    }

    // A sub-range reads only its own bytes, and no bytes at all read nothing.
    ByteReader whole(bytes.data(), bytes.size());
    ByteReader part;
    ASSERT_TRUE(whole.sub(1, 2, part));
    EXPECT_EQ(part.get_u16be(0), 0x0203);
    UInt8 b = 0;
    // Offset 2 of the part is still inside the whole buffer, where it holds 4, but past the part's
    // own two bytes.
    EXPECT_FALSE(part.u8_at(2, b));
    ByteReader empty(nullptr, 0);
    EXPECT_FALSE(empty.read_u8(b));
    EXPECT_TRUE(empty.fits(0, 0));
}
