// The camera library's entry points. References are handed out from one
// table (a reference freed or never made is refused, not followed); the raw
// half works on local files through File Manager reference numbers, the
// camera half on the tethered bodies of the library's family through the
// camera device layer (libgphoto2 or the simulated camera).

#include "devices/kodak/KodakLibraries.h"
#include "base/CLocaleText.h"
#include "devices/kodak/KodakRawImage.h"

#include "devices/CameraDevice.h"

#include "base/MacDates.h"
#include "base/MacErrors.h"
#include "base/WholeFile.h"
#include "files/FileForks.h"
#include "files/Files.h"
#include "system/Log.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// Keeps every object it hands out in one table of shared pointers, keyed by the object's address,
// with this base carrying the tag that says what the object is. An entry point looks its reference
// up by address and kind and holds the shared pointer while it works. The path to a picture on a
// body runs from the library to a camera iterator, a camera, a folder, a memory iterator, an item,
// an IO reference and an image. Whatever stems from a camera shares it, so its session closes only
// when the last of them goes.
struct KPDCOpaqueRef {
    // Find compares this tag before it casts, so a new kind of reference needs its own value here
    // and a constructor that sets it.
    enum class Kind {
        kLibrary,
        kIO,
        kImage,
        kCamera,
        kCameraIterator,
        kPropertyIterator,
        kProperty,
        kFolder,
        kMemoryIterator,
        kMemoryItem,
        kMemoryIO,
    };
    explicit KPDCOpaqueRef(Kind k) : kind(k) { }
    virtual ~KPDCOpaqueRef() = default;
    Kind kind;
};

