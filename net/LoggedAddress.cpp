#include "net/LoggedAddress.h"

#include <QStringList>

QString AddressForLog(const QString& address)
{
    const qsizetype query = address.indexOf(QLatin1Char('?'));
    if (query < 0)
        return address;
    qsizetype end = address.indexOf(QLatin1Char('#'), query);
    if (end < 0)
        end = address.size();
    QStringList fields = address.mid(query + 1, end - query - 1).split(QLatin1Char('&'));
    for (QString& field : fields) {
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? field : field.left(equals);
        for (const char* secret : { "t", "password", "username", "keypw", "code" }) {
            if (name.compare(QLatin1String(secret), Qt::CaseInsensitive) == 0) {
                field = name + QStringLiteral("=***");
                break;
            }
        }
    }
    return address.left(query + 1) + fields.join(QLatin1Char('&')) + address.mid(end);
}
