#pragma once
// The date-formed prefixes and suffixes of image file names, and the test
// of a name the operator types for a file or folder.

#include "base/CStr255_AC.h"

#include <QString>

// The current date and time (the injectable wall clock, local time) formatted
// with `format` as a date-formatter pattern ("yyyyMMdd", "MM/dd", "HHmmss",
// quoted 'text'). A null QString when `format` is null or when formatting
// gives nothing.
QString formPrefixString(const QString& format);

// A name the operator typed (or a record holds) for one item of a folder:
// not empty, not "." and not "..", which name no item of their own. A '/'
// is an ordinary character of a Mac name.
bool IsUsableItemName(const CStr255_AC& name);
