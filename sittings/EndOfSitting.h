#pragma once
// The end of a sitting, when the operator returns to the main window: the
// empty sitting folder goes, the sitting's backups run, and the operator may
// delete the sitting's images (the deletion window, view 1023, and its two
// confirmations, views 1036 and 1037). Images whose backup did not complete
// are never offered for deletion. Also the idle print request a capture
// raises. Main thread only.

#include "base/MacTypes.h"

class TVORLFileHandler;
class TWindow;

// The end-of-sitting step of the return to the main window. False when the
// operator stopped the return ('stop' in the deletion window, 'main' in the
// second confirmation): the sitting stays open.
bool CheckIfDeleteAllImages(TVORLFileHandler& handler);
// The deletion window (view 1023) with the first image's path in 'fldr',
// not yet posed; null when it cannot be made.
TWindow* OpenDeleteWindow(TVORLFileHandler& handler);
// The second confirmation: the dismisser of the last window shown.
OSType DoubleCheckBeforeDeletingPreviewFolder(TVORLFileHandler& handler);
// Deletes the file of every image of the list (the list stays); the files
// that could not be deleted are named in one message. True when all went.
bool EraseImages(TVORLFileHandler& handler);
// Posts print command 178 to the preview window once it is `activeWindow`
// when a capture asked for a print.
void CheckIfNeedToPrint(TVORLFileHandler& handler, TWindow* activeWindow);