namespace {

using Kind = KPDCOpaqueRef::Kind;

struct LibraryRef : KPDCOpaqueRef {
    LibraryRef() : KPDCOpaqueRef(Kind::kLibrary) { }
    int family { kKodakPro4SLRFamily };
    // In mode 0 this stays null, and KPDCAllocCameraIterator then hands out an iterator that has
    // nothing in it.
    std::shared_ptr<CameraDevice> device; // set in camera mode
};
// Borrows an access path the caller opened: nothing here closes it, and the read position is the
// File Manager's own mark, shared with whoever else uses the number.
struct IORef : KPDCOpaqueRef {
    explicit IORef(SInt16 r) : KPDCOpaqueRef(Kind::kIO), refNum(r) { }
    SInt16 refNum;
};
struct ImageRef : KPDCOpaqueRef {
    ImageRef() : KPDCOpaqueRef(Kind::kImage) { }
    // The picture is given to KodakRawImage rather than just deleted, so that ReopenKept can serve
    // it again. The pointer may be empty, since KPDCAllocImage also drops an ImageRef whose open
    // did not succeed.
    ~ImageRef() override { KodakRawImage::LetGo(std::move(image)); }
    std::unique_ptr<KodakRawImage> image;
};

// The body's event callback as the library user installed it; the session's
// event handler reads it on the device thread.
struct CameraNotification {
    // Held for copying or setting the three fields, never while the callback runs.
    std::mutex mutex;
    // While this is null the session's events are dropped, not queued.
    KPDCNotificationProc proc { nullptr }; // guarded by mutex
    void* refCon { nullptr };              // guarded by mutex
    KPDCRef camera { nullptr };            // guarded by mutex
};

// The camera properties the library keeps itself (the body is not asked).
constexpr const char* kKeptProperties[] = { "saveEnable", "memoryFullDelete", "maxMemoryImages", "disableCapture" };
// The one property that reaches the body, through the camera layer's "datetime" setting; the
// others live in CameraRef::kept.
constexpr const char kClockProperty[] = "clockTime";
// 1 January 1970 00:00:13 in seconds since 1904: the body's clock counts
// from there.
constexpr UInt32 kBodyClockBase = 2082844813u;
// The only command KPDCSendCommand takes; another number answers paramErr.
constexpr SInt32 kShutterCommand = 8;
constexpr UInt16 kMemoryFolderNameAttribute = 501;
constexpr UInt16 kModelAttribute = 502;
constexpr UInt16 kItemNameAttribute = 601;
constexpr UInt16 kItemSizeAttribute = 602;
// The one attribute a property reference has: four bytes for the clock, one SInt32 for the kept
// properties.
constexpr UInt16 kPropertyValueAttribute = 1004;
enum : SInt32 { kBodyFileAddedEvent = 9, kBodyFolderContentEvent = 4 };

// One body with its open session, made by NextCamera. Properties, folders, items and IO references
// hold it by shared pointer, so freeing the camera's own reference does not close the session
// under them.
struct CameraRef : KPDCOpaqueRef {
    CameraRef() : KPDCOpaqueRef(Kind::kCamera) { }
    ~CameraRef() override
    {
        // The session is null when OpenSession failed and NextCamera drops the half-made object.
        if (session)
            session->Close();
    }
    CameraDeviceInfo info;
    // Shared with the session's event handler, which may still be running while this object goes
    // away.
    std::shared_ptr<CameraNotification> notification { std::make_shared<CameraNotification>() };
    std::unique_ptr<CameraDeviceSession> session;
    std::mutex mutex;
    // NextCamera fills in all the names of kKeptProperties before the camera is handed out, so a
    // lookup by a property's name finds its entry.
    std::map<std::string, SInt32> kept; // guarded by mutex
};

// A snapshot of the bodies present when the iterator was made. It shares the device because
// sessions are opened only as the iterator advances, which may be after the library reference was
// given back.
struct CameraIteratorRef : KPDCOpaqueRef {
    CameraIteratorRef() : KPDCOpaqueRef(Kind::kCameraIterator) { }
    std::shared_ptr<CameraDevice> device;
    std::vector<CameraDeviceInfo> cameras;
    std::size_t next { 0 };
};

struct PropertyIteratorRef : KPDCOpaqueRef {
    PropertyIteratorRef() : KPDCOpaqueRef(Kind::kPropertyIterator) { }
    std::shared_ptr<CameraRef> camera;
    // Index into the name list built in KPDCIteratorNext: 0 to 3 are the kept properties, 4 is the
    // clock, 5 is the end.
    std::size_t next { 0 };
};

// Names a property and holds no value, so two references to the same property of one camera see
// each other's changes.
struct PropertyRef : KPDCOpaqueRef {
    PropertyRef() : KPDCOpaqueRef(Kind::kProperty) { }
    std::shared_ptr<CameraRef> camera;
    std::string name;
};

struct FolderRef : KPDCOpaqueRef {
    FolderRef() : KPDCOpaqueRef(Kind::kFolder) { }
    std::shared_ptr<CameraRef> camera;
    std::string base; // the storage's base folder, without a trailing "/" ("" for "/")
};

// The sorted listing as KPDCAllocDirectoryIterator found it. A picture taken later shows only in a
// new iterator, as a reset merely rewinds this one.
struct MemoryIteratorRef : KPDCOpaqueRef {
    MemoryIteratorRef() : KPDCOpaqueRef(Kind::kMemoryIterator) { }
    std::shared_ptr<CameraRef> camera;
    std::vector<CameraDeviceFile> files;
    std::size_t next { 0 };
};

// A copy of one listing entry; MemoryFileSize asks the body for the size again instead of using
// the one in here.
struct MemoryItemRef : KPDCOpaqueRef {
    MemoryItemRef() : KPDCOpaqueRef(Kind::kMemoryItem) { }
    std::shared_ptr<CameraRef> camera;
    CameraDeviceFile file;
};

struct MemoryIORef : KPDCOpaqueRef {
    MemoryIORef() : KPDCOpaqueRef(Kind::kMemoryIO) { }
    std::shared_ptr<CameraRef> camera;
    CameraDeviceFile file;
    // Moves forward only after a read that delivered all its bytes; see KPDCRead.
    std::uint64_t position { 0 };
};

// Guards the table alone. The objects in it have their own locks where they need them.
std::mutex gRefsMutex;
std::map<KPDCRef, std::shared_ptr<KPDCOpaqueRef>>& Refs()
{
    // Allocated once and never destroyed, so a call made while the program's static objects are
    // torn down still finds a valid table.
    static auto* refs = new std::map<KPDCRef, std::shared_ptr<KPDCOpaqueRef>>;
    return *refs;
}

// Puts an object in the table and returns its address as the reference. The table's shared pointer
// keeps that address from being used by another object until Release takes the entry out.
KPDCRef Hand(std::shared_ptr<KPDCOpaqueRef> object)
{
    // Read before the move below empties `object`.
    KPDCRef ref = object.get();
    std::lock_guard lock(gRefsMutex);
    Refs()[ref] = std::move(object);
    return ref;
}

// Answers null for a null, unknown or freed reference and for one of another kind. The shared
// pointer it returns keeps the object alive for the caller even if another thread frees the
// reference meanwhile.
template <typename T>
std::shared_ptr<T> Find(KPDCRef ref, Kind kind)
{
    std::lock_guard lock(gRefsMutex);
    auto it = Refs().find(ref);
    if (it == Refs().end() || it->second->kind != kind)
        return nullptr;
    // The static cast holds because each derived type passes its own kind to the base constructor
    // and the kind was just compared.
    return std::static_pointer_cast<T>(it->second);
}

// `library` says which sort of reference the caller may free: KPDCTerminate passes true and takes
// libraries only, KPDCFreeRef passes false and takes everything else. A second release of the same
// reference finds no entry and answers false.
bool Release(KPDCRef ref, bool library)
{
    std::shared_ptr<KPDCOpaqueRef> object;
    {
        std::lock_guard lock(gRefsMutex);
        auto it = Refs().find(ref);
        if (it == Refs().end() || (it->second->kind == Kind::kLibrary) != library)
            return false;
        // Moved out so that the destructor runs after the lock is gone. Closing a session under
        // gRefsMutex could wait for an event callback that itself waits in Find for the same
        // mutex.
        object = std::move(it->second);
        Refs().erase(it);
    }
    return true; // freed here, or when the last call using it returns
}

// The path of the file an access path is open on ("" when unknown).
std::string PathOfAccessPath(SInt16 refNum)
{
    Str63 name {};
    FCBPBRec pb;
    pb.ioRefNum = refNum;
    pb.ioNamePtr = name;
    // The access path's control block gives the volume, the parent folder and, through ioNamePtr,
    // the name; these three make the file specification that is turned into a path.
    if (PBGetFCBInfoSync(&pb) != noErr)
        return {};
    FSSpec file;
    std::string path;
    if (FSMakeFSSpec(pb.ioFCBVRefNum, pb.ioFCBParID, name, &file) != noErr || FSSpecToPath(file, path) != noErr)
        return {};
    return path;
}

// --- Bodies ----------------------------------------------------------------------

// A camera device error as a library result; the device's own number is
// logged.
KPDCError FromCamera(int result, const char* what)
{
    // Anything at or above kCameraOK counts as success. The failures below all become nonzero
    // codes, which lets callers test the result as a truth value.
    if (result >= kCameraOK)
        return kKPDCNoErr;
    NSLog("Kodak camera library: %s failed (camera error %d)", what, result);
    switch (result) {
    case kCameraErrorFileNotFound: return fnfErr;
    case kCameraErrorBadParameters: return paramErr;
    case kCameraErrorNotSupported: return unimpErr;
    default: return ioErr;
    }
}

// A Kodak raw picture's name: longer than its ".dcr" extension, in any case.
bool IsRawPictureName(const std::string& name)
{
    // ".dcr" alone has four characters and is refused; "A.DCR" has five and passes.
    if (name.size() <= 4)
        return false;
    return EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - 4), ".dcr");
}

// The family of a body: the simulated camera's "camera.json" may name one
// ("family": 1, 2 or 4); every other body is the 4-series library's.
int FamilyOf(const CameraDeviceInfo& camera)
{
    static constexpr char kSimulatedPort[] = "sim:";
    // rfind with position 0 tests only the start of the port, so this reads "does not begin with
    // sim:".
    if (camera.port.rfind(kSimulatedPort, 0) != 0)
        return kKodakPro4SLRFamily;
    std::string bytes;
    // sizeof counts the terminating zero, so 5 - 1 = 4 characters are cut: "sim:/tmp/body" gives
    // "/tmp/body/camera.json".
    const std::string path = camera.port.substr(sizeof kSimulatedPort - 1) + "/camera.json";
    // A file that cannot be read within 1 MiB leaves the body with the 4-series library.
    if (ReadWholeFile(path, std::size_t(1) << 20, bytes) != 0)
        return kKodakPro4SLRFamily;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
    // Text that is not valid JSON gives an empty object, and a missing or non-numeric "family"
    // gives the default, so neither of them reaches the log line below.
    const int family = root.value("family").toInt(kKodakPro4SLRFamily);
    switch (family) {
    case kKodakPro3SLRFamily:
    case kKodakProBackFamily:
    case kKodakPro4SLRFamily: return family;
    default:
        NSLog("Kodak camera library: %s names no Kodak family (%d); the 4-series library takes it", path.c_str(),
            family);
        return kKodakPro4SLRFamily;
    }
}

