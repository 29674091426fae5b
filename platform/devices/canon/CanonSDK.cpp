/*
 * Offers Canon's SDK calls on top of a CameraDevice. A call turns an opaque reference back into a
 * shared object through the registry and works on what it finds. The usual path is to initialize,
 * get the list, take a child as the camera, set handlers and open a session; an announced picture
 * then reaches the object handler as a directory item, which is downloaded into a file stream.
 * Coded properties are translated by CanonPropertyCodes on the way in and out. One mutex guards
 * the registry and another each camera's state, and neither is held while a handler or a session
 * call runs.
 */
#include "CanonSDK.h"
#include "base/CLocaleText.h"

#include "devices/CameraDevice.h"
#include "system/Log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

// Every referenced object: a camera list, a camera, a directory item or a
// stream. The registry below owns them; a reference is the object's address.
struct EdsOpaqueObject {
    // The virtual destructor also makes the type polymorphic, which the dynamic cast in Lookup
    // needs.
    virtual ~EdsOpaqueObject() = default;
};

namespace {

// How much of a download is read from the camera in one call (a request of
// the whole file, as bodies downloaded in one piece make, is served in parts
// of this size).
constexpr EdsUInt64 kReadPart = 1 << 20;

// ---------------------------------------------------------------------------
// The SDK's state and the live references.

std::mutex gMutex;
// Checked when a list is made and when a session is opened; references made earlier stay known
// after EdsTerminateSDK.
bool gInitialized = false;                    // guarded by gMutex
// Lists and camera cores hold their own share, so resetting this one does not take the device away
// from them.
std::shared_ptr<CameraDevice> gDevice;        // guarded by gMutex
// The count is the program's hold on the reference. Calls in progress hold the object through
// their own shared pointers, so it may outlive its entry.
struct Entry {
    std::shared_ptr<EdsOpaqueObject> object;
    EdsUInt32 count = 0;
};
std::map<EdsOpaqueObject*, Entry> gObjects;   // guarded by gMutex

// The count of 1 belongs to whoever receives the reference and is given back with EdsRelease. The
// address is read before the move, since the pointer is empty afterwards.
EdsBaseRef Register(std::shared_ptr<EdsOpaqueObject> object)
{
    EdsOpaqueObject* ref = object.get();
    std::lock_guard lock(gMutex);
    gObjects[ref] = { std::move(object), 1 };
    return ref;
}

// The live object behind a reference, when it is of the kind asked for. The
// copy keeps it alive for the call even when another thread releases it.
template <class T>
std::shared_ptr<T> Lookup(EdsBaseRef ref)
{
    // The reference is only compared as a key, never followed, so null or a pointer not in the map
    // gives a null result. So does a live object of another kind, such as a stream passed as a
    // camera.
    std::lock_guard lock(gMutex);
    const auto found = gObjects.find(ref);
    if (found == gObjects.end())
        return nullptr;
    return std::dynamic_pointer_cast<T>(found->second.object);
}

// Camera errors (libgphoto2's numbers) as the SDK's.
EdsError FromCameraError(int result)
{
    switch (result) {
    case kCameraOK:
        return kEdsErr_OK;
    case kCameraErrorBadParameters:
        return kEdsErr_InvalidParameter;
    case kCameraErrorNotSupported:
        return kEdsErr_NotSupported;
    case kCameraErrorIO:
    case kCameraErrorIORead:
    case kCameraErrorIOUSBFind:
    case -31: // I/O init
    case -35: // I/O write
    case -37: // I/O update
    case -51: // USB clear halt
    case -53: // USB claim
        return kEdsErr_CommDisconnected;
    default:
        return kEdsErr_InternalError;
    }
}

// A setting the body does not have: no such widget, or no settings at all.
bool IsAbsentSetting(int result)
{
    return result == kCameraErrorBadParameters || result == kCameraErrorNotSupported;
}

// Zeros fill the whole field first, so the text is terminated and no old bytes remain behind it. A
// longer text is cut to size - 1 bytes: a 32-byte field keeps 31.
void CopyText(const std::string& text, EdsChar* out, std::size_t size)
{
    if (!size)
        return;
    std::memset(out, 0, size);
    std::memcpy(out, text.data(), std::min(text.size(), size - 1));
}

std::string Lowered(std::string text)
{
    return AsciiLowercased(text);
}

// ---------------------------------------------------------------------------
// The objects.

struct CameraListObject final : EdsOpaqueObject {
    std::shared_ptr<CameraDevice> device;
    // A snapshot from the moment the list was made, so count and indexes stay stable while cameras
    // come and go.
    std::vector<CameraDeviceInfo> cameras;
};

// One camera and its session. Shared with the session's events and with the
// directory items it announced, which may outlive the camera's reference.
class CameraCore : public std::enable_shared_from_this<CameraCore> {
public:
    CameraCore(std::shared_ptr<CameraDevice> device, CameraDeviceInfo info)
        : fDevice(std::move(device))
        , fInfo(std::move(info))
    {
    }

