// The Kodak input handler over simulated bodies: the family search in the
// configured order, the idle poll, taking a picture into the sitting, the
// shutter on the space bar, the stored defaults written into raw files and
// the clock window.

#include "KodakTestPicture.h"

#include "app/ViewClassRegistration.h"
#include "capture/kodak/KodakCameraEvents.h"
#include "capture/kodak/KodakUtilWindow.h"
#include "capture/kodak/TBaseKodakProCameraHandler.h"
#include "capture/kodak/TKodakCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileTestSupport.h"
#include "printers/PrintStatistics.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/ImageListTestSupport.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/kodak/Kodak760Settings.h"

#include "base/MacDates.h"
#include "devices/SimulatedCamera.h"
#include "devices/kodak/KodakLibraries.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"
#include "imaging/WorkerPool.h"
#include "system/CodeFragments.h"
#include "system/SysBeep.h"

#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- The three camera libraries, recorded ---------------------------------------------------

const char* const kLibraryNames[] = { kKodakPro3SLRLibraryName, kKodakProBackLibraryName, kKodakPro4SLRLibraryName };
// The index into these three arrays is shared: it is also the template argument N below, the index
// into gInitializeAnswer and the argument of SubHandler(n). Reordering one array means reordering
// them all.
const char* const kShortNames[] = { "3-series", "back", "4-series" };
const int kFamilies[] = { kKodakPro3SLRFamily, kKodakProBackFamily, kKodakPro4SLRFamily };

std::mutex gLogMutex;
std::vector<std::string> gLog;     // guarded by gLogMutex
// Indexed like kShortNames. The array outlives a single test, so SetUp zeroes it again.
KPDCError gInitializeAnswer[3] {}; // non-zero: the library's answer to a camera-mode start
bool gStatusWindowShown = true;    // the status window was up at every search

// The recorded library functions report through here and the tests read the lines back with Log().
void Note(const std::string& line)
{
    std::lock_guard lock(gLogMutex);
    gLog.push_back(line);
}

