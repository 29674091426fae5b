// The tethered Kodak body through a simulated camera half of the library:
// the event flags, finding the body and preparing its memory, counting and
// copying pictures out (block sizes, failures, the stored defaults), the
// shutter, the clock and developing the picture in the body's memory.

#include "KodakTestPicture.h"

#include "capture/kodak/KodakCameraEvents.h"
#include "capture/kodak/TBaseKodakProCameraHandler.h"
#include "sittings/kodak/Kodak760Settings.h"
#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"

#include "base/MacDates.h"
#include "files/DirectoryIDs.h"
#include "files/FileForks.h"
#include "files/Files.h"
#include "files/FinderInfo.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "system/CodeFragments.h"
#include "system/SysBeep.h"

#include "support/FailingSync.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- A simulated body -------------------------------------------------------------------

struct Picture {
    std::string name;
    std::vector<unsigned char> bytes;
};

// What the simulated camera half holds and records.
struct Body {
    // When false, the iteration over cameras ends at once, as with nothing connected.
    bool present { true };
    // The body's pictures are found under this name followed by "/MEMORY", so "DCS/MEMORY" by
    // default.
    std::string folderName { "DCS" };
    std::vector<Picture> memory;                 // oldest first
    KPDCError iteratorEnd { kKPDCIterEndErr };   // how an iteration ends
    std::set<std::string> failingProperties;     // properties that answer an error
    KPDCError command { 0 };                     // the answer to a command
    long failReadAt { -1 };                      // a read reaching this byte fails
    std::function<void()> duringRead;            // called inside each read
    std::function<void()> afterDevelop;          // called after each developed band
    // One line for each recorded call, in the order of the calls and beginning with a word that
    // Log can select by.
    std::vector<std::string> log;
    // The size asked for by each read of the body's pictures, failed reads included.
    std::vector<UInt32> reads;
    // The four raw bytes last written to each property, for values whose byte order matters.
    std::map<std::string, std::vector<unsigned char>> properties;
};
// The simulated functions are plain function pointers and reach the body through this global;
// SetUp puts a fresh one in place for each test.
Body gBody;

enum class Kind { camera, iterator, folder, item, property, io };
// What stands behind a reference handed out by the simulation. A picture is named by its index in
// gBody.memory and not by a pointer, so after a deletion the same index means the picture that
// followed.
struct FakeRef {
    Kind kind;
    std::size_t index { 0 };  // the iterator's position or the item's picture
    std::string name;         // the property
    // For reading, the offset of the next byte.
    std::size_t position { 0 };
};
// The simulated references that have not been freed yet. The set tells them from the real
// library's references, which pass through the same functions, and TearDown expects it to be
// empty.
std::set<KPDCRef> gFakes;

// A KPDCRef is passed on without being looked into by the caller, so a pointer to a FakeRef can
// travel as one.
KPDCRef NewFake(FakeRef ref)
{
    auto* object = reinterpret_cast<KPDCRef>(new FakeRef(std::move(ref)));
    gFakes.insert(object);
    return object;
}
// Gives null for a reference of the real library. The set must be asked before the cast, because a
// foreign reference doesn't point to a FakeRef.
FakeRef* Fake(KPDCRef ref)
{
    return gFakes.count(ref) ? reinterpret_cast<FakeRef*>(ref) : nullptr;
}

// Finds a function of the real library past the simulated table. Nothing checks that the type fits
// the name; the caller must give the matching one.
template <typename Proc>
Proc Real(const char* name)
{
    return reinterpret_cast<Proc>(KodakCameraLibrarySymbol(name));
}

