#pragma once
// File objects for the files of school photography and the offscreen caches.

#include "files/Files.h"

class TFile;

// A new, unopened file object (owned by the caller) for `fileSpec`. A missing
// file is created first (mode 0644, no type or creator); `fileSpec` becomes
// the file's own FSSpec. Null when the file can neither be found nor made.
TFile* createFileObject(FSSpec& fileSpec);
