// The camera library's entry points. References are handed out from one
// table (a reference freed or never made is refused, not followed); the raw
// half works on local files through File Manager reference numbers. The
// camera half (iterators, camera memory, capture) answers unimpErr.

#include "devices/kodak/KodakLibraries.h"
#include "devices/kodak/KodakRawImage.h"

#include "base/MacErrors.h"
#include "files/FileForks.h"
#include "files/Files.h"
#include "system/Log.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

struct KPDCOpaqueRef {
    enum class Kind { kLibrary, kIO, kImage };
    explicit KPDCOpaqueRef(Kind k) : kind(k) { }
    virtual ~KPDCOpaqueRef() = default;
    Kind kind;
};

namespace {

using Kind = KPDCOpaqueRef::Kind;

struct LibraryRef : KPDCOpaqueRef {
    LibraryRef() : KPDCOpaqueRef(Kind::kLibrary) { }
};
struct IORef : KPDCOpaqueRef {
    explicit IORef(SInt16 r) : KPDCOpaqueRef(Kind::kIO), refNum(r) { }
    SInt16 refNum;
};
struct ImageRef : KPDCOpaqueRef {
    ImageRef() : KPDCOpaqueRef(Kind::kImage) { }
    std::unique_ptr<KodakRawImage> image;
};

std::mutex gRefsMutex;
std::map<KPDCRef, std::shared_ptr<KPDCOpaqueRef>>& Refs()
{
    static auto* refs = new std::map<KPDCRef, std::shared_ptr<KPDCOpaqueRef>>;
    return *refs;
}

KPDCRef Hand(std::shared_ptr<KPDCOpaqueRef> object)
{
    KPDCRef ref = object.get();
    std::lock_guard lock(gRefsMutex);
    Refs()[ref] = std::move(object);
    return ref;
}

template <typename T>
std::shared_ptr<T> Find(KPDCRef ref, Kind kind)
{
    std::lock_guard lock(gRefsMutex);
    auto it = Refs().find(ref);
    if (it == Refs().end() || it->second->kind != kind)
        return nullptr;
    return std::static_pointer_cast<T>(it->second);
}

bool Release(KPDCRef ref, bool library)
{
    std::shared_ptr<KPDCOpaqueRef> object;
    {
        std::lock_guard lock(gRefsMutex);
        auto it = Refs().find(ref);
        if (it == Refs().end() || (it->second->kind == Kind::kLibrary) != library)
            return false;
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
    if (PBGetFCBInfoSync(&pb) != noErr)
        return {};
    FSSpec file;
    std::string path;
    if (FSMakeFSSpec(pb.ioFCBVRefNum, pb.ioFCBParID, name, &file) != noErr || FSSpecToPath(file, path) != noErr)
        return {};
    return path;
}

// --- Library ---------------------------------------------------------------------

KPDCError KPDCInitialize(SInt32 mode, KPDCRef* library)
{
    if (!library)
        return paramErr;
    *library = nullptr;
    if (mode != 0)
        return unimpErr; // no camera search here
    if (OSErr err = EnsureKodakProfiles())
        NSLog("The Kodak development profiles could not be written (%d)", int(err));
    *library = Hand(std::make_shared<LibraryRef>());
    return kKPDCNoErr;
}

KPDCError KPDCTerminate(KPDCRef library)
{
    return Release(library, true) ? KPDCError(kKPDCNoErr) : KPDCError(paramErr);
}

KPDCError KPDCFreeRef(KPDCRef ref)
{
    return Release(ref, false) ? KPDCError(kKPDCNoErr) : KPDCError(paramErr);
}

KPDCError KPDCGetAttributeInfo(KPDCRef ref, UInt16 attribute, SInt32* type, UInt32* count)
{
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
    return paramErr;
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
    return paramErr;
}

KPDCError KPDCSetAttributeValue(KPDCRef ref, UInt16 attribute, SInt32 type, UInt32 count, const void* value)
{
    if (auto image = Find<ImageRef>(ref, Kind::kImage))
        return image->image->SetAttributeValue(attribute, type, count, value);
    if (Find<LibraryRef>(ref, Kind::kLibrary))
        return attribute == kKPDCFileTypeID ? KPDCError(paramErr) : KPDCError(kKPDCNoSuchAttributeErr);
    return paramErr;
}

// --- Local files -----------------------------------------------------------------

KPDCError KPDCAllocIORefFromFileHandleRef(KPDCRef library, SInt16 refNum, KPDCRef* io)
{
    if (!io)
        return paramErr;
    *io = nullptr;
    if (!Find<LibraryRef>(library, Kind::kLibrary))
        return paramErr;
    long length = 0;
    if (OSErr err = GetEOF(refNum, &length))
        return err;
    *io = Hand(std::make_shared<IORef>(refNum));
    return kKPDCNoErr;
}

KPDCError KPDCRead(KPDCRef io, UInt32 count, void* buffer)
{
    auto ref = Find<IORef>(io, Kind::kIO);
    if (!ref || (!buffer && count))
        return paramErr;
    long moved = long(count);
    return FSRead(ref->refNum, &moved, buffer);
}

KPDCError KPDCWrite(KPDCRef io, UInt32 count, const void* buffer)
{
    auto ref = Find<IORef>(io, Kind::kIO);
    if (!ref || (!buffer && count))
        return paramErr;
    long moved = long(count);
    return FSWrite(ref->refNum, &moved, buffer);
}

KPDCError KPDCSetPosition(KPDCRef io, UInt32 position)
{
    auto ref = Find<IORef>(io, Kind::kIO);
    return ref ? KPDCError(SetFPos(ref->refNum, fsFromStart, long(position))) : KPDCError(paramErr);
}

KPDCError KPDCGetPosition(KPDCRef io, UInt32* position)
{
    auto ref = Find<IORef>(io, Kind::kIO);
    if (!ref || !position)
        return paramErr;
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
    auto ioRef = Find<IORef>(io, Kind::kIO);
    if (!Find<LibraryRef>(library, Kind::kLibrary) || !ioRef)
        return paramErr;
    long length = 0, mark = 0;
    if (OSErr err = GetEOF(ioRef->refNum, &length))
        return err;
    if (length <= 0 || length > (1L << 30))
        return kKPDCNotRawImageErr;
    // Not cleared first: the read fills it whole or the open fails.
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[std::size_t(length)]);
    if (!bytes)
        return memFullErr;
    GetFPos(ioRef->refNum, &mark);
    long count = length;
    OSErr err = SetFPos(ioRef->refNum, fsFromStart, 0);
    if (err == noErr)
        err = FSRead(ioRef->refNum, &count, bytes.get());
    SetFPos(ioRef->refNum, fsFromStart, mark);
    if (err != noErr)
        return err;
    auto made = std::make_shared<ImageRef>();
    if (KPDCError result = KodakRawImage::Open(std::move(bytes), std::size_t(length), PathOfAccessPath(ioRef->refNum), made->image))
        return result;
    *image = Hand(std::move(made));
    return kKPDCNoErr;
}

KPDCError KPDCGetImageRectangle(KPDCRef image, SInt32 resolution, const KPDCRect* rect,
    const KPDCPixelLayout* layout, void*, void*)
{
    auto ref = Find<ImageRef>(image, Kind::kImage);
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

// --- Entries this library does not serve -----------------------------------------

KPDCError KPDCSetCameraAddedNotification(KPDCRef, KPDCNotificationProc, void*) { return unimpErr; }
KPDCError KPDCIteratorNext(KPDCRef, KPDCRef*) { return unimpErr; }
KPDCError KPDCIteratorFind(KPDCRef, const char*, KPDCRef*) { return unimpErr; }
KPDCError KPDCIteratorReset(KPDCRef) { return unimpErr; }
KPDCError KPDCAllocCameraIterator(KPDCRef, KPDCRef*) { return unimpErr; }
KPDCError KPDCSendCommand(KPDCRef, SInt32) { return unimpErr; }
KPDCError KPDCSetCameraEventNotification(KPDCRef, KPDCNotificationProc, void*) { return unimpErr; }
KPDCError KPDCAllocPropertyIterator(KPDCRef, KPDCRef*) { return unimpErr; }
KPDCError KPDCAllocDirectoryIterator(KPDCRef, KPDCRef*) { return unimpErr; }
KPDCError KPDCAllocDirItemByPath(KPDCRef, const char*, KPDCRef*) { return unimpErr; }
KPDCError KPDCCreateDirItem(KPDCRef, const char*, KPDCRef*) { return unimpErr; }
KPDCError KPDCStartCaptureSession(KPDCRef) { return unimpErr; }
KPDCError KPDCEndCaptureSession(KPDCRef) { return unimpErr; }
KPDCError KPDCSetDirectoryUpdateNotification(KPDCRef, KPDCNotificationProc, void*) { return unimpErr; }
KPDCError KPDCDeleteDirItem(KPDCRef) { return unimpErr; }
KPDCError KPDCAllocIORef(KPDCRef, KPDCRef*) { return unimpErr; }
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
#define KODAK_ENTRY(entry) { #entry, reinterpret_cast<void*>(&entry) }
    static const std::map<std::string, void*> table {
        KODAK_ENTRY(KPDCInitialize), KODAK_ENTRY(KPDCTerminate), KODAK_ENTRY(KPDCFreeRef),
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
    return it == table.end() ? nullptr : it->second;
}

std::vector<std::pair<std::string, CFragSymbolResolver>> KodakCodeFragments()
{
    return {
        { kKodakPro3SLRLibraryName, KodakCameraLibrarySymbol },
        { kKodakProBackLibraryName, KodakCameraLibrarySymbol },
        { kKodakPro4SLRLibraryName, KodakCameraLibrarySymbol },
        { kKodakSharpenLibraryName, KodakSharpenLibrarySymbol },
    };
}
