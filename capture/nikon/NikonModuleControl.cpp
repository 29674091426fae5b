/*
 * Drives a Nikon camera module through its single entry point: finds and loads the bundle, sends
 * commands, mirrors the module's objects as a tree of tagRefObj records and receives its pictures.
 * Commands that may finish later carry a completion record; IdleLoop keeps calling the module
 * until CompletionProc marks the record or the wait runs out. Event callbacks add, remove and
 * refresh records during such waits, so the tree may change under a waiting caller. Picture blocks
 * go through DataProc to the seam's writer or a raw file. Closing runs from the leaves up, with
 * callbacks reset before an object is closed.
 */
#include "capture/nikon/NikonModuleControl.h"

#include "prefs/InputPrefs.h"

#include "foundation/AppFolders.h"
#include "foundation/CompanionApps.h"
#include "foundation/Messages.h"

#include "base/Ticks.h"
#include "files/Folders.h"
#include "framework/Application.h"
#include "framework/EventPump.h"
#include "system/Bundle.h"
#include "system/ConsoleOutput.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Null until Load_Module_New succeeds; commands fail while it is null.
MAIDEntryPointProc g_pMAIDEntryPoint = nullptr;
tagRefObj* pRefMod = nullptr;
// Points into the tree under pRefMod and owns nothing; FreeRecord clears it when its record goes.
tagRefObj* pRefSrc = nullptr;
UInt32 ulSrcID = 0;
// Set to 1 by DataProc once a picture that the module wants removed has been written; it is not
// cleared here.
UInt8 g_bFileRemoved = 0;
// Holds one of two things, see ProgressProc: a value up to 50 when the total is known, or a tick
// count when it is not.
UInt32 g_ulProgressValue = 0;
// 1 means that the next start report resets the progress value; set again when a run reaches its
// total.
SInt16 g_bFirstCall = 1;

