// The utilities window as the operator reaches it from the main control
// window: opened once, its buttons posing their windows, Escape and Return
// going back, and the other ways to the delete-sitting-folder window.

#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/UtilitiesWindow.h"
#include "app/Vorl2000Application.h"
#include "foundation/FolderAliases.h"
#include "foundation/ProgressIndicator.h"
#include "net/InternetUploadPrefs.h"
#include "prefs/DumpPaths.h"
#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "prefs/SittingDirectoryPrefs.h"

#include "files/Volumes.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Window.h"
#include "system/UserDefaults.h"

#include "support/FileDialogResponder.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Packs four characters into an identifier, the first in the highest byte: "util" becomes
// 0x7574696C. The casts to UInt8 keep a character above 127 from spreading its sign into the other
// bytes. The code must have four characters, so shorter ones are padded with spaces.
IDType Id(const char* code)
{
    return IDType((UInt8(code[0]) << 24) | (UInt8(code[1]) << 16) | (UInt8(code[2]) << 8) | UInt8(code[3]));
}

// The reverse of Id, so that a failed comparison prints "dsfw" and not a number.
std::string Code(IDType id)
{
    return std::string { char(id >> 24), char(id >> 16), char(id >> 8), char(id) };
}

// Starts the application for each test and records the windows it poses. A test that installs its
// own modal responder replaces the recording one and has to add to fPosed itself.
class UtilitiesWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        fApp = vorltest::StartApplication(1000);
        ASSERT_NE(fApp->fMainWindow, nullptr);
        // Every window posed is recorded and cancelled.
        SetModalResponder([this](TWindow* window) {
            fPosed.push_back(Code(window->GetIdentifier()));
            return MakeOSType("canc");
        });
    }
    void TearDown() override
    {
        // The responder holds a pointer to this fixture, so it is removed before the fixture goes
        // away.
        SetModalResponder(nullptr);
        UseSystemMountTable();
        // The pointer is null when the test has already closed the window. An open one is closed
        // while the application is still running.
        if (gUtilitiesWindow)
            gUtilitiesWindow->Close();
        vorltest::StopApplication(fApp);
    }

    // Sends the button event straight to the window without a mouse click, so it also reaches a
    // hidden button or a hidden window, as the tests do with "burn" and with the main window.
    void Hit(TWindow* window, const char* id)
    {
        window->DoEvent(mButtonHit, window->FindSubView(Id(id)), nullptr);
    }

    static void PressEscape(TWindow* window)
    {
        EventRecord record {};
        record.what = keyDown;
        // A key event's message holds the character in the low byte and the key code in the next
        // one: 27 and 0x35 give 0x351B.
        record.message = 27 | (0x35u << 8);
        TToolboxEvent escape(record);
        window->DoKeyEvent(&escape);
    }

    // Returns the global pointer without passing on ownership. It becomes null when the window
    // closes, so a test must fetch it again after reopening.
    TWindow* OpenUtilities()
    {
        Hit(fApp->fMainWindow, "util");
        return gUtilitiesWindow;
    }

    // Declared before fApp, so it exists before the application starts and is destroyed after it.
    vorltest::RecordingAlertPresenter fAlerts;
    std::unique_ptr<TVorl2000Application> fApp;
    std::vector<std::string> fPosed;
};

} // namespace

TEST_F(UtilitiesWindow, UtilOpensOneWindowInPlaceOfTheMainWindow)
{
    TWindow* utilities = OpenUtilities();
    ASSERT_NE(utilities, nullptr);
    EXPECT_EQ(Code(utilities->GetIdentifier()), "utlw");
    EXPECT_TRUE(utilities->IsShown());
    EXPECT_FALSE(fApp->fMainWindow->IsShown());
    // The disc-burn button stays hidden until the burner is wanted.
    EXPECT_FALSE(utilities->FindSubView(MakeOSType("burn"))->IsShown());

    // The main window is hidden by now but still takes events; neither button may make a second
    // utilities window.
    Hit(fApp->fMainWindow, "util");
    Hit(fApp->fMainWindow, "setu");
    EXPECT_EQ(gUtilitiesWindow, utilities);
    EXPECT_TRUE(fPosed.empty());
}

