// Fading a window out, and making a window's port the current port.

#include "foundation/Kwelta_Base.h"
#include "foundation/PortHelpers.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

bool Exists(const TWindow* window)
{
    for (TWindow* w : GetWindowList())
        if (w == window)
            return true;
    return false;
}

TWindow* OpenWindow()
{
    auto* window = new TWindow(WindowKind::floating);
    window->SetFrame(CLongRect_AC(10, 10, 110, 60), false);
    window->Open();
    return window;
}

// Runs the event loop until `done` or `ms` milliseconds have passed.
void RunUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace

TEST(WindowFade, AFullFadeStepsTheAlphaDownByATenthThenCloses)
{
    vorltest::EnsureQtApplication();
    TWindow* window = OpenWindow();
    std::vector<double> seen; // the alpha at the start of each step
    // A long end date: the alpha reaches 0 first even when ticks come late.
    fadeAway(window, 3.0, [&seen](TWindow* w) {
        seen.push_back(w->GetAlpha());
        return false;
    });
    QElapsedTimer clock;
    clock.start();
    RunUntil([window] { return !Exists(window); }, 5000);
    EXPECT_FALSE(Exists(window)) << "closed and freed";
    ASSERT_EQ(seen.size(), 10u) << "ten steps of 0.05 s";
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], 1.0 - 0.1 * double(i), 1e-9) << i;
    EXPECT_GE(clock.elapsed(), 450);
}

TEST(WindowFade, AShortDurationClosesAtItsEndDate)
{
    vorltest::EnsureQtApplication();
    TWindow* window = OpenWindow();
    int steps = 0;
    double lastAlpha = 1.0;
    fadeAway(window, 0.2, [&](TWindow* w) {
        ++steps;
        lastAlpha = w->GetAlpha();
        return false;
    });
    QElapsedTimer clock;
    clock.start();
    RunUntil([window] { return !Exists(window); }, 3000);
    EXPECT_FALSE(Exists(window));
    // Closed at the first tick after its end date (timer ticks may come late
    // on a loaded machine, so count time, not ticks), long before alpha 0.
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_GE(steps, 1);
    EXPECT_LT(steps, 10) << "closed before the alpha reached 0";
    EXPECT_GT(lastAlpha, 0.1);
}

TEST(WindowFade, ADelegateCancelsAndLeavesTheWindowAtItsAlpha)
{
    vorltest::EnsureQtApplication();
    TWindow* window = OpenWindow();
    int steps = 0;
    fadeAway(window, 1.0, [&steps](TWindow*) { return ++steps == 3; });
    RunUntil([&steps] { return steps >= 3; }, 3000);
    RunUntil([] { return false; }, 150); // a cancelled fade takes no more steps
    EXPECT_EQ(steps, 3);
    ASSERT_TRUE(Exists(window));
    EXPECT_NEAR(window->GetAlpha(), 0.8, 1e-9);
    delete window;
}

TEST(WindowFade, NoDurationDoesNothing)
{
    vorltest::EnsureQtApplication();
    TWindow* window = OpenWindow();
    fadeAway(window, 0.0);
    fadeAway(window, -1.0);
    RunUntil([] { return false; }, 120);
    ASSERT_TRUE(Exists(window));
    EXPECT_EQ(window->GetAlpha(), 1.0);
    delete window;
}

TEST(WindowPort, MySetWindowPortMakesTheBackingPortCurrent)
{
    TWindow window;
    window.SetFrame(CLongRect_AC(0, 0, 40, 30), false);
    GrafPtr before = GetQDGlobalsThePort();
    mySetWindowPort(window.GetMacWindow());
    EXPECT_EQ(GetQDGlobalsThePort(), window.GetMacWindow());
    EXPECT_NE(GetQDGlobalsThePort(), before);
    mySetWindowPort(nullptr);
    EXPECT_EQ(GetQDGlobalsThePort(), window.GetMacWindow()) << "null is ignored";
}
