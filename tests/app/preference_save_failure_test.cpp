// A save of the preferences that cannot reach the disk is never lost in
// silence: quitting asks before it leaves the settings unsaved, and the
// other saves (at start-up, when the card is to be formatted with the Kodak
// camera) tell the operator why.

#include "app/UtilitiesWindow.h"
#include "app/Vorl2000Application.h"
#include "foundation/CurrentInputHandler.h"
#include "imaging/ResizePrefs.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/PreferenceStore.h"

#include "framework/Menus.h"
#include "framework/Window.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/FailingSync.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr CommandNumber kQuit = 36;

QByteArray ResizeOnDisk()
{
    const std::string path = UserDefaults::standardUserDefaults().path();
    return PlistValue::ReadFile(path).value(QString::fromLatin1(kResizePrefKey)).toData();
}

bool SaysTheSaveFailed(const vorltest::RecordingAlertPresenter& alerts)
{
    for (const std::string& message : alerts.Messages())
        if (message.find("The preferences could not be saved (Input/output error)") != std::string::npos)
            return true;
    return false;
}

std::vector<short> AlertIDs(const vorltest::RecordingAlertPresenter& alerts)
{
    std::vector<short> ids;
    for (const auto& alert : alerts.Alerts())
        ids.push_back(alert.alertID);
    return ids;
}

} // namespace

// Quit with settings that cannot be saved asks (alert 1052, naming the
// cause): the operator may stay, and the next quit with room on the disk
// saves them; or quit all the same, knowingly, without a second message.
TEST(PreferenceSaveFailure, QuitAsksBeforeItLeavesTheSettingsUnsaved)
{
    struct Case {
        const char* name;
        short answer; // to alert 1052
        bool quits;
    } const cases[] = { { "stays", 1, false }, { "quits anyway", 2, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = vorltest::StartApplication(1000);
        vorltest::RecordingAlertPresenter alerts;
        ASSERT_TRUE(SavePreferences());
        const QByteArray before = ResizeOnDisk();
        getMyResizePrefs()->resizeType4DownSizing = getMyResizePrefs()->resizeType4DownSizing == 4 ? 2 : 4;
        {
            vorltest::FailingDataSync failing;
            alerts.QueueAnswer(2); // alert 1000: quit
            alerts.QueueAnswer(c.answer);
            ASSERT_TRUE(vorltest::ChooseCommand(kQuit));
        }
        EXPECT_EQ(AlertIDs(alerts), (std::vector<short> { 1000, 1052 }));
        EXPECT_EQ(alerts.Alerts()[1].params[0], "Input/output error");
        EXPECT_EQ(getCurrentInputHandler() == nullptr, c.quits);
        EXPECT_EQ(ResizeOnDisk(), before);
        if (!c.quits) {
            alerts.QueueAnswer(2);
            ASSERT_TRUE(vorltest::ChooseCommand(kQuit));
            EXPECT_EQ(getCurrentInputHandler(), nullptr);
            EXPECT_NE(ResizeOnDisk(), before);
        }
        EXPECT_FALSE(SaysTheSaveFailed(alerts));
        vorltest::StopApplication(app);
    }
}

// The start-up's save says so when it fails.
TEST(PreferenceSaveFailure, TheStartUpSaveSaysSo)
{
    vorltest::RecordingAlertPresenter alerts;
    std::unique_ptr<TVorl2000Application> app;
    {
        vorltest::FailingDataSync failing;
        app = vorltest::StartApplication(1000);
    }
    EXPECT_TRUE(SaysTheSaveFailed(alerts));
    vorltest::StopApplication(app);
}

// Switching to the Kodak camera to format its card saves the input group;
// a failed save says so.
TEST(PreferenceSaveFailure, TheKodakInputSaveSaysSo)
{
    // The Kodak camera looked for is a simulated one (no camera drivers loaded).
    const std::string body = vorltest::TestRoot() + "/Simulated Kodak Body";
    std::filesystem::remove_all(body);
    std::filesystem::create_directories(body);
    std::ofstream(body + "/camera.json") << R"({ "vendor": "Kodak", "model": "DCS Pro SLR/n", "family": 4 })";
    ::setenv("VORLX_CAMERA_SIMULATOR", body.c_str(), 1);
    auto app = vorltest::StartApplication(1000);
    ASSERT_NE(app->fMainWindow, nullptr);
    vorltest::RecordingAlertPresenter alerts;
    std::string why;
    ASSERT_TRUE(vorltest::ClickControl(app->fMainWindow->FindSubView(MakeOSType("util")), &why)) << why;
    ASSERT_NE(gUtilitiesWindow, nullptr);
    SetModalResponder([](TWindow*) { return MakeOSType("canc"); });
    {
        vorltest::FailingDataSync failing;
        alerts.QueueAnswer(1); // switch to the Kodak camera
        ASSERT_TRUE(vorltest::ClickControl(gUtilitiesWindow->FindSubView(MakeOSType("fmkd")), &why)) << why;
    }
    SetModalResponder(nullptr);
    EXPECT_EQ(getMyInputPrefs()->input, 7);
    EXPECT_TRUE(SaysTheSaveFailed(alerts));
    if (gUtilitiesWindow)
        gUtilitiesWindow->Close();
    vorltest::StopApplication(app);
    ::unsetenv("VORLX_CAMERA_SIMULATOR");
}