TEST_F(UtilitiesWindow, ButtonsPoseTheirWindowsAndFreeThem)
{
    TWindow* utilities = OpenUtilities();
    ASSERT_NE(utilities, nullptr);
    const struct {
        const char* button;
        const char* window;
    } cases[] = {
        { "bckp", "bkup" },
        { "dels", "dsfw" },
        { "ctsp", "ctsw" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        fPosed.clear();
        Hit(utilities, c.button);
        EXPECT_EQ(fPosed, std::vector<std::string> { c.window });
        // The cancelled window must be gone and not merely hidden, or it would still be found by
        // its identifier.
        EXPECT_EQ(FindWindowWithIdentifier(Id(c.window)), nullptr);
    }
    // An identifier of no row does nothing.
    fPosed.clear();
    Hit(utilities, "xxxx");
    EXPECT_TRUE(fPosed.empty());
    EXPECT_EQ(gUtilitiesWindow, utilities);
}

TEST_F(UtilitiesWindow, EscapeAndReturnGoBackUnlessProgressShows)
{
    TWindow* utilities = OpenUtilities();
    ASSERT_NE(utilities, nullptr);

    TMyProgressIndicator* progress = getTMyProgressIndicator();
    progress->Start(-1, 9003, CStr255_AC("Working"), 0);
    ASSERT_TRUE(progress->IsVisible());
    PressEscape(utilities);
    // Closing goes through a posted command. Without running it, the check that the window stayed
    // open would pass even if Escape had asked for the close.
    fApp->RunPostedCommands();
    EXPECT_EQ(gUtilitiesWindow, utilities);
    progress->Stop();

    PressEscape(utilities);
    fApp->RunPostedCommands();
    EXPECT_EQ(gUtilitiesWindow, nullptr);
    EXPECT_TRUE(fApp->fMainWindow->IsShown());

    utilities = OpenUtilities();
    ASSERT_NE(utilities, nullptr);
    Hit(utilities, "rtrn");
    fApp->RunPostedCommands();
    EXPECT_EQ(gUtilitiesWindow, nullptr);
}

TEST_F(UtilitiesWindow, TheDeleteSittingFolderWindowAlsoOpensFromThePopupAndTheDiskWarning)
{
    auto* popup = dynamic_cast<TPopup*>(fApp->fMainWindow->FindSubView(MakeOSType("pop3")));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsItemEnabled(9));
    popup->SetCurrentItem(9, false);
    // The popup's event is sent by hand after the item is set, and the main window then acts on
    // the current item.
    fApp->fMainWindow->DoEvent(mPopupHit, popup, nullptr);
    EXPECT_EQ(fPosed, std::vector<std::string> { "dsfw" });

    MountedVolume volume;
    ASSERT_TRUE(VolumeByRefNum(getMySittingDirectoryPrefs()->mainVRefNum, volume));
    // One byte below 100,000,000, which is little enough to bring up the disk warning.
    SetVolumeBytesForTesting(volume.mountPoint, 99999999, 500000000000);
    fPosed.clear();
    // Answer 2 dismisses the warning and poses nothing, while answer 1 leads to the delete window.
    // The answers are queued before each check because the alert is answered during the call.
    fAlerts.QueueAnswer(2);
    fApp->CheckForAvailableHardDiskSpace();
    EXPECT_TRUE(fPosed.empty());
    fAlerts.QueueAnswer(1);
    fApp->CheckForAvailableHardDiskSpace();
    EXPECT_EQ(fPosed, std::vector<std::string> { "dsfw" });

    // The About box keeps its own view resource.
    NewAboutBoxController* about = NewAboutBoxController::controller();
    ASSERT_NE(about, nullptr);
    ASSERT_NE(about->window(), nullptr);
    EXPECT_EQ(Code(about->window()->GetIdentifier()), "abtb");
}

