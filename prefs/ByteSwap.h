#pragma once
// Byte-order swapping of stored records. Records are kept big-endian in files
// and resources; the program runs little-endian. Two directions, each with a
// flag:
//   host to file (swapFromHost_...): swaps when `flag` is set;
//   file to host (swap...):          swaps when `flag` is set and the host is
//                                    little-endian (isRunningOnIntelCPU()).
// Floats and doubles are swapped as their bit patterns, never converted.
// Applying one direction twice restores the value.
//
// 32-bit values are UInt32/SInt32 (the records' 32-bit fields), not `long`.

#include "base/MacTypes.h"

#include <cstddef>
#include <cstring>

bool isRunningOnIntelCPU(); // true on this system

// Host to file.
void swapFromHost_UInt16(UInt16& value, bool flag);
void swapFromHost_UInt16(SInt16& value, bool flag);
void swapFromHost_UInt32(UInt32& value, bool flag);
void swapFromHost_UInt32(SInt32& value, bool flag);
void swapFromHost_Float32(float& value, bool flag);
void swapFromHost_Double(double& value, bool flag);

// File to host.
void swapUInt16(UInt16& value, bool flag);
void swapUInt16(SInt16& value, bool flag);
void swapUInt32(UInt32& value, bool flag);
void swapUInt32(SInt32& value, bool flag);
void swapFloat32(float& value, bool flag);

// Swaps when `flag` is set, on any processor (the print counts pass false).
void swapToHost_UInt32(UInt32& value, bool flag);

// Fields of a packed record image: `count` consecutive 16-bit (or 32-bit,
// or 64-bit; floats and doubles too) fields starting `offset` bytes into `record`. Packed fields
// cannot be bound to references, so record swap functions go through these.
void swapFromHost_Fields16(void* record, std::size_t offset, std::size_t count, bool flag);
void swapFromHost_Fields32(void* record, std::size_t offset, std::size_t count, bool flag);
void swapFromHost_Fields64(void* record, std::size_t offset, std::size_t count, bool flag);
void swapFields16(void* record, std::size_t offset, std::size_t count, bool flag);
void swapFields32(void* record, std::size_t offset, std::size_t count, bool flag);
void swapFields64(void* record, std::size_t offset, std::size_t count, bool flag);

// The 16-bit field `offset` bytes into a packed record image, read and
// written without forming a pointer to the (possibly unaligned) field.
inline SInt16 GetField16(const void* record, std::size_t offset)
{
    SInt16 value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}
inline void SetField16(void* record, std::size_t offset, SInt16 value)
{
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}
