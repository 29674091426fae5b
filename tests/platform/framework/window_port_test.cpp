// A window's backing port and its surface: views draw into the port at any
// time, invalid areas are drawn when control returns to the event loop, and
// the surface shows the port after every flush, also inside loops that never
// return to the event loop.

#include "framework/EventPump.h"
#include "framework/View.h"
#include "framework/Window.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"
#include "support/TestEnvironment.h"

#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Paints its extent in one colour and counts its Draw calls.
struct ColourView : TView {
    RGBColor colour { 0, 0, 0xFFFF };
    int draws { 0 };
    CLongRect_AC lastArea;
    void Draw(const CLongRect_AC& area) override
    {
        ++draws;
        lastArea = area;
        RGBForeColor(&colour);
        // The whole extent is painted whatever area was asked for, so where a test finds old
        // pixels beside new ones, it is the clipping around Draw that kept them.
        const Rect r = GetExtent().ToRect();
        PaintRect(&r);
    }
};

// Copies whole rows of pixel memory, including any padding at their ends, so two results are equal
// only if the port is the same byte for byte.
std::vector<char> PortBytes(GrafPtr port)
{
    PixMapHandle pm = GetPortPixMap(port);
    const std::size_t size = std::size_t((*pm)->rowBytes) * std::size_t((*pm)->bounds.bottom - (*pm)->bounds.top);
    return std::vector<char>((*pm)->baseAddr, (*pm)->baseAddr + size);
}

// The window is 200 by 150 and the view 100 by 50 with its origin at window (20, 10), so a point
// in the view appears in the surface image at h + 20, v + 10. SetUp shows the window, so the view
// has been drawn before a test body starts.
struct WindowFixture : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        window = new TWindow;
        window->SetIdentifier(MakeOSType("test"));
        window->SetFrame(CLongRect_AC(40, 40, 240, 190), false);
        view = new ColourView;
        view->SetFrame(CLongRect_AC(20, 10, 120, 60), false);
        window->AddSubView(view);
        window->Show(true, true);
    }
    void TearDown() override { delete window; }

    // Runs the event loop for a moment (it blocks, then returns).
    static void ReturnToEventLoop()
    {
        // The timer is started first because exec blocks; its quit ends the loop after about 30
        // ms.
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
    }

    TWindow* window { nullptr };
    ColourView* view { nullptr };
};

} // namespace

TEST_F(WindowFixture, ShowingDrawsTheViewsIntoThePortAndTheSurfaceShowsIt)
{
    EXPECT_GE(view->draws, 1);
    const QImage shown = window->GetSurfaceImage();
    ASSERT_EQ(shown.size(), QSize(200, 150));
    EXPECT_EQ(shown.pixel(30, 15), qRgb(0, 0, 255)) << "inside the view";
    EXPECT_EQ(shown.pixel(5, 5), qRgb(255, 255, 255)) << "the window's background";
    EXPECT_TRUE(window->GetSurface()->isVisible());
    EXPECT_EQ(window->GetSurface()->geometry(), QRect(40, 40, 200, 150));
    EXPECT_EQ(TWindow::FromPort(window->GetMacWindow()), window);
}

TEST_F(WindowFixture, XorHandlesDrawnTwiceLeaveThePortByteIdentical)
{
    const std::vector<char> before = PortBytes(window->GetMacWindow());
    // Both passes set focus, pen and mode anew, since inverting twice cancels out only if the same
    // pixels are hit. The handles are 6 by 6 squares centred on the view's corners, so parts of
    // them fall outside the view and meet the clipping.
    auto drawHandles = [this] {
        ASSERT_TRUE(view->Focus());
        PenNormal();
        PenMode(patXor);
        const Rect handles[] = { { -3, -3, 3, 3 }, { -3, 97, 3, 103 }, { 47, -3, 53, 3 }, { 47, 97, 53, 103 } };
        for (const Rect& h : handles)
            PaintRect(&h);
        const Rect outline { 0, 0, 50, 100 };
        FrameRect(&outline);
    };
    drawHandles();
    // Shows that the first pass changed something; otherwise the comparison after the second would
    // prove nothing.
    EXPECT_NE(PortBytes(window->GetMacWindow()), before);
    drawHandles();
    EXPECT_EQ(PortBytes(window->GetMacWindow()), before);
}