// The session's events as the body's: a raw picture added is event 9 (file
// added) followed by event 4 (folder content), on the device thread; any
// other picture is kKPDCNotRawFileAddedEvent alone (it never enters the
// memory listing).
CameraDeviceEvents BodyEvents(const std::shared_ptr<CameraNotification>& notification)
{
    CameraDeviceEvents events;
    events.onDeviceThread = true;
    // Captures the notification and not the CameraRef, which would otherwise be owned by the
    // events of its own session and never go away.
    events.fileAdded = [notification](const CameraDeviceFile& file) {
        // The client's callback as it stands now, called outside the lock.
        KPDCNotificationProc proc = nullptr;
        void* refCon = nullptr;
        KPDCRef camera = nullptr;
        {
            // The copy lets the callback call KPDCSetCameraEventNotification, which takes this
            // same non-recursive mutex. Taking all three fields at once keeps a proc together with
            // its own refCon.
            std::lock_guard lock(notification->mutex);
            proc = notification->proc;
            refCon = notification->refCon;
            // Set whenever `proc` is: a client can install a callback only with the reference
            // NextCamera returned, and that function stores the reference here first.
            camera = notification->camera;
        }
        if (!proc)
            return;
        if (!IsRawPictureName(file.name)) {
            proc(camera, kKPDCNotRawFileAddedEvent, refCon);
            return;
        }
        proc(camera, kBodyFileAddedEvent, refCon);
        proc(camera, kBodyFolderContentEvent, refCon);
    };
    return events;
}

bool IsKeptProperty(const std::string& name)
{
    return std::find_if(std::begin(kKeptProperties), std::end(kKeptProperties),
               [&](const char* kept) { return name == kept; })
        != std::end(kKeptProperties);
}

