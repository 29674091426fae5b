#pragma once
// Loading the images of a folder and of its sub-folders into the current
// input handler's list, under the global progress indicator the caller
// started.

#include "base/CStr255_AC.h"
#include "files/Files.h"

// Folder by volume, parent id and name. Sub-folders whose names begin with
// "Log" are not entered; invisible files and order files are skipped; each
// other file goes to the input handler's AddFileToList. -99 when the
// operator stopped the progress window, else 0 (also for an unreadable
// folder).
short getAllFilesInFolder(const FSSpec& folder);

// The same, adding only the files whose names contain `text` (exact
// characters, anywhere in the name; an empty text is found in every name).
short getAllFilesInFolderWithBaseName(const FSSpec& folder, const CStr255_AC& text);
