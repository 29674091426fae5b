// Entry point: creates the Qt application and the application object, binds
// the alert seam to real alert windows, starts the worker pool, registers the
// program's classes and runs the event loop. Start-up itself (the log, the
// folders, the preferences, the main window) runs from the application's
// initial state, before the loop handles its first event.

#include "app/ApplicationStart.h"
#include "app/Vorl2000Application.h"
#include "base/MacMemory.h"
#include "framework/Menus.h"
#include "framework/QtAlertPresenter.h"
#include "system/Bundle.h"
#include "system/SessionSignals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    KeepLargeBlocksForReuse();
    QApplication qtApplication(argc, argv);
    std::string displayName = GetBundleInfoString("CFBundleDisplayName");
    if (displayName.empty())
        displayName = "VORL-X";
    QApplication::setApplicationName(QString::fromStdString(displayName));

    QtAlertPresenter alertPresenter;
    SetAlertPresenter(&alertPresenter);
    PrepareApplicationStart();
    LoadMenus();

    int result = 0;
    {
        TVorl2000Application application;
        // A logout or shutdown quits as the Quit command does.
        WatchSessionEndSignals([&application](int signalNumber) { application.EndForSession(signalNumber); });
        result = application.Run();
        WatchSessionEndSignals(nullptr);
    }
    SetAlertPresenter(nullptr);
    return result;
}
