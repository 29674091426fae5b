// Entry point: creates the Qt application, binds the platform's alert and
// beep seams to real windows and sound, and opens the main window.

#include "framework/QtAlertPresenter.h"
#include "system/Bundle.h"
#include "system/SysBeep.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string displayName = GetBundleInfoString("CFBundleDisplayName");
    if (displayName.empty())
        displayName = "VORL-X";
    QApplication::setApplicationName(QString::fromStdString(displayName));

    QtAlertPresenter alertPresenter;
    SetAlertPresenter(&alertPresenter);
    SetSysBeepHandler([](short) { QApplication::beep(); });

    QMainWindow mainWindow;
    mainWindow.setObjectName("main");
    mainWindow.setWindowTitle(QString::fromStdString(displayName));
    mainWindow.resize(1024, 700);

    // Command-Q on the Mac: Ctrl-Q here.
    QAction quitAction(&mainWindow);
    quitAction.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction.setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(&quitAction, &QAction::triggered, &app, &QApplication::quit);
    mainWindow.addAction(&quitAction);

    mainWindow.show();
    int result = app.exec();
    SetAlertPresenter(nullptr);
    return result;
}
