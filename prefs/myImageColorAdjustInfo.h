#pragma once
// The classic colour adjustment of an image: six signed 16-bit values red,
// green, blue, dark, light, gamma (12 bytes), all zero meaning no change.
// Stored in preference and property records as it lies in memory.

#include "base/MacTypes.h"

#include <cstddef>

#pragma pack(push, 2)
struct myImageColorAdjustInfo {
    SInt16 red { 0 };
    SInt16 green { 0 };
    SInt16 blue { 0 };
    SInt16 dark { 0 };
    SInt16 light { 0 };
    SInt16 gamma { 0 };

    friend bool operator==(const myImageColorAdjustInfo&, const myImageColorAdjustInfo&) = default;
};
#pragma pack(pop)

static_assert(sizeof(myImageColorAdjustInfo) == 12 && offsetof(myImageColorAdjustInfo, dark) == 6
              && offsetof(myImageColorAdjustInfo, gamma) == 10);
