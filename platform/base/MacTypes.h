/*
 * Gives the scalar, string and record types a fixed width and field order, so that a struct can be
 * copied to or from stored data as one block. The assertions after the records stop the build if a
 * field is added, resized or moved in a way that changes a checked size or offset.
 */
#pragma once
// The classic Mac scalar types, error codes and small records that every
// subsystem speaks. Layouts match the 68k/PowerPC originals (2-byte packing)
// because records holding them are stored on disk.

#include <cstdint>
#include <cstddef>

using SInt8 = std::int8_t;
using UInt8 = std::uint8_t;
using SInt16 = std::int16_t;
using UInt16 = std::uint16_t;
using SInt32 = std::int32_t;
using UInt32 = std::uint32_t;
using SInt64 = std::int64_t;
using UInt64 = std::uint64_t;
using Byte = std::uint8_t;
using SignedByte = std::int8_t;
using Boolean = unsigned char;
using OSErr = std::int16_t;
using OSStatus = std::int32_t;
using Size = long;
using Fixed = std::int32_t;
using FourCharCode = std::uint32_t;
using OSType = FourCharCode;
using ResType = FourCharCode;
using UniChar = std::uint16_t;

using Ptr = char*;
using Handle = char**;

using Str255 = unsigned char[256];
using Str63 = unsigned char[64];
using Str32 = unsigned char[33];
using Str31 = unsigned char[32];
using Str27 = unsigned char[28];
using Str15 = unsigned char[16];
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;
using ConstStr255Param = const unsigned char*;
using ConstStr63Param = const unsigned char*;
using ConstStr31Param = const unsigned char*;

// 'ZARe' as a constant expression: MakeOSType("ZARe").
constexpr OSType MakeOSType(const char (&s)[5])
{
    // The first character lands in the top byte, so "ZARe" gives 0x5A415265 on any host. The UInt8
    // casts keep a character above 0x7F from sign-extending into the other bytes.
    return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) | OSType(UInt8(s[3]));
}

#pragma pack(push, 2)
// The vertical coordinate comes first, so brace initialisation takes {v, h}, not {x, y}.
struct Point {
    SInt16 v;
    SInt16 h;
};
static_assert(sizeof(Point) == 4);

struct Rect {
    SInt16 top;
    SInt16 left;
    SInt16 bottom;
    SInt16 right;
};
static_assert(sizeof(Rect) == 8 && offsetof(Rect, left) == 2 && offsetof(Rect, right) == 6);

struct RGBColor {
    UInt16 red;
    UInt16 green;
    UInt16 blue;
};
static_assert(sizeof(RGBColor) == 6);

struct DateTimeRec {
    SInt16 year;
    SInt16 month;
    SInt16 day;
    SInt16 hour;
    SInt16 minute;
    SInt16 second;
    SInt16 dayOfWeek; // 1 = Sunday
};
static_assert(sizeof(DateTimeRec) == 14 && offsetof(DateTimeRec, hour) == 6 && offsetof(DateTimeRec, dayOfWeek) == 12);

// One length word and 255 text units make 2 + 510 = 512 bytes; nothing terminates the text.
struct HFSUniStr255 {
    UInt16 length;
    UniChar unicode[255];
};
static_assert(sizeof(HFSUniStr255) == 512);
#pragma pack(pop)

inline constexpr bool kMacTrue = true;