// Gives a copy of the lines that begin with `prefix`, in the order they were noted. rfind with
// position 0 only tries the start of the line, so "set" picks "set 1810" but not "search back".
// Nothing is removed: a second call sees the same lines again until a test or SetUp clears the
// log.
std::vector<std::string> Log(const std::string& prefix)
{
    std::lock_guard lock(gLogMutex);
    std::vector<std::string> out;
    for (const std::string& line : gLog)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// Takes the place of a library's start function. Library entry points are plain function pointers
// without room for a context argument, so the family has to be a template argument. Starts in a
// mode other than 1 pass through unrecorded.
template <int N>
KPDCError RecInitialize(SInt32 mode, KPDCRef* library)
{
    if (mode == 1) {
        Note(std::string("search ") + kShortNames[N]);
        // Once false this stays false until SetUp, so one check after several searches covers them
        // all.
        gStatusWindowShown = gStatusWindowShown && FindWindowWithIdentifier(MakeOSType("nsch")) != nullptr;
        // A prepared answer returns before the simulated library runs, so `*library` is left
        // untouched.
        if (gInitializeAnswer[N])
            return gInitializeAnswer[N];
    }
    // The real function is looked up by family, not through RecordedSymbol, which would hand back
    // this very function and recurse without end.
    return reinterpret_cast<KPDCInitializeProc>(KodakCameraLibrarySymbolOfFamily(kFamilies[N], "KPDCInitialize"))(
        mode, library);
}

template <int N>
KPDCError RecSendCommand(KPDCRef camera, SInt32 command)
{
    // Noted before the call is passed on, so a command the library refuses is still in the log.
    Note(std::string("command ") + std::to_string(command));
    return reinterpret_cast<KPDCSendCommandProc>(KodakCameraLibrarySymbolOfFamily(kFamilies[N], "KPDCSendCommand"))(
        camera, command);
}

template <int N>
KPDCError RecSetAttributeValue(KPDCRef ref, UInt16 attribute, SInt32 type, UInt32 count, const void* value)
{
    // Only the attribute number is noted. The tests check the order of the attributes here and
    // read the values back from the file.
    Note("set " + std::to_string(attribute));
    return reinterpret_cast<KPDCSetAttributeValueProc>(
        KodakCameraLibrarySymbolOfFamily(kFamilies[N], "KPDCSetAttributeValue"))(ref, attribute, type, count, value);
}

// The symbol lookup registered for library N. Three names lead to the recording functions; any
// other name gets the simulated library's own symbol, so the handler works against a complete
// library.
template <int N>
void* RecordedSymbol(const std::string& name)
{
    if (name == "KPDCInitialize")
        return reinterpret_cast<void*>(&RecInitialize<N>);
    if (name == "KPDCSendCommand")
        return reinterpret_cast<void*>(&RecSendCommand<N>);
    if (name == "KPDCSetAttributeValue")
        return reinterpret_cast<void*>(&RecSetAttributeValue<N>);
    return KodakCameraLibrarySymbolOfFamily(kFamilies[N], name);
}

// One row for each statistics count, as { quantity, kind, printer, canvas }. A picture saved from
// the camera gives { 1, 8, 0, 0 }; a declined picture or a failed copy gives no row.
std::vector<std::vector<short>> gCounted;
short RecordCount(short quantity, short kind, short printer, short canvas)
{
    gCounted.push_back({ quantity, kind, printer, canvas });
    return 0;
}
short IgnoreLog(short, short, short, short, short)
{
    return 0;
}

// Polls `done` about every 5 ms on the calling thread. The condition is tried before the deadline,
// so one that already holds succeeds even with a limit of zero, and one that comes true during the
// last sleep still counts. The steady clock keeps a change of the system time from altering the
// limit.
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

// The handler with the idle frequency it saw while copying and a copy that
// can be made to fail.
class ObservedKodakHandler : public TKodakCameraHandler {
public:
    // The frequency is read before the real copy starts, so it shows what the poll had set by
    // then. One entry is added per copy, which lets a test count the copies too.
    bool CopyImageToFolder(FSSpec* destination, bool replace) override
    {
        idleWhileCopying.push_back(getApplicationIdleFreq());
        return TKodakCameraHandler::CopyImageToFolder(destination, replace);
    }
    std::vector<long> idleWhileCopying;
};

// Gives each test a fresh handler with a sitting folder and an empty body folder. Libraries,
// preferences, current handlers and statistics writers are global to the process, so SetUp puts
// them in a known state and TearDown puts them back. No body is connected until a test calls
// SimulatedBody, and the handler knows of none until FindCamera has run.
struct KodakCapture : ::testing::Test {
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        vorltest::UseTestResources();
        // The recording lookups replace the registered libraries under the same names. TearDown
        // registers the plain ones again.
        RegisterCodeFragment(kLibraryNames[0], kPowerPCCFragArch, &RecordedSymbol<0>);
        RegisterCodeFragment(kLibraryNames[1], kPowerPCCFragArch, &RecordedSymbol<1>);
        RegisterCodeFragment(kLibraryNames[2], kPowerPCCFragArch, &RecordedSymbol<2>);
        {
            std::lock_guard lock(gLogMutex);
            gLog.clear();
        }
        for (KPDCError& answer : gInitializeAnswer)
            answer = 0;
        gStatusWindowShown = true;
        gCounted.clear();
        setPrintStatisticsWriters(&RecordCount, &IgnoreLog);
        // The folder check keeps its state in the class, not in a handler, so a new handler alone
        // would still see what an earlier test left there.
        TBaseKodakProCameraHandler::resetKPDCCheckFolderContent();
        gFolderContentChanged = false;
        ResetSysBeepCount();

        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        // The kind decides which poll Check4NewFiles runs: the camera here, the watched folder for
        // kInputKindFile.
        getMyInputPrefs()->kind = kInputKindCamera;
        getMyInputPrefs()->input = kKodakInputType;
        getBaseNamePrefPtr()->type = 0;

        body = filetest::Scratch("Body");
        sitting = filetest::Scratch("Sitting");
        handler = std::make_unique<ObservedKodakHandler>();
        handler->SetStartSittingFSSpec(filetest::FolderSpec(sitting));
        // The space bar releases the shutter only while this is set.
        handler->SetStartSitting(true);
        setCurrentInputHandler(handler.get());
        setCurrentCameraHandler(handler.get());
        handler->GetFileList()->AddDependent(&changes);
    }
    void TearDown() override
    {
        // A test that an ASSERT ends early can leave a responder behind that refers to its local
        // variables.
        SetModalResponder(nullptr);
        // The recorder is detached before the list is cleared, so it is not told of the clearing.
        // The current handler pointers are emptied before the handler is destroyed, because they
        // do not own it and would be left dangling.
        handler->GetFileList()->RemoveDependent(&changes);
        handler->ClearFileList();
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        handler.reset();
        SetCameraDeviceForTesting(nullptr);
        setPrintStatisticsWriters(nullptr, nullptr);
        // Also brings back libraries that a test unregistered altogether.
        for (auto& [name, symbols] : KodakCodeFragments())
            RegisterCodeFragment(name, kPowerPCCFragArch, symbols);
        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    }

    // A simulated body of `family` holding the Kodak test picture as the
    // next picture it takes (its path).
    std::string SimulatedBody(int family, int width = 160, int height = 200)
    {
        // The temporary stream is closed at the end of this statement, so camera.json is complete
        // before the device is made from the folder. The family number written here decides which
        // of the three searches finds the body.
        std::ofstream(body + "/camera.json") << R"({ "vendor": "Kodak", "model": "DCS Pro SLR/n", "family": )"
                                             << family << " }";
        device = std::make_shared<SimulatedCameraDevice>(body);
        device->SetShutterDelayTicks(0);
        SetCameraDeviceForTesting(device);
        const std::string made = kodaktest::WriteKodakDNG("picture", width, height);
        // The name on the body differs from the DCS_ names in the sitting, so a saved file shows
        // that the handler did the naming. A second call in the same test replaces the picture and
        // the device, after which FindCamera has to run again.
        const std::string path = body + "/IMG_0001.dcr";
        fs::rename(made, path);
        return path;
    }
    // Fires the shutter through the handler and waits until the body
    // announced the picture.
    void Shoot()
    {
        // Cleared before the shutter, since the announcement may arrive at any moment after it,
        // and so that an older announcement is not taken for this one. An ASSERT that fails in
        // here leaves only this helper; the calling test goes on.
        gFolderContentChanged = false;
        ASSERT_EQ(handler->GrabImage(), noErr);
        ASSERT_TRUE(WaitFor([] { return gFolderContentChanged.load(); })) << "no picture announced";
    }
    // The file names in list order. The list counts from 1, hence the loop up to and including
    // GetSize().
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> listed;
        TImageFileList* list = handler->GetFileList();
        for (long i = 1; i <= list->GetSize(); ++i)
            listed.push_back(filetest::Name(list->GetImage(i)->GetFile()->GetFileSpec().name));
        return listed;
    }
    FSSpec SittingFile(const std::string& name) const
    {
        FSSpec fileSpec {};
        // A failure is reported as a test failure, but the caller still gets the record and
        // carries on.
        EXPECT_EQ(PathToFSSpec(sitting + "/" + name, &fileSpec), noErr);
        return fileSpec;
    }

    vorltest::RecordingAlertPresenter alerts;
    imagelisttest::RecordingDependent changes;
    std::string body;
    std::string sitting;
    std::shared_ptr<SimulatedCameraDevice> device;
    std::unique_ptr<ObservedKodakHandler> handler;
};

