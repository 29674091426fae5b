// A tethered sitting from start to finish in the running application: a
// Canon (input 18) or Nikon (input 17) simulated body (VORLX_CAMERA_SIMULATOR),
// the operator starts the sitting, clicks 'grab' in the camera window, and the
// picture lands in the sitting folder once, byte for byte, and is listed once.

#include "app/MainWindow.h"
#include "app/Vorl2000Application.h"
#include "capture/CameraStatusWindow.h"
#include "capture/canon/TMyCanonCameraHandler.h"
#include "capture/nikon/TNikonCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/ImageFileNaming.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreferenceStore.h"
#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TImageFileList.h"
#include "sittings/TImageFileObject.h"
#include "sittings/TVORLFileHandler.h"

#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Window.h"

#include "support/OperatorClicks.h"
#include "support/RecordingAlertPresenter.h"
#include "support/StartedApplication.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the Qt event loop in short slices until done() holds, and returns false once the limit has
// passed. The condition is tested before the clock, so one that already holds returns true without
// handling an event, and one that comes true in the last slice still counts.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // processEvents comes back as soon as nothing is pending, so without the short sleep the
        // loop would spin at full load while it waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Lists the pictures directly inside the folder. A folder that does not exist gives an empty list,
// so callers may poll before it is made. The extension test is case-sensitive, and the order is
// whatever the directory iterator yields, so a caller expecting several names must sort them.
std::vector<std::string> JpegsIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            // The file-type sidecars ("._" names) are not pictures.
            if (entry.path().extension() == ".JPG" && entry.path().filename().string()[0] != '.')
                names.push_back(entry.path().filename().string());
    return names;
}

// The body of one make: its input type, its camera.json (empty: the
// simulator's default body), the handler the station must make for it and
// the status text once the picture is in.
struct TetheredBody {
    short input;
    const char* cameraJson;
    std::function<bool(TCameraHandler*)> isItsHandler;
    const char* readyText;
};

