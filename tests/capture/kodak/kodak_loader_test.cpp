// Loading the Kodak libraries by name: name limits, optional and required
// entries, the lookup order, unknown libraries and unloading, for the camera
// and the sharpening loader.

#include "capture/kodak/KPDCLoader.h"

#include "devices/kodak/KodakLibraries.h"
#include "system/CodeFragments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The camera library's entry names by slot ("" for the connection slot).
const std::vector<std::string> kSlotNames = { "KPDCInitialize", "KPDCTerminate", "KPDCFreeRef",
    "KPDCSetCameraAddedNotification", "KPDCIteratorNext", "KPDCIteratorFind", "KPDCIteratorReset",
    "KPDCGetAttributeInfo", "KPDCGetAttributeValue", "KPDCSetAttributeValue", "KPDCAllocCameraIterator",
    "KPDCSendCommand", "KPDCSetCameraEventNotification", "KPDCAllocPropertyIterator", "KPDCAllocDirectoryIterator",
    "KPDCAllocDirItemByPath", "KPDCCreateDirItem", "KPDCStartCaptureSession", "KPDCEndCaptureSession",
    "KPDCSetDirectoryUpdateNotification", "KPDCDeleteDirItem", "KPDCAllocIORef", "KPDCAllocIORefFromFileHandleRef",
    "KPDCAllocIORefFromPtr", "KPDCRead", "KPDCWrite", "KPDCSetPosition", "KPDCGetPosition", "KPDCAllocImage",
    "KPDCGetImageRectangle", "KPDCGetImageRectangleWithTest", "KPDCSampleBalance", "KPDCSavePersistentAttributes",
    "KPDCCheckImage", "", "KPDCSampleBalanceKelvin" };

// Reads a loader table as a flat array of pointers, so a test can walk entries by index instead of
// by member name. This relies on each entry being pointer-sized with no gaps: with 8-byte
// pointers, slot 23 is read at byte 184. The index must stay below the table's slot count, as
// nothing here checks it.
void* Slot(const void* table, int slot)
{
    void* value = nullptr;
    std::memcpy(&value, static_cast<const char*>(table) + std::size_t(slot) * sizeof(void*), sizeof value);
    return value;
}

// A test library: the built-in symbols less `missing`, every lookup recorded.
class TestLibrary {
public:
    // Registers the library for the lifetime of the object, so it has to be constructed before the
    // load that names it. The name is moved into fName first, and only fName is used after that.
    TestLibrary(std::string name, std::set<std::string> missing, bool sharpen = false)
        : fName(std::move(name))
    {
        // The callback holds a raw `this`, so the object must stay at its address while
        // registered. The missing set and the sharpen flag are captured by value and outlive the
        // constructor's arguments.
        RegisterCodeFragment(fName, kPowerPCCFragArch, [this, missing, sharpen](const std::string& symbol) -> void* {
            // Recorded before the missing check, so a failed lookup appears in the list too.
            fLookups.push_back(symbol);
            if (missing.count(symbol))
                return nullptr;
            return sharpen ? KodakSharpenLibrarySymbol(symbol) : KodakCameraLibrarySymbol(symbol);
        });
    }
    ~TestLibrary() { UnregisterCodeFragment(fName, kPowerPCCFragArch); }
    const std::vector<std::string>& Lookups() const { return fLookups; }

private:
    std::string fName;
    std::vector<std::string> fLookups;
};