KPDCError SimInitialize(SInt32 mode, KPDCRef* library)
{
    gBody.log.push_back("initialize " + std::to_string(mode));
    // The wanted mode is logged, but the real library is started with 0 whatever it was: its
    // camera half is the part simulated here.
    return Real<KPDCInitializeProc>("KPDCInitialize")(0, library);
}
KPDCError SimTerminate(KPDCRef library)
{
    gBody.log.push_back("terminate");
    return Real<KPDCTerminateProc>("KPDCTerminate")(library);
}
KPDCError SimFreeRef(KPDCRef ref)
{
    if (FakeRef* fake = Fake(ref)) {
        // Taken out of the set before it is deleted, so that a later real reference at the same
        // address isn't taken for a simulated one.
        gFakes.erase(ref);
        delete fake;
        return 0;
    }
    return Real<KPDCFreeRefProc>("KPDCFreeRef")(ref);
}
KPDCError SimAllocCameraIterator(KPDCRef, KPDCRef* iterator)
{
    *iterator = NewFake({ Kind::iterator, 0, "cameras" });
    return 0;
}
// Serves both kinds of iteration. Cameras yield one item and then the end; otherwise the pictures
// come in the order of the memory and end with the code the test has chosen.
KPDCError SimIteratorNext(KPDCRef iterator, KPDCRef* item)
{
    FakeRef* it = Fake(iterator);
    if (!it)
        return paramErr;
    if (it->name == "cameras") {
        // The index counts the calls: 0 on the first, which gives the camera, and above 0
        // afterwards. An absent body ends before counting.
        if (!gBody.present || it->index++ > 0)
            return kKPDCIterEndErr;
        *item = NewFake({ Kind::camera, 0, "" });
        return 0;
    }
    if (it->index >= gBody.memory.size())
        return gBody.iteratorEnd;
    *item = NewFake({ Kind::item, it->index++, "" });
    return 0;
}
KPDCError SimAllocPropertyIterator(KPDCRef, KPDCRef* iterator)
{
    *iterator = NewFake({ Kind::iterator, 0, "properties" });
    return 0;
}
// Finds a property of whatever name; a property that is to fail does so when it is set.
KPDCError SimIteratorFind(KPDCRef, const char* name, KPDCRef* item)
{
    *item = NewFake({ Kind::property, 0, name });
    return 0;
}
// Tells type and size of an attribute, which the caller needs before it reads the value. Strings
// count their closing zero, so "DCS" is 4. A property takes four bytes either way: clockTime as 4
// single bytes, others as 1 SInt32.
KPDCError SimGetAttributeInfo(KPDCRef ref, UInt16 attribute, SInt32* type, UInt32* count)
{
    FakeRef* fake = Fake(ref);
    if (!fake)
        return Real<KPDCGetAttributeInfoProc>("KPDCGetAttributeInfo")(ref, attribute, type, count);
    if (fake->kind == Kind::camera && attribute == 501) {
        *type = kKPDCTypeString;
        *count = UInt32(gBody.folderName.size() + 1);
    } else if (fake->kind == Kind::item && attribute == 601) {
        *type = kKPDCTypeString;
        *count = UInt32(gBody.memory[fake->index].name.size() + 1);
    } else if (fake->kind == Kind::item && attribute == 602) {
        *type = kKPDCTypeSInt32;
        *count = 1;
    } else if (fake->kind == Kind::property && attribute == 1004) {
        *type = fake->name == "clockTime" ? kKPDCTypeBytes : kKPDCTypeSInt32;
        *count = 4 / (fake->name == "clockTime" ? 1 : 4);
    } else {
        return kKPDCNoSuchAttributeErr;
    }
    return 0;
}
// Copies the value without looking at the count, so the buffer must have the room
// SimGetAttributeInfo told of.
KPDCError SimGetAttributeValue(KPDCRef ref, UInt16 attribute, UInt32* count, void* buffer)
{
    FakeRef* fake = Fake(ref);
    if (!fake)
        return Real<KPDCGetAttributeValueProc>("KPDCGetAttributeValue")(ref, attribute, count, buffer);
    if (fake->kind == Kind::camera && attribute == 501) {
        std::memcpy(buffer, gBody.folderName.c_str(), gBody.folderName.size() + 1);
    } else if (fake->kind == Kind::item && attribute == 601) {
        const std::string& name = gBody.memory[fake->index].name;
        std::memcpy(buffer, name.c_str(), name.size() + 1);
    } else if (fake->kind == Kind::item && attribute == 602) {
        const SInt32 size = SInt32(gBody.memory[fake->index].bytes.size());
        std::memcpy(buffer, &size, 4);
    } else if (fake->kind == Kind::property && attribute == 1004) {
        // A property reads as zero whatever was written to it; what was set is kept in
        // gBody.properties for the tests.
        std::memset(buffer, 0, 4);
    } else {
        return kKPDCNoSuchAttributeErr;
    }
    return 0;
}
KPDCError SimSetAttributeValue(KPDCRef ref, UInt16 attribute, SInt32 type, UInt32 count, const void* value)
{
    FakeRef* fake = Fake(ref);
    if (!fake)
        return Real<KPDCSetAttributeValueProc>("KPDCSetAttributeValue")(ref, attribute, type, count, value);
    if (fake->kind != Kind::property || attribute != 1004)
        return kKPDCNoSuchAttributeErr;
    // Refused before anything is recorded, so a failing property appears neither in the log nor
    // among the properties.
    if (gBody.failingProperties.count(fake->name))
        return 1002;
    const auto* bytes = static_cast<const unsigned char*>(value);
    // Four bytes are taken whatever type and count say, which fits both kinds of property
    // described by SimGetAttributeInfo.
    gBody.properties[fake->name].assign(bytes, bytes + 4);
    // For the log the bytes are read as a number in this computer's order, which gives lines such
    // as "maxMemoryImages 20".
    SInt32 v = 0;
    std::memcpy(&v, value, 4);
    gBody.log.push_back(fake->name + " " + std::to_string(v));
    return 0;
}
KPDCError SimAllocDirItemByPath(KPDCRef, const char* path, KPDCRef* item)
{
    if (std::string(path) != gBody.folderName + "/MEMORY")
        return 203;
    *item = NewFake({ Kind::folder, 0, "" });
    return 0;
}
KPDCError SimAllocDirectoryIterator(KPDCRef, KPDCRef* iterator)
{
    *iterator = NewFake({ Kind::iterator, 0, "memory" });
    return 0;
}
KPDCError SimDeleteDirItem(KPDCRef item)
{
    FakeRef* fake = Fake(item);
    // The index is checked as well, since the picture may have been deleted through another
    // reference.
    if (!fake || fake->kind != Kind::item || fake->index >= gBody.memory.size())
        return paramErr;
    gBody.log.push_back("delete " + gBody.memory[fake->index].name);
    // The pictures behind it move down by one, so references to them that are still held now mean
    // their neighbours.
    gBody.memory.erase(gBody.memory.begin() + long(fake->index));
    return 0;
}
// The reading reference takes over the picture's index and starts at its first byte. It is freed
// separately from the item.
KPDCError SimAllocIORef(KPDCRef item, KPDCRef* io)
{
    FakeRef* fake = Fake(item);
    if (!fake)
        return paramErr;
    *io = NewFake({ Kind::io, fake->index, "" });
    return 0;
}
// Reads the next bytes of a picture in the body. A read succeeds whole or copies nothing and
// leaves the position where it was.
KPDCError SimRead(KPDCRef io, UInt32 count, void* buffer)
{
    FakeRef* fake = Fake(io);
    if (!fake)
        return Real<KPDCReadProc>("KPDCRead")(io, count, buffer);
    gBody.reads.push_back(count);
    // Runs before the picture is looked up, so that the lookup sees whatever the callback did.
    if (gBody.duringRead)
        gBody.duringRead();
    const std::vector<unsigned char>& bytes = gBody.memory[fake->index].bytes;
    // A read that ends exactly at the mark still succeeds. With the mark at 600000 a first block
    // of 524288 passes, and the next, ending at 700000, fails.
    if (gBody.failReadAt >= 0 && long(fake->position + count) > gBody.failReadAt)
        return ioErr;
    // Asking for more than is left is an error and not a short read, so the caller has to work out
    // the size of the last block itself.
    if (fake->position + count > bytes.size())
        return eofErr;
    std::memcpy(buffer, bytes.data() + fake->position, count);
    fake->position += count;
    return 0;
}
// The body's picture is developed from a file holding its bytes, kept open
// until the test ends.
std::vector<SInt16> gOpenPictures;
// The real references over those files. They are kept because the image goes on reading through
// them after SimAllocImage has returned.
std::vector<KPDCRef> gOpenIOs;
// Builds a real image from a simulated reference: the bytes go into a file, the file is opened,
// and the real library makes its own reference and the image from that. References that aren't
// simulated go straight through.
KPDCError SimAllocImage(KPDCRef library, KPDCRef io, KPDCRef* image)
{
    FakeRef* fake = Fake(io);
    if (!fake)
        return Real<KPDCAllocImageProc>("KPDCAllocImage")(library, io, image);
    const std::vector<unsigned char>& bytes = gBody.memory[fake->index].bytes;
    // The number of files already open makes the name new, so a file still being read isn't
    // overwritten.
    const std::string path = vorltest::TestRoot() + "/in-body-" + std::to_string(gOpenPictures.size()) + ".dcr";
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before it is opened below.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    FSSpec fileSpec {};
    SInt16 refNum = 0;
    if (PathToFSSpec(path, &fileSpec) != noErr || FSpOpenDF(&fileSpec, fsRdPerm, &refNum) != noErr)
        return ioErr;
    // Noted before the next step can fail, so that TearDown closes the file in either case.
    gOpenPictures.push_back(refNum);
    KPDCRef fileIO = nullptr;
    KPDCError err = Real<KPDCAllocIORefFromFileHandleRefProc>("KPDCAllocIORefFromFileHandleRef")(library, refNum,
        &fileIO);
    if (err == 0) {
        gOpenIOs.push_back(fileIO);
        err = Real<KPDCAllocImageProc>("KPDCAllocImage")(library, fileIO, image);
    }
    return err;
}
// Logs the resolution and the band of rows, as in "develop 0 0-512", and lets the real library
// develop it.
KPDCError SimGetImageRectangle(KPDCRef image, SInt32 resolution, const KPDCRect* rect, const KPDCPixelLayout* layout,
    void* progress, void* refCon)
{
    gBody.log.push_back("develop " + std::to_string(resolution) + " " + std::to_string(rect->top) + "-"
        + std::to_string(rect->bottom));
    const KPDCError err = Real<KPDCGetImageRectangleProc>("KPDCGetImageRectangle")(image, resolution, rect, layout,
        progress, refCon);
    // Called between one band and the next, which is where a test can cancel.
    if (gBody.afterDevelop)
        gBody.afterDevelop();
    return err;
}
// Logs the command and answers what the test has put into gBody.command; nothing is released and
// no picture appears.
KPDCError SimSendCommand(KPDCRef, SInt32 command)
{
    gBody.log.push_back("command " + std::to_string(command));
    return gBody.command;
}
// Logs whether events were switched on or off and drops the function, so the simulated body sends
// no events by itself.
KPDCError SimSetCameraEventNotification(KPDCRef, KPDCNotificationProc proc, void*)
{
    gBody.log.push_back(proc ? "events on" : "events off");
    return 0;
}

