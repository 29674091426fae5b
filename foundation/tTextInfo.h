#pragma once
// The text style of the layout's text objects, predefined texts and monitor
// stamps: colour, size, font number, face and justification, seven 16-bit
// fields (14 bytes), stored in layout files as it lies in memory (swapped to
// big-endian field by field).

#include "base/MacTypes.h"

#include <cstddef>

#pragma pack(push, 2)
struct tTextInfo {
    UInt16 red { 0 };
    UInt16 green { 0 };
    UInt16 blue { 0 };
    SInt16 size { 0 };
    SInt16 font { 0 };
    SInt16 face { 0 };          // QuickDraw style bits in the low byte
    SInt16 justification { 0 }; // 0 left, 1 centre, -1 right
};
#pragma pack(pop)

static_assert(sizeof(tTextInfo) == 14 && offsetof(tTextInfo, size) == 6 && offsetof(tTextInfo, font) == 8
              && offsetof(tTextInfo, face) == 10 && offsetof(tTextInfo, justification) == 12);
