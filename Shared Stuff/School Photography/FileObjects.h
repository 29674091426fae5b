#pragma once
// File objects for the small data files of school photography (order files,
// customer info files, the package log) and the offscreen caches.

#include "base/CStr255_AC.h"
#include "files/Files.h"

#include <sys/types.h>

class TFile;

// A new, unopened file object (owned by the caller) for `fileSpec`, typed
// 'TEXT' with creator 'ZARe' and set to open read/write. A missing file is
// created with `createMode` (0644; 0600 for customer data) and that type and
// creator; an existing file keeps its mode, and gets the type and creator
// when it lacks them. `fileSpec` becomes the file's own FSSpec. Null, after
// the file-error message, when the file can neither be found nor made.
TFile* createFileObject(FSSpec& fileSpec, mode_t createMode = 0644);


// The file `longName` (up to 255 characters, longer than an FSSpec's name
// may hold) in the folder that holds the item `inFolder` names: noErr and
// the file's own FSSpec (its short name when the long one does not fit),
// fnfErr when there is no such file, or the error of the lookup.
OSErr findFileByLongName(const FSSpec& inFolder, const CStr255_AC& longName, FSSpec& found);

// As createFileObject for the file `longName` beside `inFolder`'s item. A
// missing file whose name an FSSpec cannot hold is made by its long name,
// with mode 0644 only (a file of another mode is refused, bdNamErr). Null
// after the file-error message on failure; `err` (optional) tells why.
TFile* createFileObjectByLongName(const FSSpec& inFolder, const CStr255_AC& longName, mode_t createMode = 0644,
                                  OSErr* err = nullptr);