// The body's clock: four bytes, most significant first, counting seconds
// from 1970-01-01 00:00:13 of this computer's clock; the camera layer's
// "datetime" counts Unix seconds.
std::string ClockAsUnixText(const unsigned char bytes[4])
{
    // Bytes 0, 0, 0, 60 give 60, and 2082844813 + 60 = 2082844873, which is 00:01:13 on 1 January
    // 1970.
    const UInt32 value = (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | bytes[3];
    // Added as unsigned long because a 32-bit sum would wrap for values above 2212122482.
    const unsigned long macSeconds = static_cast<unsigned long>(kBodyClockBase) + value;
    return std::to_string(static_cast<long long>(MacSecondsToUnixTime(macSeconds)));
}

// The inverse of ClockAsUnixText.
void UnixTextAsClock(const std::string& text, unsigned char bytes[4])
{
    // atoll answers 0 for text that does not begin with a number, so such a setting reads as the
    // start of 1970 and not as an error.
    const long long unixSeconds = std::atoll(text.c_str());
    const unsigned long macSeconds = UnixTimeToMacSeconds(static_cast<std::time_t>(unixSeconds));
    // A time at or before the base becomes 0; the plain unsigned subtraction would wrap to a date
    // far ahead. With 2082844873 the value is 60 and the bytes are 0, 0, 0, 60.
    const UInt32 value = macSeconds > kBodyClockBase ? UInt32(macSeconds - kBodyClockBase) : 0;
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
}

// A zero-terminated text into an attribute buffer of `*count` bytes.
KPDCError TextValue(const std::string& text, UInt32* count, void* buffer)
{
    // The terminating zero needs room too: a text of three characters takes a buffer of four
    // bytes. A buffer that is too small is refused, not filled in part, and `*count` keeps its
    // value.
    if (!count || !buffer || *count < text.size() + 1)
        return paramErr;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *count = UInt32(text.size() + 1);
    return kKPDCNoErr;
}

// The text attributes of a body and of a picture in its memory.
KPDCError TextAttribute(KPDCRef ref, UInt16 attribute, std::string& text)
{
    // Serves both the info and the value call, so the two agree on which texts exist. The storage
    // folder is asked from the body each time, once for its length and once for its value.
    if (auto camera = Find<CameraRef>(ref, Kind::kCamera)) {
        if (attribute == kModelAttribute) {
            text = camera->info.model;
            return kKPDCNoErr;
        }
        if (attribute == kMemoryFolderNameAttribute)
            return FromCamera(camera->session->StorageBaseFolder(text), "reading the storage's base folder");
        return kKPDCNoSuchAttributeErr;
    }
    if (auto item = Find<MemoryItemRef>(ref, Kind::kMemoryItem)) {
        if (attribute != kItemNameAttribute)
            return kKPDCNoSuchAttributeErr;
        text = item->file.name;
        return kKPDCNoErr;
    }
    // Reached by dead references and by kinds without text attributes, such as folders and
    // iterators.
    return paramErr;
}

// The size of a picture in the body's memory, as the body tells it now.
KPDCError MemoryFileSize(const MemoryItemRef& item, std::uint64_t& size)
{
    CameraDeviceFile file;
    // `size` is written below even when this fails, so callers must look at the result before they
    // use it.
    const KPDCError err = FromCamera(item.camera->session->GetFileInfo(item.file.folder, item.file.name, file),
        "reading a picture's size");
    size = file.size;
    return err;
}

KPDCError CameraGetAttributeInfo(KPDCRef ref, UInt16 attribute, SInt32* type, UInt32* count)
{
    if (auto property = Find<PropertyRef>(ref, Kind::kProperty)) {
        if (attribute != kPropertyValueAttribute)
            return kKPDCNoSuchAttributeErr;
        // Only the clock is a byte string; CameraGetAttributeValue and CameraSetAttributeValue
        // rely on the same split.
        const bool clock = property->name == kClockProperty;
        if (type)
            *type = clock ? kKPDCTypeBytes : kKPDCTypeSInt32;
        // The count is in elements of the type, not in bytes: four for the clock's bytes, one for
        // a single SInt32.
        if (count)
            *count = clock ? 4 : 1;
        return kKPDCNoErr;
    }
    // Answered without asking the body. An item's other attributes fall through to TextAttribute,
    // which knows its name.
    if (Find<MemoryItemRef>(ref, Kind::kMemoryItem) && attribute == kItemSizeAttribute) {
        if (type)
            *type = kKPDCTypeSInt32;
        if (count)
            *count = 1;
        return kKPDCNoErr;
    }
    std::string text;
    if (KPDCError err = TextAttribute(ref, attribute, text))
        return err;
    if (type)
        *type = kKPDCTypeString;
    if (count)
        *count = UInt32(text.size() + 1);
    return kKPDCNoErr;
}

KPDCError CameraGetAttributeValue(KPDCRef ref, UInt16 attribute, UInt32* count, void* buffer)
{
    if (auto property = Find<PropertyRef>(ref, Kind::kProperty)) {
        if (attribute != kPropertyValueAttribute)
            return kKPDCNoSuchAttributeErr;
        if (property->name == kClockProperty) {
            // Here the count is in bytes, as the clock's type is kKPDCTypeBytes.
            if (!count || !buffer || *count < 4)
                return paramErr;
            CameraDeviceSetting setting;
            if (KPDCError err = FromCamera(property->camera->session->GetSetting("datetime", setting),
                    "reading the body's clock"))
                return err;
            UnixTextAsClock(setting.current, static_cast<unsigned char*>(buffer));
            *count = 4;
            return kKPDCNoErr;
        }
        // One element is enough, but the buffer must hold the four bytes of an SInt32.
        if (!count || !buffer || *count < 1)
            return paramErr;
        SInt32 value = 0;
        {
            std::lock_guard lock(property->camera->mutex);
            value = property->camera->kept[property->name];
        }
        // Copied bytewise, as the caller's buffer carries no promise of alignment.
        std::memcpy(buffer, &value, sizeof value);
        *count = 1;
        return kKPDCNoErr;
    }
    if (auto item = Find<MemoryItemRef>(ref, Kind::kMemoryItem); item && attribute == kItemSizeAttribute) {
        if (!count || !buffer || *count < 1)
            return paramErr;
        std::uint64_t size = 0;
        if (KPDCError err = MemoryFileSize(*item, size))
            return err;
        // The largest size that passes is 2147483647, the top of an SInt32.
        if (size > 0x7FFFFFFF)
            return paramErr; // beyond what the attribute can carry
        const SInt32 value = SInt32(size);
        std::memcpy(buffer, &value, sizeof value);
        *count = 1;
        return kKPDCNoErr;
    }
    std::string text;
    if (KPDCError err = TextAttribute(ref, attribute, text))
        return err;
    return TextValue(text, count, buffer);
}

KPDCError CameraSetAttributeValue(KPDCRef ref, UInt16 attribute, SInt32 type, UInt32 count, const void* value)
{
    auto property = Find<PropertyRef>(ref, Kind::kProperty);
    // Only properties can be set. A live camera or memory item answers that it has no such
    // attribute, while any other reference is a bad parameter.
    if (!property)
        return Find<CameraRef>(ref, Kind::kCamera) || Find<MemoryItemRef>(ref, Kind::kMemoryItem)
            ? KPDCError(kKPDCNoSuchAttributeErr)
            : KPDCError(paramErr);
    if (attribute != kPropertyValueAttribute)
        return kKPDCNoSuchAttributeErr;
    if (!value)
        return paramErr;
    if (property->name == kClockProperty) {
        // Type and count must match exactly what CameraGetAttributeInfo reports for the clock.
        if (type != kKPDCTypeBytes || count != 4)
            return paramErr;
        return FromCamera(property->camera->session->SetSetting("datetime",
                              ClockAsUnixText(static_cast<const unsigned char*>(value))),
            "setting the body's clock");
    }
    if (type != kKPDCTypeSInt32 || count != 1)
        return paramErr;
    SInt32 kept = 0;
    std::memcpy(&kept, value, sizeof kept);
    std::lock_guard lock(property->camera->mutex);
    // The number is stored as it comes, without a range check, and is not sent to the body.
    property->camera->kept[property->name] = kept;
    return kKPDCNoErr;
}

// --- Library ---------------------------------------------------------------------

// Mode 0 works on files; any other mode also reaches the bodies of the
// library's family.
template <int Family>
KPDCError KPDCInitialize(SInt32 mode, KPDCRef* library)
{
    if (!library)
        return paramErr;
    *library = nullptr;
    // A failure here is only logged; the library still opens.
    if (OSErr err = EnsureKodakProfiles())
        NSLog("The Kodak development profiles could not be written (%d)", int(err));
    auto made = std::make_shared<LibraryRef>();
    made->family = Family;
    if (mode != 0) {
        made->device = GetCameraDevice();
        // A library asked to reach bodies does not open without a camera device, and `*library`
        // stays null.
        if (!made->device)
            return ioErr;
    }
    *library = Hand(std::move(made));
    return kKPDCNoErr;
}

KPDCError KPDCTerminate(KPDCRef library)
{
    // Only the library's own reference goes. Cameras, images and iterators made from it stay in
    // the table until each is freed by KPDCFreeRef.
    if (!Release(library, true))
        return paramErr;
    // Drops the pictures ImageRef's destructor let go, so none is served again after this.
    KodakRawImage::ForgetKept();
    return kKPDCNoErr;
}

KPDCError KPDCFreeRef(KPDCRef ref)
{
    // Refuses library references, which must go through KPDCTerminate.
    return Release(ref, false) ? KPDCError(kKPDCNoErr) : KPDCError(paramErr);
}

KPDCError KPDCGetAttributeInfo(KPDCRef ref, UInt16 attribute, SInt32* type, UInt32* count)
{
    // A reference has one kind, so at most one of these lookups matches; what is neither an image
    // nor a library is left to the camera half, which also answers for dead references.
    if (auto image = Find<ImageRef>(ref, Kind::kImage))
        return image->image->GetAttributeInfo(attribute, type, count);
    if (Find<LibraryRef>(ref, Kind::kLibrary)) {
        if (attribute != kKPDCFileTypeID)
            return kKPDCNoSuchAttributeErr;
        if (type)
            *type = kKPDCTypeSInt32;
        if (count)
            *count = 1;
        return kKPDCNoErr;
    }
    return CameraGetAttributeInfo(ref, attribute, type, count);
}

KPDCError KPDCGetAttributeValue(KPDCRef ref, UInt16 attribute, UInt32* count, void* buffer)
{
    if (auto image = Find<ImageRef>(ref, Kind::kImage))
        return image->image->GetAttributeValue(attribute, count, buffer);
    if (Find<LibraryRef>(ref, Kind::kLibrary)) {
        if (attribute != kKPDCFileTypeID)
            return kKPDCNoSuchAttributeErr;
        if (!count || !buffer || *count < 1)
            return paramErr;
        // Transferred raw files are typed as Kodak raw files.
        const SInt32 fileType = SInt32(MakeOSType("RAW "));
        std::memcpy(buffer, &fileType, sizeof fileType);
        *count = 1;
        return kKPDCNoErr;
    }
    return CameraGetAttributeValue(ref, attribute, count, buffer);
}

KPDCError KPDCSetAttributeValue(KPDCRef ref, UInt16 attribute, SInt32 type, UInt32 count, const void* value)
{
    if (auto image = Find<ImageRef>(ref, Kind::kImage))
        return image->image->SetAttributeValue(attribute, type, count, value);
    // The file type can be read but not set, hence a different answer from that for an attribute
    // the library does not have.
    if (Find<LibraryRef>(ref, Kind::kLibrary))
        return attribute == kKPDCFileTypeID ? KPDCError(paramErr) : KPDCError(kKPDCNoSuchAttributeErr);
    return CameraSetAttributeValue(ref, attribute, type, count, value);
}

// --- Local files -----------------------------------------------------------------

KPDCError KPDCAllocIORefFromFileHandleRef(KPDCRef library, SInt16 refNum, KPDCRef* io)
{
    if (!io)
        return paramErr;
    *io = nullptr;
    if (!Find<LibraryRef>(library, Kind::kLibrary))
        return paramErr;
    // The length is not used: the call only proves that `refNum` is an open access path before a
    // reference to it is handed out.
    long length = 0;
    if (OSErr err = GetEOF(refNum, &length))
        return err;
    *io = Hand(std::make_shared<IORef>(refNum));
    return kKPDCNoErr;
}

// Reads `count` bytes of a picture in the body's memory from `offset`; eofErr
// when it ends first.
KPDCError ReadMemoryFile(const MemoryIORef& io, std::uint64_t offset, UInt32 count, unsigned char* buffer)
{
    std::uint64_t done = 0;
    while (done < count) {
        // In, the bytes still wanted; out, the bytes delivered, which may be fewer. For a count of
        // 100 with 60 delivered first, the second round asks for 40 at offset + 60.
        std::uint64_t part = count - done;
        if (KPDCError err = FromCamera(io.camera->session->ReadFile(io.file, offset + done, buffer + done, part),
                "reading a picture from the body"))
            return err;
        // Without this stop, a file that ends early would keep the loop asking forever.
        if (part == 0)
            return eofErr;
        done += part;
    }
    return kKPDCNoErr;
}

KPDCError KPDCRead(KPDCRef io, UInt32 count, void* buffer)
{
    if (auto memory = Find<MemoryIORef>(io, Kind::kMemoryIO)) {
        if (!buffer && count)
            return paramErr;
        // A read that fails or meets the end of the file leaves the position where it was, so the
        // same read can be tried again.
        const KPDCError err = ReadMemoryFile(*memory, memory->position, count, static_cast<unsigned char*>(buffer));
        if (err == kKPDCNoErr)
            memory->position += count;
        return err;
    }
    auto ref = Find<IORef>(io, Kind::kIO);
    if (!ref || (!buffer && count))
        return paramErr;
    long moved = long(count);
    return FSRead(ref->refNum, &moved, buffer);
}

KPDCError KPDCWrite(KPDCRef io, UInt32 count, const void* buffer)
{
    // Checked on its own so that a picture on the body answers with a write-permission error and
    // not as a bad reference.
    if (Find<MemoryIORef>(io, Kind::kMemoryIO))
        return wrPermErr; // the body's pictures are read, not written
    auto ref = Find<IORef>(io, Kind::kIO);
    if (!ref || (!buffer && count))
        return paramErr;
    long moved = long(count);
    return FSWrite(ref->refNum, &moved, buffer);
}

KPDCError KPDCSetPosition(KPDCRef io, UInt32 position)
{
    if (auto memory = Find<MemoryIORef>(io, Kind::kMemoryIO)) {
        // Not compared with the file's size here; a position past the end shows at the next read.
        memory->position = position;
        return kKPDCNoErr;
    }
    auto ref = Find<IORef>(io, Kind::kIO);
    return ref ? KPDCError(SetFPos(ref->refNum, fsFromStart, long(position))) : KPDCError(paramErr);
}

KPDCError KPDCGetPosition(KPDCRef io, UInt32* position)
{
    if (auto memory = Find<MemoryIORef>(io, Kind::kMemoryIO)) {
        if (!position)
            return paramErr;
        *position = UInt32(memory->position);
        return kKPDCNoErr;
    }
    auto ref = Find<IORef>(io, Kind::kIO);
    if (!ref || !position)
        return paramErr;
    // Starts at 0 because `*position` is written below whatever GetFPos answers.
    long mark = 0;
    OSErr err = GetFPos(ref->refNum, &mark);
    *position = UInt32(mark);
    return err;
}

// --- Raw pictures ----------------------------------------------------------------

KPDCError KPDCAllocImage(KPDCRef library, KPDCRef io, KPDCRef* image)
{
    if (!image)
        return paramErr;
    *image = nullptr;
    if (auto memory = Find<MemoryIORef>(io, Kind::kMemoryIO)) {
        // A picture in the body's memory is read whole and developed from
        // memory; it has no file to keep its settings in.
        if (!Find<LibraryRef>(library, Kind::kLibrary))
            return paramErr;
        CameraDeviceFile file;
        if (KPDCError err = FromCamera(memory->camera->session->GetFileInfo(memory->file.folder, memory->file.name,
                                           file),
                "reading a picture's size"))
            return err;
        // The limit is 1 GiB, 1073741824 bytes, which also keeps the size within the UInt32 that
        // ReadMemoryFile takes.
        if (file.size == 0 || file.size > (1u << 30))
            return kKPDCNotRawImageErr;
        std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[std::size_t(file.size)]);
        if (!bytes)
            return memFullErr;
        // Reads from an explicit offset 0, so the IO reference's own position is neither used nor
        // moved.
        if (KPDCError err = ReadMemoryFile(*memory, 0, UInt32(file.size), bytes.get()))
            return err;
        auto made = std::make_shared<ImageRef>();
        if (KPDCError result = KodakRawImage::Open(std::move(bytes), std::size_t(file.size), std::string(), made->image))
            return result;
        *image = Hand(std::move(made));
        return kKPDCNoErr;
    }
    auto ioRef = Find<IORef>(io, Kind::kIO);
    if (!Find<LibraryRef>(library, Kind::kLibrary) || !ioRef)
        return paramErr;
    long length = 0, mark = 0;
    if (OSErr err = GetEOF(ioRef->refNum, &length))
        return err;
    if (length <= 0 || length > (1L << 30))
        return kKPDCNotRawImageErr;
    // The access path belongs to the caller, so its mark is saved here and put back after each use
    // below, on success and on failure.
    GetFPos(ioRef->refNum, &mark);
    const std::string path = PathOfAccessPath(ioRef->refNum);
    // The file's state now, and whether every change from now on shows in
    // its stamp (nobody has it open for writing).
    ForkStamp before;
    bool everyChangeShows = false;
    // Must be taken before any byte is read, since it is compared with a second stamp taken after
    // the read.
    const bool stamped = GetForkStamp(ioRef->refNum, before, &everyChangeShows) == noErr;
    {
        // The picture let go unchanged (its defaults just written) serves again.
        auto made = std::make_shared<ImageRef>();
        // Offers the kept picture the path, length and stamp, with a reader for parts of the file.
        // A null stamp tells it that no file state is known.
        const bool reopened = KodakRawImage::ReopenKept(path, std::size_t(length), stamped ? &before : nullptr,
            [&](std::size_t offset, unsigned char* into, std::size_t count) {
                // A part that comes up short counts as a failed read, even if FSRead reported no
                // error.
                long moved = long(count);
                return SetFPos(ioRef->refNum, fsFromStart, long(offset)) == noErr
                    && FSRead(ioRef->refNum, &moved, into) == noErr && moved == long(count);
            },
            made->image);
        // Done before the result is looked at, because the reader may have moved the mark in
        // either case.
        SetFPos(ioRef->refNum, fsFromStart, mark);
        if (reopened) {
            *image = Hand(std::move(made));
            return kKPDCNoErr;
        }
    }
    // Not cleared first: the read fills it whole or the open fails.
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[std::size_t(length)]);
    if (!bytes)
        return memFullErr;
    GetFPos(ioRef->refNum, &mark);
    // FSRead replaces this with the bytes actually read, which the check of `sameState` compares
    // with the length.
    long count = length;
    OSErr err = SetFPos(ioRef->refNum, fsFromStart, 0);
    if (err == noErr)
        err = FSRead(ioRef->refNum, &count, bytes.get());
    // Its result is ignored, so that `err` still tells how the read went.
    SetFPos(ioRef->refNum, fsFromStart, mark);
    if (err != noErr)
        return err;
    // Every change from the start of the read on shows in the stamp, which
    // was the same after it: the bytes read are those of that state, which
    // a later open of the file finds again unless the file was written or
    // replaced since.
    ForkStamp after;
    // All of it must hold: a stamp was had, no unseen writer was possible, the whole length was
    // read, the stamp's size agrees and the stamp is the same afterwards. If one part fails the
    // picture still opens, only without a stamp noted.
    const bool sameState = stamped && everyChangeShows && count == length && before.size == std::int64_t(length)
        && GetForkStamp(ioRef->refNum, after) == noErr && after == before;
    auto made = std::make_shared<ImageRef>();
    if (KPDCError result = KodakRawImage::Open(std::move(bytes), std::size_t(length), path, made->image))
        return result;
    if (sameState)
        made->image->NoteFileStamp(before);
    *image = Hand(std::move(made));
    return kKPDCNoErr;
}

