// Switching the progress indicator to another template frees the old window;
// events still queued for it must not reach the freed window.

#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Switches the shared progress indicator between window templates and checks that events left over
// from an earlier window do no harm. The view classes are registered before the first Start, and
// each later Start on the same object may bring a different template number. Both tests finish
// with Stop, then delete the global indicator and set it to null, so that no later test meets a
// dangling pointer.
TEST(ProgressSwitch, EventsQueuedForAFreedTemplateWindowAreHarmless)
{
    vorltest::EnsureQtApplication();
    RegisterMacAppClasses();
    TMyProgressIndicator& p = *getTMyProgressIndicator();
    p.Start(10, 9001, CStr255_AC("First"), 0);
    p.Start(10, 9003, CStr255_AC("Second"), 0);
    // By now the second Start has replaced the 9001 window, so anything still queued for it is
    // delivered here, through the Mac event call as well as Qt's own loop.
    EventRecord event;
    for (int i = 0; i < 5; ++i)
        GetNextEvent(everyEvent, &event);
    QCoreApplication::processEvents();
    p.Start(10, 9001, CStr255_AC("Third"), 0);
    for (int i = 0; i < 5; ++i)
        GetNextEvent(everyEvent, &event);
    QCoreApplication::processEvents();
    // The third template's window is the one shown.
    EXPECT_EQ(p.GetWindowID(), 9001);
    ASSERT_NE(p.GetProgressWindow(), nullptr);
    EXPECT_TRUE(p.IsVisible());
    p.Stop();
    delete gProgressIndicator;
    gProgressIndicator = nullptr;
}

#include "framework/Controls.h"
#include "framework/Window.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

TEST(ProgressSwitch, EscapePostedAfterStopIsTakenByTheEventPump)
{
    vorltest::EnsureQtApplication();
    RegisterMacAppClasses();
    TMyProgressIndicator& p = *getTMyProgressIndicator();
    p.Start(10, 9001, CStr255_AC("First"), 0);
    p.Start(10, 9003, CStr255_AC("Working"), 0);
    auto* stop = dynamic_cast<TButton*>(p.GetProgressWindow()->FindSubView(MakeOSType("stop")));
    ASSERT_NE(stop, nullptr);
    qobject_cast<QAbstractButton*>(stop->GetWidget())->click();
    QWidget* surface = p.GetProgressWindow()->GetSurface();
    // Posted and not sent, so the key is still waiting in Qt's queue when EventAvail looks for it.
    QCoreApplication::postEvent(surface, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b"));
    EventRecord event;
    EXPECT_TRUE(EventAvail(keyDownMask, &event));
    EXPECT_TRUE(p.Continue(1));
    p.Stop();
    delete gProgressIndicator;
    gProgressIndicator = nullptr;
}