TEST_F(WindowFixture, DrawingOutsideDrawInALoopReachesTheSurfaceWithoutTheEventLoop)
{
    const QImage before = window->GetSurfaceImage();
    const Rect mark { 0, 0, 10, 10 };
    // A tracking loop: draw feedback, ask the event manager, draw again.
    for (int cycle = 0; cycle < 3; ++cycle) {
        ASSERT_TRUE(view->Focus());
        InvertRect(&mark);
        StillDown(); // pumps, which flushes the backing ports
        // The view is blue, so the first inversion gives yellow, the second blue again and the
        // third yellow. Three cycles leave the mark inverted, which is why a fourth InvertRect is
        // needed before the image can equal the first one.
        const QRgb expected = cycle % 2 == 0 ? qRgb(255, 255, 0) : qRgb(0, 0, 255);
        EXPECT_EQ(window->GetSurfaceImage().pixel(25, 15), expected) << "cycle " << cycle;
    }
    ASSERT_TRUE(view->Focus());
    InvertRect(&mark);
    FlushAllWindows();
    EXPECT_EQ(window->GetSurfaceImage(), before);
}

TEST_F(WindowFixture, AFlushCopiesOnlyWhatChanged)
{
    window->Flush();
    EXPECT_TRUE(window->GetLastFlushArea().IsEmpty()) << "nothing changed since the last flush";

    ASSERT_TRUE(view->Focus()); // the view's origin is window (20, 10)
    RGBColor red { 0xFFFF, 0, 0 };
    RGBForeColor(&red);
    const Rect spot { 5, 5, 21, 21 };
    PaintRect(&spot);
    FlushAllWindows();
    // The spot runs from 5 to 21 in the view; adding the origin (20, 10) gives 25 to 41 and 15 to
    // 31 in the window. Right and bottom are outside, so pixel (40, 30) is red and (41, 30) is
    // still blue.
    EXPECT_EQ(window->GetLastFlushArea(), CLongRect_AC(25, 15, 41, 31));
    const QImage shown = window->GetSurfaceImage();
    EXPECT_EQ(shown.pixel(25, 15), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(40, 30), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(41, 30), qRgb(0, 0, 255));
    EXPECT_EQ(shown, QDPortToQImage(window->GetMacWindow()));
    // The surface paints what it was given.
    EXPECT_EQ(window->GetSurface()->grab().toImage().convertToFormat(QImage::Format_RGB32), shown);

    window->Flush();
    EXPECT_TRUE(window->GetLastFlushArea().IsEmpty());
}

TEST_F(WindowFixture, WritesThroughTheBaseAddressReachTheSurface)
{
    // As the imaging code writes: lock, take the address, write, restore the state.
    PixMapHandle pm = GetPortPixMap(window->GetMacWindow());
    const GWorldFlags saved = GetPixelsState(pm);
    ASSERT_TRUE(LockPixels(pm));
    auto* base = reinterpret_cast<unsigned char*>(GetPixBaseAddr(pm));
    const long rowBytes = GetPixRowBytes(pm);
    auto put = [&](int h, int v, unsigned char r, unsigned char g, unsigned char b) {
        // A pixel takes four bytes with red, green and blue in bytes 1 to 3; byte 0 is left alone.
        // Rows are stepped by rowBytes and not by the width, as a row may be longer than its
        // pixels.
        unsigned char* px = base + v * rowBytes + h * 4;
        px[1] = r, px[2] = g, px[3] = b;
    };
    // A write through the pointer calls no drawing routine, so nothing reports which pixels
    // changed. The flush has to bring it over all the same while the pixels are locked.
    put(150, 100, 255, 0, 0);
    StillDown();
    EXPECT_EQ(window->GetSurfaceImage().pixel(150, 100), qRgb(255, 0, 0));
    put(151, 100, 0, 255, 0); // after a flush, while the pixels are still locked
    StillDown();
    EXPECT_EQ(window->GetSurfaceImage().pixel(151, 100), qRgb(0, 255, 0));
    // Written after the last flush and before the state is restored, so the next flush must still
    // bring over what was changed under the lock.
    put(152, 100, 0, 0, 0);
    SetPixelsState(pm, saved);
    FlushAllWindows();
    EXPECT_EQ(window->GetSurfaceImage().pixel(152, 100), qRgb(0, 0, 0));

    // Once unlocked, flushes are small again.
    ASSERT_TRUE(view->Focus());
    const Rect dot { 0, 0, 1, 1 };
    InvertRect(&dot);
    FlushAllWindows();
    // View (0, 0) is window (20, 10): a flush of one pixel shows that the earlier lock no longer
    // widens it.
    EXPECT_EQ(window->GetLastFlushArea(), CLongRect_AC(20, 10, 21, 11));
    EXPECT_EQ(window->GetSurfaceImage(), QDPortToQImage(window->GetMacWindow()));
}