// ---- The search -------------------------------------------------------------------------------

TEST_F(KodakCapture, TheFamiliesAreSearchedInTheConfiguredOrderUnderTheStatusWindow)
{
    // The order value names the family tried first: 4 gives the 4-series, the back and then the
    // 3-series, while 5 gives the 3-series, the back and the 4-series. Order 0 searches like 4.
    // The search stops at the first body, so with order 4 and a back connected the 3-series
    // library is not started at all.
    const struct {
        SInt16 order;
        int family; // the body connected
        std::vector<std::string> searched;
        int found; // the sub-handler with the body
    } cases[] = {
        { 4, kKodakProBackFamily, { "search 4-series", "search back" }, 1 },
        { 0, kKodakPro3SLRFamily, { "search 4-series", "search back", "search 3-series" }, 0 },
        { 5, kKodakProBackFamily, { "search 3-series", "search back" }, 1 },
        { 5, kKodakPro4SLRFamily, { "search 3-series", "search back", "search 4-series" }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << " family " << c.family);
        {
            std::lock_guard lock(gLogMutex);
            gLog.clear();
        }
        SimulatedBody(c.family);
        getMyInputPrefs()->cameraSearchOrder = c.order;
        // A handler of its own for each case, so that a camera found in the previous round cannot
        // count as found in this one.
        ObservedKodakHandler kodak;
        EXPECT_EQ(kodak.FindCamera(), 0);
        EXPECT_EQ(Log("search"), c.searched);
        // Exactly one sub-handler may hold the camera; the other two are checked to be without
        // one.
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(kodak.SubHandler(n)->HasCamera(), n == c.found) << n;
        EXPECT_TRUE(kodak.HasAnyCamera());
    }
    EXPECT_TRUE(gStatusWindowShown);
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("nsch")), nullptr);
    EXPECT_TRUE(alerts.Messages().empty());

    // The order itself: entries 1-4, the rest empty.
    getMyInputPrefs()->cameraSearchOrder = 5;
    // Fills the handler's search table from the preference. Slot 0 is not an entry, so the four
    // entries sit at 1 to 4, and 5 among them starts no library: { 5, 1, 2, 4 } produced three
    // searches above.
    EXPECT_EQ(handler->GetFindCameraSortOrder(), 0);
    const SInt16* order = handler->GetSearchOrder();
    EXPECT_EQ(std::vector<SInt16>(order + 1, order + 5), (std::vector<SInt16> { 5, 1, 2, 4 }));
    getMyInputPrefs()->cameraSearchOrder = 4;
    handler->GetFindCameraSortOrder();
    // The pointer taken before the second call is used again: the table is refilled in place. Slot
    // 0 and the slots after the fourth entry have to be 0.
    EXPECT_EQ(std::vector<SInt16>(order, order + 20),
        (std::vector<SInt16> { 0, 4, 2, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    // These two families have no library to search, so the answer is the same as for a search that
    // finds nothing.
    EXPECT_EQ(handler->FindSpecificCamera(kKodakFamilyOther), -2);
    EXPECT_EQ(handler->FindSpecificCamera(kKodakFamilyNone), -2);
}

TEST_F(KodakCapture, WithoutLibrariesOrABodyTheSearchEndsWithMinusTwo)
{
    // No library at all: every family answers the load error (each library
    // says so itself).
    for (const char* name : kLibraryNames)
        UnregisterCodeFragment(name, kPowerPCCFragArch);
    EXPECT_EQ(handler->FindCamera(), -2);
    EXPECT_FALSE(handler->HasAnyCamera());
    // One message from each of the three libraries. They stay in the recorder, so the check
    // further down skips the first three.
    ASSERT_EQ(alerts.Messages().size(), 3u);
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("nsch")), nullptr);

    // A library that answers 104 has the operator told once.
    RegisterCodeFragment(kLibraryNames[0], kPowerPCCFragArch, &RecordedSymbol<0>);
    RegisterCodeFragment(kLibraryNames[1], kPowerPCCFragArch, &RecordedSymbol<1>);
    RegisterCodeFragment(kLibraryNames[2], kPowerPCCFragArch, &RecordedSymbol<2>);
    // The folder does not exist, so the device offers no camera and the two libraries that do
    // start find nothing.
    SetCameraDeviceForTesting(std::make_shared<SimulatedCameraDevice>(body + "/none"));
    gInitializeAnswer[1] = kKodakLibrariesMissing;
    EXPECT_EQ(handler->FindCamera(), -2);
    // The log holds the second search only, because during the first no library was registered
    // that could note anything. The error from the back does not end the search: the 3-series is
    // still tried after it.
    EXPECT_EQ(Log("search"), (std::vector<std::string> { "search 4-series", "search back", "search 3-series" }));
    const std::vector<std::string> messages = alerts.Messages();
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 3, messages.end()),
        (std::vector<std::string> { "The required libraries or system extensions are not installed on the system\u2026" }));
}

