/*
 * Arms a timer from a parameter dictionary and, when it fires, shows an alert and calls a relaunch
 * function. setupTimerAndFire checks the dictionary, has the clock text parsed, turns it into a
 * local date and creates fTimer, whose callback leads back into timerFireMethod. The relaunch
 * functions are shared by all objects and have to be set before the timer fires. A one-shot object
 * deletes itself after firing, so its creator must not use or delete it afterwards.
 */
#include "foundation/MyRebootObject.h"

#include "base/MacDates.h"
#include "framework/Alerts.h"
#include "framework/Timer.h"
#include "system/Log.h"

#include <QRegularExpression>

#include <algorithm>
#include <ctime>
#include <string>

const char* const cUserTimeStringKey = "userTimeStringKey";
const char* const cRepeatIntervalInSecondsKey = "repeatIntervalInSeconds";

namespace {

const char* const kClass = "MyRebootObject";

// The function-local static is built on first use, so it can be set during start-up whatever the
// order of static initialization.
std::function<bool()>& RelaunchFunction()
{
    static std::function<bool()> relaunch;
    return relaunch;
}

bool (*gApplicationRelaunch)() = nullptr;

void LogRule(char c)
{
    NSLog("%s", std::string(59, c).c_str());
}

// The local date `daysAhead` days after today at the time, or -1.
std::time_t LocalDateAt(std::time_t now, int daysAhead, int hour, int minute, int second)
{
    std::tm local {};
    if (!localtime_r(&now, &local))
        return -1;
    // mktime normalizes an overflowing day: January 31 plus 1 becomes January 32, which is
    // February 1.
    local.tm_mday += daysAhead;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime work out whether daylight saving applies on that date, so 9:00 stays 9:00 on
    // the clock across a change. Adding 86400 seconds would shift it by an hour.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

std::string DateText(std::time_t t)
{
    std::tm local {};
    char text[64] = "";
    if (localtime_r(&t, &local))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

} // namespace

bool ParseRelaunchTimeOfDay(const QString& text, int& hour, int& minute, int& second)
{
    // The anchors make the whole text match, apart from surrounding white space. The hour may have
    // one digit, but minutes and seconds need two, so "9:5" is refused.
    static const QRegularExpression form(QStringLiteral("\\A\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?(?:\\s*([AaPp])[Mm])?\\s*\\z"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    int h = match.captured(1).toInt();
    const int m = match.captured(2).toInt();
    const int s = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    const QString half = match.captured(4).toUpper();
    if (m > 59 || s > 59)
        return false;
    if (half.isEmpty()) {
        if (h > 23)
            return false;
    } else {
        if (h < 1 || h > 12)
            return false;
        // The remainder turns 12 into 0 before the half day is added: 12:30 AM gives 0:30, 12:30
        // PM gives 12:30 and 9:00 PM gives 21:00.
        h = h % 12 + (half == QLatin1String("P") ? 12 : 0);
    }
    // The results are written only after every check has passed, so a refused text leaves the
    // caller's values alone.
    hour = h;
    minute = m;
    second = s;
    return true;
}

MyRebootObject::~MyRebootObject()
{
    for (int i = 0; i < 2; ++i)
        LogRule('*');
    NSLog("Inside %s => %s...", kClass, "dealloc");
    for (int i = 0; i < 2; ++i)
        LogRule('*');
    fTimer.reset();
    fParam.reset();
}

void MyRebootObject::setfTimer(std::unique_ptr<NSTimer> timer)
{
    fTimer = std::move(timer);
}

void MyRebootObject::SetRelaunchFunction(std::function<bool()> relaunch)
{
    RelaunchFunction() = std::move(relaunch);
}

void MyRebootObject::SetApplicationRelaunch(bool (*relaunch)())
{
    gApplicationRelaunch = relaunch;
}

void MyRebootObject::setupTimerAndFire(const PlistValue& parameters)
{
    LogRule('*');
    NSLog("Inside %s => %s...param = %s", kClass, "setupTimerAndFire:",
          parameters.isNull() ? "(null)" : parameters.ToXml().constData());
    if (parameters.isNull() || !parameters.isDictionary()) {
        NSLog("Inside %s => %s...param CANNOT be %s", kClass, "setupTimerAndFire:", "nil");
        return;
    }
    const PlistValue& timeText = parameters.value(QString::fromLatin1(cUserTimeStringKey));
    if (!timeText.isString()) {
        NSLog("Inside %s => %s...Missing Object/Key in param...", kClass, "setupTimerAndFire:");
        return;
    }
    // A negative interval is raised to 0, which the timer creation below treats as one-shot.
    const std::int64_t interval
        = std::max<std::int64_t>(0, parameters.value(QString::fromLatin1(cRepeatIntervalInSecondsKey)).toInteger(0));

    int hour = 0, minute = 0, second = 0;
    if (!ParseRelaunchTimeOfDay(timeText.toString(), hour, minute, second)) {
        NSLog("Inside %s => %s...cannot read the time \"%s\": no relaunch is armed", kClass, "setupTimerAndFire:",
              qUtf8Printable(timeText.toString()));
        return;
    }
    const std::time_t now = CurrentWallTime();
    const std::time_t today = LocalDateAt(now, 0, hour, minute, second);
    // For 9:00, a call at 8:00 or at exactly 9:00:00 fires today at 9:00:05. The 5 seconds keep
    // the date ahead of now when both times are equal. A call at 9:00:01 fires tomorrow at
    // 9:00:00, without the extra seconds.
    std::time_t fireDate = today + 5;
    if (now > today)
        fireDate = LocalDateAt(now, 1, hour, minute, second);
    NSLog("currentDate = %s", DateText(now).c_str());
    NSLog("fireDate = %s", DateText(fireDate).c_str());
    NSLog("compare = %s", now > today ? "later than today's time" : "not later than today's time");
    NSLog("triggerDate = %s, interval = %lld", DateText(fireDate).c_str(), static_cast<long long>(interval));

    // The callback captures this object without owning it, so the timer must not outlive the
    // object; keeping it in fTimer ties the two together. A second call replaces the timer held
    // before.
    fTimer = std::make_unique<NSTimer>(fireDate, std::time_t(interval), interval != 0,
                                       [this](NSTimer* timer) { timerFireMethod(timer); });
    LogRule('*');
}

void MyRebootObject::timerFireMethod(NSTimer* timer)
{
    LogRule('-');
    NSLog("Inside %s => %s...", kClass, "timerFireMethod:");
    const char* const message = "Ready To Relaunch App...\rTest - NO recovery method...";
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel(message, "OK");
    else
        NSLog("alert not shown: %s", message);

    // A function from SetRelaunchFunction takes precedence over the application's own. The
    // returned bool is not looked at: if the process is still running, the cleanup below goes
    // ahead either way.
    if (RelaunchFunction())
        RelaunchFunction()();
    else if (gApplicationRelaunch)
        gApplicationRelaunch();
    else
        NSLog("Inside %s => %s...no relaunch given: nothing relaunched", kClass, "timerFireMethod:");

    // A null timer counts as one-shot, so a direct call with null also ends in deletion.
    if (timer && timer->repeats()) {
        NSLog("Inside %s => %s...Timer is still valid...", kClass, "timerFireMethod:");
        LogRule('-');
        return;
    }
    NSLog("Inside %s => %s...Timer is INVALID...", kClass, "timerFireMethod:");
    if (fTimer)
        fTimer->invalidate();
    fTimer.reset();
    // Requires an object made with new that nobody else owns. No member may be touched after this;
    // LogRule is a free function and uses none.
    delete this;
    LogRule('-');
}
