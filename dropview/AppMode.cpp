#include "dropview/AppMode.h"

#include "preview/PreviewPrefs.h"

#include "framework/Window.h"

// No preview window keeps a mode of its own yet: the mode is the one the
// preview window starts in.
short getAppMode()
{
    return getMyPreviewPrefs()->startupMode;
}

bool isPreviewWindowInKeyMode()
{
    if (!FindWindowWithIdentifier(MakeOSType("prev")))
        return false;
    const short mode = getAppMode();
    return mode == 5 || mode == 6;
}
