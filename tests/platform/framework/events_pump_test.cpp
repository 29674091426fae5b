// Synchronous loops: while EventAvail/GetNextEvent/WaitNextEvent pump, the
// application runs nothing of its own; keys and clicks are queued; script
// commands wait for the event loop or WaitNextEvent's high-level mask.

#include "framework/Application.h"
#include "framework/Command.h"
#include "framework/EventPump.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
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

// The event loop running until it waits (as between the operator's inputs).
void RunEventLoopUntilItWaits()
{
    QEventLoop loop;
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
}

void PostClick(QWidget* widget, bool press, bool release)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    if (press)
        QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
    if (release)
        QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
}

// A click or a key made while the station is busy in a loop that takes no
// input (a wait of the camera, a look at the mouse, a check for a cancel
// key) reaches its widget once the event loop runs again, in the order
// made; what a loop took or flushed does not.
TEST_F(PumpTest, InputNoLoopTookReachesItsWidgetAfterwardsInOrder)
{
    auto* layout = new QVBoxLayout(window.get());
    auto* button = new QPushButton("End", window.get());
    auto* field = new QLineEdit(window.get());
    layout->addWidget(button);
    layout->addWidget(field);
    window->show();
    RunEventLoopUntilItWaits();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    struct Row {
        const char* what;
        std::function<void()> busy; // the loop, with the click made during it
        int clicks;
    };
    const Row rows[] = {
        { "a wait", [&] { PostClick(button, true, true); Delay(1, nullptr); }, 1 },
        { "a look at the mouse", [&] { PostClick(button, true, true); Point p; GetMouse(&p); }, 1 },
        { "a check for a cancel key", [&] { PostClick(button, true, true); EventAvail(keyDownMask, nullptr); }, 1 },
        { "a loop that takes the click",
          [&] {
              PostClick(button, true, true);
              EventRecord event;
              ASSERT_TRUE(GetNextEvent(mDownMask, &event));
              ASSERT_TRUE(GetNextEvent(mUpMask, &event));
          },
          0 },
        { "a loop that flushes the clicks", [&] { PostClick(button, true, true); FlushEvents(everyEvent, 0); }, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        clicks = 0;
        row.busy();
        EXPECT_EQ(clicks, 0) << "not during the loop";
        RunEventLoopUntilItWaits();
        EXPECT_EQ(clicks, row.clicks);
        EXPECT_FALSE(EventAvail(everyEvent, nullptr)) << "nothing stays queued";
    }

    // Keys: the first typed during a wait, the second after it.
    field->setFocus();
    RunEventLoopUntilItWaits();
    QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    Delay(1, nullptr);
    QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
    RunEventLoopUntilItWaits();
    EXPECT_EQ(field->text().toStdString(), "ab");
}

// A press the event loop delivered to a button, whose release came while a
// loop pumped: the release still reaches the button, which is not left
// held down.
TEST_F(PumpTest, AReleaseMadeDuringALoopEndsThePressOfTheWidget)
{
    auto* button = new QPushButton("Slide", window.get());
    button->resize(80, 30);
    window->show();
    RunEventLoopUntilItWaits();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    PostClick(button, true, false);
    RunEventLoopUntilItWaits();
    EXPECT_TRUE(button->isDown());
    PostClick(button, false, true);
    Delay(1, nullptr);
    RunEventLoopUntilItWaits();
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(clicks, 1);
}

// A slider dragged while the station looks at the mouse in its idle time
// follows the drag and lets go at the release.
TEST_F(PumpTest, ASliderDraggedDuringALoopFollowsTheMouse)
{
    auto* slider = new QSlider(Qt::Horizontal, window.get());
    slider->setRange(0, 100);
    slider->setValue(50);
    slider->resize(200, 24);
    window->show();
    RunEventLoopUntilItWaits();
    const auto post = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
        const QPointF at(x, 12);
        QCoreApplication::postEvent(slider, new QMouseEvent(type, at, slider->mapToGlobal(at), Qt::LeftButton,
                                                            buttons, Qt::NoModifier));
    };
    post(QEvent::MouseButtonPress, slider->width() / 2.0, Qt::LeftButton);
    RunEventLoopUntilItWaits();
    ASSERT_TRUE(slider->isSliderDown());
    for (double x : { 80.0, 40.0, 1.0 })
        post(QEvent::MouseMove, x, Qt::LeftButton);
    Point where;
    GetMouse(&where);
    post(QEvent::MouseButtonRelease, 1, Qt::NoButton);
    Delay(1, nullptr);
    RunEventLoopUntilItWaits();
    EXPECT_FALSE(slider->isSliderDown());
    EXPECT_LT(slider->value(), 10) << "the slider took the last move of the drag";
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