namespace {

// Capabilities the layer uses itself.
enum : UInt32 {
    kCapProgressProc = 2,
    kCapEventProc = 3,
    kCapDataProc = 4,
    kCapUIRequestProc = 5,
    kCapChildren = 7,
    kCapDataTypes = 12,
    kCapAcquire = 20,
};

// The id of a record that has been given none, such as the module's own. As a 32-bit value it is
// 32768, not a negative number.
constexpr SInt32 kNoID = 0x8000;
constexpr UInt32 kNoIdle = 0x7FFFFFFF;
constexpr const char kSystemModuleFolder[] = "/Nikon/Camera Control Modules/";
constexpr short kLastRawFileNumber = 999;

// Its function pointers may be null, so each use tests the pointer first.
tNikonHandlerSeam gSeam;

// ---- Waiting ----

// The tick of the last completion, progress or data callback.
UInt32 gLastActivity = 0;

void NoteActivity()
{
    gLastActivity = TickCount();
}

// The state a waiting caller reads; the completion record holds it too, so
// a completion that arrives after the caller gave up writes into it harmlessly.
struct tWaitState {
    // Goes from 0 to 1 when the command completes; IdleLoop waits for it to reach its target.
    UInt32 counter { 0 };
    NKERROR result { kNkMAIDResult_NoError };
};

// The data delivered through DataProc: the buffer (null until the first
// block) and its size, the bytes received and the total of the first block.
struct tDataDelivery {
    unsigned char* buffer { nullptr };
    // May be larger than `total`, because a spare buffer is taken whole.
    std::size_t capacity { 0 };
    // Also the offset at which the next block is copied; it stays at or below `total`.
    UInt32 received { 0 };
    UInt32 reserved { 0 };
    SInt32 itemID { 0 };
    UInt32 total { 0 };
};

// Goes to the module as the completion's reference. The state is shared with the waiting caller;
// the delivery, if there is one, belongs to the record and is freed with it.
struct tCompletion {
    std::shared_ptr<tWaitState> state;
    tDataDelivery* delivery { nullptr };
};

// Completion records handed to the module and not completed yet. A
// reference that is not here is never touched.
std::set<tCompletion*>& Outstanding()
{
    static std::set<tCompletion*> outstanding;
    return outstanding;
}

// The buffer of the last delivery, kept for the next one: the pictures of a
// body are much of a size, and a new buffer of many megabytes costs more
// (its pages are fresh) than the copy into it.
struct tSpareBuffer {
    unsigned char* bytes { nullptr };
    std::size_t size { 0 };
};
tSpareBuffer gSpareBuffer;
constexpr std::size_t kMostSpareBytes = std::size_t(256) << 20;

// Hands the caller a buffer of at least `size` bytes, which it then owns; `capacity` tells the
// real size. The spare is used just when it is large enough, otherwise it stays and a new buffer
// is allocated. The result is null when that allocation fails.
unsigned char* TakeBuffer(std::size_t size, std::size_t& capacity)
{
    if (gSpareBuffer.bytes && gSpareBuffer.size >= size) {
        unsigned char* bytes = gSpareBuffer.bytes;
        capacity = gSpareBuffer.size;
        // The spare is forgotten here, so the same bytes cannot be handed out twice.
        gSpareBuffer = {};
        return bytes;
    }
    capacity = size;
    return static_cast<unsigned char*>(std::malloc(size));
}

void GiveBackBuffer(unsigned char* bytes, std::size_t capacity)
{
    if (!bytes)
        return;
    // The larger of two buffers is kept, up to 256 MiB. With a spare of 20 MB, a returned 15 MB
    // buffer is freed, and one of 25 MB takes the spare's place.
    if (capacity > kMostSpareBytes || (gSpareBuffer.bytes && gSpareBuffer.size >= capacity)) {
        std::free(bytes);
        return;
    }
    std::free(gSpareBuffer.bytes);
    gSpareBuffer = { bytes, capacity };
}

void FreeDelivery(tDataDelivery* delivery)
{
    if (!delivery)
        return;
    GiveBackBuffer(delivery->buffer, delivery->capacity);
    delete delivery;
}

// The record is entered in the set before the module sees it, so a completion that arrives during
// the call itself is recognised.
tCompletion* NewCompletion(tDataDelivery* delivery = nullptr)
{
    auto* record = new tCompletion { std::make_shared<tWaitState>(), delivery };
    Outstanding().insert(record);
    return record;
}

// The module is closed: no completion can come any more.
void ForgetOutstandingCompletions()
{
    for (tCompletion* record : Outstanding()) {
        FreeDelivery(record->delivery);
        delete record;
    }
    Outstanding().clear();
}

// Sends a command with a completion record and waits for it. False when the
// wait failed (no module, the idle command failed, the time-out passed);
// otherwise `result` holds the module's result.
bool SendAndWait(tagNkMAIDObject* object, UInt32 command, UInt32 param, UInt32 dataType, NKPARAM data,
                 NKERROR* result)
{
    // Tested before a record is made: without an entry point no completion would come to release
    // it.
    if (!g_pMAIDEntryPoint)
        return false;
    tCompletion* record = NewCompletion();
    // A second owner of the state: CompletionProc deletes the record, and the caller still reads
    // counter and result afterwards.
    const std::shared_ptr<tWaitState> state = record->state;
    // The direct return value is not used; the outcome is the one that CompletionProc stores.
    CallMAIDEntryPoint(object, command, param, dataType, data, CompletionProc, record);
    // After a failed wait the record stays in the outstanding set, until a late completion or
    // Close_Module releases it.
    if (!IdleLoop(object, &state->counter, 1))
        return false;
    *result = state->result;
    return true;
}

// For callers that need no more than success; a pending result counts as failure here, unlike in
// IssueProcess.
bool WaitFor(tagNkMAIDObject* object, UInt32 command, UInt32 param, UInt32 dataType, NKPARAM data)
{
    NKERROR result = kNkMAIDResult_NoError;
    return SendAndWait(object, command, param, dataType, data, &result) && result == kNkMAIDResult_NoError;
}

// ---- The tree ----

void FreeRecord(tagRefObj* ref)
{
    // Keeps the global from pointing at freed memory, whichever path removes the source.
    if (ref == pRefSrc)
        pRefSrc = nullptr;
    std::free(ref->pObject);
    std::free(ref->pCapArray);
    std::free(ref->pRefChildPtr);
    std::free(ref);
}

// Drops the first child of `parent` from its array (the record is freed by
// the caller).
void DropFirstChild(tagRefObj* parent)
{
    if (parent->ulChildCount == 0)
        return;
    --parent->ulChildCount;
    // With children A, B, C the count drops to 2 and B, C move down one place. The count is
    // lowered first so that the move covers just the pointers that remain.
    std::memmove(parent->pRefChildPtr, parent->pRefChildPtr + 1, parent->ulChildCount * sizeof(tagRefObj*));
    if (parent->ulChildCount == 0) {
        std::free(parent->pRefChildPtr);
        parent->pRefChildPtr = nullptr;
    }
}

// ResetProc and Command_Close, then the record is freed and dropped from its
// parent; false (and nothing freed) when either fails.
bool CloseAndFree(tagRefObj* parent, tagRefObj* ref)
{
    // `ref` must be the parent's first child, since DropFirstChild removes slot 0 without
    // comparing. Close_Module passes element 0 for this reason.
    if (!ResetProc(ref) || !Command_Close(ref->pObject))
        return false;
    DropFirstChild(parent);
    FreeRecord(ref);
    return true;
}

// The record travels as the callback's reference and comes back to the event procedures as `ref`.
// It must therefore outlive the callback, which is why ResetProc runs before a record is freed.
bool SetCallback(tagRefObj* ref, UInt32 cap, void* proc)
{
    tagNkMAIDCallback callback { proc, ref };
    return Command_CapSet(ref->pObject, cap, kNkMAIDDataType_CallbackPtr, reinterpret_cast<NKPARAM>(&callback));
}

void ReadCapabilitiesAgain(tagRefObj* ref)
{
    // Array and count are cleared before the module is asked again: lookups made during the wait,
    // or after a failed read, then find no capability and do not touch freed memory.
    std::free(ref->pCapArray);
    ref->pCapArray = nullptr;
    ref->ulCapCount = 0;
    EnumCapabilities(ref->pObject, &ref->ulCapCount, &ref->pCapArray);
}

// The first element of an enumeration of 4-byte ids; `emptyIsSuccess` for a
// list that may be empty (the id is then left alone).
bool FirstEnumElement(tagRefObj* ref, UInt32 cap, UInt32* id, bool emptyIsSuccess)
{
    // `info` is used just before the first command. A capability change event that arrives during
    // a wait frees the array it points into.
    const tagNkMAIDCapInfo* info = GetCapInfo(ref, cap);
    if (!info || info->ulType != kNkMAIDCapType_Enum || !(info->ulOperations & kNkMAIDCapOperation_Get))
        return false;
    tagNkMAIDEnum list;
    if (!Command_CapGet(ref->pObject, cap, kNkMAIDDataType_EnumPtr, reinterpret_cast<NKPARAM>(&list)))
        return false;
    // The ids are copied as 4-byte values below, so a list with another element size is refused.
    if (list.wPhysicalBytes != 4)
        return false;
    if (list.ulElements == 0)
        return emptyIsSuccess;
    // Reading takes two steps: the first command gave the element count, and the second fills a
    // buffer of that size, which the caller provides.
    list.pData = std::calloc(list.ulElements, 4);
    if (!list.pData)
        return false;
    const bool read = Command_CapGetArray(ref->pObject, cap, kNkMAIDDataType_EnumPtr, reinterpret_cast<NKPARAM>(&list));
    if (read)
        std::memcpy(id, list.pData, sizeof *id);
    std::free(list.pData);
    return read;
}

// ---- Module search ----

// The system folder's copy counts only when nobody but the user (or root)
// can have put it there: it and each folder up to the data folder.
bool IsTrustedModulePath(const std::string& path, const std::string& dataFolder)
{
    char resolvedData[PATH_MAX];
    char resolved[PATH_MAX];
    // Both paths are resolved first, so the checks below see the real folders and not symbolic
    // links. A path that does not exist fails here.
    if (!realpath(dataFolder.c_str(), resolvedData) || !realpath(path.c_str(), resolved))
        return false;
    const std::string root(resolvedData);
    std::string current(resolved);
    // The prefix must end at a folder boundary: with the root /u/Data, /u/Data/x lies inside and
    // /u/Database does not.
    if (current.compare(0, root.size(), root) != 0 || (current.size() > root.size() && current[root.size()] != '/'))
        return false;
    for (;;) {
        struct stat info {};
        if (::stat(current.c_str(), &info) != 0)
            return false;
        // The owner must be the user or root, and neither group nor others may have write
        // permission: mode 0755 passes, 0775 does not.
        if ((info.st_uid != ::getuid() && info.st_uid != 0) || (info.st_mode & (S_IWGRP | S_IWOTH)))
            return false;
        if (current.size() <= root.size())
            return true;
        // Cuts the last component, so /u/Data/Nikon/M is followed by /u/Data/Nikon and then
        // /u/Data, which is checked as well before the walk ends.
        current.erase(current.rfind('/'));
    }
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Stores the name with its length in the first byte and no terminator: "D40 Module.bundle" gives
// 17 followed by 17 characters. A name that does not fit is cut.
void PutName(FSSpec* fileSpec, const char* name)
{
    const std::size_t length = std::min<std::size_t>(std::strlen(name), sizeof fileSpec->name - 1);
    fileSpec->name[0] = static_cast<unsigned char>(length);
    std::memcpy(fileSpec->name + 1, name, length);
}

// ---- Delivered data ----

const char* ExtensionOf(UInt32 fileDataType)
{
    switch (fileDataType) {
    case kNkMAIDFileDataType_TIFF:
        return ".TIF";
    case kNkMAIDFileDataType_NEF:
        return ".NEF";
    case kNkMAIDFileDataType_JPEG:
        return ".JPG";
    default:
        return ".DAT";
    }
}

// Image data: "<prefix><nnn>.raw" in the miscellaneous folder, the first
// number from 001 to 999 that is free.
NKERROR WriteRawImage(const unsigned char* data, UInt32 length, UInt32 type)
{
    // The image bit is tested first, so a type with both bits set is named "Image".
    const char* prefix = (type & kNkMAIDDataObjType_Image) ? "Image"
        : (type & kNkMAIDDataObjType_Thumbnail)            ? "Thumb"
                                                            : "Unknown";
    std::string folder;
    if (FSSpecToPath(gMiscellaneousFolder, folder) != noErr || folder.empty())
        return kNkMAIDResult_FileWriteError;
    for (short number = 1; number <= kLastRawFileNumber; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%03d.raw", prefix, number);
        const std::string path = folder + "/" + name;
        // O_EXCL makes creation fail when the name is taken, so an existing picture is not
        // overwritten and no separate test for the file is needed.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Just a taken name moves on to the next number; another error, such as a missing
            // folder, ends the search at once.
            if (errno == EEXIST)
                continue;
            return kNkMAIDResult_FileWriteError;
        }
        UInt32 written = 0;
        // write may accept fewer bytes than asked, so the rest is sent again from where it
        // stopped.
        while (written < length) {
            const ssize_t n = ::write(fd, data + written, length - written);
            if (n <= 0)
                break;
            written += UInt32(n);
        }
        const bool closed = ::close(fd) == 0;
        // A failed close counts as a failed write, and the partial file is removed so that it
        // neither passes for a picture nor uses up a number.
        if (written < length || !closed) {
            ::unlink(path.c_str());
            return kNkMAIDResult_FileWriteError;
        }
        return kNkMAIDResult_NoError;
    }
    NSLog("DataProc: no free name for %s data in %s", prefix, folder.c_str());
    return kNkMAIDResult_FileWriteError;
}

// Returns the record to its empty state but keeps the record itself, because the module still
// holds it as the callback's reference. The next block is then taken as the first of a new
// delivery.
void AbandonDelivery(tDataDelivery* delivery)
{
    GiveBackBuffer(delivery->buffer, delivery->capacity);
    delivery->buffer = nullptr;
    delivery->capacity = 0;
    delivery->received = 0;
    delivery->total = 0;
}

// ---- Events ----

void CapabilityChange(tagRefObj* ref)
{
    ReadCapabilitiesAgain(ref);
}

// Warns the operator, stops the application's idle work, then takes the source and what lies under
// it out of the tree. The seam is told last, when pRefSrc no longer points at the removed source.
void Disconnected(tagRefObj* module, SInt32 id)
{
    SysBeep(1);
    SysBeep(1);
    LogToStandardOutput("Nikon Camera has been DISConnected!!!!!!\n");
    if (getMyInputPrefs()->bringVorlToFrontOnDisconnect)
        MyBringApplicationToFront(MakeOSType("ZARe"), MakeOSType("APPL"));
    DisplayNormalMessage("Camera has been disconnected!");
    if (gApplication)
        gApplication->SetIdleFreq(kNoIdle);
    SysBeep(1);
    SysBeep(1);
    RemoveChild(module, id);
    if (gSeam.setCameraDisconnected)
        gSeam.setCameraDisconnected(true);
}

} // namespace

