// The tethered Kodak camera: finding the body and preparing its memory, the
// event callback, counting and copying out the pictures in its memory, the
// shutter, the clock, and developing the picture in the body's memory.

#include "capture/kodak/KodakCameraEvents.h"
#include "capture/kodak/TBaseKodakProCameraHandler.h"
#include "capture/kodak/KodakMessages.h"

#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"

#include "base/AtomicFile.h"
#include "base/Writeback.h"
#include "base/MacDates.h"
#include "files/Catalog.h"
#include "files/FileForks.h"
#include "files/Files.h"
#include "files/FinderInfo.h"
#include "files/Sidecar.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

// The first three are cleared together by resetKPDCCheckFolderContent; the last two are not, and
// FindCamera sets them afresh for a newly found body.
std::atomic<bool> gKPDCFolderContent { false };
std::atomic<bool> gKPDCAddFile { false };
std::atomic<bool> gKPDCDeleteFile { false };
std::atomic<bool> gFolderContentChanged { false };
std::atomic<int> gKPDCNotRawFiles { 0 };

namespace {

constexpr UInt16 kMemoryFolderNameID = 501;
constexpr UInt16 kItemNameID = 601;
constexpr UInt16 kItemSizeID = 602;
constexpr UInt16 kPropertyValueID = 1004;
// Width of the first resolution. Each resolution takes two IDs, width then height, so the pairs
// begin at 401, 403 and 405.
constexpr UInt16 kWidthRes0ID = 401;
constexpr UInt16 kScaleBy16ID = 1950;
constexpr UInt16 kOutputColorSpaceID = 1953;
constexpr SInt32 kShutterCommand = 8;
// 524288 bytes for each read and write. Eight such blocks, 4194304 bytes, make up one writeback
// step.
constexpr UInt32 kTransferBufferBytes = 0x80000;
// The disk is set to work on the copy a few blocks at a time: asking it for
// every block costs the copy more than it saves the flush.
constexpr off_t kWritebackBytes = off_t(8) * kTransferBufferBytes;
constexpr UInt32 kLongestAttributeString = 1023;
// Serves both as an error and as the file reference that createAndOpenFile returns on failure, so
// callers compare the reference with it before use.
constexpr SInt16 kCreateFailed = -99;
constexpr OSErr kNoCamera = -1;
constexpr OSErr kNoCameraForProperty = 198;
// DevelopFromCameraBody shows no message for this error, though it still returns no image.
constexpr KPDCError kSilentError = 513;
constexpr short kCameraBandHeight = 512;
constexpr OSType kRawCreator = MakeOSType("EKwb");
constexpr OSType kRawType = MakeOSType("RAW ");
constexpr OSType kUnknownType = MakeOSType("????");
constexpr mode_t kPictureMode = 0644;
// 1 January 1970 00:00:13 in seconds since 1904.
constexpr UInt32 kClockBase = 2082844813u;

// The event numbers the callback acts on, next to kKPDCNotRawFileAddedEvent; other numbers are
// ignored.
enum : unsigned long {
    kFolderContentEvent = 4,
    kFileAddedEvent = 9,
    kFileDeletedEvent = 10,
};

using kodakmessages::Format;
using kodakmessages::Show;

// The library's notification form, handed on to the handler's callback.
void CameraEventThunk(KPDCRef, SInt32 event, void* refCon)
{
    // The callback gets only the event number and the refCon. The other arguments are zero or
    // null, and the handler does not look at them.
    TBaseKodakProCameraHandler::CameraEventHandler(static_cast<unsigned long>(event), 0, nullptr, 0, refCon);
}

// A string attribute: type and size from the info call; nothing is read
// when the size is 0 or above 1023 bytes. At most `capacity` - 1 characters
// are kept.
KPDCError ReadString(const KPDCProcs_struct& procs, KPDCRef ref, UInt16 attribute, char* out, std::size_t capacity)
{
    // Emptied first, so that every early return leaves the caller a valid, empty string.
    out[0] = 0;
    SInt32 type = 0;
    UInt32 count = 0;
    KPDCError err = procs.KPDCGetAttributeInfo(ref, attribute, &type, &count);
    if (err != 0) {
        Show("Error in: testGetAttributeValueString");
        return err;
    }
    // A size that is not read counts as success: the caller gets 0 and an empty string.
    if (count == 0 || count > kLongestAttributeString)
        return 0;
    // The extra zero byte ends the text even if the library delivers `count` bytes without a
    // terminator, so strlen stays inside the vector.
    std::vector<char> text(count + 1, 0);
    err = procs.KPDCGetAttributeValue(ref, attribute, &count, text.data());
    if (err == 0) {
        // One byte is kept back for the terminator: a 31-byte buffer holds at most 30 characters.
        const std::size_t length = std::min(std::strlen(text.data()), capacity - 1);
        std::memcpy(out, text.data(), length);
        out[length] = 0;
    }
    return err;
}

// The first picture in the body's memory: its folder, iterator and item,
// freed the most recent first.
struct MemoryItem {
    // Held by reference, so the table must stay loaded for as long as the item lives; the
    // destructor calls through it.
    const KPDCProcs_struct& procs;
    KPDCRef folder { nullptr };
    KPDCRef iterator { nullptr };
    KPDCRef item { nullptr };
    // The result of the first step that failed, or 0. `item` may be used only when this is 0; with
    // no picture in the memory it holds the iterator's error.
    KPDCError err { 0 };

