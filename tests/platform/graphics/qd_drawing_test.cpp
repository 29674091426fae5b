// Shapes, lines and pens with QuickDraw's coordinate rules, and XOR drawing
// that undoes itself.

#include "qd_world.h"

#include <functional>

using namespace qdtest;

namespace {

// Draws shapes, lines, patterns and scrolls into small worlds and compares the result pixel by
// pixel, often as rows of text in which # marks the pixels of one colour. Drawing calls use the
// pen, clip and origin of the focused port, so the order of state changes within a test matters.
// The XOR tests compare all bytes of a world before and after a pair of identical drawings.
const Pattern kAnts { { 0xF0, 0xE1, 0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78 } };

} // namespace

TEST(QDDrawing, RectanglesExcludeBottomAndRightAndThePenHangsBelowRight)
{
    World world(8, 6, 0x00FFFFFF);
    Focus focus(world.Port());
    const Rect frame = R(1, 1, 5, 4);
    FrameRect(&frame);
    // Set only after FrameRect, which needs the default one-pixel pen. The pen covers two pixels
    // right and down from each point, so the line from (5, 4) to (6, 4) inks columns 5 to 7 and
    // rows 4 and 5.
    PenSize(2, 2);
    MoveTo(5, 4);
    LineTo(6, 4);
    const std::vector<std::string> expected = {
        "........",
        ".####...",
        ".#..#...",
        ".####...",
        ".....###",
        ".....###",
    };
    EXPECT_EQ(world.Picture(0), expected);
}

TEST(QDDrawing, ShapesFillTheirRectangles)
{
    World world(7, 5, 0x00FFFFFF);
    Focus focus(world.Port());
    const Rect oval = R(0, 0, 7, 5);
    PaintOval(&oval);
    EXPECT_EQ(world.Picture(0), (std::vector<std::string> { ".#####.", "#######", "#######", "#######", ".#####." }));

    const Rect all = R(0, 0, 7, 5);
    // Clears the oval first, since the frame leaves the interior alone and old ink would show
    // there.
    EraseRect(&all);
    PenSize(1, 1);
    FrameRoundRect(&all, 4, 4);
    EXPECT_EQ(world.Picture(0), (std::vector<std::string> { ".#####.", "#.....#", "#.....#", "#.....#", ".#####." }));
}

TEST(QDDrawing, PatternModesAndGrayPattern)
{
    World world(4, 2, 0x00FFFFFF);
    Focus focus(world.Port());
    Pattern gray;
    PenPat(GetQDGlobalsGray(&gray));
    const Rect r = R(0, 0, 4, 2);
    // The default mode writes both kinds of bit: set bits in the foreground colour, clear bits in
    // the background colour.
    PaintRect(&r);
    EXPECT_EQ(world.Picture(0), (std::vector<std::string> { "#.#.", ".#.#" }));

    // patOr leaves clear bits alone; notPatCopy paints them.
    const RGBColor red { 0xFFFF, 0, 0 };
    RGBForeColor(&red);
    PenMode(patOr);
    PaintRect(&r);
    EXPECT_EQ(world.Picture(0xFF0000), (std::vector<std::string> { "#.#.", ".#.#" }));
    EXPECT_EQ(world.Get(1, 0), 0x00FFFFFFu);
    PenMode(notPatCopy);
    PaintRect(&r);
    EXPECT_EQ(world.Picture(0xFF0000), (std::vector<std::string> { ".#.#", "#.#." }));
    EXPECT_EQ(world.Get(0, 0), 0x00FFFFFFu);
}

TEST(QDDrawing, XorDrawnTwiceRestoresEveryByte)
{
    Pattern black;
    GetQDGlobalsBlack(&black);
    // The poly line's segments share end points, so some pixels may be inverted more than once in
    // a pass. Restoring still works because both passes touch each pixel equally often.
    const std::vector<std::pair<const char*, std::function<void()>>> drawings = {
        { "frame", [] { const Rect r = R(3, 2, 30, 17); FrameRect(&r); } },
        { "thick line", [] { PenSize(3, 2); MoveTo(2, 3); LineTo(29, 18); } },
        { "poly line", [] { MoveTo(1, 1); LineTo(20, 1); LineTo(20, 15); LineTo(1, 1); } },
        { "oval", [] { const Rect r = R(0, 0, 25, 19); PaintOval(&r); } },
        { "round rect frame", [] { PenSize(2, 2); const Rect r = R(4, 4, 28, 16); FrameRoundRect(&r, 8, 6); } },
    };
    for (const Pattern* pattern : std::vector<const Pattern*> { &kAnts, &black })
        for (const auto& [name, draw] : drawings) {
            SCOPED_TRACE(name);
            World world(32, 20);
            // The unsigned product wraps, giving repeatable values that vary in all four bytes, so
            // a lost or altered byte, alpha included, is noticed.
            for (int v = 0; v < 20; ++v)
                for (int h = 0; h < 32; ++h)
                    world.Set(h, v, std::uint32_t(h * 7919 + v * 104729) * 2654435761u);
            const std::vector<std::uint8_t> before = world.Bytes();
            Focus focus(world.Port());
            // Must come before the mode and pattern, because PenNormal resets both.
            PenNormal();
            PenMode(patXor);
            PenPat(pattern);
            draw();
            // Guards against a drawing that does nothing, which would pass the restore check
            // below.
            EXPECT_NE(world.Bytes(), before);
            // Returns to the starting pen size without PenNormal, which would drop patXor and the
            // pattern.
            PenSize(1, 1);
            draw();
            EXPECT_EQ(world.Bytes(), before);
        }
}

