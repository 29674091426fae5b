// Ports, worlds, pixel states, devices, picture recording and rectangle
// arithmetic.

#include "qd_world.h"

#include "base/MacErrors.h"

using namespace qdtest;

// Checks the drawing state behind the calls against real pixels: which port is current, how worlds
// are made, resized and recorded, and the rectangle arithmetic they rest on. SetGWorld chooses the
// port that drawing and the colour and pen calls then act on, so a test sets a port before it
// draws and reads the result back through the world's pixels or its pixel map. The current port
// outlives a test's block, so code that disposes of worlds first puts another port back or counts
// on the fallback to the main screen. Rectangles are built as left, top, right, bottom, while a
// Point lists v before h.
TEST(QDPorts, ThereIsAlwaysACurrentPort)
{
    // The first rectangle becomes the main device. The second is 800 x 600 to its right, with its
    // top 100 above the main screen's, so negative global coordinates are covered too.
    QDSetDisplayRects({ R(0, 0, 640, 480), R(640, -100, 1440, 500) });
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(QDGetPortKind(port), QDPortKind::screen);
    EXPECT_EQ(device, GetMainDevice());
    Rect bounds;
    GetPortBounds(port, &bounds);
    EXPECT_EQ(bounds.right, 640);
    EXPECT_EQ(bounds.bottom, 480);

    GDHandle second = GetNextDevice(GetDeviceList());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ((*second)->gdRect.left, 640);
    EXPECT_EQ((*second)->gdRect.top, -100);
    EXPECT_EQ(GetNextDevice(second), nullptr);

    {
        World world(4, 4);
        SetGWorld(world.Port(), nullptr);
        GetGWorld(&port, &device);
        EXPECT_EQ(port, world.Port());
        // An alert on the main screen: no port, the main device.
        SetGWorld(nullptr, GetMainDevice());
        GetPort(&port);
        EXPECT_EQ(QDGetPortKind(port), QDPortKind::screen);
        // The world must be current again when the block ends. Otherwise the checks below would
        // find the screen port that the alert step had already selected, and would prove nothing
        // about disposal.
        SetGWorld(world.Port(), nullptr);
    } // disposing of the current world leaves the main screen's port current
    GetPort(&port);
    EXPECT_TRUE(QDIsValidPort(port));
    EXPECT_EQ(QDGetPortKind(port), QDPortKind::screen);
    const Rect r = R(0, 0, 10, 10);
    PaintRect(&r); // drawing goes somewhere valid
}

TEST(QDPorts, NewGWorldRefusesWhatItCannotMake)
{
    // A junk pointer to start with shows that a refused call writes null. A null start would pass
    // even if the variable were left untouched.
    GWorldPtr world = reinterpret_cast<GWorldPtr>(1);
    const Rect empty = R(5, 5, 5, 10), good = R(-20, -10, 20, 10);
    EXPECT_EQ(NewGWorld(&world, 32, &empty, nullptr, nullptr, 0), paramErr);
    EXPECT_EQ(world, nullptr);
    EXPECT_EQ(NewGWorld(&world, 8, &good, nullptr, nullptr, 0), paramErr);
    // Depth 0 is accepted and gives a world 32 bits deep, as checked below, while depth 8 is
    // refused.
    EXPECT_EQ(NewGWorld(&world, 0, &good, nullptr, nullptr, 0), noErr);
    Rect bounds;
    GetPixBounds(GetGWorldPixMap(world), &bounds);
    EXPECT_EQ(bounds.left, -20);
    EXPECT_EQ(GetPixDepth(GetGWorldPixMap(world)), 32);
    DisposeGWorld(world);
    DisposeGWorld(nullptr);
}