// 63 and 64 sit on either side of the longest accepted name.
TEST(KodakLoader, NameOf63CharactersLoadsAnd64AreRefusedWithTheTableUntouched)
{
    const std::string name63(63, 'k'), name64(64, 'k');
    TestLibrary camera(name63, {});
    KPDCProcs_struct table;
    EXPECT_EQ(KPDCLoader_Load(name63.c_str(), &table), noErr);
    EXPECT_NE(table.KPDCInitialize, nullptr);
    EXPECT_EQ(KPDCLoader_Unload(&table), noErr);

    // A non-zero fill makes any write visible, even one that only clears a slot to null.
    std::memset(static_cast<void*>(&table), 0xAB, sizeof table);
    KPDCProcs_struct before;
    std::memcpy(static_cast<void*>(&before), &table, sizeof table);
    // No library is registered under the 64-character name, yet the result is 105 and not the
    // not-found error, so the length is checked before any library is looked for.
    EXPECT_EQ(KPDCLoader_Load(name64.c_str(), &table), 105);
    EXPECT_EQ(std::memcmp(&before, &table, sizeof table), 0);
    EXPECT_EQ(KPDCLoader_Load(nullptr, &table), 105);
    EXPECT_EQ(KPDCLoader_Load(name63.c_str(), nullptr), 105);

    KPDCSharpenProcs_struct sharpenTable;
    std::memset(static_cast<void*>(&sharpenTable), 0xCD, sizeof sharpenTable);
    KPDCSharpenProcs_struct sharpenBefore;
    std::memcpy(static_cast<void*>(&sharpenBefore), &sharpenTable, sizeof sharpenTable);
    EXPECT_EQ(KPDCSharpenLoader_Load(name64.c_str(), &sharpenTable), 105);
    EXPECT_EQ(std::memcmp(&sharpenBefore, &sharpenTable, sizeof sharpenTable), 0);
    EXPECT_EQ(KPDCSharpenLoader_Load(nullptr, &sharpenTable), 105);
}

TEST(KodakLoader, SharpeningNameOf63CharactersLoads)
{
    const std::string name63(63, 's');
    TestLibrary sharpen(name63, {}, true);
    KPDCSharpenProcs_struct table;
    ASSERT_EQ(KPDCSharpenLoader_Load(name63.c_str(), &table), noErr);
    for (int slot = 0; slot < kKPDCSharpenProcSlots; ++slot)
        EXPECT_NE(Slot(&table, slot), nullptr) << slot;
    EXPECT_EQ(KPDCSharpen_Unload(&table), noErr);
}

TEST(KodakLoader, MissingOptionalEntriesLeaveTheirSlotsNull)
{
    // These are slots 35, 30 and 23, the ones the loop below leaves out. Slot 34, the connection,
    // stays in the loop and must be set.
    TestLibrary library("OlderKodakLib", { "KPDCSampleBalanceKelvin", "KPDCGetImageRectangleWithTest",
                                               "KPDCAllocIORefFromPtr" });
    KPDCProcs_struct table;
    ASSERT_EQ(KPDCLoader_Load("OlderKodakLib", &table), noErr);
    EXPECT_EQ(table.KPDCSampleBalanceKelvin, nullptr);
    EXPECT_EQ(table.KPDCGetImageRectangleWithTest, nullptr);
    EXPECT_EQ(table.KPDCAllocIORefFromPtr, nullptr);
    for (int slot = 0; slot < kKPDCProcSlots; ++slot)
        if (slot != 23 && slot != 30 && slot != 35) {
            EXPECT_NE(Slot(&table, slot), nullptr) << slot;
        }
    EXPECT_EQ(KPDCLoader_Unload(&table), noErr);
}