// The lookup registered for the 4-series library. Names outside the table come from the real
// library, so pictures are truly opened and developed while the body is simulated.
void* SimulatedCameraSymbol(const std::string& name)
{
    static const std::map<std::string, void*> simulated {
        { "KPDCInitialize", reinterpret_cast<void*>(&SimInitialize) },
        { "KPDCTerminate", reinterpret_cast<void*>(&SimTerminate) },
        { "KPDCFreeRef", reinterpret_cast<void*>(&SimFreeRef) },
        { "KPDCAllocCameraIterator", reinterpret_cast<void*>(&SimAllocCameraIterator) },
        { "KPDCIteratorNext", reinterpret_cast<void*>(&SimIteratorNext) },
        { "KPDCAllocPropertyIterator", reinterpret_cast<void*>(&SimAllocPropertyIterator) },
        { "KPDCIteratorFind", reinterpret_cast<void*>(&SimIteratorFind) },
        { "KPDCGetAttributeInfo", reinterpret_cast<void*>(&SimGetAttributeInfo) },
        { "KPDCGetAttributeValue", reinterpret_cast<void*>(&SimGetAttributeValue) },
        { "KPDCSetAttributeValue", reinterpret_cast<void*>(&SimSetAttributeValue) },
        { "KPDCAllocDirItemByPath", reinterpret_cast<void*>(&SimAllocDirItemByPath) },
        { "KPDCAllocDirectoryIterator", reinterpret_cast<void*>(&SimAllocDirectoryIterator) },
        { "KPDCDeleteDirItem", reinterpret_cast<void*>(&SimDeleteDirItem) },
        { "KPDCAllocIORef", reinterpret_cast<void*>(&SimAllocIORef) },
        { "KPDCRead", reinterpret_cast<void*>(&SimRead) },
        { "KPDCAllocImage", reinterpret_cast<void*>(&SimAllocImage) },
        { "KPDCGetImageRectangle", reinterpret_cast<void*>(&SimGetImageRectangle) },
        { "KPDCSendCommand", reinterpret_cast<void*>(&SimSendCommand) },
        { "KPDCSetCameraEventNotification", reinterpret_cast<void*>(&SimSetCameraEventNotification) },
    };
    auto it = simulated.find(name);
    return it != simulated.end() ? it->second : KodakCameraLibrarySymbol(name);
}

