// Synchronous loops: while EventAvail/GetNextEvent/WaitNextEvent pump, the
// application runs nothing of its own; keys and clicks are queued; script
// commands wait for the event loop or WaitNextEvent's high-level mask.

#include "framework/Application.h"
#include "framework/Command.h"
#include "framework/EventPump.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

int gRuns = 0;
std::vector<long> gScripts;

class CountingCommand : public TCommand {
public:
    CountingCommand() : TCommand(1, gApplication, false, false, nullptr) { }
    void DoIt() override { ++gRuns; }
};

class ScriptApp : public TApplication {
public:
    void DoScriptCommand(long command, TAppleEvent*, TAppleEvent*) override { gScripts.push_back(command); }
};

class PumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        app = std::make_unique<ScriptApp>();
        app->Start();
        window = std::make_unique<QWidget>();
        window->show();
        gRuns = 0;
        gScripts.clear();
    }

    std::unique_ptr<ScriptApp> app;
    std::unique_ptr<QWidget> window;
};

TEST_F(PumpTest, PostedCommandsWaitWhileASynchronousLoopPumps)
{
    app->PostCommand(new CountingCommand);
    EventRecord event;
    EXPECT_FALSE(EventAvail(everyEvent, &event));
    EXPECT_FALSE(GetNextEvent(everyEvent, &event));
    EXPECT_EQ(gRuns, 0);
    QCoreApplication::processEvents(); // back in the event loop
    app->RunPostedCommands();
    EXPECT_EQ(gRuns, 1);
}

TEST_F(PumpTest, KeysAndClicksAreQueuedInOrder)
{
    QCoreApplication::postEvent(window.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
    QCoreApplication::postEvent(window.get(), new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(15, 16),
                                                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    EventRecord event;
    ASSERT_TRUE(EventAvail(mDownMask, &event));
    EXPECT_EQ(event.what, mouseDown);
    EXPECT_EQ(event.where.h, 15);
    EXPECT_TRUE(StillDown());
    ASSERT_TRUE(GetNextEvent(keyDownMask, &event));
    EXPECT_EQ(event.message & charCodeMask, UInt32('b'));
    QCoreApplication::postEvent(window.get(), new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 6), QPointF(15, 16),
                                                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    EXPECT_FALSE(StillDown()); // the button went up
    FlushEvents(everyEvent, 0);
    EXPECT_FALSE(EventAvail(everyEvent, nullptr));
}

// The event loop hands a press to a view, whose tracking loop takes in the
// release and returns without taking the events it queued: the operator's
// next press is held down and must read as held down (a drag out of the
// tool palette, an object dragged on the page).
TEST_F(PumpTest, ANewPressIsNotEndedByTheReleaseOfAnEarlierClick)
{
    const auto press = [&] {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 6), QPointF(15, 16), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event); // from the event loop, not a pump
    };
    press();
    EXPECT_TRUE(StillDown());
    QCoreApplication::postEvent(window.get(), new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 6), QPointF(15, 16),
                                                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    EXPECT_FALSE(StillDown()); // the first click is over; its release stays queued

    press();
    EXPECT_TRUE(StillDown()) << "the second press reads as released at once";
    EXPECT_TRUE(Button());
    QCoreApplication::postEvent(window.get(), new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 6), QPointF(15, 16),
                                                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    EXPECT_FALSE(StillDown());
    FlushEvents(everyEvent, 0);
}

TEST_F(PumpTest, ScriptCommandsWaitForTheHighLevelMask)
{
    struct Receiver : QObject {
        bool event(QEvent* e) override
        {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            gApplication->ReceiveScriptCommand(2000, nullptr, nullptr);
            return true;
        }
    } receiver;
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    EventRecord event;
    EXPECT_FALSE(WaitNextEvent(keyDownMask, &event, 0, nullptr)); // arrives, is queued
    EXPECT_TRUE(gScripts.empty());
    EXPECT_TRUE(WaitNextEvent(highLevelEventMask, &event, 0, nullptr));
    EXPECT_EQ(event.what, kHighLevelEvent);
    EXPECT_EQ(gScripts, std::vector<long>({ 2000 }));
    // From the event loop it runs at once.
    app->ReceiveScriptCommand(2001, nullptr, nullptr);
    EXPECT_EQ(gScripts.back(), 2001);
}

} // namespace