    MemoryItem(const KPDCProcs_struct& p, KPDCRef camera, const char* path)
        : procs(p)
    {
        // Folder, iterator and item depend on one another, so each step runs only after the one
        // before it succeeded.
        err = procs.KPDCAllocDirItemByPath(camera, path, &folder);
        if (err == 0)
            err = procs.KPDCAllocDirectoryIterator(folder, &iterator);
        if (err == 0)
            err = procs.KPDCIteratorNext(iterator, &item);
    }
    ~MemoryItem()
    {
        // References that a failed step never filled are null and are skipped.
        for (KPDCRef ref : { item, iterator, folder })
            if (ref)
                procs.KPDCFreeRef(ref);
    }
    // A copy would free the same three references a second time.
    MemoryItem(const MemoryItem&) = delete;
    MemoryItem& operator=(const MemoryItem&) = delete;
};

// Opens the data fork of the file the picture is copied into; -99 (with its
// message) when it cannot be opened.
SInt16 createAndOpenFile(const std::string& path)
{
    // Nothing is created here: the file must already exist, as the temporary file of
    // CopyImageToFolder does.
    FSSpec fileSpec {};
    SInt16 refNum = 0;
    if (PathToFSSpec(path, &fileSpec) != noErr || FSpOpenDF(&fileSpec, fsRdWrPerm, &refNum) != noErr) {
        Show("Could not create destination file\xC9");
        return kCreateFailed;
    }
    return refNum;
}

} // namespace

// ---- Events ---------------------------------------------------------------------------------

void TBaseKodakProCameraHandler::CameraEventHandler(unsigned long event, unsigned long, const char*, unsigned long,
    void*)
{
    // The work is kept to setting flags and a counter, since the call may come on the library's
    // thread; the copying is left to the poll.
    switch (event) {
    case kFolderContentEvent:
        gKPDCFolderContent = true;
        // The file-added event has to come first. Event 9 and then 4 raises the flag; event 4 with
        // no 9 since the last reset sets it to false.
        gFolderContentChanged = gKPDCAddFile.load();
        break;
    case kFileAddedEvent: gKPDCAddFile = true; break;
    case kFileDeletedEvent: gKPDCDeleteFile = true; break;
    case kKPDCNotRawFileAddedEvent: ++gKPDCNotRawFiles; break;
    default: break;
    }
}

bool TBaseKodakProCameraHandler::checkKPDCCheckIfFileWritten()
{
    // True once both events have been seen since the last reset, in whichever order they came.
    return gKPDCFolderContent && gKPDCAddFile;
}

bool TBaseKodakProCameraHandler::resetKPDCCheckFolderContent()
{
    // gFolderContentChanged is left alone, so a picture already announced to the poll is not
    // forgotten by this reset.
    gKPDCFolderContent = false;
    gKPDCAddFile = false;
    gKPDCDeleteFile = false;
    return true;
}

// ---- Finding the camera ---------------------------------------------------------------------

