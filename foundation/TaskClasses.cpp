/*
 * Runs a task as a small state machine: RunTask looks at the level, calls one step, and the step
 * sets the level for the next pass. Subclasses override steps and call the base version, which
 * makes the level change. The view's pause request and the task's abort flag are picked up by the
 * filter at the start of a pass, so a running step is not interrupted. TTaskRunner feeds passes
 * from the idle tick.
 */
#include "foundation/TaskClasses.h"

#include "foundation/ProgressIndicator.h"

#include "base/Ticks.h"
#include "system/SysBeep.h"

#include <string>

namespace {

enum : SInt16 {
    kLevelCreated = -1,
    kLevelInitialize = 0,
    kLevelStart = 1,
    kLevelLoop = 2,
    kLevelComplete = 7,
    kLevelPause = 8,
    kLevelResume = 9,
    kLevelAbort = 10,
    kLevelError = 11,
    kLevelDone = 12,
};

// The counter moves at most once per this many ticks (about a second).
constexpr UInt32 kLoopUpdateTicks = 61;

} // namespace

// ---- taskClass -------------------------------------------------------------------------

taskClass::~taskClass()
{
    fTaskIsComplete = true;
}

void taskClass::RunTask()
{
    for (;;) {
        // A disabled threaded task returns before the filter, so pause and abort requests wait
        // until it is enabled.
        if (fTaskIsThreaded && !fTaskIsEnabled)
            return;
        if (fTaskIsComplete)
            return;
        // The filter runs before the switch, so a level it changes takes effect in this same pass.
        TaskFilterProcess();
        switch (fTaskLevel) {
        case kLevelCreated:
            fTaskLevel = kLevelInitialize;
            break;
        case kLevelInitialize:
            TaskInitialize();
            break;
        case kLevelStart:
            TaskStart();
            break;
        case kLevelLoop:
            TaskLoop();
            break;
        case kLevelComplete:
            TaskComplete();
            break;
        case kLevelPause:
            PauseTask();
            break;
        case kLevelResume:
            ResumeTask();
            break;
        case kLevelAbort:
            AbortTask();
            break;
        default: // 3 to 6, 11 and 12: no step
            break;
        }
        // An error overrides whatever level the step has set. Since fTaskError is not cleared
        // here, restarting a parked task takes SetTaskError(0) as well as a new level; with the
        // level alone, one step runs and the task parks again.
        if (fTaskError != 0)
            fTaskLevel = kLevelError;
        // A task parked by an error runs nothing more: looping on it would
        // never end.
        if (fTaskLevel == kLevelError)
            return;
        if (fTaskIsThreaded)
            return;
    }
}

void taskClass::TaskInitialize()
{
    fTaskLevel = kLevelStart;
}

void taskClass::TaskFilterProcess()
{
}

void taskClass::TaskStart()
{
    fTaskLevel = kLevelLoop;
}

// The level is left at 2, so this step repeats until an override, the filter or SetTaskLevel moves
// on.
void taskClass::TaskLoop()
{
}

void taskClass::TaskComplete()
{
    fTaskLevel = kLevelDone;
    fTaskIsEnabled = false;
    fTaskIsComplete = true;
}

void taskClass::AbortTask()
{
    // TaskComplete does not follow, despite level 7: the complete flag makes the next RunTask
    // return first.
    fTaskLevel = kLevelComplete;
    fTaskIsEnabled = false;
    fTaskIsComplete = true;
}

void taskClass::PauseTask()
{
    fTaskLevel = kLevelPause;
}

void taskClass::ResumeTask()
{
    // The filter of dummyTaskClass saves this level when it pauses. A task sent to level 9 without
    // a saved level goes back to -1 and starts over.
    fTaskLevel = fResumeTaskLevel;
}

bool taskClass::SetTaskIsThreaded(Boolean value)
{
    // Other non-zero values count as false: 2 clears the flag.
    fTaskIsThreaded = value == 1;
    return fTaskIsThreaded;
}

bool taskClass::SetTaskIsEnabled(Boolean value)
{
    fTaskIsEnabled = value == 1;
    return fTaskIsEnabled;
}

bool taskClass::SetTaskIsComplete(Boolean value)
{
    fTaskIsComplete = value == 1;
    return fTaskIsComplete;
}

SInt16 taskClass::SetTaskLevel(SInt16 level)
{
    fTaskLevel = level;
    return fTaskLevel;
}

