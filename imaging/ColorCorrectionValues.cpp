/*
 * Keeps the application's ten current colour values in globals, compares or resets them against
 * their neutral constants, and packs them with an image's size into a settings dictionary. The
 * dictionary is a snapshot: a global changed later shows only in the next one made.
 */
#include "imaging/ColorCorrectionValues.h"

#include "system/PlistValue.h"

// The initial values are compile-time constants, so the globals are neutral before any start-up
// code runs.
double mySaturation = mySaturationDefault;
double myBrightness = myBrightnessDefault;
double myContrast = myContrastDefault;
double myRedness = myRednessDefault;
double myGreenness = myGreennessDefault;
double myBlueness = myBluenessDefault;
double mySharpness = mySharpnessDefault;
double myGamma = myGammaDefault;
double myExposure = myExposureDefault;
double myHue = myHueDefault;

// This compares doubles, which is stricter than the float test in ColorAdjustmentManager:
// 1.0000000001 is not neutral here but becomes exactly 1 in the dictionary.
bool ColorCorrectionValuesAreNeutral()
{
    return mySaturation == mySaturationDefault && myBrightness == myBrightnessDefault
        && myContrast == myContrastDefault && myRedness == myRednessDefault && myGreenness == myGreennessDefault
        && myBlueness == myBluenessDefault && mySharpness == mySharpnessDefault && myGamma == myGammaDefault
        && myExposure == myExposureDefault && myHue == myHueDefault;
}

void ResetColorCorrectionValues()
{
    mySaturation = mySaturationDefault;
    myBrightness = myBrightnessDefault;
    myContrast = myContrastDefault;
    myRedness = myRednessDefault;
    myGreenness = myGreennessDefault;
    myBlueness = myBluenessDefault;
    mySharpness = mySharpnessDefault;
    myGamma = myGammaDefault;
    myExposure = myExposureDefault;
    myHue = myHueDefault;
}

PlistValue CreateColorCorrectionSettings(unsigned long imageWidth, unsigned long imageHeight,
                                         unsigned long bitsPerColor)
{
    // The trip through float rounds to the precision the filters are given, so 0.1 is stored as
    // about 0.1000000015 and reads back as the same float.
    auto number = [](double value) { return PlistValue::Real(double(float(value))); };
    PlistValue settings = PlistValue::Dictionary();
    settings.insert(QStringLiteral("red"), number(myRedness));
    settings.insert(QStringLiteral("green"), number(myGreenness));
    settings.insert(QStringLiteral("blue"), number(myBlueness));
    settings.insert(QStringLiteral("exposure"), number(myExposure));
    settings.insert(QStringLiteral("sharpness"), number(mySharpness));
    settings.insert(QStringLiteral("saturation"), number(mySaturation));
    settings.insert(QStringLiteral("brightness"), number(myBrightness));
    settings.insert(QStringLiteral("contrast"), number(myContrast));
    settings.insert(QStringLiteral("hue"), number(myHue));
    settings.insert(QStringLiteral("gamma"), number(myGamma));
    // The keys here and above are looked up by name in applyColorCorrection2, so a renamed key has
    // to change in both places.
    settings.insert(QStringLiteral("imageWidth"), PlistValue::Integer(std::int64_t(imageWidth)));
    settings.insert(QStringLiteral("imageHeight"), PlistValue::Integer(std::int64_t(imageHeight)));
    settings.insert(QStringLiteral("bitsPerColor"), PlistValue::Integer(std::int64_t(bitsPerColor)));
    return settings;
}