// ---- Polling and saving ---------------------------------------------------------------------------

TEST_F(KodakCapture, AnAnnouncedPictureIsSavedByTheNextPollIntoTheSitting)
{
    const std::string picture = SimulatedBody(kKodakPro4SLRFamily);
    // No body yet: nothing to poll.
    EXPECT_FALSE(handler->Check4NewFiles());
    // The extension follows the body: TIFF until one is found, then the raw extension of the
    // camera.
    EXPECT_EQ(handler->GetExtension(), TemplatePascalStr<32>(".TIF"));

    ASSERT_EQ(handler->FindCamera(), 0);
    EXPECT_EQ(handler->GetExtension(), TemplatePascalStr<32>(".DCR"));
    Shoot();
    // A value the poll has to replace: with the largest 32-bit signed number while copying, which
    // keeps idle work from cutting in, and with the handler's own frequency afterwards.
    setApplicationIdleFreq(5);
    tKodak760Settings* settings = getMyKodak760Settings();
    // The settings are one shared object. The copy puts them back right after the poll, so the 40
    // read further down can only have come from what was saved with the picture.
    const tKodak760Settings kept = *settings;
    settings->sharpness = 40;
    EXPECT_TRUE(handler->Check4NewFiles());
    *settings = kept;

    EXPECT_EQ(filetest::ItemsWithoutSidecars(sitting), (std::vector<std::string> { "DCS_0001.DCR" }));
    // Equal to the byte: taking the picture in and storing the defaults must not alter the raw
    // file itself.
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/DCS_0001.DCR"), vorltest::ReadFileBytes(picture));
    EXPECT_EQ(Listed(), (std::vector<std::string> { "DCS_0001.DCR" }));
    EXPECT_EQ(handler->idleWhileCopying, (std::vector<long> { 0x7FFFFFFF }));
    EXPECT_EQ(getApplicationIdleFreq(), handler->GetIdleFreq());
    EXPECT_FALSE(gFolderContentChanged.load());
    EXPECT_EQ(changes.Count(1323), 1);
    // 1342 is sent once for the new picture and carries its list entry. ASSERT is used because the
    // loop below would check nothing if the message had not come.
    ASSERT_EQ(changes.Count(1342), 1);
    for (const auto& call : changes.calls) {
        if (call.first == 1342) {
            EXPECT_EQ(call.second, handler->GetFileList()->At(1));
        }
    }
    EXPECT_EQ(SysBeepCount(), 2);
    EXPECT_EQ(gCounted, (std::vector<std::vector<short>> { { 1, 8, 0, 0 } }));
    // The picture has left the body.
    EXPECT_EQ(handler->SubHandler(2)->CheckFor760MemoryBuffer(), 0);
    // The stored defaults went with it (the library keeps them beside the file).
    TKodakPro4SLRCameraHandler reader;
    FSSpec saved = SittingFile("DCS_0001.DCR");
    ASSERT_EQ(reader.OpenFileAndDoAllocation(&saved), noErr);
    EXPECT_EQ(reader.GetSharpness(), 40);
    reader.Cleanup();

    // A picture waiting in memory without an announcement: the poll notes
    // it, the next one saves it.
    Shoot();
    // With the class state reset and the flag lowered, the announcement is lost and only the
    // picture in the body's memory is left to find. Check4NewFilesOnly raises the flag without
    // saving; Check4NewFiles then does the saving.
    TBaseKodakProCameraHandler::resetKPDCCheckFolderContent();
    gFolderContentChanged = false;
    EXPECT_TRUE(handler->Check4NewFilesOnly());
    EXPECT_TRUE(gFolderContentChanged.load());
    EXPECT_TRUE(handler->Check4NewFiles());
    EXPECT_EQ(Listed(), (std::vector<std::string> { "DCS_0001.DCR", "DCS_0002.DCR" }));
    EXPECT_TRUE(alerts.Messages().empty());
}

