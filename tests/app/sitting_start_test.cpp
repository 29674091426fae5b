// Starting a sitting in the started application: the order in which the
// camera handler is driven and how each refusal ends, the combination of
// input and sitting sets, the low-disk warning, a hot-folder sitting from
// the click on 'stsi' to the picture copied into its sitting folder, and two
// hot-folder sittings in a row with the return to the main window between.

#include "sittings/CurrentCameraHandler.h"
#include "app/MainWindow.h"
#include "app/StartSitting.h"
#include "app/Vorl2000Application.h"
#include "capture/CameraStatusWindow.h"
#include "prefs/InputPrefs.h"
#include "capture/TCameraHandler.h"
#include "capture/TDummyCameraHandler.h"
#include "preview/TPreviewImageWindow.h"
#include "foundation/AppFolders.h"
#include "prefs/PreferenceStore.h"
#include "prefs/CombineSittingPrefs.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/TFile.h"
#include "files/Volumes.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/SysBeep.h"

#include "support/CompanionPeer.h"
#include "support/FileDialogResponder.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The identifiers a modal responder returns in place of a click. MakeOSType is given four
// characters, so "ok" is padded with two spaces and must stay so to match.
constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kCancel = MakeOSType("canc");

// Gathers the texts of alert 1001 only, joining its first two parameters; alerts with other
// numbers are left out here and show up in AlertIDs instead.
std::vector<std::string> Messages(const vorltest::RecordingAlertPresenter& alerts)
{
    std::vector<std::string> texts;
    for (const auto& call : alerts.Alerts())
        if (call.alertID == 1001)
            texts.push_back(call.params[0] + call.params[1]);
    return texts;
}

// Lists the recorded alerts in the order they were posed, 1001 included. The recorder keeps adding
// to its list, so callers that repeat a step compare only the part after the size they noted
// before it.
std::vector<short> AlertIDs(const vorltest::RecordingAlertPresenter& alerts)
{
    std::vector<short> ids;
    for (const auto& call : alerts.Alerts())
        ids.push_back(call.alertID);
    return ids;
}

// Reads the preferences on each call, so the answer follows the running application. The spec has
// an empty name and therefore stands for the directory itself; callers append "/" and a sitting
// folder's name.
std::string MainImagesFolder()
{
    const tSittingDirectoryStruct* prefs = getMySittingDirectoryPrefs();
    std::string path;
    FSSpecToPath(FSSpec { prefs->mainVRefNum, prefs->mainDirID, {} }, path);
    return path;
}

// Ends what a started sitting left running before the application goes:
// its windows, its images and the copies it remembers.
void CloseSittingWindows(TVorl2000Application& application)
{
    for (const IDType id : { kPreviewWindowIdentifier, kCameraWindowIdentifier })
        if (TWindow* window = FindWindowWithIdentifier(id))
            window->Close();
    // The windows above are found by identifier, not through this pointer, so closing them does
    // not clear it here and it is reset by hand.
    application.fPreviewWindow = nullptr;
    if (TVORLFileHandler* handler = getCurrentInputHandler()) {
        // This also runs after tests that never got as far as a sitting. With a RecordingCamera it
        // adds to the log, which does no harm because the test body has finished its comparisons
        // by then.
        handler->SetStartSitting(false);
        handler->ClearFileList();
    }
    if (TCameraHandler* camera = getCurrentCameraHandler())
        camera->ProcessFunction12();
}

// An input handler whose camera steps are recorded, with the status each
// step answers.
class RecordingCamera : public TVORLFileHandler, public TCameraHandler {
public:
    // One log for all entries, in the order they happen. Tests compare the whole vector, so an
    // extra, missing or swapped step fails.
    std::vector<std::string> calls;
    // The answer of FindCamera: 0 lets the start go on, while the tests use -99, -1 and -43 to
    // refuse it.
    short findCamera { 0 };
    // The number of images the handler claims to have. It stays 0 in the tests here, which is what
    // makes a sitting of kInputKindFile end with "No images were found!".
    short files { 0 };

