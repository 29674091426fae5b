// Tethered shooting on a Canon body: the Canon input handler over the
// simulated body, with every camera call it makes recorded: finding the
// body (and the UI lock of legacy bodies), downloads in requests, the poll
// that takes each picture into the sitting under its naming, failed
// downloads and copies, a lost body, the shutter and the stored defaults.

#include "capture/CaptureAppModes.h"
#include "capture/canon/CanonCameraControlWindow.h"
#include "capture/canon/CanonCameraSettings.h"
#include "capture/canon/TMyCanonCameraHandler.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileTestSupport.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreviewPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "foundation/Volumes.h"
#include "sittings/Backups.h"
#include "sittings/EndOfSitting.h"
#include "sittings/ImageListTestSupport.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/SittingCamera.h"
#include "sittings/TStartSittingHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"

#include "devices/SimulatedCamera.h"
#include "files/Catalog.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"
#include "system/SysBeep.h"
#include "system/UserDefaults.h"

#include "support/DecodedImage.h"
#include "support/FailingSync.h"
#include "support/ImageFixtures.h"
#include "support/FrameworkResponders.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// The same seed gives the same bytes on each run, since the sequence of mt19937 is fixed by the
// standard. The size must be at least 2 for the two marker bytes. The rest is noise, so these
// pictures can be compared but not decoded.
Bytes Picture(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(generator());
    bytes[0] = 0xFF; // a JPEG's start
    bytes[1] = 0xD8;
    return bytes;
}

// Every entry of a folder, hidden ones included, sorted.
std::vector<std::string> AllNames(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that does not exist counts as empty. Without this test directory_iterator would
    // throw, and the scratch folder may be asked about before anything has made it.
    if (!fs::exists(folder))
        return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Downloads and disconnections reach the handler while events are processed, so a waiting test has
// to keep the Qt loop turning. The condition is tried before the clock, so one already met returns
// at once; otherwise the wait gives up after ten seconds and answers false.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns as soon as nothing is pending, so the short sleep keeps the loop
        // from using a whole processor while it waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The driver and the uilock setting set this body apart from the other one: the handler reports
// that it needs the UI lock and locks it around property access.
constexpr char kLegacyBody[] = R"({ "model": "Canon EOS-1D Mark III", "driver": "canon", "vendor": "Canon",
    "settings": [ { "name": "uilock", "kind": "toggle", "current": 0 },
                  { "name": "aperture", "kind": "radio", "choices": ["f/2.8", "f/4", "f/5.6"], "current": "f/4" } ] })";

// This body has no uilock setting but offers six adjustable ones. Each current value is one of its
// choices, so a popup or a stored default can be checked against the list.
constexpr char kPtpBody[] = R"({ "model": "Canon EOS 5D Mark II", "driver": "ptp2", "vendor": "Canon", "settings": [
    { "name": "aperture", "kind": "radio", "choices": ["f/2.8", "f/4", "f/5.6"], "current": "f/4" },
    { "name": "shutterspeed", "kind": "radio", "choices": ["1/60", "1/125", "1/250"], "current": "1/60" },
    { "name": "iso", "kind": "radio", "choices": ["100", "200", "400"], "current": "100" },
    { "name": "imageformat", "kind": "radio", "choices": ["Large Fine JPEG", "RAW"], "current": "RAW" },
    { "name": "exposurecompensation", "kind": "radio", "choices": ["-1", "0", "+1"], "current": "0" },
    { "name": "whitebalance", "kind": "radio", "choices": ["Auto", "Daylight", "Shadow"], "current": "Auto" } ] })";

