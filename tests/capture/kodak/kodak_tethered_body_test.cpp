// The Kodak handlers with the camera library's own camera half over a
// simulated body of each family: finding it, preparing its memory, the
// new-picture events from its device thread, copying a picture out, the
// clock, the shutter and developing from its memory.

#include "KodakTestPicture.h"

#include "capture/kodak/KodakCameraEvents.h"
#include "capture/kodak/TBaseKodakProCameraHandler.h"
#include "sittings/kodak/Kodak760Settings.h"

#include "base/MacDates.h"
#include "devices/SimulatedCamera.h"
#include "files/DirectoryIDs.h"
#include "files/Files.h"
#include "files/FinderInfo.h"
#include "graphics/QDOffscreen.h"
#include "system/CodeFragments.h"

#include "foundation/FileTestSupport.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// ---- The 4-series library, recorded ---------------------------------------------------------

std::mutex gLogMutex;
// Each line is a short word and a value, such as "read 524288", in the order of the calls. Tests
// read the list through Log(), which takes the lock and returns a copy.
std::vector<std::string> gLog;            // guarded by gLogMutex
// RecIteratorFind adds a name, RecSetAttributeValue looks it up and RecFreeRef removes it.
// TearDown expects the map to be empty, which turns it into a check that each property reference
// found was also freed.
std::map<KPDCRef, std::string> gProperty; // the names of the property references handed out

void Note(const std::string& line)
{
    std::lock_guard lock(gLogMutex);
    gLog.push_back(line);
}

// Finds the unrecorded function of the 4-series library by name. The cast is unchecked, so Proc
// must be the exact function type that belongs to the name.
template <typename Proc>
Proc Real(const char* name)
{
    return reinterpret_cast<Proc>(KodakCameraLibrarySymbolOfFamily(kKodakPro4SLRFamily, name));
}

// The line is noted before the call is passed on, so an attempt that fails is in the log too.
KPDCError RecInitialize(SInt32 mode, KPDCRef* library)
{
    Note("initialize " + std::to_string(mode));
    return Real<KPDCInitializeProc>("KPDCInitialize")(mode, library);
}
KPDCError RecTerminate(KPDCRef library)
{
    Note("terminate");
    return Real<KPDCTerminateProc>("KPDCTerminate")(library);
}
// The name is forgotten before the real free, so a later reference that happens to get the same
// value cannot inherit it.
KPDCError RecFreeRef(KPDCRef ref)
{
    gProperty.erase(ref);
    return Real<KPDCFreeRefProc>("KPDCFreeRef")(ref);
}
KPDCError RecIteratorFind(KPDCRef iterator, const char* name, KPDCRef* item)
{
    const KPDCError err = Real<KPDCIteratorFindProc>("KPDCIteratorFind")(iterator, name, item);
    // The item is only meaningful when the search succeeded; a failed search must not enter
    // anything in the map.
    if (err == 0)
        gProperty[*item] = name;
    return err;
}
KPDCError RecSetAttributeValue(KPDCRef ref, UInt16 attribute, SInt32 type, UInt32 count, const void* value)
{
    auto property = gProperty.find(ref);
    // Only attribute 1004 of a reference found through an iterator is logged, giving lines such as
    // "maxMemoryImages 20". Every other call is passed on without a trace.
    if (property != gProperty.end() && attribute == 1004 && value) {
        SInt32 number = 0;
        std::memcpy(&number, value, sizeof number);
        Note(property->second + " " + std::to_string(number));
    }
    return Real<KPDCSetAttributeValueProc>("KPDCSetAttributeValue")(ref, attribute, type, count, value);
}
KPDCError RecDeleteDirItem(KPDCRef item)
{
    char name[64] {};
    UInt32 count = sizeof name;
    // The name has to be fetched while the item still exists, so this comes before the deletion.
    // The count goes in as the capacity of the buffer.
    Real<KPDCGetAttributeValueProc>("KPDCGetAttributeValue")(item, 601, &count, name);
    Note(std::string("delete ") + name);
    return Real<KPDCDeleteDirItemProc>("KPDCDeleteDirItem")(item);
}
KPDCError RecRead(KPDCRef io, UInt32 count, void* buffer)
{
    // The requested size is noted before the read is tried. The test of a read that fails part way
    // depends on seeing the failed request as well.
    Note("read " + std::to_string(count));
    return Real<KPDCReadProc>("KPDCRead")(io, count, buffer);
}
KPDCError RecSendCommand(KPDCRef camera, SInt32 command)
{
    Note("command " + std::to_string(command));
    return Real<KPDCSendCommandProc>("KPDCSendCommand")(camera, command);
}