short TBaseKodakProCameraHandler::FindCamera()
{
    // An earlier library is let go before Initialize runs, so each search starts from a new load.
    DCS760UnloadAndFreeLibrary();
    const OSErr err = Initialize(true);
    if (err != noErr)
        return err;
    fCamera = nullptr;
    KPDCRef camera = nullptr;
    // `camera` must go in as null: DCS760FindFirstCamera refuses a reference that is already set.
    if (DCS760FindFirstCamera(camera)) {
        fCamera = camera;
        // Variables rather than literals, because DCS760SetProperty takes the address of the
        // value.
        const SInt32 off = 0, on = 1, mostPictures = 20;
        // This goes first because it fills fMemoryPath, which copying, deleting and developing use
        // to reach the pictures. The first step that fails skips the rest of the chain.
        OSErr step = DCS760GetCameraMemoryFolderName();
        if (step == noErr)
            step = DCS760InstallCameraEventFilter(true);
        if (step == noErr)
            step = DCS760SetProperty("saveEnable", &off);
        // Pictures already in the memory (a copy that failed, pictures taken
        // before the sitting) stay there: the polls copy them into the
        // sitting, and each leaves the memory only once its copy is made.
        if (step == noErr)
            step = DCS760SetProperty("memoryFullDelete", &on);
        if (step == noErr)
            step = DCS760SetProperty("maxMemoryImages", &mostPictures);
        // A failed step is only logged: the camera still counts as found and can be used.
        if (step != noErr)
            NSLog("FindCamera: preparing the camera's memory failed [%i]", int(step));
        fHasCamera = true;
        fTransferring = false;
        // Flags left from an earlier camera are cleared before the count, so that they do not pass
        // for events of this one.
        resetKPDCCheckFolderContent();
        gKPDCNotRawFiles = 0;
        const short waiting = CheckFor760MemoryBuffer();
        if (waiting > 0)
            NSLog("FindCamera: %i picture(s) in the camera's memory are copied into the sitting", int(waiting));
        // Raises the same flag as the callback, so pictures already waiting are copied without a
        // new event. A count of 0 or the error -1 leaves it false.
        gFolderContentChanged = waiting > 0;
    } else {
        DCS760UnloadAndFreeLibrary();
    }
    return fHasCamera ? 0 : -1;
}

bool TBaseKodakProCameraHandler::DCS760FindFirstCamera(KPDCRef& camera)
{
    // A set reference would be overwritten by the iterator and never freed, so it is refused.
    if (camera) {
        Show("FindFirst760Camera: Should NEVER be here!");
        return false;
    }
    if (!IsLibraryReady())
        return false;
    KPDCRef iterator = nullptr;
    KPDCError err = fProcs.KPDCAllocCameraIterator(fLibrary, &iterator);
    if (err == 0)
        err = fProcs.KPDCIteratorNext(iterator, &camera);
    // The iterator is freed on success and failure alike; the camera reference found through it is
    // used on its own afterwards.
    if (iterator)
        fProcs.KPDCFreeRef(iterator);
    // Whatever a failed step left in `camera` is dropped, so the result and the reference agree.
    if (err != 0)
        camera = nullptr;
    return camera != nullptr;
}

OSErr TBaseKodakProCameraHandler::DCS760GetCameraMemoryFolderName()
{
    if (!fCamera || !IsLibraryReady())
        return kNoCamera;
    const KPDCError err = ReadString(fProcs, fCamera, kMemoryFolderNameID, fMemoryFolderName, sizeof fMemoryFolderName);
    if (err != 0)
        return OSErr(err);
    // A name of "CARD" gives "CARD/MEMORY". snprintf cuts a path that is too long and still
    // terminates it.
    std::snprintf(fMemoryPath, sizeof fMemoryPath, "%s/MEMORY", fMemoryFolderName);
    return noErr;
}

OSErr TBaseKodakProCameraHandler::DCS760InstallCameraEventFilter(bool install)
{
    if (!fCamera || !IsLibraryReady())
        return kNoCamera;
    // Removing the filter passes a null callback. The refCon is null in both cases, so the
    // callback reaches its state only through the global flags.
    return OSErr(fProcs.KPDCSetCameraEventNotification(fCamera, install ? &CameraEventThunk : nullptr, nullptr));
}

