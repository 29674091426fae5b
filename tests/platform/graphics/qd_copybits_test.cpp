// CopyBits: nearest-neighbour scaling, clipping to the destination port's
// clip and to the mask region, copies within one world, wide worlds and
// padded rows.

#include "qd_world.h"

using namespace qdtest;

namespace {

// A world whose pixel (h, v) is 0xAA00hhvv, so every pixel names its source.
void Number(const World& world, int width, int height)
{
    for (int v = 0; v < height; ++v)
        for (int h = 0; h < width; ++h)
            world.Set(h, v, 0xAA000000u | std::uint32_t(h) << 8 | std::uint32_t(v));
}

} // namespace

TEST(QDCopyBits, ScalesByNearestNeighbour)
{
    struct Case {
        Rect srcRect, dstRect;
        // The source pixel (h, v) expected at a few destination pixels.
        std::vector<std::array<int, 4>> samples; // dst h, dst v, src h, src v
    };
    const std::vector<Case> cases = {
        { R(0, 0, 2, 2), R(0, 0, 4, 4), { { 0, 0, 0, 0 }, { 1, 1, 0, 0 }, { 2, 1, 1, 0 }, { 3, 3, 1, 1 } } },
        { R(0, 0, 4, 4), R(0, 0, 2, 2), { { 0, 0, 0, 0 }, { 1, 0, 2, 0 }, { 1, 1, 2, 2 } } },
        { R(1, 1, 4, 2), R(2, 0, 8, 1), { { 2, 0, 1, 1 }, { 3, 0, 1, 1 }, { 4, 0, 2, 1 }, { 7, 0, 3, 1 } } },
        { R(0, 0, 3, 3), R(1, 1, 3, 3), { { 1, 1, 0, 0 }, { 2, 1, 1, 0 }, { 2, 2, 1, 1 } } },
    };
    for (const Case& c : cases) {
        World src(4, 4);
        Number(src, 4, 4);
        World dst(8, 8, 0x01020304);
        Focus focus(dst.Port());
        CopyBits(src.Bits(), dst.Bits(), &c.srcRect, &c.dstRect, srcCopy, nullptr);
        for (const auto& s : c.samples)
            EXPECT_EQ(dst.Get(s[0], s[1]), 0xAA000000u | std::uint32_t(s[2]) << 8 | std::uint32_t(s[3]))
                << "dst " << s[0] << "," << s[1];
        // Outside the destination rectangle nothing changes.
        EXPECT_EQ(dst.Get(7, 7), 0x01020304u);
    }
}

TEST(QDCopyBits, ClipsToTheDestinationClipTheMaskRegionAndTheSource)
{
    World src(R(10, 10, 14, 14), 0x00FF0000);
    World dst(6, 6, 0x00FFFFFF);
    const Rect dstRect = R(0, 0, 6, 6);
    {
        Focus focus(dst.Port());
        const Rect clip = R(1, 0, 6, 6);
        ClipRect(&clip);
    }
    RgnHandle mask = NewRgn();
    SetRectRgn(mask, 0, 0, 4, 4);
    RgnHandle hole = NewRgn();
    SetRectRgn(hole, 2, 2, 3, 3);
    DiffRgn(mask, hole, mask);
    // The source rectangle reaches past the source's bounds at the right and
    // bottom: that part leaves the destination as it was.
    const Rect srcRect = R(10, 10, 16, 16);
    CopyBits(src.Bits(), dst.Bits(), &srcRect, &dstRect, srcCopy, mask);
    EXPECT_EQ(dst.Picture(0xFF0000), (std::vector<std::string> {
                                         ".###..",
                                         ".###..",
                                         ".#.#..",
                                         ".###..",
                                         "......",
                                         "......",
                                     }));
    DisposeRgn(mask);
    DisposeRgn(hole);
}