TEST(KodakLoader, MissingRequiredEntryEndsTheLoadWithTheLookupError)
{
    // KPDCCheckImage is slot 33, the last required entry to be looked up, so the failure comes as
    // late as it can among the required ones.
    TestLibrary library("BrokenKodakLib", { "KPDCCheckImage" });
    KPDCProcs_struct table;
    EXPECT_EQ(KPDCLoader_Load("BrokenKodakLib", &table), cfragNoSymbolErr);
    EXPECT_EQ(cfragNoSymbolErr, -2805);
    // Entries found before the failure stay in the table. Slots 23 and 30 are skipped because
    // optional entries are looked up only after the required ones.
    for (int slot = 0; slot < 33; ++slot)
        if (slot != 23 && slot != 30) {
            EXPECT_NE(Slot(&table, slot), nullptr) << slot;
        }
    EXPECT_EQ(table.KPDCCheckImage, nullptr);
    // A load that fails on a symbol leaves its connection open, so the caller still has to unload.
    // With nothing to close, this would return cfragConnectionIDErr instead.
    EXPECT_EQ(KPDCLoader_Unload(&table), noErr);

    TestLibrary sharpen("BrokenSharpenLib", { "KPDCSharpenStrip" }, true);
    KPDCSharpenProcs_struct sharpenTable;
    EXPECT_EQ(KPDCSharpenLoader_Load("BrokenSharpenLib", &sharpenTable), cfragNoSymbolErr);
    EXPECT_EQ(sharpenTable.SharpenStrip, nullptr);
    // KPDCSharpenSetStripRects is looked up just before KPDCSharpenStrip, so its slot is already
    // filled when the load stops.
    EXPECT_NE(sharpenTable.SetStripRects, nullptr);
    EXPECT_EQ(KPDCSharpen_Unload(&sharpenTable), noErr);
}

TEST(KodakLoader, UnknownLibraryIsNotFound)
{
    KPDCProcs_struct table;
    // The two loaders report an unknown library differently: the camera one returns -2804, the
    // sharpening one its own code 702.
    EXPECT_EQ(KPDCLoader_Load("KodakDCSPro9SLRCarbonLib", &table), -2804);
    KPDCSharpenProcs_struct sharpenTable;
    EXPECT_EQ(KPDCSharpenLoader_Load("KPDCSharpenPPCLib", &sharpenTable), 702);
    // The table was never initialized here, so a null connection shows that the loader wrote it
    // despite failing.
    EXPECT_EQ(sharpenTable.connectionID, nullptr);
}

TEST(KodakLoader, LookupsFollowTheRequiredSlotsThenTheOptionalOnes)
{
    TestLibrary library("RecordingKodakLib", {});
    KPDCProcs_struct table;
    ASSERT_EQ(KPDCLoader_Load("RecordingKodakLib", &table), noErr);
    std::vector<std::string> expected;
    // Slots 0 to 33 less the two optional ones give 32 required names, and the three optional ones
    // bring the total to 35. Slot 34 holds the connection and has no name to look up.
    for (int slot = 0; slot <= 33; ++slot)
        if (slot != 23 && slot != 30)
            expected.push_back(kSlotNames[std::size_t(slot)]);
    // The optional entries are not looked up in slot order, so this list must keep the sequence
    // 30, 35, 23.
    for (int slot : { 30, 35, 23 })
        expected.push_back(kSlotNames[std::size_t(slot)]);
    EXPECT_EQ(library.Lookups(), expected);
    // Each slot holds the entry of its name.
    for (int slot = 0; slot < kKPDCProcSlots; ++slot)
        if (slot != 34) {
            // Comparing with the symbol itself catches two entries stored in each other's slots,
            // which a null check would miss. These direct calls bypass the recording callback.
            EXPECT_EQ(Slot(&table, slot), KodakCameraLibrarySymbol(kSlotNames[std::size_t(slot)])) << slot;
        }
    EXPECT_EQ(KPDCLoader_Unload(&table), noErr);

    TestLibrary sharpen("RecordingSharpenLib", {}, true);
    KPDCSharpenProcs_struct sharpenTable;
    ASSERT_EQ(KPDCSharpenLoader_Load("RecordingSharpenLib", &sharpenTable), noErr);
    EXPECT_EQ(sharpen.Lookups(),
        (std::vector<std::string> { "KPDCSharpenInitializeLibrary", "KPDCSharpenTerminateLibrary",
            "KPDCSharpenCreateSharpenFilter", "KPDCSharpenReleaseFilter", "KPDCSharpenGetBufferSizes",
            "KPDCSharpenSetStripRects", "KPDCSharpenStrip", "KPDCSharpenGetAttributeInfo",
            "KPDCSharpenGetAttributeValue", "KPDCSharpenSetAttributeValue" }));
    EXPECT_EQ(KPDCSharpen_Unload(&sharpenTable), noErr);
}

