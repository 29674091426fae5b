#pragma once
// The texts of the Canon SDK's property codes as the Canon settings window
// shows them: aperture (Av), shutter speed (Tv), ISO, image quality,
// exposure compensation and white balance. A code is taken as the SDK's
// 32-bit value (0xFFFFFFFF is -1). -1 and the codes outside a table give the
// texts beginning with "WHAT"; the ISO and image-quality texts also log a
// code they cannot translate on the standard error stream. The texts are
// MacRoman (the exposure compensation's minus sign is the en dash, 0xD0).

#include "base/CStr255_AC.h"

CStr255_AC getApertureStringFromValue(long code);
CStr255_AC getShutterSpeedStringFromValue(long code);
CStr255_AC getISOStringFromValue(long code);
CStr255_AC getImageQualityFromValue(long code);
CStr255_AC getExposureCompensationFromValue(long code);
CStr255_AC getWhiteBalanceStringFromValue(long code);