TEST_F(KodakCapture, TheFilePollRunsForKindFile)
{
    getMyInputPrefs()->kind = kInputKindFile;
    // Without a body the camera poll would answer false; the folder poll answers true.
    EXPECT_TRUE(handler->Check4NewFiles());
    EXPECT_FALSE(handler->Check4NewFilesOnly());
}

TEST_F(KodakCapture, ADeclinedPictureIsDroppedAndAFailedCopyIsFoundAgain)
{
    // 600 by 600 has about eleven times the pixels of the default size, so the file reaches past
    // byte 600000, where the read failure is planted below.
    SimulatedBody(kKodakPro4SLRFamily, 600, 600);
    ASSERT_EQ(handler->FindCamera(), 0);

    // The operator declines in the capture confirmation.
    getMyInputPrefs()->promptToSave = 1;
    Shoot();
    {
        vorltest::ModalResponderScope decline(MakeOSType("canc"));
        // The poll answers true for a declined picture as well: true means it had something to
        // deal with, not that a file was saved.
        EXPECT_TRUE(handler->Check4NewFiles());
        EXPECT_EQ(decline.Posed().size(), 1u);
    }
    EXPECT_TRUE(filetest::ItemsWithoutSidecars(sitting).empty());
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(handler->SubHandler(2)->CheckFor760MemoryBuffer(), 0);
    EXPECT_TRUE(gCounted.empty());
    // Switched off again, or the next poll would ask once more.
    getMyInputPrefs()->promptToSave = 0;

    // The copy fails part-way: nothing is listed, 1330 is told, and the
    // picture stays on the body for the next poll.
    Shoot();
    device->FailReadAtByte(600000);
    // Emptied so that the codes checked below belong to the failed poll alone.
    changes.calls.clear();
    EXPECT_TRUE(handler->Check4NewFiles());
    EXPECT_TRUE(filetest::ItemsWithoutSidecars(sitting).empty());
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(changes.Codes(), (std::vector<long> { 1323, 1330 }));
    EXPECT_TRUE(gCounted.empty());
    // The picture may leave the body only after a complete copy; otherwise a failed transfer would
    // lose it.
    EXPECT_EQ(handler->SubHandler(2)->CheckFor760MemoryBuffer(), 1);

    device->FailReadAtByte(std::nullopt);
    // Two polls are needed because the failed one used up the announcement. The first sees the
    // picture waiting and raises the flag, the second copies it. It becomes DCS_0001, so neither
    // the declined picture nor the failed copy used up a number.
    EXPECT_TRUE(handler->Check4NewFiles()); // finds it in memory
    EXPECT_TRUE(handler->Check4NewFiles()); // saves it
    EXPECT_EQ(Listed(), (std::vector<std::string> { "DCS_0001.DCR" }));
    EXPECT_EQ(gCounted.size(), 1u);
}

TEST_F(KodakCapture, FillingGapsNamesEveryPictureFromNumberOneMadeUnique)
{
    SimulatedBody(kKodakPro4SLRFamily);
    ASSERT_EQ(handler->FindCamera(), 0);
    // Two pictures listed; the first number is free.
    for (const char* name : { "DCS_0002.DCR", "DCS_0003.DCR" }) {
        // Three bytes no picture could consist of, so an overwritten file is recognised by its
        // content at the end.
        vorltest::WriteFileBytes(sitting + "/" + name, { 1, 2, 3 });
        handler->AddFileToList(SittingFile(name));
    }
    ASSERT_EQ(Listed().size(), 2u);
    // Numbering now starts from 1 instead of after the last listed picture, which would have given
    // 4.
    getMyStartSittingPrefs()->fillInGaps4Numbering = 1;

    Shoot();
    handler->Check4NewFiles();
    EXPECT_TRUE(fs::exists(sitting + "/DCS_0001.DCR")); // the gap, not after the last
    EXPECT_FALSE(fs::exists(sitting + "/DCS_0004.DCR"));

    // Number 1 again: taken, so a free name; no picture is replaced.
    Shoot();
    handler->Check4NewFiles();
    for (const char* name : { "DCS_0002.DCR", "DCS_0003.DCR" })
        EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/" + name), (std::vector<unsigned char> { 1, 2, 3 })) << name;
    // The name chosen for the second picture is left open. What counts is that it got a file and a
    // list entry of its own: two prepared files and two pictures make four.
    EXPECT_EQ(filetest::ItemsWithoutSidecars(sitting).size(), 4u);
    EXPECT_EQ(Listed().size(), 4u);
}

// ---- The body's picture, the shutter, status ---------------------------------------------------