    // Logs the call and then passes it on to the base class, so that IsStartSitting still reports
    // the real state next to the log.
    void SetStartSitting(bool on) override
    {
        calls.push_back(on ? "SetStartSitting(true)" : "SetStartSitting(false)");
        TVORLFileHandler::SetStartSitting(on);
    }
    short GetNumberOfFiles() override { return files; }
    // Only logs and does not pass the call on, so a main window seen afterwards was not brought
    // back by this method.
    void ExitToMain() override { calls.push_back("ExitToMain"); }

    short ProcessFunction1() override { return Step("1"); }
    short ProcessFunction2() override { return Step("2"); }
    short ProcessFunction3() override { return Step("3"); }
    short FindCamera() override
    {
        calls.push_back("FindCamera");
        return findCamera;
    }
    short ProcessFunction4() override { return Step("4"); }
    // Looks around before logging its own step: the start-sitting handler and the camera window
    // leave an entry ahead of "5" only if they already exist. That is how the expected lists prove
    // both are set up after SetStartSitting(true) and before this step.
    short ProcessFunction5() override
    {
        if (GetStartSittingHandler())
            calls.push_back("start-sitting handler");
        if (FindWindowWithIdentifier(kCameraWindowIdentifier))
            calls.push_back("cams");
        return Step("5");
    }
    short ProcessFunction6() override { return Step("6"); }
    short ProcessFunction7() override { return Step("7"); }
    short ProcessFunction8() override { return Step("8"); }
    short ProcessFunction10() override { return Step("10"); }
    short ProcessFunction11() override { return Step("11"); }
    short ProcessFunction12() override { return Step("12"); }
    short ProcessFunction13() override { return Step("13"); }

private:
    // Answers 0, meaning no error, so that only FindCamera can stop a start.
    short Step(const char* name)
    {
        calls.emplace_back(name);
        return 0;
    }
};

class SittingStart : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs; this is why TearDown asks
    // whether there is an application.
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp->fMainWindow, nullptr);
    }
    void TearDown() override
    {
        // The responder goes first, because the lambdas set by the tests refer to locals of a test
        // body that has already ended. The mount table is put back because the low-disk test sets
        // byte counts of its own, and the windows close while the application still exists.
        SetModalResponder(nullptr);
        UseSystemMountTable();
        if (fApp)
            CloseSittingWindows(*fApp);
        vorltest::StopApplication(fApp);
    }

    // The recording handler becomes the application's input handler.
    RecordingCamera& UseRecordingCamera()
    {
        // The same object is handed over twice, once for each of its base types, and the lambda is
        // what deletes it. The returned reference is good only until the current input handler is
        // destroyed, which a further call of this method does.
        auto* camera = new RecordingCamera;
        destroyCurrentInputHandler();
        adoptCurrentInputHandler(camera, camera, [camera] { delete camera; });
        return *camera;
    }

    // Declared before the application, so the recorder is built before it and outlives it when the
    // members are destroyed in reverse order.
    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TVorl2000Application> fApp;
};

} // namespace

TEST_F(SittingStart, TheCameraStepsRunInOrderAndTheSittingRuns)
{
    RecordingCamera& camera = UseRecordingCamera();
    tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    sitting->folderCreationStringOrder = 1; // a date-time folder: nothing asked
    // With no folder copy and with the operation window entered, the start should run through to
    // the preview window without a question.
    sitting->copyImagePref.doSittingFolderCopy = 0;
    sitting->copyImagePref.enterOperationWindow = 1;
    getMyInputPrefs()->kind = kInputKindCamera;

    fApp->DoMenuCommand(1203);

    // Step 8 comes before step 7, and 13 ends a start that succeeded. A file sitting without
    // images has the same steps up to "7" and then SetStartSitting(false), "12" and ExitToMain in
    // place of "13".
    EXPECT_EQ(camera.calls, (std::vector<std::string> { "1", "2", "3", "FindCamera", "4", "SetStartSitting(true)",
                                                        "start-sitting handler", "cams", "5", "6", "8", "7", "13" }));
    EXPECT_TRUE(camera.IsStartSitting());
    EXPECT_NE(fApp->fPreviewWindow, nullptr);
    EXPECT_FALSE(fApp->fMainWindow->IsShown());
}

