#include "dropview/AppMode.h"

#include "preview/PreviewPrefs.h"

// The preview window is not built yet: its mode is the one it starts in.
short getAppMode()
{
    return getMyPreviewPrefs()->startupMode;
}