TEST_F(KodakCapture, ThePreviewDevelopsTheNewestPictureTurnedByTheRotation)
{
    SimulatedBody(kKodakPro4SLRFamily, 160, 200);
    EXPECT_EQ(handler->GetPreviewImageFromCameraNew(nullptr), nullptr);
    ASSERT_EQ(handler->FindCamera(), 0);
    Shoot();
    const auto sizeOf = [](GWorldPtr world) {
        Rect bounds {};
        GetPortBounds(world, &bounds);
        return std::pair<int, int>(bounds.right - bounds.left, bounds.bottom - bounds.top);
    };
    // The caller owns the returned world and has to dispose of it.
    GWorldPtr upright = handler->GetPreviewImageFromCameraNew(nullptr);
    ASSERT_NE(upright, nullptr);
    const auto size = sizeOf(upright);
    DisposeGWorld(upright);
    EXPECT_EQ(size.first, 40); // resolution 2: a quarter of each side
    EXPECT_EQ(size.second, 50);

    // The unequal sides make the turn visible: 40 by 50 becomes 50 by 40.
    handler->SetRotationFloat(90);
    GWorldPtr turned = handler->GetPreviewImageFromCameraNew(nullptr);
    ASSERT_NE(turned, nullptr);
    EXPECT_EQ(sizeOf(turned), std::make_pair(size.second, size.first));
    DisposeGWorld(turned);
    // Developing does not take the picture off the body.
    EXPECT_EQ(handler->SubHandler(2)->CheckFor760MemoryBuffer(), 1);
    handler->CleanupImageFromCameraBody();
    EXPECT_EQ(handler->SubHandler(2)->CheckFor760MemoryBuffer(), 0);
}

// The sitting's preview of a picture just taken in is the picture in the
// sitting developed with the stored defaults written into it: to the byte the
// preview a reader opening that file afresh develops on one thread, and the
// same as it was (a change to the take-in's development shows here), on an
// even picture and on one whose half size rounds up.
TEST_F(KodakCapture, ThePreviewOfAPictureTakenInIsItsOwnFreshDevelopment)
{
    // The worker pool has to be running before gThreaded is switched on for the take-in.
    ASSERT_EQ(MPJobs_Init(), 0);
    const bool threaded = gThreaded;
    const struct {
        int width, height;
        float exposure; // the stored default
        std::uint64_t sum;
    } cases[] = {
        { 160, 200, 0.0f, 0x461efc67d251b11aull },
        { 142, 110, 1.0f, 0x70add36c16aeeb71ull },
    };
    tKodak760Settings* settings = getMyKodak760Settings();
    const tKodak760Settings kept = *settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SimulatedBody(kKodakPro4SLRFamily, c.width, c.height);
        ASSERT_EQ(handler->FindCamera(), 0);
        settings->exposure = c.exposure;
        Shoot();
        // The take-in is developed with threads and the comparison below without, so equal sums
        // also show that dividing the work does not change a pixel.
        gThreaded = true;
        ASSERT_TRUE(handler->Check4NewFiles());
        ASSERT_FALSE(Listed().empty());
        // The list counts from 1, so its size is the number of the newest picture.
        handler->SetCurrentFile(short(handler->GetFileList()->GetSize()));
        GWorldPtr takenIn = handler->GetPreviewImage();
        ASSERT_NE(takenIn, nullptr);
        const std::uint64_t sum = kodaktest::PixelSum(takenIn);
        Rect bounds {};
        GetPortBounds(takenIn, &bounds);
        DisposeGWorld(takenIn);
        // Half of each side with an odd one rounded up, in whole numbers: 160 gives 80, 142 gives
        // 71 and 110 gives 55.
        EXPECT_EQ(bounds.right - bounds.left, (c.width + 1) / 2);
        EXPECT_EQ(bounds.bottom - bounds.top, (c.height + 1) / 2);

        gThreaded = false;
        // A new reader has nothing developed yet and must work from the file and the defaults
        // stored with it. The 3-series handler reads the picture of the 4-series body too.
        TKodakPro3SLRCameraHandler reader;
        FSSpec copy = SittingFile(Listed().back());
        bool unused = false;
        GWorldPtr fresh = reader.GetImage(&copy, 1, unused);
        // Put back before the ASSERT, so a failed development does not leave the setting changed
        // for later tests.
        gThreaded = threaded;
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(kodaktest::PixelSum(fresh), sum);
        DisposeGWorld(fresh);
        EXPECT_EQ(sum, c.sum) << std::hex << sum;

        // The list is emptied before the files go, so no entry refers to a deleted file. The next
        // case then starts with an empty sitting, and its own picture is the last one listed.
        handler->ClearFileList();
        for (const auto& entry : fs::directory_iterator(sitting))
            fs::remove_all(entry.path());
    }
    *settings = kept;
    EXPECT_TRUE(alerts.Messages().empty());
}

