// The application's camera commands: the shutter of the current camera
// (1083) and the camera window (1086), with the Canon input handler the
// application makes for a tethered Canon body over the simulated camera.

#include "app/Vorl2000Application.h"
#include "capture/canon/TMyCanonCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"

#include "devices/CameraDevice.h"
#include "devices/SimulatedCamera.h"
#include "framework/Menus.h"
#include "framework/Window.h"

#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr CommandNumber kGrab = 1083;
constexpr CommandNumber kCameraWindow = 1086;
const IDType kCameraWindowID = MakeOSType("cams");

// Goes from enabled menu items to the calls made on the camera. The steps depend on each other:
// device, input handler, sitting, then FindCamera before the shutter.
TEST(CameraCommands, GrabFiresTheCanonShutterAndTheCameraWindowOpensOnceInASitting)
{
    vorltest::RecordingAlertPresenter alerts;
    std::unique_ptr<TVorl2000Application> app = vorltest::StartApplication(1000);
    const std::string body = vorltest::TestRoot() + "/CanonBody";
    std::filesystem::remove_all(body);
    std::filesystem::create_directories(body);
    // The description makes the simulated body a Canon one, which the cast to the Canon handler
    // below relies on.
    std::ofstream(body + "/camera.json") << R"({ "model": "Canon EOS 5D Mark II", "vendor": "Canon" })";
    std::ofstream(body + "/a.JPG") << "\xFF\xD8 picture";
    // Installed before the input handler is made, so that the handler finds this body and not a
    // real one.
    SetCameraDeviceForTesting(std::make_shared<SimulatedCameraDevice>(body));
    std::vector<std::string> calls;
    // The observer refers to the local vector, so it has to be removed before the test returns.
    TMyCanonCameraHandler::SetCallObserver([&calls](const std::string& call) { calls.push_back(call); });

    getMyInputPrefs()->input = 18;
    app->initializeInputHandler();
    auto* canon = dynamic_cast<TMyCanonCameraHandler*>(getCurrentCameraFace());
    ASSERT_NE(canon, nullptr);

    SetupTheMenus();
    EXPECT_TRUE(IsCommandEnabled(kGrab));
    EXPECT_FALSE(IsCommandEnabled(kCameraWindow)); // no sitting

    canon->SetStartSitting(true);
    // Item states change when the menus are set up again, so this call must follow each change of
    // the sitting.
    SetupTheMenus();
    EXPECT_TRUE(IsCommandEnabled(kCameraWindow));
    app->HandleMenuCommand(kCameraWindow);
    TWindow* window = FindWindowWithIdentifier(kCameraWindowID);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsShown());
    app->HandleMenuCommand(kCameraWindow); // brought to the front, not opened again
    EXPECT_EQ(FindWindowWithIdentifier(kCameraWindowID), window);

    ASSERT_EQ(canon->FindCamera(), 0);
    // Drops what FindCamera reported, leaving just the calls of the shutter command to compare.
    calls.clear();
    app->HandleMenuCommand(kGrab);
    // The order matters: the body is locked before the picture is taken and unlocked after it.
    EXPECT_EQ(calls, std::vector<std::string>({ "UILock", "TakePicture", "UIUnLock" }));

    window->Close();
    canon->SetStartSitting(false);
    TMyCanonCameraHandler::SetCallObserver(nullptr);
    // The handler goes before the device it works with is taken away.
    destroyCurrentInputHandler();
    SetCameraDeviceForTesting(nullptr);
    vorltest::StopApplication(app);
}

} // namespace
