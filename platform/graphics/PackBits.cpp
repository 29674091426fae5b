/*
 * Converts between raw bytes and the PackBits run-length code, checking input and output bounds
 * before each copy when unpacking.
 */
#include "PackBits.h"

#include <cstring>

bool UnpackBits(const UInt8* src, const UInt8* srcEnd, UInt8* dst, std::size_t capacity, std::size_t& produced,
    int itemSize)
{
    // Any size other than 2 is treated as 1.
    const std::size_t item = itemSize == 2 ? 2 : 1;
    std::size_t out = 0;
    produced = 0;
    while (src < srcEnd) {
        // The count is signed: byte 0xFE is -2 and repeats the next item three times.
        const int n = static_cast<SInt8>(*src++);
        if (n == -128)
            continue;
        if (n >= 0) {
            const std::size_t bytes = (static_cast<std::size_t>(n) + 1) * item;
            // The subtraction cannot wrap, because out never exceeds capacity.
            if (static_cast<std::size_t>(srcEnd - src) < bytes || capacity - out < bytes)
                return false;
            std::memcpy(dst + out, src, bytes);
            src += bytes;
            out += bytes;
        } else {
            const std::size_t repeats = static_cast<std::size_t>(1 - n);
            if (static_cast<std::size_t>(srcEnd - src) < item || capacity - out < repeats * item)
                return false;
            for (std::size_t i = 0; i < repeats; ++i) {
                std::memcpy(dst + out, src, item);
                out += item;
            }
            src += item;
        }
        // Updated after each complete code, so after a failure it still tells how many bytes were
        // written.
        produced = out;
    }
    return true;
}

void PackBits(const UInt8* src, std::size_t count, std::vector<UInt8>& out)
{
    std::size_t i = 0;
    while (i < count) {
        // A run of three or more equal bytes is worth a repeat code.
        std::size_t run = 1;
        // 128 is the most one code can repeat; a longer run continues in the next code.
        while (i + run < count && run < 128 && src[i + run] == src[i])
            ++run;
        if (run >= 3) {
            out.push_back(static_cast<UInt8>(static_cast<SInt8>(1 - static_cast<int>(run))));
            out.push_back(src[i]);
            i += run;
            continue;
        }
        // Literals up to the next run of three.
        std::size_t start = i;
        std::size_t len = 0;
        // Always takes at least one byte, since a run of three here was handled above; len - 1
        // therefore cannot wrap. The bytes 5 5 7 7 7 become 01 05 05 FE 07.
        while (i < count && len < 128) {
            if (i + 2 < count && src[i] == src[i + 1] && src[i] == src[i + 2])
                break;
            ++i;
            ++len;
        }
        out.push_back(static_cast<UInt8>(len - 1));
        out.insert(out.end(), src + start, src + start + len);
    }
}
