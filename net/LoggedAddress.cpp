#include "net/LoggedAddress.h"

QString AddressForLog(const QString& address)
{
    // Scheme, host and path only: a query (or a second one the service
    // address brought along) and a fragment may carry a token or password,
    // and so may the user part of the host.
    qsizetype end = address.size();
    for (const QChar stop : { QLatin1Char('?'), QLatin1Char('#') }) {
        const qsizetype at = address.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    QString logged = address.left(end);
    const qsizetype scheme = logged.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        const qsizetype hostStart = scheme + 3;
        qsizetype hostEnd = logged.indexOf(QLatin1Char('/'), hostStart);
        if (hostEnd < 0)
            hostEnd = logged.size();
        const qsizetype at = logged.lastIndexOf(QLatin1Char('@'), hostEnd - 1);
        if (at >= hostStart)
            logged.remove(hostStart, at + 1 - hostStart);
    }
    return logged;
}