    const CameraDeviceInfo& Info() const { return fInfo; }

    // The returned copy keeps the session object alive for the call that uses it, even if Close
    // takes it out of the core meanwhile.
    std::shared_ptr<CameraDeviceSession> Session()
    {
        std::lock_guard lock(fMutex);
        return fSession;
    }

    // A call on a camera already open succeeds without a new session. The mutex is let go before
    // the device is asked, because events from the new session take it themselves.
    EdsError Open()
    {
        {
            std::lock_guard lock(fMutex);
            if (fSession)
                return kEdsErr_OK;
        }
        // The events hold the core weakly: the core owns the session, so a strong reference in the
        // session's events would form a cycle. An event that arrives after the core is gone does
        // nothing.
        std::weak_ptr<CameraCore> weak = weak_from_this();
        CameraDeviceEvents events;
        events.fileAdded = [weak](const CameraDeviceFile& file) {
            if (const std::shared_ptr<CameraCore> core = weak.lock())
                core->FileAdded(file);
        };
        events.deviceLost = [weak] {
            if (const std::shared_ptr<CameraCore> core = weak.lock())
                core->Lost();
        };
        int error = kCameraOK;
        std::unique_ptr<CameraDeviceSession> session = fDevice->OpenSession(fInfo, std::move(events), error);
        if (!session) {
            NSLog("canon: cannot open a session on %s (%s): error %d", fInfo.model.c_str(), fInfo.port.c_str(), error);
            // While opening, these two errors are reported as a device not found; FromCameraError
            // would call them a lost connection, as it does for a session already running.
            return error == kCameraErrorIOUSBFind || error == kCameraErrorIO ? kEdsErr_DeviceNotFound
                                                                             : FromCameraError(error);
        }
        std::lock_guard lock(fMutex);
        fSession = std::move(session);
        // Lets the new session report a loss of its own after an earlier one was lost.
        fLostReported = false;
        return kEdsErr_OK;
    }

    // Takes the session out under the lock and closes it outside, so an event that needs fMutex
    // during the closing is not blocked by it. A second Close does nothing. The handlers stay set
    // for a later Open.
    void Close()
    {
        std::shared_ptr<CameraDeviceSession> session;
        {
            std::lock_guard lock(fMutex);
            session = std::move(fSession);
            fSession.reset();
        }
        if (session)
            session->Close();
    }

    // Event, handler and context change together under the lock, so an event cannot pair a new
    // handler with an old context. A later call replaces the earlier handler, and null turns it
    // off.
    void SetObjectHandler(EdsObjectEvent event, EdsObjectEventHandler handler, EdsVoid* context)
    {
        std::lock_guard lock(fMutex);
        fObjectEvent = event;
        fObjectHandler = handler;
        fObjectContext = context;
    }

    void SetPropertyHandler(EdsPropertyEvent event, EdsPropertyEventHandler handler, EdsVoid* context)
    {
        // Kept for its shape: libgphoto2 announces no property changes.
        std::lock_guard lock(fMutex);
        fPropertyEvent = event;
        fPropertyHandler = handler;
        fPropertyContext = context;
    }

    void SetStateHandler(EdsStateEvent event, EdsStateEventHandler handler, EdsVoid* context)
    {
        std::lock_guard lock(fMutex);
        fStateEvent = event;
        fStateHandler = handler;
        fStateContext = context;
    }

    EdsUInt32 SaveTo()
    {
        std::lock_guard lock(fMutex);
        return fSaveTo;
    }