KPDCError KPDCGetImageRectangle(KPDCRef image, SInt32 resolution, const KPDCRect* rect,
    const KPDCPixelLayout* layout, void*, void*)
{
    auto ref = Find<ImageRef>(image, Kind::kImage);
    // The shared pointer in `ref` keeps the picture alive while it is developed, even if its
    // reference is freed on another thread. The progress arguments are not used.
    return ref ? ref->image->GetImageRectangle(resolution, rect, layout) : KPDCError(paramErr);
}

KPDCError KPDCSampleBalance(KPDCRef image, SInt32 resolution, const KPDCRect* rect, UInt16* values, UInt32* count)
{
    auto ref = Find<ImageRef>(image, Kind::kImage);
    return ref ? ref->image->SampleBalance(resolution, rect, values, count) : KPDCError(paramErr);
}

KPDCError KPDCSavePersistentAttributes(KPDCRef image)
{
    auto ref = Find<ImageRef>(image, Kind::kImage);
    return ref ? ref->image->SavePersistentAttributes() : KPDCError(paramErr);
}

// --- Bodies and their memory ----------------------------------------------------

KPDCError KPDCAllocCameraIterator(KPDCRef library, KPDCRef* iterator)
{
    if (!iterator)
        return paramErr;
    *iterator = nullptr;
    auto owner = Find<LibraryRef>(library, Kind::kLibrary);
    if (!owner)
        return paramErr;
    // Only bodies whose FamilyOf equals the library's family are kept. With none of them, or with
    // no device, the first KPDCIteratorNext answers kKPDCIterEndErr.
    auto made = std::make_shared<CameraIteratorRef>();
    made->device = owner->device;
    if (owner->device) // files only: no body is looked for
        for (CameraDeviceInfo& camera : owner->device->Cameras(kKodakVendorID))
            if (FamilyOf(camera) == owner->family)
                made->cameras.push_back(std::move(camera));
    *iterator = Hand(std::move(made));
    return kKPDCNoErr;
}

