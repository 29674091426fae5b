#include "sittings/OutputPrefs.h"

namespace {

// Main thread only, like the dialogs that set it.
short gCurrentSaveFileType = 1;

} // namespace

void setCurrentSaveAsType(short type)
{
    gCurrentSaveFileType = type;
}

short getCurrentSaveAsType()
{
    return gCurrentSaveFileType;
}