    void SetSaveTo(EdsUInt32 value)
    {
        std::lock_guard lock(fMutex);
        fSaveTo = value;
    }

private:
    void FileAdded(const CameraDeviceFile& file); // below, with the items
    // Tells the program of a lost camera as a shutdown event, at most once per session. The
    // session itself stays in place until Close.
    void Lost()
    {
        EdsStateEventHandler handler;
        EdsVoid* context;
        {
            std::lock_guard lock(fMutex);
            if (fLostReported)
                return;
            // Set even when no handler listens, so a handler installed later does not hear of this
            // loss.
            fLostReported = true;
            if (!fStateHandler || (fStateEvent != kEdsStateEvent_All && fStateEvent != kEdsStateEvent_Shutdown)) {
                NSLog("canon: %s is gone; no state handler hears it", fInfo.model.c_str());
                return;
            }
            handler = fStateHandler;
            context = fStateContext;
        }
        // Called without the lock, because the handler may call back into the SDK for this camera
        // and would then wait for a mutex its own thread holds.
        handler(kEdsStateEvent_Shutdown, 0, context);
    }

    const std::shared_ptr<CameraDevice> fDevice;
    const CameraDeviceInfo fInfo;

    std::mutex fMutex;
    // Guarded by fMutex.
    std::shared_ptr<CameraDeviceSession> fSession;
    bool fLostReported = false;
    // Changes only after a successful write of the property; it is not read back from the body.
    EdsUInt32 fSaveTo = kEdsSaveTo_Camera;
    EdsObjectEvent fObjectEvent = 0;
    EdsObjectEventHandler fObjectHandler = nullptr;
    EdsVoid* fObjectContext = nullptr;
    EdsPropertyEvent fPropertyEvent = 0;
    EdsPropertyEventHandler fPropertyHandler = nullptr;
    EdsVoid* fPropertyContext = nullptr;
    EdsStateEvent fStateEvent = 0;
    EdsStateEventHandler fStateHandler = nullptr;
    EdsVoid* fStateContext = nullptr;
};

// What a camera reference points to. It is separate from the core so that releasing the reference
// ends the session although directory items still share the core; those items then answer
// kEdsErr_SessionNotOpen.
struct CameraObject final : EdsOpaqueObject {
    explicit CameraObject(std::shared_ptr<CameraCore> core)
        : core(std::move(core))
    {
    }
    ~CameraObject() override { core->Close(); } // the last reference ends the session
    const std::shared_ptr<CameraCore> core;
};

// One announced picture. It asks the core for the session at each use, so after a close and reopen
// through the same camera reference the new session serves it.
struct ItemObject final : EdsOpaqueObject {
    std::shared_ptr<CameraCore> core;
    CameraDeviceFile file;
};

// An output file. Its descriptor is closed when the last share goes, which may be that of a
// running download rather than the registry's.
struct StreamObject final : EdsOpaqueObject {
    ~StreamObject() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    std::string path;
    std::mutex mutex;
    int fd = -1;            // guarded by mutex
    // The offset in the output file and in the camera's file alike; see EdsDownload.
    EdsUInt64 position = 0; // guarded by mutex
};

// Turns an announcement into a directory item for the program. The item is registered only after a
// fitting handler was found, since nobody would release it otherwise.
void CameraCore::FileAdded(const CameraDeviceFile& file)
{
    EdsObjectEventHandler handler;
    EdsVoid* context;
    {
        std::lock_guard lock(fMutex);
        if (!fObjectHandler
            || (fObjectEvent != kEdsObjectEvent_All && fObjectEvent != kEdsObjectEvent_DirItemRequestTransfer)) {
            NSLog("canon: %s announced %s; no object handler hears it", fInfo.model.c_str(), file.name.c_str());
            return;
        }
        handler = fObjectHandler;
        context = fObjectContext;
    }
    auto item = std::make_shared<ItemObject>();
    item->core = shared_from_this();
    item->file = file;
    // The handler owns the item's count and releases it.
    handler(kEdsObjectEvent_DirItemRequestTransfer, Register(std::move(item)), context);
}

// The camera behind a reference, with its open session.
struct OpenCamera {
    std::shared_ptr<CameraCore> core;
    std::shared_ptr<CameraDeviceSession> session;
};

// First step of the calls that need a session; it tells an unknown reference from a camera without
// one. Callers use the result as a condition, which relies on kEdsErr_OK being 0.
EdsError GetOpenCamera(EdsBaseRef ref, OpenCamera& camera)
{
    const std::shared_ptr<CameraObject> object = Lookup<CameraObject>(ref);
    if (!object)
        return kEdsErr_InvalidHandle;
    camera.core = object->core;
    camera.session = camera.core->Session();
    return camera.session ? kEdsErr_OK : kEdsErr_SessionNotOpen;
}

// ---------------------------------------------------------------------------
// Settings.

// The UI lock: the body's "uilock" toggle where it has one; a body without
// one has nothing to lock and accepts.
EdsError SetUILock(CameraDeviceSession& session, bool locked)
{
    CameraDeviceSetting setting;
    // The read settles whether the toggle exists, so an error from the write below is a real
    // failure and is passed on.
    const int found = session.GetSetting("uilock", setting);
    if (IsAbsentSetting(found))
        return kEdsErr_OK;
    if (found != kCameraOK)
        return FromCameraError(found);
    const int result = session.SetSetting("uilock", locked ? "1" : "0");
    if (result != kCameraOK)
        NSLog("canon: %s refused the UI %s (error %d)", session.Camera().model.c_str(), locked ? "lock" : "unlock",
              result);
    return FromCameraError(result);
}

// Where pictures go: the memory card keeps every picture on the card, and
// libgphoto2 announces each one; a body without the setting announces them
// anyway.
EdsError SetSaveTo(OpenCamera& camera, EdsUInt32 value)
{
    if (value != kEdsSaveTo_Camera && value != kEdsSaveTo_Host && value != kEdsSaveTo_Both)
        return kEdsErr_InvalidParameter;
    CameraDeviceSetting setting;
    const int found = camera.session->GetSetting("capturetarget", setting);
    if (IsAbsentSetting(found)) {
        // Remembered although nothing is sent, so reading the property gives back what the program
        // set.
        camera.core->SetSaveTo(value);
        return kEdsErr_OK;
    }
    if (found != kCameraOK)
        return FromCameraError(found);
    // Camera and Both ask for the card, and the difference between them lives only in the core.
    // The word is searched for in the lowercase choice, so "Memory card" fits "card" and "Internal
    // RAM" fits "ram".
    const std::string wanted = value == kEdsSaveTo_Host ? "ram" : "card";
    const auto choice = std::find_if(setting.choices.begin(), setting.choices.end(), [&](const std::string& text) {
        return Lowered(text).find(wanted) != std::string::npos;
    });
    if (choice == setting.choices.end()) {
        NSLog("canon: %s offers no capture target for %u", camera.session->Camera().model.c_str(), value);
        return kEdsErr_NotSupported;
    }
    const int result = camera.session->SetSetting("capturetarget", *choice);
    // A write the camera refuses leaves the old value readable.
    if (result == kCameraOK)
        camera.core->SetSaveTo(value);
    return FromCameraError(result);
}

// A coded setting as libgphoto2 holds it.
EdsError GetCodedSetting(CameraDeviceSession& session, EdsPropertyID propertyID, CameraDeviceSetting& setting)
{
    // A property without a coded setting is answered here without asking the camera. A setting the
    // body lacks gives the same error, so callers have one code to handle.
    const std::string name = CanonSettingNameForProperty(propertyID);
    if (name.empty())
        return kEdsErr_PropertiesUnavailable;
    const int result = session.GetSetting(name, setting);
    if (IsAbsentSetting(result))
        return kEdsErr_PropertiesUnavailable;
    return FromCameraError(result);
}

// "Canon EOS 5D Mark II" becomes "EOS 5D Mark II"; a model without the prefix stays as it is.
std::string ProductName(const CameraDeviceInfo& info)
{
    const std::string prefix = "Canon ";
    return info.model.rfind(prefix, 0) == 0 ? info.model.substr(prefix.size()) : info.model;
}

} // namespace