SInt16 taskClass::SetTaskError(SInt16 error)
{
    fTaskError = error;
    return fTaskError;
}

SInt16 taskClass::SetResumeTaskLevel(SInt16 level)
{
    fResumeTaskLevel = level;
    return fResumeTaskLevel;
}

// ---- dummyTaskClass ---------------------------------------------------------------------

void dummyTaskClass::SetStatusText(const char* utf8)
{
    if (fProgressView)
        fProgressView->SetText(MakeOSType("txt2"), CStr255_AC::FromUtf8(utf8), true);
}

void dummyTaskClass::TaskFilterProcess()
{
    if (fProgressView && fProgressView->fPauseRequested) {
        if (fTaskLevel == kLevelPause) {
            fTaskLevel = kLevelResume;
        } else {
            // A pause during the loop saves 2 and sets 8, so PauseTask runs in this pass. The next
            // request turns 8 into 9, ResumeTask restores 2, and the loop goes on one pass later.
            fResumeTaskLevel = fTaskLevel;
            fTaskLevel = kLevelPause;
        }
        // Left set, the request would switch between pause and resume on every pass.
        fProgressView->fPauseRequested = false;
    } else if (fAbortRequested) {
        // A pause request in the same pass goes first; the abort flag stays set and acts on the
        // next pass.
        fTaskLevel = kLevelAbort;
    }
}

void dummyTaskClass::TaskInitialize()
{
    taskClass::TaskInitialize();
    // Starting the clock here delays the first count by a full interval.
    fLastTick = TickCount();
    if (fProgressView)
        fProgressView->Start(-1);
}

void dummyTaskClass::TaskStart()
{
    SetStatusText("Starting up task…");
    taskClass::TaskStart();
}

void dummyTaskClass::TaskLoop()
{
    const UInt32 now = TickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x2D is 61
    // ticks.
    if (now - fLastTick >= kLoopUpdateTicks) {
        fLastTick = now;
        ++fLoopCount;
        if (fProgressView)
            fProgressView->SetText(MakeOSType("txt1"), CStr255_AC(std::to_string(fLoopCount).c_str()), true);
    }
    taskClass::TaskLoop();
}

void dummyTaskClass::TaskComplete()
{
    SysBeep(1);
    SysBeep(1);
    SetStatusText("Task Completed 100%…");
    if (fProgressView)
        fProgressView->Stop();
    taskClass::TaskComplete();
}

void dummyTaskClass::AbortTask()
{
    SysBeep(1);
    SetStatusText("Aborting… Please Wait…");
    if (fProgressView)
        fProgressView->Stop();
    taskClass::AbortTask();
}

void dummyTaskClass::PauseTask()
{
    // The level stays at 8, so this step repeats on each pass while the task is paused.
    SetStatusText("Pausing…");
    if (fProgressView)
        fProgressView->Pause();
    taskClass::PauseTask();
}

void dummyTaskClass::ResumeTask()
{
    SetStatusText("Resuming…");
    if (fProgressView)
        fProgressView->Continue();
    taskClass::ResumeTask();
}

// ---- TResizeTaskClass --------------------------------------------------------------------

void TResizeTaskClass::TaskInitialize()
{
    // The steps here forward to dummyTaskClass; an override that adds work must keep the call, or
    // the level no longer advances.
    dummyTaskClass::TaskInitialize();
}

void TResizeTaskClass::TaskStart()
{
    dummyTaskClass::TaskStart();
}

void TResizeTaskClass::TaskLoop()
{
    dummyTaskClass::TaskLoop();
}

void TResizeTaskClass::TaskComplete()
{
    dummyTaskClass::TaskComplete();
}

void TResizeTaskClass::AbortTask()
{
    dummyTaskClass::AbortTask();
}

// ---- TTaskRunner ---------------------------------------------------------------------------

TTaskRunner::TTaskRunner(taskClass* task)
    : fTask(task)
{
    SetIdleFreq(0); // every pass of the tick
}

bool TTaskRunner::DoIdle(IdlePhase phase)
{
    // The runner does not own the task, so call SetTask(nullptr) before deleting it.
    if (phase != idleContinue || !fTask || fTask->GetTaskIsComplete())
        return false;
    // The task should be threaded: an unthreaded one would keep the main thread in this call until
    // it completes or parks.
    fTask->RunTask();
    return true;
}
