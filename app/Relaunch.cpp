/*
 * Starts a detached helper that outlives this process, then asks the application to end. The
 * helper has to be running first, so a failed start leaves the program open.
 */
#include "app/Quitting.h"

#include "framework/Application.h"
#include "system/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

bool relaunchApp()
{
    const QString helper = QCoreApplication::applicationDirPath() + "/relaunch";
    if (!QFileInfo(helper).isExecutable()) {
        NSLog("relaunchApp: the helper %s is missing", qUtf8Printable(helper));
        return false;
    }
    const QStringList args { QCoreApplication::applicationFilePath(), QString::number(QCoreApplication::applicationPid()),
                             QStringLiteral("1") };
    if (!QProcess::startDetached(helper, args)) {
        NSLog("relaunchApp: cannot start %s", qUtf8Printable(helper));
        return false;
    }
    // Without an application object there is nothing to terminate, so Qt's event loop is told to
    // exit instead.
    if (gApplication)
        gApplication->Terminate(0);
    else
        QCoreApplication::exit(0);
    return true;
}