void SetNikonHandlerSeam(const tNikonHandlerSeam& seam)
{
    gSeam = seam;
}

const tNikonHandlerSeam& GetNikonHandlerSeam()
{
    return gSeam;
}

// ---- Module search and loading ----

short Search_Nikon_Module(FSSpec* fileSpec, const char* moduleName)
{
    if (!fileSpec || !moduleName)
        return 0;
    // An empty resources path means the program does not run from a bundle; the module is then
    // looked for beside the application.
    const std::string resources = GetBundleResourcesPath();
    if (resources.empty()) {
        const std::string folder = GetApplicationFolderPath();
        const std::string path = folder + "/" + moduleName;
        LogToStandardOutput("defaultModulePath = [%s]\n", path.c_str());
        if (!folder.empty() && Exists(path) && PathToFSSpec(path, fileSpec) == noErr)
            return 1;
        // The name is filled in even on failure, so the caller's spec still tells which module was
        // looked for.
        PutName(fileSpec, moduleName);
        return 0;
    }

    const std::string dataFolder = StandardFolderPath(kApplicationSupportFolderType);
    const std::string system = dataFolder + kSystemModuleFolder + moduleName;
    const std::string bundle = resources + "/" + moduleName;
    // A copy in the user's data folder comes before the one in the bundle. If it fails the
    // ownership check, the bundle's copy is tried; if it passes but cannot be turned into a spec,
    // the search ends with 0.
    if (!dataFolder.empty() && Exists(system)) {
        if (IsTrustedModulePath(system, dataFolder)) {
            if (PathToFSSpec(system, fileSpec) == noErr) {
                LogToStandardOutput("=====>  NEW ALTERNATE = [%s]\n\n", system.c_str());
                return 1;
            }
            LogToStandardOutput("Failed to find module in Alternate path...\n");
            return 0;
        }
        NSLog("Search_Nikon_Module: [%s] is skipped: it or a folder above it may be changed by other users",
              system.c_str());
    }
    if (Exists(bundle)) {
        if (PathToFSSpec(bundle, fileSpec) == noErr) {
            LogToStandardOutput("=====>  myAppPath in Package = [%s]\n\n", bundle.c_str());
            return 1;
        }
        LogToStandardOutput("Failed to find module in path...\n");
        return 0;
    }
    LogToStandardOutput("Failed to find module in path...\n");
    PutName(fileSpec, moduleName);
    return 0;
}