// A test usually goes through Start, which builds the body and the handler, Connect, which opens
// the session, Shoot, which fills the scratch folder, and Check4NewFiles, which moves a picture
// from there into the sitting. The call log and the change codes show what happened on the way.
class CanonTethering : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        vorltest::UseTestResources();
        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        setMyCanonCameraSettingsToDefault();
        input = getMyInputPrefs();
        input->kind = kInputKindCamera;
        // Input type 18 is one of those for which getCurrentCameraHandler gives out the installed
        // handler. With type 1 it would give nullptr.
        input->input = 18;
        getBaseNamePrefPtr()->type = 0;
        savedMisc = gMiscellaneousFolder;
        // Fresh folders for every test: nothing of another test is waiting.
        for (const char* name : { "Misc", "Body", "Sitting" })
            fs::remove_all(vorltest::TestRoot() + "/" + name);
        misc = filetest::Scratch("Misc");
        gMiscellaneousFolder = filetest::FolderSpec(misc);
        // Only the path is put together here; the folder itself is not created by the fixture.
        scratch = misc + "/" + kCanonScratchFolderName;
        body = filetest::Scratch("Body");
        sitting = filetest::Scratch("Sitting");
        // Pictures and calls are emptied here because one test runs TearDown and SetUp again
        // inside its own body, where the fixture object is not a new one.
        pictures.clear();
        calls.clear();
        // The observer is held outside the fixture and captures this, so TearDown must take it
        // away before the fixture is destroyed.
        TMyCanonCameraHandler::SetCallObserver([this](const std::string& call) { calls.push_back(call); });
    }

    void TearDown() override
    {
        // Removing the observer first also keeps the calls made while the session is taken down
        // out of the log.
        TMyCanonCameraHandler::SetCallObserver(nullptr);
        // A test may end before Start has made a handler, and TearDown may run twice on one
        // fixture, so the handler can be null. When there is one, its list is emptied and the
        // global pointers are cleared before it is destroyed.
        if (handler) {
            handler->ClearFileList();
            setCurrentInputHandler(nullptr);
            setCurrentCameraHandler(nullptr);
            handler.reset();
        }
        SetCameraDeviceForTesting(nullptr);
        setMyCanonCameraSettingsToDefault();
        gMiscellaneousFolder = savedMisc;
    }

    // The body of `json` over pictures of `sizes` bytes, and the handler in
    // a started sitting.
    void Start(const char* json, std::vector<std::size_t> sizes = { 4000 })
    {
        std::vector<Bytes> bytes;
        // Each picture gets its own seed, 1 for the first and 2 for the second, so a mix-up shows
        // in the bytes even where two sizes are equal.
        for (std::size_t i = 0; i < sizes.size(); ++i)
            bytes.push_back(Picture(sizes[i], unsigned(i + 1)));
        StartWith(json, bytes);
    }
    // The same over the given pictures.
    void StartWith(const char* json, const std::vector<Bytes>& bytes)
    {
        // The description and the pictures are written before the simulated device is built over
        // the folder.
        std::ofstream(body + "/camera.json") << json;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            pictures.push_back(bytes[i]);
            // The files are named a.JPG, b.JPG and so on. The cast to char is needed, since 'a' +
            // i is a number, which cannot be joined to a string as a letter.
            vorltest::WriteFileBytes(body + "/" + char('a' + i) + ".JPG", pictures.back());
        }
        camera = std::make_shared<SimulatedCameraDevice>(body);
        camera->SetShutterDelayTicks(0);
        // The device is installed before the handler is made, so the handler meets the simulated
        // body from its first camera call on.
        SetCameraDeviceForTesting(camera);
        handler = std::make_unique<TMyCanonCameraHandler>();
        handler->SetStartSittingFSSpec(filetest::FolderSpec(sitting));
        handler->SetStartSitting(true);
        setCurrentInputHandler(handler.get());
        setCurrentCameraHandler(handler.get());
        // The recorder is added last, after the sitting has been marked as started, so
        // changes.Codes() holds only what happens after Start.
        handler->GetFileList()->AddDependent(&changes);
    }

    // Forgets the calls that opening the session made, so a test sees only its own. A failed
    // ASSERT here leaves this helper only; the test itself goes on.
    void Connect()
    {
        ASSERT_EQ(handler->FindCamera(), 0);
        calls.clear();
    }

    // Takes `count` pictures with the body's release and waits until they
    // are downloaded into the scratch folder.
    void Shoot(std::size_t count)
    {
        // The count starts from what is already waiting, because a picture left over from an
        // earlier step may still lie in the scratch folder.
        const std::size_t before = Visible(scratch).size();
        for (std::size_t i = 0; i < count; ++i)
            camera->PressShutter();
        ASSERT_TRUE(PumpUntil([&] { return Visible(scratch).size() >= before + count; }));
    }

    // Leaves out names that begin with a dot. Tests that must prove a folder holds nothing at all
    // use AllNames instead.
    static std::vector<std::string> Visible(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const std::string& name : AllNames(folder))
            if (name[0] != '.')
                names.push_back(name);
        return names;
    }

    std::vector<std::string> Listed() const
    {
        std::vector<std::string> listed;
        TImageFileList* list = handler->GetFileList();
        // Images are numbered from 1 to GetSize inclusive, not from 0. The result keeps the order
        // of the list, which is the order in which pictures entered the sitting.
        for (long i = 1; i <= list->GetSize(); ++i)
            listed.push_back(filetest::Name(list->GetImage(i)->GetFile()->GetFileSpec().name));
        return listed;
    }

    // The calls of the log that begin with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : calls)
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }

    long CountOf(const std::vector<std::string>& texts, const std::string& text) const
    {
        return std::count(texts.begin(), texts.end(), text);
    }

    vorltest::RecordingAlertPresenter alerts;
    // Declared before the handler, so it is destroyed after it: members go in reverse order, and
    // the handler's file list refers to this recorder.
    imagelisttest::RecordingDependent changes;
    std::vector<std::string> calls;
    tInputPrefs* input { nullptr };
    FSSpec savedMisc {};
    std::string misc, scratch, body, sitting;
    std::vector<Bytes> pictures;
    std::shared_ptr<SimulatedCameraDevice> camera;
    std::unique_ptr<TMyCanonCameraHandler> handler;
};

// A camera of another maker is not an error to the operator: the answer is 128, no message appears
// and no session stays open. A Canon body that refuses its lock gives -1 and a message instead.
TEST_F(CanonTethering, NoCanonBodyAnswers128WithoutAMessage)
{
    Start(R"({ "model": "D200", "vendor": "Nikon" })");
    EXPECT_EQ(handler->FindCamera(), 128);
    EXPECT_TRUE(alerts.Messages().empty());
    EXPECT_FALSE(handler->HasOpenSession());
}

