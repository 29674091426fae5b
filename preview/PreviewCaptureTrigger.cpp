// The button station's capture trigger: a USB digital-I/O board whose start
// button begins the next customer and whose grab signal makes the tethered
// camera take the customer's two pictures, while two lamps show how far the
// customer is. The preview window's idle work runs it one step per idle
// call and tells each step to the image list's dependents, where the camera
// status window shows it. The operator switches it on from the File menu.

#include "preview/TPreviewImageWindow.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "capture/AccessIOHandler.h"
#include "capture/TCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/Messages.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "framework/Menus.h"
#include "system/SysBeep.h"

#include <cmath>

UInt16 gAccessIOState = 0;

namespace {

// How often the trigger looks at the board, and "no more idle calls".
constexpr UInt32 kTriggerIdleTicks = 15;
constexpr UInt32 kNoIdle = 0x7FFFFFFF;

// The input byte's lines.
constexpr unsigned char kStartButton = 0x01;
constexpr unsigned char kGrabSignal = 0x02;
// The lamps (output lines, switched on and off one by one): the barcode is
// awaited, the grabs are awaited. 255 switches every line off (active-low).
constexpr unsigned char kBarcodeLamp = 0;
constexpr unsigned char kGrabLamp = 1;
constexpr unsigned char kAllLinesOff = 255;

// What the trigger tells the image list's dependents.
enum : long {
    cAccessIOStateInit = 1600,
    cAccessIOStateStart = 1601,        // "WAITING for System To START..."
    cAccessIOStateGetBarCode = 1602,   // "SCAN YOUR BARCODE..."
    cAccessIOStateWait1stGrab = 1603,  // "Waiting to Grab Image1..."
    cAccessIOStateWait2ndGrab = 1604,  // "Waiting to Grab Image2..."
    cAccessIOStateWaitDone = 1605,     // "WAITING for System To Release..."
    cAccessIOStateHasERROR = 1607,     // "ERROR: cAccessIOStateHasERROR..."
};

// The errors of the board's layer that doReadInputPortLoop adds.
constexpr short kDeviceNotFoundAgain = -99;
constexpr short kNoDeviceHandler = -98;

// The longest pause before a grab. The pauses come from the stored
// preferences, and the pause blocks the station: a huge value would hang
// it, so a pause is held to 0..60 seconds and a value that is no number
// counts as none.
constexpr double kLongestPauseSeconds = 60.0;

long PauseTicks(float seconds)
{
    if (!(seconds > 0.0f)) // also NaN
        return 0;
    return static_cast<long>(std::fmin(static_cast<double>(seconds), kLongestPauseSeconds) * 60.0);
}

void Broadcast(long change)
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    if (TImageFileList* list = handler ? handler->GetFileList() : nullptr)
        list->Changed(change, nullptr);
}

} // namespace

short doReadInputPortLoop(unsigned char& value)
{
    AccessIOHandler* device = getAccessIOHandler();
    if (!device) {
        DisplayNormalMessage("WHAT??? Inside doReadInputPortLoop\nAccessIOHandler is NIL???\n");
        return kNoDeviceHandler;
    }
    const short error = device->ReadInputPort(value);
    if (error == 0)
        return 0;
    AccessIOHandler::ShowAccessIOError(static_cast<signed char>(error));
    if (!device->FindDevice())
        return kDeviceNotFoundAgain;
    return device->ReadInputPort(value);
}

bool TPreviewImageWindow::DoIdle(IdlePhase phase)
{
    if (phase != idleContinue)
        return false;
    if (!fCaptureTriggerOn) {
        SetIdleFreq(kTriggerIdleTicks);
        return false;
    }
    // No further idle calls unless the step below goes well.
    SetIdleFreq(kNoIdle);
    AccessIOHandler* device = getAccessIOHandler();
    if (!device) {
        DisplayNormalMessage("WHAT??? AccessIOHandler is NIL???\n");
        fCaptureTriggerOn = false;
        return false;
    }
    if (!device->IsConnected() && !device->FindDevice())
        return false;
    if (StepCaptureTrigger(*device))
        SetIdleFreq(kTriggerIdleTicks);
    return false;
}

