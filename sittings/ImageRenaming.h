#pragma once
// The date-formed prefixes and suffixes of image file names.

#include <QString>

// The current date and time (the injectable wall clock, local time) formatted
// with `format` as a date-formatter pattern ("yyyyMMdd", "MM/dd", "HHmmss",
// quoted 'text'). A null QString when `format` is null or when formatting
// gives nothing.
QString formPrefixString(const QString& format);