std::vector<unsigned char> Bytes(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    // The product alone would repeat after 256 bytes and hide a block copied to the wrong place.
    // The quotient shifts the pattern: byte 0 is 0, but byte 524288, the first of the second half
    // megabyte, is 40.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return bytes;
}

// A file that can't be opened gives no bytes, so comparing it with a picture fails and nothing is
// thrown.
std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("._", 0) != 0) // the Finder information beside a file
            names.push_back(name);
    }
    // The file system lists entries in no fixed order; sorting lets a test compare with a written
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// The simulated 4-series library, a 4-series handler, a sitting folder and a
// recorder of messages.
struct KodakCamera : ::testing::Test {
    void SetUp() override
    {
        gBody = Body {};
        RegisterCodeFragment(kKodakPro4SLRLibraryName, kPowerPCCFragArch, SimulatedCameraSymbol);
        ResetSysBeepCount();
        // The event flags are shared by the program and would otherwise carry over from the test
        // before.
        TBaseKodakProCameraHandler::resetKPDCCheckFolderContent();
        gFolderContentChanged = false;
        folder = vorltest::TestRoot() + "/sitting";
        // Copying refuses to replace an existing file, so files left by another test would make it
        // fail.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // The handler goes first, while the simulated functions are still registered, so that what
        // it frees and ends on the way out goes through them.
        handler.reset();
        // References before files: they read from the files closed next.
        for (KPDCRef io : gOpenIOs)
            Real<KPDCFreeRefProc>("KPDCFreeRef")(io);
        gOpenIOs.clear();
        for (SInt16 refNum : gOpenPictures)
            FSClose(refNum);
        gOpenPictures.clear();
        for (auto& [name, symbols] : KodakCodeFragments())
            RegisterCodeFragment(name, kPowerPCCFragArch, symbols);
        // With the handler gone nothing should hold a simulated reference; one still in the set
        // was not freed by the handler's code.
        EXPECT_TRUE(gFakes.empty()) << "references left unfreed";
    }
    FSSpec Destination(const std::string& name)
    {
        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        EXPECT_EQ(DirIDOfPath(folder, &vRefNum, &dirID), noErr);
        // A Pascal string: the length in the first byte, then the characters.
        Str255 macName {};
        macName[0] = static_cast<unsigned char>(name.size());
        std::memcpy(macName + 1, name.data(), name.size());
        FSSpec fileSpec {};
        // The result isn't checked, because for a file that doesn't exist yet the call reports
        // fnfErr and still fills in the spec.
        FSMakeFSSpec(vRefNum, dirID, macName, &fileSpec);
        return fileSpec;
    }
    std::vector<std::string> Log(const std::string& prefix = "") const
    {
        std::vector<std::string> out;
        // rfind from position 0 asks whether the line begins with the prefix; the empty prefix
        // selects the whole log.
        for (const std::string& line : gBody.log)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    vorltest::RecordingAlertPresenter presenter;
    // Held by pointer so that TearDown can destroy it ahead of the fixture's other members.
    std::unique_ptr<TKodakPro4SLRCameraHandler> handler { std::make_unique<TKodakPro4SLRCameraHandler>() };
    std::string folder;
};

// ---- Events --------------------------------------------------------------------------------

TEST(KodakCameraEvents, APictureIsAnnouncedByNineThenFour)
{
    // A 4 counts if a 9 came before it. In { 4, 9, 4 } the first 4 does nothing and the second
    // announces the picture; in { 4, 9 } nothing follows the 9.
    const struct {
        std::vector<unsigned long> events;
        bool changed;
    } cases[] = {
        { { 9, 4 }, true }, { { 4 }, false }, { { 4, 9 }, false }, { { 4, 9, 4 }, true }, { { 10, 1, 100, 4 }, false },
    };
    for (const auto& c : cases) {
        // The flags outlast a case, so a 9 left from the one before would make a lone 4 count.
        TBaseKodakProCameraHandler::resetKPDCCheckFolderContent();
        gFolderContentChanged = false;
        std::thread device([&] {
            for (unsigned long event : c.events)
                TBaseKodakProCameraHandler::CameraEventHandler(event, 0, nullptr, 0, nullptr);
        });
        // Waits for the events to be handled before the flag is read.
        device.join();
        EXPECT_EQ(gFolderContentChanged.load(), c.changed) << c.events.size();
    }
    // The last case sent no 9, so no file counts as written yet.
    EXPECT_FALSE(TBaseKodakProCameraHandler::checkKPDCCheckIfFileWritten());
    TBaseKodakProCameraHandler::CameraEventHandler(9, 0, nullptr, 0, nullptr);
    TBaseKodakProCameraHandler::CameraEventHandler(4, 0, nullptr, 0, nullptr);
    EXPECT_TRUE(TBaseKodakProCameraHandler::checkKPDCCheckIfFileWritten());
    TBaseKodakProCameraHandler::CameraEventHandler(10, 0, nullptr, 0, nullptr);
    // The reset reports that something had been noted and clears the three flags, after which no
    // written file is reported.
    EXPECT_TRUE(TBaseKodakProCameraHandler::resetKPDCCheckFolderContent());
    EXPECT_FALSE(gKPDCFolderContent || gKPDCAddFile || gKPDCDeleteFile);
    EXPECT_FALSE(TBaseKodakProCameraHandler::checkKPDCCheckIfFileWritten());
    gFolderContentChanged = false;
}

// ---- Finding the body -----------------------------------------------------------------------

TEST_F(KodakCamera, FindingTheBodyPreparesItsMemory)
{
    // Pictures in the memory are kept for the polls, which copy them.
    gBody.memory = { { "OLD1.DCR", Bytes(10) }, { "OLD2.DCR", Bytes(10) } };
    gFolderContentChanged = false;
    ASSERT_EQ(handler->FindCamera(), 0);
    EXPECT_TRUE(handler->HasCamera());
    // Pictures found in the memory set the same flag as an announced one, so the next poll fetches
    // them.
    EXPECT_TRUE(gFolderContentChanged.load());
    EXPECT_EQ(gBody.memory.size(), 2u);
    // The order matters: the library is started in camera mode, events are switched on, and then
    // the three properties are set.
    EXPECT_EQ(gBody.log, (std::vector<std::string> { "initialize 1", "events on", "saveEnable 0", "memoryFullDelete 1",
                             "maxMemoryImages 20" }));
    gBody.memory.clear();
    gBody.log.clear();
    ASSERT_EQ(handler->FindCamera(), 0);
    // The flag was still set from the first search; with an empty memory the search clears it.
    EXPECT_FALSE(gFolderContentChanged.load());
    EXPECT_TRUE(presenter.Messages().empty());

    // A second search starts again from a fresh library in camera mode.
    gBody.log.clear();
    ASSERT_EQ(handler->FindCamera(), 0);
    EXPECT_EQ(Log("initialize").size(), 1u);
    // The library of the earlier search is ended once before the new one is started.
    EXPECT_EQ(Log("terminate").size(), 1u);
}

TEST_F(KodakCamera, AFailingPropertyStepStillReportsTheBody)
{
    // The first of the three properties fails, which skips the later ones; the body still counts
    // as found.
    gBody.failingProperties = { "saveEnable" };
    EXPECT_EQ(handler->FindCamera(), 0);
    EXPECT_TRUE(handler->HasCamera());
    EXPECT_TRUE(Log("maxMemoryImages").empty());
}

TEST_F(KodakCamera, WithoutABodyTheLibraryIsUnloadedAgain)
{
    gBody.present = false;
    const int before = OpenCodeFragmentConnectionCount();
    EXPECT_EQ(handler->FindCamera(), -1);
    EXPECT_FALSE(handler->HasCamera());
    EXPECT_EQ(Log("terminate").size(), 1u);
    EXPECT_FALSE(handler->IsLibraryReady());
    EXPECT_LE(OpenCodeFragmentConnectionCount(), before);

    // Nothing that needs a body reaches the library.
    const SInt32 value = 1;
    // The answer comes from the handler itself, as the library has been unloaded.
    EXPECT_EQ(handler->DCS760SetProperty("saveEnable", &value), 198);
    // Without a body the shutter beeps and still answers 0, so the result alone doesn't tell that
    // no picture was taken.
    EXPECT_EQ(handler->GrabMode(), 0);
    EXPECT_EQ(SysBeepCount(), 1);
    FSSpec destination = Destination("IMG_0001.DCR");
    EXPECT_FALSE(handler->CopyImageToFolder(&destination));
    EXPECT_TRUE(Log("command").empty());
}

// ---- Memory ------------------------------------------------------------------------------

TEST_F(KodakCamera, CountingThePicturesInMemory)
{
    ASSERT_EQ(handler->FindCamera(), 0);
    EXPECT_EQ(handler->CheckFor760MemoryBuffer(), 0);
    EXPECT_TRUE(presenter.Messages().empty());

    gBody.memory = { { "A.DCR", Bytes(4) }, { "B.DCR", Bytes(4) } };
    // The count holds whatever ends the iteration. The normal end is silent, two known codes have
    // their own text with the count, and another code is shown as a number.
    const struct {
        KPDCError end;
        const char* message;
    } cases[] = {
        { kKPDCIterEndErr, nullptr },
        { kKPDCIterItemNotFoundErr, "KPDC_IterItemNotFoundErr=>count = 2" },
        { kKPDCIterErrsEOL, "KPDC_IterErrsEOL=>count = 2" },
        { 42, "UnknownError Code: 42" },
    };
    for (const auto& c : cases) {
        gBody.iteratorEnd = c.end;
        const std::size_t shown = presenter.Messages().size();
        EXPECT_EQ(handler->CheckFor760MemoryBuffer(), 2) << c.end;
        if (c.message) {
            // Stops before back() is called on a list that may be empty.
            ASSERT_EQ(presenter.Messages().size(), shown + 1) << c.end;
            EXPECT_EQ(presenter.Messages().back(), c.message);
        } else {
            EXPECT_EQ(presenter.Messages().size(), shown);
        }
    }
}

// ---- Copying out -------------------------------------------------------------------------

TEST_F(KodakCamera, PicturesMoveInBlocksOfHalfAMegabyte)
{
    ASSERT_EQ(handler->FindCamera(), 0);
    // A block is 512 x 1024 = 524288 bytes. A picture of just that size takes one read with no
    // empty one after it; one byte more takes a second read of 1.
    const struct {
        std::size_t size;
        std::vector<UInt32> reads;
    } cases[] = {
        { 524288, { 524288 } },
        { 524289, { 524288, 1 } },
        { 3, { 3 } },
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name for each size, because an existing file would be refused.
        const std::string name = "IMG_" + std::to_string(++n) + ".DCR";
        gBody.memory = { { name, Bytes(c.size) } };
        gBody.reads.clear();
        FSSpec destination = Destination(name);
        // Not a raw picture: the defaults cannot be applied, the copy stands.
        EXPECT_TRUE(handler->CopyImageToFolder(&destination)) << c.size;
        EXPECT_EQ(gBody.reads, c.reads) << c.size;
        EXPECT_EQ(FileBytes(folder + "/" + name), Bytes(c.size)) << c.size;
        // The picture was moved: after a whole copy it is deleted in the body.
        EXPECT_TRUE(gBody.memory.empty()) << c.size;
    }
}

TEST_F(KodakCamera, TheTestPictureIsCopiedWithTheStoredDefaults)
{
    const std::string source = kodaktest::WriteKodakDNG("body", 160, 200);
    const std::vector<unsigned char> original = FileBytes(source);
    ASSERT_EQ(handler->FindCamera(), 0);
    // The name in the body differs from the destination's, so the checks show that the file is
    // named by the destination and the deletion goes by the body's name.
    gBody.memory = { { "100_0001.DCR", original } };
    fs::remove(source);

    tKodak760Settings* settings = getMyKodak760Settings();
    const tKodak760Settings saved = *settings;
    settings->sharpness = 40;
    settings->noiseRadius = 20;
    FSSpec destination = Destination("IMG_0001.DCR");
    // The result is kept and checked after the shared settings are back, since a failing ASSERT
    // would leave the test before that.
    const bool copied = handler->CopyImageToFolder(&destination);
    *settings = saved;
    ASSERT_TRUE(copied);

    const std::string target = folder + "/IMG_0001.DCR";
    // One entry means that no temporary file stays behind.
    EXPECT_EQ(Listing(folder).size(), 1u);
    EXPECT_TRUE(gBody.memory.empty());
    EXPECT_EQ(Log("delete"), (std::vector<std::string> { "delete 100_0001.DCR" }));
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&destination, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("RAW "));
    EXPECT_EQ(info.fdCreator, MakeOSType("EKwb"));

