// The window part under a global point, and the overlay: a click-through
// surface over every display whose port is in global coordinates and whose
// white pixels stay clear.

#include "framework/OverlayWindow.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(FindWindow, FrontShownWindowUnderThePoint)
{
    vorltest::EnsureQtApplication();
    auto back = std::make_unique<TWindow>();
    back->SetFrame(CLongRect_AC(100, 100, 300, 300), false);
    back->Open();
    auto front = std::make_unique<TWindow>();
    front->SetFrame(CLongRect_AC(200, 200, 400, 400), false);
    front->Open();
    auto hidden = std::make_unique<TWindow>();
    hidden->SetFrame(CLongRect_AC(500, 100, 700, 300), false);
    struct Case {
        short h, v;
        short part;
        TWindow* window;
    };
    const Case cases[] = {
        { 150, 150, inContent, back.get() },
        { 250, 250, inContent, front.get() }, // where both lie: the front one
        { 399, 399, inContent, front.get() },
        { 400, 400, inDesk, nullptr },        // the frame's right and bottom are outside
        { 600, 200, inDesk, nullptr },        // a hidden window is not found
        { 50, 50, inDesk, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ", " << c.v);
        WindowPtr port = reinterpret_cast<WindowPtr>(0x1);
        EXPECT_EQ(FindWindow(Point { c.v, c.h }, &port), c.part);
        EXPECT_EQ(TWindow::FromPort(port), c.window);
        if (!c.window)
            EXPECT_EQ(port, nullptr);
    }
}

TEST(Overlay, CoversEveryDisplayInGlobalCoordinatesAndClearsWithXor)
{
    vorltest::EnsureQtApplication();
    SetDisplayProvider([] {
        return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024), CLongRect_AC(-800, 0, 0, 600) };
    });
    DisposeOverlay();
    EXPECT_EQ(GetOverlayBounds(), CLongRect_AC(-800, 0, 1280, 1024));
    ShowOverlay(true);
    EXPECT_TRUE(IsOverlayShown());

    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(GetOverlayPort(), nullptr);
    const Rect across { 100, -50, 200, 50 }; // over both displays, global
    PenMode(patXor);
    FrameRect(&across);
    SetGWorld(savedPort, savedDevice);
    FlushAllWindows(); // the overlay is flushed with the windows

    QImage shown = GetOverlayImage();
    ASSERT_EQ(shown.size(), QSize(2080, 1024));
    const int x0 = 800; // global 0
    EXPECT_EQ(shown.pixel(x0 - 50, 100), qRgba(0, 0, 0, 255));
    EXPECT_EQ(shown.pixel(x0 + 49, 199), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(shown.pixel(x0, 150)), 0); // inside the frame: clear
    EXPECT_EQ(qAlpha(shown.pixel(x0 - 51, 100)), 0);

    SetGWorld(GetOverlayPort(), nullptr);
    FrameRect(&across); // the same frame again takes it away
    PenNormal();
    SetGWorld(savedPort, savedDevice);
    FlushOverlay();
    shown = GetOverlayImage();
    EXPECT_EQ(qAlpha(shown.pixel(x0 - 50, 100)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(x0 + 49, 199)), 0);

    ShowOverlay(false);
    EXPECT_FALSE(IsOverlayShown());
    DisposeOverlay();
    SetDisplayProvider(nullptr);
}

} // namespace
