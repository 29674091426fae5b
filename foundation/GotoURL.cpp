#include "foundation/GotoURL.h"

#include "system/Log.h"
#include "system/Workspace.h"

#include <QUrl>

namespace {

// Addresses from resources and outside files open only in a browser or a
// mail program: a file: address, or a scheme another program registered,
// could open or run anything on the computer.
bool isOpenableScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

void openAddress(const QString& address, bool logAddress)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return;
    if (logAddress)
        NSLog("the new URL is: [%s]", qUtf8Printable(url.toString()));
    if (!isOpenableScheme(url)) {
        NSLog("Not opening [%s]: only http, https and mailto addresses are opened", qUtf8Printable(url.scheme()));
        return;
    }
    WorkspaceOpenURL(url.toString(QUrl::FullyEncoded));
}

} // namespace

void GotoNSURL(const QString& address)
{
    if (address.isNull())
        return;
    NSLog("The URL to go is: [%s]", qUtf8Printable(address));
    openAddress(address, true);
}

void GotoURL(CStr255_AC address)
{
    openAddress(QString::fromStdString(address.ToUtf8()), false);
}
