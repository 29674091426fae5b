#pragma once
// The CD output of a print request around its items: the staging folder is
// emptied before (TGeneralPrintHandler::Prepare4WriteCD) and handed to the
// disc-burning companion after (FinishWriteCD), with the folder copies the
// sub-folder method makes. The staging folder is the folder of the CD name
// in the miscellaneous folder (TCDPrintHandler.h). Main thread only.

#include "files/Files.h"

#include <QString>

// Removes the folder of `folder` (its name emptied: the folder itself in
// folder-id form) with everything in it, logging its path. Only a folder
// inside the miscellaneous folder is ever removed; anything else is refused
// (paramErr, logged). noErr, or the code of the failure.
OSErr deleteAllFilesInFolderCocoa(FSSpec folder);

// Copies every item of the folder `srcPath` (a folder with its contents)
// to the same name in the folder `dstPath`. An item of that name already
// there is kept and counts as a failure; every failure is logged. True when
// every item was copied; false (logged) as well when either path is not an
// existing folder.
bool myCocoaCopyFiles(const QString& srcPath, const QString& dstPath);
// The same for two folders in folder-id form (their paths logged).
bool copyAllItemsInSrcDirectoryToDestinationCocoa(FSSpec src, FSSpec dst);

// Starts the disc-burning companion again on the staging folder (the
// burned-CD window's Try Again). The launch's code.
OSErr burnAgain();
