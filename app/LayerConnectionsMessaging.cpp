#include "app/LayerConnections.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "capture/TCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "net/VorlNSNotificationCenter.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TVORLFileHandler.h"

namespace {

bool notificationsRefused()
{
    const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    return prefs && prefs->doNotAcceptNotifications != 0;
}

bool isStartSitting()
{
    const TVORLFileHandler* handler = getCurrentInputHandler();
    return handler && handler->IsStartSitting();
}

bool currentStudent(CStr255_AC& student)
{
    const TCameraHandler* camera = getCurrentCameraHandler();
    if (!camera)
        return false;
    student = camera->GetCurrentStudent();
    return true;
}

void setCurrentlyRecording(bool recording)
{
    gCurrentlyRecording = recording;
}

} // namespace

// The companions' messages reach the sitting, the camera handler and the
// preview window through the notification centre's hooks.
void ConnectMessaging()
{
    SiblingMessageHooks& hooks = siblingMessageHooks();
    hooks.notificationsRefused = notificationsRefused;
    hooks.isStartSitting = isStartSitting;
    hooks.currentStudent = currentStudent;
    hooks.setCurrentlyRecording = setCurrentlyRecording;
}
