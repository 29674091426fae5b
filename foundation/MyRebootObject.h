#pragma once
// The daily relaunch: at a set time of day the application shows "Ready To
// Relaunch App..." and relaunches itself, once or every so many seconds.
// The timer fires in modal loops too.
//
// The time of day is one of the clock forms "9:00", "09:00", "21:30" and
// "9:00 PM" (hours and minutes, optionally seconds, optionally AM or PM);
// any other text arms nothing and is logged.

#include "system/PlistValue.h"

#include <QString>

#include <functional>
#include <memory>

class NSTimer;

// Keys of the parameter dictionary.
extern const char* const cUserTimeStringKey;          // "userTimeStringKey": the time of day
extern const char* const cRepeatIntervalInSecondsKey; // "repeatIntervalInSeconds": 0 (or less) means once

class MyRebootObject {
public:
    MyRebootObject() = default;
    ~MyRebootObject(); // stops the timer, drops the parameters
    MyRebootObject(const MyRebootObject&) = delete;
    MyRebootObject& operator=(const MyRebootObject&) = delete;

    // Arms the timer: today at the time plus 5 seconds, or tomorrow at the
    // time when today's time has passed; repeating when the interval is not 0.
    void setupTimerAndFire(const PlistValue& parameters);
    // The timer's action: the alert (waits for the operator), then the
    // relaunch. Should the process go on, a one-shot object stops its timer
    // and deletes itself; a repeating one stays armed.
    void timerFireMethod(NSTimer* timer);

    NSTimer* getfTimer() const { return fTimer.get(); }
    void setfTimer(std::unique_ptr<NSTimer> timer);
    std::shared_ptr<const PlistValue> getfParam() const { return fParam; }
    void setfParam(std::shared_ptr<const PlistValue> param) { fParam = std::move(param); }

    // The relaunch step (the application's relaunch unless replaced; null
    // restores it).
    static void SetRelaunchFunction(std::function<bool()> relaunch);
    // The application's relaunch (relaunchApp), which the application's layer
    // gives at start-up. Without it the timer relaunches nothing and logs so.
    static void SetApplicationRelaunch(bool (*relaunch)());

private:
    std::shared_ptr<const PlistValue> fParam;
    std::unique_ptr<NSTimer> fTimer;
};

// The clock forms above: true with the hour (0-23), minute and second.
bool ParseRelaunchTimeOfDay(const QString& text, int& hour, int& minute, int& second);
