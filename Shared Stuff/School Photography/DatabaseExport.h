#pragma once
// The school's database file as the database window writes it: one line a
// record in the list's order, fields 1 to 40 each followed by the delimiter
// (tab or ','), the 40th by CR instead; no header. A field that holds the
// delimiter or begins with a double quote is written between double quotes
// with its own quotes doubled, as the import reads it back; every other
// field is written as it is. Main thread only.

#include "files/Files.h"

#include <functional>

class TDataList;

// Customer data: a new database file is readable by its owner only.
inline constexpr unsigned kDatabaseFileMode = 0600;

// Called after every record written (its 1-based number).
using DatabaseWriteProgress = std::function<void(long written)>;

// Writes the list into `target` whole (type 'TEXT', creator 'ZARe'): the new
// contents go into a temporary file beside it that replaces it only when
// complete, so a failed write leaves the old file as it was. An empty list
// writes an empty file. noErr, or the error of the write.
OSErr WriteDatabaseFile(const TDataList& list, const FSSpec& target, char delimiter,
                        const DatabaseWriteProgress& progress = {});