short Search_D1_Module(FSSpec* fileSpec) { return Search_Nikon_Module(fileSpec, "D1 Module.bundle"); }
short Search_D2_Module(FSSpec* fileSpec) { return Search_Nikon_Module(fileSpec, "D2 Module.bundle"); }
short Search_D40_Module(FSSpec* fileSpec) { return Search_Nikon_Module(fileSpec, "D40 Module.bundle"); }
short Search_D50_Module(FSSpec* fileSpec) { return Search_Nikon_Module(fileSpec, "D50 Module.bundle"); }
short Search_D70xx_Module(FSSpec* fileSpec) { return Search_Nikon_Module(fileSpec, "D70 Module.bundle"); }
short Search_D80_Module(FSSpec* fileSpec) { return Search_Nikon_Module(fileSpec, "D80 Module.bundle"); }
short Search_D100_Module(FSSpec* fileSpec) { return Search_Nikon_Module(fileSpec, "D100 Module.bundle"); }
short Search_D200_Module(FSSpec* fileSpec) { return Search_Nikon_Module(fileSpec, "D200 Module.bundle"); }
short Search_Type0001_Module(FSSpec* fileSpec) { return Search_Nikon_Module(fileSpec, "Type0001 Module.bundle"); }
short Search_Type0002_Module(FSSpec* fileSpec) { return Search_Nikon_Module(fileSpec, "Type0002 Module.bundle"); }
short Search_Type0003_Module(FSSpec* fileSpec) { return Search_Nikon_Module(fileSpec, "Type0003 Module.bundle"); }

short Load_Module_New(FSSpec* fileSpec)
{
    if (!fileSpec)
        return 0;
    // The name carries its length in the first byte and has no terminator to rely on.
    const std::string name(reinterpret_cast<const char*>(fileSpec->name + 1), fileSpec->name[0]);
    LogToStandardOutput("Load_Module_New -> <%s>", name.c_str());
    LogToStandardOutput("FSSpec.VRefNum = [%i]\nFSSpec.parID = [%i]\n", int(fileSpec->vRefNum), int(fileSpec->parID));
    std::string path;
    if (FSSpecToPath(*fileSpec, path) != noErr)
        return 0;
    const MAIDEntryPointProc entryPoint = LoadMAIDModuleBundle(path);
    if (!entryPoint) {
        NSLog("Load_Module_New: [%s] names no module of this program", path.c_str());
        return 0;
    }
    // Replaced just after a successful load, so a failed attempt leaves the previous module's
    // entry point in use.
    g_pMAIDEntryPoint = entryPoint;
    LogToStandardOutput("loaded Module Successfully: %s\n", name.c_str());
    return 1;
}

// ---- Commands ----

NKERROR CallMAIDEntryPoint(tagNkMAIDObject* object, UInt32 command, UInt32 param, UInt32 dataType, NKPARAM data,
                           NkMAIDCompletionProc completion, NKREF refComplete)
{
    // Returns an error without calling the completion, so callers that wait for one must test the
    // entry point themselves.
    if (!g_pMAIDEntryPoint)
        return kNkMAIDResult_OutOfMemory;
    return g_pMAIDEntryPoint(object, command, param, dataType, data, completion, refComplete);
}

// The caller allocates the child object, and the module fills it in. A null parent opens the
// module object itself. No completion is passed, so the return value is the outcome.
bool Command_Open(tagNkMAIDObject* parent, tagNkMAIDObject* child, UInt32 id)
{
    return CallMAIDEntryPoint(parent, kNkMAIDCommand_Open, id, kNkMAIDDataType_ObjectPtr,
                              reinterpret_cast<NKPARAM>(child), nullptr, nullptr)
        == kNkMAIDResult_NoError;
}

bool Command_Close(tagNkMAIDObject* object)
{
    return CallMAIDEntryPoint(object, kNkMAIDCommand_Close, 0, kNkMAIDDataType_Null, 0, nullptr, nullptr)
        == kNkMAIDResult_NoError;
}

// Gives the module time to work on queued commands. Pending also counts as success, since it just
// means that work remains.
bool Command_Async(tagNkMAIDObject* object)
{
    const NKERROR result = CallMAIDEntryPoint(object, kNkMAIDCommand_Async, 0, kNkMAIDDataType_Null, 0, nullptr, nullptr);
    return result == kNkMAIDResult_NoError || result == kNkMAIDResult_Pending;
}

bool Command_CapGet(tagNkMAIDObject* object, UInt32 cap, UInt32 dataType, NKPARAM data)
{
    return WaitFor(object, kNkMAIDCommand_CapGet, cap, dataType, data);
}

bool Command_CapSet(tagNkMAIDObject* object, UInt32 cap, UInt32 dataType, NKPARAM data)
{
    return WaitFor(object, kNkMAIDCommand_CapSet, cap, dataType, data);
}

bool Command_CapGetArray(tagNkMAIDObject* object, UInt32 cap, UInt32 dataType, NKPARAM data)
{
    return WaitFor(object, kNkMAIDCommand_CapGetArray, cap, dataType, data);
}

bool Command_CapStart(tagNkMAIDObject* object, UInt32 cap, NkMAIDCompletionProc completion, NKREF refComplete)
{
    // Success means that the operation was accepted; how it ended arrives later through the
    // completion.
    const NKERROR result
        = CallMAIDEntryPoint(object, kNkMAIDCommand_CapStart, cap, kNkMAIDDataType_Null, 0, completion, refComplete);
    return result == kNkMAIDResult_NoError || result == kNkMAIDResult_Pending;
}

bool EnumChildrten(tagNkMAIDObject* object)
{
    return WaitFor(object, kNkMAIDCommand_EnumChildren, 0, kNkMAIDDataType_Null, 0);
}