TEST_F(SittingStart, RefusalsEndTheStartAsEachOneSays)
{
    // The expected text comes from entry 8 of string list 4004, so the test follows the resource
    // and not a copy of its wording. The application has to be running by now, which SetUp has
    // seen to.
    const std::string notFound = [] {
        Str255 text = { 0 };
        GetIndString(text, 4004, 8);
        return CStr255_AC(text).ToUtf8();
    }();
    // All three answers stop the start before step 4, so SetStartSitting(true) is never reached.
    // -99 ends it silently and without step 10; -1 runs step 10 and beeps; -43 does the same and
    // also shows the not-found text.
    const struct {
        short findCamera;
        std::vector<std::string> calls;
        std::vector<std::string> messages;
        int beeps;
    } cases[] = {
        { -99, { "1", "2", "3", "FindCamera" }, {}, 0 },
        { -1, { "1", "2", "3", "FindCamera", "10" }, {}, 1 },
        { -43, { "1", "2", "3", "FindCamera", "10" }, { notFound }, 1 },
    };
    for (const auto& c : cases) {
        // Each pass gets a fresh handler with an empty log, while the alert recorder and the beep
        // counter live on. Hence the noted size and the reset below.
        RecordingCamera& camera = UseRecordingCamera();
        camera.findCamera = c.findCamera;
        const std::size_t shownBefore = Messages(fAlerts).size();
        ResetSysBeepCount();

        fApp->DoMenuCommand(1203);

        EXPECT_EQ(camera.calls, c.calls) << c.findCamera;
        const std::vector<std::string> shown = Messages(fAlerts);
        EXPECT_EQ(std::vector<std::string>(shown.begin() + shownBefore, shown.end()), c.messages) << c.findCamera;
        EXPECT_EQ(SysBeepCount(), c.beeps) << c.findCamera;
        EXPECT_FALSE(camera.IsStartSitting()) << c.findCamera;
        EXPECT_TRUE(fApp->fMainWindow->IsShown());
    }
}

TEST_F(SittingStart, AFileSittingWithoutImagesSaysSoAndCleansUp)
{
    RecordingCamera& camera = UseRecordingCamera();
    tStartSittingPrefStruct* sitting = getMyStartSittingPrefs();
    sitting->folderCreationStringOrder = 1;
    sitting->copyImagePref.doSittingFolderCopy = 0;
    sitting->copyImagePref.enterOperationWindow = 1;
    getMyInputPrefs()->kind = kInputKindFile;

    fApp->DoMenuCommand(1203);

    EXPECT_EQ(Messages(fAlerts), std::vector<std::string> { "No images were found!" });
    // The lack of images is acted on only after steps 8 and 7, when the handler and the windows
    // are already up. The checks that follow therefore make sure that each of these is taken down
    // again.
    EXPECT_EQ(camera.calls, (std::vector<std::string> { "1", "2", "3", "FindCamera", "4", "SetStartSitting(true)",
                                                        "start-sitting handler", "cams", "5", "6", "8", "7",
                                                        "SetStartSitting(false)", "12", "ExitToMain" }));
    EXPECT_EQ(camera.GetFileList()->GetSize(), 0);
    EXPECT_EQ(FindWindowWithIdentifier(kCameraWindowIdentifier), nullptr);
    EXPECT_EQ(camera.GetStartSittingHandler(), nullptr);
    EXPECT_EQ(fApp->fPreviewWindow, nullptr);
    EXPECT_TRUE(fApp->fMainWindow->IsShown());
}

