/*
 * Runs queued work one item at a time on a single thread, with idle work in between. Callers add
 * to the queue under the mutex and wake the loop; a blocking call then waits on a future for its
 * result. Finishing closes the queue to new work, and the loop leaves only once the queue is
 * empty, so whatever was accepted still runs.
 */
#include "DeviceThread.h"

#include <future>
#include <pthread.h>

namespace {

thread_local bool tOnDeviceThread = false;

// Consecutive calls (a download in parts) follow each other closely: after a
// call the thread waits this long for the next one before its idle work,
// which may hold it for a while.
constexpr std::chrono::milliseconds kCallGrace { 20 };

} // namespace

DeviceThread::DeviceThread(std::string name)
    : fName(std::move(name))
{
}

DeviceThread::~DeviceThread()
{
    Finish();
}

bool DeviceThread::OnDeviceThread()
{
    return tOnDeviceThread;
}

void DeviceThread::Start(IdleWork idle, std::shared_ptr<void> keepAlive)
{
    // The new thread's loop begins by taking this lock, so it cannot go on before fThreadID is
    // set.
    std::lock_guard lock(fMutex);
    if (fStarted)
        return;
    fStarted = true;
    fIdle = std::move(idle);
    fKeepAlive = std::move(keepAlive);
    fThread = std::thread([this] { Loop(); });
    fThreadID = fThread.get_id();
}

bool DeviceThread::IsCurrent() const
{
    std::lock_guard lock(fMutex);
    return fStarted && std::this_thread::get_id() == fThreadID;
}

int DeviceThread::Call(const std::function<int()>& call, int refused)
{
    // Queued from the device thread itself, the call would wait for a loop that is busy waiting
    // for it.
    if (IsCurrent())
        return call();
    std::promise<int> answer;
    std::future<int> answered = answer.get_future();
    {
        std::lock_guard lock(fMutex);
        if (!fStarted || fFinishing)
            return refused;
        // Capturing references to the caller's locals works because the caller stays blocked in
        // get() until the answer is set.
        fCalls.push_back([&call, &answer] { answer.set_value(call()); });
    }
    fWake.notify_all();
    return answered.get();
}

bool DeviceThread::Post(std::function<void()> work)
{
    {
        std::lock_guard lock(fMutex);
        if (!fStarted || fFinishing)
            return false;
        fCalls.push_back(std::move(work));
    }
    fWake.notify_all();
    return true;
}

void DeviceThread::Finish(std::function<void()> last)
{
    {
        std::lock_guard lock(fMutex);
        if (!fStarted || fFinishing)
            return;
        fFinishing = true;
        fLast = std::move(last);
    }
    fWake.notify_all();
    // A thread cannot join itself. Once detached, the loop still uses this object's members, which
    // is what the `keepAlive` reference is for.
    if (std::this_thread::get_id() == fThreadID)
        fThread.detach(); // ends when the handler that called this returns
    else if (fThread.joinable())
        fThread.join();
}

void DeviceThread::Loop()
{
    tOnDeviceThread = true;
    std::shared_ptr<void> keepAlive;
    {
        std::lock_guard lock(fMutex);
        keepAlive = std::move(fKeepAlive);
    }
    const std::string shortName = fName.substr(0, 15); // the kernel's limit
    pthread_setname_np(pthread_self(), shortName.c_str());
    bool justCalled = false;
    for (;;) {
        std::function<void()> call;
        {
            std::unique_lock lock(fMutex);
            // New work or a finish ends this wait early; after 20 quiet milliseconds `call` stays
            // empty and the idle work gets its turn.
            if (justCalled && fCalls.empty() && !fFinishing)
                fWake.wait_for(lock, kCallGrace, [this] { return !fCalls.empty() || fFinishing; });
            if (!fCalls.empty()) {
                call = std::move(fCalls.front());
                fCalls.pop_front();
            } else if (fFinishing) {
                break;
            }
        }
        if (call) {
            call();
            justCalled = true;
            continue;
        }
        justCalled = false;
        const std::chrono::milliseconds pause = fIdle ? fIdle() : std::chrono::milliseconds(60000);
        std::unique_lock lock(fMutex);
        fWake.wait_for(lock, pause, [this] { return !fCalls.empty() || fFinishing; });
    }
    std::function<void()> last;
    {
        std::lock_guard lock(fMutex);
        last = std::move(fLast);
    }
    if (last)
        last();
    // `keepAlive` goes last: it may be the owner's last reference.
}
