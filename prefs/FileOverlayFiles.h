#pragma once
// File helpers of the file overlay graphics kept in the graphics folder.

#include "files/Files.h"

// Makes every file of type 'cach' in `folder` (folder-id form: the folder's
// own id in parID) and in all its subfolders visible (`show`) or invisible
// in the file dialogs, so that the operator choosing a graphic sees only the
// graphics. Entries that cannot be read are skipped. Answers the last
// file-system status.
OSErr showHideCacheFilesInFolder(FSSpec folder, bool show);

// True when `file` lies in a category folder of the graphics folder: its
// folder stands directly inside gOverlayFilesFSSpec on the same volume.
// Otherwise tells the operator "Please select a file from a folder in the
// 'VORL GRAPHICS FOLDER ƒ'" and answers false.
bool validateFSSpec(FSSpec file);
