#pragma once
// Conversions of the keying engine's single-precision values to integers.

#include <algorithm>
#include <cstdint>

// Float to integer without overflow, truncating toward zero.
inline int64_t trunc64(float v)
{
    if (v >= 9.0e18f)
        return int64_t(9.0e18);
    if (v <= -9.0e18f)
        return -int64_t(9.0e18);
    return int64_t(v);
}

inline uint16_t limit16(int64_t v)
{
    return uint16_t(std::clamp<int64_t>(v, 0, 65535));
}