// ---------------------------------------------------------------------------

EdsError EdsInitializeSDK()
{
    // Fetched before the lock is taken. A second call replaces the device for lists made from then
    // on, while existing lists keep theirs.
    std::shared_ptr<CameraDevice> device = GetCameraDevice();
    std::lock_guard lock(gMutex);
    gDevice = std::move(device);
    gInitialized = true;
    return kEdsErr_OK;
}

// Ends the sessions but leaves the registry filled: references still have to be released. The
// cameras are collected under the lock and closed after it, because a handler running meanwhile
// may need gMutex for its own SDK calls.
EdsError EdsTerminateSDK()
{
    std::vector<std::shared_ptr<CameraObject>> cameras;
    {
        std::lock_guard lock(gMutex);
        gInitialized = false;
        gDevice.reset();
        for (const auto& [ref, entry] : gObjects)
            if (auto camera = std::dynamic_pointer_cast<CameraObject>(entry.object))
                cameras.push_back(std::move(camera));
    }
    for (const std::shared_ptr<CameraObject>& camera : cameras)
        camera->core->Close();
    return kEdsErr_OK;
}

EdsError EdsGetCameraList(EdsCameraListRef* outCameraList)
{
    if (!outCameraList)
        return kEdsErr_InvalidPointer;
    *outCameraList = nullptr;
    auto list = std::make_shared<CameraListObject>();
    {
        std::lock_guard lock(gMutex);
        if (!gInitialized)
            return kEdsErr_InternalError;
        list->device = gDevice;
    }
    // Asked outside gMutex, so other threads can use their references during the search.
    list->cameras = list->device->Cameras(kCanonVendorID);
    *outCameraList = Register(std::move(list));
    return kEdsErr_OK;
}

