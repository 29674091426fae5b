// The camera application the operator chose once: asked for when none is
// remembered, remembered as an alias file, started from there, and started
// by a hot-folder sitting when the input preferences say so.

#include "app/CameraApplication.h"
#include "app/Vorl2000Application.h"
#include "capture/CameraStatusWindow.h"
#include "capture/TCameraHandler.h"
#include "foundation/AppFolders.h"
#include "foundation/FileDialogs.h"
#include "foundation/FolderAliases.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreferenceStore.h"
#include "prefs/StartSittingPrefs.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TVORLFileHandler.h"

#include "base/MacErrors.h"
#include "files/DirectoryIDs.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "system/Bundle.h"

#include "support/CompanionAppPeers.h"
#include "support/CompanionPeer.h"
#include "support/FileDialogResponder.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folder at `path` in folder-id form.
FSSpec Folder(const std::string& path)
{
    // The folder is created first so that there is something on disk whose id can be looked up.
    fs::create_directories(path);
    FSSpec fileSpec {};
    SInt16 vRefNum = 0;
    SInt32 dirID = 0;
    DirIDOfPath(path, &vRefNum, &dirID);
    fileSpec.vRefNum = vRefNum;
    fileSpec.parID = dirID;
    // The name stays empty: parID already holds the id of the folder itself, so the result denotes
    // the folder and not an item inside it.
    return fileSpec;
}

// The sorted names in a folder, without the "._" companions that hold resource forks. Searching
// backwards from position 0 can match at the start alone, so this is a prefix test. Other dot
// files stay in: ".hidden" is reported.
std::vector<std::string> Items(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("._", 0) != 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Calls myJumpToApp directly, with Qt running but without starting the application. The folder of
// the remembered alias and the program to be chosen both lie below the test root.
class CameraApplication : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        fFolder = vorltest::TestRoot() + "/VORL CAMERA APP FOLDER";
        gCameraAppFSSpec = Folder(fFolder);
        fTools = vorltest::TestRoot() + "/Applications";
        // Installs a program whose starts fPeers can count by name; the tests choose it in the
        // dialog and wait for its starts.
        fPeers.InstallTool(fTools + "/StudioCameraControlTool");
        // A recognisable earlier name, so a cancelled dialog can be shown to leave the preference
        // as it was.
        getMyInputPrefs()->cameraAppName = CStr31_AC("Old Camera App");
    }

    vorltest::RecordingAlertPresenter fAlerts;
    vorltest::CompanionAppPeers fPeers;
    std::string fFolder;
    std::string fTools;
};

} // namespace

TEST_F(CameraApplication, AChoiceIsAskedForOnceRememberedAndStarted)
{
    fs::create_directories(fFolder);
    // A hidden file by itself is not a remembered application: the call below must still ask.
    std::ofstream(fFolder + "/.hidden") << "x";
    {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerCancel();
        // A cancel comes back as "file not found", which the caller can tell from a successful
        // start.
        EXPECT_EQ(myJumpToApp(&gCameraAppFSSpec, true), fnfErr);
        ASSERT_EQ(dialogs.Records().size(), 1u);
        Str255 prompt = { 0 };
        // The expected prompt is read from the string resources, so a change to the wording there
        // does not break the test.
        GetIndString(prompt, kNavPromptList, 28);
        EXPECT_EQ(dialogs.Records()[0].prompt.toStdString(), CStr255_AC(prompt).ToUtf8());
    }
    // After the cancel the folder, the preference and the count of starts are all unchanged.
    EXPECT_EQ(Items(fFolder), std::vector<std::string> { ".hidden" });
    EXPECT_EQ(getMyInputPrefs()->cameraAppName.ToUtf8(), "Old Camera App");
    EXPECT_TRUE(fPeers.Starts("StudioCameraControlTool").empty());

    {
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(fTools + "/StudioCameraControlTool");
        EXPECT_EQ(myJumpToApp(&gCameraAppFSSpec, true), noErr);
        EXPECT_EQ(dialogs.Records().size(), 1u);
    }
    // The preference keeps the first 20 characters of a name that has 23, while the alias file
    // below carries the name in full.
    EXPECT_EQ(getMyInputPrefs()->cameraAppName.ToUtf8(), "StudioCameraControlT");
    // The hidden file is gone as well: remembering an application clears the folder, so the alias
    // is its one item.
    EXPECT_EQ(Items(fFolder), std::vector<std::string> { "StudioCameraControlTool alias" });
    ASSERT_TRUE(fPeers.WaitForStarts("StudioCameraControlTool", 1));

    // Remembered: started without asking.
    vorltest::FileDialogResponder dialogs;
    EXPECT_EQ(myJumpToApp(&gCameraAppFSSpec, false), noErr);
    EXPECT_TRUE(dialogs.Records().empty());
    // The count runs over the whole test: one start from the choice above and one from the alias.
    ASSERT_TRUE(fPeers.WaitForStarts("StudioCameraControlTool", 2));
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

TEST_F(CameraApplication, AnApplicationThatCannotRunIsChosenAgain)
{
    // A text file without execute permission: the alias to it resolves, but it cannot be started.
    const std::string broken = fTools + "/Not A Program";
    std::ofstream(broken) << "text";
    FSSpec brokenSpec {};
    ASSERT_EQ(PathToFSSpec(broken, &brokenSpec), noErr);
    // Plants the alias directly, as though the operator had chosen this file on an earlier day.
    ASSERT_TRUE(writeAliasFile(brokenSpec, 3));

    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(fTools + "/StudioCameraControlTool");
    EXPECT_EQ(myJumpToApp(&gCameraAppFSSpec, true), noErr);
    EXPECT_EQ(dialogs.Records().size(), 1u);
    // The new choice has taken the place of the broken alias, so the next start does not stumble
    // over it again.
    EXPECT_EQ(Items(fFolder), std::vector<std::string> { "StudioCameraControlTool alias" });
    EXPECT_TRUE(fPeers.WaitForStarts("StudioCameraControlTool", 1));
    EXPECT_TRUE(fAlerts.Alerts().empty());
}

// ---- A hot-folder sitting with the camera application started -------------------------------

namespace {

constexpr IDType kOK = MakeOSType("ok  ");
constexpr IDType kCancel = MakeOSType("canc");

// Runs the full application with a hot-folder camera as its input. The settings are saved before
// the start, because the application takes them from the preference store.
class HotFolderSittingWithCameraApplication : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        ReadPreferences();
        getMyInputPrefs()->input = 15;
        getMyInputPrefs()->kind = kInputKindCamera;
        getMyInputPrefs()->cameraSource.type = 5;
        getMyInputPrefs()->autoLaunchCameraApp = 1;
        getMyInputPrefs()->forceCameraAppToFront = 1;
        // Factory values make the questions at the start of a sitting predictable; the test's
        // responder answers just the windows it knows.
        setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
        getBaseNamePrefPtr()->type = 0;
        SavePreferences();
        fHot = vorltest::TestRoot() + "/Camera Hot Folder";
        fs::create_directories(fHot);
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp->fMainWindow, nullptr);
    }
    // Takes the sitting apart from the outside in: windows, then the input handler, then the
    // camera handler, and the application at the end.
    void TearDown() override
    {
        SetModalResponder(nullptr);
        for (const IDType id : { kPreviewWindowIdentifier, kCameraWindowIdentifier })
            if (TWindow* window = FindWindowWithIdentifier(id))
                window->Close();
        // The preview window was closed just above, so the application must not keep a pointer to
        // it while it stops.
        if (fApp)
            fApp->fPreviewWindow = nullptr;
        if (TVORLFileHandler* handler = getCurrentInputHandler()) {
            // The sitting is ended and its list emptied while the handler still exists;
            // StopApplication comes after that.
            handler->SetStartSitting(false);
            handler->ClearFileList();
        }
        if (TCameraHandler* camera = getCurrentCameraHandler())
            camera->ProcessFunction12();
        vorltest::StopApplication(fApp);
    }

    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TVorl2000Application> fApp;
    std::string fHot;
};

} // namespace