// The next body of a camera iterator, with a session open on it.
KPDCError NextCamera(CameraIteratorRef& iterator, KPDCRef* item)
{
    while (iterator.next < iterator.cameras.size()) {
        // The index moves on before the open is tried, so a body that cannot be opened is passed
        // over and not tried again until a reset.
        const CameraDeviceInfo& info = iterator.cameras[iterator.next++];
        auto camera = std::make_shared<CameraRef>();
        camera->info = info;
        for (const char* name : kKeptProperties)
            camera->kept[name] = 0;
        // The other kept properties start at 0; this one starts switched on.
        camera->kept["saveEnable"] = 1;
        int error = kCameraOK;
        // The events must be given here, before the camera has a reference. That is why the
        // notification's `camera` field is filled in only further down.
        camera->session = iterator.device->OpenSession(info, BodyEvents(camera->notification), error);
        if (!camera->session) {
            NSLog("Kodak camera library: %s (%s) cannot be opened (camera error %d)", info.model.c_str(),
                info.port.c_str(), error);
            continue;
        }
        *item = Hand(camera);
        std::lock_guard lock(camera->notification->mutex);
        // The callback passes this value to the client, so it must be the table's reference and
        // must be set before the client gets it.
        camera->notification->camera = *item;
        return kKPDCNoErr;
    }
    return kKPDCIterEndErr;
}

KPDCError KPDCIteratorNext(KPDCRef iterator, KPDCRef* item)
{
    if (!item)
        return paramErr;
    *item = nullptr;
    if (auto cameras = Find<CameraIteratorRef>(iterator, Kind::kCameraIterator))
        return NextCamera(*cameras, item);
    if (auto memory = Find<MemoryIteratorRef>(iterator, Kind::kMemoryIterator)) {
        if (memory->next >= memory->files.size())
            return kKPDCIterEndErr;
        auto made = std::make_shared<MemoryItemRef>();
        made->camera = memory->camera;
        // Copied, not moved, so the list is still whole after KPDCIteratorReset.
        made->file = memory->files[memory->next++];
        *item = Hand(std::move(made));
        return kKPDCNoErr;
    }
    if (auto properties = Find<PropertyIteratorRef>(iterator, Kind::kPropertyIterator)) {
        // Built once, on the first use, and shared by all property iterators; its order is the
        // order they walk in.
        static const std::vector<std::string> names = [] {
            std::vector<std::string> all(std::begin(kKeptProperties), std::end(kKeptProperties));
            all.push_back(kClockProperty);
            return all;
        }();
        if (properties->next >= names.size())
            return kKPDCIterEndErr;
        auto made = std::make_shared<PropertyRef>();
        made->camera = properties->camera;
        made->name = names[properties->next++];
        *item = Hand(std::move(made));
        return kKPDCNoErr;
    }
    return paramErr;
}

