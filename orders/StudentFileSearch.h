#pragma once
// Finding a student's newest files in the day folders of the sittings, with
// the resources' "getnewestfiles.sh". Main thread only.

#include "base/CStr255_AC.h"

#include <QString>

// Runs "getnewestfiles.sh" over `folder` (every day folder of the sittings)
// for the student `code` and adds the files it names to the input handler's
// list; a folder with the student's preview selection file stops the search
// there with that file's images. Nothing found: the "OOPS..." alert.
void doNewSearchInAllDaysFolders(const CStr255_AC& code, const QString& folder);
