// A tethered sitting on a simulated Kodak body in the running application:
// the operator starts the sitting, clicks 'grab' in the camera window, and
// the raw picture lands in the sitting folder once, byte for byte, is
// listed once and shown developed; the body's memory is empty afterwards.
// The camera-settings command then offers the body's clock.

#include "app/MainWindow.h"
#include "app/Vorl2000Application.h"
#include "capture/CameraStatusWindow.h"
#include "capture/kodak/TBaseKodakProCameraHandler.h"
#include "capture/kodak/TKodakCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreferenceStore.h"
#include "prefs/StartSittingPrefs.h"
#include "preview/TPreviewImage.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include "capture/kodak/KodakTestPicture.h"
#include "support/CompanionPeer.h"
#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both tests run the whole application against a folder that plays the camera body, named by an
// environment variable. The folder, the variable and the saved input preferences have to be ready
// before the application starts. A test then starts a sitting, waits for the camera window, clicks
// 'grab' and pumps events until the outcome appears or a time limit passes. The helpers here press
// buttons by identifier and read results back from the sitting folder and the preview's pixels.
std::vector<std::string> PicturesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // A folder that does not exist counts as empty. Names come in the order of the directory, so a
    // caller expecting several would have to sort them.
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string()[0] != '.' && entry.is_regular_file())
                names.push_back(entry.path().filename().string());
    return names;
}

// The number of distinct colours of a world (up to `enough`).
std::size_t Colours(GWorldPtr world, std::size_t enough = 16)
{
    Rect bounds {};
    GetPortBounds(world, &bounds);
    PixMapHandle pixels = GetGWorldPixMap(world);
    const auto* base = reinterpret_cast<const unsigned char*>(GetPixBaseAddr(pixels));
    const SInt32 rowBytes = GetPixRowBytes(pixels);
    std::set<UInt32> seen;
    // The limit is tested between rows, so the last row read can take the count past `enough`.
    for (int y = 0; y < bounds.bottom - bounds.top && seen.size() < enough; ++y)
        for (int x = 0; x < bounds.right - bounds.left; ++x) {
            UInt32 pixel = 0;
            // Each pixel is taken as 4 bytes, and rows are stepped by rowBytes because they may be
            // wider than the picture. Copying avoids any demand on alignment.
            std::memcpy(&pixel, base + std::size_t(y) * rowBytes + std::size_t(x) * 4, 4);
            // The top byte is left out, so 0xFF102030 and 0x00102030 count as one colour.
            seen.insert(pixel & 0x00FFFFFFu);
        }
    return seen.size();
}

void Click(TWindow* window, IDType id)
{
    // The click goes to the Qt widget behind the view and runs its handlers before returning. Qt
    // ignores a click on a disabled button, and that is not reported here. A failed ASSERT ends
    // only this helper, not the test that called it.
    auto* button = dynamic_cast<TButton*>(window->FindSubView(id));
    ASSERT_NE(button, nullptr);
    auto* widget = qobject_cast<QAbstractButton*>(button->GetWidget());
    ASSERT_NE(widget, nullptr);
    widget->click();
}

