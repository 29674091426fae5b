// Regions: set operations, offsets and insets, regions collected from
// outlines, and drawing through them.

#include "qd_world.h"

using namespace qdtest;

namespace {

// Compares regions as small character pictures, built by asking for every grid point whether it
// lies inside, and then compares drawing through them with the same pictures. This wrapper owns
// one region handle from construction to destruction, and copying is forbidden because two owners
// would dispose of the same handle twice. Outlines drawn between OpenRgn and CloseRgn go into the
// region passed to CloseRgn and leave the pixels alone. Painting, framing and clipping then use
// that region on a world of the same 10 x 8 size.
struct Rgn {
    RgnHandle h { NewRgn() };
    Rgn() = default;
    Rgn(short left, short top, short right, short bottom) { SetRectRgn(h, left, top, right, bottom); }
    ~Rgn() { DisposeRgn(h); }
    Rgn(const Rgn&) = delete;
    Rgn& operator=(const Rgn&) = delete;
};

// The region drawn as '#' on a 10 x 8 grid.
std::vector<std::string> RegionPicture(RgnHandle rgn)
{
    std::vector<std::string> rows;
    for (short v = 0; v < 8; ++v) {
        std::string row;
        // A Point takes v first, so rows and columns stay the right way round here. The marks
        // match those of World's Picture, which lets the two be compared directly.
        for (short h = 0; h < 10; ++h)
            row += PtInRgn(Point { v, h }, rgn) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(QDRegions, SetOperations)
{
    struct Case {
        const char* name;
        void (*op)(RgnHandle, RgnHandle, RgnHandle);
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        { "union", UnionRgn, { "..........", ".####.....", ".####.....", ".######...", ".######...", "...####...", "..........", ".........." } },
        { "sect", SectRgn, { "..........", "..........", "..........", "...##.....", "...##.....", "..........", "..........", ".........." } },
        { "diff", DiffRgn, { "..........", ".####.....", ".####.....", ".##.......", ".##.......", "..........", "..........", ".........." } },
        { "xor", XorRgn, { "..........", ".####.....", ".####.....", ".##..##...", ".##..##...", "...####...", "..........", ".........." } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The squares overlap in the 2 x 2 pixels from (3, 3) to (4, 4), so the four operations
        // all give different pictures. They are made afresh for each case because the second call
        // overwrites a.
        Rgn a(1, 1, 5, 5), b(3, 3, 7, 6), result;
        c.op(a.h, b.h, result.h);
        EXPECT_EQ(RegionPicture(result.h), c.expected);
        // The same region as source and destination.
        c.op(a.h, b.h, a.h);
        EXPECT_TRUE(EqualRgn(a.h, result.h));
    }
}

TEST(QDRegions, EmptinessBoundsOffsetAndInset)
{
    Rgn empty, r(2, 2, 8, 6);
    EXPECT_TRUE(EmptyRgn(empty.h));
    Rect bounds;
    EXPECT_EQ(GetRegionBounds(empty.h, &bounds)->right, 0);
    // Left equals right, so the rectangle has height but no width and makes an empty region.
    SetRectRgn(empty.h, 5, 5, 5, 9); // no area
    EXPECT_TRUE(EmptyRgn(empty.h));
    EXPECT_FALSE(EmptyRgn(r.h));

    // Reads r by reference, so each check below sees the sum of all the changes so far, not a
    // fresh rectangle.
    auto boundsAre = [&](Rect expected) {
        GetRegionBounds(r.h, &bounds);
        return EqualRect(&bounds, &expected);
    };
    OffsetRgn(r.h, -1, 1);
    EXPECT_TRUE(boundsAre(R(1, 3, 7, 7)));
    InsetRgn(r.h, 2, 1);
    EXPECT_TRUE(boundsAre(R(3, 4, 5, 6)));
    // Negative insets grow the region: 3 to 5 across becomes 0 to 8, and 4 to 6 down becomes 2 to
    // 8.
    InsetRgn(r.h, -3, -2);
    EXPECT_TRUE(boundsAre(R(0, 2, 8, 8)));
    InsetRgn(r.h, 5, 0); // more than half its width: nothing is left
    EXPECT_TRUE(EmptyRgn(r.h));

    Rgn l(0, 0, 4, 4), notch(2, 2, 4, 4);
    // Cutting a 2 x 2 corner out of a 4 x 4 square leaves an L of 12 pixels, with the first source
    // also used as the destination.
    DiffRgn(l.h, notch.h, l.h);
    const Rect inNotch = R(2, 2, 4, 4), touching = R(1, 1, 3, 3);
    // The notch lies within the region's bounds but outside the region, so a test on bounds alone
    // would fail. The other rectangle shares three of its four pixels with the L.
    EXPECT_FALSE(RectInRgn(&inNotch, l.h));
    EXPECT_TRUE(RectInRgn(&touching, l.h));
    const std::vector<Rect> rects = QDGetRegionRects(l.h);
    int area = 0;
    for (const Rect& rc : rects)
        area += (rc.right - rc.left) * (rc.bottom - rc.top);
    // The sum would be more than 12 if the rectangles overlapped or covered the notch.
    EXPECT_EQ(area, 12);
}

TEST(QDRegions, OpenRgnCollectsOutlinesWithoutDrawing)
{
    World world(10, 8, 0x00FFFFFF);
    const std::vector<std::uint8_t> before = world.Bytes();
    Focus focus(world.Port());
    Rgn rgn;
    OpenRgn();
    const Rect outer = R(1, 1, 9, 7), inner = R(3, 3, 6, 5);
    FrameRect(&outer);
    FrameRect(&inner); // enclosed twice: a hole
    CloseRgn(rgn.h);
    EXPECT_EQ(world.Bytes(), before);
    EXPECT_EQ(RegionPicture(rgn.h), (std::vector<std::string> {
                                  "..........",
                                  ".########.",
                                  ".########.",
                                  ".##...###.",
                                  ".##...###.",
                                  ".########.",
                                  ".########.",
                                  "..........",
                              }));

    // A closed chain of lines encloses its polygon.
    Rgn triangle;
    OpenRgn();
    MoveTo(0, 0);
    LineTo(8, 0);
    LineTo(0, 8);
    LineTo(0, 0);
    CloseRgn(triangle.h);
    EXPECT_TRUE(PtInRgn(Point { 1, 1 }, triangle.h));
    // The slanting side is the line h + v = 8, so (6, 6) with its sum of 12 lies beyond it, though
    // still within the bounds.
    EXPECT_FALSE(PtInRgn(Point { 6, 6 }, triangle.h));
    EXPECT_EQ(world.Bytes(), before);

    // Painting the region fills exactly its pixels; framing it draws the
    // pixels less than a pen's size from its outside.
    PaintRgn(rgn.h);
    EXPECT_EQ(world.Picture(0), RegionPicture(rgn.h));
    // The painted region is cleared to the background first; otherwise the frame would be hidden
    // in it.
    EraseRgn(rgn.h);
    FrameRgn(rgn.h);
    // The hole gets a ring of its own, columns 2 to 6 and rows 2 to 5. On the left it touches the
    // outer frame at column 1; on the right column 7 stays clear between the two.
    EXPECT_EQ(world.Picture(0), (std::vector<std::string> {
                                    "..........",
                                    ".########.",
                                    ".######.#.",
                                    ".##...#.#.",
                                    ".##...#.#.",
                                    ".######.#.",
                                    ".########.",
                                    "..........",
                                }));
}

TEST(QDRegions, ClipRegionShapesDrawing)
{
    World world(10, 8, 0x00FFFFFF);
    Focus focus(world.Port());
    Rgn saved, clip;
    // Kept so that the last check can show that the corner was held back by the clip and by
    // nothing else.
    GetClip(saved.h);
    const Rect oval = R(0, 0, 10, 8);
    OpenRgn();
    FrameOval(&oval);
    CloseRgn(clip.h);
    SetClip(clip.h);
    const Rect all = R(0, 0, 10, 8);
    PaintRect(&all);
    EXPECT_EQ(world.Picture(0), RegionPicture(clip.h));
    // The corner is inside the painted rectangle but outside the oval.
    EXPECT_EQ(world.Get(0, 0), 0x00FFFFFFu);
    SetClip(saved.h);
    PaintRect(&all);
    EXPECT_EQ(world.Get(0, 0), 0x00000000u);
}
