// Polygons collected from the line calls and arcs of ovals: the pixels they
// cover, their frames, regions and recording, and the alpha byte they keep.

#include "qd_world.h"

using namespace qdtest;

namespace {

PolyHandle Outline(std::initializer_list<Point> points)
{
    PolyHandle poly = OpenPoly();
    auto it = points.begin();
    MoveTo(it->h, it->v);
    for (++it; it != points.end(); ++it)
        LineTo(it->h, it->v);
    ClosePoly();
    return poly;
}

Point P(short h, short v)
{
    return Point { v, h };
}

} // namespace

TEST(QDPolygons, CollectedFromLinesAndPaintedOnThePixelGrid)
{
    World world(8, 6, 0xAB00FF00);
    Focus focus(world.Port());
    // While a polygon is open the lines draw nothing.
    PolyHandle box = Outline({ P(1, 1), P(6, 1), P(6, 4), P(1, 4), P(1, 1) });
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(world.Picture(0x00FF00), std::vector<std::string>(6, "########"));
    EXPECT_EQ((*box)->polySize, 10 + 5 * 4);
    const Rect bbox = (*box)->polyBBox;
    const Rect points = R(1, 1, 6, 4);
    EXPECT_TRUE(EqualRect(&bbox, &points));
    EXPECT_EQ(QDGetPolygonPoints(box).size(), 5u);

    // A rectangular outline paints what PaintRect paints; alpha stays.
    PaintPoly(box);
    World rect(8, 6, 0xAB00FF00);
    {
        Focus other(rect.Port());
        const Rect r = R(1, 1, 6, 4);
        PaintRect(&r);
    }
    EXPECT_EQ(world.Bytes(), rect.Bytes());

    // Frame draws the lines the pen would draw; a second invert restores.
    const Rect all = R(0, 0, 8, 6);
    EraseRect(&all);
    PolyHandle tri = Outline({ P(0, 0), P(7, 0), P(0, 5) });
    FramePoly(tri);
    EXPECT_EQ(world.Picture(0), (std::vector<std::string> {
        "########",
        ".....##.",
        "....#...",
        "...#....",
        ".##.....",
        "#.......",
    }));
    EraseRect(&all);
    PaintPoly(tri); // closed from (0, 5) back to (0, 0)
    EXPECT_EQ(world.Picture(0), (std::vector<std::string> {
        "#######.",
        "######..",
        "#####...",
        "###.....",
        "##......",
        "........",
    }));
    const std::vector<std::uint8_t> painted = world.Bytes();
    InvertPoly(tri);
    InvertPoly(tri);
    EXPECT_EQ(world.Bytes(), painted);
    OffsetPoly(tri, 2, 1);
    EXPECT_EQ(QDGetPolygonPoints(tri)[0].h, 2);
    EXPECT_EQ(QDGetPolygonPoints(tri)[0].v, 1);
    EXPECT_EQ((*tri)->polyBBox.right, 9);
    for (int v = 0; v < 6; ++v)
        for (int h = 0; h < 8; ++h)
            ASSERT_EQ(world.Get(h, v) >> 24, 0xABu);
    KillPoly(box);
    KillPoly(tri);
}

TEST(QDPolygons, FramedInsideAnOpenRegionMakeTheRegion)
{
    World world(8, 8, 0x00FFFFFF);
    Focus focus(world.Port());
    PolyHandle tri = Outline({ P(0, 0), P(6, 0), P(0, 6), P(0, 0) });
    RgnHandle rgn = NewRgn();
    OpenRgn();
    FramePoly(tri);
    CloseRgn(rgn);
    EXPECT_EQ(world.Picture(0xFFFFFF), std::vector<std::string>(8, "########")); // nothing drawn
    PaintRgn(rgn);
    const std::vector<std::uint8_t> fromRegion = world.Bytes();
    const Rect all = R(0, 0, 8, 8);
    EraseRect(&all);
    PaintPoly(tri);
    EXPECT_EQ(world.Bytes(), fromRegion);
    DisposeRgn(rgn);
    KillPoly(tri);
}

TEST(QDArcs, WedgesFollowTheRectangleAndItsAngles)
{
    const Rect oval = R(0, 0, 8, 8);
    auto paint = [&](short start, short angle) {
        World world(8, 8, 0x00FFFFFF);
        Focus focus(world.Port());
        PaintArc(&oval, start, angle);
        return world.Picture(0);
    };
    // The top-right quarter: 0 is up, angles run clockwise.
    EXPECT_EQ(paint(0, 90), (std::vector<std::string> {
        "....##..",
        "....###.",
        "....####",
        "....####",
        "........",
        "........",
        "........",
        "........",
    }));
    // A negative angle runs the other way: the same quarter from 90 back to 0.
    EXPECT_EQ(paint(90, -90), paint(0, 90));
    EXPECT_EQ(paint(-270, 90), paint(90, 90));
    EXPECT_EQ(paint(90, 90)[6], "....###."); // bottom-right
    // A full turn is the oval; nothing for no angle.
    {
        World world(8, 8, 0x00FFFFFF);
        Focus focus(world.Port());
        PaintOval(&oval);
        EXPECT_EQ(paint(30, 360), world.Picture(0));
        EXPECT_EQ(paint(30, -400), world.Picture(0));
    }
    EXPECT_EQ(paint(0, 0), std::vector<std::string>(8, "........"));

    // In a wide rectangle 45 degrees points at the top-right corner: (33, 1)
    // lies 76 degrees round from the top by the circle, 44 by the rectangle.
    World wide(40, 10, 0x00FFFFFF);
    Focus focus(wide.Port());
    const Rect flat = R(0, 0, 40, 10);
    PaintArc(&flat, 0, 45);
    EXPECT_EQ(wide.Get(33, 1) & 0xFFFFFF, 0u);
    EraseRect(&flat);
    PaintArc(&flat, 45, 45);
    EXPECT_EQ(wide.Get(33, 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(QDArcs, FramesKeepAlphaAndAreNotAddedToRegions)
{
    World world(10, 10, 0x7F00FF00);
    Focus focus(world.Port());
    const Rect oval = R(0, 0, 10, 10);
    FrameArc(&oval, 0, 180);
    World whole(10, 10, 0x7F00FF00);
    {
        Focus other(whole.Port());
        FrameOval(&oval);
    }
    // The right half of the oval's frame, none of its inside.
    for (int v = 0; v < 10; ++v) {
        for (int h = 0; h < 10; ++h) {
            const bool inFrame = (whole.Get(h, v) & 0xFFFFFF) == 0;
            ASSERT_EQ((world.Get(h, v) & 0xFFFFFF) == 0, inFrame && h >= 5) << h << "," << v;
            ASSERT_EQ(world.Get(h, v) >> 24, 0x7Fu);
        }
    }
    const std::vector<std::uint8_t> framed = world.Bytes();
    InvertArc(&oval, 200, 100);
    InvertArc(&oval, 200, 100);
    EXPECT_EQ(world.Bytes(), framed);

    RgnHandle rgn = NewRgn();
    OpenRgn();
    FrameArc(&oval, 0, 90);
    CloseRgn(rgn);
    EXPECT_TRUE(EmptyRgn(rgn));
    DisposeRgn(rgn);
}
