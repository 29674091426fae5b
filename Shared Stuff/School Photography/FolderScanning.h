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

class CList_AC;

// A new list (the caller owns it and its file objects) of one file object
// per visible sub-folder of the folder (volume, parent id and name), in
// catalog order, leaving out those whose names begin with "Log" (the compile
// run's log folders). Empty when the folder cannot be read.
CList_AC* getSubFolders(const FSSpec& folder);

// The largest position p (1 <= p <= start) at which `text` holds the one
// character of `pattern`; 0 when there is none.
short FindPosBackward(const CStr255_AC& pattern, const CStr255_AC& text, short start);
