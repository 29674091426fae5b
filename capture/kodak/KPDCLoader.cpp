/*
 * Fills a caller's table with the addresses of a library's functions, and empties it again.
 * Loading turns the name into a Pascal string, clears the table, opens the library, stores the
 * connection in its slot, then looks up the entries in array order. Both libraries go through the
 * same templates and differ in entry array, connection slot and open error. When a required entry
 * is missing the connection stays in the table, so unloading is still what closes it. No state is
 * kept here between calls.
 */
#include "capture/kodak/KPDCLoader.h"

#include "base/MacErrors.h"

#include <cstring>

namespace {

// The slot counts pointers, not bytes, and must match the field's place in the table struct;
// `required` decides whether a failed lookup ends the load.
struct Entry {
    int slot;
    const char* name;
    bool required;
};

// The camera library's entries in lookup order: the required ones by slot,
// then the optional 30, 35 and 23.
constexpr Entry kCameraEntries[] = {
    { 0, "KPDCInitialize", true },
    { 1, "KPDCTerminate", true },
    { 2, "KPDCFreeRef", true },
    { 3, "KPDCSetCameraAddedNotification", true },
    { 4, "KPDCIteratorNext", true },
    { 5, "KPDCIteratorFind", true },
    { 6, "KPDCIteratorReset", true },
    { 7, "KPDCGetAttributeInfo", true },
    { 8, "KPDCGetAttributeValue", true },
    { 9, "KPDCSetAttributeValue", true },
    { 10, "KPDCAllocCameraIterator", true },
    { 11, "KPDCSendCommand", true },
    { 12, "KPDCSetCameraEventNotification", true },
    { 13, "KPDCAllocPropertyIterator", true },
    { 14, "KPDCAllocDirectoryIterator", true },
    { 15, "KPDCAllocDirItemByPath", true },
    { 16, "KPDCCreateDirItem", true },
    { 17, "KPDCStartCaptureSession", true },
    { 18, "KPDCEndCaptureSession", true },
    { 19, "KPDCSetDirectoryUpdateNotification", true },
    { 20, "KPDCDeleteDirItem", true },
    { 21, "KPDCAllocIORef", true },
    { 22, "KPDCAllocIORefFromFileHandleRef", true },
    { 24, "KPDCRead", true },
    { 25, "KPDCWrite", true },
    { 26, "KPDCSetPosition", true },
    { 27, "KPDCGetPosition", true },
    { 28, "KPDCAllocImage", true },
    { 29, "KPDCGetImageRectangle", true },
    { 31, "KPDCSampleBalance", true },
    { 32, "KPDCSavePersistentAttributes", true },
    { 33, "KPDCCheckImage", true },
    { 30, "KPDCGetImageRectangleWithTest", false },
    { 35, "KPDCSampleBalanceKelvin", false },
    { 23, "KPDCAllocIORefFromPtr", false },
};
constexpr int kCameraConnectionSlot = 34;

constexpr Entry kSharpenEntries[] = {
    { 1, "KPDCSharpenInitializeLibrary", true },
    { 2, "KPDCSharpenTerminateLibrary", true },
    { 3, "KPDCSharpenCreateSharpenFilter", true },
    { 4, "KPDCSharpenReleaseFilter", true },
    { 5, "KPDCSharpenGetBufferSizes", true },
    { 6, "KPDCSharpenSetStripRects", true },
    { 7, "KPDCSharpenStrip", true },
    { 8, "KPDCSharpenGetAttributeInfo", true },
    { 9, "KPDCSharpenGetAttributeValue", true },
    { 10, "KPDCSharpenSetAttributeValue", true },
};
constexpr int kSharpenConnectionSlot = 0;

// A zero-terminated name of at most 63 characters as a Pascal string.
bool ToPascal(const char* name, Str255 out)
{
    // Looking at 64 bytes at most is enough to tell a name that is too long: it gives 64 and is
    // refused. "KPDCRead" becomes the byte 8 and its eight characters, with no terminator.
    const std::size_t length = strnlen(name, 64);
    if (length > 63)
        return false;
    out[0] = static_cast<unsigned char>(length);
    std::memcpy(out + 1, name, length);
    return true;
}

// The table as its slots.
void PutSlot(void* table, int slot, const void* value)
{
    // Copying the pointer's bytes lets one function fill fields of many function pointer types.
    // With 8-byte pointers, slot 34 starts at byte 272.
    std::memcpy(static_cast<char*>(table) + std::size_t(slot) * sizeof(void*), &value, sizeof(void*));
}

template <std::size_t N>
OSErr ResolveEntries(CFragConnectionID connection, const Entry (&entries)[N], void* table)
{
    for (const Entry& entry : entries) {
        Str255 symbol;
        ToPascal(entry.name, symbol);
        Ptr address = nullptr;
        CFragSymbolClass symbolClass = 0;
        const OSErr err = FindSymbol(connection, symbol, &address, &symbolClass);
        if (err != noErr) {
            // The first missing required entry ends the loop: slots filled so far keep their
            // addresses and the others stay null from the clearing.
            if (entry.required)
                return err;
            address = nullptr;
        }
        PutSlot(table, entry.slot, address);
    }
    return noErr;
}

OSErr Open(const unsigned char* name, CFragConnectionID* connection)
{
    Ptr mainAddress = nullptr;
    Str255 message;
    // The main address and the message are taken only because the call asks for them; callers get
    // the connection and the error.
    return GetSharedLibrary(name, kPowerPCCFragArch, kReferenceCFrag, connection, &mainAddress, message);
}

// Opens the library and fills the table (cleared first) with its connection
// and entries; `openFailure` (when not noErr) stands for every failure to
// open it.
template <typename Table, std::size_t N>
OSErr LoadTable(const char* name, Table* table, const Entry (&entries)[N], int connectionSlot, OSErr openFailure)
{
    Str255 libraryName;
    if (!name || !table || !ToPascal(name, libraryName))
        return kKPDCLoaderBadParameter;
    std::memset(static_cast<void*>(table), 0, sizeof *table);
    CFragConnectionID connection = nullptr;
    // The camera library passes noErr as `openFailure`, so the system's own error comes through;
    // the sharpening library passes 702, which replaces it.
    if (OSErr err = Open(libraryName, &connection))
        return openFailure != noErr ? openFailure : err;
    PutSlot(table, connectionSlot, connection);
    return ResolveEntries(connection, entries, table);
}

template <typename Table>
OSErr UnloadTable(Table* table)
{
    if (!table)
        return kKPDCLoaderBadParameter;
    // The connection must be read before the clearing wipes it. Clearing before the close leaves
    // no address into a closed library in the table.
    CFragConnectionID connection = table->connectionID;
    std::memset(static_cast<void*>(table), 0, sizeof *table);
    return CloseConnection(&connection);
}

} // namespace

OSErr KPDCLoader_Load(const char* name, KPDCProcs_struct* table)
{
    return LoadTable(name, table, kCameraEntries, kCameraConnectionSlot, noErr);
}

OSErr KPDCLoader_Unload(KPDCProcs_struct* table)
{
    return UnloadTable(table);
}

OSErr KPDCSharpenLoader_Load(const char* name, KPDCSharpenProcs_struct* table)
{
    return LoadTable(name, table, kSharpenEntries, kSharpenConnectionSlot, kKPDCSharpenLoadFailed);
}

OSErr KPDCSharpen_Unload(KPDCSharpenProcs_struct* table)
{
    return UnloadTable(table);
}
