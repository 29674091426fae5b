#pragma once
// Setting a file's dates through the file manager's attribute keys.

#include "system/PlistValue.h"

#include <QString>

extern const QString NSFileCreationDate;
extern const QString NSFileModificationDate;

// Writes the attribute `key` of the file at `path`: for NSFileCreationDate
// and NSFileModificationDate the value must be a date (otherwise nothing is
// written and an error is logged). True when written; false otherwise, also
// for an empty path or key and for keys this system does not set.
bool changeFileAttributes(const QString& path, const QString& key, const PlistValue& value);
