#pragma once
// Long work cut into steps. A task's level says which step comes next; each
// RunTask pass runs the filter step (pause, resume, abort requests) and then
// the step of the level:
//
//   -1 created -> 0;  0 TaskInitialize -> 1;  1 TaskStart -> 2;
//    2 TaskLoop (stays 2 until a subclass moves on);  3-6 nothing;
//    7 TaskComplete -> 12, complete;  8 PauseTask (stays 8);
//    9 ResumeTask -> the level before the pause;  10 AbortTask -> 7, complete;
//   11 error (a non-zero error parks the task here; nothing runs);  12 done.
//
// An unthreaded task repeats passes until it is complete or parked at 11; a
// threaded one runs one pass per call and runs nothing while not enabled.
// The runner drives threaded tasks from the idle tick on the main thread,
// one pass per idle pass. Nothing here locks: tasks belong to the main
// thread.

#include "base/MacTypes.h"
#include "framework/EventHandler.h"

class TProgressView2;

class taskClass {
public:
    taskClass() = default;
    taskClass(const taskClass&) = delete;
    taskClass& operator=(const taskClass&) = delete;
    virtual ~taskClass(); // marks the task complete

    virtual void RunTask();
    virtual void TaskInitialize();
    virtual void TaskFilterProcess();
    virtual void TaskStart();
    virtual void TaskLoop();
    virtual void TaskComplete();
    virtual void AbortTask();
    virtual void PauseTask();
    virtual void ResumeTask();

    // The setters answer the value read back; the flags store true only
    // for the value 1.
    bool GetTaskIsThreaded() const { return fTaskIsThreaded; }
    bool SetTaskIsThreaded(Boolean value);
    bool GetTaskIsEnabled() const { return fTaskIsEnabled; }
    bool SetTaskIsEnabled(Boolean value);
    bool GetTaskIsComplete() const { return fTaskIsComplete; }
    bool SetTaskIsComplete(Boolean value);
    SInt16 GetTaskLevel() const { return fTaskLevel; }
    SInt16 SetTaskLevel(SInt16 level);
    SInt16 GetTaskError() const { return fTaskError; }
    SInt16 SetTaskError(SInt16 error);
    SInt16 GetResumeTaskLevel() const { return fResumeTaskLevel; }
    SInt16 SetResumeTaskLevel(SInt16 level);

protected:
    bool fTaskIsEnabled { false };
    bool fTaskIsThreaded { false };
    bool fTaskIsComplete { false };
    SInt16 fTaskLevel { -1 };
    SInt16 fResumeTaskLevel { -1 };
    SInt16 fTaskError { 0 };
};

// A task that reports to a progress view: status texts ('txt2'), a counter
// ('txt1', at most once per 61 ticks), the chasing arrows, pause and resume
// from the view's pause button, and abort.
class dummyTaskClass : public taskClass {
public:
    dummyTaskClass() = default;

    // Pause request of the progress view: pause, or resume when paused.
    // Otherwise the abort flag moves the task to 10.
    void TaskFilterProcess() override;
    void TaskInitialize() override;
    void TaskStart() override;
    void TaskLoop() override;
    void TaskComplete() override;
    void AbortTask() override;
    void PauseTask() override;
    void ResumeTask() override;

    void SetProgressView(TProgressView2* view) { fProgressView = view; }
    TProgressView2* GetProgressView() const { return fProgressView; }
    bool GetAbortRequested() const { return fAbortRequested; }
    void SetAbortRequested(bool state) { fAbortRequested = state; }
    UInt32 GetLoopCount() const { return fLoopCount; }

protected:
    void SetStatusText(const char* utf8);

    UInt32 fLastTick { 0 };
    TProgressView2* fProgressView { nullptr };
    UInt32 fLoopCount { 0 };
    bool fAbortRequested { false };
};

// The image-resizing task. It has no resizing step of its own: its steps are
// those of dummyTaskClass.
class TResizeTaskClass : public dummyTaskClass {
public:
    TResizeTaskClass() = default;

    void TaskInitialize() override;
    void TaskStart() override;
    void TaskLoop() override;
    void TaskComplete() override;
    void AbortTask() override;
};

// Runs a threaded task on the main thread: one RunTask per idle pass of the
// application's tick. The task is not owned.
class TTaskRunner : public TEventHandler {
public:
    explicit TTaskRunner(taskClass* task = nullptr);
    TTaskRunner(const TTaskRunner&) = delete;
    TTaskRunner& operator=(const TTaskRunner&) = delete;

    void SetTask(taskClass* task) { fTask = task; }
    taskClass* GetTask() const { return fTask; }
    bool DoIdle(IdlePhase phase) override;

private:
    taskClass* fTask { nullptr };
};