OSErr TBaseKodakProCameraHandler::DCS760SetProperty(const char* name, const void* value)
{
    // A missing camera has its own code here, 198, where the neighbouring methods return -1.
    if (!fCamera || !IsLibraryReady())
        return kNoCameraForProperty;
    if (!name) {
        Show("Inside TBaseKodakProCameraHandler::DCS760SetProperty: propertyName is nil");
        return -1;
    }
    if (!value) {
        Show("Inside TBaseKodakProCameraHandler::DCS760SetProperty: propertyData is nil");
        return -1;
    }
    // The property is found by name, and the library is asked for its type and element count,
    // which are handed back with the new value. `value` must therefore point to as much data as
    // the property holds; nothing here checks its size.
    KPDCRef iterator = nullptr, property = nullptr;
    SInt32 type = 0;
    UInt32 count = 0;
    KPDCError err = fProcs.KPDCAllocPropertyIterator(fCamera, &iterator);
    if (err == 0)
        err = fProcs.KPDCIteratorFind(iterator, name, &property);
    if (err == 0)
        err = fProcs.KPDCGetAttributeInfo(property, kPropertyValueID, &type, &count);
    if (err == 0)
        err = fProcs.KPDCSetAttributeValue(property, kPropertyValueID, type, count, value);
    // Either reference may be null after an early failure. The property goes before the iterator
    // it came from.
    if (property)
        fProcs.KPDCFreeRef(property);
    if (iterator)
        fProcs.KPDCFreeRef(iterator);
    return OSErr(err);
}

OSErr TBaseKodakProCameraHandler::DCS760DisableCapture(short flag)
{
    if (!fCamera || !IsLibraryReady())
        return kNoCamera;
    KPDCRef iterator = nullptr, property = nullptr;
    SInt32 type = 0;
    UInt32 count = 0;
    KPDCError err = fProcs.KPDCAllocPropertyIterator(fCamera, &iterator);
    if (err == 0)
        err = fProcs.KPDCIteratorFind(iterator, "disableCapture", &property);
    if (err == 0)
        err = fProcs.KPDCGetAttributeInfo(property, kPropertyValueID, &type, &count);
    // Room for any element size the property may have.
    std::vector<unsigned char> value(std::max<UInt32>(count, 1) * 8, 0);
    // The present value is read whole, so that elements beyond the first go back unchanged when
    // the property is written.
    if (err == 0) {
        // A copy, because the call takes the count by address; the set call below needs the
        // original.
        UInt32 read = count;
        err = fProcs.KPDCGetAttributeValue(property, kPropertyValueID, &read, value.data());
    }
    if (err == 0) {
        // The flag is widened to 32 bits and laid over the first four bytes. They always fit,
        // since the buffer has at least 8 bytes even for a count of 0.
        const SInt32 flag32 = flag;
        std::memcpy(value.data(), &flag32, sizeof flag32);
        err = fProcs.KPDCSetAttributeValue(property, kPropertyValueID, type, count, value.data());
    }
    if (property)
        fProcs.KPDCFreeRef(property);
    if (iterator)
        fProcs.KPDCFreeRef(iterator);
    return OSErr(err);
}

OSErr TBaseKodakProCameraHandler::DCS760DeleteImages()
{
    // The path is fetched here if FindCamera has not filled it; if it is still empty, nothing is
    // deleted.
    if (!fMemoryPath[0])
        DCS760GetCameraMemoryFolderName();
    if (!fMemoryPath[0] || !fCamera || !IsLibraryReady())
        return kNoCamera;
    // Capture is held off during the deleting, so that new pictures do not join the memory while
    // the loop empties it.
    DCS760DisableCapture(1);
    KPDCError err = 0;
    int deleted = 0;
    while (err == 0) {
        // A new MemoryItem for each pass, because deleting the first picture makes another one the
        // first. Its references are freed at the end of the pass, before the next lookup.
        MemoryItem first(fProcs, fCamera, fMemoryPath);
        err = first.err;
        if (err == 0)
            err = fProcs.KPDCDeleteDirItem(first.item);
        if (err == 0)
            ++deleted;
    }
    // The loop ends only on an error, and the iterator's end is the expected one. With two
    // pictures the third pass meets it, `deleted` is 2 and the result is 0.
    if (err == kKPDCIterEndErr)
        err = 0;
    else
        SysBeep(1);
    NSLog("DCS760DeleteImages: %i picture(s) deleted from the camera's memory", deleted);
    // Capture is allowed again whether or not the deleting succeeded.
    DCS760DisableCapture(0);
    return OSErr(err);
}

// ---- The camera's memory --------------------------------------------------------------------

