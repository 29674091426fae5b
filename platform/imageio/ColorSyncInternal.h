#pragma once
// What the graphics and image-file code of the platform layer use of a
// profile's insides. Not for use outside platform/.

#include "imageio/ColorSync.h"

#include <lcms2.h>

// The profile's Little CMS handle, owned by the reference (null for null).
cmsHPROFILE CMProfileLCMSHandle(CMProfileRef profile);

// Little CMS pixel format of a profile's device space with 8 bits per
// channel and no extra channels: grey, RGB or CMYK; 0 for another space.
cmsUInt32Number CMProfileFormat8(CMProfileRef profile);
