// Closing the main window from its title bar ends the application's run and
// frees the window once.

#include "app/EmptyMainWindow.h"
#include "framework/Application.h"
#include "support/TestEnvironment.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <gtest/gtest.h>

TEST(EmptyMainWindow, ClosingItFromTheTitleBarEndsTheRun)
{
    vorltest::EnsureQtApplication();
    TApplication application;
    application.Start();
    auto* window = new TEmptyMainWindow;
    window->SetFrame(CLongRect_AC(10, 10, 330, 250), false);
    window->SetNextHandler(&application);
    window->Open();

    bool timedOut = false;
    QTimer::singleShot(50, [window] { window->GetSurface()->close(); });
    QTimer::singleShot(10000, [&] {
        timedOut = true;
        application.Quit(1);
    });
    EXPECT_EQ(application.Run(), 0);
    EXPECT_FALSE(timedOut);
    const std::vector<TWindow*> windows = GetWindowList();
    EXPECT_EQ(std::find(windows.begin(), windows.end(), window), windows.end()); // freed by its Close
}