short TBaseKodakProCameraHandler::CheckFor760MemoryBuffer()
{
    // The error is -1 in the same short that carries the count, so callers test for a value above
    // 0.
    if (!fCamera || !IsLibraryReady())
        return kNoCamera;
    char name[128] {};
    // The folder name is asked for again rather than taken from fMemoryPath, so the count does not
    // depend on an earlier call.
    KPDCError err = ReadString(fProcs, fCamera, kMemoryFolderNameID, name, sizeof name);
    const std::string path = std::string(name) + "/MEMORY";
    KPDCRef folder = nullptr, iterator = nullptr;
    short count = 0;
    if (err == 0)
        err = fProcs.KPDCAllocDirItemByPath(fCamera, path.c_str(), &folder);
    if (err == 0)
        err = fProcs.KPDCAllocDirectoryIterator(folder, &iterator);
    // Items are freed as soon as they are seen. With three pictures the fourth call reports the
    // end and the count stays 3.
    while (err == 0) {
        KPDCRef item = nullptr;
        err = fProcs.KPDCIteratorNext(iterator, &item);
        if (item)
            fProcs.KPDCFreeRef(item);
        if (err == 0)
            ++count;
    }
    // `err` is not 0 here, because the loop runs until something fails. Only the plain end is
    // silent; the other cases show a message, and the count reached so far is still returned.
    switch (err) {
    case kKPDCIterEndErr: break;
    case kKPDCIterItemNotFoundErr: Show(Format("KPDC_IterItemNotFoundErr=>count = %i", int(count))); break;
    case kKPDCIterErrsEOL: Show(Format("KPDC_IterErrsEOL=>count = %i", int(count))); break;
    default: Show(Format("UnknownError Code: %i", int(err))); break;
    }
    if (iterator)
        fProcs.KPDCFreeRef(iterator);
    if (folder)
        fProcs.KPDCFreeRef(folder);
    return count;
}

void TBaseKodakProCameraHandler::CleanupImageFromCameraBody()
{
    if (!fCamera || !IsLibraryReady())
        return;
    // Takes out the first picture only. An empty memory gives an error in `first` and nothing
    // happens; the result of the deletion is not reported.
    MemoryItem first(fProcs, fCamera, fMemoryPath);
    if (first.err == 0)
        fProcs.KPDCDeleteDirItem(first.item);
}

// ---- Copying a picture out ------------------------------------------------------------------

bool TBaseKodakProCameraHandler::TransferFile(KPDCRef source, KPDCRef destination, UInt32 size, int writeback)
{
    // The nothrow form turns a lack of memory into a message and a false result instead of an
    // exception.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTransferBufferBytes]);
    if (!buffer) {
        Show("Could not allocate memory buffer for file transfer\xC9");
        return false;
    }
    KPDCError err = 0;
    // `written` counts the bytes copied and `started` the bytes already handed to writeback; the
    // gap between them is what the disk has not been asked for yet.
    off_t written = 0, started = 0;
    // Moves exactly `count` bytes, reading and then writing. The error goes into the shared `err`,
    // which stops the loop and skips the remainder.
    const auto move = [&](UInt32 count) {
        err = fProcs.KPDCRead(source, count, buffer.get());
        if (err == 0)
            err = fProcs.KPDCWrite(destination, count, buffer.get());
        if (err == 0) {
            written += off_t(count);
            if (written - started >= kWritebackBytes) {
                StartWriteback(writeback, started, written - started);
                started = written;
            }
        }
    };
    // Whole blocks first, then the remainder. A size of 1300000 gives two blocks, 1048576 bytes,
    // and a last move of 251424. A size of 0 moves nothing and counts as success.
    for (UInt32 block = 0; block < size / kTransferBufferBytes && err == 0; ++block)
        move(kTransferBufferBytes);
    if (err == 0 && size % kTransferBufferBytes)
        move(size % kTransferBufferBytes);
    displayFileResultCode(short(err));
    return err == 0;
}

void TBaseKodakProCameraHandler::UnpackAhead(SInt16 refNum)
{
    // Allocating the image is the whole purpose; it is freed at once. Failures are not reported,
    // because the finished copy does not depend on this step.
    KPDCRef io = nullptr, image = nullptr;
    if (fProcs.KPDCAllocIORefFromFileHandleRef(fLibrary, refNum, &io) == 0
        && fProcs.KPDCAllocImage(fLibrary, io, &image) == 0)
        fProcs.KPDCFreeRef(image);
    if (io)
        fProcs.KPDCFreeRef(io);
}