// Runs the whole sitting for one make. The preferences are saved before the application starts,
// and the handler check right after the start shows that the chosen input took effect. The steps
// on which later ones depend are ASSERTs, which leave this function at once.
void GrabInTheCameraWindowLandsThePictureOnce(const TetheredBody& make)
{
    vorltest::EnsureQtApplication();
    const std::string body = vorltest::TestRoot() + "/Simulated Body";
    // Both makes and the customer order test use this same folder. A camera.json left by the Nikon
    // run would otherwise still describe the body in a run that writes none.
    fs::remove_all(body);
    fs::create_directories(body);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the application starts.
    if (*make.cameraJson)
        std::ofstream(body + "/camera.json") << make.cameraJson;
    // Three MiB of patterned bytes. i * 131 alone repeats every 256 bytes, so i >> 11 adds one for
    // each further 2048 bytes: byte 0 is computed as 0 and byte 2048 as 1. A lost or repeated
    // 2048-byte block therefore shows in the comparison; the pattern as a whole repeats only after
    // 512 KiB.
    std::vector<unsigned char> picture(3 * 1024 * 1024);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<unsigned char>((i * 131 + (i >> 11)) & 0xFF);
    // FF D8 is the JPEG start-of-image marker. It is written after the fill, which would otherwise
    // overwrite it. The rest is only the pattern, not a decodable image.
    picture[0] = 0xFF;
    picture[1] = 0xD8;
    vorltest::WriteFileBytes(body + "/IMG_0001.JPG", picture);
    ::setenv("VORLX_CAMERA_SIMULATOR", body.c_str(), 1);

    ReadPreferences();
    getMyInputPrefs()->input = make.input;
    getMyInputPrefs()->kind = kInputKindCamera;
    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    getBaseNamePrefPtr()->type = 0;
    SavePreferences();
    // Declared before the application, so that it is destroyed after it, also when an ASSERT
    // returns early.
    vorltest::RecordingAlertPresenter alerts;
    std::unique_ptr<TVorl2000Application> app = vorltest::StartApplication(1000);
    ASSERT_NE(app->fMainWindow, nullptr);
    ASSERT_TRUE(make.isItsHandler(getCurrentCameraFace()));

    // Answers each posed window with its OK button, after filling in the name if it is the
    // folder-name window. It has to be in place before the start button is clicked, because that
    // window is posed during the click.
    SetModalResponder([](TWindow* window) {
        if (window->GetIdentifier() == MakeOSType("ctfw"))
            if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("ctnm"))))
                field->SetText(CStr255_AC("Canon Family"), false);
        return MakeOSType("ok  ");
    });
    auto* start = dynamic_cast<TButton*>(app->fMainWindow->FindSubView(MakeOSType("stsi")));
    ASSERT_NE(start, nullptr);
    auto* startWidget = qobject_cast<QAbstractButton*>(start->GetWidget());
    ASSERT_NE(startWidget, nullptr);
    // click() runs the connected slots before it returns, so the current input handler can be
    // checked straight afterwards. The camera window gets up to five seconds of event handling to
    // appear.
    startWidget->click();

    TVORLFileHandler* handler = getCurrentInputHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->IsStartSitting());
    ASSERT_TRUE(PumpUntil([] { return FindWindowWithIdentifier(kCameraWindowIdentifier) != nullptr; },
                          std::chrono::seconds(5)));
    TWindow* cams = FindWindowWithIdentifier(kCameraWindowIdentifier);
    std::string sittingFolder;
    // The spec is rebuilt with an empty name, so the path is that of the parent directory parID,
    // which is the sitting folder itself, and not of an entry in it.
    FSSpecToPath(FSSpec { handler->GetStartSittingFSSpec().vRefNum, handler->GetStartSittingFSSpec().parID, {} },
                 sittingFolder);
    ASSERT_FALSE(sittingFolder.empty());

    auto* grab = dynamic_cast<TButton*>(cams->FindSubView(MakeOSType("grab")));
    ASSERT_NE(grab, nullptr);
    auto* grabWidget = qobject_cast<QAbstractButton*>(grab->GetWidget());
    ASSERT_NE(grabWidget, nullptr);
    grabWidget->click();

    // Asks the handler for its list on each call instead of keeping the pointer, and counts a
    // missing list as 0, so it can be polled before a list exists.
    const auto listed = [&] {
        TImageFileList* list = handler->GetFileList();
        return list ? list->GetSize() : 0;
    };
    // Waits for the file and its list entry together, since either may come first. A timeout is
    // not fatal here, so the checks below still report what did arrive.
    EXPECT_TRUE(PumpUntil([&] { return JpegsIn(sittingFolder).size() == 1 && listed() == 1; }, std::chrono::seconds(10)));
    const std::vector<std::string> jpegs = JpegsIn(sittingFolder);
    std::string names;
    for (const std::string& name : jpegs)
        names += name + " ";
    // Fatal, because jpegs[0] is read next. The names found are added to the message, so a
    // duplicate can be told from a missing picture.
    ASSERT_EQ(jpegs.size(), 1u) << names;
    EXPECT_EQ(jpegs[0], "0001.JPG");
    EXPECT_EQ(vorltest::ReadFileBytes(sittingFolder + "/" + jpegs[0]), picture);
    EXPECT_EQ(listed(), 1);
    // Stays empty if the window has no status text, and the comparison below then fails instead of
    // being skipped.
    CStr255_AC text;
    if (auto* status = dynamic_cast<TStaticText*>(cams->FindSubView(MakeOSType("stat"))))
        status->GetText(text);
    EXPECT_EQ(text.ToUtf8(), make.readyText);

    vorltest::StopCameraSitting(app);
}

TEST(TetheredSitting, AGrabInTheCanonCameraWindowLandsThePictureInTheSittingOnce)
{
    // The ready text starts with a space: this body is given no camera.json, and no model name is
    // expected in front.
    GrabInTheCameraWindowLandsThePictureOnce({ 18, "",
        [](TCameraHandler* face) { return dynamic_cast<TMyCanonCameraHandler*>(face) != nullptr; },
        " Camera Ready\u2026" });
}

TEST(TetheredSitting, AGrabInTheNikonCameraWindowLandsThePictureInTheSittingOnce)
{
    // The model in camera.json has to agree with the start of the ready text, so change both
    // together.
    GrabInTheCameraWindowLandsThePictureOnce({ 17, R"({ "model": "D5300", "vendor": "Nikon" })",
        [](TCameraHandler* face) { return dynamic_cast<TNikonCameraHandler*>(face) != nullptr; },
        "D5300 Camera Ready\u2026" });
}

} // namespace

