#pragma once
// The Core Image colour adjustment of an image: ten floats (saturation,
// brightness, contrast, red, green, blue, sharpness, gamma, exposure, hue)
// and reserved bytes, 1048 bytes. An image's resource 5002 and the colour
// factors of the printers that take them carry it; in files the floats are
// big-endian (images) or as the printer record keeps them.

#include "base/MacTypes.h"

#pragma pack(push, 2)
struct myCocoaImageColorAdjustInfo {
    float saturation { 0 };
    float brightness { 0 };
    float contrast { 0 };
    float red { 0 };
    float green { 0 };
    float blue { 0 };
    float sharpness { 0 };
    float gamma { 0 };
    float exposure { 0 };
    float hue { 0 };
    UInt8 reserved[1008] {};
};
#pragma pack(pop)

static_assert(sizeof(myCocoaImageColorAdjustInfo) == 1048);

// All bytes zero, then the ten neutral values (saturation, contrast, red,
// green, blue and gamma 1).
void SetDefaultForMyCocoaImageColorAdjust(myCocoaImageColorAdjustInfo* info);
