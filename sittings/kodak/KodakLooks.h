#pragma once
// The looks of Kodak raw pictures: a look is a number 1-19 naming an ICC
// profile file of the system's ColorSync profiles folders. Look 8 (Portrait)
// is the default everywhere.

#include "base/CStr255_AC.h"

inline constexpr long kDefaultKodakLook = 8;

// The look's profile file name ("DCSSepia2.icm" for 16); every number
// without a look of its own (0, 8 and anything above 19) gives
// "DCSPortraitLook.icm".
CStr255_AC GetImageProfileName(long look);