TEST(KodakTetheredSitting, AGrabLandsTheRawPictureInTheSittingOnceDevelopedAndTheClockIsOffered)
{
    vorltest::EnsureQtApplication();
    const std::string body = vorltest::TestRoot() + "/Simulated Kodak Body";
    // Pictures left by an earlier run would otherwise still be in the body's memory.
    fs::remove_all(body);
    fs::create_directories(body);
    // This description makes the folder a Kodak body; without it, as in the next test, the body
    // passes for every make.
    std::ofstream(body + "/camera.json") << R"({ "vendor": "Kodak", "model": "DCS Pro SLR/n", "family": 4 })";
    const std::string made = kodaktest::WriteKodakDNG("kodak-e2e", 320, 240);
    // A rename cannot cross file systems, so the generated picture has to lie on the same one as
    // the body's folder.
    fs::rename(made, body + "/IMG_0001.dcr");
    // Read before the application starts, because the grab is expected to take the picture out of
    // the body.
    const std::vector<unsigned char> picture = vorltest::ReadFileBytes(body + "/IMG_0001.dcr");
    ::setenv("VORLX_CAMERA_SIMULATOR", body.c_str(), 1);

    ReadPreferences();
    // Input and kind are set before the start, since the Kodak handler is expected to be the
    // current one directly after it.
    getMyInputPrefs()->input = kKodakInputType;
    getMyInputPrefs()->kind = kInputKindCamera;
    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    getBaseNamePrefPtr()->type = 0;
    SavePreferences();
    // Declared ahead of the application, so it is there during the start and is destroyed after
    // it.
    vorltest::RecordingAlertPresenter alerts;
    std::unique_ptr<TVorl2000Application> app = vorltest::StartApplication(1000);
    ASSERT_NE(app->fMainWindow, nullptr);
    auto* kodak = dynamic_cast<TKodakCameraHandler*>(getCurrentCameraFace());
    ASSERT_NE(kodak, nullptr);

    // Nobody is there to answer dialogs, so this has to be installed before the click that starts
    // the sitting.
    SetModalResponder([](TWindow*) { return MakeOSType("ok  "); });
    Click(app->fMainWindow, MakeOSType("stsi"));
    TVORLFileHandler* handler = getCurrentInputHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->IsStartSitting());
    ASSERT_TRUE(kodak->HasAnyCamera());
    ASSERT_TRUE(vorltest::PumpUntil([] { return FindWindowWithIdentifier(kCameraWindowIdentifier) != nullptr; }, 5000));
    TWindow* cams = FindWindowWithIdentifier(kCameraWindowIdentifier);
    std::string sittingFolder;
    // With an empty name the spec stands for the parent folder itself, not for a file in it. The
    // result code is not looked at; the check for an empty path takes its place.
    FSSpecToPath(FSSpec { handler->GetStartSittingFSSpec().vRefNum, handler->GetStartSittingFSSpec().parID, {} },
                 sittingFolder);
    ASSERT_FALSE(sittingFolder.empty());

    Click(cams, MakeOSType("grab"));
    const auto listed = [&] {
        // The list may not exist yet while events are pumped; that counts as nothing listed.
        TImageFileList* list = handler->GetFileList();
        return list ? list->GetSize() : 0;
    };
    // The file and its list entry need not appear in the same moment, so both are awaited. EXPECT
    // lets the checks below still show what did arrive after a timeout.
    EXPECT_TRUE(vorltest::PumpUntil([&] { return PicturesIn(sittingFolder).size() == 1 && listed() == 1; }, 15000));
    const std::vector<std::string> pictures = PicturesIn(sittingFolder);
    // The sitting's own naming numbers it, as it does every tethered body's.
    ASSERT_EQ(pictures, (std::vector<std::string> { "0001.DCR" }));
    EXPECT_EQ(vorltest::ReadFileBytes(sittingFolder + "/0001.DCR"), picture);
    EXPECT_EQ(listed(), 1);
    EXPECT_EQ(kodak->SubHandler(2)->CheckFor760MemoryBuffer(), 0);

    // The preview window shows the picture developed.
    TWindow* previewWindow = nullptr;
    TPreviewImage* preview = nullptr;
    EXPECT_TRUE(vorltest::PumpUntil(
        [&] {
            // Window and view are looked up afresh on every pass, as either may still be absent;
            // the last pair found is used further down.
            previewWindow = FindWindowWithIdentifier(kPreviewWindowIdentifier);
            preview = previewWindow ? dynamic_cast<TPreviewImage*>(previewWindow->FindSubView(kPreviewImageViewID))
                                    : nullptr;
            return preview && preview->GetPreviewOffscreen();
        },
        10000));
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->GetPreviewOffscreen(), nullptr);
    // A world that was only cleared has a single colour, so a second one shows that something was
    // drawn.
    EXPECT_GT(Colours(preview->GetPreviewOffscreen()), 1u);

    // The Kodak camera menu's settings item offers the Kodak body's utilities.
    std::vector<IDType> posed;
    // Replaces the earlier responder: dialogs are still confirmed, but their identifiers are now
    // recorded.
    SetModalResponder([&](TWindow* window) {
        posed.push_back(window->GetIdentifier());
        return MakeOSType("ok  ");
    });
    ASSERT_NE(dynamic_cast<TPreviewImageWindow*>(previewWindow), nullptr);
    const std::vector<short> bar = GetMenuBarIDs();
    EXPECT_NE(std::find(bar.begin(), bar.end(), 8), bar.end()) << "the Kodak camera menu";
    EXPECT_EQ(std::find(bar.begin(), bar.end(), 16), bar.end());
    // The command is chosen with the preview window selected, the window whose Kodak menu was just
    // looked for.
    previewWindow->Select();
    std::string why;
    EXPECT_TRUE(vorltest::ChooseCommand(1246, &why)) << why;
    EXPECT_EQ(posed, (std::vector<IDType> { MakeOSType("kdut") }));

    // The responder refers to `posed`, so the application is stopped while that vector still
    // exists.
    vorltest::StopCameraSitting(app);
}