TEST_F(KodakCapture, TheSpaceBarReleasesTheShutterOnlyDuringASitting)
{
    SimulatedBody(kKodakPro4SLRFamily);
    EXPECT_EQ(handler->GrabImage(), -2);
    ASSERT_EQ(handler->FindCamera(), 0);
    const auto key = [](char c) {
        EventRecord record;
        record.what = keyDown;
        // Going through unsigned char keeps a character above 127 from being sign-extended into
        // the upper bytes of the message.
        record.message = static_cast<unsigned char>(c);
        return TToolboxEvent(record);
    };
    TToolboxEvent space = key(' '), letter = key('a');
    // False means the key was not used and is free for others to handle.
    EXPECT_FALSE(handler->DoHandleMyKeys(&letter));
    EXPECT_TRUE(Log("command").empty());
    EXPECT_TRUE(handler->DoHandleMyKeys(&space));
    EXPECT_EQ(Log("command"), (std::vector<std::string> { "command 8" }));

    handler->SetStartSitting(false);
    EXPECT_FALSE(handler->DoHandleMyKeys(&space));
    // Still the one command from before: outside a sitting the space bar does not reach the
    // camera.
    EXPECT_EQ(Log("command").size(), 1u);
}

TEST_F(KodakCapture, StatusAndNames)
{
    CStr255_AC text;
    // No body is connected here, so the ready text depends on the chosen input and not on a camera
    // having been found.
    EXPECT_EQ(handler->GetIconAndStatusText(text), kKodakStatusIcon);
    EXPECT_EQ(text.ToUtf8(), "Kodak Camera Ready\u2026");
    getMyInputPrefs()->input = 0;
    CStr255_AC other;
    TAllFilesHandler plain;
    // With another input chosen, icon and text have to be those of a plain TAllFilesHandler.
    EXPECT_EQ(handler->GetIconAndStatusText(text), plain.GetIconAndStatusText(other));
    EXPECT_EQ(text, other);
    EXPECT_EQ(handler->GetBaseName(), TemplatePascalStr<32>("DCS"));
    EXPECT_EQ(handler->GetCameraSettingsString(), CStr255_AC("Kodak Color Balance"));
    // Without a body the name takes the TIFF extension.
    CStr255_AC name;
    handler->GetFileName(7, name);
    EXPECT_EQ(name.ToUtf8(), "DCS_0007.TIF");
}

TEST_F(KodakCapture, TheStoredDefaultsAreWrittenIntoRawFilesOnly)
{
    const std::string raw = kodaktest::WriteKodakDNG("apply", 160, 200);
    fs::copy_file(raw, sitting + "/DCS_0001.dcr");
    // Three bytes are enough, since the file has to be passed over without an attribute being set.
    vorltest::WriteFileBytes(sitting + "/DCS_0002.jpg", { 0xFF, 0xD8, 0xFF });
    tKodak760Settings* settings = getMyKodak760Settings();
    const tKodak760Settings kept = *settings;
    settings->sharpness = 40;
    settings->noiseRadius = 20;

    FSSpec jpeg = SittingFile("DCS_0002.jpg");
    handler->ApplyColorSettings(&jpeg);
    EXPECT_TRUE(Log("set").empty());

    FSSpec dcr = SittingFile("DCS_0001.dcr");
    handler->ApplyColorSettings(&dcr);
    *settings = kept;
    // The order in which the attributes are set is part of the check, including 300 coming twice.
    // More may follow; only the beginning is compared.
    const std::vector<std::string> order { "set 1810", "set 1800", "set 300", "set 1841", "set 300", "set 1822",
        "set 1820", "set 1847", "set 1860", "set 1903" };
    const std::vector<std::string> sets = Log("set");
    // Without this many entries the range built below would run past the end of the vector.
    ASSERT_GE(sets.size(), order.size());
    EXPECT_EQ(std::vector<std::string>(sets.begin(), sets.begin() + long(order.size())), order);

    TKodakPro3SLRCameraHandler reader;
    // The shared settings were restored above, so 40 and 20 can only come from what was written
    // for this file.
    ASSERT_EQ(reader.OpenFileAndDoAllocation(&dcr), noErr);
    EXPECT_EQ(reader.GetSharpness(), 40);
    EXPECT_EQ(reader.GetNoiseRadius(), 20);
    reader.Cleanup();
    EXPECT_TRUE(alerts.Messages().empty());
}

TEST_F(KodakCapture, TheSittingStartListsTheFolderUnmarked)
{
    vorltest::WriteFileBytes(sitting + "/0001.JPG", { 0xFF, 0xD8, 0xFF });
    // sittingFSSpec is global and not reset by the fixture, so the test puts it back itself.
    const FSSpec keptSitting = sittingFSSpec;
    sittingFSSpec = filetest::FolderSpec(sitting);
    getMyInputPrefs()->autoMarkNewImages = 1;
    EXPECT_EQ(handler->ProcessFunction6(), 0);
    // Listing what is already in the folder must leave the operator's auto-mark preference as it
    // was.
    EXPECT_EQ(getMyInputPrefs()->autoMarkNewImages, 1);
    getMyStartSittingPrefs()->copyImagePref.showCopiedFileOnly = 1;
    const long before = handler->GetFileList()->GetSize();
    EXPECT_EQ(handler->ProcessFunction6(), 0);
    // With only copied files to be shown, a second start adds nothing from the folder.
    EXPECT_EQ(handler->GetFileList()->GetSize(), before);
    sittingFSSpec = keptSitting;
}

