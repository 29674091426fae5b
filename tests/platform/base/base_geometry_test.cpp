/*
 * Checks the point, rectangle and colour types, in 16-bit and 32-bit forms, both as raw memory and
 * through their arithmetic. The memory order matters because the values stand in for QuickDraw
 * records, while the constructors take the horizontal coordinate first. Rectangles are half-open:
 * left and top belong to them, right and bottom do not. Operations that leave no area give the
 * all-zero rectangle, and narrowing to 16 bits clamps instead of wrapping.
 */
#include "base/Geometry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reads a value as a row of signed integers in memory order, whatever its members are called. The
// field size must be 2 or 4 and divide the size of T, or the last copy would run past the value.
// memcpy avoids reading the bytes through a pointer of the wrong type.
template <typename T>
std::vector<SInt32> Fields(const T& value, std::size_t fieldSize)
{
    std::vector<SInt32> out;
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof(T); i += fieldSize) {
        if (fieldSize == 2) {
            SInt16 v;
            std::memcpy(&v, p + i, 2);
            out.push_back(v);
        } else {
            SInt32 v;
            std::memcpy(&v, p + i, 4);
            out.push_back(v);
        }
    }
    return out;
}

TEST(Geometry, RecordLayoutsAreTopLeftBottomRight)
{
    // Constructors take h before v; memory holds v before h, as QuickDraw's records.
    EXPECT_EQ(Fields(CPoint_AC(10, 20), 2), (std::vector<SInt32> { 20, 10 }));
    // Left 1, top 2, right 3 and bottom 4 lie in memory as top, left, bottom, right.
    EXPECT_EQ(Fields(CRect_AC(1, 2, 3, 4), 2), (std::vector<SInt32> { 2, 1, 4, 3 }));
    EXPECT_EQ(Fields(CLongPoint_AC(100000, -7), 4), (std::vector<SInt32> { -7, 100000 }));
    EXPECT_EQ(Fields(CLongRect_AC(-1, 70000, 5, 80000), 4), (std::vector<SInt32> { 70000, -1, 80000, 5 }));

    CRGBColor_AC c(0xFFFF, 0x8000, 0x0001);
    // The conversion gives a pointer to the record; the memcmp below shows that it has the same
    // bytes as the object itself.
    RGBColor* qd = c;
    EXPECT_EQ(qd->green, 0x8000);
    EXPECT_EQ(std::memcmp(qd, &c, sizeof(RGBColor)), 0);
}

// Because right and bottom are outside, width is simply 110 - 10 = 100 and height 70 - 20 = 50,
// with no added 1.
TEST(Geometry, SizesAndContainment)
{
    const CRect_AC r(10, 20, 110, 70); // left, top, right, bottom
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(r.GetSize(), CPoint_AC(100, 50)); // h = width, v = height
    EXPECT_EQ(r.GetSize().v, 50);
    EXPECT_EQ(r.TopLeft(), CPoint_AC(10, 20));
    EXPECT_EQ(r.BotRight(), CPoint_AC(110, 70));
    EXPECT_TRUE(r.Contains(CPoint_AC(10, 20)));    // top-left edge inside
    EXPECT_FALSE(r.Contains(CPoint_AC(110, 30)));  // right edge outside
    EXPECT_FALSE(r.Contains(CPoint_AC(50, 70)));   // bottom edge outside
    // No width is enough to be empty, even with a height of 4.
    EXPECT_TRUE(CRect_AC(5, 5, 5, 9).IsEmpty());
    EXPECT_FALSE(r.IsEmpty());

    // The width of 200000 would not fit in 16 bits.
    const CLongRect_AC big(-100000, 0, 100000, 10);
    EXPECT_EQ(big.Width(), 200000);
    EXPECT_EQ(big.GetSize(), CLongPoint_AC(200000, 10));
    EXPECT_TRUE(big.Contains(CLongPoint_AC(-100000, 9)));
    EXPECT_FALSE(big.Contains(CLongPoint_AC(0, 10)));
}

TEST(Geometry, IntersectUnionOffsetInset)
{
    const CRect_AC a(0, 0, 100, 100), b(50, 60, 150, 160), apart(200, 200, 300, 300);
    // The overlap takes the larger left and top and the smaller right and bottom.
    EXPECT_EQ(a.Intersect(b), CRect_AC(50, 60, 100, 100));
    EXPECT_EQ(a.Intersect(apart), CRect_AC());
    EXPECT_FALSE(a.Intersects(apart));
    EXPECT_EQ(a.Union(b), CRect_AC(0, 0, 150, 160));
    EXPECT_EQ(CRect_AC().Union(b), b); // an empty start adds nothing

    CRect_AC m = a;
    m.Offset(CPoint_AC(5, -10));
    EXPECT_EQ(m, CRect_AC(5, -10, 105, 90));
    // Each side moves inwards: 5 + 10 = 15 and 105 - 10 = 95 across, -10 + 20 = 10 and 90 - 20 =
    // 70 down.
    m.Inset(10, 20);
    EXPECT_EQ(m, CRect_AC(15, 10, 95, 70));
    // Negative amounts move the sides outwards, so the rectangle grows by 30 in width and 20 in
    // height.
    m.Inset(-15, -10);
    EXPECT_EQ(m, CRect_AC(0, 0, 110, 80));
    // 60 from each side of a width of 110 would put left at 60 and right at 50. The crossed result
    // is replaced by the zero rectangle.
    m.Inset(60, 0); // nothing left
    EXPECT_EQ(m, CRect_AC());

    CLongRect_AC l(0, 0, 100000, 100000);
    l.Offset(CLongPoint_AC(1, 2));
    EXPECT_EQ(l, CLongRect_AC(1, 2, 100001, 100002));
    EXPECT_EQ(l.Intersect(CLongRect_AC(50000, 50000, 200000, 200000)), CLongRect_AC(50000, 50000, 100001, 100002));
    EXPECT_EQ(l.Union(CLongRect_AC(-5, -5, 0, 0)), CLongRect_AC(-5, -5, 100001, 100002));
}

TEST(Geometry, ConversionsBetweenShortAndLong)
{
    const CRect_AC r(-3, 4, 30, 40);
    const CLongRect_AC l = r;
    EXPECT_EQ(l, CLongRect_AC(-3, 4, 30, 40));
    EXPECT_EQ(l.ToRect(), r);
    // Each coordinate is clamped by itself, so those within range keep their values.
    EXPECT_EQ(CLongRect_AC(-70000, 0, 70000, 10).ToRect(), CRect_AC(-32768, 0, 32767, 10));
    EXPECT_EQ(CLongPoint_AC(40000, -5).ToPoint(), CPoint_AC(32767, -5));
    EXPECT_EQ(CLongPoint_AC(CPoint_AC(3, 4)) + CLongPoint_AC(1, 1), CLongPoint_AC(4, 5));
    EXPECT_EQ(CPoint_AC(3, 4) - CPoint_AC(1, 1), CPoint_AC(2, 3));
}

} // namespace