namespace {

// In customer order mode a grab is named for the customer whose id the
// operator typed into the preview, with the picture's number: the first
// picture of S1003 is S1003_1, the next S1003_2, never "S1003_" alone.
TEST(TetheredSitting, InCustomerOrderModeAGrabIsNamedForTheCustomerWithItsNumber)
{
    vorltest::EnsureQtApplication();
    const std::string body = vorltest::TestRoot() + "/Simulated Body";
    fs::remove_all(body);
    fs::create_directories(body);
    // Ten bytes are enough, as this test compares only file names. They open and close with the
    // JPEG start and end markers.
    const std::vector<unsigned char> picture { 0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9 };
    vorltest::WriteFileBytes(body + "/IMG_0001.JPG", picture);
    ::setenv("VORLX_CAMERA_SIMULATOR", body.c_str(), 1);

    ReadPreferences();
    getMyInputPrefs()->input = 18;
    getMyInputPrefs()->kind = kInputKindCamera;
    getMyInputPrefs()->enableCustomerOrderMode = 1;
    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    getBaseNamePrefPtr()->type = 0;
    // Without zero padding and with a single digit, the number follows the id bare, as in S1003_1.
    // The first test leaves these two fields alone and expects 0001.
    getBaseNamePrefPtr()->imageNumPadWithZeros = 0;
    getBaseNamePrefPtr()->imageNumMaxDigits = 1;
    SavePreferences();
    vorltest::RecordingAlertPresenter alerts;
    std::unique_ptr<TVorl2000Application> app = vorltest::StartApplication(1000);
    ASSERT_NE(app->fMainWindow, nullptr);
    SetModalResponder([](TWindow* window) {
        if (window->GetIdentifier() == MakeOSType("ctfw"))
            if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("ctnm"))))
                field->SetText(CStr255_AC("School Day"), false);
        return MakeOSType("ok  ");
    });
    auto* start = dynamic_cast<TButton*>(app->fMainWindow->FindSubView(MakeOSType("stsi")));
    ASSERT_NE(start, nullptr);
    qobject_cast<QAbstractButton*>(start->GetWidget())->click();
    TVORLFileHandler* handler = getCurrentInputHandler();
    ASSERT_TRUE(handler && handler->IsStartSitting());
    ASSERT_TRUE(PumpUntil([] { return FindWindowWithIdentifier(kCameraWindowIdentifier) != nullptr; },
                          std::chrono::seconds(5)));
    TWindow* cams = FindWindowWithIdentifier(kCameraWindowIdentifier);
    auto* preview = dynamic_cast<TPreviewImageWindow*>(FindWindowWithIdentifier(kPreviewWindowIdentifier));
    ASSERT_NE(preview, nullptr);
    std::string sittingFolder;
    FSSpecToPath(FSSpec { handler->GetStartSittingFSSpec().vRefNum, handler->GetStartSittingFSSpec().parID, {} },
                 sittingFolder);

    // The id and Return typed into the preview, as a barcode reader types them.
    preview->Select();
    // Each character is delivered before the next one is posted, and the receiver is looked up
    // again each time because a key may move the focus. If the focus is nowhere or in another
    // window, the key goes to the preview's surface.
    for (char c : std::string("S1003\r")) {
        QWidget* receiver = QApplication::focusWidget();
        if (!receiver || receiver->window() != preview->GetSurface()->window())
            receiver = preview->GetSurface();
        // Qt's key codes for digits and capital letters equal their ASCII values, so '1' can pass
        // through unchanged. Return has a code of its own outside ASCII and must be mapped.
        const int key = c == '\r' ? int(Qt::Key_Return) : c == 'S' ? int(Qt::Key_S) : int(c);
        const QString text = QString(QChar(c));
        // postEvent takes ownership of the event, so it must be made with new and not deleted
        // here.
        QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        QCoreApplication::sendPostedEvents(receiver, 0);
    }
    ASSERT_EQ(getCurrentCameraHandler()->GetCurrentStudent().ToUtf8(), "S1003");

    auto* grab = qobject_cast<QAbstractButton*>(dynamic_cast<TButton*>(cams->FindSubView(MakeOSType("grab")))->GetWidget());
    ASSERT_NE(grab, nullptr);
    // Waits for each picture before the next click, so the second grab starts with S1003_1 already
    // in the folder.
    for (std::size_t count = 1; count <= 2; ++count) {
        grab->click();
        EXPECT_TRUE(PumpUntil([&] { return JpegsIn(sittingFolder).size() == count; }, std::chrono::seconds(10)));
    }
    std::vector<std::string> names = JpegsIn(sittingFolder);
    // Directory order is unspecified, while the comparison below depends on order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "S1003_1.JPG", "S1003_2.JPG" }));

    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    vorltest::StopCameraSitting(app);
}

} // namespace