EdsError EdsGetChildCount(EdsBaseRef ref, EdsUInt32* outCount)
{
    if (!outCount)
        return kEdsErr_InvalidPointer;
    // Only a camera list has children here; a camera reference gives kEdsErr_InvalidHandle.
    const std::shared_ptr<CameraListObject> list = Lookup<CameraListObject>(ref);
    if (!list)
        return kEdsErr_InvalidHandle;
    *outCount = static_cast<EdsUInt32>(list->cameras.size());
    return kEdsErr_OK;
}

EdsError EdsGetChildAtIndex(EdsBaseRef ref, EdsInt32 index, EdsBaseRef* outRef)
{
    if (!outRef)
        return kEdsErr_InvalidPointer;
    *outRef = nullptr;
    const std::shared_ptr<CameraListObject> list = Lookup<CameraListObject>(ref);
    if (!list)
        return kEdsErr_InvalidHandle;
    if (index < 0 || static_cast<std::size_t>(index) >= list->cameras.size())
        return kEdsErr_InvalidParameter;
    // A new core is made on each call, so asking twice for one index gives two references with
    // separate sessions and handlers. The core has its own copy of the camera's data, and the list
    // may be released right after.
    auto core = std::make_shared<CameraCore>(list->device, list->cameras[static_cast<std::size_t>(index)]);
    *outRef = Register(std::make_shared<CameraObject>(std::move(core)));
    return kEdsErr_OK;
}

EdsError EdsGetDeviceInfo(EdsCameraRef camera, EdsDeviceInfo* outDeviceInfo)
{
    if (!outDeviceInfo)
        return kEdsErr_InvalidPointer;
    const std::shared_ptr<CameraObject> object = Lookup<CameraObject>(camera);
    if (!object)
        return kEdsErr_InvalidHandle;
    // Needs no open session, since the data was found together with the list.
    const CameraDeviceInfo& info = object->core->Info();
    *outDeviceInfo = EdsDeviceInfo {};
    CopyText(info.port, outDeviceInfo->szPortName, sizeof outDeviceInfo->szPortName);
    CopyText(info.model, outDeviceInfo->szDeviceDescription, sizeof outDeviceInfo->szDeviceDescription);
    // libgphoto2's "ptp2" driver speaks the current protocol; its older
    // Canon driver (and any other) the legacy one.
    outDeviceInfo->deviceSubType = info.driver == "ptp2" ? 1 : 0;
    return kEdsErr_OK;
}

EdsUInt32 EdsRelease(EdsBaseRef ref)
{
    // Declared before the lock and therefore destroyed after it. Destroying a camera closes its
    // session, which under gMutex would block any handler calling the SDK at that time.
    std::shared_ptr<EdsOpaqueObject> last; // destroyed outside the lock
    std::lock_guard lock(gMutex);
    const auto found = gObjects.find(ref);
    // The value returned for a reference the registry does not know; otherwise the result is the
    // remaining count.
    if (found == gObjects.end())
        return 0xFFFFFFFF;
    const EdsUInt32 left = --found->second.count;
    if (!left) {
        last = std::move(found->second.object);
        gObjects.erase(found);
    }
    return left;
}

EdsError EdsSetObjectEventHandler(EdsCameraRef camera, EdsObjectEvent event, EdsObjectEventHandler handler,
                                  EdsVoid* context)
{
    const std::shared_ptr<CameraObject> object = Lookup<CameraObject>(camera);
    if (!object)
        return kEdsErr_InvalidHandle;
    // Works without an open session; a handler set before EdsOpenSession is in place for the first
    // event.
    object->core->SetObjectHandler(event, handler, context);
    return kEdsErr_OK;
}

