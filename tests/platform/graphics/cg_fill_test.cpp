// Filling paths in a context on a port: the non-zero rule, y up from the
// port's bottom-left corner on a world of any bounds origin, and the alpha
// byte left as it was.

#include "cg_world.h"

#include <cmath>

using cgtest::ARGB;
using cgtest::Mask;
using cgtest::World;

namespace {

constexpr ARGB kWhite { 0x5A, 255, 255, 255 };
constexpr ARGB kBlack { 0x5A, 0, 0, 0 };

} // namespace

TEST(CGFill, NotchedLShapeFillsExactPixelsOnWorldWithOffsetBounds)
{
    // Bounds (top 10, left -5): user space still starts at the bottom-left pixel.
    World world(8, 8, kWhite, -5, 10);
    CGContextRef context = world.Context();
    ASSERT_NE(context, nullptr);
    const float points[][2] = { { 1, 1 }, { 3, 1 }, { 3, 2 }, { 4, 2 }, { 4, 1 }, { 7, 1 }, { 7, 3 }, { 3, 3 },
        { 3, 7 }, { 1, 7 } };
    CGContextMoveToPoint(context, points[0][0], points[0][1]);
    for (const auto& p : points)
        CGContextAddLineToPoint(context, p[0], p[1]);
    CGContextClosePath(context);
    CGContextFillPath(context); // default fill: opaque black
    EXPECT_EQ(QDEndCGContext(world.Port(), &context), noErr);
    EXPECT_EQ(context, nullptr);

    const std::vector<std::string> expected {
        "........",
        ".##.....",
        ".##.....",
        ".##.....",
        ".##.....",
        ".######.",
        ".##.###.",
        "........",
    };
    EXPECT_EQ(Mask(world, kBlack, kWhite), expected);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            ASSERT_EQ(world.At(col, row).a, 0x5A) << col << "," << row;
}

TEST(CGFill, SelfOverlappingPentagramIsFilledInTheMiddle)
{
    World world(41, 41, kWhite);
    CGContextRef context = world.Context();
    const double pi = std::acos(-1.0);
    // The five points joined every second one: the inner pentagon is wound twice.
    for (int i = 0; i < 5; ++i) {
        const double angle = pi / 2 + i * 4 * pi / 5;
        const float x = float(20.5 + 19 * std::cos(angle));
        const float y = float(20.5 + 19 * std::sin(angle));
        if (i == 0)
            CGContextMoveToPoint(context, x, y);
        else
            CGContextAddLineToPoint(context, x, y);
    }
    CGContextClosePath(context);
    CGContextFillPath(context);
    CGContextRelease(context);

    // Pixel (col, row) with user-space centre (col + 0.5, 40.5 - row).
    auto pixelAt = [&](double radius, double degrees) {
        const double a = degrees * pi / 180;
        const int col = int(std::floor(20.5 + radius * std::cos(a)));
        const int row = int(std::floor(41 - (20.5 + radius * std::sin(a))));
        return world.At(col, row);
    };
    EXPECT_EQ(world.At(20, 20), kBlack); // the centre, inside the twice-wound pentagon
    for (double degrees : { 90.0, 162.0, 234.0, 306.0, 18.0 }) {
        EXPECT_EQ(pixelAt(4, degrees + 36), kBlack) << degrees;  // the pentagon near a notch
        EXPECT_EQ(pixelAt(12, degrees), kBlack) << degrees;      // an arm
        EXPECT_EQ(pixelAt(15, degrees + 36), kWhite) << degrees; // between two arms
    }
    EXPECT_EQ(world.At(0, 0), kWhite);
    EXPECT_EQ(world.At(40, 40), kWhite);
}

TEST(CGFill, EdgesAreAntiAliasedByCoverage)
{
    // A rectangle from x = 1.5 covers half of column 1: colour = 0 x a + 255 x (1 - a), a = 128/255.
    World world(4, 1, kWhite);
    CGContextRef context = world.Context();
    CGContextFillRect(context, CGRect { { 1.5f, 0 }, { 2, 1 } });
    CGContextRelease(context);
    EXPECT_EQ(world.At(0, 0), kWhite);
    EXPECT_EQ(world.At(1, 0), (ARGB { 0x5A, 127, 127, 127 }));
    EXPECT_EQ(world.At(2, 0), kBlack);
    EXPECT_EQ(world.At(3, 0), (ARGB { 0x5A, 127, 127, 127 }));
}

TEST(CGFill, MutablePathsCurvesAndEllipsesFill)
{
    World world(20, 20, kWhite);
    CGContextRef context = world.Context();
    CGMutablePathRef path = CGPathCreateMutable();
    EXPECT_TRUE(CGPathIsEmpty(path));
    CGPathAddEllipseInRect(path, nullptr, CGRect { { 0, 0 }, { 10, 10 } });
    const CGAffineTransform right = CGAffineTransformMakeTranslation(10, 10);
    CGPathMoveToPoint(path, &right, 0, 0);
    CGPathAddQuadCurveToPoint(path, &right, 10, 0, 10, 10);
    CGPathAddLineToPoint(path, &right, 0, 10);
    CGPathCloseSubpath(path);
    EXPECT_FALSE(CGPathIsEmpty(path));
    CGContextAddPath(context, path);
    CGPathRelease(path);
    CGContextFillPath(context);
    CGContextRelease(context);

    // Circle of radius 5 centred at (5, 5): rows 10-19, columns 0-9.
    EXPECT_EQ(world.At(5, 15), kBlack);
    EXPECT_EQ(world.At(0, 19), kWhite);  // the corner outside the circle
    EXPECT_EQ(world.At(9, 10), kWhite);
    EXPECT_EQ(world.At(1, 14), kBlack);  // near the left edge of the circle at mid-height
    int inked = 0;
    for (int row = 10; row < 20; ++row)
        for (int col = 0; col < 10; ++col)
            inked += 255 - world.At(col, row).r;
    EXPECT_NEAR(inked / 255.0, 3.14159 * 25, 0.5);
    // Quadratic piece at (10, 10)-(20, 20): the area above the curve y = x^2/10 (scaled) is filled.
    EXPECT_EQ(world.At(11, 1), kBlack);  // top-left of that square
    EXPECT_EQ(world.At(18, 8), kWhite);  // below the curve
    EXPECT_EQ(world.At(15, 0), kBlack);
}

TEST(CGFill, FarAndNonFiniteCoordinatesAreSafe)
{
    World world(3, 3, kWhite);
    CGContextRef context = world.Context();
    CGContextFillRect(context, CGRect { { NAN, 0 }, { 3, 3 } }); // nothing to draw
    EXPECT_EQ(world.At(1, 1), kWhite);
    CGContextFillRect(context, CGRect { { -1e9f, -1e9f }, { 2e9f, 2e9f } });
    CGContextRelease(context);
    EXPECT_EQ(Mask(world, kBlack, kWhite), (std::vector<std::string> { "###", "###", "###" }));
}
