#pragma once
// Whole-fork copies between framework file objects, used on preference files
// and by the file copies that carry an item's resource records.

#include "files/Files.h"

class TFile;

// Copies the resource fork of `from` over that of `to`: both are opened
// first (errors ignored) and closed at the end. The fork is copied in steps
// of 4096 bytes (one step of its own size when smaller); a failed read or
// write ends the copy early and the destination keeps what was written.
void myNewCopyResourceFork(TFile* from, TFile* to);

// Copies both forks: opens `from` and then `to` (returning either open
// error at once), copies the data fork in one piece and the resource fork as
// above, closes both, opens `to` again and returns the result of that open
// (`to` is left open).
OSErr myNewCopyDataAndResourceFork(TFile* from, TFile* to);