namespace {

// The new sitting's name typed with the keyboard into the folder-name window
// of a camera sitting, as the operator types it (no click into the field
// first): its spaces stay in the name, and the space bar, which grabs a
// picture in the sitting, takes none.
TEST(TetheredSitting, ASittingNameTypedWithSpacesKeepsThemAndGrabsNothing)
{
    vorltest::EnsureQtApplication();
    const std::string body = vorltest::TestRoot() + "/Simulated Body For Names";
    fs::remove_all(body);
    fs::create_directories(body);
    // The body needs a picture to deliver; with none, the final check for an empty folder could
    // pass even if the space bar did grab.
    vorltest::WriteFileBytes(body + "/IMG_0001.JPG", { 0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9 });
    ::setenv("VORLX_CAMERA_SIMULATOR", body.c_str(), 1);

    ReadPreferences();
    // Clears what earlier tests saved, such as the customer order mode. It must come before input
    // and kind are set, or it would undo them.
    setMyInputPrefToFactoryDefaults(getMyInputPrefs());
    getMyInputPrefs()->input = 18;
    getMyInputPrefs()->kind = kInputKindCamera;
    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    SavePreferences();
    vorltest::RecordingAlertPresenter alerts;
    std::unique_ptr<TVorl2000Application> app = vorltest::StartApplication(1000);
    ASSERT_NE(app->fMainWindow, nullptr);
    // With no responder the folder-name window is not answered for the operator but runs its own
    // event loop, in which the timer below does the typing.
    SetModalResponder(nullptr);

    // Within the folder-name window's own loop: its field emptied as a
    // selection typed over is, the name typed key by key, Return.
    bool typed = false;
    int ticksAfter = 0;
    QTimer typist;
    // Runs every 50 ms, also inside the folder-name window's loop. Ticks before that window is
    // posing and has the keyboard do nothing, one tick types the whole name, and later ones watch
    // for the window to close.
    QObject::connect(&typist, &QTimer::timeout, [&] {
        TWindow* window = FindWindowWithIdentifier(MakeOSType("ctfw"));
        if (!window || !window->IsPosing())
            return;
        if (typed) {
            // Still open two seconds after Return: closed with its OK button.
            if (++ticksAfter == 40) {
                CStr255_AC shown;
                if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("ctnm"))))
                    field->GetText(shown);
                ADD_FAILURE() << "Return did not close the folder-name window (its field holds \"" << shown.ToUtf8()
                              << "\", " << alerts.Alerts().size() << " alerts)";
                if (auto* ok = dynamic_cast<TButton*>(window->FindSubView(MakeOSType("ok  "))))
                    qobject_cast<QAbstractButton*>(ok->GetWidget())->click();
            }
            return;
        }
        // Typed once the window has the keyboard, as the operator types
        // once he sees it.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != window->GetSurface()->window())
            return;
        // Set before the keys are sent, so every later tick takes the waiting branch and the name
        // is typed only once.
        typed = true;
        if (auto* field = dynamic_cast<TEditText*>(window->FindSubView(MakeOSType("ctnm"))))
            field->SetText(CStr255_AC(""), false);
        for (const char c : std::string("Carl Camera")) {
            const char text[2] = { c, 0 };
            // Key codes exist for capitals only, while the text keeps the case: 'r' gives Key_A +
            // 17, which is Key_R, with the text "r". A space lies outside that range and is mapped
            // by itself.
            const Qt::Key key = c == ' ' ? Qt::Key_Space : Qt::Key(Qt::Key_A + (std::toupper(c) - 'A'));
            vorltest::PressKey(window, key, text);
        }
        vorltest::PressKey(window, Qt::Key_Return, "\r");
    });
    // Must run before the click below, which does not return until the folder-name window has
    // closed.
    typist.start(50);
    auto* start = dynamic_cast<TButton*>(app->fMainWindow->FindSubView(MakeOSType("stsi")));
    ASSERT_NE(start, nullptr);
    qobject_cast<QAbstractButton*>(start->GetWidget())->click();
    typist.stop();
    std::string told;
    for (const std::string& message : alerts.Messages())
        told += " [" + message + "]";
    ASSERT_TRUE(typed) << "the folder-name window was not typed into; told:" << told << ", "
                       << alerts.Alerts().size() << " alerts";
    TVORLFileHandler* handler = getCurrentInputHandler();
    ASSERT_TRUE(handler && handler->IsStartSitting());
    std::string sittingFolder;
    FSSpecToPath(FSSpec { handler->GetStartSittingFSSpec().vRefNum, handler->GetStartSittingFSSpec().parID, {} },
                 sittingFolder);
    EXPECT_EQ(fs::path(sittingFolder).filename().string(), "Carl Camera");
    // The condition never holds, so this handles events for the full two seconds, giving an
    // unwanted grab time to land. The false result is expected and ignored.
    PumpUntil([] { return false; }, std::chrono::seconds(2));
    EXPECT_TRUE(JpegsIn(sittingFolder).empty()) << "a picture was grabbed while the name was typed";
    vorltest::StopCameraSitting(app);
}

} // namespace