TEST(KodakLoader, BuiltInLibrariesLoadWholeAndUnloadingClearsTheTable)
{
    // The count covers connections opened elsewhere too, so the checks compare against this
    // starting value and not zero.
    const int openBefore = OpenCodeFragmentConnectionCount();
    for (const char* name : { kKodakPro3SLRLibraryName, kKodakProBackLibraryName, kKodakPro4SLRLibraryName }) {
        KPDCProcs_struct table;
        ASSERT_EQ(KPDCLoader_Load(name, &table), noErr) << name;
        for (int slot = 0; slot < kKPDCProcSlots; ++slot)
            EXPECT_NE(Slot(&table, slot), nullptr) << name << " slot " << slot;
        EXPECT_EQ(OpenCodeFragmentConnectionCount(), openBefore + 1);
        EXPECT_EQ(KPDCLoader_Unload(&table), noErr);
        // Unloading clears the connection slot along with the entries, which is what the second
        // unload below depends on.
        for (int slot = 0; slot < kKPDCProcSlots; ++slot)
            EXPECT_EQ(Slot(&table, slot), nullptr) << name << " slot " << slot;
        EXPECT_EQ(OpenCodeFragmentConnectionCount(), openBefore);
        // The connection is gone: a second unload has nothing to close.
        EXPECT_EQ(KPDCLoader_Unload(&table), cfragConnectionIDErr);
    }
    KPDCSharpenProcs_struct sharpen;
    ASSERT_EQ(KPDCSharpenLoader_Load(kKodakSharpenLibraryName, &sharpen), noErr);
    EXPECT_EQ(KPDCSharpen_Unload(&sharpen), noErr);
    for (int slot = 0; slot < kKPDCSharpenProcSlots; ++slot)
        EXPECT_EQ(Slot(&sharpen, slot), nullptr) << slot;
    EXPECT_EQ(KPDCLoader_Unload(nullptr), 105);
    EXPECT_EQ(KPDCSharpen_Unload(nullptr), 105);
    EXPECT_EQ(OpenCodeFragmentConnectionCount(), openBefore);
}

TEST(KodakLoader, OtherArchitecturesAndUnopenedLibrariesAreNotFound)
{
    Str255 name;
    // A Str255 keeps its length in byte 0 and its characters from byte 1, with no terminating
    // zero.
    name[0] = static_cast<unsigned char>(std::strlen(kKodakPro3SLRLibraryName));
    std::memcpy(name + 1, kKodakPro3SLRLibraryName, name[0]);
    CFragConnectionID connection = nullptr;
    Str255 message;
    // The name is registered for PowerPC only, so the same name with another architecture fails,
    // and the message receives the library name as a Pascal string.
    EXPECT_EQ(GetSharedLibrary(name, MakeOSType("m68k"), kReferenceCFrag, &connection, nullptr, message),
        cfragNoLibraryErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(message) + 1, message[0]), kKodakPro3SLRLibraryName);
    // kFindCFrag only finds a library that is already open. It fails here and succeeds below, once
    // kReferenceCFrag has opened a connection.
    EXPECT_EQ(GetSharedLibrary(name, kPowerPCCFragArch, kFindCFrag, &connection, nullptr, message),
        cfragNoLibraryErr);
    ASSERT_EQ(GetSharedLibrary(name, kPowerPCCFragArch, kReferenceCFrag, &connection, nullptr, message), noErr);
    CFragConnectionID shared = nullptr;
    EXPECT_EQ(GetSharedLibrary(name, kPowerPCCFragArch, kFindCFrag, &shared, nullptr, message), noErr);
    // Each successful GetSharedLibrary call is paired with its own close, even though both
    // connections are to the same library.
    EXPECT_EQ(CloseConnection(&shared), noErr);
    EXPECT_EQ(CloseConnection(&connection), noErr);
    EXPECT_EQ(connection, nullptr);
}

} // namespace