TEST_F(SittingStart, TheCombinationWindowSwitchesSetsAndKeepsTheHandlerOfTheSameInputType)
{
    RecordingCamera& camera = UseRecordingCamera();
    // -99 ends the start right after FindCamera and without a message: enough to see which handler
    // is driven, with no sitting left running for the second command.
    camera.findCamera = -99;
    getMyCombineSittingPrefs()->prompt = 1;
    // Both input sets get the same input type, the condition under which changing sets must keep
    // the present handler. A different value here would make the pointer comparison below
    // meaningless.
    getNewInputPrefs(2)->input = getMyInputPrefs()->input;
    std::vector<std::string> titles;
    IDType answer = MakeOSType("com2");
    // Notes the titles of the two buttons, then gives the answer. The variable is captured by
    // reference, so assigning kCancel to it later changes the reply without setting a new
    // responder.
    SetModalResponder([&](TWindow* window) {
        for (const IDType id : { MakeOSType("com1"), MakeOSType("com2") })
            if (auto* button = dynamic_cast<TButton*>(window->FindSubView(id))) {
                CStr255_AC title;
                button->GetText(title);
                titles.push_back(title.ToUtf8());
            }
        return answer;
    });

    fApp->DoMenuCommand(1203);

    EXPECT_EQ(titles, (std::vector<std::string> { "Input 1 - Sitting 1", "Input 2 - Sitting 2" }));
    EXPECT_EQ(getMyInputPrefs()->currentInputPref, 2);
    EXPECT_EQ(getMyStartSittingPrefs()->currentStartSittingPref, 2);
    EXPECT_EQ(getCurrentInputHandler(), static_cast<TVORLFileHandler*>(&camera));
    EXPECT_EQ(camera.calls.front(), "1");

    camera.calls.clear();
    // Cancelling the combination window must end the command before the first camera step, so the
    // log stays empty.
    answer = kCancel;
    fApp->DoMenuCommand(1203);
    EXPECT_TRUE(camera.calls.empty());
}

TEST_F(SittingStart, TheStartSittingPopupStartsAndCopiesACardLeavingTheChoiceAsItWas)
{
    RecordingCamera& camera = UseRecordingCamera();
    camera.findCamera = -99;
    auto* popup = dynamic_cast<TPopup*>(fApp->fMainWindow->FindSubView(MakeOSType("pop2")));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(std::vector<bool>({ popup->IsItemEnabled(1), popup->IsItemEnabled(2), popup->IsItemEnabled(3),
                                  popup->IsItemEnabled(4) }),
              std::vector<bool>({ false, false, true, true }));
    // Sets the item and then hands the hit to the main window directly, in that order, so the new
    // choice is already in place when the event is handled.
    const auto choose = [&](short item) {
        popup->SetCurrentItem(item, false);
        fApp->fMainWindow->DoEvent(mPopupHit, popup, nullptr);
    };

    choose(3);
    EXPECT_EQ(camera.calls, (std::vector<std::string> { "1", "2", "3", "FindCamera" }));

    // Input type 10: the card copy with choice 2, which alert 1012 stops.
    camera.calls.clear();
    getMyInputPrefs()->input = 10;
    // The stored choice is set to 1 so that it differs from the 2 the card copy works with.
    // Finding 1 again at the end shows that the copy did not leave its own choice behind.
    getMyStartSittingPrefs()->defaultStartSittingChoice = 1;
    // The answer has to be queued before the choice, because the alert is posed and answered
    // inside that call.
    fAlerts.QueueAnswer(2);
    choose(4);
    EXPECT_EQ(AlertIDs(fAlerts), std::vector<short> { 1012 });
    EXPECT_TRUE(camera.calls.empty());
    EXPECT_EQ(getMyStartSittingPrefs()->defaultStartSittingChoice, 1);
}