TEST_F(CanonTethering, ALegacyBodyIsLockedAroundEveryPropertyAccess)
{
    Start(kLegacyBody);
    ASSERT_EQ(handler->FindCamera(), 0);
    EXPECT_TRUE(handler->NeedsUILock());
    EXPECT_TRUE(handler->IsIEEE1394Camera());
    EXPECT_EQ(calls.back(), "UIUnLock"); // the body ends the connection unlocked
    calls.clear();

    EdsUInt32 value = 0;
    EdsPropertyDesc descriptor;
    EXPECT_EQ(handler->GetProperty(kEdsPropID_Av, 0, &value), kEdsErr_OK);
    EXPECT_EQ(handler->GetPropertyItems(kEdsPropID_Av, &descriptor), kEdsErr_OK);
    EXPECT_EQ(descriptor.numElements, 3);
    // The first choice is f/2.8 while the body stands at f/4, so reading the first choice back
    // further down proves that the value was really changed.
    EXPECT_EQ(handler->SetAperture(EdsUInt32(descriptor.propDesc[0])), kEdsErr_OK);
    // Each of the three accesses takes and releases the lock by itself: four calls for reading,
    // three for the description and four for setting. Setting asks for the size of the property
    // first, as reading does.
    EXPECT_EQ(calls,
              std::vector<std::string>({ "UILock", "EdsGetPropertySize 0x405", "EdsGetPropertyData 0x405", "UIUnLock",
                                         "UILock", "EdsGetPropertyDesc 0x405", "UIUnLock", "UILock",
                                         "EdsGetPropertySize 0x405", "EdsSetPropertyData 0x405", "UIUnLock" }));
    EXPECT_EQ(handler->GetProperty(kEdsPropID_Av, 0, &value), kEdsErr_OK);
    EXPECT_EQ(value, EdsUInt32(descriptor.propDesc[0]));
    EXPECT_TRUE(alerts.Messages().empty());
}

TEST_F(CanonTethering, ALegacyBodyRefusingTheLockClosesItsSession)
{
    Start(kLegacyBody);
    // The refusal is arranged before FindCamera, because the lock is tried while the session is
    // being opened. The session must then be closed again, exactly once, and not left half open.
    camera->RefuseSetting("uilock");
    EXPECT_EQ(handler->FindCamera(), -1);
    EXPECT_FALSE(handler->HasOpenSession());
    EXPECT_EQ(CountOf(calls, "EdsCloseSession"), 1);
    ASSERT_EQ(alerts.Messages().size(), 1u);
    EXPECT_EQ(alerts.Messages()[0], "PLEASE MAKE SURE YOU TURN OFF the LCD Display On Back of Camera Body!!!");
}

TEST_F(CanonTethering, DownloadRequestsDependOnTheBody)
{
    struct Case {
        const char* json;
        std::vector<std::string> requests;
    };
    // Both bodies use the ptp2 driver, so the difference follows from the model. The first fetches
    // the picture in one request; the second takes pieces of 524,288 bytes and a rest: 1,300,000 -
    // 2 x 524,288 = 251,424.
    const Case cases[] = {
        { R"({ "model": "Canon EOS-1D Mark III", "driver": "ptp2", "vendor": "Canon" })", { "EdsDownload 1300000" } },
        { R"({ "model": "Canon EOS 5D Mark II", "driver": "ptp2", "vendor": "Canon" })",
          { "EdsDownload 524288", "EdsDownload 524288", "EdsDownload 251424" } },
    };
    for (const Case& c : cases) {
        // Each case needs an empty body folder and a new handler, so the fixture is taken down and
        // set up by hand. The test framework still runs its own SetUp before and TearDown after
        // the whole loop.
        TearDown();
        SetUp();
        Start(c.json, { 1'300'000 });
        Connect();
        Shoot(1);
        EXPECT_EQ(Calls("EdsDownload "), c.requests) << c.json;
        ASSERT_EQ(Visible(scratch).size(), 1u);
        // Comparing the whole file shows that the pieces were joined in the right order with
        // nothing lost between them.
        EXPECT_EQ(vorltest::ReadFileBytes(scratch + "/" + Visible(scratch)[0]), pictures[0]);
    }
}

