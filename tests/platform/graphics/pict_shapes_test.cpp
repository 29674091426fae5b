// The drawing calls in pictures: lines, shapes, polygons, regions and text
// drawn by DrawPicture as the same QuickDraw calls draw them, scaled with the
// picture; and pictures recorded from those calls drawn back unchanged.

#include "graphics/Fonts.h"
#include "graphics/Pictures.h"
#include "qd_world.h"
#include "support/TestEnvironment.h"

#include "pict_builder.h"

#include <cstring>

using namespace qdtest;
using picttest::HandleOf;
using picttest::PictBuilder;

namespace {

const Pattern kGray { { 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 } };
const Pattern kStripes { { 0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F } };
const RGBColor kRed { 0xFFFF, 0, 0 };
const RGBColor kBlue { 0, 0, 0xFFFF };
const RGBColor kYellow { 0xFFFF, 0xFFFF, 0 };

// Draws the picture into a world erased white, with DrawPicture onto dst.
void DrawInto(const World& world, const std::vector<UInt8>& bytes, const Rect& dst)
{
    Focus focus(world.Port());
    const Rect all = R(-1000, -1000, 1000, 1000);
    EraseRect(&all);
    PicHandle pic = HandleOf(bytes);
    DrawPicture(pic, &dst);
    EXPECT_EQ(noErr, PictureError());
    KillPicture(pic);
}

// Draws a C string at the pen.
void Draw(const char* text)
{
    Str255 s;
    s[0] = UInt8(std::strlen(text));
    std::memcpy(s + 1, text, s[0]);
    DrawString(s);
}

// An L-shaped region: (40, 20)-(50, 35) and (50, 30)-(60, 35), as a picture
// stores it (rows where the inversion points change) and as QuickDraw makes it.
PictBuilder& LRegion(PictBuilder& b)
{
    b.U16(10 + 3 * 8 + 2).R(Rect { 20, 40, 35, 60 });
    b.U16(20).U16(40).U16(50).U16(0x7FFF);
    b.U16(30).U16(50).U16(60).U16(0x7FFF);
    b.U16(35).U16(40).U16(60).U16(0x7FFF);
    return b.U16(0x7FFF);
}
RgnHandle LRegion()
{
    RgnHandle a = NewRgn();
    RgnHandle b = NewRgn();
    SetRectRgn(a, 40, 20, 50, 35);
    SetRectRgn(b, 50, 30, 60, 35);
    UnionRgn(a, b, a);
    DisposeRgn(b);
    return a;
}

PolyHandle Triangle()
{
    PolyHandle poly = OpenPoly();
    MoveTo(70, 5);
    LineTo(95, 20);
    LineTo(65, 30);
    LineTo(70, 5);
    ClosePoly();
    return poly;
}
PictBuilder& Triangle(PictBuilder& b)
{
    return b.U16(10 + 4 * 4).R(Rect { 5, 65, 30, 95 }).U16(5).U16(70).U16(20).U16(95).U16(30).U16(65).U16(5).U16(70);
}

} // namespace

