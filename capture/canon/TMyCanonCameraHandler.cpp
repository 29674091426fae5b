/*
 * Runs a tethered Canon camera through the EDSDK and brings its pictures into the current sitting.
 * FindCamera opens the session, registers the callbacks and sends the stored defaults. A transfer
 * event downloads a picture to a scratch folder under a hidden name and renames it once it is
 * whole. The poll in Check4NewFiles later takes the oldest visible scratch file, copies it into
 * the sitting folder, deletes the original and tells the image list. The scratch folder is the
 * only link between the two halves, so a picture whose copy failed simply waits there. When the
 * separate Canon app is enabled, connecting and releasing the shutter go through it and not
 * through the SDK.
 */
#include "capture/canon/TMyCanonCameraHandler.h"
#include "capture/ImageListChanges.h"

#include "capture/CaptureAppModes.h"
#include "capture/VerifiedCopy.h"
#include "capture/canon/CanonCameraSettings.h"

#include "net/CaptureApps.h"
#include "net/VorlNSNotificationCenter.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TImageFileList.h"

#include "foundation/AppFolders.h"
#include "foundation/CocoaContext.h"
#include "foundation/CompanionApps.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FolderCreation.h"
#include "foundation/Messages.h"

#include "base/MacTypes.h"
#include "base/Ticks.h"
#include "files/Catalog.h"
#include "files/Files.h"
#include "framework/Alerts.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "system/ConsoleOutput.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr long kChangeAcquiring = 1323;
// Sent when the poll has found a camera again, but also by CopyImageToFolder when a copy fails, so
// a receiver cannot take it as proof of a new connection.
constexpr long kChangeReconnected = 1330;
constexpr long kChangeImageShown = 1342;
constexpr long kChangeDisconnected = 1356;
constexpr long kChangeImageAdded = 1375;
// A tick is a sixtieth of a second, so the poll runs about twice a second.
constexpr long kPollTicks = 30;
constexpr short kLeftOverPicturesAlert = 1051;
constexpr short kLeaveLeftOversAnswer = 1;
constexpr short kAddLeftOversAnswer = 2;
// The largest signed 32-bit value. It puts the next idle call out of reach while the poll is
// saving a picture or looking for a camera.
constexpr long kNoIdle = 0x7FFFFFFF;
constexpr short kRandomIdBaseName = 8;
constexpr int kDeleteAttempts = 10; // the first and nine more
constexpr UInt32 kDeleteRetryTicks = 15;
constexpr unsigned long kOwnCreator = 0x5A415265; // 'ZARe'
constexpr unsigned long kApplicationType = 0x4150504C; // 'APPL'

// The observer sits in a function-local static, so it is built on first use and can be set before
// other globals are ready. There is one for the whole program, shared by all handlers.
std::function<void(const std::string&)>& CallObserver()
{
    static std::function<void(const std::string&)> observer;
    return observer;
}

// Every SDK call goes past here first.
void Note(const std::string& call)
{
    // Calling an empty std::function throws, so without this test every SDK call would fail when
    // no observer is set.
    if (CallObserver())
        CallObserver()(call);
}

