#include "prefs/PreviewWindowHeights.h"

#include "prefs/PreviewPrefs.h"

short getThumbNailWindowHeight()
{
    switch (getMyPreviewPrefs()->thumbnailSize) {
    case 2:
        return 162;
    case 3:
        return 220;
    default:
        return 106;
    }
}

short getPrintToolbarWindowHeight()
{
    return getMyPreviewPrefs()->level == 3 ? 225 : 201;
}