TEST(QDCopyBits, CopyWithinOneWorldReadsTheSourceBeforeWriting)
{
    World world(5, 1);
    Number(world, 5, 1);
    const Rect from = R(0, 0, 4, 1);
    const Rect to = R(1, 0, 5, 1);
    CopyBits(world.Bits(), world.Bits(), &from, &to, srcCopy, nullptr);
    for (int h = 1; h < 5; ++h)
        EXPECT_EQ(world.Get(h, 0), 0xAA000000u | std::uint32_t(h - 1) << 8);
}

TEST(QDCopyBits, ColourisesOnlyWithColoursOtherThanBlackAndWhite)
{
    World src(2, 1, 0x00000000);
    src.Set(1, 0, 0x00FFFFFF);
    World dst(2, 1, 0x00808080);
    Focus focus(dst.Port());
    const Rect r = R(0, 0, 2, 1);
    const RGBColor red { 0xFFFF, 0, 0 }, blue { 0, 0, 0xFFFF };
    RGBForeColor(&red);
    RGBBackColor(&blue);
    CopyBits(src.Bits(), dst.Bits(), &r, &r, srcCopy, nullptr);
    EXPECT_EQ(dst.Get(0, 0), 0x00FF0000u); // black becomes the foreground
    EXPECT_EQ(dst.Get(1, 0), 0x000000FFu); // white becomes the background
    RGBForeColor(&kBlack);
    RGBBackColor(&kWhite);
    CopyBits(src.Bits(), dst.Bits(), &r, &r, srcCopy, nullptr);
    EXPECT_EQ(dst.Get(0, 0), 0x00000000u);
    EXPECT_EQ(dst.Get(1, 0), 0x00FFFFFFu);
}

TEST(QDCopyBits, WorldsWiderThan8191PixelsWork)
{
    World wide(8192, 3);
    EXPECT_GE(wide.RowBytes(), 8192 * 4);
    Focus focus(wide.Port());
    const Rect all = R(0, 0, 8192, 3);
    EraseRect(&all);
    const Rect last = R(8190, 1, 8192, 2);
    PaintRect(&last);
    EXPECT_EQ(wide.Get(8191, 1), 0x00000000u);
    EXPECT_EQ(wide.Get(8189, 1), 0x00FFFFFFu);
    EXPECT_EQ(wide.Get(8191, 2), 0x00FFFFFFu);

    World small(2, 1);
    const Rect from = R(8190, 1, 8192, 2);
    const Rect to = R(0, 0, 2, 1);
    CopyBits(wide.Bits(), small.Bits(), &from, &to, srcCopy, nullptr);
    EXPECT_EQ(small.Get(1, 0), 0x00000000u);
    // And back, scaled over the whole width.
    CopyBits(small.Bits(), wide.Bits(), &to, &all, srcCopy, nullptr);
    EXPECT_EQ(wide.Get(8191, 2), 0x00000000u);
}

TEST(QDCopyBits, PaddedRowsAreSteppedByRowBytes)
{
    // 5 pixels = 20 bytes of a 32-byte row: any loop stepping by width would
    // misplace rows, and reading past the last row's pixels trips ASan.
    World a(5, 3);
    World b(5, 3);
    ASSERT_EQ(a.RowBytes(), 32);
    Number(a, 5, 3);
    const Rect all = R(0, 0, 5, 3);
    CopyBits(a.Bits(), b.Bits(), &all, &all, srcCopy, nullptr);
    CopyBits(a.Bits(), b.Bits(), &all, &all, srcOr, nullptr);
    for (int v = 0; v < 3; ++v)
        for (int h = 0; h < 5; ++h)
            EXPECT_EQ(b.Get(h, v), a.Get(h, v));
    Focus focus(b.Port());
    const Rect bigger = R(-3, -3, 9, 9);
    PaintRect(&bigger);
    FrameOval(&bigger);
    MoveTo(4, 2);
    LineTo(40, 30);
    for (int v = 0; v < 3; ++v)
        for (int i = 20; i < 32; ++i)
            EXPECT_EQ(b.Base()[v * 32 + i], 0) << "padding of row " << v;
}