// A world made erased holds the bytes of a new world erased to that colour
// (alpha and row padding included) and keeps the default colours; what
// NewGWorld refuses it refuses too.
TEST(QDPorts, NewGWorldErasedIsANewWorldErasedInOnePass)
{
    const Rect bounds = R(-3, 2, 6, 7); // 9 pixels: rows padded
    // White is also the default back colour, so the second colour is the telling one: its three
    // parts differ, and a mixed-up channel would change the bytes.
    for (const RGBColor colour : { RGBColor { 0xFFFF, 0xFFFF, 0xFFFF }, RGBColor { 0x1234, 0xABCD, 0x00FF } }) {
        GWorldPtr erased = nullptr, reference = nullptr;
        ASSERT_EQ(NewGWorldErased(&erased, 32, &bounds, colour), noErr);
        ASSERT_EQ(NewGWorld(&reference, 32, &bounds, nullptr, nullptr, 0), noErr);
        CGrafPtr savedPort;
        GDHandle savedDevice;
        GetGWorld(&savedPort, &savedDevice);
        // The reference is made in two steps: EraseRect fills with the back colour of the current
        // port, so both the port and the colour must be set first.
        SetGWorld(reference, nullptr);
        RGBBackColor(&colour);
        EraseRect(&bounds);
        SetGWorld(erased, nullptr);
        RGBColor back, fore;
        GetBackColor(&back);
        GetForeColor(&fore);
        // In the second round the pixels hold 0x1234 in red, yet the back colour must still be
        // white: the erasing colour is not left behind in the port.
        EXPECT_EQ(back.red, 0xFFFF);
        EXPECT_EQ(fore.green, 0);
        SetGWorld(savedPort, savedDevice);
        PixMapHandle a = GetGWorldPixMap(erased), b = GetGWorldPixMap(reference);
        ASSERT_EQ(GetPixRowBytes(a), GetPixRowBytes(b));
        const auto* pa = reinterpret_cast<const std::uint8_t*>(GetPixBaseAddr(a));
        const auto* pb = reinterpret_cast<const std::uint8_t*>(GetPixBaseAddr(b));
        // Whole rows are compared, 5 of them from top 2 to bottom 7, so padding past the 36 bytes
        // of 9 pixels counts as well. The row sizes were asserted equal first, which keeps both
        // ranges the same length.
        EXPECT_EQ(std::vector<std::uint8_t>(pa, pa + GetPixRowBytes(a) * 5),
                  std::vector<std::uint8_t>(pb, pb + GetPixRowBytes(b) * 5));
        DisposeGWorld(erased);
        DisposeGWorld(reference);
    }
    GWorldPtr world = reinterpret_cast<GWorldPtr>(1);
    const Rect empty = R(5, 5, 5, 10);
    EXPECT_EQ(NewGWorldErased(&world, 32, &empty, RGBColor {}), paramErr);
    EXPECT_EQ(world, nullptr);
    EXPECT_EQ(NewGWorldErased(&world, 16, &bounds, RGBColor {}), paramErr);
}

TEST(QDPorts, PixelStatesAreKeptForSaveAndRestore)
{
    World world(2, 2);
    PixMapHandle pm = GetGWorldPixMap(world.Port());
    EXPECT_EQ(GetPixelsState(pm), 0u);
    AllowPurgePixels(pm);
    const GWorldFlags saved = GetPixelsState(pm);
    EXPECT_EQ(saved, pixelsPurgeable);
    // This clears the purgeable flag, so the state after locking is exactly pixelsLocked and not
    // both flags together.
    NoPurgePixels(pm);
    EXPECT_TRUE(LockPixels(pm));
    EXPECT_EQ(GetPixelsState(pm), pixelsLocked);
    // Restoring replaces the whole state: the lock goes and the purgeable flag returns.
    SetPixelsState(pm, saved);
    EXPECT_EQ(GetPixelsState(pm), pixelsPurgeable);
    EXPECT_NE(GetPixBaseAddr(pm), nullptr);
}

TEST(QDPorts, UpdateGWorldKeepsOrScalesThePixels)
{
    struct Case {
        GWorldFlags flags;
        std::uint32_t at11; // the new world's pixel (1, 1)
        std::uint32_t at33;
    };
    // A 2 x 2 world whose last pixel ends in 04 grows to 4 x 4. Clipping leaves pixels where they
    // were, so (1, 1) keeps its value and (3, 3) is new and zero. Stretching doubles each pixel,
    // so (1, 1) comes from old (0, 0) and (3, 3) from old (1, 1). With no flag the old pixels are
    // dropped.
    for (const Case& c : { Case { clipPix, 0x11000004, 0 }, Case { stretchPix, 0x11000000, 0x11000004 }, Case { 0, 0, 0 } }) {
        World world(2, 2, 0x11000000);
        world.Set(1, 1, 0x11000004);
        GWorldPtr port = world.Port();
        const Rect bigger = R(0, 0, 4, 4);
        const GWorldFlags result = UpdateGWorld(&port, 32, &bigger, nullptr, nullptr, c.flags);
        EXPECT_EQ(result & reallocPix, reallocPix);
        EXPECT_EQ(port, world.Port());
        EXPECT_EQ(world.Get(1, 1), c.at11);
        EXPECT_EQ(world.Get(3, 3), c.at33);
    }
    World same(2, 2, 0x01020304);
    GWorldPtr port = same.Port();
    const Rect moved = R(10, 10, 12, 12);
    // Same size, other place: the bounds move but the pixels are not reallocated.
    EXPECT_EQ(UpdateGWorld(&port, 32, &moved, nullptr, nullptr, clipPix) & reallocPix, 0u);
    Rect bounds;
    GetPortBounds(port, &bounds);
    EXPECT_EQ(bounds.left, 10);
    // Byte 3 of the first pixel is the low byte of 0x01020304, so pixels are stored with the alpha
    // byte first.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(GetPixBaseAddr(GetGWorldPixMap(port)))[3], 0x04);
}