// ---- The clock window ---------------------------------------------------------------------------

struct KodakClockWindow : KodakCapture {
    // Poses window 2163, presses 'clok' and answers the date-and-time
    // window with `answer`; the texts it showed.
    std::vector<std::string> SetClock(IDType answer)
    {
        std::vector<std::string> shown;
        // One responder serves both windows. Pressing 'clok' in the first poses the date-and-time
        // window from inside this call, so the responder is entered again with the second window
        // and returns `answer` there; the outer call then closes the first window with ok.
        SetModalResponder([&](TWindow* window) -> IDType {
            if (window->GetIdentifier() == MakeOSType("kdut")) {
                window->DoEvent(mButtonHit, window->FindSubView(MakeOSType("clok")), nullptr);
                return MakeOSType("ok  ");
            }
            // The date is read before the time, so shown[0] is the date and shown[1] the time.
            for (const IDType id : { MakeOSType("date"), MakeOSType("time") })
                if (auto* text = dynamic_cast<TStaticText*>(window->FindSubView(id))) {
                    CStr255_AC value;
                    text->GetText(value);
                    shown.push_back(value.ToUtf8());
                }
            return answer;
        });
        TWindow* window = NewTemplateWindow(kKodakUtilWindowID, nullptr);
        EXPECT_NE(dynamic_cast<TKodakUtilWindow*>(window), nullptr);
        if (window) {
            EXPECT_EQ(window->PoseModally(), MakeOSType("ok  "));
            window->Close();
        }
        // The responder refers to local variables of this function and must not outlive it.
        SetModalResponder(nullptr);
        return shown;
    }
    // Asks the device in a session of its own, past the handler, so it shows what really reached
    // the body. "?" stands for a session or setting that could not be had.
    std::string BodyClock()
    {
        int error = 0;
        auto session = device->OpenSession(device->Cameras(kKodakVendorID).at(0), {}, error);
        CameraDeviceSetting datetime;
        if (!session || session->GetSetting("datetime", datetime) != kCameraOK)
            return "?";
        return datetime.current;
    }
};

TEST_F(KodakClockWindow, ConfirmingSetsTheClockOfTheBodyOnTheBack)
{
    SimulatedBody(kKodakProBackFamily);
    ASSERT_EQ(handler->FindCamera(), 0);
    const std::string before = BodyClock();
    const std::time_t now = 1700000000;
    // A fixed clock makes the time sent to the body predictable. `now` is a constant, so the
    // lambda can use it without a capture.
    SetWallClock([] { return now; });

    // Cancelled: nothing set.
    const std::vector<std::string> shown = SetClock(MakeOSType("canc"));
    EXPECT_EQ(BodyClock(), before);
    ASSERT_EQ(shown.size(), 2u);
    unsigned long seconds = 0;
    // The expected date is formed from the same fixed clock, so this has to come before the clock
    // is given back. The time is only checked for not being empty.
    GetDateTime(&seconds);
    Str255 date {};
    LongDateTime when = LongDateTime(seconds);
    LongDateString(&when, longDate, date);
    EXPECT_EQ(shown[0], CStr255_AC(date).ToUtf8());
    EXPECT_FALSE(shown[1].empty());
    EXPECT_TRUE(alerts.Messages().empty());

    SetClock(MakeOSType("ok  "));
    SetWallClock(nullptr);
    // The body keeps its clock as seconds in decimal digits, here "1700000000".
    EXPECT_EQ(BodyClock(), std::to_string(now));
    EXPECT_EQ(alerts.Messages(), (std::vector<std::string> { "Camera's Date/Time Has Been Updated." }));
}

TEST_F(KodakClockWindow, WithoutABodyNothingHappensAndOtherCommandsHaveNoEffect)
{
    // Both answers are ok, and still no message appears: without a body there is no clock to set
    // and no success to report.
    SetClock(MakeOSType("ok  "));
    EXPECT_TRUE(alerts.Messages().empty());

    // Other commands, and 'clok' that is not a button press, are ignored.
    int posed = 0;
    SetModalResponder([&](TWindow*) -> IDType {
        ++posed;
        return MakeOSType("ok  ");
    });
    TWindow* window = NewTemplateWindow(kKodakUtilWindowID, nullptr);
    ASSERT_NE(window, nullptr);
    // Three near misses: a button press that comes from the window itself, the right view with the
    // wrong kind of event, and the ok button of a window that is not posed. None may open the
    // date-and-time window, which `posed` would count.
    window->DoEvent(mButtonHit, window, nullptr);
    window->DoEvent(mCheckBoxHit, window->FindSubView(MakeOSType("clok")), nullptr);
    window->DoEvent(mButtonHit, window->FindSubView(MakeOSType("ok  ")), nullptr); // not posed: stays
    EXPECT_EQ(posed, 0);
    window->Close();
    SetModalResponder(nullptr);
    EXPECT_TRUE(alerts.Messages().empty());
}

} // namespace
