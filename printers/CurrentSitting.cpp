/*
 * Forwards three questions about the running sitting to function pointers kept in gSources; while
 * a pointer is null, its question is logged and answered with false or 0.
 */
#include "printers/CurrentSitting.h"

#include "system/Log.h"

namespace {
tCurrentSittingSources gSources;
} // namespace

// Replaces all the pointers together: one left null in the argument removes the source set
// earlier.
void setCurrentSittingSources(const tCurrentSittingSources& sources)
{
    gSources = sources;
}

bool getCurrentSittingImageFileName(CStr255_AC& name)
{
    if (!gSources.currentImageFileName) {
        NSLog("current sitting: no source of the current image; none taken");
        return false;
    }
    return gSources.currentImageFileName(name);
}

bool getCurrentSittingFolder(FSSpec& item)
{
    if (!gSources.currentFolder) {
        NSLog("current sitting: no source of the current folder; none taken");
        return false;
    }
    return gSources.currentFolder(item);
}

short getCurrentSittingMarkedImageCount()
{
    if (!gSources.markedImageCount) {
        NSLog("current sitting: no source of the marked images; none counted");
        return 0;
    }
    return gSources.markedImageCount();
}
