/*
 * Changes numbers between host order and big-endian order by reversing their bytes in place.
 * Single values pass through SwapFromHost or SwapToHost, runs of packed fields through
 * ReverseFields, and both ways end in Reverse. The directions differ only in the processor check,
 * which is constantly true here, so with the flag set either one reverses the bytes.
 */
#include "prefs/ByteSwap.h"

#include "base/ByteOrder.h"

#include <bit>
#include <cstring>

namespace {

// Reverses the bytes of any 2-, 4- or 8-byte value through its bit pattern.
template <typename T>
void Reverse(T& value)
{
    static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
    // The branches for other sizes are discarded at compile time; they could not compile, because
    // bit_cast needs equal sizes on both sides. A 32-bit 0x01020304 becomes 0x04030201.
    if constexpr (sizeof(T) == 2)
        value = std::bit_cast<T>(_OSSwapInt16(std::bit_cast<UInt16>(value)));
    else if constexpr (sizeof(T) == 4)
        value = std::bit_cast<T>(_OSSwapInt32(std::bit_cast<UInt32>(value)));
    else
        value = std::bit_cast<T>(_OSSwapInt64(std::bit_cast<UInt64>(value)));
}

template <typename T>
void SwapFromHost(T& value, bool flag)
{
    if (flag)
        Reverse(value);
}

template <typename T>
void SwapToHost(T& value, bool flag)
{
    if (flag && isRunningOnIntelCPU())
        Reverse(value);
}

template <typename T>
void ReverseFields(void* record, std::size_t offset, std::size_t count)
{
    // The offset counts bytes, the count counts fields: offset 6 and count 2 with a 16-bit T
    // reverse bytes 6-7 and then 8-9. The caller must keep offset + count * sizeof(T) within the
    // record.
    auto* p = static_cast<unsigned char*>(record) + offset;
    for (std::size_t i = 0; i < count; ++i, p += sizeof(T)) {
        T v;
        // Copying into a local and back allows fields at any address; a T reference into a packed
        // record could be misaligned.
        std::memcpy(&v, p, sizeof v);
        Reverse(v);
        std::memcpy(p, &v, sizeof v);
    }
}

} // namespace

bool isRunningOnIntelCPU()
{
    return true;
}

void swapFromHost_UInt16(UInt16& value, bool flag) { SwapFromHost(value, flag); }
void swapFromHost_UInt16(SInt16& value, bool flag) { SwapFromHost(value, flag); }
void swapFromHost_UInt32(UInt32& value, bool flag) { SwapFromHost(value, flag); }
void swapFromHost_UInt32(SInt32& value, bool flag) { SwapFromHost(value, flag); }
void swapFromHost_Float32(float& value, bool flag) { SwapFromHost(value, flag); }
void swapFromHost_Double(double& value, bool flag) { SwapFromHost(value, flag); }

void swapUInt16(UInt16& value, bool flag) { SwapToHost(value, flag); }
void swapUInt16(SInt16& value, bool flag) { SwapToHost(value, flag); }
void swapUInt32(UInt32& value, bool flag) { SwapToHost(value, flag); }
void swapUInt32(SInt32& value, bool flag) { SwapToHost(value, flag); }
void swapFloat32(float& value, bool flag) { SwapToHost(value, flag); }

void swapToHost_UInt32(UInt32& value, bool flag) { SwapFromHost(value, flag); }

void swapFromHost_Fields16(void* record, std::size_t offset, std::size_t count, bool flag)
{
    if (flag)
        ReverseFields<UInt16>(record, offset, count);
}

void swapFromHost_Fields32(void* record, std::size_t offset, std::size_t count, bool flag)
{
    if (flag)
        ReverseFields<UInt32>(record, offset, count);
}

void swapFromHost_Fields64(void* record, std::size_t offset, std::size_t count, bool flag)
{
    if (flag)
        ReverseFields<UInt64>(record, offset, count);
}

void swapFields16(void* record, std::size_t offset, std::size_t count, bool flag)
{
    if (flag && isRunningOnIntelCPU())
        ReverseFields<UInt16>(record, offset, count);
}

void swapFields32(void* record, std::size_t offset, std::size_t count, bool flag)
{
    if (flag && isRunningOnIntelCPU())
        ReverseFields<UInt32>(record, offset, count);
}

void swapFields64(void* record, std::size_t offset, std::size_t count, bool flag)
{
    if (flag && isRunningOnIntelCPU())
        ReverseFields<UInt64>(record, offset, count);
}
