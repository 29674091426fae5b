/*
 * Checks the conversion of numbers between the host's byte order and big-endian storage, for
 * single values and for fields inside a raw record. The functions work in place and take a flag
 * that turns the swap on; with false the data must stay as it is. Expected results are mostly
 * written as bytes in memory order, because a swapped float or double is no longer a meaningful
 * number to compare.
 */
#include "prefs/ByteSwap.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <bit>
#include <vector>

using vorltest::FromHex;
using vorltest::ToHex;

namespace {

// Shows the bytes as they lie in memory, lowest address first. Reading through unsigned char is
// allowed for an object of any type.
template <typename T>
std::string BytesOf(const T& v)
{
    return ToHex(reinterpret_cast<const unsigned char*>(&v), sizeof v);
}

} // namespace

TEST(ByteSwap, FlagFalseLeavesEveryValueAlone)
{
    UInt16 u16 = 0x1234;
    SInt16 s16 = -2;
    UInt32 u32 = 0x12345678;
    SInt32 s32 = -3;
    float f = 1.5f;
    double d = 2.25;
    swapFromHost_UInt16(u16, false);
    swapFromHost_UInt16(s16, false);
    swapFromHost_UInt32(u32, false);
    swapFromHost_UInt32(s32, false);
    swapFromHost_Float32(f, false);
    swapFromHost_Double(d, false);
    swapUInt16(u16, false);
    swapUInt32(u32, false);
    swapFloat32(f, false);
    swapToHost_UInt32(u32, false);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(s16, -2);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(s32, -3);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, 2.25);

    std::vector<unsigned char> record = FromHex("01 02 03 04 05 06 07 08");
    swapFromHost_Fields16(record.data(), 0, 4, false);
    swapFields32(record.data(), 0, 2, false);
    EXPECT_EQ(ToHex(record), "01 02 03 04 05 06 07 08");
}

TEST(ByteSwap, ValuesAreStoredBigEndian)
{
    // The byte strings below assume a little-endian host: 1.0f is 0x3F800000 and lies in memory as
    // 00 00 80 3F.
    ASSERT_TRUE(isRunningOnIntelCPU());
    float one = 1.0f;
    ASSERT_EQ(BytesOf(one), "00 00 80 3F");
    swapFromHost_Float32(one, true);
    EXPECT_EQ(BytesOf(one), "3F 80 00 00");
    swapFloat32(one, true);
    EXPECT_EQ(one, 1.0f);

    UInt16 u16 = 0x1234;
    swapFromHost_UInt16(u16, true);
    EXPECT_EQ(BytesOf(u16), "12 34");
    SInt16 s16 = -2; // FF FE
    swapFromHost_UInt16(s16, true);
    EXPECT_EQ(BytesOf(s16), "FF FE");
    UInt32 u32 = 0x12345678;
    swapFromHost_UInt32(u32, true);
    EXPECT_EQ(BytesOf(u32), "12 34 56 78");
    swapUInt32(u32, true);
    EXPECT_EQ(u32, 0x12345678u);
    // The value is back in host order here, and the swap towards the host reverses the bytes just
    // as the swap from it does.
    swapToHost_UInt32(u32, true);
    EXPECT_EQ(BytesOf(u32), "12 34 56 78");
    SInt32 s32 = -2;
    swapFromHost_UInt32(s32, true);
    EXPECT_EQ(BytesOf(s32), "FF FF FF FE");
    swapUInt32(s32, true);
    EXPECT_EQ(s32, -2);
}

TEST(ByteSwap, DoubleAndFloatRoundTripsKeepEveryBit)
{
    double one = 1.0;
    swapFromHost_Double(one, true);
    EXPECT_EQ(BytesOf(one), "3F F0 00 00 00 00 00 00");

    // Reversing the bytes twice restores them, so the same function serves for both ways. 5e-324
    // has only its lowest bit set and would be lost if it were rounded to zero.
    for (double d : { 1.0, -0.1, 369863227.523532, 5e-324 }) {
        double v = d;
        swapFromHost_Double(v, true);
        swapFromHost_Double(v, true);
        EXPECT_EQ(BytesOf(v), BytesOf(d));
    }
    // A signalling NaN would be quietened by any trip through a number.
    float nan = std::bit_cast<float>(UInt32(0x7FA00001));
    swapFromHost_Float32(nan, true);
    EXPECT_EQ(BytesOf(nan), "7F A0 00 01");
    swapFloat32(nan, true);
    EXPECT_EQ(std::bit_cast<UInt32>(nan), 0x7FA00001u);
}

TEST(ByteSwap, FieldsAtOffsetsOfAPackedImage)
{
    // Two 16-bit fields at 1 and 3, a 32-bit field at 5 (unaligned); the
    // bytes around them stay as they were.
    std::vector<unsigned char> record = FromHex("AA 01 02 03 04 10 20 30 40 BB");
    // The arguments are the offset of the first field and the number of fields. Offset 1 with 2
    // fields turns 01 02 and 03 04 into 02 01 and 04 03, while AA and BB show that nothing outside
    // is touched.
    swapFromHost_Fields16(record.data(), 1, 2, true);
    swapFromHost_Fields32(record.data(), 5, 1, true);
    EXPECT_EQ(ToHex(record), "AA 02 01 04 03 40 30 20 10 BB");
    swapFields16(record.data(), 1, 2, true);
    swapFields32(record.data(), 5, 1, true);
    EXPECT_EQ(ToHex(record), "AA 01 02 03 04 10 20 30 40 BB");
}