bool TBaseKodakProCameraHandler::CopyImageToFolder(FSSpec* destination)
{
    // The flag stays set for the whole copy, so a call made from inside it, or before it has
    // ended, is turned away.
    if (fTransferring) {
        Show("TBaseKodakProCameraHandler::Copy760ImageToFolderNew is Recursing!");
        return false;
    }
    if (!fCamera || !IsLibraryReady() || !destination)
        return false;
    fTransferring = true;
    bool done = false;
    {
        // The inner block frees the item's references before fTransferring is cleared.
        MemoryItem first(fProcs, fCamera, fMemoryPath);
        KPDCError err = first.err;
        char name[31] {};
        UInt32 size = 0;
        if (err == 0)
            err = ReadString(fProcs, first.item, kItemNameID, name, sizeof name);
        if (err == 0) {
            SInt32 type = 0;
            UInt32 count = 0;
            err = fProcs.KPDCGetAttributeInfo(first.item, kItemSizeID, &type, &count);
            if (err == 0) {
                // The size is read into one UInt32, so one element is asked for, whatever count
                // the info call gave.
                count = 1;
                err = fProcs.KPDCGetAttributeValue(first.item, kItemSizeID, &count, &size);
            }
            if (err != 0)
                Show(std::string("Unable to Get Camera Memory Image Info\xC9\r")
                    + Format("Kodak Error Code: %08x [%i]", unsigned(err), int(err)));
        }
        std::string target;
        // The destination need not exist yet (fnfErr names it all the same).
        if (err == 0) {
            const OSErr pathErr = FSSpecToPath(*destination, target);
            if (pathErr != noErr && pathErr != fnfErr)
                err = kCreateFailed;
        }
        OSType fileType = kUnknownType;
        if (err == 0) {
            UInt32 count = 1;
            // The library's answer becomes the file's type; 'RAW ' stands in when the call fails.
            if (fProcs.KPDCGetAttributeValue(fLibrary, kKPDCFileTypeID, &count, &fileType) != 0)
                fileType = kRawType;

            // The picture goes into a temporary file beside its name and is
            // renamed into place only when all of it is on the disk; an
            // existing file of that name is never replaced.
            AtomicFileReplacement file(target);
            // The temporary file is opened again by its path through the file calls below, so the
            // descriptor made with it is not needed.
            file.CloseDescriptor();
            const SInt16 refNum = file.ok() ? createAndOpenFile(file.temporaryPath()) : kCreateFailed;
            bool moved = false;
            // The blocks go to the disk while the next ones are read, so
            // that the flush before the rename waits only for the last.
            const int writeback =
                refNum != kCreateFailed ? ::open(file.temporaryPath().c_str(), O_RDONLY | O_CLOEXEC) : -1;
            if (refNum != kCreateFailed) {
                KPDCRef in = nullptr, out = nullptr;
                KPDCError ioErr = fProcs.KPDCAllocIORef(first.item, &in);
                if (ioErr == 0)
                    ioErr = fProcs.KPDCAllocIORefFromFileHandleRef(fLibrary, refNum, &out);
                // `moved` becomes true only if both references were made and every block arrived;
                // the later checks can only turn it false.
                moved = ioErr == 0 && TransferFile(in, out, size, writeback);
                if (out)
                    fProcs.KPDCFreeRef(out);
                if (in)
                    fProcs.KPDCFreeRef(in);
                FSClose(refNum);
            }
            struct stat written {};
            // The size is checked after the file is closed. A copy whose length differs from the
            // size the camera gave is not put in place.
            moved = moved && ::stat(file.temporaryPath().c_str(), &written) == 0 && UInt32(written.st_size) == size;
            if (moved && writeback >= 0) {
                // The flush of the whole copy is waited for on a thread of its
                // own while this one unpacks the copy from its temporary file;
                // the picture in place, of the same bytes, takes that up when
                // the stored defaults are written in. A flush that fails
                // fails the copy (the commit's own flush, on a new
                // descriptor, might not hear of the lost write again).
                int flushed = 0;
                std::thread flush;
                try {
                    // The thread writes `flushed` by reference, so the variable must not be read
                    // before the join.
                    flush = std::thread([&flushed, writeback] { flushed = SyncDescriptor(writeback, false); });
                } catch (const std::system_error&) {
                    flushed = SyncDescriptor(writeback, false); // no thread to spare: first the flush
                }
                SInt16 ahead = 0;
                // The copy is opened a second time, for reading only, because the reference used
                // for writing is closed by now.
                if (OpenDataForkAtPath(file.temporaryPath(), fsRdPerm, &ahead) == noErr) {
                    UnpackAhead(ahead);
                    FSClose(ahead);
                }
                // The join comes before `flushed` is read and before `writeback` is closed. A
                // thread still joinable when destroyed would end the program.
                if (flush.joinable())
                    flush.join();
                if (flushed != 0) {
                    NSLog("CopyImageToFolder: %s could not be flushed (errno %i)", target.c_str(), flushed);
                    moved = false;
                }
            }
            if (writeback >= 0)
                ::close(writeback);
            // Commit runs only for a complete copy. RenameNoReplace makes it fail when the name is
            // taken, and the picture then stays in the camera's memory.
            done = moved && file.Commit(kPictureMode, [](const std::string& from, const std::string& to) {
                return RenameNoReplace(from, to);
            });
            // The snapshot of the target's folder is dropped even after a failed copy.
            // "/Pictures/A/one.dcr" gives "/Pictures/A"; a name without a slash gives ".".
            const std::size_t slash = target.rfind('/');
            DropCatalogSnapshot(slash == std::string::npos ? std::string(".") : target.substr(0, slash));
            if (moved && !done)
                NSLog("CopyImageToFolder: %s could not be put in place (errno %i)", target.c_str(), file.error());
        }
        if (done) {
            NoteFileWrittenByThisProcess(target);
            FInfo info {};
            // The Finder info is read first and only type and creator are changed, so its other
            // fields survive. If it cannot be read, the copy still counts.
            if (FSpGetFInfo(destination, &info) == noErr) {
                info.fdType = fileType;
                info.fdCreator = kRawCreator;
                FSpSetFInfo(destination, &info);
            }
            // The stored defaults go into the new picture, then it leaves
            // the body's memory.
            if (OpenFileAndDoAllocation(destination) == noErr)
                ApplyColorSettingsFromPref();
            Cleanup();
            // Deletion comes last and only for a finished copy, so a failed one can be tried
            // again. It does not depend on the stored defaults having been applied.
            fProcs.KPDCDeleteDirItem(first.item);
        }
    }
    fTransferring = false;
    return done;
}

