#include "dropview/AppMode.h"

#include "preview/PreviewPrefs.h"

// No preview window keeps a mode of its own yet: the mode is the one the
// preview window starts in.
short getAppMode()
{
    return getMyPreviewPrefs()->startupMode;
}
