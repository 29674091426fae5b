#pragma once
// The one thread that talks to a device. Calls from other threads are queued
// to it and wait for their answer; a call made on the thread itself (from an
// event handler running there) runs at once. Between calls the thread does
// its idle work (waiting for the device's events).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class DeviceThread {
public:
    // Idle work between calls: answers how long the thread may wait for the
    // next call before it does its idle work again.
    using IdleWork = std::function<std::chrono::milliseconds()>;

    explicit DeviceThread(std::string name);
    ~DeviceThread(); // Finish()es
    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

    // `keepAlive` (the owner) is held by the thread until it ends, so an owner
    // released inside a handler running on the thread outlives the handler.
    void Start(IdleWork idle, std::shared_ptr<void> keepAlive = nullptr);
    // Runs `call` on the thread and answers its result; `refused` when the
    // thread has finished (or never started).
    int Call(const std::function<int()>& call, int refused);
    // Queues `work` to run on the thread without waiting for it; false (and
    // `work` dropped) when the thread has finished (or never started).
    bool Post(std::function<void()> work);
    // Lets the calls already queued run, then `last`, then ends the thread.
    // Waits for it, unless called on the thread itself.
    void Finish(std::function<void()> last = nullptr);
    bool IsCurrent() const;

    // True on any device thread: libgphoto2 may be called only there.
    static bool OnDeviceThread();

private:
    void Loop();

    std::string fName;
    IdleWork fIdle;
    std::shared_ptr<void> fKeepAlive;          // moved to the thread when it starts
    mutable std::mutex fMutex;
    std::condition_variable fWake;
    std::deque<std::function<void()>> fCalls; // guarded by fMutex
    std::function<void()> fLast;               // guarded by fMutex
    bool fStarted { false };                   // guarded by fMutex
    bool fFinishing { false };                 // guarded by fMutex
    std::thread fThread;
    std::thread::id fThreadID;                 // set before the thread runs
};