// Serves as the symbol lookup of the registered library: the eight names in the table lead to
// recorders, and any other name leads straight to the real function, so the handler works with a
// complete library.
void* RecordedSymbol(const std::string& name)
{
    static const std::map<std::string, void*> recorded {
        { "KPDCInitialize", reinterpret_cast<void*>(&RecInitialize) },
        { "KPDCTerminate", reinterpret_cast<void*>(&RecTerminate) },
        { "KPDCFreeRef", reinterpret_cast<void*>(&RecFreeRef) },
        { "KPDCIteratorFind", reinterpret_cast<void*>(&RecIteratorFind) },
        { "KPDCSetAttributeValue", reinterpret_cast<void*>(&RecSetAttributeValue) },
        { "KPDCDeleteDirItem", reinterpret_cast<void*>(&RecDeleteDirItem) },
        { "KPDCRead", reinterpret_cast<void*>(&RecRead) },
        { "KPDCSendCommand", reinterpret_cast<void*>(&RecSendCommand) },
    };
    auto it = recorded.find(name);
    return it != recorded.end() ? it->second : KodakCameraLibrarySymbolOfFamily(kKodakPro4SLRFamily, name);
}

// Polls every 5 milliseconds on the calling thread. The condition is tested before the deadline,
// so one that already holds succeeds even with a limit of zero. The steady clock keeps the wait
// independent of the wall clock that a test may replace.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The camera libraries as built, the 4-series one recorded; a sitting folder,
// a body folder and a recorder of messages.
struct KodakBodyTest : ::testing::Test {
    void SetUp() override
    {
        for (auto& [name, symbols] : KodakCodeFragments())
            RegisterCodeFragment(name, kPowerPCCFragArch, symbols);
        // This has to follow the loop: registered earlier, the recorder could be replaced by the
        // plain library of the same name.
        RegisterCodeFragment(kKodakPro4SLRLibraryName, kPowerPCCFragArch, RecordedSymbol);
        {
            std::lock_guard lock(gLogMutex);
            gLog.clear();
        }
        // This state and the flag below are shared by the whole process, so an announcement left
        // over from an earlier test would otherwise be taken for a new picture.
        TBaseKodakProCameraHandler::resetKPDCCheckFolderContent();
        gFolderContentChanged = false;
        sitting = vorltest::TestRoot() + "/sitting";
        body = vorltest::TestRoot() + "/body";
        for (const std::string& path : { sitting, body }) {
            // Both folders start empty, since tests compare their complete contents and count the
            // pictures on the body.
            fs::remove_all(path);
            fs::create_directories(path);
        }
    }
    void TearDown() override
    {
        // The handler goes first, while the recorder and the simulated device are still in place,
        // so the references it frees pass through RecFreeRef before the map is checked at the end.
        handler.reset();
        SetCameraDeviceForTesting(nullptr);
        // Puts the unrecorded libraries back for tests outside this fixture.
        for (auto& [name, symbols] : KodakCodeFragments())
            RegisterCodeFragment(name, kPowerPCCFragArch, symbols);
        EXPECT_TRUE(gProperty.empty()) << "property references left unfreed";
    }