    // The picture's own bytes are unchanged; the defaults are read back.
    EXPECT_EQ(FileBytes(target), original);
    // A second handler reads the file, so the values can't come from the memory of the one that
    // copied. The bytes are unchanged, so the defaults are kept apart from the picture's data.
    TKodakPro4SLRCameraHandler reader;
    ASSERT_EQ(reader.OpenFileAndDoAllocation(&destination), noErr);
    EXPECT_EQ(reader.GetSharpness(), 40);
    EXPECT_EQ(reader.GetNoiseRadius(), 20);
    reader.Cleanup();
}

TEST_F(KodakCamera, AFailedCopyLeavesTheFolderAndTheBodyAsTheyWere)
{
    ASSERT_EQ(handler->FindCamera(), 0);
    gBody.memory = { { "IMG.DCR", Bytes(700000) } };
    // The picture needs two reads: the first ends at 524288 and passes, the second would end at
    // 700000 and fails with part of the file already fetched.
    gBody.failReadAt = 600000;
    FSSpec destination = Destination("IMG_0001.DCR");
    EXPECT_FALSE(handler->CopyImageToFolder(&destination));
    EXPECT_TRUE(Listing(folder).empty());
    EXPECT_EQ(gBody.memory.size(), 1u);

    // Read whole but not flushed to the disk: the body keeps it, also when
    // the disk tells of the lost write to the first flush only.
    gBody.failReadAt = -1;
    for (const int failing : { 0, 1 }) {
        {
            // The inner block ends the failing flushes before the folder is looked at.
            vorltest::FailingDataSync flushes(failing);
            EXPECT_FALSE(handler->CopyImageToFolder(&destination)) << failing;
        }
        EXPECT_TRUE(Listing(folder).empty()) << failing;
        EXPECT_EQ(gBody.memory.size(), 1u) << failing;
    }

    // An existing file of the name is never replaced.
    std::ofstream(folder + "/IMG_0001.DCR") << "kept";
    EXPECT_FALSE(handler->CopyImageToFolder(&destination));
    EXPECT_EQ(Listing(folder), (std::vector<std::string> { "IMG_0001.DCR" }));
    // Four bytes is the length of "kept", the content from before the attempt.
    EXPECT_EQ(FileBytes(folder + "/IMG_0001.DCR").size(), 4u);
    EXPECT_EQ(gBody.memory.size(), 1u);
}