TEST(PictShapes, DrawnAsTheSameCallsDrawnDirectly)
{
    const Rect frame = R(0, 0, 100, 60);
    PictBuilder b = PictBuilder::Version2(frame);
    b.FgColor(0xFFFF, 0, 0).Op(0x0007).U16(2).U16(1);                           // red, pen 1 wide 2 high
    b.Op(0x0020).U16(3).U16(2).U16(10).U16(30);                                 // Line (2, 3) to (30, 10)
    b.Op(0x0021).U16(20).U16(30);                                               // LineFrom to (30, 20)
    b.Op(0x0022).U16(25).U16(5).U8(10).U8(0xFD);                                // ShortLine (5, 25) by (10, -3)
    b.Op(0x0023).U8(0xFB).U8(4);                                                // ShortLineFrom by (-5, 4)
    b.Op(0x0009).Bytes({ 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55 });     // pen pattern gray
    b.Op(0x0007).U16(1).U16(3).Op(0x0030).R(Rect { 35, 2, 55, 30 });            // FrameRect, pen 3 x 1
    b.Op(0x0009).Bytes(std::vector<UInt8>(8, 0xFF)).Op(0x0007).U16(1).U16(1);
    b.Op(0x000B).U16(8).U16(12).Op(0x0040).R(Rect { 40, 5, 58, 40 });           // FrameRoundRect 12 x 8
    b.Op(0x001B).U16(0).U16(0).U16(0xFFFF).Op(0x004A);                          // blue back, EraseSameRoundRect
    b.Op(0x0051).R(Rect { 2, 35, 18, 60 }).Op(0x0058);                          // PaintOval, FrameSameOval
    b.Op(0x000A).Bytes({ 0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F }).Op(0x005C); // FillSameOval stripes
    b.Op(0x0061).R(Rect { 30, 62, 58, 98 }).U16(45).U16(200);                   // PaintArc
    b.Op(0x0008).U16(patXor).Op(0x0068).U16(300).U16(-90);                      // FrameSameArc in patXor
    b.Op(0x0008).U16(patCopy);
    Triangle(b.Op(0x0071)).Op(0x007B);                                           // PaintPoly, InvertSamePoly
    b.FgColor(0, 0, 0xFFFF);
    Triangle(b.Op(0x0070));                                                      // FramePoly
    LRegion(b.Op(0x0080)).Op(0x0088);                                            // FrameRgn, FrameSameRgn
    LRegion(b.Op(0x0084));                                                       // FillRgn (stripes)
    b.Op(0x0083).U16(10).R(Rect { 0, 0, 5, 100 });                               // InvertRgn (a rectangle)
    b.Op(0x0034).R(Rect { 50, 80, 60, 100 }).Op(0x003B);                        // FillRect, InvertSameRect

    World picture(100, 60);
    DrawInto(picture, b.Finish(), frame);

    World direct(100, 60);
    {
        Focus focus(direct.Port());
        const Rect all = R(-1000, -1000, 1000, 1000);
        EraseRect(&all);
        RGBForeColor(&kRed);
        PenSize(1, 2);
        MoveTo(2, 3);
        LineTo(30, 10);
        LineTo(30, 20);
        MoveTo(5, 25);
        Line(10, -3);
        Line(-5, 4);
        PenPat(&kGray);
        PenSize(3, 1);
        Rect r = R(2, 35, 30, 55);
        FrameRect(&r);
        PenNormal();
        r = R(5, 40, 40, 58);
        FrameRoundRect(&r, 12, 8);
        RGBBackColor(&kBlue);
        EraseRoundRect(&r, 12, 8);
        r = R(35, 2, 60, 18);
        PaintOval(&r);
        FrameOval(&r);
        FillOval(&r, &kStripes);
        r = R(62, 30, 98, 58);
        PaintArc(&r, 45, 200);
        PenMode(patXor);
        FrameArc(&r, 300, -90);
        PenMode(patCopy);
        PolyHandle tri = Triangle();
        PaintPoly(tri);
        InvertPoly(tri);
        RGBForeColor(&kBlue);
        FramePoly(tri);
        KillPoly(tri);
        RgnHandle rgn = LRegion();
        FrameRgn(rgn);
        FrameRgn(rgn);
        FillRgn(rgn, &kStripes);
        DisposeRgn(rgn);
        r = R(0, 0, 100, 5);
        InvertRect(&r);
        r = R(80, 50, 100, 60);
        FillRect(&r, &kStripes);
        InvertRect(&r);
    }
    for (int v = 0; v < 60; ++v)
        for (int h = 0; h < 100; ++h)
            ASSERT_EQ(direct.Get(h, v), picture.Get(h, v)) << h << "," << v;
}

TEST(PictShapes, TextRunsAtTheirPlacesInTheirFonts)
{
    vorltest::EnsureQtApplication();
    const Rect frame = R(0, 0, 160, 60);
    PictBuilder b = PictBuilder::Version2(frame);
    b.Op(0x002C).U16(8).U16(kFontIDTimes).U8(5).Bytes({ 'T', 'i', 'm', 'e', 's' }); // FontName
    b.Op(0x0003).U16(kFontIDTimes).Op(0x000D).U16(14).Op(0x0004).U8(bold);
    b.FgColor(0xFFFF, 0, 0).Op(0x0028).U16(20).U16(5).U8(5).Bytes({ 'H', 'e', 'l', 'l', 'o' }); // LongText at (5, 20)
    b.Op(0x0004).U8(0).Op(0x0029).U8(60).U8(2).Bytes({ 'a', 'b' });                                // DHText +60
    b.Op(0x0005).U16(srcCopy).Op(0x001B).U16(0xFFFF).U16(0xFFFF).U16(0);
    b.Op(0x002A).U8(20).U8(2).Bytes({ 'c', 'd' });                                                 // DVText +20
    b.Op(0x0005).U16(srcXor).Op(0x002B).U8(30).U8(10).U8(3).Bytes({ 'x', 'y', 'z' });              // DHDVText

    World picture(160, 60);
    DrawInto(picture, b.Finish(), frame);

    World direct(160, 60);
    {
        Focus focus(direct.Port());
        const Rect all = R(-1000, -1000, 1000, 1000);
        EraseRect(&all);
        TextFont(kFontIDTimes);
        TextSize(14);
        TextFace(bold);
        RGBForeColor(&kRed);
        MoveTo(5, 20);
        Draw("Hello");
        TextFace(normal);
        MoveTo(65, 20);
        Draw("ab");
        TextMode(srcCopy);
        RGBBackColor(&kYellow);
        MoveTo(65, 40);
        Draw("cd");
        TextMode(srcXor);
        MoveTo(95, 50);
        Draw("xyz");
    }
    EXPECT_EQ(direct.Bytes(), picture.Bytes());
    EXPECT_NE(direct.Picture(0xFF0000), std::vector<std::string>(60, std::string(160, '.'))); // something was drawn
}

