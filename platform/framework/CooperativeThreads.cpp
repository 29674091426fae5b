#include "CooperativeThreads.h"

namespace {
// A thread that never ends on a shutdown request would hold the runner's
// deletion for ever; it is given this many steps and then dropped.
constexpr int kMaxShutdownSteps = 1000;
} // namespace

CThreadRunner_AC::CThreadRunner_AC(CCooperativeThread_AC* thread)
    : TEventHandler(nullptr)
    , fThread(thread)
{
    SetIdleFreq(0);
}

CThreadRunner_AC::~CThreadRunner_AC()
{
    SetIdleFreq(kMaxIdleTime);
    if (!fThread)
        return;
    fThread->RequestShutdown();
    for (int step = 0; step < kMaxShutdownSteps && !fThread->HasEnded() && !fStepping; ++step)
        fThread->Run();
    delete fThread;
}

bool CThreadRunner_AC::DoIdle(IdlePhase)
{
    if (!IsRunning() || fStepping)
        return false;
    fStepping = true;
    fThread->Run();
    fStepping = false;
    if (fThread->HasEnded())
        SetIdleFreq(kMaxIdleTime);
    return true;
}