// Asks for the count, allocates an array of that size and has the module fill it. An array already
// in `*array` is freed on the way, so the pointer must be null or come from malloc. The caller
// owns the new one.
bool EnumCapabilities(tagNkMAIDObject* object, UInt32* count, tagNkMAIDCapInfo** array)
{
    if (!count || !array)
        return false;
    NKERROR result = kNkMAIDResult_NoError;
    do {
        if (!SendAndWait(object, kNkMAIDCommand_GetCapCount, 0, kNkMAIDDataType_UnsignedPtr,
                         reinterpret_cast<NKPARAM>(count), &result))
            return false;
        // `continue` jumps to the loop's condition: a value out of bounds asks again, and another
        // error leaves the loop and returns false, or true for pending.
        if (result != kNkMAIDResult_NoError)
            continue;
        std::free(*array);
        *array = nullptr;
        // A module without capabilities is a success with a null array.
        if (*count == 0)
            break;
        *array = static_cast<tagNkMAIDCapInfo*>(std::calloc(*count, sizeof(tagNkMAIDCapInfo)));
        if (!*array) {
            *count = 0;
            return false;
        }
        if (!SendAndWait(object, kNkMAIDCommand_GetCapInfo, *count, kNkMAIDDataType_CapInfoPtr,
                         reinterpret_cast<NKPARAM>(*array), &result))
            return false;
        // The list no longer fits the count: if 40 were reported and there are 42 by now, the
        // array is dropped and both steps run again.
        if (result == kNkMAIDResult_ValueOutOfBounds) {
            std::free(*array);
            *array = nullptr;
        }
    } while (result == kNkMAIDResult_ValueOutOfBounds);
    return result == kNkMAIDResult_NoError || result == kNkMAIDResult_Pending;
}

// Waits until the counter reaches the target, giving the module time on each pass. Callbacks run
// inside this loop, so other callbacks may have changed the tree by the time it returns.
bool IdleLoop(tagNkMAIDObject* object, UInt32* counter, UInt32 target)
{
    // Starts the time-out now. Completions, progress reports and data blocks start it again, so a
    // long transfer does not time out while it moves.
    NoteActivity();
    while (*counter < target) {
        // The last call may have completed the command even though it reports failure, so the
        // counter decides.
        if (!Command_Async(object))
            return *counter >= target;
        if (*counter >= target)
            break;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it is 32.
        if (TickCount() - gLastActivity >= kNikonModuleWaitTicks) {
            NSLog("IdleLoop: the camera module did not answer for %u ticks; the command fails",
                  unsigned(kNikonModuleWaitTicks));
            return false;
        }
        // A pump that runs nothing of the application: script commands stay
        // queued for the event loop.
        EventRecord event {};
        WaitNextEvent(0, &event, 1, nullptr);
    }
    return true;
}

// ---- Tree ----

void InitRefObj(tagRefObj* ref)
{
    if (!ref)
        return;
    // Records come from malloc, so each field needs a value here; a field added to tagRefObj must
    // be set here too.
    ref->pObject = nullptr;
    ref->lMyID = kNoID;
    ref->pRefParent = nullptr;
    ref->ulChildCount = 0;
    ref->pRefChildPtr = nullptr;
    ref->ulCapCount = 0;
    ref->pCapArray = nullptr;
}

// Opens the child `id` below `parent` and enters it in the tree. It does not check whether the id
// is already there; callers look with GetRefChildPtr_ID when that can happen.
short AddChild(tagRefObj* parent, SInt32 id)
{
    if (!parent || !parent->pObject)
        return 0;
    // The array grows before the open, so the step after it cannot fail for lack of memory. If a
    // later step fails, the extra slot stays unused because the count has not changed.
    auto** grown = static_cast<tagRefObj**>(
        std::realloc(parent->pRefChildPtr, (parent->ulChildCount + 1) * sizeof(tagRefObj*)));
    if (grown)
        parent->pRefChildPtr = grown;
    auto* child = grown ? static_cast<tagRefObj*>(std::malloc(sizeof(tagRefObj))) : nullptr;
    if (!child) {
        LogToStandardOutput("There is not enough memory");
        return 0;
    }
    InitRefObj(child);
    child->lMyID = id;
    child->pRefParent = parent;
    child->pObject = static_cast<tagNkMAIDObject*>(std::calloc(1, sizeof(tagNkMAIDObject)));
    if (!child->pObject) {
        LogToStandardOutput("There is not enough memory");
        std::free(child);
        return 0;
    }
    child->pObject->refClient = child;
    // Nothing has entered the tree yet, so on failure freeing the two allocations is enough.
    if (!Command_Open(parent->pObject, child->pObject, UInt32(id))) {
        std::free(child->pObject);
        std::free(child);
        return 0;
    }
    // The child is entered before its capabilities are read, so events that arrive during that
    // wait can find it by id.
    parent->pRefChildPtr[parent->ulChildCount++] = child;
    // SetProc consults the capability array, so the enumeration comes first.
    EnumCapabilities(child->pObject, &child->ulCapCount, &child->pCapArray);
    SetProc(child);
    return 1;
}

// Removes the child with its whole subtree, deepest first, and returns 0 as soon as a step fails.
// The child then stays in the tree, though some of its own children may already be gone.
short RemoveChild(tagRefObj* parent, SInt32 id)
{
    tagRefObj* child = GetRefChildPtr_ID(parent, id);
    if (!child)
        return 0;
    // A successful call shortens the array, so element 0 is a new child each time until none is
    // left.
    while (child->ulChildCount > 0)
        if (!RemoveChild(child, child->pRefChildPtr[0]->lMyID))
            return 0;
    if (!ResetProc(child) || !Command_Close(child->pObject))
        return 0;
    // Closes the gap in place and keeps the order: removing B from A, B, C leaves A, C.
    UInt32 kept = 0;
    for (UInt32 i = 0; i < parent->ulChildCount; ++i)
        if (parent->pRefChildPtr[i] != child)
            parent->pRefChildPtr[kept++] = parent->pRefChildPtr[i];
    parent->ulChildCount = kept;
    if (kept == 0) {
        std::free(parent->pRefChildPtr);
        parent->pRefChildPtr = nullptr;
    }
    FreeRecord(child);
    return 1;
}