TEST(QDDrawing, SrcXorCopyTwiceRestoresAndHiddenPenDrawsNothing)
{
    World src(8, 8, 0x00FFFFFF);
    for (int i = 0; i < 8; ++i)
        src.Set(i, i, 0x00000000);
    World dst(8, 8, 0x7F3366AA);
    const std::vector<std::uint8_t> before = dst.Bytes();
    const Rect r = R(0, 0, 8, 8);
    Focus focus(dst.Port());
    CopyBits(src.Bits(), dst.Bits(), &r, &r, srcXor, nullptr);
    // Black source inverts the colour: 33 66 AA becomes CC 99 55, and alpha stays 0x7F. White
    // source, as at (4, 3), changes nothing.
    EXPECT_EQ(dst.Get(3, 3), 0x7FCC9955u);
    EXPECT_EQ(dst.Get(4, 3), 0x7F3366AAu);
    CopyBits(src.Bits(), dst.Bits(), &r, &r, srcXor, nullptr);
    EXPECT_EQ(dst.Bytes(), before);

    HidePen();
    PaintRect(&r);
    MoveTo(0, 0);
    LineTo(7, 7);
    EXPECT_EQ(dst.Bytes(), before);
    Point pen;
    GetPen(&pen);
    // A hidden pen still moves; only the inking is suppressed.
    EXPECT_EQ(pen.h, 7);
    ShowPen();
    PaintRect(&r);
    EXPECT_EQ(dst.Get(5, 2), 0x7F000000u);
}

TEST(QDDrawing, ClipAndOriginApplyToDrawing)
{
    World world(R(100, 50, 110, 56), 0x00FFFFFF);
    Focus focus(world.Port());
    const Rect clip = R(102, 51, 105, 53);
    ClipRect(&clip);
    const Rect big = R(0, 0, 200, 200);
    PaintRect(&big);
    EXPECT_EQ(world.Picture(0), (std::vector<std::string> {
                                    "..........",
                                    "..###.....",
                                    "..###.....",
                                    "..........",
                                    "..........",
                                    "..........",
                                }));
    // Global coordinates of a world count pixels from its top-left corner.
    Point p { 52, 103 };
    // Point lists v before h, so this is h 103, v 52; less the origin (100, 50) that gives h 3, v
    // 2.
    LocalToGlobal(&p);
    EXPECT_EQ(p.h, 3);
    EXPECT_EQ(p.v, 2);
    // After SetOrigin(0, 0) the world's top-left pixel is (0, 0); the clip
    // keeps its local coordinates.
    SetOrigin(0, 0);
    Rect bounds;
    GetPortBounds(world.Port(), &bounds);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.bottom, 6);
    const Rect wide = R(-1000, -1000, 1000, 1000);
    // The old clip, columns 102 to 104, now lies outside the bounds of 0 to 10 and would suppress
    // the paint below.
    ClipRect(&wide);
    const Rect corner = R(0, 0, 1, 1);
    PaintRect(&corner);
    // Get still counts from the bounds the world was created with, not from the new origin.
    EXPECT_EQ(world.Get(100, 50), 0x00000000u); // the world's first pixel
    p = Point { 2, 3 };
    GlobalToLocal(&p);
    EXPECT_EQ(p.h, 3);
    EXPECT_EQ(p.v, 2);
}

TEST(QDDrawing, ScrollRectMovesPixelsAndErasesWhatItUncovers)
{
    World world(4, 3, 0x00FFFFFF);
    world.Set(0, 0, 0x11000000);
    world.Set(1, 1, 0x22000000);
    Focus focus(world.Port());
    const Rect r = R(0, 0, 4, 3);
    RgnHandle update = NewRgn();
    ScrollRect(&r, 2, 1, update);
    // Everything moves right 2 and down 1: (0, 0) lands on (2, 1) and (1, 1) on (3, 2).
    EXPECT_EQ(world.Picture(0), (std::vector<std::string> { "....", "..#.", "...#" }));
    EXPECT_EQ(world.Get(2, 1), 0x00000000u) << "alpha stays with the place, not the pixel";
    EXPECT_EQ(world.Get(0, 0), 0x11FFFFFFu);
    Rect updated;
    GetRegionBounds(update, &updated);
    EXPECT_EQ(updated.bottom, 3);
    EXPECT_EQ(updated.right, 4);
    // The uncovered area is the top row plus the two left columns. Its bounds are therefore the
    // whole rectangle, and only point tests, with v given first, show its L shape.
    EXPECT_TRUE(PtInRgn(Point { 0, 3 }, update));
    EXPECT_FALSE(PtInRgn(Point { 2, 2 }, update));
    DisposeRgn(update);
}
