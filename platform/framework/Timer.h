#pragma once
// NSTimer: a timer of the interface thread that fires at a wall-clock date
// (CurrentWallTime, so an injected clock drives it) and, when it repeats,
// every `interval` seconds after that. It fires in every event loop of the
// interface thread: the main loop, modal loops (PoseModally, alerts, file
// dialogs) and the pumps of the synchronous loops, as a Mac timer in the run
// loop's common modes does. The date is looked at least once a second, so a
// clock that was set or a machine that slept fires at once; a repeating
// timer then fires once for the dates it missed and goes on from the next
// date after now.

#include <ctime>
#include <functional>
#include <memory>

class NSTimer {
public:
    // Runs when the timer fires; it may invalidate or delete the timer.
    using Action = std::function<void(NSTimer*)>;

    // Armed at once. A repeating timer needs an interval of at least one
    // second (a shorter one makes it fire once). Without the Qt application
    // object the timer fires only through fire().
    NSTimer(std::time_t fireDate, std::time_t interval, bool repeats, Action action);
    ~NSTimer();
    NSTimer(const NSTimer&) = delete;
    NSTimer& operator=(const NSTimer&) = delete;

    // Fires now. A timer that does not repeat is invalid afterwards; a
    // repeating one keeps its schedule.
    void fire();
    // Stops the timer for good.
    void invalidate();
    bool isValid() const { return fValid; }
    std::time_t fireDate() const { return fFireDate; }
    std::time_t timeInterval() const { return fInterval; }
    bool repeats() const { return fRepeats; }

private:
    struct Poll;
    void Schedule();
    void Check();

    std::time_t fFireDate;
    std::time_t fInterval;
    bool fRepeats;
    bool fValid { true };
    Action fAction;
    std::unique_ptr<Poll> fPoll;
    std::shared_ptr<bool> fAlive;
};