TEST_F(WindowFixture, TheSurfaceMatchesThePortAfterDrawingOfEveryKind)
{
    GrafPtr port = window->GetMacWindow();
    const Rect sourceBounds { 0, 0, 8, 8 };
    GWorldPtr source = nullptr;
    ASSERT_EQ(NewGWorld(&source, 32, &sourceBounds, nullptr, nullptr, 0), noErr);
    SetGWorld(source, nullptr);
    RGBColor green { 0, 0xFFFF, 0 };
    RGBForeColor(&green);
    PaintRect(&sourceBounds);

    // Window coordinates, the whole port open.
    SetGWorld(port, nullptr);
    SetOrigin(0, 0);
    const Rect everything { -32767, -32767, 32767, 32767 };
    ClipRect(&everything);
    const std::function<void()> steps[] = {
        [] { PenMode(patXor); const Rect r { -5, -5, 30, 60 }; PaintRect(&r); PenNormal(); },
        [&] { const Rect d { 100, 100, 108, 108 };
              CopyBits(GetPortBitMapForCopyBits(source), GetPortBitMapForCopyBits(port), &sourceBounds, &d, srcCopy, nullptr); },
        [] { static const unsigned char text[] = { 3, 'a', 'b', 'c' }; MoveTo(2, 40); DrawString(text); },
        [&] { CGContextRef c = nullptr; ASSERT_EQ(QDBeginCGContext(port, &c), noErr);
              CGContextSetRGBFillColor(c, 1, 0, 1, 0.5); CGContextFillRect(c, CGRect { { 150.5, 100.5 }, { 30, 20 } });
              QDEndCGContext(port, &c); },
        [] { RgnHandle update = NewRgn(); const Rect r { 0, 0, 50, 100 }; ScrollRect(&r, 3, 4, update); DisposeRgn(update); },
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i]();
        // Steps 0, 2 and 4 are followed by a flush, so the copied bits of step 1 go out together
        // with the text of step 2, and the fill of step 3 together with the scroll of step 4.
        if (i % 2 == 0) // some flushes gather several changes
            FlushAllWindows();
    }
    FlushAllWindows();
    // If a drawing call reported too small a changed area, old pixels would stay in the surface
    // and the two images would differ.
    EXPECT_EQ(window->GetSurfaceImage(), QDPortToQImage(port));
    DisposeGWorld(source);
}

TEST_F(WindowFixture, InvalidAreasAreDrawnWhenControlReturnsToTheEventLoop)
{
    const int drawsBefore = view->draws;
    view->colour = RGBColor { 0xFFFF, 0, 0 };
    view->InvalidRect(CLongRect_AC(0, 0, 10, 10));
    EXPECT_EQ(view->draws, drawsBefore) << "invalidating draws nothing yet";
    ReturnToEventLoop();
    // One draw, given just the invalid area. Pixel (25, 15) is (5, 5) in the view and turns red,
    // while (60, 40) is (40, 30), outside the 10 by 10 area, and stays blue.
    EXPECT_EQ(view->draws, drawsBefore + 1);
    EXPECT_EQ(view->lastArea, CLongRect_AC(0, 0, 10, 10));
    const QImage shown = window->GetSurfaceImage();
    EXPECT_EQ(shown.pixel(25, 15), qRgb(255, 0, 0)) << "the invalid area was redrawn and shown";
    EXPECT_EQ(shown.pixel(60, 40), qRgb(0, 0, 255)) << "the rest kept its pixels";

    // Update draws at once.
    view->ForceRedraw();
    view->Update();
    EXPECT_EQ(view->draws, drawsBefore + 2);
    EXPECT_EQ(view->lastArea, view->GetExtent());
    EXPECT_FALSE(window->HasInvalidArea());
}

