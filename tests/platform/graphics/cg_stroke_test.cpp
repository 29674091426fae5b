// Strokes: dash patterns along a line, line widths measured in user space,
// and the stroke colour.

#include "cg_world.h"

using cgtest::ARGB;
using cgtest::Mask;
using cgtest::World;

namespace {

// Alpha is 0 in both colours because Mask compares only red, green and blue.
constexpr ARGB kWhite { 0, 255, 255, 255 };
constexpr ARGB kBlack { 0, 0, 0, 0 };

// One dashed line and the row it must leave; expected needs 20 characters, one per pixel of the
// world's width.
struct DashCase {
    const char* name;
    std::vector<CGFloat> lengths;
    CGFloat phase;
    const char* expected; // the stroked row, left to right
};

} // namespace

// An odd list runs twice before it repeats: 1, 2, 3 becomes 1 on, 2 off, 3 on, 1 off, 2 on, 3 off,
// a period of 12. A phase wraps at the pattern's length, so phase 6 in a pattern of 5 starts 1 in,
// like phase 1.
TEST(CGStroke, DashPatternsAlongALine)
{
    const DashCase cases[] = {
        { "solid", {}, 0, "####################" },
        { "3 on 2 off", { 3, 2 }, 0, "###..###..###..###.." },
        { "2 on 3 off", { 2, 3 }, 0, "##...##...##...##..." },
        { "phase 1", { 3, 2 }, 1, "##..###..###..###..#" },
        { "phase beyond the pattern", { 3, 2 }, 6, "##..###..###..###..#" },
        { "odd list repeats", { 2 }, 0, "##..##..##..##..##.." },
        { "odd list of three", { 1, 2, 3 }, 0, "#..###.##...#..###.#" },
        { "negative length means solid", { 3, -2 }, 0, "####################" },
    };
    for (const DashCase& c : cases) {
        World world(20, 3, kWhite);
        CGContextRef context = world.Context();
        // The line runs along the middle row: y = 1.5 after the translation.
        CGContextTranslateCTM(context, 0, 1);
        CGContextSetLineWidth(context, 1);
        CGContextSetLineDash(context, c.phase, c.lengths.data(), c.lengths.size());
        // Half a unit up, a stroke 1 wide fills exactly one pixel row; on a whole y it would
        // straddle two and Mask would show '?'.
        CGContextMoveToPoint(context, 0, 0.5f);
        CGContextAddLineToPoint(context, 20, 0.5f);
        CGContextStrokePath(context);
        CGContextRelease(context);
        const std::vector<std::string> expected { std::string(20, '.'), c.expected, std::string(20, '.') };
        EXPECT_EQ(Mask(world, kBlack, kWhite), expected) << c.name;
    }
}

TEST(CGStroke, DashesAndWidthFollowTheUserSpaceScale)
{
    // Scaled by 2: a width of 1 covers two rows, dashes of 2 on 1 off become 4 and 2 pixels.
    World world(12, 4, kWhite);
    CGContextRef context = world.Context();
    CGContextScaleCTM(context, 2, 2);
    const CGFloat dashes[] = { 2, 1 };
    CGContextSetLineDash(context, 0, dashes, 2);
    // No width is set, so the default of 1 applies. Scaled, the line lies at y = 2 and is 2 thick,
    // covering 1 to 3.
    CGContextMoveToPoint(context, 0, 1);
    CGContextAddLineToPoint(context, 6, 1);
    CGContextStrokePath(context);
    CGContextRelease(context);
    const std::vector<std::string> expected {
        "............",
        "####..####..",
        "####..####..",
        "............",
    };
    EXPECT_EQ(Mask(world, kBlack, kWhite), expected);
}

TEST(CGStroke, ClosedPathIsStrokedInTheStrokeColourAndThePathIsConsumed)
{
    World world(6, 6, kWhite);
    CGContextRef context = world.Context();
    CGContextSetRGBStrokeColor(context, 0.2f, 0.2f, 0.2f, 1);
    CGContextSetLineWidth(context, 1);
    // The outline runs from 1.5 to 4.5, so its 1-wide stroke spans 1 to 5 outside and leaves a 2 x
    // 2 hole.
    CGContextAddRect(context, CGRect { { 1.5f, 1.5f }, { 3, 3 } });
    CGContextStrokePath(context);
    CGContextStrokePath(context); // nothing left to stroke
    CGContextRelease(context);
    // 0.2 of 255 is 51.
    const ARGB grey { 0, 51, 51, 51 };
    const std::vector<std::string> expected {
        "......",
        ".####.",
        ".#..#.",
        ".#..#.",
        ".####.",
        "......",
    };
    EXPECT_EQ(Mask(world, grey, kWhite), expected);
}