TEST_F(CanonTethering, TwoQuickPicturesEnterTheSittingOnSuccessivePolls)
{
    Start(kPtpBody, { 5000, 7000 });
    Connect();
    Shoot(2);
    const int beeps = SysBeepCount();
    // One poll takes one picture. After this call the first is in the sitting and the second still
    // waits in the scratch folder.
    handler->Check4NewFiles();
    EXPECT_EQ(Visible(sitting), std::vector<std::string>({ "0001.JPG" }));
    EXPECT_EQ(Listed(), std::vector<std::string>({ "0001.JPG" }));
    // The order of the codes is part of what is checked: 1375, to which the status window answers
    // with the final name, comes last, when the image is already in the list.
    EXPECT_EQ(changes.Codes(), std::vector<long>({ 1323, 1320, 1342, 1375 }));
    // The beep count runs on through the whole program, so only the difference from the value
    // taken before the poll means anything.
    EXPECT_EQ(SysBeepCount() - beeps, 2);
    EXPECT_EQ(Visible(scratch).size(), 1u);

    handler->Check4NewFiles();
    EXPECT_EQ(Visible(sitting), std::vector<std::string>({ "0001.JPG", "0002.JPG" }));
    EXPECT_EQ(Listed(), std::vector<std::string>({ "0001.JPG", "0002.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0001.JPG"), pictures[0]);
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0002.JPG"), pictures[1]);
    // AllNames also lists hidden entries, so this shows that no partial or helper file was left
    // behind either.
    EXPECT_TRUE(AllNames(scratch).empty());
    EXPECT_TRUE(alerts.Messages().empty());
}

// The scratch files are named by the tick count: when it gains a digit
// between two pictures, the folder lists the later one first, and the poll
// still takes the earlier.
TEST_F(CanonTethering, ThePollTakesTheEarlierPictureWhenTheTickCountGainsADigit)
{
    Start(kPtpBody, { 5000, 7000 });
    Connect();
    // In a sorted listing temp_1000.JPG comes before temp_999.JPG, because the character 1 sorts
    // before 9. The later picture is given the larger number here, so a poll that simply took the
    // first name would store the two the wrong way round.
    vorltest::WriteFileBytes(scratch + "/temp_1000.JPG", pictures[1]);
    vorltest::WriteFileBytes(scratch + "/temp_999.JPG", pictures[0]);
    // The files were written directly and not through the program's file layer, so what that layer
    // remembers of the folder is dropped before the poll looks.
    DropCatalogSnapshot(scratch);
    handler->Check4NewFiles();
    handler->Check4NewFiles();
    ASSERT_EQ(Visible(sitting), std::vector<std::string>({ "0001.JPG", "0002.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0001.JPG"), pictures[0]);
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0002.JPG"), pictures[1]);
    EXPECT_TRUE(AllNames(scratch).empty());
}

TEST_F(CanonTethering, AFailedDownloadLeavesNothingForThePoll)
{
    Start(kPtpBody, { 1'300'000 });
    Connect();
    // Byte 600,000 lies in the second piece of 524,288 bytes, so the failure comes after one
    // request has already succeeded and part of the picture has been received.
    camera->FailReadAtByte(600'000);
    // The shutter is pressed directly, because Shoot waits for a finished file and none will
    // appear. The call that cancels the download is the sign to wait for.
    camera->PressShutter();
    ASSERT_TRUE(PumpUntil([&] { return CountOf(calls, "EdsDownloadCancel") == 1; }));
    ASSERT_EQ(alerts.Messages().size(), 1u);
    EXPECT_EQ(alerts.Messages()[0].rfind("Failed EdsDownload = [", 0), 0u);
    // Hidden names are included, so a partial file under a dot name would be noticed too.
    EXPECT_TRUE(AllNames(scratch).empty());
    handler->Check4NewFiles();
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(Visible(sitting).empty());
}

TEST_F(CanonTethering, AFailedCopyKeepsTheScratchFileForTheNextPoll)
{
    Start(kPtpBody);
    Connect();
    Shoot(1);
    const std::vector<std::string> waiting = Visible(scratch);
    {
        // Copies fail only while this object exists. It ends with the block, so the polls after it
        // work normally again.
        vorltest::FailingDataSync failing;
        handler->Check4NewFiles();
    }
    EXPECT_EQ(Visible(scratch), waiting);
    EXPECT_TRUE(Listed().empty());
    // The failed copy must not leave a piece in the sitting folder, where it could be taken for a
    // picture or occupy the name 0001.JPG.
    EXPECT_TRUE(AllNames(sitting).empty());
    const std::vector<long> codes = changes.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 1330), codes.end());

    // Two polls are allowed for the new attempt. The picture must be listed only once, and under
    // the first name, so the failure has not used up a number.
    handler->Check4NewFiles();
    handler->Check4NewFiles();
    EXPECT_EQ(Listed(), std::vector<std::string>({ "0001.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0001.JPG"), pictures[0]);
    EXPECT_TRUE(AllNames(scratch).empty());
}

// A picture taken during a sitting stays with it: the end takes every
// picture still waiting; one whose copy fails even then is, at the next
// start, asked about and, left, never taken into the next customer's
// sitting, whose own pictures are taken as always.
TEST_F(CanonTethering, PicturesOfOneSittingNeverBecomeTheNextOnes)
{
    // The four pictures have separate parts: the first is taken by a poll, the second by the end
    // of the sitting, the third fails to copy and stays waiting, and the fourth belongs to the
    // next customer.
    Start(kPtpBody, { 3000, 4000, 5000, 6000 });
    Connect();
    Shoot(2);
    handler->Check4NewFiles();
    ASSERT_EQ(Listed().size(), 1u);
    // The end of the sitting does not wait for another poll; it takes what is still in the scratch
    // folder itself.
    handler->ProcessFunction11();
    EXPECT_EQ(Listed(), std::vector<std::string>({ "0001.JPG", "0002.JPG" }));
    EXPECT_TRUE(Visible(scratch).empty());

    Shoot(1);
    {
        vorltest::FailingDataSync failing;
        handler->ProcessFunction11();
    }
    ASSERT_EQ(Visible(scratch).size(), 1u);
    const std::vector<std::string> firstSitting = Visible(sitting);

    // The next customer.
    handler->ClearFileList();
    const std::string next = filetest::Scratch("Next Sitting");
    handler->SetStartSittingFSSpec(filetest::FolderSpec(next));
    // The answer is queued before the call, because the question is asked inside ProcessFunction8.
    // Its first parameter is "1", matching the one file that is waiting.
    alerts.QueueAnswer(1); // leave them
    handler->ProcessFunction8();
    ASSERT_FALSE(alerts.Alerts().empty());
    EXPECT_EQ(alerts.Alerts().back().alertID, 1051);
    EXPECT_EQ(alerts.Alerts().back().params[0], "1");
    // Two polls are made, so that the left file is seen to be passed over more than once and not
    // merely put off.
    handler->Check4NewFiles();
    handler->Check4NewFiles();
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(Visible(next).empty());

    Shoot(1);
    handler->Check4NewFiles();
    EXPECT_EQ(Listed().size(), 1u);
    ASSERT_EQ(Visible(next).size(), 1u);
    // The bytes tell which picture arrived. The third one still lies in the scratch folder at this
    // point, so a count alone would not show that the fourth was taken.
    EXPECT_EQ(vorltest::ReadFileBytes(next + "/" + Visible(next)[0]), pictures[3]);
    EXPECT_EQ(Visible(sitting), firstSitting);
}

TEST_F(CanonTethering, ALostBodyIsReportedOnceAndFoundAgainByThePoll)
{
    Start(kPtpBody);
    Connect();
    camera->LoseDevice();
    // The loss is noticed while events are processed, without a poll. The message and the change
    // code 1356 must each appear once.
    ASSERT_TRUE(PumpUntil([&] { return handler->IsCameraDisconnected(); }));
    EXPECT_EQ(alerts.Messages(), std::vector<std::string>({ "Camera has been disconnected!" }));
    EXPECT_EQ(changes.Codes(), std::vector<long>({ 1356 }));

    calls.clear();
    // While the body is lost, each poll asks for the camera list once. The log was cleared just
    // before, so the counts are exactly 1 and then 2, and no further message is shown.
    handler->Check4NewFiles();
    EXPECT_EQ(CountOf(calls, "EdsGetCameraList"), 1);
    EXPECT_TRUE(handler->IsCameraDisconnected());
    handler->Check4NewFiles();
    EXPECT_EQ(CountOf(calls, "EdsGetCameraList"), 2);

    camera->ComeBack();
    // The same poll that looks for the body also opens it again; the code 1330 tells the
    // dependents that the disconnection is over.
    handler->Check4NewFiles();
    EXPECT_FALSE(handler->IsCameraDisconnected());
    EXPECT_EQ(changes.Codes().back(), 1330);
    EXPECT_EQ(alerts.Messages().size(), 1u); // reconnection is silent

    // The new session takes pictures.
    Shoot(1);
    handler->Check4NewFiles();
    EXPECT_EQ(Listed(), std::vector<std::string>({ "0001.JPG" }));
}

// A start-sitting handler whose sitting folder is already there.
class ReadySittingHandler : public TCustomServerCopyHandler {
public:
    // Answers true without doing anything, so the sitting goes on with the folder that the test
    // has already made.
    bool ProcessFunction1() override { return true; }
};

// Ten pictures of a tethered sitting, two of them turned, are backed up with
// the factory backup (rendered as JPEG by each picture's own rotation) of
// what was saved into the sitting, then the end of the sitting deletes
// them: the backup holds all ten, each the right way up.
TEST_F(CanonTethering, TheEndOfATetheredSittingDeletesOnlyWhatTheBackupHolds)
{
    // Red grows to the right, green downwards.
    std::vector<Bytes> shots(10, imagefixtures::MakeJPEG(300, 200));
    // These are real JPEG files and not the noise of Picture, because the backup has to decode and
    // turn them. All ten are alike, so any difference between the copies comes from the rotation.
    StartWith(kPtpBody, shots);
    Connect();
    Shoot(10);
    // A poll takes a single picture, so ten pictures need ten polls.
    for (int i = 0; i < 10; ++i)
        handler->Check4NewFiles();
    ASSERT_EQ(Listed().size(), 10u);
    handler->GetFileList()->GetImage(3)->SetRotation(90);
    handler->GetFileList()->GetImage(7)->SetRotation(270);

    const std::string backup = filetest::Scratch("Backup 1");
    // The backup record, the sitting's folder and the warning switch are shared settings. They are
    // put back right after the deletion and before the checks of the copies, since a failed ASSERT
    // there would leave the test early.
    tBackupFilesStruct* record = getMyBackUpPrefs(1);
    setBackupStructToFactoryDefaults(record);
    const FSSpec folder = filetest::FolderSpec(backup);
    record->destinationFolder.vRefNum = folder.vRefNum;
    record->destinationFolder.parID = folder.parID;
    // A Pascal string: the first byte is the length. It is filled by the call below and then cut
    // to the form that the record stores.
    Str255 volume = { 0 };
    GetVolumeNameFromVRefNum(volume, folder.vRefNum);
    record->destinationFolder.volName = CStr31_AC(volume);
    record->showDstFolderDialog = 0;
    record->copyWhat = 0; // what was saved into the sitting
    getMyStartSittingPrefs()->backupImagesPrefIDs[1] = 5501;
    const FSSpec savedSitting = sittingFSSpec;
    sittingFSSpec = filetest::EmptyName(filetest::FolderSpec(sitting));
    const SInt16 savedWarning = getMyPreviewPrefs()->deleteWithoutWarning;
    getMyPreviewPrefs()->deleteWithoutWarning = 1;

    ASSERT_TRUE(handler->SetStartSittingHandler(new ReadySittingHandler()));
    {
        // Answers the dialog with the button "dele" for as long as the object lives. Without it
        // the deletion would wait for an operator.
        vorltest::ModalResponderScope deleteAll(MakeOSType("dele"));
        EXPECT_TRUE(CheckIfDeleteAllImages(*handler));
    }
    sittingFSSpec = savedSitting;
    getMyPreviewPrefs()->deleteWithoutWarning = savedWarning;
    getMyStartSittingPrefs()->backupImagesPrefIDs[1] = 0;
    setBackupStructToFactoryDefaults(record);

    const std::vector<std::string> backedUp = Visible(backup);
    ASSERT_EQ(backedUp.size(), 10u);
    for (int n = 1; n <= 10; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.JPG", n);
        SCOPED_TRACE(name);
        const vorltest::DecodedImage copy = vorltest::DecodeJPEG(backup + "/" + name);
        ASSERT_TRUE(copy.ok()) << copy.error;
        // The red and green of the points a quarter in from each side.
        const auto red = [&](int x, int y) { return int((copy.At(x, y) >> 16) & 0xFF); };
        const auto green = [&](int x, int y) { return int((copy.At(x, y) >> 8) & 0xFF); };
        const int w = copy.width;
        const int h = copy.height;
        // The sample points keep away from the edges and follow the size of the copy, which may be
        // turned. In an unturned picture of 300 by 200 they lie at 75 and 225 across and at 50 and
        // 150 down.
        const int left = w / 4, right = 3 * w / 4, top = h / 4, bottom = 3 * h / 4;
        if (n == 3) { // turned a quarter clockwise: red grows downwards, green to the left
            // A clockwise turn brings the left edge to the top and the top edge to the right. Red
            // was weakest at the left and is now weakest at the top; green was weakest at the top
            // and is now weakest at the right. The margin of 30 allows for JPEG losses.
            EXPECT_LT(red(w / 2, top) + 30, red(w / 2, bottom));
            EXPECT_GT(green(left, h / 2), green(right, h / 2) + 30);
        } else if (n == 7) { // a quarter anticlockwise: red grows upwards, green to the right
            EXPECT_GT(red(w / 2, top), red(w / 2, bottom) + 30);
            EXPECT_LT(green(left, h / 2) + 30, green(right, h / 2));
        } else {
            EXPECT_LT(red(left, h / 2) + 30, red(right, h / 2));
            EXPECT_LT(green(w / 2, top) + 30, green(w / 2, bottom));
        }
    }
    // Every picture had its copy: the sitting's files are gone.
    EXPECT_TRUE(Visible(sitting).empty());
}

// A sitting started by the start-sitting handler names every picture by one
// rule: the handler's first name is taken, and each next picture counts on
// in the same form.
TEST_F(CanonTethering, EveryPictureOfASittingIsNamedByOneRule)
{
    Start(kPtpBody, { 3000, 4000, 5000 });
    Connect();
    // The start-sitting handler gets its camera through this source. It is a global setting, so it
    // is taken back as soon as the pictures are in.
    setSittingCameraSource([]() -> TSittingCamera* { return getCurrentCameraHandler(); });
    ASSERT_TRUE(handler->SetStartSittingHandler(new ReadySittingHandler()));
    Shoot(3);
    for (int i = 0; i < 3; ++i)
        handler->Check4NewFiles();
    setSittingCameraSource(nullptr);
    EXPECT_EQ(Visible(sitting), std::vector<std::string>({ "0001.JPG", "0002.JPG", "0003.JPG" }));
}

TEST_F(CanonTethering, TheSpaceBarFiresTheShutterOnlyInASitting)
{
    Start(kPtpBody);
    Connect();
    EventRecord record {};
    record.what = keyDown;
    record.message = ' ';
    TToolboxEvent space(record);

    // Outside a sitting the key is not consumed: the answer is false and no camera call is made,
    // so the space goes on to whatever has the focus.
    handler->SetStartSitting(false);
    EXPECT_FALSE(handler->DoHandleMyKeys(&space));
    EXPECT_TRUE(calls.empty());

    // Any other key is left to the field the operator types into.
    handler->SetStartSitting(true);
    for (const char key : { '4', 'a', '\r' }) {
        // The cast keeps a character above 0x7F from becoming a negative message. The record is
        // reused for each key, and the test counts on the earlier event still being a space when
        // it is sent again below.
        record.message = static_cast<unsigned char>(key);
        TToolboxEvent other(record);
        EXPECT_FALSE(handler->DoHandleMyKeys(&other)) << key;
    }
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(handler->DoHandleMyKeys(&space));
    // The release is framed by lock and unlock on this body too, although it has no uilock
    // setting.
    EXPECT_EQ(calls, std::vector<std::string>({ "UILock", "TakePicture", "UIUnLock" }));
    ASSERT_TRUE(PumpUntil([&] { return Visible(scratch).size() == 1; }));
    handler->Check4NewFiles();
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0001.JPG"), pictures[0]);
}

TEST_F(CanonTethering, WithTheCompanionApplicationNoCameraCallIsMade)
{
    Start(kPtpBody);
    // The folder name holds the character U+0192, written as an escape so that it does not depend
    // on the encoding of the source file.
    const std::string folder = GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \u0192/VORL Helper Files";
    fs::create_directories(folder);
    PlistValue helper = PlistValue::Dictionary();
    helper.insert(QStringLiteral("newCanonCameraHotFolderMode"), PlistValue::Boolean(true));
    ASSERT_TRUE(helper.WriteFile(folder + "/VORLHelper.plist"));
    // Checked before the camera functions are called: if the plist were not found, the empty log
    // below would prove nothing about this mode.
    ASSERT_TRUE(isNewCanonAppEnabled());
    handler->FindCamera();
    handler->GrabImage();
    // The file switches the mode for the whole program, so it is removed before the check, and
    // later tests find the normal state.
    fs::remove(folder + "/VORLHelper.plist");
    EXPECT_TRUE(calls.empty());
}

TEST_F(CanonTethering, TheStatusTextIsReadyWithTheEllipsis)
{
    Start(kPtpBody);
    CStr255_AC text;
    // The call gives its result in two ways: the icon number is returned and the text is written
    // into the argument. FindCamera has not been called at this point.
    EXPECT_EQ(handler->GetIconAndStatusText(text), 1210);
    // 0xC9 is the ellipsis in the Mac Roman character set, so the raw bytes are compared here.
    EXPECT_EQ(std::string(text.Bytes()), " Camera Ready\xC9");
}

TEST_F(CanonTethering, StoredDefaultsAreSentAtSessionOpenInTheirOrder)
{
    Start(kPtpBody);
    ASSERT_EQ(handler->FindCamera(), 0);
    EXPECT_EQ(Calls("EdsSetPropertyData"), std::vector<std::string>({ "EdsSetPropertyData 0xB" })); // the factory record

    // Store the body's last choice of each setting.
    tCanonCameraSettings* stored = getMyCanonCameraSettings();
    // The two arrays run in parallel: each entry points to the stored field for the property at
    // the same place in the next array, so the order in both must stay the same.
    EdsUInt32* fields[] = { &stored->aperture, &stored->shutterSpeed, &stored->ISO,
                            &stored->fileType, &stored->EVValue,      &stored->whiteBalance };
    const EdsPropertyID properties[] = { kEdsPropID_Av,         kEdsPropID_Tv,
                                         kEdsPropID_ISOSpeed,   kEdsPropID_ImageQuality,
                                         kEdsPropID_ExposureCompensation, kEdsPropID_WhiteBalance };
    // The last choice is stored for each setting. For most of them the body stands at another
    // value, so sending the defaults makes a real change.
    for (int i = 0; i < 6; ++i) {
        EdsPropertyDesc descriptor;
        ASSERT_EQ(handler->GetPropertyItems(properties[i], &descriptor), kEdsErr_OK);
        ASSERT_GT(descriptor.numElements, 0);
        *fields[i] = EdsUInt32(descriptor.propDesc[descriptor.numElements - 1]);
    }
    stored->shutterSpeed = 0x12345; // a code the body does not offer is not sent
    // The defaults are sent when a session opens, so the present one is ended first and the log
    // cleared, leaving only the calls of the new opening.
    handler->ExitToMain();
    calls.clear();
    ASSERT_EQ(handler->FindCamera(), 0);
    // Property 0x406, the shutter speed, is missing from the list because 0x12345 is not among the
    // body's choices. The other five are still sent, so one unusable value does not stop the rest.
    EXPECT_EQ(Calls("EdsSetPropertyData 0x"),
              std::vector<std::string>({ "EdsSetPropertyData 0xB", "EdsSetPropertyData 0x405", "EdsSetPropertyData 0x402",
                                         "EdsSetPropertyData 0x100", "EdsSetPropertyData 0x407",
                                         "EdsSetPropertyData 0x106" }));
    EdsUInt32 value = 0;
    ASSERT_EQ(handler->GetProperty(kEdsPropID_WhiteBalance, 0, &value), kEdsErr_OK);
    EXPECT_EQ(value, stored->whiteBalance);
    EXPECT_TRUE(alerts.Messages().empty());

    // Defaults stored from a legacy body send no quality to this one.
    stored->legacyCameraFlag = kCanonLegacyCameraFlag;
    handler->ExitToMain();
    calls.clear();
    ASSERT_EQ(handler->FindCamera(), 0);
    // Only the quality is held back. The aperture is still sent once, and the operator is told
    // with a single message.
    EXPECT_TRUE(Calls("EdsSetPropertyData 0x100").empty());
    EXPECT_EQ(Calls("EdsSetPropertyData 0x405").size(), 1u);
    ASSERT_EQ(alerts.Messages().size(), 1u);
    EXPECT_EQ(alerts.Messages()[0].rfind("Your Saved Canon Defaults May Not Be Used For this Camera!", 0), 0u);
}

// ---- The settings window ----

class CanonSettingsWindow : public CanonTethering {
protected:
    // The window is closed while the handler still exists, as the base class destroys the handler.
    // The stored defaults are removed so that they cannot reach a later test.
    void TearDown() override
    {
        if (window)
            window->Close();
        UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("CanonCameraPrefs"));
        CanonTethering::TearDown();
    }

    TMyCanonCameraControlWindow* Open()
    {
        // The cast gives nullptr if the template does not produce this window class, which is why
        // the tests check the result of Open before using the window.
        window = dynamic_cast<TMyCanonCameraControlWindow*>(NewTemplateWindow(kCanonCameraControlWindowID, nullptr));
        return window;
    }

    TPopup* Popup(const char* identifier) const
    {
        // Builds the four-character code with the first letter in the highest byte: "aper" becomes
        // 0x61706572. The identifier must have at least four characters. The casts to unsigned
        // char keep a letter above 0x7F from spreading its sign into the other bytes.
        const IDType id = IDType((unsigned char)identifier[0]) << 24 | IDType((unsigned char)identifier[1]) << 16
            | IDType((unsigned char)identifier[2]) << 8 | IDType((unsigned char)identifier[3]);
        return dynamic_cast<TPopup*>(window->FindSubView(id));
    }

    std::vector<std::string> Items(const char* identifier) const
    {
        std::vector<std::string> items;
        TPopup* popup = Popup(identifier);
        // Menu items count from 1. The popup is used without a null test, so the identifier must
        // be one that the window really has.
        for (short i = 1; i <= popup->GetNumberOfItems(); ++i) {
            CStr255_AC text;
            popup->GetItemText(i, text);
            items.push_back(text.ToUtf8());
        }
        return items;
    }

    // Asks the body itself and not the window or the stored record, so a test can compare either
    // of them with what the camera holds. The reading is logged as camera calls like any other.
    EdsUInt32 Current(EdsPropertyID property)
    {
        EdsUInt32 value = 0;
        EXPECT_EQ(handler->GetProperty(property, 0, &value), kEdsErr_OK);
        return value;
    }

    TMyCanonCameraControlWindow* window { nullptr };
};

// The ISO value "Odd" is not among the choices, and the quality, exposure and white balance
// settings are absent, so both special cases of the popups come from one body.
constexpr char kOddBody[] = R"({ "model": "Canon EOS 5D Mark II", "driver": "ptp2", "vendor": "Canon", "settings": [
    { "name": "aperture", "kind": "radio", "choices": ["f/2.8", "f/4", "f/5.6"], "current": "f/4" },
    { "name": "shutterspeed", "kind": "radio", "choices": ["1/60", "1/125", "1/250"], "current": "1/60" },
    { "name": "iso", "kind": "radio", "choices": ["100", "200", "400"], "current": "Odd" } ] })";

