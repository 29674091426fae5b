#include "support/StartedApplication.h"

#include "support/CompanionPeer.h"
#include "support/TestEnvironment.h"

#include "capture/CameraStatusWindow.h"
#include "capture/TCameraHandler.h"
#include "foundation/CurrentInputHandler.h"
#include "prefs/InputPrefs.h"
#include "prefs/PreferenceStore.h"
#include "preview/TPreviewImageWindow.h"
#include "sittings/CurrentCameraHandler.h"
#include "sittings/TVORLFileHandler.h"

#include "base/Ticks.h"
#include "framework/Menus.h"
#include "framework/Window.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace vorltest {

namespace {
std::atomic<UInt32> sTicks { 0 };
// The standard error stream from before the start: the application points
// it at its log file, and the tests that follow log to the test's output.
int sSavedStandardError = -1;
}

std::unique_ptr<TVorl2000Application> StartApplication(UInt32 firstTick)
{
    EnsureQtApplication();
    // A quit in an earlier test of this process (QCoreApplication::exit with
    // no loop running) would end every loop from here on at once, modal
    // windows' included: one turn of the application's own loop clears it.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    UseUniqueBusNames();
    if (sSavedStandardError < 0)
        sSavedStandardError = ::dup(STDERR_FILENO);
    sTicks = firstTick;
    SetTickClock([] { return sTicks += 1; });
    LoadMenus();
    auto app = std::make_unique<TVorl2000Application>();
    app->Start();
    app->DoInitialState();
    app->RunPostedCommands();
    return app;
}

void StopApplication(std::unique_ptr<TVorl2000Application>& app)
{
    app.reset();
    SetTickClock(nullptr);
    if (sSavedStandardError >= 0) {
        std::fflush(stderr);
        ::dup2(sSavedStandardError, STDERR_FILENO);
        ::close(sSavedStandardError);
        sSavedStandardError = -1;
    }
}

void StopCameraSitting(std::unique_ptr<TVorl2000Application>& app)
{
    SetModalResponder(nullptr);
    for (const IDType id : { kPreviewWindowIdentifier, kCameraWindowIdentifier })
        if (TWindow* window = FindWindowWithIdentifier(id))
            window->Close();
    app->fPreviewWindow = nullptr;
    if (TVORLFileHandler* handler = getCurrentInputHandler()) {
        handler->SetStartSitting(false);
        handler->ClearFileList();
    }
    if (TCameraHandler* camera = getCurrentCameraHandler())
        camera->ProcessFunction12();
    StopApplication(app);
    ::unsetenv("VORLX_CAMERA_SIMULATOR");
    setMyInputPrefToFactoryDefaults(getMyInputPrefs());
    SavePreferences();
}

} // namespace vorltest
