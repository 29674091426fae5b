#pragma once
// What the print-to-file settings and the package validations read of the
// sitting that runs: the current input handler's current image and folder,
// and its marked images. The input handler belongs to the sittings layer,
// which gives these at start-up (the application's layer connections).
// Without them, as without an input handler, there is no current image, no
// current folder and no marked image. Main thread only.

#include "base/CStr255_AC.h"

struct FSSpec;

struct tCurrentSittingSources {
    // The current image's file name; false without an input handler.
    bool (*currentImageFileName)(CStr255_AC& name) { nullptr };
    // The item of the handler's current folder; false without an input handler.
    bool (*currentFolder)(FSSpec& item) { nullptr };
    // The number of marked images; 0 without an input handler.
    short (*markedImageCount)() { nullptr };
};

void setCurrentSittingSources(const tCurrentSittingSources& sources);

bool getCurrentSittingImageFileName(CStr255_AC& name);
bool getCurrentSittingFolder(FSSpec& item);
short getCurrentSittingMarkedImageCount();