KPDCError KPDCIteratorFind(KPDCRef iterator, const char* name, KPDCRef* item)
{
    if (!item || !name)
        return paramErr;
    *item = nullptr;
    // Only property iterators can be searched by name; camera and memory iterators answer
    // paramErr.
    auto properties = Find<PropertyIteratorRef>(iterator, Kind::kPropertyIterator);
    if (!properties)
        return paramErr;
    // Names must match exactly, including case. The iterator's place is neither used nor moved by
    // a search.
    if (name != std::string(kClockProperty) && !IsKeptProperty(name))
        return kKPDCIterItemNotFoundErr;
    auto made = std::make_shared<PropertyRef>();
    made->camera = properties->camera;
    made->name = name;
    *item = Hand(std::move(made));
    return kKPDCNoErr;
}

KPDCError KPDCIteratorReset(KPDCRef iterator)
{
    // Rewinds the stored list without asking the device again. For cameras, the next walk opens a
    // new session and hands out a new reference for each body.
    if (auto cameras = Find<CameraIteratorRef>(iterator, Kind::kCameraIterator))
        cameras->next = 0;
    else if (auto memory = Find<MemoryIteratorRef>(iterator, Kind::kMemoryIterator))
        memory->next = 0;
    else if (auto properties = Find<PropertyIteratorRef>(iterator, Kind::kPropertyIterator))
        properties->next = 0;
    else
        return paramErr;
    return kKPDCNoErr;
}

KPDCError KPDCAllocPropertyIterator(KPDCRef camera, KPDCRef* iterator)
{
    if (!iterator)
        return paramErr;
    *iterator = nullptr;
    auto body = Find<CameraRef>(camera, Kind::kCamera);
    if (!body)
        return paramErr;
    auto made = std::make_shared<PropertyIteratorRef>();
    made->camera = std::move(body);
    *iterator = Hand(std::move(made));
    return kKPDCNoErr;
}

std::string WithoutTrailingSlashes(std::string path)
{
    // "/" becomes "" and "/store/" becomes "/store", so both sides of the comparison in
    // KPDCAllocDirItemByPath have one form.
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// "<memory folder name>/MEMORY": the pictures under the storage's base folder.
KPDCError KPDCAllocDirItemByPath(KPDCRef camera, const char* path, KPDCRef* item)
{
    static constexpr char kMemory[] = "/MEMORY";
    if (!item || !path)
        return paramErr;
    *item = nullptr;
    auto body = Find<CameraRef>(camera, Kind::kCamera);
    if (!body)
        return paramErr;
    const std::string asked = path;
    // Eight bytes with the terminating zero, so 7.
    const std::size_t memoryLength = sizeof kMemory - 1;
    std::string base;
    if (KPDCError err = FromCamera(body->session->StorageBaseFolder(base), "reading the storage's base folder"))
        return err;
    base = WithoutTrailingSlashes(base);
    // The length is tested first because the subtractions would wrap on a shorter path. With base
    // "/store/", the path "/store/MEMORY" leaves "/store" on both sides and matches; with base
    // "/", "//MEMORY" leaves "" on both sides.
    if (asked.size() < memoryLength || asked.compare(asked.size() - memoryLength, memoryLength, kMemory) != 0
        || WithoutTrailingSlashes(asked.substr(0, asked.size() - memoryLength)) != base)
        return fnfErr;
    auto made = std::make_shared<FolderRef>();
    made->camera = std::move(body);
    made->base = base;
    *item = Hand(std::move(made));
    return kKPDCNoErr;
}

// The raw pictures in the body's memory, oldest first (cameras number their
// folders and files upwards).
KPDCError KPDCAllocDirectoryIterator(KPDCRef folder, KPDCRef* iterator)
{
    if (!iterator)
        return paramErr;
    *iterator = nullptr;
    auto memory = Find<FolderRef>(folder, Kind::kFolder);
    if (!memory)
        return paramErr;
    std::vector<CameraDeviceFile> files;
    if (KPDCError err = FromCamera(memory->camera->session->ListFiles(files), "listing the body's memory"))
        return err;
    auto made = std::make_shared<MemoryIteratorRef>();
    made->camera = memory->camera;
    for (CameraDeviceFile& file : files) {
        // The added "/" keeps a neighbour out: for base "/store1", the folder "/store1/DCIM" is
        // under it but "/store10" is not. An empty base takes every folder.
        const bool under = memory->base.empty() || file.folder == memory->base
            || file.folder.rfind(memory->base + "/", 0) == 0;
        if (under && IsRawPictureName(file.name))
            made->files.push_back(std::move(file));
    }
    // Folder first, then name, both compared as text: a file in "/DCIM/100" comes before any in
    // "/DCIM/101".
    std::stable_sort(made->files.begin(), made->files.end(), [](const CameraDeviceFile& a, const CameraDeviceFile& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.name < b.name;
    });
    *iterator = Hand(std::move(made));
    return kKPDCNoErr;
}

KPDCError KPDCDeleteDirItem(KPDCRef item)
{
    auto picture = Find<MemoryItemRef>(item, Kind::kMemoryItem);
    if (!picture)
        return paramErr;
    // Deletes the file on the body only. The item's reference stays in the table until it is
    // freed, and existing memory iterators still list the picture.
    return FromCamera(picture->camera->session->DeleteFile(picture->file), "deleting a picture from the body");
}

KPDCError KPDCAllocIORef(KPDCRef item, KPDCRef* io)
{
    if (!io)
        return paramErr;
    *io = nullptr;
    auto picture = Find<MemoryItemRef>(item, Kind::kMemoryItem);
    if (!picture)
        return paramErr;
    // Has its own copy of the file entry and starts at position 0, so the item may be freed while
    // reading goes on, and two IO references to one picture do not disturb each other.
    auto made = std::make_shared<MemoryIORef>();
    made->camera = picture->camera;
    made->file = picture->file;
    *io = Hand(std::move(made));
    return kKPDCNoErr;
}

KPDCError KPDCSendCommand(KPDCRef camera, SInt32 command)
{
    auto body = Find<CameraRef>(camera, Kind::kCamera);
    if (!body || command != kShutterCommand)
        return paramErr;
    // The result tells only how the trigger went; a new picture is announced through the callback
    // that BodyEvents calls.
    return FromCamera(body->session->TriggerCapture(), "releasing the shutter");
}

KPDCError KPDCSetCameraEventNotification(KPDCRef camera, KPDCNotificationProc proc, void* refCon)
{
    auto body = Find<CameraRef>(camera, Kind::kCamera);
    if (!body)
        return paramErr;
    // Both fields change under one lock, so an event never sees a new proc with an old refCon. A
    // null proc turns the notifications off.
    std::lock_guard lock(body->notification->mutex);
    body->notification->proc = proc;
    body->notification->refCon = refCon;
    return kKPDCNoErr;
}

// --- Entries this library does not serve -----------------------------------------

KPDCError KPDCSetCameraAddedNotification(KPDCRef, KPDCNotificationProc, void*) { return unimpErr; }
// These entries stay in the symbol table, so a loader that looks them up finds an address, and a
// caller gets unimpErr.
KPDCError KPDCCreateDirItem(KPDCRef, const char*, KPDCRef*) { return unimpErr; }
KPDCError KPDCStartCaptureSession(KPDCRef) { return unimpErr; }
KPDCError KPDCEndCaptureSession(KPDCRef) { return unimpErr; }
KPDCError KPDCSetDirectoryUpdateNotification(KPDCRef, KPDCNotificationProc, void*) { return unimpErr; }
KPDCError KPDCAllocIORefFromPtr(KPDCRef, void*, UInt32, KPDCRef*) { return unimpErr; }
KPDCError KPDCGetImageRectangleWithTest(KPDCRef, SInt32, const KPDCRect*, const KPDCPixelLayout*, void*, void*,
    void*)
{
    return unimpErr;
}
KPDCError KPDCCheckImage(KPDCRef, KPDCRef) { return unimpErr; }
KPDCError KPDCSampleBalanceKelvin(KPDCRef, SInt32, const KPDCRect*, UInt16*, UInt32*) { return unimpErr; }

} // namespace

