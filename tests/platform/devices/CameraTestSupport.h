#pragma once
// What the camera tests share: random picture files, an event recorder that
// notes the thread each event came on, and a pump of the main event loop.

#include "devices/CameraDevice.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace cameratest {

inline std::vector<unsigned char> RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<unsigned char> bytes(count);
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(generator());
    return bytes;
}

// Runs the main event loop until `done` or the time is up; answers `done()`.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline void Pump(std::chrono::milliseconds time)
{
    PumpUntil([] { return false; }, time);
}

// The names of this process's threads.
inline std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

inline int ThreadsNamed(const std::string& name)
{
    int count = 0;
    for (const std::string& n : ThreadNames())
        count += n == name;
    return count;
}

// Records a session's events, each with whether it came on the main thread.
struct EventRecorder {
    struct Event {
        std::string kind; // "added", "complete", "lost"
        CameraDeviceFile file;
        bool onMainThread = false;
    };

    CameraDeviceEvents Events(bool onDeviceThread = false)
    {
        CameraDeviceEvents events;
        events.onDeviceThread = onDeviceThread;
        events.fileAdded = [this](const CameraDeviceFile& file) { Add({ "added", file, IsMain() }); };
        events.captureComplete = [this] { Add({ "complete", {}, IsMain() }); };
        events.deviceLost = [this] { Add({ "lost", {}, IsMain() }); };
        return events;
    }

    std::vector<Event> Taken()
    {
        std::lock_guard lock(mutex);
        return events;
    }

    std::size_t Count(const std::string& kind)
    {
        std::lock_guard lock(mutex);
        std::size_t n = 0;
        for (const Event& event : events)
            n += event.kind == kind;
        return n;
    }

    static bool IsMain()
    {
        return QCoreApplication::instance() && std::this_thread::get_id() == mainThread;
    }

    void Add(Event event)
    {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }

    static inline std::thread::id mainThread = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<Event> events;
};

// Reads a whole camera file in parts of `part` bytes: the sizes of the
// parts and the bytes read.
inline int ReadInParts(CameraDeviceSession& session, const CameraDeviceFile& file, std::uint64_t part,
                       std::vector<std::uint64_t>& sizes, std::vector<unsigned char>& bytes)
{
    std::vector<unsigned char> buffer(part);
    for (std::uint64_t offset = 0;;) {
        std::uint64_t count = part;
        const int result = session.ReadFile(file, offset, buffer.data(), count);
        if (result != kCameraOK)
            return result;
        if (count == 0)
            return kCameraOK;
        sizes.push_back(count);
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<long>(count));
        offset += count;
    }
}

} // namespace cameratest
