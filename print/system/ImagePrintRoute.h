#pragma once
// The system printer's image route: the page written as an image file is
// printed fitted to the paper of the kept page setup, without the job
// dialog (framework/PrintOperation.h, printers/PersistentPageSetup.h).
// Main thread only.

#include <string>

class TImageView;

// Loads the image file at `path` (UTF-8) into an image view and prints it
// with doPrintWithView. False when the file cannot be read or the print
// failed.
bool doPrintJpg(const std::string& path);

// Prints the view with the shared print info: the kept page setup when there
// is one, else the page-layout panel first; the page setup is kept again
// every time; centred, margins 0, the view's frame the printable part of the
// paper. False (logged) for no view or a print that failed.
bool doPrintWithView(TImageView* view);