TEST_F(UtilitiesWindow, TheInternetUploadWindowKeepsItsChangesOnlyOnOK)
{
    const tInternetUploadPrefs saved = *getMyInternetUploadPrefs();
    const QString aliasKey = AliasHandleKey(saved.uploadFolder.aliasID);
    // The folder's alias lies in the user defaults under its own key, outside the preference
    // struct, so both are saved here and put back at the end.
    const PlistValue savedAlias = UserDefaults::standardUserDefaults().objectForKey(aliasKey);
    const std::string chosen = vorltest::TestRoot() + "/New Upload";
    std::filesystem::create_directories(chosen);
    TWindow* utilities = OpenUtilities();
    ASSERT_NE(utilities, nullptr);

    // Answers the upload window after `change` was done in it.
    const auto answer = [this](IDType button, std::function<void(TWindow*)> change) {
        // button and change are captured by copy because the responder runs long after this call
        // has returned.
        SetModalResponder([this, button, change](TWindow* window) {
            fPosed.push_back(Code(window->GetIdentifier()));
            change(window);
            return button;
        });
    };
    const auto edit = [&](TWindow* window) {
        SetPanelValue(window, MakeOSType("loca"), 1234);
        SetPanelCheckBox(window, MakeOSType("rsiz"), true);
        SetPanelValue(window, MakeOSType("wdth"), 800);
        // Lives only for this edit; it answers the folder dialog that the button below opens with
        // the chosen path.
        vorltest::FileDialogResponder dialogs;
        dialogs.AnswerPath(chosen);
        window->DoEvent(mButtonHit, window->FindSubView(MakeOSType("chng")), nullptr);
    };

    // All the edits are made before Cancel, so the unchanged values show that they were dropped
    // and not that nothing was entered.
    answer(MakeOSType("canc"), edit);
    Hit(utilities, "uplf");
    EXPECT_EQ(fPosed, std::vector<std::string> { "uplw" });
    EXPECT_EQ(getMyInternetUploadPrefs()->locationID, saved.locationID);
    EXPECT_EQ(DumpPathOfFolder(getMyInternetUploadPrefs()->uploadFolder), DumpPathOfFolder(saved.uploadFolder));

    answer(MakeOSType("ok  "), edit);
    Hit(utilities, "uplf");
    const tInternetUploadPrefs& prefs = *getMyInternetUploadPrefs();
    EXPECT_EQ(prefs.locationID, 1234);
    EXPECT_EQ(prefs.locationIDString.ToUtf8(), "1234");
    EXPECT_EQ(prefs.resizeForUpload, 1);
    EXPECT_EQ(prefs.uploadImageSize.h, 800);
    EXPECT_EQ(DumpPathOfFolder(prefs.uploadFolder).toStdString(), chosen);

    // A location ID of 0 is not kept.
    answer(MakeOSType("ok  "), [](TWindow* window) { SetPanelValue(window, MakeOSType("loca"), 0); });
    Hit(utilities, "uplf");
    // The last value kept was 1234, so 9999 shows that a 0 is replaced and does not just leave the
    // old value standing.
    EXPECT_EQ(getMyInternetUploadPrefs()->locationID, 9999);

    // A null value means the key did not exist before, so it is removed again instead of being
    // stored.
    if (savedAlias.isNull())
        UserDefaults::standardUserDefaults().removeObjectForKey(aliasKey);
    else
        UserDefaults::standardUserDefaults().setObject(savedAlias, aliasKey);
    *getMyInternetUploadPrefs() = saved;
}

TEST_F(UtilitiesWindow, TheCardIsFormattedOnlyWithTheKodakCameraAndTheBurnDialogHidesTheWindow)
{
    TWindow* utilities = OpenUtilities();
    ASSERT_NE(utilities, nullptr);
    const short input = getMyInputPrefs()->input;
    // The refusal checked below applies only while another input is chosen, so input 7 would make
    // this test meaningless.
    ASSERT_NE(input, 7);
    fAlerts.QueueAnswer(2);
    Hit(utilities, "fmkd");
    ASSERT_FALSE(fAlerts.Alerts().empty());
    EXPECT_EQ(fAlerts.Alerts().back().alertID, 1020);
    EXPECT_EQ(getMyInputPrefs()->input, input);
    EXPECT_TRUE(fPosed.empty());

    // Starts as true, so the check below also fails if the responder never runs.
    bool shownMeanwhile = true;
    SetModalResponder([&](TWindow* window) {
        fPosed.push_back(Code(window->GetIdentifier()));
        shownMeanwhile = utilities->IsShown();
        return MakeOSType("canc");
    });
    Hit(utilities, "burn");
    EXPECT_EQ(fPosed, std::vector<std::string> { "brnd" });
    EXPECT_FALSE(shownMeanwhile);
    EXPECT_TRUE(utilities->IsShown());
}