TEST_F(HotFolderSittingWithCameraApplication, TheRememberedCameraApplicationStartsOnce)
{
    vorltest::CompanionAppPeers peers;
    const std::string tools = vorltest::TestRoot() + "/Applications";
    peers.InstallTool(tools + "/StudioCameraControlTool");
    FSSpec tool {};
    ASSERT_EQ(PathToFSSpec(tools + "/StudioCameraControlTool", &tool), noErr);
    // Remembered before the sitting begins, so the start has an application to launch and no
    // reason to ask for one.
    ASSERT_TRUE(writeAliasFile(tool, 3));

    // Plays the operator for the modal windows: fills in the names where a window wants one,
    // confirms the three known windows and cancels any other instead of leaving it open.
    SetModalResponder([&](TWindow* window) {
        const auto type = [&](IDType id, const char* text) {
            // A field that is missing or is not an edit text is passed over silently; the window
            // is confirmed all the same.
            if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(id)))
                field->SetText(CStr255_AC::FromUtf8(text), false);
        };
        if (window->GetIdentifier() == MakeOSType("ctfw"))
            type(MakeOSType("ctnm"), "Jones Family");
        if (window->GetIdentifier() == MakeOSType("bsnw"))
            type(MakeOSType("bsnm"), "Jones");
        return window->GetIdentifier() == MakeOSType("pcco") || window->GetIdentifier() == MakeOSType("ctfw")
                || window->GetIdentifier() == MakeOSType("bsnw")
            ? kOK
            : kCancel;
    });
    vorltest::FileDialogResponder dialogs;
    // The dialog gets one answer, the hot folder. Asking for the camera application too would show
    // up as a second record.
    dialogs.AnswerPath(fHot);
    // Must exist before the click, since it captures what is written to the error stream from here
    // on.
    vorltest::StderrCapture log;

    auto* start = dynamic_cast<TButton*>(fApp->fMainWindow->FindSubView(MakeOSType("stsi")));
    ASSERT_NE(start, nullptr);
    auto* widget = qobject_cast<QAbstractButton*>(start->GetWidget());
    ASSERT_NE(widget, nullptr);
    // Clicks the real Qt button, so the whole path from widget to sitting is covered and not just
    // the command behind it.
    widget->click();

    ASSERT_NE(fApp->fPreviewWindow, nullptr);
    ASSERT_TRUE(peers.WaitForStarts("StudioCameraControlTool", 1));
    // Shows that something does not happen: a second start gets a short time to appear, and the
    // wait has to run out.
    EXPECT_FALSE(peers.WaitForStarts("StudioCameraControlTool", 2, 300));
    EXPECT_EQ(dialogs.Records().size(), 1u); // the hot folder only: no application was asked for
    const std::string text = log.Text();
    EXPECT_EQ(text.find("not available"), std::string::npos) << text;
}
