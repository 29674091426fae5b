// Entry point: creates the Qt application and the framework's application
// object, binds the alert seam to real alert windows, starts the worker pool,
// registers the program's classes and opens the main window.

#include "app/ApplicationStart.h"
#include "app/EmptyMainWindow.h"
#include "base/MacMemory.h"
#include "framework/Application.h"
#include "framework/Menus.h"
#include "framework/QtAlertPresenter.h"
#include "framework/Window.h"
#include "system/Bundle.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <vector>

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

    TApplication application;
    application.Start(); // binds the beep and the key dispatch, starts idle time

    auto* mainWindow = new TEmptyMainWindow;
    mainWindow->SetIdentifier(MakeOSType("main"));
    mainWindow->SetTitle(CStr255_AC::FromUtf8(displayName));
    mainWindow->SetFrame(CLongRect_AC(80, 60, 80 + 1024, 60 + 700), false);
    mainWindow->SetNextHandler(&application);
    CreateMenuBarFor(mainWindow->GetSurface());
    mainWindow->Open();
    application.SetTarget(mainWindow);

    const int result = application.Run();
    // Closing the window has already freed it.
    const std::vector<TWindow*> windows = GetWindowList();
    if (std::find(windows.begin(), windows.end(), mainWindow) != windows.end())
        delete mainWindow;
    SetAlertPresenter(nullptr);
    return result;
}