TEST_F(CanonSettingsWindow, PopupsOfferTheBodysValuesWithItsCurrentOneChosen)
{
    Start(kOddBody);
    Connect();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Items("aper"), std::vector<std::string>({ "2.8", "4", "5.6" }));
    // The body stands at f/4, the second of its three choices, so the popup shows item 2.
    EXPECT_EQ(Popup("aper")->GetCurrentItem(), 2);
    EXPECT_EQ(Items("shut"), std::vector<std::string>({ "1/60", "1/125", "1/250" }));
    EXPECT_EQ(Popup("shut")->GetCurrentItem(), 1);
    // A current value that is not among the choices shows item 1.
    EXPECT_EQ(Items("isos"), std::vector<std::string>({ "100", "200", "400" }));
    EXPECT_EQ(Popup("isos")->GetCurrentItem(), 1);
    // Settings the body does not have: the dimmed "N/A...", the quality
    // asked again as the older property.
    for (const char* identifier : { "size", "expo", "whbl" }) {
        EXPECT_EQ(Items(identifier), std::vector<std::string>({ "N/A..." })) << identifier;
        EXPECT_TRUE(Popup(identifier)->IsDimmed()) << identifier;
        EXPECT_FALSE(Popup(identifier)->IsItemEnabled(1)) << identifier;
    }
    // The quality is the setting with a second attempt: when the body does not know it, the older
    // property 0x101 is asked for, once, before the popup falls back to its dimmed item.
    EXPECT_EQ(CountOf(calls, "EdsGetPropertyDesc 0x101"), 1);
    EXPECT_FALSE(Popup("aper")->IsDimmed());
}

