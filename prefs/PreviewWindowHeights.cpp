/*
 * Turns the thumbnailSize and level preferences into window heights; the preferences are read
 * again on each call, so a changed setting shows in the next result.
 */
#include "prefs/PreviewWindowHeights.h"

#include "prefs/PreviewPrefs.h"

#include "framework/Window.h"

namespace {

// From the toolbar's place (10 below the screen's top) to 2 below the
// preview window's top controls: 33 + 51 + 2 - 10.
constexpr short kPrintToolbarBelowThumbnails = 76;

} // namespace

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

short getThumbNailWindowTitleBarHeight()
{
    return short(DecoratedWindowMargins().top);
}

short getPrintToolbarWindowHeight()
{
    switch (getMyPreviewPrefs()->level) {
    case 1:
    case 3:
        return 225;
    case 4:
        return 694;
    default:
        return 201;
    }
}

// With thumbnail size 2 and no title bar this gives 162 + 0 + 76 = 238.
short getPrintToolbarWindowOffset()
{
    return short(getThumbNailWindowHeight() + getThumbNailWindowTitleBarHeight() + kPrintToolbarBelowThumbnails);
}
