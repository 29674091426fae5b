// Tethered shooting on a Nikon body: the Nikon input handler driving the
// built-in camera module over the simulated body (and libgphoto2's
// "Directory Browse" camera): finding the body, saving each waiting picture
// into the sitting under its naming, losing and finding the body again,
// the shutter, the temp file and the status texts.

#include "capture/CaptureAppModes.h"
#include "capture/nikon/NikonCapabilities.h"
#include "capture/nikon/NikonModuleControl.h"
#include "capture/nikon/TNikonCameraHandler.h"

#include "app/ViewClassRegistration.h"
#include "foundation/CurrentInputHandler.h"
#include "foundation/FileTestSupport.h"
#include "foundation/FloatingAlert.h"
#include "prefs/InputPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/ImageListTestSupport.h"

#include "base/AtomicFile.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"
#include "devices/GPhotoCamera.h"
#include "devices/SimulatedCamera.h"
#include "devices/nikon/NikonCameraModule.h"
#include "files/FinderInfo.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "system/SysBeep.h"

#include "support/FailingSync.h"
#include "support/FrameworkResponders.h"
#include "support/ProcessLocale.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/ScriptedMAIDModule.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <iterator>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Collects the visible file names of a folder. Names that begin with a dot, such as the
// "._0001.JPG" companions, are left out, and the rest are sorted because a directory iterator
// promises no order.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string()[0] != '.')
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A disk that takes at most a few bytes into any one file while it lives:
// a picture's write fails part-way.
class ShortWrites {
public:
    // The limit holds for the whole process, not for one folder, so the object belongs in a narrow
    // scope around the single poll that has to fail.
    ShortWrites()
    {
        ::getrlimit(RLIMIT_FSIZE, &fSaved);
        // A write past the limit raises SIGXFSZ, whose default action ends the process. Ignoring
        // it before the limit drops turns that into an ordinary write error for the code under
        // test.
        fHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = fSaved;
        // Only the soft limit is lowered. The hard limit stays as saved, which lets the destructor
        // raise the soft one again without privileges.
        limit.rlim_cur = 100;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in reverse: the limit goes back up before the signal gets its old handler, so the
    // default action can't meet the low limit.
    ~ShortWrites()
    {
        ::setrlimit(RLIMIT_FSIZE, &fSaved);
        std::signal(SIGXFSZ, fHandler);
    }
    ShortWrites(const ShortWrites&) = delete;
    ShortWrites& operator=(const ShortWrites&) = delete;

private:
    rlimit fSaved {};
    void (*fHandler)(int) { SIG_DFL };
};

// The flushes asked for, in order: the flushed file's name ("" for a folder).
class RecordedFlushes {
public:
    RecordedFlushes()
    {
        // The hook stands in for the writer's flush but still performs a real fsync, handing back
        // 0 or the errno. Flushes are therefore observed without changing their outcome.
        SetAtomicFileSyncForTesting([this](int fd, bool folder) {
            char target[PATH_MAX] = {};
            // The hook is given only a descriptor, so the name is looked up through the /proc
            // link. It is the name the file has at the moment of the flush.
            const std::string link = "/proc/self/fd/" + std::to_string(fd);
            // readlink adds no terminator and returns the length, or -1 on failure. The length
            // builds the string below, and a failure gives an empty path.
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            const std::string path(target, n > 0 ? std::size_t(n) : 0);
            std::lock_guard lock(fMutex);
            fNames.push_back(folder ? std::string() : fs::path(path).filename().string());
            return ::fsync(fd) == 0 ? 0 : errno;
        });
    }
    // The hook holds a pointer to this object, so it has to be removed before the mutex and the
    // list are destroyed.
    ~RecordedFlushes() { SetAtomicFileSyncForTesting(nullptr); }
    RecordedFlushes(const RecordedFlushes&) = delete;
    RecordedFlushes& operator=(const RecordedFlushes&) = delete;
    std::vector<std::string> Names()
    {
        // The list is copied under the lock that the hook takes to append, so a caller's copy
        // doesn't change when later flushes are recorded.
        std::lock_guard lock(fMutex);
        return fNames;
    }

private:
    std::mutex fMutex;
    std::vector<std::string> fNames;
};

// Gives each test a simulated body holding two pictures, an empty sitting folder and a handler
// installed as the current one. Much of the state is process-wide (module pointers, preferences,
// current handlers, camera device), so SetUp resets it and TearDown detaches what points into the
// test.
class NikonTethering : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        resources = vorltest::UseTestResources();
        // The shipped bundle, made afresh in the test's own folder.
        for (const auto& entry : fs::directory_iterator(resources))
            if (entry.path().string().ends_with(" Module.bundle"))
                fs::remove_all(entry.path());
        vorltest::MakeModuleBundle(resources + "/Type0015 Module.bundle", kNikonCameraModuleName);
        RegisterNikonCameraModule();
        // The module's globals outlive a test. Shoot takes a non-null pRefSrc to mean that a body
        // has been found, so a pointer left by an earlier test would make it skip FindCamera.
        g_pMAIDEntryPoint = nullptr;
        pRefMod = nullptr;
        pRefSrc = nullptr;
        ulSrcID = 0;