TEST_F(KodakCamera, ACopyStartedFromInsideACopyIsRefused)
{
    ASSERT_EQ(handler->FindCamera(), 0);
    gBody.memory = { { "IMG.DCR", Bytes(1000) } };
    FSSpec inner = Destination("IMG_0002.DCR");
    int refused = 0;
    // Called in the middle of the outer copy. The refused copy makes no read of its own, so this
    // doesn't call itself, and 1000 bytes fit in one read: one refusal is expected.
    gBody.duringRead = [&] {
        if (!handler->CopyImageToFolder(&inner))
            ++refused;
    };
    FSSpec destination = Destination("IMG_0001.DCR");
    EXPECT_TRUE(handler->CopyImageToFolder(&destination));
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(presenter.Messages().front(), "TBaseKodakProCameraHandler::Copy760ImageToFolderNew is Recursing!");
    // The inner copy left no file, and the outer one went on to its end.
    EXPECT_EQ(Listing(folder), (std::vector<std::string> { "IMG_0001.DCR" }));
}

// ---- Shutter, properties and clock ------------------------------------------------------------

TEST_F(KodakCamera, TheShutterAndItsErrors)
{
    ASSERT_EQ(handler->FindCamera(), 0);
    EXPECT_EQ(handler->GrabMode(), 0);
    EXPECT_EQ(Log("command"), (std::vector<std::string> { "command 8" }));
    gBody.command = 0x1234;
    // The library's code is returned unchanged and shown both ways: 0x1234 as eight hexadecimal
    // digits and as 4660.
    EXPECT_EQ(handler->GrabMode(), 0x1234);
    EXPECT_EQ(presenter.Messages().back(),
        "Inside TBaseKodakProCameraHandler::GrabMode\rError Code: 0x00001234  [4660]");

    const SInt32 value = 1;
    // A null name or null data is reported and answered with -1 instead of being passed on.
    EXPECT_EQ(handler->DCS760SetProperty(nullptr, &value), -1);
    EXPECT_EQ(presenter.Messages().back(),
        "Inside TBaseKodakProCameraHandler::DCS760SetProperty: propertyName is nil");
    EXPECT_EQ(handler->DCS760SetProperty("saveEnable", nullptr), -1);
    EXPECT_EQ(presenter.Messages().back(),
        "Inside TBaseKodakProCameraHandler::DCS760SetProperty: propertyData is nil");
}