tagRefObj* GetRefChildPtr_ID(tagRefObj* parent, SInt32 id)
{
    if (!parent || !parent->pRefChildPtr)
        return nullptr;
    for (UInt32 i = 0; i < parent->ulChildCount; ++i)
        if (parent->pRefChildPtr[i] && parent->pRefChildPtr[i]->lMyID == id)
            return parent->pRefChildPtr[i];
    return nullptr;
}

tagRefObj* GetRefChildPtr_Index(tagRefObj* parent, UInt32 index)
{
    if (!parent || !parent->pRefChildPtr || index >= parent->ulChildCount)
        return nullptr;
    return parent->pRefChildPtr[index];
}

// Installs the callbacks that the object's type calls for, leaving out those it does not offer for
// setting. The capability array must have been read before; the result is 0 when an offered
// callback cannot be set.
short SetProc(tagRefObj* ref)
{
    if (!ref || !ref->pObject)
        return 0;
    if (CheckCapabilityOperation(ref, kCapProgressProc, kNkMAIDCapOperation_Set)
        && !SetCallback(ref, kCapProgressProc, reinterpret_cast<void*>(&ProgressProc)))
        return 0;
    void* eventProc = nullptr;
    // The type selects the event procedure, because the callback's arguments do not say what kind
    // of object sent the event.
    switch (ref->pObject->ulType) {
    case kNkMAIDObjectType_Module:
        if (CheckCapabilityOperation(ref, kCapEventProc, kNkMAIDCapOperation_Set)
            && !SetCallback(ref, kCapEventProc, reinterpret_cast<void*>(&ModEventProc)))
            return 0;
        // Requests for user interaction are wired up on the module object alone; ResetProc makes
        // the same distinction.
        if (CheckCapabilityOperation(ref, kCapUIRequestProc, kNkMAIDCapOperation_Set))
            return SetCallback(ref, kCapUIRequestProc, reinterpret_cast<void*>(&UIRequestProc)) ? 1 : 0;
        return 1;
    case kNkMAIDObjectType_Source:
        eventProc = reinterpret_cast<void*>(&SrcEventProc);
        break;
    case kNkMAIDObjectType_Item:
        eventProc = reinterpret_cast<void*>(&ItmEventProc);
        break;
    case kNkMAIDObjectType_DataObj:
        eventProc = reinterpret_cast<void*>(&DatEventProc);
        break;
    default:
        return 1;
    }
    if (CheckCapabilityOperation(ref, kCapEventProc, kNkMAIDCapOperation_Set))
        return SetCallback(ref, kCapEventProc, eventProc) ? 1 : 0;
    return 1;
}

short ResetProc(tagRefObj* ref)
{
    if (!ref || !ref->pObject)
        return 0;
    // The data callback is not in this list: IssueAcquire sets it and takes it back itself.
    for (UInt32 cap : { kCapProgressProc, kCapEventProc, kCapUIRequestProc }) {
        if (cap == kCapUIRequestProc && ref->pObject->ulType != kNkMAIDObjectType_Module)
            continue;
        if (CheckCapabilityOperation(ref, cap, kNkMAIDCapOperation_Set)
            && !Command_CapSet(ref->pObject, cap, kNkMAIDDataType_Null, 0))
            return 0;
    }
    return 1;
}

// Closes data objects, items and sources before the module, and stops at the first failure with
// the remaining tree intact. The record itself stays for the caller to free, with its pointers
// null. A record without an object counts as closed.
short Close_Module(tagRefObj* module)
{
    if (!module || !module->pObject)
        return 1;
    // The first element is taken again on each pass, because CloseAndFree removes it from the
    // array.
    while (module->ulChildCount > 0) {
        tagRefObj* source = module->pRefChildPtr[0];
        while (source->ulChildCount > 0) {
            tagRefObj* item = source->pRefChildPtr[0];
            while (item->ulChildCount > 0)
                if (!CloseAndFree(item, item->pRefChildPtr[0]))
                    return 0;
            if (!CloseAndFree(source, item))
                return 0;
        }
        if (!CloseAndFree(module, source))
            return 0;
    }
    // The module's callbacks go last, so it can still report events while its children are being
    // closed.
    if (!ResetProc(module) || !Command_Close(module->pObject))
        return 0;
    std::free(module->pObject);
    module->pObject = nullptr;
    std::free(module->pRefChildPtr);
    module->pRefChildPtr = nullptr;
    module->ulChildCount = 0;
    std::free(module->pCapArray);
    module->pCapArray = nullptr;
    module->ulCapCount = 0;
    // Must follow the close: until then the module could still complete a command with one of
    // these records.
    ForgetOutstandingCompletions();
    return 1;
}

// ---- Selection ----

bool SelectSource(tagRefObj* module, UInt32* id)
{
    // An empty list is a failure here, since without a source there is no body to work with.
    return module && id && FirstEnumElement(module, kCapChildren, id, false);
}

bool SelectItem(tagRefObj* source, UInt32* id)
{
    // A source may hold no pictures: the result is then true and `id` keeps the caller's value, so
    // set it beforehand.
    return source && id && FirstEnumElement(source, kCapChildren, id, true);
}

bool SelectData(tagRefObj* item, UInt32* type)
{
    if (!item || !type)
        return false;
    const tagNkMAIDCapInfo* info = GetCapInfo(item, kCapDataTypes);
    if (!info || !(info->ulOperations & kNkMAIDCapOperation_Get))
        return false;
    UInt32 types = 0;
    if (!Command_CapGet(item->pObject, kCapDataTypes, kNkMAIDDataType_UnsignedPtr, reinterpret_cast<NKPARAM>(&types)))
        return false;
    // The full image is preferred to the thumbnail. If the item offers neither, `type` is left
    // alone and the result is still true.
    if (types & kNkMAIDDataObjType_Image)
        *type = kNkMAIDDataObjType_Image;
    else if (types & kNkMAIDDataObjType_Thumbnail)
        *type = kNkMAIDDataObjType_Thumbnail;
    return true;
}

// ---- Capability descriptions ----

tagNkMAIDCapInfo* GetCapInfo(tagRefObj* ref, UInt32 cap)
{
    // The pointer returned leads into the record's array and is valid until the capabilities are
    // read again, which a change event can cause during a waiting command.
    if (!ref || !ref->pCapArray)
        return nullptr;
    for (UInt32 i = 0; i < ref->ulCapCount; ++i)
        if (ref->pCapArray[i].ulID == cap)
            return &ref->pCapArray[i];
    return nullptr;
}