        setMyInputPrefToFactoryDefaults(getMyInputPrefs());
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        input = getMyInputPrefs();
        input->kind = kInputKindCamera;
        input->input = 17;
        getBaseNamePrefPtr()->type = 0;

        body = filetest::Scratch("Body");
        sitting = filetest::Scratch("Sitting");
        first = imagefixtures::MakeJPEG(64, 48);
        // Bytes added below follow i * 7 + (i >> 16). The first term repeats every 256 bytes, so
        // the second is what tells one 64 KB block from the next: byte 0 is 0 and byte 65536 is 1.
        // Swapped or repeated blocks then show up in the comparison.
        second = imagefixtures::MakeJPEG(80, 60);
        // The second is as large as several of the writer's pieces and ends
        // inside one, as a camera's pictures do.
        for (std::size_t i = 0; i < 900001; ++i)
            second.push_back(static_cast<unsigned char>(i * 7 + (i >> 16)));
        vorltest::WriteFileBytes(body + "/a.JPG", first);
        vorltest::WriteFileBytes(body + "/b.JPG", second);
        camera = std::make_shared<SimulatedCameraDevice>(body);
        // With no delay, a picture released by GrabImage is there for the very next poll, which
        // the shutter test relies on.
        camera->SetShutterDelayTicks(0);
        SetCameraDeviceForTesting(camera);

        handler = std::make_unique<TNikonCameraHandler>();
        handler->SetStartSittingFSSpec(filetest::FolderSpec(sitting));
        handler->SetStartSitting(true);
        setCurrentInputHandler(handler.get());
        setCurrentCameraHandler(handler.get());
        setCheckForNewFiles(true);
        // The recorder is a member declared before the handler, so it is still alive whenever the
        // handler's list goes away.
        handler->GetFileList()->AddDependent(&changes);
    }

    void TearDown() override
    {
        // The observer set by the model search test captures that test's locals by reference, so
        // it must not outlast the test.
        SetNikonModelSearchObserver(nullptr);
        handler->ClearFileList();
        // The current handler globals are plain pointers. They are cleared before the handler they
        // name is destroyed.
        setCurrentInputHandler(nullptr);
        setCurrentCameraHandler(nullptr);
        handler.reset();
        SetCameraDeviceForTesting(nullptr);
        // The barcode test checks that this controller has appeared. Deleting it and clearing the
        // pointer keeps one left by an earlier test from satisfying that check.
        delete testController;
        testController = nullptr;
    }

    // Finds the body and takes `count` pictures with its own release; they
    // wait on the body as items.
    void Shoot(int count)
    {
        // The body is searched for once per test; later calls reuse it. Shoot(0) therefore just
        // connects the body without taking a picture.
        if (!pRefSrc) {
            ASSERT_EQ(handler->FindCamera(), 0);
        }
        // Counting from the items already waiting lets calls add up: with one item waiting,
        // Shoot(2) waits until there are three.
        const UInt32 before = pRefSrc->ulChildCount;
        for (int i = 0; i < count; ++i)
            camera->PressShutter();
        WaitForItems(before + UInt32(count));
    }

    // Polls until at least `count` items hang under the source, without saving any of them. After
    // ten seconds it records a fatal failure, but that leaves only this helper: the calling test
    // carries on with its next line.
    void WaitForItems(UInt32 count)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            handler->Check4NewFilesOnly();
            if (pRefSrc && pRefSrc->ulChildCount >= count)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the pictures did not arrive";
    }

    // The pictures in the body's memory.
    std::size_t OnTheBody() const
    {
        // Looks at the memory through a session of its own, apart from the handler's item tree.
        // The two differ on purpose: an item goes once its picture is saved, the file on the body
        // only after the flush. A missing camera or a failed listing also gives 0.
        const std::vector<CameraDeviceInfo> cameras = camera->Cameras(0x04B0);
        if (cameras.empty())
            return 0;
        int error = 0;
        std::unique_ptr<CameraDeviceSession> session = camera->OpenSession(cameras[0], {}, error);
        std::vector<CameraDeviceFile> files;
        if (!session || session->ListFiles(files) != 0)
            return 0;
        session->Close();
        return files.size();
    }

    // The names in the handler's own picture list, in list order. That list counts from 1, so the
    // loop runs up to and including GetSize().
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> listed;
        TImageFileList* list = handler->GetFileList();
        for (long i = 1; i <= list->GetSize(); ++i)
            listed.push_back(filetest::Name(list->GetImage(i)->GetFile()->GetFileSpec().name));
        return listed;
    }

    vorltest::RecordingAlertPresenter alerts;
    imagelisttest::RecordingDependent changes;
    tInputPrefs* input { nullptr };
    std::string resources;
    std::string body;
    std::string sitting;
    Bytes first;
    Bytes second;
    std::shared_ptr<SimulatedCameraDevice> camera;
    std::unique_ptr<TNikonCameraHandler> handler;
};