TEST_F(SittingStart, LowDiskWarningBelowOneHundredMillionFreeBytes)
{
    MountedVolume volume;
    // The volume that holds the main sitting folder is the one whose space counts, so its mount
    // point is where the test's byte counts are set.
    ASSERT_TRUE(VolumeByRefNum(getMySittingDirectoryPrefs()->mainVRefNum, volume));
    // The limit is strict: 100000000 free bytes pass without a word and 99999999 give alert 1058.
    // A zero in either column means the figure is unknown, and then no warning appears even though
    // 0 is below the limit.
    const struct {
        UInt64 freeBytes;
        UInt64 totalBytes;
        bool warned;
    } cases[] = {
        { 100000000, 500000000000, false },
        { 99999999, 500000000000, true },
        { 0, 500000000000, false },       // nothing known about the free space
        { 99999999, 0, false },           // nor about the disk
        { 500000000000, 500000000000, false },
    };
    for (const auto& c : cases) {
        SetVolumeBytesForTesting(volume.mountPoint, c.freeBytes, c.totalBytes);
        const std::size_t before = fAlerts.Alerts().size();
        // An answer is queued on passes without an alert too. All of them are 2, so one left over
        // changes nothing for a later pass.
        fAlerts.QueueAnswer(2);
        fApp->CheckForAvailableHardDiskSpace();
        const std::vector<short> ids = AlertIDs(fAlerts);
        EXPECT_EQ(std::vector<short>(ids.begin() + before, ids.end()),
                  c.warned ? std::vector<short> { 1058 } : std::vector<short> {})
            << c.freeBytes << " of " << c.totalBytes;
    }
}

// ---- A hot-folder sitting from start to finish ---------------------------------------------------

namespace {

class HotFolderSittingStart : public ::testing::Test {
protected:
    // The order matters: the Qt application first, then the preferences are read, changed and
    // saved, and only then is the application started, so that it picks its input handler from the
    // saved values.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        // Start-up as vorlx does it, from the saved preferences: the hot
        // folder, the factory start-sitting values but a typed base name.
        ReadPreferences();
        getMyInputPrefs()->input = 15;
        getMyInputPrefs()->kind = kInputKindCamera;
        getMyInputPrefs()->cameraSource.type = 5;
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        getBaseNamePrefPtr()->type = 0;
        SavePreferences();
        fHot = vorltest::TestRoot() + "/Camera Hot Folder";
        fs::create_directories(fHot);
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp->fMainWindow, nullptr);
    }
    void TearDown() override
    {
        SetModalResponder(nullptr);
        if (fApp)
            CloseSittingWindows(*fApp);
        vorltest::StopApplication(fApp);
    }

    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TVorl2000Application> fApp;
    std::string fHot;
};

} // namespace