// The simulated body over a folder of JPEGs (no camera.json: a body of
// every make), the Kodak input, which takes only the body's raw pictures:
// each click on 'grab' is answered with a message that says why nothing
// came, and nothing enters the sitting.
TEST(KodakTetheredSitting, AGrabOfAPictureThatIsNotRawSaysWhyNothingCame)
{
    vorltest::EnsureQtApplication();
    const std::string body = vorltest::TestRoot() + "/Simulated Body Of JPEGs";
    fs::remove_all(body);
    fs::create_directories(body);
    // The JPEG start and end markers around 600 filler bytes, 606 in all: enough to look like a
    // JPEG, with no picture inside.
    std::ofstream(body + "/shot1.jpg", std::ios::binary) << std::string("\xFF\xD8\xFF\xE0") + std::string(600, 'a') + "\xFF\xD9";
    ::setenv("VORLX_CAMERA_SIMULATOR", body.c_str(), 1);

    ReadPreferences();
    getMyInputPrefs()->input = kKodakInputType;
    getMyInputPrefs()->kind = kInputKindCamera;
    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    SavePreferences();
    vorltest::RecordingAlertPresenter alerts;
    std::unique_ptr<TVorl2000Application> app = vorltest::StartApplication(1000);
    ASSERT_NE(app->fMainWindow, nullptr);
    SetModalResponder([](TWindow*) { return MakeOSType("ok  "); });
    Click(app->fMainWindow, MakeOSType("stsi"));
    TVORLFileHandler* handler = getCurrentInputHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->IsStartSitting());
    ASSERT_TRUE(vorltest::PumpUntil([] { return FindWindowWithIdentifier(kCameraWindowIdentifier) != nullptr; }, 5000));
    TWindow* cams = FindWindowWithIdentifier(kCameraWindowIdentifier);
    std::string sittingFolder;
    FSSpecToPath(FSSpec { handler->GetStartSittingFSSpec().vRefNum, handler->GetStartSittingFSSpec().parID, {} },
                 sittingFolder);
    ASSERT_FALSE(sittingFolder.empty());
    // Counts over all alerts so far, so the number grows from one grab to the next.
    const auto told = [&] {
        const std::vector<std::string> messages = alerts.Messages();
        return std::count_if(messages.begin(), messages.end(), [](const std::string& message) {
            return message.find("not a Kodak raw picture (.DCR)") != std::string::npos;
        });
    };
    // The count must equal n exactly: a grab that gave two messages would skip a value and run
    // into the timeout. The second round shows that a refused picture does not block the next
    // grab.
    for (long n = 1; n <= 2; ++n) {
        Click(cams, MakeOSType("grab"));
        EXPECT_TRUE(vorltest::PumpUntil([&] { return told() == n; }, 15000)) << "grab " << n;
    }
    // Together with the count above, this rules out alerts of any other kind.
    EXPECT_EQ(alerts.Messages().size(), 2u);
    EXPECT_TRUE(PicturesIn(sittingFolder).empty());
    EXPECT_EQ(handler->GetFileList()->GetSize(), 0);
    vorltest::StopCameraSitting(app);
}

} // namespace