// ---- Shutter and clock ----------------------------------------------------------------------

OSErr TBaseKodakProCameraHandler::GrabMode()
{
    // Without a camera there is only the beep: the result is noErr, so a caller cannot tell this
    // case by it.
    if (!fCamera || !IsLibraryReady()) {
        SysBeep(1);
        return noErr;
    }
    const KPDCError err = fProcs.KPDCSendCommand(fCamera, kShutterCommand);
    if (err != 0)
        Show(Format("Inside TBaseKodakProCameraHandler::GrabMode\rError Code: 0x%08x  [%i]", unsigned(err), int(err)));
    return OSErr(err);
}

UInt32 TBaseKodakProCameraHandler::ConvertLongToStiffKodak(UInt32 seconds, unsigned char out[4])
{
    // An earlier time would wrap round in the unsigned subtraction below, so it becomes one hour
    // after the base: the value 3600, bytes 0, 0, 14, 16.
    if (seconds <= kClockBase - 1)
        seconds = kClockBase + 3600;
    const UInt32 value = seconds - kClockBase;
    // Highest byte first, whatever the Mac's own byte order. 3082844813 seconds give the value
    // 1000000000, bytes 3B 9A CA 00 in hexadecimal.
    out[0] = static_cast<unsigned char>(value >> 24);
    out[1] = static_cast<unsigned char>(value >> 16);
    out[2] = static_cast<unsigned char>(value >> 8);
    out[3] = static_cast<unsigned char>(value);
    return value;
}

OSErr TBaseKodakProCameraHandler::SetClockTime(const unsigned char clock[4])
{
    return DCS760SetProperty("clockTime", clock);
}

OSErr TBaseKodakProCameraHandler::SetCameraTimeToThisMacTime()
{
    unsigned long now = 0;
    // Seconds since 1904, the same start that kClockBase is counted from, so the conversion is a
    // plain subtraction.
    GetDateTime(&now);
    unsigned char clock[4] {};
    ConvertLongToStiffKodak(static_cast<UInt32>(now), clock);
    const OSErr err = SetClockTime(clock);
    if (err == noErr)
        Show("Camera's Date/Time Has Been Updated.");
    else
        Show(Format("Unable to Set Camera's Date/Time!\rError Code: 0x%08x", unsigned(err)));
    return err;
}

// ---- Developing the picture in the body -----------------------------------------------------

GWorldPtr TKodakPro4SLRCameraHandler::GetImageFromCameraBody(unsigned short resolution)
{
    return DevelopFromCameraBody(resolution);
}

