#pragma once
// Loading the images of a folder and of its sub-folders into the current
// input handler's list, under the global progress indicator the caller
// started.

#include "files/Files.h"

// Folder by volume, parent id and name. Sub-folders whose names begin with
// "Log" are not entered; invisible files and order files are skipped; each
// other file goes to the input handler's AddFileToList. -99 when the
// operator stopped the progress window, else 0 (also for an unreadable
// folder).
short getAllFilesInFolder(const FSSpec& folder);
