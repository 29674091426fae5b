// The layout object base and the first object classes: selection handle
// zones, the point test, rectangles in turned nodes, the background object
// on a print page, the attribute object's export dictionary and copies.

#include "layout/TAttributeObject.h"
#include "layout/TBackColorObject.h"
#include "layout/TMyObject.h"

#include "base/CBufferStream_AC.h"
#include "base/FixMath.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/PlistValue.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

namespace {

CLongPoint_AC Points(double h, double v)
{
    return CLongPoint_AC(X2Fix(h), X2Fix(v));
}

std::unique_ptr<TMyObject> ObjectAt(double left, double top, double right, double bottom)
{
    return std::unique_ptr<TMyObject>(TMyObject::New(CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(right), X2Fix(bottom))));
}

// Handles are numbered 1 top-left, 2 bottom-left, 3 top-right and 4 bottom-right, with 0 for a
// miss. Zone edges are half-open: the top-left zone begins at 6, 4 points outside the corner at
// 10, and includes that value, while the bottom-right zone ends 2 points outside its corner and
// excludes (112, 62).
TEST(LayoutObject, HandleZonesAndTheirOrder)
{
    struct Case {
        const char* name;
        double left, top, right, bottom;
        double h, v;
        short handle;
    };
    // In the low object the right-hand corners lie at v 10 and 14, so v 11 falls in both zones and
    // handle 4 must win. The narrow object does the same with h 11 between 10 and 14, where handle
    // 3 must win over 1.
    const Case cases[] = {
        { "on bottom-right", 10, 10, 110, 60, 110, 60, 4 },
        { "on top-right", 10, 10, 110, 60, 110, 10, 3 },
        { "on top-left", 10, 10, 110, 60, 10, 10, 1 },
        { "on bottom-left", 10, 10, 110, 60, 10, 60, 2 },
        { "2 right and below bottom-right", 10, 10, 110, 60, 112, 62, 0 },
        { "just inside that", 10, 10, 110, 60, 111.99, 61.99, 4 },
        { "4 left and above top-left", 10, 10, 110, 60, 6, 6, 1 },
        { "just beyond that", 10, 10, 110, 60, 5.99, 6, 0 },
        { "middle", 10, 10, 110, 60, 60, 35, 0 },
        // Zones overlap on small objects: 4 over 3, 3 over 1, 1 over 2.
        { "low: bottom-right over top-right", 10, 10, 110, 14, 110, 11, 4 },
        { "narrow: top-right over top-left", 10, 10, 14, 60, 11, 10, 3 },
        { "low: top-left over bottom-left", 10, 10, 110, 14, 10, 11, 1 },
    };
    for (const Case& c : cases) {
        auto object = ObjectAt(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(object->HandleContainsPoint(Points(c.h, c.v)), c.handle) << c.name;
    }

    // Rectangles at the ends of the range are tested without overflow.
    std::unique_ptr<TMyObject> far(TMyObject::New(CLongRect_AC(kFixedMin, kFixedMin, kFixedMax, kFixedMax)));
    // This corner sits at the lowest Fixed value. Taking 4 points off it would wrap round to a
    // large positive number, and the hit on handle 1 would be lost.
    EXPECT_EQ(far->HandleContainsPoint(CLongPoint_AC(kFixedMin, kFixedMin)), 1);
    EXPECT_EQ(far->HandleContainsPoint(CLongPoint_AC()), 0);
}

// With half-open edges, two objects that share an edge do not both claim a point on it.
TEST(LayoutObject, ContainsPointExcludesTheRightAndBottomEdges)
{
    auto object = ObjectAt(10, 10, 110, 60);
    EXPECT_TRUE(object->ContainsPoint(Points(10, 10)));
    EXPECT_TRUE(object->ContainsPoint(Points(109.99, 59.99)));
    EXPECT_FALSE(object->ContainsPoint(Points(110, 30)));
    EXPECT_FALSE(object->ContainsPoint(Points(50, 60)));
    EXPECT_FALSE(object->ContainsPoint(Points(9.99, 30)));
}

// Codes 1 and 2 undo each other, 4 undoes itself and 3 changes nothing. Worked for code 1 with W =
// 80: left 10, top 80 - 50 = 30, right 30, bottom 80 - 20 = 60.
TEST(LayoutObject, RectangleInTurnedNode)
{
    const CRect_AC r(20, 10, 50, 30); // left, top, right, bottom
    const CPoint_AC node(80, 100);    // width 80 (h), height 100 (v)
    const CPoint_AC exchanged(100, 80);

    EXPECT_EQ(getNewRectInNodeWithRotation(getNewRectInNodeWithRotation(r, node, 4), node, 4), r);
    // A quarter turn exchanges the node's sides, so the way back must be given 100 x 80; with 80 x
    // 100 it would measure from the wrong side.
    EXPECT_EQ(getNewRectInNodeWithRotation(getNewRectInNodeWithRotation(r, node, 1), exchanged, 2), r);
    // The quarter turn itself: left = top, top = W - right, right = bottom, bottom = W - left.
    EXPECT_EQ(getNewRectInNodeWithRotation(r, node, 1), CRect_AC(10, 30, 30, 60));
    EXPECT_EQ(getNewRectInNodeWithRotation(r, node, 3), r);
}

TEST(BackColorObject, PrintsRoundedColumnsAndKeepsAlpha)
{
    // 1.0 inch from the left, 2.0 inches wide, 0.1 inch high.
    std::unique_ptr<TBackColorObject> object(
        TBackColorObject::New(CLongRect_AC(Long2Fix(72), 0, Long2Fix(216), X2Fix(7.2))));
    object->fColor = CRGBColor_AC(65535, 0, 32768);
    object->SetConstants();

    const Rect bounds { 0, 0, 4, 1000 };
    GWorldPtr world = nullptr;
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    PixMapHandle pixels = GetGWorldPixMap(world);
    auto* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pixels));
    for (int x = 0; x < 1000; ++x)
        std::memcpy(base + 4 * x, "\x40\x11\x22\x33", 4); // alpha, red, green, blue

    CGrafPtr before = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&before, &device);
    // At 300 dots per inch the left edge, 1.0 inch, falls on column 300 and the right edge, 3.0
    // inches, on column 900. The height of 0.1 inch is 30 rows but the world has 4, so drawing
    // must also stop at its bounds.
    EXPECT_TRUE(object->Draw4Printing(world, 300, nullptr));
    CGrafPtr after = nullptr;
    GetGWorld(&after, &device);
    EXPECT_EQ(after, before);

    const auto pixel = [&](int x) { return std::string(reinterpret_cast<char*>(base + 4 * x), 4); };
    // Columns 299 and 901 frame the painted run, which includes column 900. The 16-bit colour
    // parts come down to their high byte, 65535 to FF and 32768 to 80, and the alpha of 40 stays.
    EXPECT_EQ(pixel(299), std::string("\x40\x11\x22\x33", 4));
    EXPECT_EQ(pixel(300), std::string("\x40\xFF\x00\x80", 4));
    EXPECT_EQ(pixel(900), std::string("\x40\xFF\x00\x80", 4));
    EXPECT_EQ(pixel(901), std::string("\x40\x11\x22\x33", 4));

    // Inch values from a damaged file are held to the drawing range.
    object->fX = -1e30f;
    // Times 300 dots these values reach about 3e32. Converting that, or a NaN, to an integer is
    // undefined in C++, so the limit has to apply before the conversion.
    object->fWidth = 2e30f;
    object->fY = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(object->Draw4Printing(world, 300, nullptr));
    object->Draw4Preview(world);
    DisposeGWorld(world);
}

