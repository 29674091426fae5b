#pragma once
// Nikon exposure compensation in thirds of an EV, and the camera value
// tables of the settings module.
//
// The exposure-compensation control has 31 positions, 0 to 30, from -5 to +5
// EV in thirds. The positive thirds are 0.34 and 0.67 (up to 4.67): with a
// camera range of -5 to +5 in 31 steps the truncating conversion to a step
// puts 0.34 on step 16, where 0.33 would fall back to 15.
//
// Camera codes run in eighths of a stop; an item is a 1-based menu position.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

// The EV value (32-bit float) of a position; 30 and any position outside
// 0-30 give 5.
float getExposureFloatValue(short position);
// The position whose value equals `ev` exactly, for values rounded down to
// two decimals (-5, -4.66, ..., -0.33, 0, 0.33, 0.66, 1, ..., 4.66, 5); 31
// for any other value.
short getExposureShortValue2(double ev);
// The text of a position: its EV value with two decimals followed by " EV"
// ("0.34 EV").
CStr255_AC getExposureStringFromPosition(short position);

// Half stops: item n (1-20) and code 4n + 4 (8 ... 84). 0 outside.
short getItemFromAperture(long code);
long getApertureFromItem(short item);
// Thirds: item n (1-40) and code 8, 11, 13, 16, 19, 21, ... 112. 0 outside.
short getItemFromAperture3rdStop(long code);
long getApertureFromItem3rdStop(short item);
// Item 1 and code 4 (bulb), then items 2-59 and the codes 16, 19, 21, 24,
// ... 168. 0 outside.
long getShutterSpeedFromItem3rdStop(short item);
short getItemFromShutterSpeed3rdStop(long code);
// Items 1-24 and the codes 0, 3, 4, 5, 8, ... 45, 48 (24 - 8 x EV, from +3
// to -3; the half step 44 has no item). Code 0 for any other item, item 255
// for any other code.
long getExposureCompensationFromItem(short item);
short getItemFromExposureCompensation(long code);

// The names of the white-balance and exposure-compensation constants; an
// empty text for any other code.
CStr255_AC getStringFromWhiteBalanceConstant(long code);
CStr255_AC getStringFromExposureCompensationConstant(long code);