EdsError EdsSetPropertyEventHandler(EdsCameraRef camera, EdsPropertyEvent event, EdsPropertyEventHandler handler,
                                    EdsVoid* context)
{
    const std::shared_ptr<CameraObject> object = Lookup<CameraObject>(camera);
    if (!object)
        return kEdsErr_InvalidHandle;
    object->core->SetPropertyHandler(event, handler, context);
    return kEdsErr_OK;
}

EdsError EdsSetCameraStateEventHandler(EdsCameraRef camera, EdsStateEvent event, EdsStateEventHandler handler,
                                       EdsVoid* context)
{
    const std::shared_ptr<CameraObject> object = Lookup<CameraObject>(camera);
    if (!object)
        return kEdsErr_InvalidHandle;
    object->core->SetStateHandler(event, handler, context);
    return kEdsErr_OK;
}

EdsError EdsOpenSession(EdsCameraRef camera)
{
    const std::shared_ptr<CameraObject> object = Lookup<CameraObject>(camera);
    if (!object)
        return kEdsErr_InvalidHandle;
    {
        // A camera reference can outlive EdsTerminateSDK, so the state is checked before a new
        // session starts.
        std::lock_guard lock(gMutex);
        if (!gInitialized)
            return kEdsErr_InternalError;
    }
    return object->core->Open();
}

EdsError EdsCloseSession(EdsCameraRef camera)
{
    const std::shared_ptr<CameraObject> object = Lookup<CameraObject>(camera);
    if (!object)
        return kEdsErr_InvalidHandle;
    // Close accepts a camera without a session; this check exists to tell the caller.
    if (!object->core->Session())
        return kEdsErr_SessionNotOpen;
    object->core->Close();
    return kEdsErr_OK;
}

EdsError EdsSendStatusCommand(EdsCameraRef camera, EdsUInt32 statusCommand, EdsInt32)
{
    OpenCamera open;
    if (const EdsError error = GetOpenCamera(camera, open))
        return error;
    if (statusCommand != kEdsCameraStatusCommand_UILock && statusCommand != kEdsCameraStatusCommand_UIUnLock)
        return kEdsErr_NotSupported;
    return SetUILock(*open.session, statusCommand == kEdsCameraStatusCommand_UILock);
}

EdsError EdsSendCommand(EdsCameraRef camera, EdsUInt32 command, EdsInt32)
{
    OpenCamera open;
    if (const EdsError error = GetOpenCamera(camera, open))
        return error;
    if (command != kEdsCameraCommand_TakePicture)
        return kEdsErr_NotSupported;
    // Only triggers the shutter; the picture arrives through the object handler as a directory
    // item.
    return FromCameraError(open.session->TriggerCapture());
}

EdsError EdsSetCapacity(EdsCameraRef camera, EdsCapacity)
{
    // libgphoto2 tells a body capturing to the host about the host's room
    // itself, and pictures kept on the card need none.
    OpenCamera open;
    return GetOpenCamera(camera, open);
}

EdsError EdsGetPropertySize(EdsBaseRef ref, EdsPropertyID propertyID, EdsInt32, EdsDataType* outDataType,
                            EdsUInt32* outSize)
{
    if (!outDataType || !outSize)
        return kEdsErr_InvalidPointer;
    OpenCamera open;
    if (const EdsError error = GetOpenCamera(ref, open))
        return error;
    if (propertyID == kEdsPropID_ProductName) {
        *outDataType = kEdsDataType_String;
        *outSize = kEdsProductNameSize;
        return kEdsErr_OK;
    }
    if (propertyID != kEdsPropID_SaveTo) {
        // Fetched only to learn whether the body has the setting: a missing one gives
        // kEdsErr_PropertiesUnavailable instead of a size.
        CameraDeviceSetting setting;
        if (const EdsError error = GetCodedSetting(*open.session, propertyID, setting))
            return error;
    }
    *outDataType = kEdsDataType_UInt32;
    *outSize = sizeof(EdsUInt32);
    return kEdsErr_OK;
}