TEST(BackColorObject, NewIsWhiteAndCopiesKeepColourAndFlag)
{
    std::unique_ptr<TBackColorObject> object(TBackColorObject::New(CLongRect_AC(0, 0, fixed1, fixed1)));
    EXPECT_EQ(object->fColor, CRGBColor_AC(65535, 65535, 65535));
    EXPECT_EQ(object->fNotpFlag, 0);
    EXPECT_EQ(object->fResolution, 72);
    object->fColor = CRGBColor_AC(1, 2, 3);
    object->fNotpFlag = 1;
    object->SetProportional(true);
    std::unique_ptr<TBackColorObject> copy(object->Clone());
    EXPECT_EQ(copy->fObjectType, kBackColorObjectTag);
    EXPECT_EQ(copy->fColor, CRGBColor_AC(1, 2, 3));
    EXPECT_EQ(copy->fNotpFlag, 1);
    EXPECT_TRUE(copy->IsProportional());
}

TEST(AttributeObject, NewObjectWritesZeroFieldsAndExportsItsChoices)
{
    std::unique_ptr<TAttributeObject> object(TAttributeObject::New(CLongRect_AC(0, 0, fixed1, fixed1)));
    CAttributeDesc desc;
    // Filling with 0xEE first makes a field that Get leaves unwritten show up as non-zero, instead
    // of passing by luck on zeroed memory.
    std::memset(static_cast<void*>(&desc), 0xEE, sizeof(desc));
    object->Get(&desc);
    EXPECT_EQ(desc.ckResizeMethod, 0);
    EXPECT_EQ(desc.saveCKTemplateAsIs, 0);
    EXPECT_EQ(desc.saveScaledOriginalForWeb, 0);
    EXPECT_EQ(desc.saveOriginalAsIs, 0);

    // The numbers run asIs, web, original but the texts run asIs, original, web. In the fourth row
    // the third number, 1, therefore pairs with the last text, YES.
    struct Case {
        short resize, asIs, web, original;
        const char* method;
        const char* asIsText;
        const char* originalText;
        const char* webText;
    };
    // Method 1 exports crop, while 0 and 2 both give resizeTofit. The -1 shows that a switch need
    // not be exactly 1 to count as set.
    const Case cases[] = {
        { 0, 0, 0, 0, "resizeTofit", "NO", "NO", "NO" },
        { 1, 0, 0, 0, "crop", "NO", "NO", "NO" },
        { 2, 1, 0, 0, "resizeTofit", "YES", "NO", "NO" },
        { 1, 0, 1, 0, "crop", "NO", "NO", "YES" },
        { 1, 0, 0, -1, "crop", "NO", "YES", "NO" },
    };
    for (const Case& c : cases) {
        object->fCKResizeMethod = c.resize;
        object->fSaveCKTemplateAsIs = c.asIs;
        object->fSaveScaledOriginalForWeb = c.web;
        object->fSaveOriginalAsIs = c.original;
        const PlistValue d = object->CreateObjectDictionary(CRect_AC());
        ASSERT_EQ(d.count(), 4u);
        EXPECT_EQ(d.value("ckTemplateResizeMethod").toString(), c.method);
        EXPECT_EQ(d.value("saveCKTemplateAsIs").toString(), c.asIsText);
        EXPECT_EQ(d.value("saveOriginalAsIs").toString(), c.originalText);
        EXPECT_EQ(d.value("saveScaledOriginalForWeb").toString(), c.webText);
    }
}

