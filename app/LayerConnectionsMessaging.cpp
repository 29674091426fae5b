/*
 * Fills three tables of hooks through which messages, capture applications and the group code
 * service reach the sitting, the camera, the preview window and the preferences. Each table is
 * shared and obtained by reference. The functions look up the current handler, window or
 * preferences when they are called, because these can come and go while the program runs; when one
 * is absent they give a neutral answer, do nothing or write to the log.
 */
#include "app/LayerConnections.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "app/EmailEntryMessages.h"
#include "app/Quitting.h"
#include "app/WebPrintJobs.h"
#include "capture/CaptureAppModes.h"
#include "capture/TCameraHandler.h"
#include "capture/nikon/TNikonCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "net/CaptureApps.h"
#include "net/VorlNSNotificationCenter.h"
#include "net/brennixXmlParser.h"
#include "orders/MidwayOrders.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "system/Log.h"

namespace {

bool notificationsRefused()
{
    const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    // Without preferences notifications are accepted.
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
    // False tells the caller that no camera handler is there, which differs from a camera with an
    // empty student name.
    if (!camera)
        return false;
    student = camera->GetCurrentStudent();
    return true;
}

void setCurrentlyRecording(bool recording)
{
    gCurrentlyRecording = recording;
}

VorlNSNotificationCenter* notificationCenter(bool create)
{
    // Made at the first call that asks for creation and kept in the global from then on. With
    // create false the result may be null, so callers have to test it.
    if (!gVorlNotificationCenter && create)
        gVorlNotificationCenter = new VorlNSNotificationCenter;
    return gVorlNotificationCenter;
}

short emailAppMode()
{
    const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    return prefs ? prefs->getEmailAppMode : 0;
}

void imageListChanged(long code, bool withLastImage)
{
    const TVORLFileHandler* handler = getCurrentInputHandler();
    TImageFileList* list = handler ? handler->GetFileList() : nullptr;
    if (!list)
        return;
    void* object = list;
    // List positions start at 1, so the size is also the last position: with three images At(3) is
    // sent. An empty list still announces the change, with a null object; without the flag the
    // list itself is the object.
    if (withLastImage)
        object = list->GetSize() > 0 ? list->At(list->GetSize()) : nullptr;
    list->Changed(code, object);
}

bool saveCopyInSittingFolder(const std::string& sourcePath, std::string& copyPath)
{
    TCameraHandler* camera = getCurrentCameraHandler();
    FSSpec file {};
    // The same file record goes in as the source and is read afterwards as the copy, so its path
    // may be taken only after the save has succeeded.
    if (!camera || PathToFSSpec(sourcePath, &file) != noErr || !camera->SaveCopyInSittingFolder(&file))
        return false;
    return FSSpecToPath(file, copyPath) == noErr;
}

void addFileToList(const std::string& copyPath)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    FSSpec file {};
    // Adds nothing, and reports nothing, when there is no handler or the path cannot be converted.
    if (handler && PathToFSSpec(copyPath, &file) == noErr)
        handler->AddFileToList(file);
}

CStr63_AC* barcodeAppIpAddress()
{
    tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    // Points into the preferences themselves, not to a copy: a write through it changes the
    // setting.
    return prefs ? &prefs->ipAddress : nullptr;
}

bool showErrorsForNewCheckForEmailMethod()
{
    const tBarcodeAppPrefs* prefs = getMyBarcodeAppPrefs();
    return prefs && prefs->showErrorsForNewCheckForEmailMethod != 0;
}

} // namespace

// The companions' messages reach the sitting, the camera handler and the
// preview window through the notification centre's hooks.
void ConnectMessaging()
{
    // Has to be a reference; hooks set in a copy would be lost when this function returns.
    SiblingMessageHooks& hooks = siblingMessageHooks();
    hooks.notificationsRefused = notificationsRefused;
    hooks.isStartSitting = isStartSitting;
    hooks.currentStudent = currentStudent;
    hooks.setCurrentlyRecording = setCurrentlyRecording;
    hooks.isNewNikonAppEnabled = isNewNikonAppEnabled;
    hooks.isNewCanonAppEnabled = isNewCanonAppEnabled;
    hooks.editableTextPackages = createPLUListOfEditableTextPackages;
    // The preview window is fetched for each message. If none is open, the request is logged and
    // dropped, not kept for later.
    hooks.findImageAndLoad = [](const CStr255_AC& name) {
        if (TPreviewImageWindow* preview = GetPreviewImageWindow())
            preview->FindImageAndLoad(name);
        else
            NSLog("revealImage: no preview window shows the sitting");
    };
    hooks.newSchoolPhotographySitting = [](const CStr255_AC& customer) {
        if (TPreviewImageWindow* preview = GetPreviewImageWindow())
            preview->NewSchoolPhotographySitting(customer);
        else
            NSLog("newCustomerSittingStarted: no preview window shows the sitting");
    };
    ConnectEmailEntryMessages();
    ConnectWebPrintJobs();

    CaptureAppHooks& captureApps = captureAppHooks();
    captureApps.notificationCenter = notificationCenter;
    captureApps.emailAppMode = emailAppMode;
    captureApps.imageListChanged = imageListChanged;
    captureApps.saveCopyInSittingFolder = saveCopyInSittingFolder;
    captureApps.addFileToList = addFileToList;
    // Only a current Nikon handler can store the name; otherwise the log is the one place where it
    // appears.
    captureApps.setNikonCameraName = [](const CStr255_AC& name) {
        if (TNikonCameraHandler* nikon = TNikonCameraHandler::Current())
            nikon->SetCameraNameString(name);
        else
            NSLog("The Nikon capture application's camera: %s", name.ToUtf8().c_str());
    };

    // These two read the same preferences as the functions above; without them the address is null
    // and errors are not shown.
    GroupCodeServiceHooks& groupCodeService = groupCodeServiceHooks();
    groupCodeService.barcodeAppIpAddress = barcodeAppIpAddress;
    groupCodeService.showErrorsForNewCheckForEmailMethod = showErrorsForNewCheckForEmailMethod;
}