TEST(KodakClock, SecondsSince1904BecomeTheBodysClock)
{
    // The body counts from 2082844813, which becomes 0. Earlier times, such as 0 or one second
    // less, give 3600 instead of wrapping round to a huge number. The bytes go highest first: 3600
    // is 0x0E10, so 0, 0, 0x0E, 0x10.
    const struct {
        UInt32 seconds;
        UInt32 value;
        std::array<unsigned char, 4> bytes;
    } cases[] = {
        { 2082844812u, 3600, { 0, 0, 0x0E, 0x10 } },
        { 2082844813u, 0, { 0, 0, 0, 0 } },
        { 0, 3600, { 0, 0, 0x0E, 0x10 } },
        { 2082844813u + 0x01020304u, 0x01020304u, { 1, 2, 3, 4 } },
    };
    for (const auto& c : cases) {
        std::array<unsigned char, 4> bytes {};
        EXPECT_EQ(TBaseKodakProCameraHandler::ConvertLongToStiffKodak(c.seconds, bytes.data()), c.value) << c.seconds;
        EXPECT_EQ(bytes, c.bytes) << c.seconds;
    }
}

TEST_F(KodakCamera, TheClockIsSetToThisComputersTime)
{
    ASSERT_EQ(handler->FindCamera(), 0);
    EXPECT_EQ(handler->SetCameraTimeToThisMacTime(), noErr);
    EXPECT_EQ(presenter.Messages().back(), "Camera's Date/Time Has Been Updated.");
    const std::vector<unsigned char>& clock = gBody.properties["clockTime"];
    ASSERT_EQ(clock.size(), 4u);
    // Put together highest byte first, the order in which the clock's bytes were written.
    const UInt32 value = UInt32(clock[0]) << 24 | UInt32(clock[1]) << 16 | UInt32(clock[2]) << 8 | clock[3];
    unsigned long now = 0;
    GetDateTime(&now);
    unsigned char expected[4] {};
    // The clock was set a moment earlier than this reading, so five seconds are allowed between
    // the two.
    EXPECT_NEAR(double(value), double(TBaseKodakProCameraHandler::ConvertLongToStiffKodak(UInt32(now), expected)), 5.0);

    gBody.failingProperties = { "clockTime" };
    EXPECT_NE(handler->SetCameraTimeToThisMacTime(), noErr);
    // The text is compared up to the code, which may differ.
    EXPECT_EQ(presenter.Messages().back().rfind("Unable to Set Camera's Date/Time!\rError Code: 0x", 0), 0u);
}