void* KodakCameraLibrarySymbol(const std::string& name)
{
    return KodakCameraLibrarySymbolOfFamily(kKodakPro4SLRFamily, name);
}

void* KodakCameraLibrarySymbolOfFamily(int family, const std::string& name)
{
    // The only entry that differs by family. It stores the family in the LibraryRef, where
    // KPDCAllocCameraIterator finds it, so all other entries are shared by the three libraries.
    if (name == "KPDCInitialize") {
        switch (family) {
        case kKodakPro3SLRFamily: return reinterpret_cast<void*>(&KPDCInitialize<kKodakPro3SLRFamily>);
        case kKodakProBackFamily: return reinterpret_cast<void*>(&KPDCInitialize<kKodakProBackFamily>);
        case kKodakPro4SLRFamily: return reinterpret_cast<void*>(&KPDCInitialize<kKodakPro4SLRFamily>);
        // An unknown family gets no way to initialise, though the shared entries below would still
        // be found for it.
        default: return nullptr;
        }
    }
// Makes the text and the address from the same word, so a name cannot be paired with another
// function. A new entry must be added to the table to be found.
#define KODAK_ENTRY(entry) { #entry, reinterpret_cast<void*>(&entry) }
    static const std::map<std::string, void*> table {
        KODAK_ENTRY(KPDCTerminate), KODAK_ENTRY(KPDCFreeRef),
        KODAK_ENTRY(KPDCSetCameraAddedNotification), KODAK_ENTRY(KPDCIteratorNext), KODAK_ENTRY(KPDCIteratorFind),
        KODAK_ENTRY(KPDCIteratorReset), KODAK_ENTRY(KPDCGetAttributeInfo), KODAK_ENTRY(KPDCGetAttributeValue),
        KODAK_ENTRY(KPDCSetAttributeValue), KODAK_ENTRY(KPDCAllocCameraIterator), KODAK_ENTRY(KPDCSendCommand),
        KODAK_ENTRY(KPDCSetCameraEventNotification), KODAK_ENTRY(KPDCAllocPropertyIterator),
        KODAK_ENTRY(KPDCAllocDirectoryIterator), KODAK_ENTRY(KPDCAllocDirItemByPath), KODAK_ENTRY(KPDCCreateDirItem),
        KODAK_ENTRY(KPDCStartCaptureSession), KODAK_ENTRY(KPDCEndCaptureSession),
        KODAK_ENTRY(KPDCSetDirectoryUpdateNotification), KODAK_ENTRY(KPDCDeleteDirItem), KODAK_ENTRY(KPDCAllocIORef),
        KODAK_ENTRY(KPDCAllocIORefFromFileHandleRef), KODAK_ENTRY(KPDCAllocIORefFromPtr), KODAK_ENTRY(KPDCRead),
        KODAK_ENTRY(KPDCWrite), KODAK_ENTRY(KPDCSetPosition), KODAK_ENTRY(KPDCGetPosition),
        KODAK_ENTRY(KPDCAllocImage), KODAK_ENTRY(KPDCGetImageRectangle), KODAK_ENTRY(KPDCGetImageRectangleWithTest),
        KODAK_ENTRY(KPDCSampleBalance), KODAK_ENTRY(KPDCSavePersistentAttributes), KODAK_ENTRY(KPDCCheckImage),
        KODAK_ENTRY(KPDCSampleBalanceKelvin),
    };
#undef KODAK_ENTRY
    auto it = table.find(name);
    // Null tells the caller that the library has no such entry.
    return it == table.end() ? nullptr : it->second;
}

std::vector<std::pair<std::string, CFragSymbolResolver>> KodakCodeFragments()
{
    // Each camera library's name gets a resolver bound to its family, since a resolver is passed
    // only the symbol's name. The sharpening library has no family and uses its own lookup
    // directly.
    return {
        { kKodakPro3SLRLibraryName,
            [](const std::string& name) { return KodakCameraLibrarySymbolOfFamily(kKodakPro3SLRFamily, name); } },
        { kKodakProBackLibraryName,
            [](const std::string& name) { return KodakCameraLibrarySymbolOfFamily(kKodakProBackFamily, name); } },
        { kKodakPro4SLRLibraryName,
            [](const std::string& name) { return KodakCameraLibrarySymbolOfFamily(kKodakPro4SLRFamily, name); } },
        { kKodakSharpenLibraryName, KodakSharpenLibrarySymbol },
    };
}