bool CheckCapabilityOperation(tagRefObj* ref, UInt32 cap, UInt32 operation)
{
    // A capability that is not in the list counts as not supporting the operation.
    const tagNkMAIDCapInfo* info = GetCapInfo(ref, cap);
    return info && (info->ulOperations & operation);
}

// ---- Actions ----

short IssueProcess(tagRefObj* ref, UInt32 cap)
{
    // Without an entry point or the capability nothing is started, and no completion record is
    // made.
    if (!ref || !GetCapInfo(ref, cap) || !g_pMAIDEntryPoint)
        return 0;
    tCompletion* record = NewCompletion();
    const std::shared_ptr<tWaitState> state = record->state;
    if (!Command_CapStart(ref->pObject, cap, CompletionProc, record))
        return 0;
    if (!IdleLoop(ref->pObject, &state->counter, 1))
        return 0;
    // Pending is accepted as well as success.
    return state->result == kNkMAIDResult_NoError || state->result == kNkMAIDResult_Pending ? 1 : 0;
}

// Sets DataProc as the data callback, starts the acquisition and waits for its end. The result is
// 1 when the acquisition succeeded and the callback could be taken back; the picture itself is
// written inside DataProc.
short IssueAcquire(tagRefObj* dataObject)
{
    if (!dataObject || !dataObject->pObject || !g_pMAIDEntryPoint)
        return 0;
    if (!CheckCapabilityOperation(dataObject, kCapDataProc, kNkMAIDCapOperation_Set))
        return 0;
    auto* delivery = new tDataDelivery;
    delivery->itemID = dataObject->pRefParent ? dataObject->pRefParent->lMyID : 0;
    tagNkMAIDCallback callback { reinterpret_cast<void*>(&DataProc), delivery };
    if (!Command_CapSet(dataObject->pObject, kCapDataProc, kNkMAIDDataType_CallbackPtr,
                        reinterpret_cast<NKPARAM>(&callback))) {
        // No completion record holds the delivery yet, so it is freed directly.
        FreeDelivery(delivery);
        return 0;
    }
    // From here the record owns the delivery: CompletionProc frees it, or Close_Module if no
    // completion comes. This function must not use it again.
    tCompletion* record = NewCompletion(delivery);
    const std::shared_ptr<tWaitState> state = record->state;
    bool done = Command_CapStart(dataObject->pObject, kCapAcquire, CompletionProc, record)
        && IdleLoop(dataObject->pObject, &state->counter, 1);
    // The data callback goes in any case: the delivery record is not the
    // module's to use any more.
    const bool reset = Command_CapSet(dataObject->pObject, kCapDataProc, kNkMAIDDataType_Null, 0);
    done = done && (state->result == kNkMAIDResult_NoError || state->result == kNkMAIDResult_Pending);
    return done && reset ? 1 : 0;
}

// ---- Callbacks ----

NKERROR DataProc(NKREF ref, void* info, void* data)
{
    // A block counts as a sign of life, which keeps IdleLoop from giving up during a long
    // transfer.
    NoteActivity();
    auto* delivery = static_cast<tDataDelivery*>(ref);
    const auto* head = static_cast<const tagNkMAIDDataInfo*>(info);
    if (!delivery || !head || !data)
        return kNkMAIDResult_OutOfMemory;

    const bool isFile = head->ulType & kNkMAIDDataObjType_File;
    unsigned long long total = 0;
    unsigned long long length = 0;
    bool removeObject = false;
    UInt32 fileDataType = 0;
    if (isFile) {
        const auto* file = static_cast<const tagNkMAIDFileInfo*>(info);
        total = file->ulTotalLength;
        length = file->ulLength;
        removeObject = file->fRemoveObject;
        fileDataType = file->ulFileDataType;
    } else {
        const auto* image = static_cast<const tagNkMAIDImageInfo*>(info);
        // Multiplied in 64 bits: 65536 bytes by 65536 rows would come to 0 in 32 bits and slip
        // past the size check below.
        total = static_cast<unsigned long long>(image->ulRowBytes) * image->ulTotalHeight;
        length = static_cast<unsigned long long>(image->ulRowBytes) * image->ulBlockHeight;
        removeObject = image->fRemoveObject;
    }
    // The sizes are kept in 32 bits from here on, so larger totals are refused; a total of 0 has
    // nothing to write.
    if (total > 0xFFFFFFFFull || total == 0) {
        NSLog("DataProc: a delivery of %llu bytes is refused", total);
        AbandonDelivery(delivery);
        return kNkMAIDResult_OutOfMemory;
    }

    // A delivery whole in its first block is written straight from the
    // module's buffer; one in parts is gathered first.
    const bool inOneBlock = delivery->received == 0 && !delivery->buffer && length == total;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (!inOneBlock) {
        // The first block fixes the total and the buffer size; blocks that follow must name the
        // same total.
        if (delivery->received == 0 && !delivery->buffer) {
            delivery->buffer = TakeBuffer(std::size_t(total), delivery->capacity);
            if (!delivery->buffer) {
                LogToStandardOutput("There is not enough memory.\n");
                return kNkMAIDResult_OutOfMemory;
            }
            delivery->total = UInt32(total);
        }
        // Each block lies inside the total of the first one.
        if (total != delivery->total || length > delivery->total - delivery->received) {
            NSLog("DataProc: a block of %llu bytes after %u of %u (total now %llu) is refused; the delivery ends",
                  length, unsigned(delivery->received), unsigned(delivery->total), total);
            AbandonDelivery(delivery);
            return kNkMAIDResult_OutOfMemory;
        }
        // Blocks are placed in order of arrival. An image of 3000 bytes by 2000 rows in blocks of
        // 500 rows comes as four blocks of 1,500,000 bytes, at offsets 0, 1,500,000, 3,000,000 and
        // 4,500,000.
        std::memcpy(delivery->buffer + delivery->received, data, std::size_t(length));
        delivery->received += UInt32(length);
        // More is to come: the block is accepted, and nothing is written until the total is
        // reached.
        if (delivery->received < delivery->total)
            return kNkMAIDResult_NoError;
        bytes = delivery->buffer;
    }

    NKERROR result = kNkMAIDResult_NoError;
    if (isFile) {
        // The extension is set before the writer is called, so that it is in place for this
        // picture.
        if (gSeam.setExtension)
            gSeam.setExtension(ExtensionOf(fileDataType));
        // Without a writer the picture cannot be kept, so that is reported as a write error and
        // not as success.
        if (!gSeam.writeImageDataToFile || gSeam.writeImageDataToFile(bytes, UInt32(total), fileDataType) != noErr)
            result = kNkMAIDResult_FileWriteError;
    } else {
        result = WriteRawImage(bytes, UInt32(total), head->ulType);
    }
    // `bytes` may point into the delivery's buffer, so the buffer goes back after the write.
    AbandonDelivery(delivery);
    // The module removes the picture only once its last block is accepted:
    // a picture that was not written stays on the body and in the tree.
    if (removeObject && (head->ulType & kNkMAIDDataObjType_Image) && result == kNkMAIDResult_NoError)
        g_bFileRemoved = 1;
    return result;
}

