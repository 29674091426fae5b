/*
 * Chooses the camera implementation in use, checks names and setting values for the
 * implementations, and carries their events to the main thread. An event for the main thread is
 * queued here and a call without data is posted to the application, which then empties the queue
 * in order. The device choice and the event queue each have their own mutex, so delivering an
 * event never waits for a device being chosen.
 */
#include "CameraDevice.h"
#include "base/CLocaleText.h"

#include "GPhotoCamera.h"
#include "SimulatedCamera.h"
#include "base/PathComponent.h"
#include "system/Log.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace {

std::mutex gDeviceMutex;
std::shared_ptr<CameraDevice> gTestDevice;      // guarded by gDeviceMutex
std::shared_ptr<CameraDevice> gSimulator;       // guarded by gDeviceMutex
std::string gSimulatorFolder;                   // guarded by gDeviceMutex

// Events on their way to the main thread. They pass through this queue,
// under our own lock, rather than inside the posted call, so the hand-over
// between the threads is one that every checker of our code can see.
std::mutex gEventMutex;
std::deque<std::function<void()>> gEvents;      // guarded by gEventMutex
bool gNoApplicationLogged = false;              // guarded by gEventMutex

// One posted call may deliver the events of several: if three are queued, the first call runs all
// three and the other two find the queue empty.
void DeliverPostedEvents()
{
    for (;;) {
        std::function<void()> event;
        {
            std::lock_guard lock(gEventMutex);
            if (gEvents.empty())
                return;
            event = std::move(gEvents.front());
            // Taken off the queue before it runs, and run outside the lock, so an event may itself
            // queue another, or run an event loop that enters this function again, without
            // deadlock or a second delivery.
            gEvents.pop_front();
        }
        event();
    }
}

} // namespace

std::shared_ptr<CameraDevice> GetCameraDevice()
{
    std::lock_guard lock(gDeviceMutex);
    if (gTestDevice)
        return gTestDevice;
    const char* folder = std::getenv("VORLX_CAMERA_SIMULATOR");
    if (folder && *folder) {
        // The simulator is kept between calls and made anew only when the variable names another
        // folder; callers holding the earlier one keep it alive through their own reference.
        if (!gSimulator || gSimulatorFolder != folder) {
            gSimulatorFolder = folder;
            gSimulator = std::make_shared<SimulatedCameraDevice>(gSimulatorFolder);
            NSLog("cameras: simulated camera over %s", folder);
        }
        return gSimulator;
    }
    return GPhotoCameraDevice();
}

void SetCameraDeviceForTesting(std::shared_ptr<CameraDevice> device)
{
    std::lock_guard lock(gDeviceMutex);
    gTestDevice = std::move(device);
}

bool IsCameraFileName(const std::string& name)
{
    return name.size() <= 63 && IsOnePathComponent(name);
}

int CheckCameraSettingValue(const CameraDeviceSetting& setting, const std::string& value)
{
    switch (setting.kind) {
    case CameraSettingKind::Text:
        return kCameraOK;
    case CameraSettingKind::Radio:
        return std::find(setting.choices.begin(), setting.choices.end(), value) != setting.choices.end()
            ? kCameraOK
            : kCameraErrorBadParameters;
    case CameraSettingKind::Toggle:
        return value == "0" || value == "1" ? kCameraOK : kCameraErrorBadParameters;
    case CameraSettingKind::Range: {
        char* end = nullptr;
        const double number = StrtodC(value.c_str(), &end);
        // Both limits are allowed values. A NaN is false in both comparisons and would slip
        // through without the isfinite test.
        if (value.empty() || *end || !std::isfinite(number) || number < setting.minimum || number > setting.maximum)
            return kCameraErrorBadParameters;
        return kCameraOK;
    }
    case CameraSettingKind::Date: {
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old error would
        // otherwise refuse a good date. The highest date taken is 2147483647, the largest signed
        // 32-bit number.
        errno = 0;
        const long long seconds = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end || errno || seconds < 0 || seconds > 0x7FFFFFFF)
            return kCameraErrorBadParameters;
        return kCameraOK;
    }
    }
    return kCameraErrorBadParameters;
}

void DeliverCameraEvent(bool onDeviceThread, std::function<void()> event)
{
    if (onDeviceThread) {
        event();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    std::lock_guard lock(gEventMutex);
    if (!app) {
        if (!gNoApplicationLogged)
            NSLog("cameras: no event loop, camera events are dropped");
        gNoApplicationLogged = true;
        return;
    }
    gEvents.push_back(std::move(event));
    // The posted call carries no data of its own.
    QMetaObject::invokeMethod(app, &DeliverPostedEvents, Qt::QueuedConnection);
}