TEST_F(HotFolderSittingStart, APictureDroppedIntoTheHotFolderLandsInTheSittingFolder)
{
    // Input type 15 with camera source 5 must have given the real hot-folder handler; no recording
    // handler is used in this test.
    ASSERT_NE(dynamic_cast<TDummyCameraHandler*>(getCurrentInputHandler()), nullptr);
    std::vector<IDType> posed;
    // Notes every window posed, fills in the customer and base names, and accepts the three
    // expected windows. Any other window is cancelled and still noted, so the comparison of the
    // list reveals it.
    SetModalResponder([&](TWindow* window) {
        posed.push_back(window->GetIdentifier());
        const auto type = [&](IDType id, const char* text) {
            if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(id)))
                field->SetText(CStr255_AC::FromUtf8(text), false);
        };
        if (window->GetIdentifier() == MakeOSType("ctfw"))
            type(MakeOSType("ctnm"), "Smith Family");
        if (window->GetIdentifier() == MakeOSType("bsnw"))
            type(MakeOSType("bsnm"), "Smith");
        return window->GetIdentifier() == MakeOSType("pcco") || window->GetIdentifier() == MakeOSType("ctfw")
                || window->GetIdentifier() == MakeOSType("bsnw")
            ? kOK
            : kCancel;
    });
    vorltest::FileDialogResponder dialogs;
    // Answers the file dialog with the hot folder. The responder object has to be in scope when
    // the button is clicked.
    dialogs.AnswerPath(fHot);

    // The operator clicks 'stsi'.
    auto* start = dynamic_cast<TButton*>(fApp->fMainWindow->FindSubView(MakeOSType("stsi")));
    ASSERT_NE(start, nullptr);
    // The window is brought up to date before the grab. The picture is saved for people to look
    // at; nothing compares it.
    fApp->fMainWindow->UpdateWindow();
    fApp->fMainWindow->GetSurface()->grab().save(QString::fromStdString(std::string(VORL_BINARY_DIR) + "/sitting_start_main.png"));
    auto* widget = qobject_cast<QAbstractButton*>(start->GetWidget());
    ASSERT_NE(widget, nullptr);
    // Clicks the Qt widget itself, so the start takes the operator's route. The windows are
    // answered by the responder during the click, so the results can be checked straight after it.
    widget->click();

    EXPECT_EQ(posed, (std::vector<IDType> { MakeOSType("pcco"), MakeOSType("ctfw"), MakeOSType("bsnw") }));
    EXPECT_EQ(Messages(fAlerts), std::vector<std::string> {});
    ASSERT_NE(fApp->fPreviewWindow, nullptr);
    EXPECT_NE(FindWindowWithIdentifier(kCameraWindowIdentifier), nullptr);
    const std::string sittingFolder = MainImagesFolder() + "/Smith Family";
    ASSERT_TRUE(fs::is_directory(sittingFolder));

    // A camera's software writes the picture over one second.
    const std::string source = vorltest::TestRoot() + "/IMG_0123.source";
    // 2 MiB, which is eight blocks of 262144 bytes for the writer below. The shift by 11 changes
    // the pattern every 2048 bytes: offset 2 gives 6 and offset 2050 gives 7, so neighbouring
    // stretches differ and a shifted copy shows.
    std::vector<unsigned char> bytes(2 * 1024 * 1024);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>((i * 131 + (i >> 11)) & 0xFF);
    // FF D8 is the marker a JPEG file begins with. The bytes after it are only a pattern and not a
    // picture that could be decoded.
    bytes[0] = 0xFF;
    bytes[1] = 0xD8;
    // The source lies outside the hot folder, so the handler sees nothing but the file that grows
    // there.
    vorltest::WriteFileBytes(source, bytes);
    QProcess writer;
    // Descriptor 3 stays open across all eight dd calls, so the file grows by 256 KiB every 0.125
    // seconds and is closed only at the end. A copy taken too early would be short and fail the
    // byte comparison. "writer" fills $0, which makes the hot folder $1 and the source $2.
    writer.start("/bin/sh", { "-c",
                              "exec 3>\"$1/IMG_0123.JPG\"; i=0; while [ $i -lt 8 ]; do "
                              "dd if=\"$2\" bs=262144 skip=$i count=1 status=none >&3; sleep 0.125; i=$((i+1)); done; "
                              "exec 3>&-",
                              "writer", QString::fromStdString(fHot), QString::fromStdString(source) });
    ASSERT_TRUE(writer.waitForStarted());
    // Pumps events instead of blocking on the process, so the application keeps running while the
    // file is still growing.
    ASSERT_TRUE(vorltest::PumpUntil([&] { return writer.state() == QProcess::NotRunning; }, 10000));
    ASSERT_EQ(writer.exitCode(), 0);

    // The typed base name Smith takes the place of IMG, and the number 0123 loses its leading
    // zero.
    const std::string copied = sittingFolder + "/Smith_123.JPG";
    const auto listedOnce = [&] {
        TImageFileList* list = getCurrentInputHandler()->GetFileList();
        int count = 0;
        // The image list counts from 1. The file name is a Pascal string with its length in the
        // first byte, so the text starts one byte later.
        for (long i = 1; i <= list->GetSize(); ++i) {
            const FSSpec& file = list->GetImage(i)->GetFile()->GetFileSpec();
            count += std::string(reinterpret_cast<const char*>(file.name + 1), file.name[0]) == "Smith_123.JPG";
        }
        return count;
    };
    // Waits for both the file and its entry in the list, as one may appear before the other. The
    // count must be exactly 1, so a picture listed twice fails as well.
    EXPECT_TRUE(vorltest::PumpUntil([&] { return fs::exists(copied) && listedOnce() == 1; }, 10000));
    EXPECT_EQ(vorltest::ReadFileBytes(copied), bytes);
    EXPECT_EQ(listedOnce(), 1);
    EXPECT_TRUE(fs::exists(fHot + "/IMG_0123.JPG"));
    fApp->fPreviewWindow->UpdateWindow();
    fApp->fPreviewWindow->GetSurface()->grab().save(QString::fromStdString(std::string(VORL_BINARY_DIR) + "/sitting_start_preview.png"));
}