std::string Hex(EdsUInt32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

std::string NameOf(const FSSpec& fileSpec)
{
    // A Pascal string has its length in the first byte and no terminator, so the length must be
    // passed along with the pointer.
    return std::string(reinterpret_cast<const char*>(fileSpec.name + 1), fileSpec.name[0]);
}

void SetName(FSSpec& fileSpec, const std::string& name)
{
    // One byte of the field is taken by the length, hence the minus one. A longer name is cut
    // without an error.
    const std::size_t length = std::min<std::size_t>(name.size(), sizeof fileSpec.name - 1);
    fileSpec.name[0] = static_cast<unsigned char>(length);
    std::memcpy(fileSpec.name + 1, name.data(), length);
}

bool PathExists(const std::string& path)
{
    // lstat does not follow a symbolic link, so a link whose target is gone still counts as a
    // taken name.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

std::string FolderOf(const std::string& path)
{
    // "/a/b.CR2" gives "/a", and a bare file name gives "." for the current directory.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

TMyCanonCameraHandler* CurrentCanonHandler()
{
    // The cast gives null both when there is no current handler and when it belongs to another
    // kind of camera, so callers need only one test.
    return dynamic_cast<TMyCanonCameraHandler*>(getCurrentCameraHandler());
}

bool DescriptorLists(const EdsPropertyDesc& descriptor, EdsUInt32 code)
{
    // The count reported by the camera is also held to the size of the array, so the loop cannot
    // run past its end. Entries are compared as unsigned values, so a listed -1 equals 0xFFFFFFFF.
    for (int i = 0; i < descriptor.numElements && i < kEdsPropertyDescCodes; ++i)
        if (EdsUInt32(descriptor.propDesc[i]) == code)
            return true;
    return false;
}

} // namespace

void TMyCanonCameraHandler::SetCallObserver(std::function<void(const std::string&)> observer)
{
    CallObserver() = std::move(observer);
}

TMyCanonCameraHandler::TMyCanonCameraHandler()
{
    fCameraDisconnected = false;
}

TMyCanonCameraHandler::~TMyCanonCameraHandler()
{
    // The session is closed and the camera released before the SDK is shut down, since the
    // reference is of no use afterwards. EdsTerminateSDK is called only if this object's own
    // initialization succeeded.
    if (fCamera) {
        Note("EdsCloseSession");
        EdsCloseSession(fCamera);
        Note("EdsRelease");
        EdsRelease(fCamera);
        fCamera = nullptr;
    }
    if (fSDKInitialized) {
        Note("EdsTerminateSDK");
        EdsTerminateSDK();
    }
}

void TMyCanonCameraHandler::Broadcast(long change, bool withLastObject)
{
    BroadcastImageListChange(GetFileList(), change, withLastObject);
}

void TMyCanonCameraHandler::SetCameraDisconnected(bool disconnected)
{
    // The flag is set before the broadcast, so receivers already see the new state. While it is
    // set, each run of Check4NewFiles tries FindCamera again.
    fCameraDisconnected = disconnected;
    Broadcast(kChangeDisconnected, false);
}

void TMyCanonCameraHandler::SetExtension(const char* extension)
{
    fExtension = TemplatePascalStr<32>(extension ? extension : "");
}

EdsError TMyCanonCameraHandler::InitializeCanonSDK()
{
    CocoaContext pool;
    Note("EdsInitializeSDK");
    return EdsInitializeSDK();
}

EdsError TMyCanonCameraHandler::SendStatus(EdsUInt32 command)
{
    Note(command == kEdsCameraStatusCommand_UILock ? "UILock" : "UIUnLock");
    return EdsSendStatusCommand(fCamera, command, 0);
}

bool TMyCanonCameraHandler::MakeScratchFolder()
{
    // Success is read from the folder spec and not from a return value: a parID of -9999 marks
    // failure. The methods that read the folder test for this value and also for 0.
    createNewFolder(CStr31_AC(kCanonScratchFolderName), gMiscellaneousFolder.vRefNum, gMiscellaneousFolder.parID,
                    &fScratchFolder);
    return fScratchFolder.parID != -9999;
}

// ---- Connecting ----

short TMyCanonCameraHandler::FindCamera()
{
    // The flags describe one body and may differ for the next one, so each attempt starts from
    // false and works them out again.
    fBusy = false;
    fNeedsUILock = false;
    fIsIEEE1394Camera = false;

    // On this path the SDK is not touched. A result of 0 means only that the listener was set up,
    // not that a camera has answered.
    if (isNewCanonAppEnabled()) {
        if (!setupListenerForCanonApp()) {
            DisplayNormalMessage("No Canon Camera could be found!");
            return -1;
        }
        return 0;
    }

    // The poll calls this method again and again while the camera is away. The flag keeps the SDK
    // from being initialized twice and stays set until the destructor.
    if (!fSDKInitialized) {
        if (InitializeCanonSDK() != kEdsErr_OK) {
            DisplayNormalMessage("Did NOT Successfully Initialize the Canon SDK");
            return -1;
        }
        fSDKInitialized = true;
    }
    MakeScratchFolder();

    // A session of a body that went away is let go before a new one opens.
    if (fCamera) {
        Note("EdsCloseSession");
        EdsCloseSession(fCamera);
        Note("EdsRelease");
        EdsRelease(fCamera);
        fCamera = nullptr;
    }

    EdsCameraListRef list = nullptr;
    EdsUInt32 count = 0;
    EdsDeviceInfo info {};
    Note("EdsGetCameraList");
    EdsError err = EdsGetCameraList(&list);
    if (err == kEdsErr_OK) {
        Note("EdsGetChildCount");
        err = EdsGetChildCount(list, &count);
        // An empty list is no error to the SDK. Turning it into one here keeps the next step from
        // asking for a child at index 0 that does not exist.
        if (err == kEdsErr_OK && count == 0)
            err = kEdsErr_DeviceNotFound;
    }
    if (err == kEdsErr_OK) {
        // Only the first camera in the list is used. The reference belongs to this object from
        // here on and must be released by it.
        Note("EdsGetChildAtIndex");
        err = EdsGetChildAtIndex(list, 0, &fCamera);
    }
    if (err == kEdsErr_OK) {
        if (!fCamera) {
            err = kEdsErr_DeviceNotFound;
        } else {
            Note("EdsGetDeviceInfo");
            err = EdsGetDeviceInfo(fCamera, &info);
        }
    }
    // This decides how later property calls are made: with the flag set, LockedAccess puts a UI
    // lock around each of them.
    if (err == kEdsErr_OK && info.deviceSubType == 0)
        fNeedsUILock = true;
    // The list is released whether or not the steps above succeeded. The camera has a reference of
    // its own and outlives it.
    if (list) {
        Note("EdsRelease");
        EdsRelease(list);
    }

    // The three handlers are registered before the session opens, so that events from its first
    // moments are not lost. The object handler gets `this` as its context, so this object must
    // outlive the registration; the other two get null.
    if (err == kEdsErr_OK) {
        Note("EdsSetObjectEventHandler");
        err = EdsSetObjectEventHandler(fCamera, kEdsObjectEvent_All, &handleObjectEvent, this);
        if (err != kEdsErr_OK)
            DisplayNormalMessage("TMyCanonCameraHandler::FindCamera => EdsSetObjectEventHandler failed\n");
    }
    if (err == kEdsErr_OK) {
        Note("EdsSetPropertyEventHandler");
        err = EdsSetPropertyEventHandler(fCamera, kEdsPropertyEvent_All, &handlePropertyStateEvent, nullptr);
        if (err != kEdsErr_OK)
            DisplayNormalMessage("TMyCanonCameraHandler::FindCamera => EdsSetPropertyEventHandler failed\n");
    }
    if (err == kEdsErr_OK) {
        Note("EdsSetCameraStateEventHandler");
        err = EdsSetCameraStateEventHandler(fCamera, kEdsStateEvent_All, &handleCameraStatusEvent, nullptr);
        if (err != kEdsErr_OK)
            DisplayNormalMessage("TMyCanonCameraHandler::FindCamera => EdsSetCameraStateEventHandler failed\n");
    }
    if (err == kEdsErr_OK) {
        Note("EdsOpenSession");
        err = EdsOpenSession(fCamera);
        if (err != kEdsErr_OK) {
            char text[96];
            std::snprintf(text, sizeof text, "TMyCanonCameraHandler::FindCamera => EdsOpenSession failed with code = [0x%04x]",
                          unsigned(err));
            NSLog("%s", text);
            DisplayNormalMessage(text);
        }
    }
    if (err != kEdsErr_OK) {
        // A camera without a session is not kept.
        if (fCamera) {
            Note("EdsRelease");
            EdsRelease(fCamera);
            fCamera = nullptr;
        }
        return short(err);
    }

    bool locked = false;
    // A body that needs the lock is given up if it refuses it here: the session is closed and -1
    // returned. In LockedAccess a refusal only shows a message.
    if (fNeedsUILock) {
        if (SendStatus(kEdsCameraStatusCommand_UILock) != kEdsErr_OK) {
            Note("EdsCloseSession");
            EdsCloseSession(fCamera);
            Note("EdsRelease");
            EdsRelease(fCamera);
            fCamera = nullptr;
            DisplayNormalMessage("PLEASE MAKE SURE YOU TURN OFF the LCD Display On Back of Camera Body!!!");
            return -1;
        }
        locked = true;
    }

    // Pictures go to the card as well as to the computer. If this call or the capacity call fails,
    // the error is returned and the defaults are not sent, but the session stays open; the next
    // FindCamera or ExitToMain closes it.
    const EdsUInt32 saveTo = kEdsSaveTo_Both;
    Note("EdsSetPropertyData " + Hex(kEdsPropID_SaveTo));
    err = EdsSetPropertyData(fCamera, kEdsPropID_SaveTo, 0, sizeof saveTo, &saveTo);
    if (err != kEdsErr_OK)
        DisplayNormalMessage("Unable to Set Attributte to kEdsSaveTo_Host???");

    if (err == kEdsErr_OK && !fNeedsUILock && SendStatus(kEdsCameraStatusCommand_UILock) == kEdsErr_OK) {
        // A nominal figure and not the disk's real free space: 0x7FFFFFFF units of 4096 bytes are
        // about 8.8 million million bytes. The camera checks it before shooting to the computer,
        // so it must not look full.
        const EdsCapacity capacity { 0x7FFFFFFF, 4096, 1 };
        Note("EdsSetCapacity");
        err = EdsSetCapacity(fCamera, capacity);
        if (err != kEdsErr_OK)
            DisplayNormalMessage("UNABLE to Set the Camera's Buffer Size!\nPlease Check Camera Body!!");
        SendStatus(kEdsCameraStatusCommand_UIUnLock);
    }

    // The extra zeroed byte ends the text even if the name fills all its bytes. The comparison
    // covers the first six characters only, so "EOS-1D Mark II" matches and "Canon EOS-1D X" does
    // not. If the name cannot be read, the flag stays false and downloads go in pieces.
    char product[kEdsProductNameSize + 1] {};
    if (GetProperty(kEdsPropID_ProductName, 0, product) == kEdsErr_OK && std::strncmp(product, "EOS-1D", 6) == 0)
        fIsIEEE1394Camera = true;
    // The body ends the connection unlocked.
    if (locked)
        SendStatus(kEdsCameraStatusCommand_UIUnLock);

    // This comes after the unlock above, because each property call in ApplyStoredDefaults takes
    // and drops its own lock when the body needs one.
    if (err == kEdsErr_OK)
        ApplyStoredDefaults();
    return short(err);
}

void TMyCanonCameraHandler::ApplyStoredDefaults()
{
    // Works on a copy, so all the steps use one consistent set even if the global record changes
    // meanwhile.
    const tCanonCameraSettings stored = *getMyCanonCameraSettings();
    if (stored.fileType == 0)
        return; // never stored: the factory record is all zero
    struct Step {
        EdsPropertyID property;
        EdsUInt32 code;
    };
    const Step steps[] = {
        { kEdsPropID_Av, stored.aperture },
        { kEdsPropID_Tv, stored.shutterSpeed },
        { kEdsPropID_ISOSpeed, stored.ISO },
        { kEdsPropID_ImageQuality, stored.fileType },
        { kEdsPropID_ExposureCompensation, stored.EVValue },
        { kEdsPropID_WhiteBalance, stored.whiteBalance },
    };
    for (const Step& step : steps) {
        // The camera reports which codes it accepts at the moment. An error or an empty list means
        // that the property cannot be set now, so the step is skipped and the others still run.
        EdsPropertyDesc descriptor;
        if (GetPropertyItems(step.property, &descriptor) != kEdsErr_OK || descriptor.numElements <= 0)
            continue;
        // The stored quality code is used only if it came from the same kind of body. A record
        // with the flag 188 on a body that needs no lock gives true != false: the message appears,
        // quality is skipped and the other properties are still tried.
        if (step.property == kEdsPropID_ImageQuality
            && (stored.legacyCameraFlag == kCanonLegacyCameraFlag) != fNeedsUILock) {
            DisplayNormalMessage("Your Saved Canon Defaults May Not Be Used For this Camera!\n"
                                 "The Image Quality Was Not Set.");
            continue;
        }
        // A code the body does not list is passed over silently. An ISO of 0x78 stored from one
        // camera is not sent to another whose list ends at 0x70.
        if (!DescriptorLists(descriptor, step.code))
            continue;
        // The result of SetProperty is not looked at, so one refused setting does not keep the
        // following ones from being sent.
        const EdsUInt32 code = step.code;
        SetProperty(step.property, 0, &code);
    }
}

// ---- Events ----

EdsError TMyCanonCameraHandler::handleObjectEvent(EdsObjectEvent event, EdsBaseRef object, EdsVoid* context)
{
    auto* handler = static_cast<TMyCanonCameraHandler*>(context);
    switch (event) {
    // The whole download runs inside the callback, so `object` stays valid until the release
    // below. Bodies marked as IEEE 1394 get the file in one request, the others in pieces.
    case kEdsObjectEvent_DirItemRequestTransfer:
        if (handler)
            handler->downloadImage(object, !handler->fIsIEEE1394Camera);
        break;
    case kEdsObjectEvent_VolumeInfoChanged:
    case kEdsObjectEvent_VolumeUpdateItems:
    case kEdsObjectEvent_FolderUpdateItems:
    case kEdsObjectEvent_DirItemCreated:
    case kEdsObjectEvent_DirItemRequestTransferDT:
        NSLog("handleObjectEvent = [%u] = [0x%04x]", unsigned(event), unsigned(event));
        break;
    default: {
        char text[64];
        std::snprintf(text, sizeof text, "handleObjectEvent = [%i] = [0x%04x]", int(event), unsigned(event));
        DisplayNormalMessage(text);
        break;
    }
    }
    // Each event hands over a reference that has to be released, including the events that are
    // only logged. It must come last, as the download still uses the object.
    if (object) {
        Note("EdsRelease");
        EdsRelease(object);
    }
    return kEdsErr_OK;
}

EdsError TMyCanonCameraHandler::handlePropertyStateEvent(EdsPropertyEvent event, EdsPropertyID property, EdsUInt32,
                                                         EdsVoid*)
{
    if (event == kEdsPropertyEvent_PropertyChanged)
        NSLog("handlePropertyStateEvent: property 0x%04x changed", unsigned(property));
    else if (event == kEdsPropertyEvent_PropertyDescChanged)
        NSLog("handlePropertyStateEvent: the choices of property 0x%04x changed", unsigned(property));
    else
        NSLog("handlePropertyStateEvent = [0x%04x]", unsigned(event));
    return kEdsErr_OK;
}

EdsError TMyCanonCameraHandler::handleCameraStatusEvent(EdsStateEvent event, EdsUInt32, EdsVoid*)
{
    if (event != kEdsStateEvent_Shutdown) {
        NSLog("handleCameraStatusEvent = [0x%04x]", unsigned(event));
        return kEdsErr_OK;
    }
    if (getMyInputPrefs()->bringVorlToFrontOnDisconnect)
        MyBringApplicationToFront(kOwnCreator, kApplicationType);
    DisplayNormalMessage("Camera has been disconnected!");
    // This callback was registered without a context, so the handler is looked up. The camera
    // reference is left in place here; FindCamera closes and releases it when the poll tries to
    // reconnect.
    if (TMyCanonCameraHandler* handler = CurrentCanonHandler())
        handler->SetCameraDisconnected(true);
    return kEdsErr_OK;
}

// ---- Downloading ----

EdsError TMyCanonCameraHandler::getNextDownloadStreamRef(const EdsDirectoryItemInfo& info, EdsStreamRef& stream,
                                                         std::string& hiddenPath, std::string& finalPath)
{
    // Cleared first so that downloadImage can tell from the pointer whether there is a stream to
    // release, whichever way this method returns.
    stream = nullptr;
    std::string folder;
    const bool made = MakeScratchFolder();
    const FSSpec scratch { fScratchFolder.vRefNum, fScratchFolder.parID, {} }; // the folder itself
    if (!made || FSSpecToPath(scratch, folder) != noErr || folder.empty()) {
        DisplayNormalMessage("Unable to Convert MiscellaneousFolder path??");
        return kEdsErr_FileIOError;
    }
    // A name may fill the SDK's array without a terminator, so the length is bounded by the
    // array's size.
    const std::string fileName(info.szFileName, strnlen(info.szFileName, sizeof info.szFileName));
    // Takes the last four characters: "IMG_0001.CR2" gives ".CR2". A name shorter than four
    // characters is used whole.
    const std::string extension = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : fileName;
    // The extension becomes part of a path, where a slash would point into another folder. The
    // rest of the camera's name is not used and needs no check.
    if (extension.find('/') != std::string::npos) {
        NSLog("getNextDownloadStreamRef: the camera's name %s is refused", fileName.c_str());
        return kEdsErr_InvalidParameter;
    }
    if (TMyCanonCameraHandler* current = CurrentCanonHandler())
        current->SetExtension(extension.c_str());
    else
        SetExtension(extension.c_str());
    // The tick count names the file; two pictures within one tick take the
    // next free number, so one never overwrites the other.
    for (UInt32 tick = TickCount();; ++tick) {
        const std::string name = "temp_" + std::to_string(long(tick)) + extension;
        finalPath = folder + "/" + name;
        // The leading dot marks a picture still being written. Both names must be free, because an
        // earlier download may be lying under either: if temp_5000.CR2 exists, the loop goes on to
        // temp_5001.CR2.
        hiddenPath = folder + "/." + name;
        if (!PathExists(finalPath) && !PathExists(hiddenPath))
            break;
    }
    Note("EdsCreateFileStreamEx");
    return EdsCreateFileStreamEx(hiddenPath, kEdsFileCreateDisposition_CreateAlways, kEdsAccess_ReadWrite, &stream);
}

void TMyCanonCameraHandler::downloadImage(EdsDirectoryItemRef item, bool inChunks)
{
    EdsDirectoryItemInfo info {};
    EdsStreamRef stream = nullptr;
    std::string hiddenPath, finalPath;
    Note("EdsGetDirectoryItemInfo");
    EdsError err = EdsGetDirectoryItemInfo(item, &info);
    if (err == kEdsErr_OK) {
        err = getNextDownloadStreamRef(info, stream, hiddenPath, finalPath);
        if (err != kEdsErr_OK) {
            char text[64];
            std::snprintf(text, sizeof text, "Failed EdsCreateFileStream = [%i]", int(err));
            DisplayNormalMessage(text);
        }
    }
    if (err == kEdsErr_OK) {
        EdsUInt64 done = 0;
        if (inChunks) {
            // The last request is cut to what remains, so a file of two and a half request sizes
            // takes three calls. A size of 0 skips the loop and goes straight to
            // EdsDownloadComplete.
            while (err == kEdsErr_OK && done < info.size) {
                const EdsUInt64 request = std::min<EdsUInt64>(kCanonDownloadRequest, info.size - done);
                Note("EdsDownload " + std::to_string(request));
                err = EdsDownload(item, request, stream);
                if (err == kEdsErr_OK)
                    done += request;
            }
        } else {
            Note("EdsDownload " + std::to_string(info.size));
            err = EdsDownload(item, info.size, stream);
        }
        if (err == kEdsErr_OK) {
            // Tells the camera that the transfer is over. If this call fails, err stays set and
            // the file is deleted below, although all its bytes have arrived.
            Note("EdsDownloadComplete");
            err = EdsDownloadComplete(item);
            if (err != kEdsErr_OK) {
                char text[64];
                std::snprintf(text, sizeof text, "Failed EdsDownloadComplete = [%i]", int(err));
                DisplayNormalMessage(text);
            }
        } else {
            // The camera must be told that the transfer was given up. The result is ignored, so
            // err still holds the download's own error and leads to the deletion below.
            Note("EdsDownloadCancel");
            EdsDownloadCancel(item);
            char text[64];
            std::snprintf(text, sizeof text, "Failed EdsDownload = [%i]", int(err));
            DisplayNormalMessage(text);
        }
    }
    // The release has to come before the rename, so that the file is closed by the time the poll
    // can find it.
    if (stream) {
        Note("EdsRelease");
        EdsRelease(stream); // closes the file
    } else if (!hiddenPath.empty()) {
        DisplayNormalMessage("Failed stream is NIL???");
    }
    // Without a name the failure came before a file was chosen, so there is nothing to rename or
    // delete.
    if (hiddenPath.empty())
        return;
    // Only a whole picture becomes visible to the poll.
    if (err == kEdsErr_OK) {
        if (const int renamed = RenameNoReplace(hiddenPath, finalPath); renamed != 0) {
            NSLog("downloadImage: %s could not be renamed (errno %i); it stays in the scratch folder",
                  hiddenPath.c_str(), renamed);
        }
    } else {
        ::unlink(hiddenPath.c_str());
    }
    // The folder has changed whether the picture was renamed or deleted, so its cached listing is
    // dropped; a stale one could keep the new picture from the poll.
    DropCatalogSnapshot(FolderOf(hiddenPath));
}

// ---- The poll ----

namespace {

// The first visible file of `folder` (folder-id form) that `accept` takes
// (every one without it); false when there is none.
bool firstVisibleFile(FSSpec folder, const std::function<bool(const FSSpec&)>& accept, FSSpec* out)
{
    for (SInt32 index = 1;; ++index) {
        Str255 name {};
        // The block is set up afresh for each index, because the catalog call writes its results
        // into it, including ioDirID, which is also an input.
        CInfoPBRec pb {};
        pb.hFileInfo.ioNamePtr = name;
        pb.hFileInfo.ioVRefNum = folder.vRefNum;
        pb.hFileInfo.ioDirID = static_cast<SInt32>(folder.parID);
        pb.hFileInfo.ioFDirIndex = index;
        // The index starts at 1, and the first error ends the search. Normally that is the step
        // past the last entry.
        if (PBGetCatInfoPartsSync(&pb, kCatInfoFinderInfo) != noErr)
            return false;
        if ((pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask) || (pb.hFileInfo.ioFlFndrInfo.fdFlags & kIsInvisible))
            continue;
        FSSpec candidate { folder.vRefNum, folder.parID, {} };
        candidate.name[0] = std::min<unsigned char>(name[0], sizeof candidate.name - 1);
        std::memcpy(candidate.name + 1, name + 1, candidate.name[0]);
        // A refusal only moves on to the next entry, so an `accept` that refuses everything visits
        // the whole folder. FirstWaitingScratchFile and ProcessFunction8 use it that way.
        if (accept && !accept(candidate))
            continue;
        *out = candidate;
        return true;
    }
}

} // namespace

bool getFSSpecOfFirstFileInDirectory(FSSpec folder, FSSpec* out)
{
    // Without a filter this gives the first file in the folder's own listing order, which need not
    // be the oldest.
    return out && firstVisibleFile(folder, nullptr, out);
}

bool TMyCanonCameraHandler::FirstWaitingScratchFile(FSSpec& file)
{
    if (fScratchFolder.parID == 0 || fScratchFolder.parID == -9999)
        return false;
    // Files that could not be deleted after their copy are passed over. The
    // oldest picture goes first: the files are named by the tick count, so
    // a shorter number is an earlier one ("temp_999" before "temp_1000",
    // which the folder lists first).
    bool found = false;
    FSSpec unused {};
    firstVisibleFile(
        fScratchFolder,
        [this, &found, &file](const FSSpec& candidate) {
            std::string path;
            // Paths are worked out only when one of the two sets has an entry. A candidate whose
            // path cannot be found is kept rather than passed over.
            if ((!fUndeletable.empty() || !fLeftOvers.empty()) && FSSpecToPath(candidate, path) == noErr
                && (fUndeletable.count(path) || fLeftOvers.count(path)))
                return false;
            const auto older = [](const FSSpec& a, const FSSpec& b) {
                if (a.name[0] != b.name[0])
                    return a.name[0] < b.name[0];
                return std::memcmp(a.name + 1, b.name + 1, a.name[0]) < 0;
            };
            if (!found || older(candidate, file))
                file = candidate;
            found = true;
            return false; // every file is looked at
        },
        &unused);
    return found;
}

bool TMyCanonCameraHandler::Check4NewFiles()
{
    FSSpec waiting {};
    // SaveImage lets the application handle events, through which this poll could be entered
    // again; fBusy keeps a second run from taking the same file. One picture is taken per call,
    // and after a failure the file is still there for the next.
    if (!fBusy && FirstWaitingScratchFile(waiting)) {
        fBusy = true;
        setApplicationIdleFreq(kNoIdle);
        fDownloadedFile = waiting;
        SaveImage();
        setApplicationIdleFreq(kPollTicks);
        fBusy = false;
    }
    if (fCameraDisconnected) {
        setApplicationIdleFreq(kNoIdle);
        // If no camera is found the flag stays set, so the search is repeated at the next poll. It
        // is cleared only after the broadcast.
        if (FindCamera() == 0) {
            Broadcast(kChangeReconnected, false);
            fCameraDisconnected = false;
        }
        setApplicationIdleFreq(kPollTicks);
    }
    return false;
}

bool TMyCanonCameraHandler::SaveImage()
{
    Broadcast(kChangeAcquiring, false);
    myNewApplicationPollEvent();

    FSSpec target = GetStartSittingFSSpec();
    target.name[0] = 0;
    // Without gap filling the number follows the count, so 12 files give 13. With it the search
    // starts at 1 and MakeCaptureNameUnique is left to move past names already taken.
    const long number = getMyStartSittingPrefs()->fillInGaps4Numbering ? 1 : GetNumberOfFiles() + 1;
    CStr255_AC name;
    GetFileName(number, name);
    SetName(target, std::string(name.Bytes()));
    // Random id names are not numbered, so they keep the name they were given.
    if (getBaseNamePrefPtr()->type != kRandomIdBaseName)
        MakeCaptureNameUnique(target);
    // Set before the copy and again in CopyImageToFolder, since the copy may end up under another
    // name.
    SetCurrentFile(target);
    return CopyImageToFolder(&target, false);
}

bool TMyCanonCameraHandler::DeleteScratchFile(const FSSpec& file)
{
    OSErr err = noErr;
    for (int attempt = 1; attempt <= kDeleteAttempts; ++attempt) {
        err = FSpDelete(&file);
        // A file that is already gone counts as deleted, since the aim has been reached.
        if (err == noErr || err == fnfErr)
            return true;
        // The wait comes only between attempts: nine waits of 15 ticks are 135 ticks, so a file
        // that cannot be deleted holds up the caller for about two and a quarter seconds.
        if (attempt < kDeleteAttempts)
            Delay(kDeleteRetryTicks, nullptr);
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "TMyCanonCameraHandler::CopyImageToFolder =>\nUnable to delete tempfile after [%i] tries??\n"
                  "[ErrorCode = %i = 0x%02x]",
                  kDeleteAttempts, int(err), unsigned(UInt16(err)));
    DisplayNormalMessage(text);
    std::string path;
    // Remembering the path keeps the poll from copying the same picture into the sitting again and
    // again.
    if (FSSpecToPath(file, path) == noErr || !path.empty())
        fUndeletable.insert(path);
    return false;
}

bool TMyCanonCameraHandler::CopyImageToFolder(FSSpec* target, bool)
{
    if (!target)
        return false;
    std::string sourcePath, targetPath;
    if (FSSpecToPath(fDownloadedFile, sourcePath) != noErr || sourcePath.empty()) {
        NSLog("CopyImageToFolder: the scratch file %s is gone", NameOf(fDownloadedFile).c_str());
        return false;
    }
    // The target normally does not exist yet, so fnfErr is expected here and the path is still
    // usable.
    const OSErr pathErr = FSSpecToPath(*target, targetPath);
    if ((pathErr != noErr && pathErr != fnfErr) || targetPath.empty()) {
        Broadcast(kChangeReconnected, false);
        return false;
    }
    const std::string folderPath = FolderOf(targetPath);
    // Drops the folder and the slash: "/s/12.CR2" with the folder "/s" leaves "12.CR2".
    std::string diskName = targetPath.substr(folderPath.size() + 1);
    // The copy never replaces a file: a name taken meanwhile gives way to the
    // next free one (a random id name is not numbered: it is refused).
    const bool randomName = getBaseNamePrefPtr()->type == kRandomIdBaseName;
    FSSpec candidate = *target;
    // The lambda works on its own candidate, which it moves on with each call, so repeated clashes
    // continue from the last name tried. An empty string means that no further name could be
    // formed.
    const auto nextName = [&]() -> std::string {
        getUniqueNameFromExisting(&candidate);
        std::string path;
        const OSErr err = FSSpecToPath(candidate, path);
        if ((err != noErr && err != fnfErr) || path.empty())
            return {};
        return path.substr(FolderOf(path).size() + 1);
    };
    int error = 0;
    const VerifiedCopyResult result = copyFileVerified(sourcePath, folderPath, diskName,
                                                       randomName ? VerifiedCopyClash::refuse
                                                                  : VerifiedCopyClash::nextFree,
                                                       nextName, &error);
    if (result != VerifiedCopyResult::copied) {
        NSLog("CopyImageToFolder: %s was not copied into %s (result %i, errno %i); it waits for the next poll",
              sourcePath.c_str(), folderPath.c_str(), int(result), error);
        Broadcast(kChangeReconnected, false);
        return false;
    }
    // The spec is rebuilt from the name on disk, which may differ from the one asked for after a
    // clash. If that fails, the target stays as it was.
    FSSpec copy {};
    if (PathToFSSpec(folderPath + "/" + diskName, &copy) == noErr)
        *target = copy;
    DropCatalogSnapshot(folderPath);

    // The scratch file goes only after the copy has been reported good. The result is ignored,
    // because a file that cannot be deleted does not undo the copy.
    DeleteScratchFile(fDownloadedFile);
    DropCatalogSnapshot(FolderOf(sourcePath));

    SetCurrentFile(*target);
    // The list must hold the file before the two broadcasts, which refer to its last object.
    AddFileToList(*target);
    SysBeep(1);
    SysBeep(1);
    Broadcast(kChangeImageShown, true);
    Broadcast(kChangeImageAdded, true);
    return true;
}

// ---- The shutter and the keys ----

short TMyCanonCameraHandler::GrabImage()
{
    if (isNewCanonAppEnabled()) {
        mySendGrabImageNotification();
        return 0;
    }
    // Without a camera the call does nothing and still returns 0, so the result does not tell
    // whether a picture was taken.
    if (!fCamera)
        return 0;
    // The shutter is released only if the lock was accepted, and the unlock follows only then. The
    // picture itself arrives later through handleObjectEvent.
    if (SendStatus(kEdsCameraStatusCommand_UILock) == kEdsErr_OK) {
        Note("TakePicture");
        EdsSendCommand(fCamera, kEdsCameraCommand_TakePicture, 0);
        SendStatus(kEdsCameraStatusCommand_UIUnLock);
    }
    return 0;
}

bool TMyCanonCameraHandler::DoHandleMyKeys(TToolboxEvent* event)
{
    // The space bar releases the shutter only during a sitting. Returning false leaves the key to
    // others; true marks it as handled.
    if (!event || !IsStartSitting() || event->GetCharacter() != ' ')
        return false;
    GrabImage();
    return true;
}

void TMyCanonCameraHandler::TakeLastPictures()
{
    if (!IsStartSitting() || fBusy)
        return;
    FSSpec waiting {};
    // Each picture taken is deleted or entered in fUndeletable, so the search moves on to the next
    // one. A failed copy leaves the file first in line, and without the return below the loop
    // would not end.
    while (FirstWaitingScratchFile(waiting)) {
        fBusy = true;
        fDownloadedFile = waiting;
        const bool taken = SaveImage();
        fBusy = false;
        if (!taken)
            return; // it waits in the scratch folder
    }
}

short TMyCanonCameraHandler::ProcessFunction11()
{
    TakeLastPictures();
    return 0;
}

short TMyCanonCameraHandler::ProcessFunction8()
{
    // Cleared first, so the answer given now replaces the one from an earlier call. Files left out
    // before are offered again.
    fLeftOvers.clear();
    std::vector<std::string> waiting;
    if (fScratchFolder.parID != 0 && fScratchFolder.parID != -9999) {
        FSSpec unused {};
        // The filter refuses each file on purpose: it only collects the paths, and the result of
        // the search is not needed.
        firstVisibleFile(
            fScratchFolder,
            [this, &waiting](const FSSpec& candidate) {
                std::string path;
                if (FSSpecToPath(candidate, path) == noErr && !path.empty() && !fUndeletable.count(path))
                    waiting.push_back(path);
                return false;
            },
            &unused);
    }
    if (waiting.empty())
        return 0;
    const CStr255_AC count(std::to_string(waiting.size()).c_str());
    ParamText(count.Data(), nullptr, nullptr, nullptr);
    // Any answer but 2 counts as leaving the pictures: their paths go into fLeftOvers and the poll
    // passes them over, while the files stay on disk. For 2 nothing more is needed, since the poll
    // takes them by itself.
    if (MacAppAlert(kLeftOverPicturesAlert, nullptr, kLeaveLeftOversAnswer) != kAddLeftOversAnswer)
        fLeftOvers.insert(waiting.begin(), waiting.end());
    return 0;
}

void TMyCanonCameraHandler::ExitToMain()
{
    if (!fCamera)
        return;
    // Ends the session but leaves the SDK initialized, so a later FindCamera can connect at once.
    // Clearing fCamera keeps the destructor from closing the session a second time.
    Note("EdsCloseSession");
    EdsCloseSession(fCamera);
    Note("EdsRelease");
    EdsRelease(fCamera);
    fCamera = nullptr;
}

short TMyCanonCameraHandler::GetIconAndStatusText(CStr255_AC& text)
{
    // 0xC9 is the ellipsis in MacRoman.
    text = fStatusPrefix + " Camera Ready\xC9";
    return kCanonStatusIcon;
}

short TMyCanonCameraHandler::ProcessFunction6()
{
    if (IsSchoolPhotographyMode() || getMyStartSittingPrefs()->copyImagePref.showCopiedFileOnly)
        return 0;
    tInputPrefs* prefs = getMyInputPrefs();
    // Automatic marking is switched off while the files already in the sitting folder are listed,
    // as they are not new captures, and is put back afterwards. Any nonzero setting comes back as
    // 1.
    const bool marked = prefs->autoMarkNewImages != 0;
    prefs->autoMarkNewImages = 0;
    const FSSpec& sitting = GetStartSittingFSSpec();
    PutFilesInList(sitting.vRefNum, sitting.parID, false);
    prefs->autoMarkNewImages = marked ? 1 : 0;
    return 0;
}

// ---- Properties ----

EdsError TMyCanonCameraHandler::LockedAccess(const char* name, const std::function<EdsError()>& access)
{
    bool locked = false;
    // If the lock is refused the access is still tried, and no unlock is sent for a lock that was
    // not obtained. The error returned is that of the access, so a refused lock shows up only in
    // the message.
    if (fNeedsUILock) {
        if (SendStatus(kEdsCameraStatusCommand_UILock) == kEdsErr_OK) {
            locked = true;
        } else {
            char text[128];
            std::snprintf(text, sizeof text, "TMyCanonCameraHandler::%s => 02-27-08 kEdsCameraStatusCommand_UILock failed???",
                          name);
            DisplayNormalMessage(text);
        }
    }
    const EdsError err = access();
    if (locked)
        SendStatus(kEdsCameraStatusCommand_UIUnLock);
    return err;
}

// The property buffers of the callers hold a UInt32 code or the 32-byte
// product name: a larger size the camera reports is refused.
EdsError TMyCanonCameraHandler::GetProperty(EdsPropertyID propertyID, EdsInt32 param, void* out)
{
    if (!out)
        return kEdsErr_InvalidPointer;
    return LockedAccess("GetProperty", [&]() -> EdsError {
        EdsDataType type = 0;
        EdsUInt32 size = 0;
        Note("EdsGetPropertySize " + Hex(propertyID));
        // The size is asked for first because the data call must be given it. The type is filled
        // in by the same call but not used.
        EdsError err = EdsGetPropertySize(fCamera, propertyID, param, &type, &size);
        if (err == kEdsErr_OK && size > kEdsProductNameSize)
            err = kEdsErr_InvalidParameter;
        if (err == kEdsErr_OK) {
            Note("EdsGetPropertyData " + Hex(propertyID));
            err = EdsGetPropertyData(fCamera, propertyID, param, size, out);
        }
        return err;
    });
}

EdsError TMyCanonCameraHandler::SetProperty(EdsPropertyID propertyID, EdsInt32 param, const void* data)
{
    if (!data)
        return kEdsErr_InvalidPointer;
    return LockedAccess("SetProperty", [&]() -> EdsError {
        EdsDataType type = 0;
        EdsUInt32 size = 0;
        Note("EdsGetPropertySize " + Hex(propertyID));
        EdsError err = EdsGetPropertySize(fCamera, propertyID, param, &type, &size);
        // `data` points at a single 32-bit code, so a larger size would make the SDK read past it.
        if (err == kEdsErr_OK && size > sizeof(EdsUInt32))
            err = kEdsErr_InvalidParameter; // the codes set here are 32-bit values
        if (err == kEdsErr_OK) {
            Note("EdsSetPropertyData " + Hex(propertyID));
            err = EdsSetPropertyData(fCamera, propertyID, param, size, data);
        }
        return err;
    });
}

EdsError TMyCanonCameraHandler::GetPropertyItems(EdsPropertyID propertyID, EdsPropertyDesc* descriptor)
{
    if (!descriptor)
        return kEdsErr_InvalidPointer;
    // The descriptor holds what the camera accepts at present, so it should be read again after a
    // change of camera. Its contents count only when the result is kEdsErr_OK.
    return LockedAccess("GetPropertyItems", [&]() -> EdsError {
        Note("EdsGetPropertyDesc " + Hex(propertyID));
        return EdsGetPropertyDesc(fCamera, propertyID, descriptor);
    });
}

EdsError TMyCanonCameraHandler::SetImageQuality(EdsUInt32 value)
{
    NSLog("SetImageQuality = [0x%08x]", unsigned(value));
    return SetProperty(kEdsPropID_ImageQuality, 0, &value);
}

EdsError TMyCanonCameraHandler::SetWhiteBalance(EdsUInt32 value)
{
    // The setters do not look at the camera's list of accepted codes as ApplyStoredDefaults does,
    // so a code it will not take comes back as the SDK's error. Passing the parameter's address is
    // enough, as SetProperty finishes its SDK calls before it returns.
    return SetProperty(kEdsPropID_WhiteBalance, 0, &value);
}

EdsError TMyCanonCameraHandler::SetExposureCompensation(EdsUInt32 value)
{
    return SetProperty(kEdsPropID_ExposureCompensation, 0, &value);
}

EdsError TMyCanonCameraHandler::SetISO(EdsUInt32 value)
{
    return SetProperty(kEdsPropID_ISOSpeed, 0, &value);
}

EdsError TMyCanonCameraHandler::SetShutterSpeed(EdsUInt32 value)
{
    return SetProperty(kEdsPropID_Tv, 0, &value);
}

EdsError TMyCanonCameraHandler::SetAperture(EdsUInt32 value)
{
    // The value is a code and not the f-number: 0x30 asks for 5.6, as in the aperture table of
    // CanonValueTexts.cpp.
    return SetProperty(kEdsPropID_Av, 0, &value);
}
