#pragma once
// Web addresses as they may appear in a log line or a message: the values of
// the query fields that carry a login or an access token (`t`, `password`,
// `username`, `keypw`, `code`, compared without regard to case) are replaced by "***".

#include <QString>

QString AddressForLog(const QString& address);