void CompletionProc(tagNkMAIDObject*, UInt32 command, UInt32, UInt32, NKPARAM, NKREF refComplete, NKERROR result)
{
    auto* record = static_cast<tCompletion*>(refComplete);
    // The reference is looked up by its address before it is read, so a completion for a record
    // already released is dropped.
    if (!record || !Outstanding().erase(record)) {
        NSLog("CompletionProc: a completion of command %u that nobody waits for is ignored", unsigned(command));
        return;
    }
    NoteActivity();
    // Written through the shared state, which outlives the record deleted below for as long as the
    // caller waits.
    record->state->result = result;
    ++record->state->counter;
    // The end of an acquisition frees its delivery record (a record carries
    // one only then).
    FreeDelivery(record->delivery);
    delete record;
}

// Handles two kinds of report. With a total of 0 the length is unknown and the progress value
// holds a tick count; otherwise it holds the share done on a scale of 50.
void ProgressProc(UInt32, UInt32, NKREF, UInt32 done, UInt32 total)
{
    NoteActivity();
    if (total == 0) {
        if (done == 1) {
            const UInt32 now = TickCount();
            // The stored tick moves on after more than 30 ticks, or at once when it lies ahead of
            // the clock.
            if (now < g_ulProgressValue || now > g_ulProgressValue + 30)
                g_ulProgressValue = now;
        } else if (done == 0) {
            LogToStandardOutput("o");
        }
        return;
    }
    if (done == 0) {
        // A start report resets the value once per run; repeated ones are ignored until a run has
        // reached its total.
        if (g_bFirstCall == 1) {
            g_ulProgressValue = 0;
            g_bFirstCall = 0;
        }
        return;
    }
    // Rounded up, so that the first progress already shows: 1 of 3 gives 16.67 and becomes 17, and
    // 3 of 3 gives 50.
    g_ulProgressValue = UInt32(std::ceil(double(done) * 50.0 / double(total)));
    if (done == total)
        g_bFirstCall = 1;
}

UInt32 UIRequestProc(NKREF, tagNkMAIDUIRequestInfo*)
{
    // Requests are answered with 1 straight away, and nothing is shown to the operator.
    return 1;
}

namespace {

// The event procedures of the four object types (`kind`, an object type).
void EventOfObject(tagRefObj* ref, UInt32 event, NKPARAM data, UInt32 kind)
{
    if (!ref)
        return;
    const char* name = kind == kNkMAIDObjectType_Module ? "Module"
        : kind == kNkMAIDObjectType_Source             ? "Source"
        : kind == kNkMAIDObjectType_Item               ? "Item"
                                                       : "Data";
    const bool isData = kind == kNkMAIDObjectType_DataObj;
    // For child events the data is the id of the child that came or went.
    const SInt32 id = SInt32(data);
    switch (event) {
    case kNkMAIDEvent_AddChild:
        if (isData) {
            LogToStandardOutput("Event_AddChild to Data object is not supported.\n");
            break;
        }
        if (kind == kNkMAIDObjectType_Module)
            LogToStandardOutput("Nikon Camera has been DETECTED!!!!!!\n");
        // A new source or item is asked for its own children in turn, which carries the tree down
        // level by level. Children of an item are data objects and have none, so it stops there.
        if (AddChild(ref, id) && kind != kNkMAIDObjectType_Item)
            if (tagRefObj* child = GetRefChildPtr_ID(ref, id))
                EnumChildrten(child->pObject);
        break;
    case kNkMAIDEvent_RemoveChild:
        if (isData)
            LogToStandardOutput("Event_RemoveChild to Data object is not supported.\n");
        else if (kind == kNkMAIDObjectType_Module)
            Disconnected(ref, id);
        else
            RemoveChild(ref, id);
        break;
    case kNkMAIDEvent_WarmingUp:
        LogToStandardOutput("Event_WarmingUp to %s object is not supported.\n", name);
        break;
    case kNkMAIDEvent_WarmedUp:
        LogToStandardOutput("Event_WarmedUp to %s object is not supported.\n", name);
        break;
    case kNkMAIDEvent_CapChange:
        // The stored descriptions are out of date, so they are read again; pointers from
        // GetCapInfo into the old array end here.
        CapabilityChange(ref);
        break;
    case kNkMAIDEvent_OrphanedChildren:
        if (isData)
            LogToStandardOutput("Event_OrphanedChildren to Data object is not supported.\n");
        break;
    // Accepted without a log line, unlike the unknown events below.
    case 6:
        break;
    default:
        LogToStandardOutput("Detected unknown Event to the %s object.\n", name);
        break;
    }
}

} // namespace

// The four procedures share one signature and differ in the object type they pass on, which
// EventOfObject uses to choose its action and its messages.
void ModEventProc(NKREF ref, UInt32 event, NKPARAM data)
{
    EventOfObject(static_cast<tagRefObj*>(ref), event, data, kNkMAIDObjectType_Module);
}

void SrcEventProc(NKREF ref, UInt32 event, NKPARAM data)
{
    EventOfObject(static_cast<tagRefObj*>(ref), event, data, kNkMAIDObjectType_Source);
}

void ItmEventProc(NKREF ref, UInt32 event, NKPARAM data)
{
    EventOfObject(static_cast<tagRefObj*>(ref), event, data, kNkMAIDObjectType_Item);
}

void DatEventProc(NKREF ref, UInt32 event, NKPARAM data)
{
    EventOfObject(static_cast<tagRefObj*>(ref), event, data, kNkMAIDObjectType_DataObj);
}
