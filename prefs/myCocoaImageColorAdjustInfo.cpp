/*
 * Resets a caller's colour record in place, ignoring null; brightness, sharpness, exposure and hue
 * stay zero.
 */
#include "prefs/myCocoaImageColorAdjustInfo.h"

void SetDefaultForMyCocoaImageColorAdjust(myCocoaImageColorAdjustInfo* info)
{
    if (!info)
        return;
    *info = myCocoaImageColorAdjustInfo {};
    info->saturation = 1.0f;
    info->contrast = 1.0f;
    info->red = 1.0f;
    info->green = 1.0f;
    info->blue = 1.0f;
    info->gamma = 1.0f;
}
