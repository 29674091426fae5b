#pragma once
// The first JPEG file of a folder, by its name's extension.

#include "files/Files.h"

// Visits the folder's visible files (a folder record: its volume, its own id
// in parID) by catalog index; the first whose extension, upper-cased, is
// ".JPG" or ".JPEG" fills `file` and the answer is true. False for an empty
// or unreadable folder and when no file matches.
bool getFirstJPEGFileInFolder(FSSpec folder, FSSpec* file);