namespace {

// The files of a folder whose names end in ".JPG".
std::vector<std::string> JpegsIn(const std::string& folder)
{
    // A folder that does not exist yet gives an empty list, so this can be polled from the moment
    // a sitting starts. The order of the names is unspecified; callers take the first one only
    // when there is just one.
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".JPG" && entry.path().filename().string().rfind("._", 0) != 0)
                names.push_back(entry.path().filename().string()); // not the sidecars of the images' records
    return names;
}

} // namespace

TEST_F(HotFolderSittingStart, TwoSittingsInARowEachTakeTheirOwnPicturesAndTheReturnEndsTheFirst)
{
    // The operator's answer to alert 1056 (delete the copied pictures from
    // the hot folder), or none when the preference deletes them unasked.
    struct Case {
        bool deleteOnReturn;
        std::vector<short> alertsAtReturn;
    };
    // Both passes run in the same application and main images folder, so the folder names end in 1
    // for the first and 2 for the second to keep their pictures apart.
    for (const Case& c : { Case { false, { 1056 } }, Case { true, {} } }) {
        SCOPED_TRACE(c.deleteOnReturn ? "deleteHotFolderOnReturnToMain on" : "deleteHotFolderOnReturnToMain off");
        getMyInputPrefs()->deleteHotFolderOnReturnToMain = c.deleteOnReturn ? 1 : 0;

        // Returns nothing, as the ASSERT macros inside require; a failed one leaves this lambda
        // and not the whole test.
        const auto startSitting = [&](const std::string& customer, const std::string& base) {
            SetModalResponder([&](TWindow* window) {
                const auto type = [&](IDType id, const std::string& text) {
                    if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(id)))
                        field->SetText(CStr255_AC::FromUtf8(text.c_str()), false);
                };
                if (window->GetIdentifier() == MakeOSType("ctfw"))
                    type(MakeOSType("ctnm"), customer);
                if (window->GetIdentifier() == MakeOSType("bsnw"))
                    type(MakeOSType("bsnm"), base);
                return window->GetIdentifier() == MakeOSType("pcco") || window->GetIdentifier() == MakeOSType("ctfw")
                        || window->GetIdentifier() == MakeOSType("bsnw")
                    ? kOK
                    : kCancel;
            });
            vorltest::FileDialogResponder dialogs;
            dialogs.AnswerPath(fHot);
            auto* start = dynamic_cast<TButton*>(fApp->fMainWindow->FindSubView(MakeOSType("stsi")));
            ASSERT_NE(start, nullptr);
            auto* widget = qobject_cast<QAbstractButton*>(start->GetWidget());
            ASSERT_NE(widget, nullptr);
            widget->click();
            // The responder refers to the parameters of this call, so it must be gone before the
            // call returns.
            SetModalResponder(nullptr);
            ASSERT_NE(fApp->fPreviewWindow, nullptr);
        };
        // The camera's software writes a whole picture under its own name.
        const auto takePicture = [&](unsigned char fill) {
            // The fill byte tells the two pictures apart, since both arrive under the same file
            // name.
            std::vector<unsigned char> bytes(64 * 1024, fill);
            bytes[0] = 0xFF;
            bytes[1] = 0xD8;
            const std::string temporary = vorltest::TestRoot() + "/IMG_0001.partial";
            vorltest::WriteFileBytes(temporary, bytes);
            // The picture is written elsewhere under the test root and then renamed, so it appears
            // in the hot folder already complete, unlike the slowly growing file of the test
            // before.
            fs::rename(temporary, fHot + "/IMG_0001.JPG");
            return bytes;
        };

        const std::string smith = MainImagesFolder() + "/Smith Family " + (c.deleteOnReturn ? "2" : "1");
        const std::string jones = MainImagesFolder() + "/Jones Family " + (c.deleteOnReturn ? "2" : "1");
        startSitting(fs::path(smith).filename().string(), "Smith");
        const std::vector<unsigned char> first = takePicture(0x11);
        // The return must not begin before the first picture has been copied, or there would be
        // nothing to delete from the hot folder.
        ASSERT_TRUE(vorltest::PumpUntil([&] { return JpegsIn(smith).size() == 1; }, 10000));

        // Back to the main window from the preview window.
        fApp->fPreviewWindow->Select();
        const std::size_t before = fAlerts.Alerts().size();
        // Answer 2 to alert 1056 has the copied pictures deleted. When the preference is on no
        // alert asks for it, and the deletion checked below must happen all the same.
        fAlerts.QueueAnswer(2);
        // The end-of-sitting window (1023) keeps the sitting's pictures.
        SetModalResponder([](TWindow*) { return MakeOSType("main"); });
        fApp->DoMenuCommand(1000);
        const std::vector<short> ids = AlertIDs(fAlerts);
        EXPECT_EQ(std::vector<short>(ids.begin() + before, ids.end()), c.alertsAtReturn);
        EXPECT_EQ(fApp->fPreviewWindow, nullptr);
        EXPECT_FALSE(fs::exists(fHot + "/IMG_0001.JPG")) << "the copied picture is deleted from the hot folder";
        EXPECT_EQ(JpegsIn(smith).size(), 1u) << "the sitting keeps its picture";

        // The next customer's camera starts its numbering again.
        startSitting(fs::path(jones).filename().string(), "Jones");
        // The name IMG_0001.JPG was already copied in the first sitting. It must count as new
        // here, so whatever the first sitting remembered of its copies has to be gone.
        const std::vector<unsigned char> second = takePicture(0x22);
        ASSERT_TRUE(vorltest::PumpUntil([&] { return JpegsIn(jones).size() == 1; }, 10000))
            << "the second sitting's first picture is copied";
        EXPECT_EQ(vorltest::ReadFileBytes(jones + "/" + JpegsIn(jones).front()), second);
        // The first sitting's picture is read again, to show that the second one of the same name
        // neither replaced nor changed it.
        EXPECT_EQ(vorltest::ReadFileBytes(smith + "/" + JpegsIn(smith).front()), first);

        // The second sitting is ended in the same way, so that the next pass finds the main window
        // with no sitting running; the ASSERT stops the test if it does not.
        fApp->fPreviewWindow->Select();
        fAlerts.QueueAnswer(2);
        SetModalResponder([](TWindow*) { return MakeOSType("main"); });
        fApp->DoMenuCommand(1000);
        SetModalResponder(nullptr);
        ASSERT_EQ(fApp->fPreviewWindow, nullptr);
    }
}
