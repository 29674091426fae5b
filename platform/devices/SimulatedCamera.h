#pragma once
// A simulated camera over a folder of pictures, for the tests and for a
// station run without hardware. Its shutter (a trigger, or the body's own
// release) puts the folder's next picture, in name order and cycling, into
// the camera's memory as "IMG_0001" plus the picture's extension, and
// reports "file added" after a delay on the tick clock, as a real camera
// does. Its model, driver, vendor and settings come from an optional
// "camera.json" in the folder, else from a default set for the family:
//
//   { "model": "Canon EOS 5D Mark II", "driver": "ptp2", "vendor": "Canon",
//     "settings": [ { "name": "aperture", "kind": "radio", "choices": ["4", "5.6"], "current": "4" },
//                   { "name": "uilock", "kind": "toggle", "current": 0 },
//                   { "name": "zoom", "kind": "range", "min": 0, "max": 10, "step": 1, "current": 5 },
//                   { "name": "datetime", "kind": "date", "current": 1700000000 } ] }
//
// "vendor" is "Canon", "Nikon", "Kodak" or the USB vendor id; without it
// every family finds the camera. A Kodak body's "family" (1, 2 or 4) is read
// by the Kodak camera library (devices/kodak/KodakLibraries.h). Tests inject
// faults through the calls below.

#include "CameraDevice.h"
#include "base/MacTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct SimulatedCameraState;

class SimulatedCameraDevice final : public CameraDevice {
public:
    explicit SimulatedCameraDevice(std::string folder);
    ~SimulatedCameraDevice() override;

    std::vector<CameraDeviceInfo> Cameras(std::uint16_t vendorID) override;
    std::unique_ptr<CameraDeviceSession> OpenSession(const CameraDeviceInfo& camera, CameraDeviceEvents events,
                                                     int& error) override;

    // The body's own shutter release.
    void PressShutter();
    // Ticks from the shutter to "file added" (12, 200 ms, unless set).
    void SetShutterDelayTicks(UInt32 ticks);

    // Faults.
    void RefuseSetting(const std::string& name, bool refuse = true); // "uilock" included
    void FailReadAtByte(std::optional<std::uint64_t> byte);          // a read covering that byte fails
    void FailDeletes(bool fail);
    void LoseDevice(); // calls fail, open sessions report "device lost" once, the camera leaves the list
    void ComeBack();   // the camera is in the list again (sessions lost before stay lost)

private:
    std::shared_ptr<SimulatedCameraState> fState;
};