TEST(PictShapes, ScaledWithThePicture)
{
    // At twice the size a one-pixel pen draws two pixels, and shapes and
    // lines land on the mapped coordinates.
    const Rect frame = R(0, 0, 8, 6);
    PictBuilder b = PictBuilder::Version2(frame);
    b.Op(0x0030).R(Rect { 1, 1, 5, 5 });                 // FrameRect (1, 1)-(5, 5)
    b.Op(0x0020).U16(5).U16(6).U16(5).U16(7);            // Line (6, 5) to (7, 5)
    World world(16, 12);
    DrawInto(world, b.Finish(), R(0, 0, 16, 12));
    EXPECT_EQ(world.Picture(0), (std::vector<std::string> {
        "................",
        "................",
        "..########......",
        "..########......",
        "..##....##......",
        "..##....##......",
        "..##....##......",
        "..##....##......",
        "..########......",
        "..########......",
        "............####",
        "............####",
    }));

    // Half above the port: a region's frame keeps to the region's edges,
    // not the port's.
    PictBuilder half = PictBuilder::Version2(R(0, 0, 8, 8));
    half.Op(0x0080).U16(10).R(Rect { 1, 1, 7, 7 });
    World port(8, 4);
    DrawInto(port, half.Finish(), R(0, -4, 8, 4));
    EXPECT_EQ(port.Picture(0), (std::vector<std::string> { ".#....#.", ".#....#.", ".######.", "........" }));
}

// A picture recorded from the drawing calls, drawn back into a fresh world,
// is the same bytes as the calls drawn directly into one.
TEST(PictShapes, RecordedCallsDrawBackUnchanged)
{
    vorltest::EnsureQtApplication();
    const Rect frame = R(0, 0, 120, 70);
    auto draw = [&] {
        EraseRect(&frame);
        RGBForeColor(&kRed);
        PenSize(2, 2);
        MoveTo(3, 3);
        LineTo(110, 12);
        Line(-20, 30);
        Rect r = R(10, 20, 40, 45);
        FrameRect(&r);
        RGBForeColor(&kBlue);
        PaintRect(&(r = R(45, 20, 60, 30)));
        PenNormal();
        PaintOval(&(r = R(70, 30, 100, 60)));
        FrameOval(&(r = R(5, 48, 30, 68)));
        PolyHandle tri = Triangle();
        FillPoly(tri, &kGray);
        KillPoly(tri);
        RgnHandle rgn = LRegion();
        InvertRgn(rgn);
        DisposeRgn(rgn);
        RGBForeColor(&kBlack);
        TextSize(12);
        MoveTo(8, 62);
        Draw("First run");
        TextFace(italic);
        MoveTo(60, 66);
        Draw("second");
        TextFace(normal);
    };

    World recorded(120, 70);
    PicHandle pic = nullptr;
    {
        Focus focus(recorded.Port());
        pic = OpenPicture(&frame);
        ASSERT_NE(nullptr, pic);
        draw();
        ClosePicture();
        ASSERT_EQ(noErr, PictureError());
    }
    World fresh(120, 70);
    {
        Focus focus(fresh.Port());
        DrawPicture(pic, &frame);
        EXPECT_EQ(noErr, PictureError());
    }
    World direct(120, 70);
    {
        Focus focus(direct.Port());
        draw();
    }
    EXPECT_EQ(direct.Bytes(), fresh.Bytes());
    EXPECT_EQ(recorded.Bytes(), fresh.Bytes());
    KillPicture(pic);
}

// Lines and polygons reaching far outside the picture cost what their
// visible part costs, and still draw that part.
TEST(PictShapes, FarReachingShapesDrawTheirVisiblePart)
{
    const Rect frame = R(0, 0, 10, 10);
    PictBuilder b = PictBuilder::Version2(frame);
    const int count = 3000;
    for (UInt16 op : { UInt16(0x0071), UInt16(0x0078) }) { // PaintPoly, FrameSamePoly
        b.Op(op);
        if (op == 0x0078)
            break;
        b.U16(UInt16(10 + 4 * count)).R(Rect { -30000, -30000, 30000, 30000 });
        for (int i = 0; i < count; ++i)
            b.U16(UInt16(SInt16(i % 2 ? 30000 : -30000))).U16(UInt16(SInt16(i % 4 < 2 ? -30000 : 30000)));
    }
    for (int i = 0; i < count; ++i)
        b.Op(0x0020).U16(UInt16(SInt16(-30000 + i))).U16(UInt16(-30000)).U16(UInt16(30000 - i)).U16(30000);
    b.FgColor(0xFFFF, 0, 0).Op(0x0020).U16(5).U16(UInt16(-20000)).U16(5).U16(20000); // across row 5
    const picttest::Decoded d = picttest::Decode(b.Finish());
    ASSERT_EQ(noErr, d.err);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(0xFFFF0000u, d.At(x, 5)) << x;
}