EdsError EdsGetPropertyData(EdsBaseRef ref, EdsPropertyID propertyID, EdsInt32, EdsUInt32 size,
                            EdsVoid* outPropertyData)
{
    if (!outPropertyData)
        return kEdsErr_InvalidPointer;
    OpenCamera open;
    if (const EdsError error = GetOpenCamera(ref, open))
        return error;
    if (propertyID == kEdsPropID_ProductName) {
        if (!size)
            return kEdsErr_InvalidParameter;
        CopyText(ProductName(open.core->Info()), static_cast<EdsChar*>(outPropertyData),
                 std::min<EdsUInt32>(size, kEdsProductNameSize));
        return kEdsErr_OK;
    }
    // A larger buffer is accepted, and only its first four bytes are written.
    if (size < sizeof(EdsUInt32))
        return kEdsErr_InvalidParameter;
    EdsUInt32 value;
    if (propertyID == kEdsPropID_SaveTo) {
        value = open.core->SaveTo();
    } else {
        CameraDeviceSetting setting;
        if (const EdsError error = GetCodedSetting(*open.session, propertyID, setting))
            return error;
        const std::optional<std::int32_t> code = CanonCodeForText(propertyID, setting.current);
        if (!code)
            NSLog("canon: property 0x%x: the camera's value \"%s\" has no code", propertyID, setting.current.c_str());
        // A current aperture of "5.6" gives 0x30. A text without a code still returns success with
        // this marker; 0 would not do, as it is the code of automatic ISO.
        value = code ? static_cast<EdsUInt32>(*code) : 0xFFFFFFFF; // the SDK's "invalid"
    }
    // Copied as bytes, since the caller's buffer need not be aligned for a 32-bit value.
    std::memcpy(outPropertyData, &value, sizeof value);
    return kEdsErr_OK;
}

EdsError EdsSetPropertyData(EdsBaseRef ref, EdsPropertyID propertyID, EdsInt32, EdsUInt32 size,
                            const EdsVoid* propertyData)
{
    if (!propertyData)
        return kEdsErr_InvalidPointer;
    OpenCamera open;
    if (const EdsError error = GetOpenCamera(ref, open))
        return error;
    if (propertyID == kEdsPropID_ProductName)
        return kEdsErr_NotSupported;
    if (size < sizeof(EdsUInt32))
        return kEdsErr_InvalidParameter;
    EdsUInt32 value;
    std::memcpy(&value, propertyData, sizeof value);
    if (propertyID == kEdsPropID_SaveTo)
        return SetSaveTo(open, value);
    // Read for its choices, among which the code is then looked up. With apertures "4" and "5.6"
    // on offer, 0x30 is written as "5.6", while 0x20 is refused.
    CameraDeviceSetting setting;
    if (const EdsError error = GetCodedSetting(*open.session, propertyID, setting))
        return error;
    const std::optional<std::string> choice
        = CanonChoiceForCode(propertyID, setting.choices, static_cast<std::int32_t>(value));
    if (!choice) {
        NSLog("canon: property 0x%x: the camera offers no value of code 0x%x", propertyID, value);
        return kEdsErr_InvalidParameter;
    }
    return FromCameraError(open.session->SetSetting(setting.name, *choice));
}

EdsError EdsGetPropertyDesc(EdsBaseRef ref, EdsPropertyID propertyID, EdsPropertyDesc* outPropertyDesc)
{
    if (!outPropertyDesc)
        return kEdsErr_InvalidPointer;
    OpenCamera open;
    if (const EdsError error = GetOpenCamera(ref, open))
        return error;
    // SaveTo and ProductName have no coded setting, so they end here with
    // kEdsErr_PropertiesUnavailable. On an error the caller's descriptor is left untouched.
    CameraDeviceSetting setting;
    if (const EdsError error = GetCodedSetting(*open.session, propertyID, setting))
        return error;
    CanonDescriptorFromChoices(propertyID, setting.choices, *outPropertyDesc);
    return kEdsErr_OK;
}

EdsError EdsGetDirectoryItemInfo(EdsDirectoryItemRef item, EdsDirectoryItemInfo* outInfo)
{
    if (!outInfo)
        return kEdsErr_InvalidPointer;
    const std::shared_ptr<ItemObject> object = Lookup<ItemObject>(item);
    if (!object)
        return kEdsErr_InvalidHandle;
    const std::shared_ptr<CameraDeviceSession> session = object->core->Session();
    if (!session)
        return kEdsErr_SessionNotOpen;
    // The announced folder and name serve as the key; the size is asked from the camera now.
    CameraDeviceFile file;
    const int result = session->GetFileInfo(object->file.folder, object->file.name, file);
    if (result != kCameraOK)
        return FromCameraError(result);
    *outInfo = EdsDirectoryItemInfo {};
    outInfo->size = file.size;
    CopyText(object->file.name, outInfo->szFileName, sizeof outInfo->szFileName);
    return kEdsErr_OK;
}