TEST_F(NikonTethering, OnePollSavesTheFirstWaitingPictureAndTheNextPollTheSecond)
{
    Shoot(2);
    EXPECT_TRUE(handler->IsNewMultipleTypeCameraHandler());
    // The beep counter runs on through the whole process, so only the difference over the poll is
    // compared.
    const int beeps = SysBeepCount();
    handler->Check4NewFiles();

    EXPECT_EQ(Names(sitting), std::vector<std::string>({ "0001.JPG" }));
    EXPECT_EQ(Listed(), std::vector<std::string>({ "0001.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0001.JPG"), first);
    struct stat info {};
    ASSERT_EQ(::stat((sitting + "/0001.JPG").c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions, including the set-id and sticky
    // bits, so the picture must be exactly 0644.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    FSSpec saved = filetest::FolderSpec(sitting);
    // FSSpec names are Pascal strings: the first byte holds the length, here 8 for "0001.JPG", and
    // the characters follow without a terminator.
    saved.name[0] = 8;
    std::memcpy(saved.name + 1, "0001.JPG", 8);
    FInfo finder {};
    ASSERT_EQ(FSpGetFInfo(&saved, &finder), noErr);
    EXPECT_EQ(finder.fdType, MakeOSType("JPEG"));
    EXPECT_EQ(finder.fdCreator, MakeOSType("NAra"));
    // One save announces exactly these codes in this order. A missing, repeated or reordered
    // announcement fails the test.
    EXPECT_EQ(changes.Codes(), std::vector<long>({ 1323, 1320, 1375, 1342 }));
    EXPECT_EQ(SysBeepCount() - beeps, 2);
    EXPECT_EQ(pRefSrc->ulChildCount, 1u); // the second waits on the body

    handler->Check4NewFiles();
    EXPECT_EQ(Names(sitting), std::vector<std::string>({ "0001.JPG", "0002.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0002.JPG"), second);
    EXPECT_EQ(pRefSrc->ulChildCount, 0u);
    EXPECT_TRUE(alerts.Alerts().empty()); // "Item object is opened." is logged, not shown
}

TEST_F(NikonTethering, FillingGapsAsksForNumberOneAndTakesTheNextFreeName)
{
    // Set before the first poll, since the name is chosen while saving. With 0001 taken by the
    // first picture, the second has to move on to 0002 instead of replacing it; the byte
    // comparison at the end confirms which picture landed there.
    getMyStartSittingPrefs()->fillInGaps4Numbering = 1;
    getBaseNamePrefPtr()->imageNumMaxDigits = 4; // the width of the names the camera handlers make
    Shoot(2);
    handler->Check4NewFiles();
    handler->Check4NewFiles();
    EXPECT_EQ(Names(sitting), std::vector<std::string>({ "0001.JPG", "0002.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0002.JPG"), second);
}

TEST_F(NikonTethering, ARawFileNamedBeforeItsDeliveryKeepsItsOwnExtension)
{
    // Both JPEGs go before the shutter is released, so the one picture delivered has to be the raw
    // file.
    fs::remove(body + "/a.JPG");
    fs::remove(body + "/b.JPG");
    const Bytes raw(5000, 0x5A);
    vorltest::WriteFileBytes(body + "/a.NEF", raw);
    Shoot(1);
    // Puts a wrong extension in place after the body was found. The poll has to name the file by
    // the delivered item and store ".NEF" back in the handler, as the last check shows.
    handler->SetExtension(TemplatePascalStr<32>(".JPG"));
    handler->Check4NewFiles();
    EXPECT_EQ(Names(sitting), std::vector<std::string>({ "0001.NEF" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0001.NEF"), raw);
    EXPECT_EQ(std::string(handler->GetExtension().Bytes()), ".NEF");
}

TEST_F(NikonTethering, APictureThatCannotBeWrittenStaysOnTheBodyForTheNextPoll)
{
    Shoot(1);
    {
        // The inner block ends the shortage before the second poll, so that poll meets a normal
        // disk and can save the same item.
        ShortWrites full;
        handler->Check4NewFiles();
    }
    // is_empty also counts names that begin with a dot, which Names() would hide, so a hidden
    // leftover would be noticed here.
    EXPECT_TRUE(fs::is_empty(sitting)); // no temporary file left either
    EXPECT_TRUE(Listed().empty());
    EXPECT_EQ(pRefSrc->ulChildCount, 1u);

    handler->Check4NewFiles();
    EXPECT_EQ(Names(sitting), std::vector<std::string>({ "0001.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0001.JPG"), first);
    EXPECT_EQ(pRefSrc->ulChildCount, 0u);
}

TEST_F(NikonTethering, PicturesAreListedAtOnceAndLeaveTheBodyOnlyAfterTheirFlushInAPause)
{
    Shoot(2);
    // Installed after the shooting, so the list holds only flushes asked for from the first save
    // on.
    RecordedFlushes flushes;
    handler->Check4NewFiles();
    handler->Check4NewFiles();
    EXPECT_EQ(Listed(), std::vector<std::string>({ "0001.JPG", "0002.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0002.JPG"), second);
    EXPECT_TRUE(flushes.Names().empty());
    // The items have left the tree, yet both files are still in the body's memory. Until the
    // flush, that copy is the one that would survive a power cut.
    EXPECT_EQ(OnTheBody(), 2u); // neither is flushed yet
    EXPECT_EQ(pRefSrc->ulChildCount, 0u);

    handler->Check4NewFiles(); // nothing waits: the pause flushes both
    // Each picture is flushed together with its "._" companion, and the folder comes last and just
    // once for both, after the files whose names it holds.
    EXPECT_EQ(flushes.Names(), std::vector<std::string>({ "0001.JPG", "._0001.JPG", "0002.JPG", "._0002.JPG", "" }));
    EXPECT_EQ(OnTheBody(), 0u);
}

TEST_F(NikonTethering, TheEndOfTheSittingFlushesItsPicturesAndLetsThemLeaveTheBody)
{
    Shoot(1);
    handler->Check4NewFiles();
    EXPECT_EQ(OnTheBody(), 1u);
    RecordedFlushes flushes;
    // Ending the sitting has to flush by itself, because no idle poll follows that could do it.
    handler->SetStartSitting(false);
    EXPECT_EQ(flushes.Names(), std::vector<std::string>({ "0001.JPG", "._0001.JPG", "" }));
    EXPECT_EQ(OnTheBody(), 0u);
}

TEST_F(NikonTethering, APictureWhoseFlushFailsStaysListedAndOnTheBody)
{
    Shoot(2);
    handler->Check4NewFiles();
    {
        // Only one flush fails. The first poll in this block saves the second picture; the next
        // one finds nothing waiting and flushes both, so 0001 fails and 0002 succeeds.
        vorltest::FailingDataSync failing(1); // the first picture's flush
        handler->Check4NewFiles();
        handler->Check4NewFiles();
    }
    EXPECT_EQ(Listed(), std::vector<std::string>({ "0001.JPG", "0002.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0001.JPG"), first);
    EXPECT_EQ(OnTheBody(), 1u); // the second left once flushed
    EXPECT_EQ(pRefSrc->ulChildCount, 0u); // and the first is not taken again
    // A further poll with a working disk doesn't remove the first picture from the body either, so
    // its original stays there.
    handler->Check4NewFiles();
    EXPECT_EQ(OnTheBody(), 1u);
}

TEST_F(NikonTethering, TheD5300RuleNeedsANewerSystemThanThisOne)
{
    // On a system above 10.8 a D5300's item would leave the tree after every
    // save, written or not; 'sysv' answers 10.5 here.
    std::ofstream(body + "/camera.json") << R"({ "model": "D5300", "vendor": "Nikon" })";
    // A fresh device is made after camera.json is written and replaces the one from SetUp, so that
    // the model name in the file is used.
    camera = std::make_shared<SimulatedCameraDevice>(body);
    camera->SetShutterDelayTicks(0);
    SetCameraDeviceForTesting(camera);
    Shoot(1);
    CStr255_AC text;
    handler->GetIconAndStatusText(text);
    // Stops the test unless the body really passes for a D5300. Otherwise the item staying after a
    // failed save would prove nothing about that model's rule.
    ASSERT_EQ(text.ToUtf8(), "D5300 Camera Ready\u2026");
    {
        ShortWrites full;
        handler->Check4NewFiles();
    }
    EXPECT_EQ(pRefSrc->ulChildCount, 1u);
}

TEST_F(NikonTethering, CustomerOrdersWithoutAScannedStudentLeaveThePictureOnTheBody)
{
    Shoot(1);
    input->enableCustomerOrderMode = 1;
    handler->SetCurrentStudent(CStr255_AC("???"));
    handler->Check4NewFiles();
    ASSERT_NE(testController, nullptr);
    CStr255_AC text;
    testController->myLabel->GetText(text);
    EXPECT_EQ(text.ToUtf8(), "Please scan a valid barcode first\u2026");
    EXPECT_FALSE(getCheckForNewFiles());
    EXPECT_TRUE(Names(sitting).empty());
    EXPECT_EQ(pRefSrc->ulChildCount, 1u);

    // With a student set, the same waiting picture is saved by the next direct call, so refusing
    // it earlier lost nothing.
    handler->SetCurrentStudent(CStr255_AC("Jane_Doe"));
    handler->Check4NewFiles();
    EXPECT_EQ(Names(sitting).size(), 1u);
}

TEST_F(NikonTethering, ALostBodyIsFoundAgainOrGivenUpAtTheOperatorsWord)
{
    Shoot(0);
    camera->LoseDevice();
    // The poll itself notices the loss: it marks the camera disconnected, announces 1356 once and
    // clears the source pointer.
    handler->Check4NewFiles();
    EXPECT_TRUE(handler->IsCameraDisconnected());
    EXPECT_EQ(changes.Count(1356), 1);
    EXPECT_EQ(pRefSrc, nullptr);

    // Another answer than "search again": the sitting's command is posted, -1.
    const auto questions = [this] {
        // Counts how often the question with alert ID 1080 has been shown so far. The totals of 1
        // and then 2 show that each attempt asks once.
        const auto shown = alerts.Alerts();
        return std::count_if(shown.begin(), shown.end(), [](const auto& a) { return a.alertID == 1080; });
    };
    // Answers are queued before the call that asks, because the question is answered inside
    // ReConnect. Here 2 gives up and 1, further down, searches again.
    alerts.QueueAnswer(2);
    EXPECT_EQ(handler->ReConnect(), -1);
    EXPECT_EQ(questions(), 1);

    camera->ComeBack();
    alerts.QueueAnswer(1);
    // While disconnected, an ordinary poll leads to the same question. With the body back and the
    // answer 1, it finds the source again and announces 1330.
    handler->Check4NewFiles();
    EXPECT_EQ(questions(), 2);
    EXPECT_FALSE(handler->IsCameraDisconnected());
    EXPECT_EQ(changes.Count(1330), 1);
    ASSERT_NE(pRefSrc, nullptr);

    // The body found again takes pictures.
    Shoot(1);
    handler->Check4NewFiles();
    EXPECT_EQ(Names(sitting), std::vector<std::string>({ "0001.JPG" }));
}

TEST_F(NikonTethering, WithoutABodyEveryModelHandlerIsTriedInOrderUnderTheStatusWindow)
{
    camera->LoseDevice();
    std::vector<std::string> tried;
    bool windowShown = true;
    // Runs as each model handler is tried. One missing window turns windowShown false for good, so
    // a later try can't cover it up.
    SetNikonModelSearchObserver([&](const char* name) {
        tried.push_back(name);
        windowShown = windowShown && FindWindowWithIdentifier(MakeOSType("nsch")) != nullptr;
    });
    EXPECT_EQ(handler->FindCamera(), -1);
    EXPECT_EQ(tried, std::vector<std::string>({ "TNikonTypeNewCameraHandler2", "TNikonType0003CameraHandler2",
                                                "TNikonType0002CameraHandler2", "TNikonType0001CameraHandler2",
                                                "TNikonD80CameraHandler", "TNikonD40CameraHandler",
                                                "TNikonD50CameraHandler2", "TNikonD70CameraHandler2",
                                                "TNikonD100CameraHandler2", "TNikonD200CameraHandler2",
                                                "TNikonD1CameraHandler2", "TNikonD2CameraHandler2" }));
    EXPECT_TRUE(windowShown);
    // The status window has to be gone once the search is over, even though the search failed.
    EXPECT_EQ(FindWindowWithIdentifier(MakeOSType("nsch")), nullptr);
    ASSERT_FALSE(alerts.Messages().empty());
    EXPECT_EQ(alerts.Messages().back(), "No Nikon Camera could be found!");
}

TEST_F(NikonTethering, StatusTextsNameTheBodyOnlyWhileItIsThere)
{
    CStr255_AC text;
    EXPECT_EQ(handler->GetIconAndStatusText(text), 1210);
    EXPECT_EQ(text.ToUtf8(), "Nikon Camera Ready\u2026");
    Shoot(0);
    handler->GetIconAndStatusText(text);
    EXPECT_EQ(text.ToUtf8(), "Nikon DSC D200 Camera Ready\u2026");
    camera->LoseDevice();
    // The flag is set by hand because no poll runs here to notice the loss; the text falls back to
    // the general name.
    handler->SetCameraDisconnected(true);
    handler->GetIconAndStatusText(text);
    EXPECT_EQ(text.ToUtf8(), "Nikon Camera Ready\u2026");
}

TEST_F(NikonTethering, WithTheCaptureApplicationTheStatusNamesTheCameraItReports)
{
    // The folder name ends in the character U+0192, so the path works only if it is built with
    // exactly that character.
    const std::string folder = GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \u0192/VORL Helper Files";
    fs::create_directories(folder);
    PlistValue helper = PlistValue::Dictionary();
    helper.insert(QStringLiteral("newNikonCameraHotFolderMode"), PlistValue::Boolean(true));
    ASSERT_TRUE(helper.WriteFile(folder + "/VORLHelper.plist"));
    CStr255_AC text;
    handler->GetIconAndStatusText(text);
    // With the mode on and no name reported yet, the text uses a placeholder name. It changes as
    // soon as SetCameraNameString supplies one.
    EXPECT_EQ(text.ToUtf8(), "UNKNOWN CAMERA Camera Ready\u2026");
    handler->SetCameraNameString(CStr255_AC("D850"));
    handler->GetIconAndStatusText(text);
    EXPECT_EQ(text.ToUtf8(), "D850 Camera Ready\u2026");
    // The file lies in the application folder and would switch the mode on for later tests. The
    // check after its removal also shows that the answer follows the file and isn't remembered.
    fs::remove(folder + "/VORLHelper.plist");
    EXPECT_FALSE(isNewNikonAppEnabled());
}

TEST_F(NikonTethering, TheShutterTakesAPictureThatTheNextPollSaves)
{
    // Without a body found, the result is 0 and the failure is reported through the message, so 0
    // alone doesn't prove that a picture was taken. A body lost after it was found gives -2, as
    // checked at the end.
    EXPECT_EQ(handler->GrabImage(), 0);
    ASSERT_FALSE(alerts.Messages().empty());
    EXPECT_EQ(alerts.Messages().back(), "An error occured trying to grab an image\u2026");

    Shoot(0);
    EXPECT_EQ(handler->GrabImage(), 0);
    handler->Check4NewFiles();
    EXPECT_EQ(Names(sitting), std::vector<std::string>({ "0001.JPG" }));

    camera->LoseDevice();
    EXPECT_EQ(handler->GrabImage(), -2);
}

// Only the space bar is the camera's: every other key goes on to the field
// the operator types into.
TEST_F(NikonTethering, TheSpaceBarAloneReleasesTheShutterAndIsTheOnlyKeyTaken)
{
    Shoot(0);
    for (const char key : { 'a', '4', '\r', ' ' }) {
        EventRecord record {};
        record.what = keyDown;
        record.message = static_cast<unsigned char>(key);
        TToolboxEvent event(record);
        // The result tells whether the key was consumed. False for 'a', '4' and return lets those
        // keys travel on; the space bar alone gives true.
        EXPECT_EQ(handler->DoHandleMyKeys(&event), key == ' ') << key;
    }
    WaitForItems(1); // one picture, from the space bar
    handler->Check4NewFiles();
    EXPECT_EQ(Names(sitting).size(), 1u);
}

TEST_F(NikonTethering, AnExistingTempFileIsUsedWithoutAskingTheBody)
{
    Shoot(1);
    // The extension is the one the stored file type gave the body.
    const std::string tempName = "TempNikonFile" + std::string(handler->GetExtension().Bytes());
    const std::string temp = filetest::Scratch("Temp");
    const Bytes kept = imagefixtures::MakeJPEG(32, 24);
    vorltest::WriteFileBytes(temp + "/" + tempName, kept);
    handler->SetTempFileSpec(filetest::FolderSpec(temp));
    const std::string copy = sitting + "/copy.JPG";
    FSSpec destination = filetest::FolderSpec(sitting);
    destination.name[0] = 8;
    std::memcpy(destination.name + 1, "copy.JPG", 8);
    {
        // A copy that fails keeps the fetched picture.
        vorltest::FailingDataSync failing;
        // The failing flush makes the copy fail, which must leave no file at the destination and
        // the temp file unchanged. The same call after the block succeeds and then removes the
        // temp file.
        handler->GetImageFromCameraCopyOnly(destination);
    }
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(vorltest::ReadFileBytes(temp + "/" + tempName), kept);
    handler->GetImageFromCameraCopyOnly(destination);
    EXPECT_EQ(vorltest::ReadFileBytes(copy), kept);
    EXPECT_FALSE(fs::exists(temp + "/" + tempName));
    EXPECT_EQ(pRefSrc->ulChildCount, 1u); // the body was not asked

    // Without one the waiting picture is fetched into it (not into the sitting's list).
    FSSpec fetched = filetest::FolderSpec(temp);
    handler->SetTempFileSpec(fetched);
    // The returned world belongs to the caller, hence the DisposeGWorld below. Afterwards the item
    // is gone from the body, the temp file is used up and the sitting's list is still empty.
    GWorldPtr image = handler->GetImageFromCamera(true, false);
    EXPECT_NE(image, nullptr);
    if (image)
        DisposeGWorld(image);
    EXPECT_EQ(pRefSrc->ulChildCount, 0u);
    EXPECT_TRUE(Names(temp).empty());
    EXPECT_TRUE(Listed().empty());
}

TEST_F(NikonTethering, TheBodysSettingsAreReadAndSetThroughTheModule)
{
    Shoot(0);
    TNikonBaseCameraHandler* model = handler->GetModelHandler();
    ASSERT_NE(model, nullptr);
    // The setting is a position in the body's list of choices, not its value: 1 stands for "100".
    EXPECT_EQ(model->GetCameraSetting(0x8117), 1); // "100"
    model->ChangeCameraSetting(0x8117, 3);
    EXPECT_EQ(model->GetCameraSetting(0x8117), 3);
    // The raw choice of the quality list is named as the modules name it.
    char names[512] {};
    tagNkMAIDEnum list;
    // The list is read in two steps. This call fills in the description with the element count;
    // then pData is pointed at a buffer, and the array call copies the elements into it.
    ASSERT_TRUE(Command_CapGet(pRefSrc->pObject, 0x8110, kNkMAIDDataType_EnumPtr, NKPARAM(&list)));
    // For these text choices the count is in bytes. Keeping it below the buffer size leaves at
    // least one zero at the end, so strlen can't run past the array.
    ASSERT_LT(list.ulElements, sizeof names);
    list.pData = names;
    ASSERT_TRUE(Command_CapGetArray(pRefSrc->pObject, 0x8110, kNkMAIDDataType_EnumPtr, NKPARAM(&list)));
    std::vector<std::string> choices;
    // The choices lie one after another, each ended by a zero byte. "JPEG Basic" takes 10
    // characters plus the zero, so "JPEG Normal" starts at 11 and "JPEG Fine" at 23.
    for (UInt32 at = 0; at < list.ulElements; at += UInt32(std::strlen(names + at)) + 1)
        choices.emplace_back(names + at);
    EXPECT_EQ(choices,
              std::vector<std::string>({ "JPEG Basic", "JPEG Normal", "JPEG Fine", "RAW (Raw)", "RAW+Fine" }));
}

TEST_F(NikonTethering, ADirectoryBrowseCameraOpensAndAFileDroppedIntoItIsSaved)
{
    const std::string folder = filetest::Scratch("Directory");
    SetCameraDeviceForTesting(nullptr);
    AddGPhotoDirectoryCameraForTesting(folder);
    ASSERT_EQ(handler->FindCamera(), 0);
    char name[256] {};
    ASSERT_TRUE(GetCameraName(pRefSrc, name));
    EXPECT_STREQ(name, "Directory Browse");
    // The file is written only after the camera is open, so the waiting that follows depends on
    // the handler noticing a new file, not on its first listing.
    vorltest::WriteFileBytes(folder + "/DSC_0001.JPG", first);
    WaitForItems(1);
    handler->Check4NewFiles();
    EXPECT_EQ(Names(sitting), std::vector<std::string>({ "0001.JPG" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sitting + "/0001.JPG"), first);
    handler->ClearFileList();
    handler.reset(); // closes the session before the camera goes
    ForgetGPhotoDirectoryCamerasForTesting();
    // TearDown calls into the handler without checking it, so a new one has to take the place of
    // the one destroyed above.
    handler = std::make_unique<TNikonCameraHandler>();
}

// A real body on the station (VORLX_REAL_CAMERA=1): named, a capture saved
// into the sitting, its ISO read and set.
TEST_F(NikonTethering, ARealBodyIsNamedTakesAPictureAndChangesItsSensitivity)
{
    // Runs only when the variable is exactly "1"; anything else skips the test, because it takes a
    // real picture and changes a setting on the camera.
    const char* real = std::getenv("VORLX_REAL_CAMERA");
    if (!real || std::string(real) != "1")
        GTEST_SKIP() << "no real camera on this station";
    SetCameraDeviceForTesting(nullptr);
    ASSERT_EQ(handler->FindCamera(), 0);
    CStr255_AC text;
    handler->GetIconAndStatusText(text);
    EXPECT_NE(text.ToUtf8(), "Nikon Camera Ready\u2026");
    ASSERT_EQ(handler->GrabImage(), 0);
    WaitForItems(1);
    handler->Check4NewFiles();
    EXPECT_EQ(Names(sitting).size(), 1u);
    TNikonBaseCameraHandler* model = handler->GetModelHandler();
    const short iso = model->GetCameraSetting(0x8117);
    ASSERT_GT(iso, 0);
    // Picks a choice that is sure to differ from the current one: 1 becomes 2, and anything else,
    // such as 3, becomes 1. The last line of the test puts the old choice back.
    const short other = iso == 1 ? 2 : 1;
    model->ChangeCameraSetting(0x8117, other);
    EXPECT_EQ(model->GetCameraSetting(0x8117), other);
    model->ChangeCameraSetting(0x8117, iso);
}

TEST(NikonCaptureAppMode, TheVersionComparisonHoldsForGivenTextsAndNeverHere)
{
    struct Case {
        const char* text;
        bool newer;
    };
    // Only 10.x with x of at least 11 counts. "10.1" must not pass as a prefix of "10.11", and
    // "11.0" gives false although it is the higher version.
    for (const Case& c : { Case { "Version 10.11", true }, Case { "version 10.13.6 (Build 17G)", true },
                           Case { "Version 10.15", true }, Case { "Version 10.10", false },
                           Case { "Version 11.0", false }, Case { "Version 10.1", false } })
        EXPECT_EQ(systemVersionTextIsGreaterOrEqualTo11(QString::fromLatin1(c.text)), c.newer) << c.text;
    EXPECT_FALSE(systemVersionIsGreaterOrEqualTo11());
}

// The extensions are matched with the ASCII case rules: in a Turkish locale
// too ".TIF" is a TIFF file.
TEST(NikonCameraModuleFiles, FileDataTypesComeFromTheNameElseTheFirstBytes)
{
    // The opening bytes of a JPEG, of a big-endian TIFF ("MM" and 42) and of neither, used where
    // the name doesn't settle the type.
    const unsigned char jpeg[] = { 0xFF, 0xD8, 0xFF, 0xE0 };
    const unsigned char tiff[] = { 'M', 'M', 0, 42 };
    const unsigned char other[] = { 1, 2, 3, 4 };
    struct Case {
        const char* name;
        const unsigned char* head;
        unsigned expected;
    };
    for (const char* locale : vorltest::kStationLocales) {
        // The locale holds for one round of the loop only; the scope object ends before the next
        // locale is set.
        vorltest::ProcessLocale scope(locale);
        ASSERT_TRUE(scope.IsSet()) << locale << " is not installed (scripts/deps.sh generates it)";
        // Most cases pair a name with contradicting bytes to show that a known extension wins:
        // "DSC_0001.TIF" with JPEG bytes is still 2. With no extension or an unknown one the bytes
        // decide, and "capture.bin" with unknown bytes ends as 4, the same answer as for the raw
        // names.
        for (const Case& c : { Case { "DSC_0001.JPG", other, 1 }, Case { "dsc_0001.jpeg", other, 1 },
                               Case { "DSC_0001.TIF", jpeg, 2 }, Case { "DSC_0001.TIFF", jpeg, 2 },
                               Case { "DSC_0001.NEF", jpeg, 4 }, Case { "DSC_0001.nrw", tiff, 4 },
                               Case { "capture", jpeg, 1 }, Case { "capture.bin", tiff, 2 },
                               Case { "capture.bin", other, 4 } })
            EXPECT_EQ(NikonFileDataTypeOf(c.name, c.head, 4), c.expected) << c.name << " in " << locale;
    }
}

} // namespace