bool TPreviewImageWindow::StepCaptureTrigger(AccessIOHandler& device)
{
    unsigned char input = 0;
    switch (gAccessIOState) {
    case 0:
        Broadcast(cAccessIOStateInit);
        device.WriteOutputPort(kAllLinesOff);
        gAccessIOState = kAccessIOStateStart;
        break;

    case kAccessIOStateStart:
        if (doReadInputPortLoop(input) != 0)
            break;
        if (!(input & kStartButton)) {
            Broadcast(cAccessIOStateStart);
            break;
        }
        device.WriteOutputPort(kBarcodeLamp, 1);
        gAccessIOState = kAccessIOStateGetBarCode;
        Broadcast(cAccessIOStateGetBarCode);
        break;

    case kAccessIOStateGetBarCode:
        if (!NewSchoolPhotographySitting(CStr255_AC())) {
            // No customer: the trigger starts again and is no longer idled.
            gAccessIOState = 0;
            return false;
        }
        device.WriteOutputPort(kGrabLamp, 1);
        gAccessIOState = kAccessIOStateWait1stGrab;
        Broadcast(cAccessIOStateWait1stGrab);
        break;

    case kAccessIOStateWait1stGrab:
        if (doReadInputPortLoop(input) != 0 || !(input & kGrabSignal)) {
            Broadcast(cAccessIOStateWait1stGrab);
            break;
        }
        if (TCameraHandler* camera = getCurrentCameraHandler()) {
            waitfor(PauseTicks(getMyBarcodeAppPrefs()->value1));
            // A refused first picture is taken again, as the second is.
            if (camera->GrabImage() != 0) {
                gAccessIOState = kAccessIOStateWait1stGrabRetry;
            } else {
                gAccessIOState = kAccessIOStateWait2ndGrab;
                Broadcast(cAccessIOStateWait2ndGrab);
            }
        } else {
            DisplayNormalMessage("UNABLE To Issue GrabImage1 -> getCurrentCameraHandler is NIL!!!");
            gAccessIOState = kAccessIOStateHasERROR;
            Broadcast(cAccessIOStateHasERROR);
        }
        break;

    case kAccessIOStateWait2ndGrab:
        if (doReadInputPortLoop(input) != 0 || !(input & kGrabSignal)) {
            Broadcast(cAccessIOStateWait2ndGrab);
            break;
        }
        if (TCameraHandler* camera = getCurrentCameraHandler()) {
            waitfor(PauseTicks(getMyBarcodeAppPrefs()->value2));
            if (camera->GrabImage() != 0) {
                gAccessIOState = kAccessIOStateWait2ndGrabRetry;
            } else {
                gAccessIOState = kAccessIOStateWaitDone;
                Broadcast(cAccessIOStateWaitDone);
            }
        } else {
            DisplayNormalMessage("UNABLE To Issue GrabImage2 -> getCurrentCameraHandler is NIL!!!");
            gAccessIOState = kAccessIOStateHasERROR;
            Broadcast(cAccessIOStateHasERROR);
        }
        break;

    case kAccessIOStateWaitDone:
        device.WriteOutputPort(kBarcodeLamp, 0);
        device.WriteOutputPort(kGrabLamp, 0);
        if (doReadInputPortLoop(input) != 0)
            break;
        if (!(input & kStartButton)) {
            gAccessIOState = kAccessIOStateStart;
            Broadcast(cAccessIOStateStart);
        } else {
            Broadcast(cAccessIOStateWaitDone);
        }
        break;

    case kAccessIOStateWait1stGrabRetry:
    case kAccessIOStateWait2ndGrabRetry: {
        SysBeep(1);
        const bool first = gAccessIOState == kAccessIOStateWait1stGrabRetry;
        // The camera may have gone since the failed grab: without it the
        // retry waits for the next idle call.
        if (TCameraHandler* camera = getCurrentCameraHandler(); camera && camera->GrabImage() == 0) {
            gAccessIOState = first ? kAccessIOStateWait2ndGrab : kAccessIOStateWaitDone;
            Broadcast(first ? cAccessIOStateWait2ndGrab : cAccessIOStateWaitDone);
        }
        break;
    }

    default: // the error state
        break;
    }
    return true;
}

bool TPreviewImageWindow::DoCaptureTriggerCommand(CommandNumber command)
{
    if (command != cCaptureTrigger)
        return false;
    if (fCaptureTriggerOn) {
        fCaptureTriggerOn = false;
        return true;
    }
    makeAccessIOHandler();
    fCaptureTriggerOn = true;
    SetIdleFreq(kTriggerIdleTicks);
    return true;
}

void TPreviewImageWindow::SetupCaptureTriggerCommand()
{
    EnableCheckCommand(cCaptureTrigger, true, fCaptureTriggerOn);
}