TEST_F(CanonSettingsWindow, AChoiceGoesToTheBodyAtOnceAndDefaultsStoreTheChoices)
{
    Start(kPtpBody);
    Connect();
    ASSERT_NE(Open(), nullptr);
    EdsPropertyDesc shutter;
    // The choices are read before the log is cleared, so this reading does not appear among the
    // calls that the popup causes.
    ASSERT_EQ(handler->GetPropertyItems(kEdsPropID_Tv, &shutter), kEdsErr_OK);
    calls.clear();
    // Choosing the item and reporting the hit are separate steps; the event is what leads the
    // window to send the value. Item 3 of the popup is propDesc[2], since items count from 1 and
    // the array from 0.
    Popup("shut")->SetCurrentItem(3, false);
    window->DoEvent(mPopupHit, Popup("shut"), nullptr);
    EXPECT_EQ(Calls("EdsSetPropertyData"), std::vector<std::string>({ "EdsSetPropertyData 0x406" }));
    EXPECT_EQ(Current(kEdsPropID_Tv), EdsUInt32(shutter.propDesc[2]));

    // The flag is set to the legacy value beforehand, so finding 0 afterwards shows that storing
    // the defaults rewrote it for this body.
    getMyCanonCameraSettings()->legacyCameraFlag = kCanonLegacyCameraFlag;
    window->DoEvent(mButtonHit, window->FindSubView(MakeOSType("defa")), nullptr);
    const tCanonCameraSettings stored = *getMyCanonCameraSettings();
    EXPECT_EQ(stored.shutterSpeed, EdsUInt32(shutter.propDesc[2]));
    EXPECT_EQ(stored.aperture, Current(kEdsPropID_Av));
    EXPECT_EQ(stored.ISO, Current(kEdsPropID_ISOSpeed));
    EXPECT_EQ(stored.fileType, Current(kEdsPropID_ImageQuality));
    EXPECT_EQ(stored.EVValue, Current(kEdsPropID_ExposureCompensation));
    EXPECT_EQ(stored.whiteBalance, Current(kEdsPropID_WhiteBalance));
    EXPECT_EQ(stored.legacyCameraFlag, 0); // a ptp body
    const QByteArray written = ReadFromMyUserDefaults(QStringLiteral("CanonCameraPrefs")).toData();
    ASSERT_EQ(written.size(), 280);
    // The first 26 bytes are the six values and the flag, and these can be compared directly with
    // the record in memory.
    EXPECT_EQ(std::memcmp(written.constData(), &stored, 26), 0); // little-endian, as this host
}

TEST_F(CanonSettingsWindow, WithoutACanonHandlerNothingIsAskedAndTheFlagStays)
{
    Start(kPtpBody);
    // The handler is still installed, but with this input type getCurrentCameraHandler returns
    // nullptr, so the window finds no camera to ask.
    input->input = 1; // no camera face
    getMyCanonCameraSettings()->aperture = 0x20;
    getMyCanonCameraSettings()->legacyCameraFlag = kCanonLegacyCameraFlag;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(Items("aper"), std::vector<std::string>({ "N/A..." }));
    // Storing without a camera must not wipe what is there: the aperture 0x20 and the flag stay as
    // they were set above.
    window->SetAsDefault();
    EXPECT_EQ(getMyCanonCameraSettings()->legacyCameraFlag, kCanonLegacyCameraFlag);
    EXPECT_EQ(getMyCanonCameraSettings()->aperture, 0x20u);
    EXPECT_TRUE(calls.empty());
}

} // namespace
