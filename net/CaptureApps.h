#pragma once
// The companions the station starts beside itself and the pictures the
// Nikon and Canon capture applications hand over, as the rest of the program
// reaches them (the launcher and the hand-over are methods of
// VorlNSNotificationCenter). What they need of the sitting, the camera
// handler and the preferences comes through the hooks below, filled in at
// start-up (ConnectLayers). Main thread only.

#include "base/CStr255_AC.h"

#include <functional>
#include <string>

class VorlNSNotificationCenter;

// Change codes the hand-over broadcasts on the current image list.
inline constexpr long kCaptureAppAcquiringImage = 1323;
inline constexpr long kCaptureAppCameraStatusChanged = 1330;
inline constexpr long kCaptureAppFilesArrived = 1342;
inline constexpr long kCaptureAppCameraDisconnected = 1356;
inline constexpr long kCaptureAppFileNamed = 1375;

// The station's setting (a folder path) under which the capture applications'
// hand-over folders must lie; without it the home folder's "Pictures".
inline constexpr const char* kCaptureHandOverRootSetting = "captureAppHandOverRoot";

struct CaptureAppHooks {
    // The application's notification centre; with `create`, made (without
    // its set-up) when there is none. Null without the hook.
    std::function<VorlNSNotificationCenter*(bool create)> notificationCenter;
    // getEmailAppMode of the barcode-application preferences (0 without the
    // hook: no kiosk).
    std::function<short()> emailAppMode;
    // Broadcasts `code` on the current input handler's image list, when it
    // has one: with the list as the object, or with its last image.
    std::function<void(long code, bool withLastImage)> imageListChanged;
    // The current camera handler copies the file into the sitting folder (a
    // verified copy under the sitting's naming); `copyPath` names the copy.
    // False: the sitting folder and the source are as they were.
    std::function<bool(const std::string& sourcePath, std::string& copyPath)> saveCopyInSittingFolder;
    // Adds a copy to the current input handler's image list.
    std::function<void(const std::string& copyPath)> addFileToList;
    // The camera model the Nikon capture application reports, for the Nikon
    // handler to show; logged while nothing is connected.
    std::function<void(const CStr255_AC& cameraName)> setNikonCameraName;
};
CaptureAppHooks& captureAppHooks();

// Make the centre when there is none (without its set-up) and start the
// capture application (setupListenerForNikonApp / ...Canon...); false when
// that capture mode is off or the start failed.
bool setupListenerForNikonApp();
bool setupListenerForCanonApp();
// Quits every child of the centre, not only the capture application.
void destroyListenerForNikonApp();
// At the start of a customer sitting: with that capture mode on and a
// centre, sweeps the capture application's hand-over folder.
void doNewNikonFolderCheck();
void doNewCanonFolderCheck();
