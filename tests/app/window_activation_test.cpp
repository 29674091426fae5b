// What the application does when the window system activates its windows:
// the main control window draws itself afresh when it comes to the front,
// and the window 'noto' goes behind every other window whenever a window of
// the application is activated (while 'meda' comes to the front).

#include "app/MainWindow.h"
#include "app/Vorl2000Application.h"
#include "imaging/CacheFiles.h"

#include "framework/Events.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"

#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class WindowActivation : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp->fMainWindow, nullptr);
    }
    void TearDown() override
    {
        for (TWindow* window : fExtraWindows)
            delete window;
        vorltest::StopApplication(fApp);
        deleteCacheFileHandler();
    }

    TWindow* OpenWindow(const char (&id)[5], long left)
    {
        auto* window = new TWindow;
        window->SetIdentifier(MakeOSType(id));
        window->SetFrame(CLongRect_AC(left, 10, left + 150, 160), false);
        window->Open();
        fExtraWindows.push_back(window);
        return window;
    }

    // The window system's activation (or deactivation) of a window's surface.
    static void SendActivation(TWindow* window, bool active)
    {
        QEvent event(active ? QEvent::WindowActivate : QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(window->GetSurface(), &event);
    }

    // The application's answer to an activate event.
    void ActivateEventReachesTheApplication()
    {
        EventRecord record;
        record.what = activateEvt;
        record.modifiers = activeFlag;
        TToolboxEvent event(record);
        fApp->HandleActivateEvent(&event);
    }

    // The identifiers of the shown, non-floating windows, front to back.
    static std::vector<IDType> ShownOrder()
    {
        std::vector<IDType> order;
        for (TWindow* window : GetWindowList())
            if (window->IsShown() && !window->IsFloating())
                order.push_back(window->GetIdentifier());
        return order;
    }

    std::unique_ptr<TVorl2000Application> fApp;
    std::vector<TWindow*> fExtraWindows;
};

TEST_F(WindowActivation, MainWindowIsDrawnAfreshWhenActivatedOnly)
{
    TWindow* main = fApp->fMainWindow;
    TWindow* other = OpenWindow("othr", 300);
    main->UpdateWindow();
    ASSERT_FALSE(main->HasInvalidArea());

    // Leaving the front changes nothing.
    SendActivation(main, false);
    EXPECT_FALSE(main->HasInvalidArea());

    // Coming back: focused (its port is the current one) and all of it to
    // be drawn again.
    SetPort(other->GetMacWindow());
    SendActivation(main, true);
    EXPECT_TRUE(main->HasInvalidArea());
    GrafPtr port = nullptr;
    GetPort(&port);
    EXPECT_EQ(port, main->GetMacWindow());
    main->UpdateWindow();
    EXPECT_FALSE(main->HasInvalidArea());
}

TEST_F(WindowActivation, NoteWindowGoesBehindTheOthersAndMediaComesToTheFront)
{
    TWindow* note = OpenWindow("noto", 300);
    TWindow* other = OpenWindow("othr", 500);
    note->Select();
    ASSERT_EQ(ShownOrder().front(), MakeOSType("noto"));

    ActivateEventReachesTheApplication();
    std::vector<IDType> order = ShownOrder();
    EXPECT_EQ(order.back(), MakeOSType("noto"));
    EXPECT_EQ(order.front(), MakeOSType("othr"));
    // Only the list order moves: the note window stays shown.
    EXPECT_TRUE(note->IsShown());

    // With 'meda' open as well, 'meda' ends in front and 'noto' behind.
    TWindow* media = OpenWindow("meda", 700);
    note->Select();
    other->Select();
    ActivateEventReachesTheApplication();
    order = ShownOrder();
    EXPECT_EQ(order.front(), MakeOSType("meda"));
    EXPECT_EQ(order.back(), MakeOSType("noto"));
    EXPECT_TRUE(media->IsShown());
}

} // namespace
