/*
 * Resolves the working mode by asking a registered callback first and the stored start-up mode
 * second. With no callback set, or one returning false, isPreviewWindowInKeyMode() is false
 * whatever the preferences hold.
 */
#include "prefs/AppMode.h"

#include "prefs/PreviewPrefs.h"

namespace {
PreviewWindowModeSource gPreviewWindowMode = nullptr;

bool openPreviewWindowMode(short& mode)
{
    return gPreviewWindowMode && gPreviewWindowMode(mode);
}
} // namespace

void setPreviewWindowModeSource(PreviewWindowModeSource source)
{
    gPreviewWindowMode = source;
}

short getAppMode()
{
    if (short mode = 0; openPreviewWindowMode(mode))
        return mode;
    return getMyPreviewPrefs()->startupMode;
}

bool isPreviewWindowInKeyMode()
{
    short mode = 0;
    return openPreviewWindowMode(mode) && (mode == 5 || mode == 6);
}