TEST(QDPorts, ColoursAndPenStartNormal)
{
    World world(2, 2);
    Focus focus(world.Port());
    RGBColor c;
    GetForeColor(&c);
    // The parts joined by OR are zero only if each is zero; below, the parts joined by AND are
    // 0xFFFF only if each is full.
    EXPECT_EQ(c.red | c.green | c.blue, 0);
    GetBackColor(&c);
    EXPECT_EQ(c.red & c.green & c.blue, 0xFFFF);
    ForeColor(redColor);
    GetForeColor(&c);
    EXPECT_GT(c.red, 0xC000);
    EXPECT_LT(c.green, 0x2000);
    PenState pen;
    GetPenState(&pen);
    EXPECT_EQ(pen.pnMode, patCopy);
    EXPECT_EQ(pen.pnSize.h, 1);
    EXPECT_EQ(pen.pnPat.pat[3], 0xFF);
    // Size and mode are changed first so that SetPenState has something to undo.
    PenSize(3, 3);
    PenMode(patXor);
    SetPenState(&pen);
    GetPenState(&pen);
    EXPECT_EQ(pen.pnMode, patCopy);
    EXPECT_EQ(pen.pnSize.v, 1);
}

TEST(QDPorts, RecordingWorldReceivesTheDrawingOfItsPort)
{
    World port(10, 10, 0x00FFFFFF);
    // The picture shares the port's coordinates but covers only 2 to 8, so of the 4 x 4 square
    // painted below it receives just the pixels from 2 to 3 each way.
    World picture(R(2, 2, 8, 8), 0x00FFFFFF);
    QDSetPortRecordingWorld(port.Port(), picture.Port());
    EXPECT_EQ(QDGetPortRecordingWorld(port.Port()), picture.Port());
    {
        Focus focus(port.Port());
        const Rect r = R(0, 0, 4, 4);
        PaintRect(&r);
        // A copy of the port onto itself is recorded (how a world becomes a picture).
        port.Set(6, 6, 0x00FF0000);
        const Rect all = R(0, 0, 10, 10);
        CopyBits(port.Bits(), port.Bits(), &all, &all, srcCopy, nullptr);
    }
    EXPECT_EQ(picture.Get(3, 3), 0x00000000u);
    EXPECT_EQ(picture.Get(4, 4), 0x00FFFFFFu);
    // This pixel was written straight into memory, past the drawing calls, so only the copy of the
    // port onto itself can have brought it here.
    EXPECT_EQ(picture.Get(6, 6), 0x00FF0000u);
    QDSetPortRecordingWorld(port.Port(), nullptr);
    Focus focus(port.Port());
    const Rect r = R(4, 4, 8, 8);
    PaintRect(&r);
    // The second square covers (5, 5) in the port, but the picture was detached before it was
    // painted.
    EXPECT_EQ(picture.Get(5, 5), 0x00FFFFFFu);
}

TEST(QDRects, ArithmeticFollowsQuickDraw)
{
    Rect r = R(0, 0, 10, 10), s = R(5, 5, 20, 20), d;
    EXPECT_TRUE(SectRect(&r, &s, &d));
    EXPECT_TRUE(EqualRect(&d, &s) == false && d.left == 5 && d.right == 10);
    const Rect far = R(30, 30, 40, 40);
    EXPECT_FALSE(SectRect(&r, &far, &d));
    EXPECT_TRUE(d.left == 0 && d.top == 0 && d.right == 0 && d.bottom == 0);
    UnionRect(&r, &far, &d);
    EXPECT_TRUE(d.left == 0 && d.bottom == 40);
    // Insetting a width of 10 by 6 from each side would cross the edges (6 and 4), so the result
    // is the zero rectangle.
    InsetRect(&r, 6, 1);
    EXPECT_TRUE(EmptyRect(&r) && r.right == 0 && r.bottom == 0);
    r = R(0, 0, 10, 10);
    EXPECT_TRUE(PtInRect(Point { 9, 9 }, &r));
    // The right and bottom edges lie outside: v = 10 is already past a bottom of 10.
    EXPECT_FALSE(PtInRect(Point { 10, 9 }, &r));
    OffsetRect(&r, 3, -2);
    EXPECT_TRUE(r.left == 3 && r.top == -2 && r.right == 13);
    Rect m = R(5, 5, 10, 10);
    const Rect from = R(0, 0, 10, 10), to = R(0, 0, 20, 40);
    // The target is 2 times as wide and 4 times as high, so left 5 becomes 10 and top 5 becomes
    // 20.
    MapRect(&m, &from, &to);
    EXPECT_TRUE(m.left == 10 && m.top == 20 && m.right == 20 && m.bottom == 40);
    Point p;
    SetPt(&p, 4, 7);
    EXPECT_TRUE(p.h == 4 && p.v == 7);
    // Neither point is the top-left corner: (h 1, v 9) and (h 8, v 2) must be sorted on each axis
    // separately.
    Pt2Rect(Point { 9, 1 }, Point { 2, 8 }, &d);
    EXPECT_TRUE(d.left == 1 && d.top == 2 && d.right == 8 && d.bottom == 9);
}
