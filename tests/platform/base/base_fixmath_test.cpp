// 16.16 fixed-point arithmetic: rounding to the nearest unit, saturation at
// the ends of the range, division by zero.

#include "base/FixMath.h"

#include <gtest/gtest.h>

namespace {

// In 16.16 format 0x10000 is 1, so 0x18000 is 1.5. Products that fall halfway between two units
// round away from zero: 1 x 0x8000 is half a unit and gives 1, and its negative gives -1.
TEST(FixMath, RoundsAndSaturates)
{
    struct Case {
        const char* name;
        Fixed got;
        Fixed want;
    };
    // The quotients show rounding to nearest: 2/3 is 43690.67 units and becomes 0xAAAB (43691),
    // while 1/3 is 21845.33 and becomes 0x5555 (21845). Division by zero takes its limit from the
    // sign of the dividend.
    const Case cases[] = {
        { "1.5 x 2", FixMul(0x18000, 0x20000), 0x30000 },
        { "-1.5 x 2", FixMul(-0x18000, 0x20000), -0x30000 },
        { "smallest x 0.5 rounds away", FixMul(1, 0x8000), 1 },
        { "-smallest x 0.5 rounds away", FixMul(-1, 0x8000), -1 },
        { "overflow", FixMul(0x7FFF0000, 0x20000), kFixedMax },
        { "negative overflow", FixMul(0x7FFF0000, -0x20000), kFixedMin },
        { "1 / 3", FixDiv(fixed1, 3 * fixed1), 0x5555 },
        { "2 / 3", FixDiv(2 * fixed1, 3 * fixed1), 0xAAAB },
        { "-1 / 3", FixDiv(-fixed1, 3 * fixed1), -0x5555 },
        { "1 / -3", FixDiv(fixed1, -3 * fixed1), -0x5555 },
        { "divide by zero", FixDiv(5, 0), kFixedMax },
        { "negative divide by zero", FixDiv(-5, 0), kFixedMin },
        { "quotient overflow", FixDiv(0x40000000, 1), kFixedMax },
        { "Long2Fix 300", Long2Fix(300), 300 * fixed1 },
        { "Long2Fix -1", Long2Fix(-1), -fixed1 },
        { "Long2Fix too large", Long2Fix(40000), kFixedMax },
        { "Long2Fix too small", Long2Fix(-40000), kFixedMin },
        { "X2Fix 0.2", X2Fix(0.2), 0x3333 },
        { "X2Fix -2.75", X2Fix(-2.75), -0x2C000 },
        { "X2Fix too large", X2Fix(1e9), kFixedMax },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

// Halves go up here, not away from zero as in FixMul: 2.5 gives 3 but -2.5 gives -2. The largest
// value rounds to 32768, which no longer fits in 16 bits.
TEST(FixMath, Fix2LongRoundsToTheNearestWholeNumber)
{
    struct Case {
        Fixed x;
        long want;
    };
    const Case cases[] = {
        { 0x28000, 3 }, { 0x27FFF, 2 }, { -0x28000, -2 }, { -0x28001, -3 }, { kFixedMax, 32768 }, { kFixedMin, -32768 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fix2Long(c.x), c.want) << std::hex << c.x;
}

} // namespace
