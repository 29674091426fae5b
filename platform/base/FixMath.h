#pragma once
// 16.16 fixed-point arithmetic of the Toolbox (`Fixed` is a signed 32-bit
// number with 16 fraction bits). Results round to the nearest unit (halves
// away from zero) and saturate at the ends of the 32-bit range, as the
// Toolbox's do: 0x7FFFFFFF for results too large, 0x80000000 for results too
// small; a division by zero gives the end that carries the dividend's sign.

#include "MacTypes.h"

inline constexpr Fixed fixed1 = 0x00010000;
inline constexpr Fixed kFixedMax = 0x7FFFFFFF;
inline constexpr Fixed kFixedMin = static_cast<Fixed>(0x80000000u);

Fixed FixMul(Fixed a, Fixed b);
Fixed FixDiv(Fixed dividend, Fixed divisor);
// The nearest whole number (halves up, towards plus infinity).
long Fix2Long(Fixed x);
// x as 16.16, saturated when it does not fit in 16 integer bits.
Fixed Long2Fix(long x);
// The nearest 16.16 value of a real number, saturated.
Fixed X2Fix(double x);
// The real number of a 16.16 value.
double Fix2X(Fixed x);
