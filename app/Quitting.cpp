#include "app/Quitting.h"
#include "app/WebPrintJobs.h"

#include "foundation/CurrentInputHandler.h"
#include "sittings/CurrentCameraHandler.h"
#include "capture/TCameraHandler.h"
#include "sittings/TVORLFileHandler.h"
#include "app/Vorl2000Application.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "prefs/InputPrefs.h"
#include "foundation/AppFolders.h"
#include "foundation/FileDeletion.h"
#include "foundation/FileIdentity.h"
#include "imaging/CacheFiles.h"
#include "net/VorlNSNotificationCenter.h"
#include "prefs/PreferenceStore.h"

#include "foundation/Messages.h"
#include "framework/Alerts.h"
#include "framework/Window.h"
#include "system/AppleEvents.h"
#include "system/AutoreleasePool.h"
#include "system/Log.h"
#include "framework/EventPump.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstring>
#include <string>


VorlNSNotificationCenter* gVorlNotificationCenter = nullptr;
bool gQuitWithoutSavedPreferences = false;

namespace {

constexpr short kUnsavedPreferencesAlert = 1052;
constexpr short kStayAnswer = 1;
constexpr short kQuitAnywayAnswer = 2;

} // namespace

bool MaySaveThePreferencesOrQuitWithout()
{
    gQuitWithoutSavedPreferences = false;
    std::string error;
    if (SavePreferences(&error))
        return true;
    NSLog("%s", FailedPreferenceSaveText(error).c_str());
    const CStr255_AC cause = CStr255_AC::FromUtf8(error);
    ParamText(cause.Data(), nullptr, nullptr, nullptr);
    if (MacAppAlert(kUnsavedPreferencesAlert, nullptr, kStayAnswer) != kQuitAnywayAnswer)
        return false;
    gQuitWithoutSavedPreferences = true;
    return true;
}

void emptyMiscellaneousFolder()
{
    const FSSpec& record = gMiscellaneousFolder;
    FSSpec folder {};
    if (record.parID == kUnsetDirID || record.parID <= fsRtDirID || record.name[0] == 0
        || GetFolderFSSpec(record.vRefNum, record.parID, &folder) != noErr
        || std::memcmp(folder.name, record.name, std::size_t(record.name[0]) + 1) != 0) {
        NSLog("The miscellaneous folder was not made at start-up or is no longer where it was: its files are not deleted");
        return;
    }
    deleteAllFilesInFolder(gMiscellaneousFolder);
}

void setupNotificationCenter()
{
    AutoreleasePool pool;
    if (gVorlNotificationCenter)
        return;
    gVorlNotificationCenter = new VorlNSNotificationCenter;
    gVorlNotificationCenter->setup();
}

void setupListenerApps()
{
    if (!gVorlNotificationCenter)
        gVorlNotificationCenter = new VorlNSNotificationCenter;
    gVorlNotificationCenter->setupListenerForChildApps();
}

void setupApplicationMessaging()
{
    StartAppleEventService();
    setupNotificationCenter();
    const short mode = getMyBarcodeAppPrefs()->getEmailAppMode;
    if (mode >= 2 && mode <= 4)
        setupListenerApps();
}

void TVorl2000Application::Close()
{
    deleteCacheFileHandler();
    CloseWebPrintJobHandOff(); // a download still running prints nothing now
    if (TWindow* cameraWindow = FindWindowWithIdentifier(MakeOSType("cams")))
        cameraWindow->Close(); // closing frees it
    emptyMiscellaneousFolder();
    // The quit command has asked already when the preferences could not be
    // saved; any other way of quitting tells.
    if (std::string error; !SavePreferences(&error)) {
        const std::string text = FailedPreferenceSaveText(error);
        NSLog("%s", text.c_str());
        if (!gQuitWithoutSavedPreferences)
            DisplayNormalMessage(text.c_str());
    }
    gQuitWithoutSavedPreferences = false;
    if (getCurrentInputHandler())
        destroyFileHandler(getMyInputPrefs()->input);
    mySendNotification(CStr255_AC::FromUtf8("quit"));
    delete gVorlNotificationCenter;
    gVorlNotificationCenter = nullptr;
    TApplication::Close();
}

void TVorl2000Application::EndForSession(int signalNumber)
{
    if (fSessionEnding)
        return;
    fSessionEnding = true;
    NSLog("The session ends (signal %d): the station quits as its Quit does, asking nothing", signalNumber);
    // Nobody is there to answer: each question takes its answer that
    // changes nothing (and is logged).
    SetAlertPresenter(nullptr);
    // From the event loop itself: each dialog up (one a step of the quit
    // may still raise too) is cancelled first, innermost first, so that
    // whatever asked for it goes on from its cancel before the quit.
    auto* steps = new QTimer(QCoreApplication::instance());
    steps->setInterval(20);
    QObject::connect(steps, &QTimer::timeout, [this, steps] {
        if (IsPumpingEvents())
            return;
        if (IsInModalDialog()) {
            CancelFrontModalDialog();
            return;
        }
        if (fSessionQuitStarted)
            return;
        fSessionQuitStarted = true;
        QuitWithoutQuestions(); // a dialog it raises meanwhile is cancelled by the ticks above
        steps->stop();
        steps->deleteLater();
    });
    steps->start();
}

void TVorl2000Application::QuitWithoutQuestions()
{
    TVORLFileHandler* handler = getCurrentInputHandler();
    // The pictures that arrived since the last poll are the customer's.
    if (handler && handler->IsStartSitting())
        if (TCameraHandler* camera = getCurrentCameraHandler())
            camera->TakeLastPictures();
    if (fPreviewWindow || (handler && handler->IsStartSitting()))
        CloseSitting();
    Terminate(0);
}
