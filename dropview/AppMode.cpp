/*
 * Answers mode questions from the preview window: without one, the startup preference supplies the
 * mode, but key mode counts as off.
 */
#include "dropview/AppMode.h"

#include "preview/PreviewPrefs.h"
#include "preview/TPreviewImageWindow.h"

short getAppMode()
{
    if (const TPreviewImageWindow* window = GetPreviewImageWindow())
        return window->GetMode();
    return getMyPreviewPrefs()->startupMode;
}

bool isPreviewWindowInKeyMode()
{
    const TPreviewImageWindow* window = GetPreviewImageWindow();
    return window && (window->GetMode() == 5 || window->GetMode() == 6);
}