TEST(LayoutObject, StreamFormsKeepTheirFields)
{
    // Raw Fixed values, not points. All four differ, so edges read back in the wrong order would
    // not compare equal.
    std::unique_ptr<TAttributeObject> attributes(TAttributeObject::New(CLongRect_AC(1, 2, 3, 4)));
    attributes->fCKResizeMethod = 1;
    attributes->fSaveCKTemplateAsIs = 1;
    attributes->fSaveScaledOriginalForWeb = 1;
    attributes->fSaveOriginalAsIs = 1;
    attributes->SetConstants();
    CBufferStream_AC stream;
    attributes->WriteTo(&stream);
    // 1062 bytes in all. A different total would mean that streams written earlier no longer line
    // up with ReadFrom.
    EXPECT_EQ(stream.GetSize(), 16 + 4 + 16 + 4 + 1022);

    stream.SetPosition(0);
    TAttributeObject read;
    read.ReadFrom(&stream);
    EXPECT_EQ(read.fBounds, attributes->fBounds);
    EXPECT_EQ(read.fObjectType, kAttributeObjectTag);
    EXPECT_EQ(read.fCKResizeMethod, 1);
    EXPECT_EQ(read.fSaveCKTemplateAsIs, 1);
    // The stream form does not hold the other two switches.
    EXPECT_EQ(read.fSaveScaledOriginalForWeb, 0);
    EXPECT_EQ(read.fSaveOriginalAsIs, 0);
}

} // namespace
