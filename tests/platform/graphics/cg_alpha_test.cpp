// Compositing on ports: colour = source x a + destination x (1 - a) in red,
// green and blue; the alpha byte is never written; global alpha multiplies.

#include "cg_world.h"

using cgtest::ARGB;
using cgtest::World;

TEST(CGAlpha, PaintingLeavesEveryAlphaByteAsItWas)
{
    World world(16, 16, ARGB { 0, 10, 20, 30 });
    // The 256 pixels take the 256 values a byte can hold, one each, so writing one fixed alpha
    // everywhere would show on all pixels but one.
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col)
            world.Set(col, row, ARGB { std::uint8_t(row * 16 + col), 10, 20, 30 });
    CGContextRef context = world.Context();
    CGContextSetRGBFillColor(context, 1, 0, 0, 1);
    // The rectangle runs from -5 to 25 on both axes, past the 16 x 16 port on all four sides, so
    // the fill has to be clipped and still reach the corner pixels.
    CGContextFillRect(context, CGRect { { -5, -5 }, { 30, 30 } });
    CGContextSetRGBStrokeColor(context, 0, 0, 1, 0.5f);
    CGContextSetLineWidth(context, 3);
    CGContextMoveToPoint(context, 0, 0);
    CGContextAddLineToPoint(context, 16, 16);
    CGContextStrokePath(context);
    CGContextRelease(context);
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col)
            ASSERT_EQ(world.At(col, row).a, row * 16 + col) << col << "," << row;
    // The stroke runs from the bottom-left to the top-right corner, so these two pixels,
    // bottom-right and top-left, lie well clear of it and keep the plain red of the fill.
    EXPECT_EQ(world.At(15, 15), (ARGB { 255, 255, 0, 0 }));
    EXPECT_EQ(world.At(0, 0), (ARGB { 0, 255, 0, 0 }));
}

TEST(CGAlpha, FillColourAlphaAndGlobalAlphaBlendWithTheDestination)
{
    struct Case {
        float globalAlpha;
        float fillAlpha;
        ARGB expected; // red over white
    };
    // a = 128/255: 255 x (1 - a) = 127; a = 64/255: 191; a = 0: unchanged.
    const Case cases[] = {
        { 1, 1, { 7, 255, 0, 0 } },
        { 0.5f, 1, { 7, 255, 127, 127 } },
        { 1, 0.5f, { 7, 255, 127, 127 } },
        { 0.5f, 0.5f, { 7, 255, 191, 191 } },
        { 0, 1, { 7, 255, 255, 255 } },
        { 1, 0, { 7, 255, 255, 255 } },
    };
    // A fresh world for each case keeps one blend from becoming the next one's destination. With
    // both alphas at 0.5 the product is 0.25, about 64/255.
    for (const Case& c : cases) {
        World world(2, 2, ARGB { 7, 255, 255, 255 });
        CGContextRef context = world.Context();
        CGContextSetAlpha(context, c.globalAlpha);
        CGContextSetRGBFillColor(context, 1, 0, 0, c.fillAlpha);
        CGContextFillRect(context, CGRect { { 0, 0 }, { 2, 2 } });
        CGContextRelease(context);
        EXPECT_EQ(world.At(1, 1), c.expected) << c.globalAlpha << " " << c.fillAlpha;
    }
}

TEST(CGAlpha, ClearColourFillLeavesThePixelsUnchanged)
{
    World world(3, 3, ARGB { 200, 1, 2, 3 });
    CGContextRef context = world.Context();
    // A Get function passes no ownership, so this colour is not released here.
    CGColorRef clear = CGColorGetConstantColor(kCGColorClear);
    ASSERT_NE(clear, nullptr);
    CGContextSetFillColorWithColor(context, clear);
    CGContextFillRect(context, CGRect { { 0, 0 }, { 3, 3 } });
    CGContextRelease(context);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(world.At(col, row), (ARGB { 200, 1, 2, 3 }));
}
