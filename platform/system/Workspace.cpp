#include "system/Workspace.h"

#include "system/Log.h"

#include <QProcess>

#include <mutex>

namespace {

std::mutex gOpenerMutex;
URLOpener gOpener;

bool openWithDesktop(const QString& url)
{
    // Not waited for: the browser may run for as long as the operator likes.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), { url })) {
        NSLog("xdg-open could not be started for [%s]", qUtf8Printable(url));
        return false;
    }
    return true;
}

} // namespace

bool WorkspaceOpenURL(const QString& url)
{
    URLOpener opener;
    {
        std::lock_guard<std::mutex> lock(gOpenerMutex);
        opener = gOpener;
    }
    return opener ? opener(url) : openWithDesktop(url);
}

void SetURLOpener(URLOpener opener)
{
    std::lock_guard<std::mutex> lock(gOpenerMutex);
    gOpener = std::move(opener);
}
