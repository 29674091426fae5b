#pragma once
// Web addresses as they may appear in a log line or a message: scheme, host
// and path only. The query and fragment (where logins and access tokens go,
// also after a second "?") and a user part before the host are left out.

#include <QString>

QString AddressForLog(const QString& address);