    // A simulated Kodak body of `family` over the body folder.
    std::shared_ptr<SimulatedCameraDevice> SimulatedBody(int family = kKodakPro4SLRFamily)
    {
        // The temporary stream is closed at the end of this statement, so the description is
        // completely on disk before the device is made over the folder.
        std::ofstream(body + "/camera.json") << R"({ "vendor": "Kodak", "model": "DCS Pro SLR/n", "family": )"
                                             << family << " }";
        auto device = std::make_shared<SimulatedCameraDevice>(body);
        // Without a delay the picture arrives at once and the waits in the tests stay short.
        device->SetShutterDelayTicks(0);
        SetCameraDeviceForTesting(device);
        return device;
    }
    // The Kodak test picture as a source of the body (its path).
    std::string TestPicture(const std::string& name, int width = 160, int height = 200)
    {
        // The picture is moved, not copied, into the body folder, and the path returned is what
        // tests later compare byte for byte with the copy in the sitting.
        const std::string made = kodaktest::WriteKodakDNG(name, width, height);
        const std::string path = body + "/" + name + ".dcr";
        fs::rename(made, path);
        return path;
    }
    FSSpec Destination(const std::string& name)
    {
        SInt16 vRefNum = 0;
        SInt32 dirID = 0;
        EXPECT_EQ(DirIDOfPath(sitting, &vRefNum, &dirID), noErr);
        Str255 macName {};
        // A Str255 keeps its length in the first byte: "DCS0001.DCR" stores 11 and then the
        // characters, with no terminator. Names must therefore stay within 255 bytes.
        macName[0] = static_cast<unsigned char>(name.size());
        std::memcpy(macName + 1, name.data(), name.size());
        FSSpec fileSpec {};
        FSMakeFSSpec(vRefNum, dirID, macName, &fileSpec);
        return fileSpec;
    }
    // Returns the lines that begin with the prefix, in call order; the empty default matches every
    // line.
    std::vector<std::string> Log(const std::string& prefix = "") const
    {
        std::lock_guard lock(gLogMutex);
        std::vector<std::string> out;
        for (const std::string& line : gLog)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    // Fires the shutter through the handler and waits for the body's
    // announcement of the picture.
    void TakePicture()
    {
        // Clearing the flag before the shutter means that only an announcement made after this
        // point can end the wait.
        gFolderContentChanged = false;
        ASSERT_EQ(handler->GrabMode(), noErr);
        ASSERT_TRUE(WaitFor([] { return gFolderContentChanged.load(); })) << "no picture announced";
        // Both the handler's folder check and the flag are reset, so a test can afterwards tell
        // whether a further picture was announced.
        TBaseKodakProCameraHandler::resetKPDCCheckFolderContent();
        gFolderContentChanged = false;
    }

    // Declared before the handler, so it is destroyed after it and can still take a message from
    // the handler's clean-up.
    vorltest::RecordingAlertPresenter presenter;
    std::unique_ptr<TKodakPro4SLRCameraHandler> handler { std::make_unique<TKodakPro4SLRCameraHandler>() };
    std::string sitting;
    std::string body;
};

// ---- Finding the body -----------------------------------------------------------------------

TEST_F(KodakBodyTest, EachLibraryFindsTheBodiesOfItsFamily)
{
    // In each row 0 means that the handler finds the body and -1 that it does not, so exactly one
    // handler per family may succeed.
    const struct {
        int family;
        short pro3, back, pro4;
    } cases[] = {
        { kKodakPro4SLRFamily, -1, -1, 0 },
        { kKodakProBackFamily, -1, 0, -1 },
        { kKodakPro3SLRFamily, 0, -1, -1 },
    };
    for (const auto& c : cases) {
        // Each round rewrites the description and installs a new device. The three handlers are
        // fresh as well, so no library loaded in one round carries over to the next.
        SimulatedBody(c.family);
        TKodakPro3SLRCameraHandler pro3;
        TKodakProBackCameraHandler back;
        TKodakPro4SLRCameraHandler pro4;
        EXPECT_EQ(pro3.FindCamera(), c.pro3) << c.family;
        EXPECT_EQ(back.FindCamera(), c.back) << c.family;
        EXPECT_EQ(pro4.FindCamera(), c.pro4) << c.family;
        // A library without a body is unloaded again.
        EXPECT_EQ(pro3.IsLibraryReady(), c.pro3 == 0) << c.family;
        EXPECT_EQ(back.IsLibraryReady(), c.back == 0) << c.family;
        EXPECT_EQ(pro4.IsLibraryReady(), c.pro4 == 0) << c.family;
    }
    EXPECT_TRUE(presenter.Messages().empty());
}

// A picture left in the body's memory (a copy that failed, a picture taken
// before the sitting) is kept: the next poll copies it into the sitting, and
// it leaves the memory only then.
TEST_F(KodakBodyTest, FindingTheSimulatedBodyKeepsItsPicturesForThePoll)
{
    auto device = SimulatedBody();
    const std::string source = TestPicture("a");
    {
        // A picture already in the body's memory.
        int error = 0;
        auto session = device->OpenSession(device->Cameras(kKodakVendorID).at(0), {}, error);
        ASSERT_TRUE(session);
        device->PressShutter();
        // The picture must be listed before the block ends and closes this session; otherwise the
        // handler could look at the memory before the picture is there.
        ASSERT_TRUE(WaitFor([&] {
            std::vector<CameraDeviceFile> files;
            return session->ListFiles(files) == kCameraOK && files.size() == 1;
        }));
    }
    ASSERT_EQ(handler->Initialize(false), noErr);
    ASSERT_EQ(handler->FindCamera(), 0);
    EXPECT_TRUE(handler->HasCamera());
    // The complete log is compared, so order counts as well: the library is initialised in mode 0
    // and terminated before it is initialised in mode 1, and the three properties follow.
    EXPECT_EQ(Log(), (std::vector<std::string> { "initialize 0", "terminate", "initialize 1", "saveEnable 0",
                         "memoryFullDelete 1", "maxMemoryImages 20" }));
    EXPECT_EQ(handler->CheckFor760MemoryBuffer(), 1);
    EXPECT_TRUE(gFolderContentChanged.load()); // the next poll takes it
    EXPECT_TRUE(presenter.Messages().empty());
    FSSpec destination = Destination("DCS0001.DCR");
    ASSERT_TRUE(handler->CopyImageToFolder(&destination));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/DCS0001.DCR"), vorltest::ReadFileBytes(source));
    // The copy above must have taken the picture off the body, so the count falls from 1 to 0.
    EXPECT_EQ(handler->CheckFor760MemoryBuffer(), 0);
    gFolderContentChanged = false;

    // Without a body the library is unloaded again.
    const int before = OpenCodeFragmentConnectionCount();
    // No such folder exists, so this device has no body to offer.
    SetCameraDeviceForTesting(std::make_shared<SimulatedCameraDevice>(body + "/gone"));
    TKodakPro4SLRCameraHandler other;
    EXPECT_EQ(other.FindCamera(), -1);
    EXPECT_FALSE(other.IsLibraryReady());
    // An unchanged number of open connections shows that the failed search closed what it had
    // loaded.
    EXPECT_EQ(OpenCodeFragmentConnectionCount(), before);
}

// ---- Pictures -------------------------------------------------------------------------------

TEST_F(KodakBodyTest, APictureTakenIsAnnouncedCountedDevelopedAndCopiedOut)
{
    auto device = SimulatedBody();
    const std::string source = TestPicture("a");
    // With a.dcr and b.jpg in the folder, the first shutter press gives the raw picture and the
    // second the JPEG, which becomes IMG_0002.jpg.
    std::ofstream(body + "/b.jpg") << "a JPEG the body also holds";
    ASSERT_EQ(handler->FindCamera(), 0);

    // The shutter: the raw picture is announced (9 then 4, from the device
    // thread); the JPEG taken next is neither announced nor counted.
    TakePicture();
    EXPECT_EQ(Log("command"), (std::vector<std::string> { "command 8" }));
    ASSERT_EQ(handler->GrabMode(), noErr);
    int error = 0;
    auto session = device->OpenSession(device->Cameras(kKodakVendorID).at(0), {}, error);
    ASSERT_TRUE(session);
    // The JPEG is not announced, so there is no flag to wait for; the test's own session is polled
    // until both files are listed. Only then does it mean something that the flag is still false.
    ASSERT_TRUE(WaitFor([&] {
        std::vector<CameraDeviceFile> files;
        return session->ListFiles(files) == kCameraOK && files.size() == 2;
    }));
    EXPECT_FALSE(gFolderContentChanged.load());
    EXPECT_EQ(handler->CheckFor760MemoryBuffer(), 1);

    // The preview develops the picture in the body's memory.
    GWorldPtr preview = handler->GetImageFromCameraBody(2);
    ASSERT_NE(preview, nullptr);
    // The caller owns the returned GWorld and has to dispose of it.
    DisposeGWorld(preview);

    tKodak760Settings* settings = getMyKodak760Settings();
    // The settings are shared by the whole process. The saved copy is put back before the result
    // is asserted, so a failed copy cannot leave 40 and 20 behind for other tests.
    const tKodak760Settings saved = *settings;
    settings->sharpness = 40;
    settings->noiseRadius = 20;
    FSSpec destination = Destination("DCS0001.DCR");
    const bool copied = handler->CopyImageToFolder(&destination);
    *settings = saved;
    ASSERT_TRUE(copied);

    EXPECT_EQ(filetest::ItemsWithoutSidecars(sitting), (std::vector<std::string> { "DCS0001.DCR" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/DCS0001.DCR"), vorltest::ReadFileBytes(source));
    FInfo info {};
    ASSERT_EQ(FSpGetFInfo(&destination, &info), noErr);
    EXPECT_EQ(info.fdType, MakeOSType("RAW "));
    EXPECT_EQ(info.fdCreator, MakeOSType("EKwb"));
    // A second handler opens the copied file after the shared settings were restored, so the 40
    // and 20 it reports have to come from what was stored with the copy.
    TKodakPro4SLRCameraHandler reader;
    ASSERT_EQ(reader.OpenFileAndDoAllocation(&destination), noErr);
    EXPECT_EQ(reader.GetSharpness(), 40);
    EXPECT_EQ(reader.GetNoiseRadius(), 20);
    reader.Cleanup();

    // The raw picture has left the body's memory; the JPEG has not.
    EXPECT_EQ(handler->CheckFor760MemoryBuffer(), 0);
    std::vector<CameraDeviceFile> files;
    ASSERT_EQ(session->ListFiles(files), kCameraOK);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "IMG_0002.jpg");
    EXPECT_TRUE(presenter.Messages().empty());
}

TEST_F(KodakBodyTest, AReadFailingPartWayLeavesNoFileAndThePictureOnTheBody)
{
    auto device = SimulatedBody();
    // The picture has to be larger than 600000 bytes so that the failure set below falls inside
    // it, and smaller than 1048576 bytes so that two blocks cover it.
    const std::string source = TestPicture("large", 600, 600);
    ASSERT_GT(fs::file_size(source), 600000u);
    ASSERT_EQ(handler->FindCamera(), 0);
    TakePicture();

    // The first block covers bytes 0 to 524287 and succeeds. The second starts at 524288 and runs
    // into byte 600000, so the copy breaks off after data has already arrived.
    device->FailReadAtByte(600000);
    FSSpec destination = Destination("DCS0001.DCR");
    EXPECT_FALSE(handler->CopyImageToFolder(&destination));
    EXPECT_TRUE(filetest::ItemsWithoutSidecars(sitting).empty());
    EXPECT_EQ(handler->CheckFor760MemoryBuffer(), 1);
    // A whole block of half a megabyte, then the rest, which fails.
    const std::uintmax_t size = fs::file_size(source);
    ASSERT_LT(size, 2u * 524288u);
    // The log has to be read here, because the second attempt below adds its own reads to it.
    EXPECT_EQ(Log("read"), (std::vector<std::string> { "read 524288", "read " + std::to_string(size - 524288) }));

    // Once the body reads again, the same picture is copied.
    device->FailReadAtByte(std::nullopt);
    EXPECT_TRUE(handler->CopyImageToFolder(&destination));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/DCS0001.DCR"), vorltest::ReadFileBytes(source));
    EXPECT_EQ(handler->CheckFor760MemoryBuffer(), 0);
}

// ---- Clock ----------------------------------------------------------------------------------

TEST_F(KodakBodyTest, TheBodysClockIsSetToThisComputersTime)
{
    auto device = SimulatedBody();
    const std::time_t now = 1700000000;
    // The clock is fixed before FindCamera, so whatever reads the time from here on gets the same
    // second.
    SetWallClock([] { return now; });
    ASSERT_EQ(handler->FindCamera(), 0);
    const OSErr err = handler->SetCameraTimeToThisMacTime();
    // The real clock returns before anything is checked, so a failing expectation cannot leave
    // later tests with a frozen time.
    SetWallClock(nullptr);
    EXPECT_EQ(err, noErr);
    EXPECT_EQ(presenter.Messages(), (std::vector<std::string> { "Camera's Date/Time Has Been Updated." }));

    int error = 0;
    auto session = device->OpenSession(device->Cameras(kKodakVendorID).at(0), {}, error);
    ASSERT_TRUE(session);
    CameraDeviceSetting datetime;
    // The value is read back through a separate session on the device, not through the handler,
    // and is the decimal text of the seconds, "1700000000".
    ASSERT_EQ(session->GetSetting("datetime", datetime), kCameraOK);
    EXPECT_EQ(datetime.current, std::to_string(now));
}

} // namespace