GWorldPtr TBaseKodakProCameraHandler::DevelopFromCameraBody(unsigned short resolution)
{
    if (!fCamera || !IsLibraryReady())
        return nullptr;
    // Works straight from the first picture in the body: no file is written and the picture is not
    // removed.
    MemoryItem first(fProcs, fCamera, fMemoryPath);
    KPDCRef io = nullptr, image = nullptr;
    KPDCError err = first.err;
    std::string text;
    if (err == 0)
        err = fProcs.KPDCAllocIORef(first.item, &io);
    if (err == 0)
        err = fProcs.KPDCAllocImage(fLibrary, io, &image);
    // From here on, a failing step sets `err` and its own text, and the steps after it are
    // skipped. Earlier failures leave the text empty, so only the number is shown.
    if (err == 0 && (err = SetOne(image, kScaleBy16ID, 1)) != 0)
        text = "Unable to SetAttributeValue for KPDCScaleBy16ID!";

    // 0 and 1 stand for themselves and any other value means 2. Resolution 5 thus reads width from
    // ID 405 and height from ID 406.
    const int pair = resolution == 0 || resolution == 1 ? resolution : 2;
    const UInt16 widthID = UInt16(kWidthRes0ID + 2 * pair);
    UInt16 width = 0, height = 0;
    if (err == 0 && (err = Read(image, widthID, &width, 1)) != 0)
        text = Format("This image file does NOT support the attribute: Width Resolution = %i", pair);
    if (err == 0 && (err = Read(image, UInt16(widthID + 1), &height, 1)) != 0)
        text = Format("This image file does NOT support the attribute: Height Resolution = %i", pair);
    if (err == 0 && (err = SetOne(image, kOutputColorSpaceID, 1)) != 0)
        text = "This image file does NOT support the attribute: KPDCOutputColorSpaceID";

    bool cancelled = false;
    GWorldPtr world = nullptr;
    // Cancelling leaves `err` at 0, so the method returns null without an error message.
    if (err == 0 && !(cancelled = checkForCancel())) {
        if (!AllocateBuffer(width, height)) {
            err = -1;
            text = "Could not allocate memory for image!";
        }
    }
    if (err == 0 && !cancelled) {
        fWidth = width;
        fHeight = height;
        SetUpPixelLayout();
        // Only resolution 0 is read in bands; the others come in one piece. A height of 1200 gives
        // rows 0-512, 512-1024 and 1024-1200. The minimum of 1 keeps the step above zero.
        const int band = resolution == 0 ? kCameraBandHeight : std::max<int>(height, 1);
        for (SInt32 top = 0; top < height && err == 0; top += band) {
            // Asked before each band, so a cancel takes effect after at most one more band.
            if ((cancelled = checkForCancel()))
                break;
            const SInt32 bottom = std::min<SInt32>(top + band, height);
            KPDCRect rect { top, 0, bottom, width };
            // The band's rows of the whole buffer.
            KPDCPixelLayout layout = fLayout;
            layout.rows = bottom - top;
            // A row takes 6 bytes per pixel, and the three plane pointers move on by the same
            // amount. With a width of 3000, the band at row 512 starts 9216000 bytes in.
            for (int plane = 0; plane < 3; ++plane)
                layout.plane[plane] = static_cast<unsigned char*>(fLayout.plane[plane]) + std::size_t(top) * width * 6;
            err = fProcs.KPDCGetImageRectangle(image, pair, &rect, &layout, nullptr, nullptr);
        }
        if (err != 0)
            text = "Unable to Execute GetImageRectangle Command!";
    }
    if (err == 0 && !cancelled) {
        // The look steps read the current image.
        const KPDCRef kept = fCurrentImage;
        // Set only around the conversion, since `image` is freed at the end of this method.
        fCurrentImage = image;
        world = ProcessImageAndConvertToGWorld(reinterpret_cast<char*>(fBuffer), image, width, height);
        fCurrentImage = kept;
    }
    if (err != 0 && err != kSilentError)
        Show(Format("Error inside TBaseKodakProCameraHandler::GetImage: [%i]\r", int(err)) + text);

    // The buffer is needed until the conversion above is done. The image is then freed before the
    // IO reference it was made from.
    FreeBuffer();
    if (image)
        fProcs.KPDCFreeRef(image);
    if (io)
        fProcs.KPDCFreeRef(io);
    fCurrentImage = nullptr;
    return world;
}