TEST_F(WindowFixture, HidingAViewRedrawsWhatWasUnderIt)
{
    view->Show(false, true);
    window->Update();
    EXPECT_EQ(window->GetSurfaceImage().pixel(30, 15), qRgb(255, 255, 255));
    const int draws = view->draws;
    window->ForceRedraw();
    window->Update();
    EXPECT_EQ(view->draws, draws) << "a hidden view is not drawn";
}

TEST_F(WindowFixture, TheWindowsPixelsCanBeReadBackIntoAGWorld)
{
    // In the order top, left, bottom, right this is 200 wide and 150 high, the window's own size,
    // so CopyBits does not scale and window coordinates hold in the world too.
    const Rect bounds { 0, 0, 150, 200 };
    GWorldPtr world = nullptr;
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    ASSERT_TRUE(view->Focus());
    RGBColor green { 0, 0xFFFF, 0 };
    RGBForeColor(&green);
    const Rect spot { 5, 5, 8, 8 };
    PaintRect(&spot); // window (25, 15) .. (28, 18)

    GrafPtr port = window->GetMacWindow();
    Rect portRect;
    GetPortBounds(port, &portRect);
    SetPort(world);
    CopyBits(GetPortBitMapForCopyBits(port), GetPortBitMapForCopyBits(world), &portRect, &bounds, srcCopy, nullptr);
    SetPort(world);
    RGBColor c;
    // The three points read are one in the green spot, one in the blue rest of the view at (60,
    // 40) and one in the white background at (2, 2).
    GetCPixel(26, 16, &c);
    EXPECT_EQ(c.green, 0xFFFF);
    EXPECT_EQ(c.red, 0);
    GetCPixel(60, 40, &c);
    EXPECT_EQ(c.blue, 0xFFFF);
    EXPECT_EQ(c.green, 0);
    GetCPixel(2, 2, &c);
    EXPECT_EQ(c.red, 0xFFFF);
    DisposeGWorld(world);
}

TEST_F(WindowFixture, ResizingKeepsThePortAndRedrawsEverything)
{
    GrafPtr port = window->GetMacWindow();
    window->SetFrame(CLongRect_AC(40, 40, 340, 240), true);
    // The port keeps its address through a resize, so code that holds the pointer can go on using
    // it.
    EXPECT_EQ(window->GetMacWindow(), port);
    Rect r;
    GetPortBounds(port, &r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);
    window->Update();
    const QImage shown = window->GetSurfaceImage();
    EXPECT_EQ(shown.size(), QSize(300, 200));
    // (250, 150) was outside the old 200 by 150 window, so it checks the added area; (30, 15)
    // checks that the view is still shown.
    EXPECT_EQ(shown.pixel(250, 150), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(30, 15), qRgb(0, 0, 255));
}

TEST_F(WindowFixture, FocusClipsToTheVisiblePartOfTheView)
{
    ASSERT_TRUE(view->Focus());
    RGBColor red { 0xFFFF, 0, 0 };
    RGBForeColor(&red);
    // Far larger than the view, so it is the clip set by Focus that keeps the red within window
    // (20, 10) to (120, 60). The pixels checked are the first and last inside and neighbours just
    // outside.
    const Rect everything { -1000, -1000, 1000, 1000 };
    PaintRect(&everything);
    FlushAllWindows();
    const QImage shown = window->GetSurfaceImage();
    EXPECT_EQ(shown.pixel(20, 10), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(119, 59), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(19, 10), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(120, 59), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(20, 60), qRgb(255, 255, 255));

    TView detached;
    EXPECT_FALSE(detached.Focus()) << "a view in no window cannot be focused";
}
