// The daily relaunch: which date a time text arms (injected wall clock), the
// alert and the relaunch when the timer fires (also inside a modal loop), and
// what the object does afterwards.

#include "foundation/MyRebootObject.h"
#include "base/MacDates.h"
#include "framework/QtAlertPresenter.h"
#include "framework/Timer.h"
#include "framework/Window.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace {

// Tests the object that asks for and then performs a relaunch at a given time of day. Time comes
// from fNow, which the fixture hands to SetWallClock through a lambda, so a test moves the clock
// by assigning fNow and then letting events run. The relaunch is replaced by a lambda that counts
// its calls, and a responder answers the alerts. TearDown takes these hooks out again, because
// they refer to the fixture and to locals of the test.
std::time_t LocalTime(int day, int hour, int minute, int second)
{
    std::tm local {};
    // tm_year counts from 1900 and tm_mon from 0, so the date is always in December 2026.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // With -1, mktime works out itself whether daylight saving time applies in the machine's time
    // zone.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Builds the dictionary that setupTimerAndFire reads. An interval of 0 gives a timer that fires
// once, a positive one a repeating timer.
PlistValue Parameters(const QString& time, std::int64_t interval)
{
    PlistValue parameters = PlistValue::Dictionary();
    parameters.insert(QString::fromLatin1(cUserTimeStringKey), PlistValue(time));
    parameters.insert(QString::fromLatin1(cRepeatIntervalInSecondsKey), PlistValue::Integer(interval));
    return parameters;
}

struct RebootTimerTest : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        fNow = LocalTime(11, 10, 0, 0);
        SetWallClock([this] { return fNow; });
    }
    void TearDown() override
    {
        SetWallClock(nullptr);
        MyRebootObject::SetRelaunchFunction(nullptr);
        SetAlertPresenter(nullptr);
    }
    std::time_t fNow { 0 };
};

