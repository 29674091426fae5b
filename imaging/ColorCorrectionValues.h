#pragma once
// The ten current Core Image colour values of the application (saturation,
// brightness, contrast, red, green and blue gain, sharpness, gamma, exposure
// and hue), each with a constant twin holding its neutral value, and the
// settings dictionary through which they reach ColorAdjustmentManager. The
// editors write the globals; nothing here clamps them. Main thread only.

class PlistValue;

extern double mySaturation, myBrightness, myContrast, myRedness, myGreenness, myBlueness, mySharpness, myGamma,
    myExposure, myHue;

inline constexpr double mySaturationDefault = 1;
inline constexpr double myBrightnessDefault = 0;
inline constexpr double myContrastDefault = 1;
inline constexpr double myRednessDefault = 1;
inline constexpr double myGreennessDefault = 1;
inline constexpr double myBluenessDefault = 1;
inline constexpr double mySharpnessDefault = 0;
inline constexpr double myGammaDefault = 1;
inline constexpr double myExposureDefault = 0;
inline constexpr double myHueDefault = 0;

// True when all ten globals equal their neutral twins exactly.
bool ColorCorrectionValuesAreNeutral();
// All ten globals back to neutral.
void ResetColorCorrectionValues();

// The settings dictionary: the ten globals as float numbers under "red",
// "green", "blue", "exposure", "sharpness", "saturation", "brightness",
// "contrast", "hue" and "gamma", with "imageWidth", "imageHeight" and
// "bitsPerColor" as integers.
PlistValue CreateColorCorrectionSettings(unsigned long imageWidth, unsigned long imageHeight,
                                         unsigned long bitsPerColor);
