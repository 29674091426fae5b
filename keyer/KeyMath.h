#pragma once
// Conversions of the keying engine's single-precision values to integers.
// Every one is total: NaN gives 0, values past the range give its ends.

#include <algorithm>
#include <cstdint>

// Float to integer without overflow, truncating toward zero; NaN gives 0.
inline int64_t trunc64(float v)
{
    if (v != v)
        return 0;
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

// A channel value 0..65535, truncated; NaN and values below 0 give 0.
inline uint16_t clamp16(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v > 65535.0f)
        return 65535;
    return uint16_t(v);
}

inline uint16_t clamp16(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v > 65535.0)
        return 65535;
    return uint16_t(v);
}

// A channel value limited to 0..65535 in its own type; NaN gives 0.
template<typename Real>
inline Real clampChannel(Real v)
{
    return v > Real(0) ? std::min(v, Real(65535)) : Real(0);
}
