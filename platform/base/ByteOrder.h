/*
 * Reverses the bytes of a value only where the host's order differs from the stored one, which is
 * settled at compile time. The buffer functions at the end combine that conversion with a memcpy,
 * so the address needs no alignment, but they check no length: the caller must know that two or
 * four bytes are there.
 */
#pragma once
// Byte reversal and conversions between host order and the big- or
// little-endian order of stored records and streams.

#include "MacTypes.h"

#include <bit>
#include <cstring>

// The shift works on a promoted int, and the cast drops what lies above 16 bits: 0x1234 gives
// 0x123412, then 0x3412.
inline constexpr UInt16 _OSSwapInt16(UInt16 v) { return static_cast<UInt16>((v << 8) | (v >> 8)); }
inline constexpr UInt32 _OSSwapInt32(UInt32 v) { return __builtin_bswap32(v); }
inline constexpr UInt64 _OSSwapInt64(UInt64 v) { return __builtin_bswap64(v); }

inline constexpr bool kHostIsLittleEndian = std::endian::native == std::endian::little;

// Values pass through an unsigned integer of their size, so a float given directly would be
// converted as a number; use FloatBits or DoubleBits first. Sizes other than 2, 4 and 8 come back
// unchanged.
template <typename T>
inline T HostToBig(T v)
{
    if constexpr (kHostIsLittleEndian) {
        if constexpr (sizeof(T) == 2)
            return static_cast<T>(_OSSwapInt16(static_cast<UInt16>(v)));
        else if constexpr (sizeof(T) == 4)
            return static_cast<T>(_OSSwapInt32(static_cast<UInt32>(v)));
        else if constexpr (sizeof(T) == 8)
            return static_cast<T>(_OSSwapInt64(static_cast<UInt64>(v)));
        else
            return v;
    } else {
        return v;
    }
}
// Reversing twice restores the value, so one function serves both directions.
template <typename T> inline T BigToHost(T v) { return HostToBig(v); }

template <typename T>
inline T HostToLittle(T v)
{
    if constexpr (kHostIsLittleEndian)
        return v;
    else if constexpr (sizeof(T) == 2)
        return static_cast<T>(_OSSwapInt16(static_cast<UInt16>(v)));
    else if constexpr (sizeof(T) == 4)
        return static_cast<T>(_OSSwapInt32(static_cast<UInt32>(v)));
    else if constexpr (sizeof(T) == 8)
        return static_cast<T>(_OSSwapInt64(static_cast<UInt64>(v)));
    else
        return v;
}
template <typename T> inline T LittleToHost(T v) { return HostToLittle(v); }

// Floats travel as their bit patterns, never through a number conversion.
inline UInt32 FloatBits(float f) { return std::bit_cast<UInt32>(f); }
inline float BitsToFloat(UInt32 u) { return std::bit_cast<float>(u); }
inline UInt64 DoubleBits(double d) { return std::bit_cast<UInt64>(d); }
inline double BitsToDouble(UInt64 u) { return std::bit_cast<double>(u); }

// Reads and writes of unaligned big-endian values in byte buffers.
inline UInt16 ReadBE16(const void* p) { UInt16 v; std::memcpy(&v, p, 2); return BigToHost(v); }
inline UInt32 ReadBE32(const void* p) { UInt32 v; std::memcpy(&v, p, 4); return BigToHost(v); }
inline void WriteBE16(void* p, UInt16 v) { v = HostToBig(v); std::memcpy(p, &v, 2); }
inline void WriteBE32(void* p, UInt32 v) { v = HostToBig(v); std::memcpy(p, &v, 4); }
