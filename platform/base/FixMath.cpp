/*
 * Works out products and quotients in 64 bits, rounds them, and only then cuts them down to a
 * 32-bit Fixed, so an overflow ends at the limit of the range instead of wrapping. The conversions
 * to and from long and double apply the same limits on their way into Fixed.
 */
#include "FixMath.h"

#include <cmath>
#include <cstdint>

namespace {

Fixed saturate(std::int64_t v)
{
    if (v > kFixedMax)
        return kFixedMax;
    if (v < kFixedMin)
        return kFixedMin;
    return static_cast<Fixed>(v);
}

// n / d rounded to the nearest integer, halves away from zero (d > 0).
std::int64_t roundedQuotient(std::int64_t n, std::int64_t d)
{
    return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

} // namespace

Fixed FixMul(Fixed a, Fixed b)
{
    // |a * b| < 2^62: no overflow in 64 bits.
    return saturate(roundedQuotient(std::int64_t(a) * std::int64_t(b), 0x10000));
}

Fixed FixDiv(Fixed dividend, Fixed divisor)
{
    if (divisor == 0)
        return dividend >= 0 ? kFixedMax : kFixedMin;
    // Scaling the dividend by 65536 first keeps 16 fraction bits in the quotient: 1.0 / 2.0
    // becomes 0x100000000 / 0x20000 = 0x8000, which is 0.5.
    std::int64_t n = std::int64_t(dividend) * 0x10000;
    std::int64_t d = divisor;
    // roundedQuotient needs a positive divisor, so the sign moves to the dividend.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return saturate(roundedQuotient(n, d));
}

long Fix2Long(Fixed x)
{
    // Adding one half and shifting down rounds halves upwards: 1.5 gives 2, -1.5 gives -1.
    return long((std::int64_t(x) + 0x8000) >> 16);
}

Fixed Long2Fix(long x)
{
    if (x > 0x7FFF)
        return kFixedMax;
    if (x < -0x8000)
        return kFixedMin;
    return static_cast<Fixed>(static_cast<std::uint32_t>(x) << 16);
}

Fixed X2Fix(double x)
{
    const double scaled = std::round(x * 65536.0);
    // NaN compares false with both limits below and would reach the integer cast, which is
    // undefined for it.
    if (std::isnan(scaled))
        return 0;
    if (scaled >= double(kFixedMax))
        return kFixedMax;
    if (scaled <= double(kFixedMin))
        return kFixedMin;
    return static_cast<Fixed>(scaled);
}

double Fix2X(Fixed x)
{
    return double(x) / 65536.0;
}
