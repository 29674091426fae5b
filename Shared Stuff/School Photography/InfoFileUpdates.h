#pragma once
// Copies a student's database record into the customer info file of the
// student's ID in a folder: fields 1 to 20, the mark that they came from the
// database and the database's name. Main thread only.

#include "base/CStr255_AC.h"
#include "files/Files.h"

#include <string_view>

class TRecordObject;

// The longest ID that names an info file (the name, ".info" included, must
// fit in 63 characters).
inline constexpr std::size_t kLongestInfoFileID = 58;

// An ID that can name an info file: not empty, one path component without
// ':', at most 58 characters.
bool IsInfoFileID(std::string_view id);

enum class InfoFileUpdate { updated, missing, skipped, failed };

// Updates the info file "<field 1>.info" of folder (volume, the folder's own
// id in parID). A missing file stays missing; an ID that cannot name an
// info file is skipped and logged; a file that cannot be read whole is left
// as it is.
InfoFileUpdate UpdateInfoFileFromRecord(const TRecordObject& record, const FSSpec& folder,
                                        const CStr255_AC& databaseName);