// Now is 10:00:00 on the 11th. "10:30:15" is still to come, so it arms 10:30:20 the same day;
// "9:59:59 AM" passed one second ago and arms 9:59:59 on the 12th. "12:00 AM" is hour 0 and has
// passed as well, so it becomes midnight at the start of the 12th.
TEST_F(RebootTimerTest, TimeTextArmsTodayPlusFiveSecondsOrTomorrow)
{
    struct Case {
        const char* text;
        std::time_t expected; // -1: nothing armed
    };
    const Case cases[] = {
        { "09:00", LocalTime(12, 9, 0, 0) },       // passed today: tomorrow, without the 5 seconds
        { "11:00", LocalTime(11, 11, 0, 5) },      // later today: plus 5 seconds
        { "9:00", LocalTime(12, 9, 0, 0) },
        { "10:00", LocalTime(11, 10, 0, 5) },      // now is not later than the time
        { "21:30", LocalTime(11, 21, 30, 5) },
        { "9:00 PM", LocalTime(11, 21, 0, 5) },
        { "12:00 AM", LocalTime(12, 0, 0, 0) },
        { "12:15 pm", LocalTime(11, 12, 15, 5) },
        { "10:30:15", LocalTime(11, 10, 30, 20) },
        { "9:59:59 AM", LocalTime(12, 9, 59, 59) },
        { "", -1 },
        { "noon", -1 },
        { "9", -1 },
        { "24:00", -1 },
        { "13:00 PM", -1 },
        { "9:60", -1 },
        { "tomorrow 9:00", -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new object for each case, so that a timer armed by one text cannot be taken for the
        // result of the next.
        MyRebootObject object;
        object.setupTimerAndFire(Parameters(QString::fromUtf8(c.text), 0));
        if (c.expected < 0) {
            EXPECT_EQ(object.getfTimer(), nullptr);
            continue;
        }
        ASSERT_NE(object.getfTimer(), nullptr);
        EXPECT_EQ(object.getfTimer()->fireDate(), c.expected);
        EXPECT_FALSE(object.getfTimer()->repeats());
    }

    MyRebootObject object;
    object.setupTimerAndFire(PlistValue());
    EXPECT_EQ(object.getfTimer(), nullptr);
    PlistValue noTime = PlistValue::Dictionary();
    noTime.insert(QString::fromLatin1(cRepeatIntervalInSecondsKey), PlistValue::Integer(60));
    object.setupTimerAndFire(noTime);
    EXPECT_EQ(object.getfTimer(), nullptr);
    object.setupTimerAndFire(Parameters("11:00", -5)); // a negative interval counts as 0
    ASSERT_NE(object.getfTimer(), nullptr);
    EXPECT_FALSE(object.getfTimer()->repeats());
}

TEST_F(RebootTimerTest, FiringAsksThenRelaunchesAndAOneShotObjectReleasesItself)
{
    QtAlertPresenter presenter;
    SetAlertPresenter(&presenter);
    vorltest::AlertResponder responder;
    int relaunches = 0;
    MyRebootObject::SetRelaunchFunction([&relaunches] {
        ++relaunches;
        return true;
    });

    // Made with new and not deleted here, because a one-shot object deletes itself once it has
    // fired.
    auto* object = new MyRebootObject;
    auto parameters = std::make_shared<const PlistValue>(Parameters("10:00", 0));
    object->setfParam(parameters);
    object->setupTimerAndFire(*parameters);
    // After the reset below the test has no share of the dictionary left, so this pointer expires
    // when the object gives up its own.
    const std::weak_ptr<const PlistValue> held = parameters;
    parameters.reset();
    ASSERT_NE(object->getfTimer(), nullptr);

    QElapsedTimer waited;
    waited.start();
    // Real time passes while fNow stands at 10:00:00. The timer must follow the injected clock and
    // stay quiet.
    while (waited.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(relaunches, 0); // 10:00:05 has not come

    // Exactly the armed time, 10:00 plus five seconds. The loop then allows up to five real
    // seconds for the timer to notice.
    fNow = LocalTime(11, 10, 0, 5);
    waited.restart();
    while (relaunches == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(relaunches, 1);
    ASSERT_EQ(responder.Alerts().size(), 1u);
    EXPECT_TRUE(responder.Alerts()[0].text.startsWith("Ready To Relaunch App...")) << responder.Alerts()[0].text.toStdString();
    EXPECT_EQ(responder.Alerts()[0].pressed, 1);
    // The object deleted itself (and let its parameters go); the sanitizer
    // would report it if it had not, or if anything touched it afterwards.
    EXPECT_TRUE(held.expired());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(relaunches, 1);
}

TEST_F(RebootTimerTest, RepeatingTimerFiresInsideAModalLoopAndStaysArmed)
{
    QtAlertPresenter presenter;
    SetAlertPresenter(&presenter);
    vorltest::AlertResponder responder;
    auto window = std::make_unique<TWindow>(WindowKind::modal);
    window->SetFrame(CLongRect_AC(100, 100, 300, 200), false);
    int relaunches = 0;
    // Dismissing the window from the relaunch is what ends PoseModally below, so that call returns
    // "fire" only if the timer runs inside the modal loop.
    MyRebootObject::SetRelaunchFunction([&relaunches, &window] {
        ++relaunches;
        window->Dismiss(MakeOSType("fire"));
        return true;
    });

    // A repeating object does not delete itself after firing, so a local variable will do here.
    MyRebootObject object;
    object.setupTimerAndFire(Parameters("09:00", 3600));
    ASSERT_NE(object.getfTimer(), nullptr);
    EXPECT_TRUE(object.getfTimer()->repeats());
    const std::time_t first = LocalTime(12, 9, 0, 0);
    EXPECT_EQ(object.getfTimer()->fireDate(), first);

    fNow = first;
    EXPECT_EQ(window->PoseModally(), MakeOSType("fire")); // ended by the relaunch, from the modal loop
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(responder.Alerts().size(), 1u);
    ASSERT_NE(object.getfTimer(), nullptr);
    EXPECT_TRUE(object.getfTimer()->isValid());
    // The next date is counted from the armed one: 9:00 on the 12th plus 3600 seconds is 10:00
    // that day.
    EXPECT_EQ(object.getfTimer()->fireDate(), first + 3600);
}

} // namespace