EdsError EdsCreateFileStreamEx(const std::string& path, EdsUInt32 createDisposition, EdsUInt32 access,
                               EdsStreamRef* outStream)
{
    if (!outStream)
        return kEdsErr_InvalidPointer;
    *outStream = nullptr;
    // Any other combination is refused before the disk is touched. An existing file at the path
    // loses its content.
    if (createDisposition != kEdsFileCreateDisposition_CreateAlways || access != kEdsAccess_ReadWrite || path.empty())
        return kEdsErr_InvalidParameter;
    auto stream = std::make_shared<StreamObject>();
    stream->path = path;
    stream->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (stream->fd < 0) {
        NSLog("canon: cannot create %s: %s", path.c_str(), std::strerror(errno));
        return kEdsErr_FileIOError;
    }
    *outStream = Register(std::move(stream));
    return kEdsErr_OK;
}

// Copies the next readSize bytes of the picture into the stream. The position survives between
// calls, so a picture may be fetched in several requests; a second picture needs a stream of its
// own, or it would be read from where the first one ended. From position 0 a request of 2.5 MiB
// can be served by reads of 1, 1 and 0.5 MiB. A request of 0 bytes succeeds without reading.
EdsError EdsDownload(EdsDirectoryItemRef item, EdsUInt64 readSize, EdsStreamRef stream)
{
    const std::shared_ptr<ItemObject> source = Lookup<ItemObject>(item);
    const std::shared_ptr<StreamObject> target = Lookup<StreamObject>(stream);
    if (!source || !target)
        return kEdsErr_InvalidHandle;
    const std::shared_ptr<CameraDeviceSession> session = source->core->Session();
    if (!session)
        return kEdsErr_SessionNotOpen;
    // Held for the whole transfer, so two downloads into one stream run one after the other. Being
    // declared after target, it unlocks before target's share, perhaps the last, is dropped.
    std::lock_guard lock(target->mutex);
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(readSize, kReadPart)));
    for (EdsUInt64 left = readSize; left;) {
        // Goes in as the bytes wanted and comes back as the bytes read. After a short read the
        // loop asks for the rest from the new position.
        std::uint64_t count = std::min<EdsUInt64>(left, buffer.size());
        const int result = session->ReadFile(source->file, target->position, buffer.data(), count);
        if (result != kCameraOK)
            return FromCameraError(result);
        // Without this exit a picture shorter than the request would keep the loop asking at the
        // same position.
        if (!count) {
            NSLog("canon: %s ends at %llu, %llu bytes short of the request", source->file.name.c_str(),
                  static_cast<unsigned long long>(target->position), static_cast<unsigned long long>(left));
            return kEdsErr_FileReadError;
        }
        // pwrite may take fewer bytes than it is given, so it is repeated until the part is
        // stored; an interrupting signal is no failure.
        for (std::uint64_t written = 0; written < count;) {
            const ssize_t n = ::pwrite(target->fd, buffer.data() + written, count - written,
                                       static_cast<off_t>(target->position + written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                NSLog("canon: cannot write %s: %s", target->path.c_str(), std::strerror(errno));
                return kEdsErr_FileIOError;
            }
            written += static_cast<std::uint64_t>(n);
        }
        // Moves only once the whole part is stored. After a failure the earlier parts remain, and
        // another download into the stream reads the failed part again from its start.
        target->position += count;
        left -= count;
    }
    return kEdsErr_OK;
}

EdsError EdsDownloadComplete(EdsDirectoryItemRef item)
{
    // Only confirms that the item is live; EdsDownload has already written the bytes, and the
    // reference still has to be released.
    return Lookup<ItemObject>(item) ? kEdsErr_OK : kEdsErr_InvalidHandle;
}

EdsError EdsDownloadCancel(EdsDirectoryItemRef item)
{
    // Sends nothing to the camera and leaves the stream and its file as they are.
    return Lookup<ItemObject>(item) ? kEdsErr_OK : kEdsErr_InvalidHandle;
}

int EdsLiveReferencesForTesting()
{
    std::lock_guard lock(gMutex);
    // Counts registry entries, not the counts inside them, so a reference still held shows up as
    // one.
    return static_cast<int>(gObjects.size());
}
