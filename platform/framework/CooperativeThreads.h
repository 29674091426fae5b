#pragma once
// Cooperative threads: work that goes on between the events of the
// interface thread, a step at a time. A thread's Run is one step of it: it
// does a little work and returns, which is its yield; the runner gives it
// its next step from the application's idle tick (every tick). Everything
// runs on the interface thread, so what a thread touches needs no lock.
//
// - CCooperativeThread_AC: the thread. It ends by calling End(); it is
//   asked to end with RequestShutdown().
// - CThreadRunner_AC: owns one thread, starts it when made and, when
//   deleted, asks it to shut down and gives it steps until it has ended.

#include "EventHandler.h"

class CCooperativeThread_AC {
public:
    CCooperativeThread_AC() = default;
    CCooperativeThread_AC(const CCooperativeThread_AC&) = delete;
    CCooperativeThread_AC& operator=(const CCooperativeThread_AC&) = delete;
    virtual ~CCooperativeThread_AC() = default;

    // One step of the thread, up to its next yield.
    virtual void Run() = 0;

    void RequestShutdown() { fShutdownRequested = true; }
    bool IsShutdownRequested() const { return fShutdownRequested; }
    bool HasEnded() const { return fEnded; }

protected:
    // The thread is done: it gets no further step.
    void End() { fEnded = true; }

private:
    bool fShutdownRequested { false };
    bool fEnded { false };
};

class CThreadRunner_AC : public TEventHandler {
public:
    // Takes `thread` and starts it: its first step comes with the next tick.
    explicit CThreadRunner_AC(CCooperativeThread_AC* thread);
    CThreadRunner_AC(const CThreadRunner_AC&) = delete;
    CThreadRunner_AC& operator=(const CThreadRunner_AC&) = delete;
    // Requests the thread's shutdown, steps it until it has ended, frees it.
    ~CThreadRunner_AC() override;

    bool IsRunning() const { return fThread && !fThread->HasEnded(); }
    // One step of the thread, while it has not ended.
    bool DoIdle(IdlePhase phase) override;

private:
    CCooperativeThread_AC* fThread { nullptr };
    bool fStepping { false };
};