// ---- Developing the picture in the body -----------------------------------------------------

TEST_F(KodakCamera, ThePictureInTheBodyIsDevelopedForThePreview)
{
    const std::string source = kodaktest::WriteKodakDNG("preview", 160, 200);
    ASSERT_EQ(handler->FindCamera(), 0);
    gBody.memory = { { "100_0001.DCR", FileBytes(source) } };
    // With the source gone, the preview can come from the body's bytes alone.
    fs::remove(source);
    GWorldPtr world = handler->GetImageFromCameraBody(2);
    ASSERT_NE(world, nullptr);
    Rect bounds;
    GetPortBounds(world, &bounds);
    EXPECT_GT(bounds.right - bounds.left, 0);
    // The world belongs to the caller, who has to dispose of it.
    DisposeGWorld(world);
    EXPECT_EQ(Log("develop").size(), 1u);
    EXPECT_EQ(handler->GetCurrentImage(), nullptr);
    // Looking at the picture doesn't remove it from the body, unlike copying.
    EXPECT_EQ(gBody.memory.size(), 1u);

    // The other two families develop nothing from a body.
    TKodakPro3SLRCameraHandler pro3;
    EXPECT_EQ(pro3.GetImageFromCameraBody(2), nullptr);
}

TEST_F(KodakCamera, ACancelBetweenBandsEndsTheDevelopmentSilently)
{
    // Tall enough for more than one band: at resolution 0 a band has 512 rows, so 1100 rows can't
    // be done in the first.
    const std::string source = kodaktest::WriteKodakDNG("tall", 160, 1100);
    ASSERT_EQ(handler->FindCamera(), 0);
    gBody.memory = { { "100_0001.DCR", FileBytes(source) } };
    fs::remove(source);

    RegisterMacAppClasses();
    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->SetEnableContinue(true);
    // Together with Start this brings the indicator up at once; the next check makes sure that it
    // is visible before the cancel is tried.
    progress->fShowTick = 0;
    progress->Start(10, 0);
    ASSERT_TRUE(progress->IsVisible());
    presenter.QueueAnswer(1);
    // Set after the first band, so the cancel is noticed before the second one starts.
    gBody.afterDevelop = [&] { progress->fCancelled = true; };
    const std::size_t shown = presenter.Messages().size();
    EXPECT_EQ(handler->GetImageFromCameraBody(0), nullptr);
    // The first band is the single one developed, and the missing result is not reported as an
    // error.
    EXPECT_EQ(Log("develop"), (std::vector<std::string> { "develop 0 0-512" }));
    EXPECT_EQ(presenter.Messages().size(), shown);
    EXPECT_EQ(handler->GetCurrentImage(), nullptr);
    // The indicator is shared by the program, so the cancel is withdrawn and it is stopped for
    // later tests.
    progress->fCancelled = false;
    progress->Stop();
    progress->SetEnableContinue(false);
}

} // namespace
