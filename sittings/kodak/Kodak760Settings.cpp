/*
 * Holds the one global record of Kodak development defaults and gives the preference store its
 * access to it. The getter validates the record on each call, so stored values out of range are
 * corrected before a caller sees them. Validation also rebuilds the profile name from the look,
 * which makes the look the source and the name a derived copy.
 */
#include "sittings/kodak/Kodak760Settings.h"

#include "sittings/kodak/KodakLooks.h"

#include "prefs/PreferenceGroups.h"

#include "base/CStr255_AC.h"

#include <algorithm>
#include <cstring>

namespace {

tKodak760Settings gKodak760Settings;

constexpr UInt16 kFactoryWhiteBalance = 200;

// The block from the noise strength to the last sharpening parameter.
constexpr std::size_t kClearedFrom = offsetof(tKodak760Settings, noiseStrength);
constexpr std::size_t kClearedTo = offsetof(tKodak760Settings, lookProfileName);
// The reset clears this block by offset, 48 - 28 = 20 bytes or five SInt32 values; a field added
// inside it would be zeroed too.
static_assert(kClearedFrom == 28 && kClearedTo == 48);

// A value out of range becomes 0, not the nearest limit: with 0 to 100, 100 stays and 101 gives 0.
SInt32 InRange(SInt32 value, SInt32 low, SInt32 high)
{
    return value < low || value > high ? 0 : value;
}

} // namespace

tKodak760Settings* getMyKodak760Settings()
{
    validateMyKodak760Settings(&gKodak760Settings);
    return &gKodak760Settings;
}

bool setMyKodak760SettingsToFactoryDefaults(tKodak760Settings* settings)
{
    if (!settings)
        return false;
    settings->illuminant = 0;
    settings->look = kDefaultKodakLook;
    settings->sharpness = 0;
    settings->noiseMode = 0;
    settings->exposure = 0.0f;
    for (UInt16& balance : settings->whiteBalance)
        balance = kFactoryWhiteBalance;
    std::memset(reinterpret_cast<unsigned char*>(settings) + kClearedFrom, 0, kClearedTo - kClearedFrom);
    return true;
}

bool validateMyKodak760WhiteBalance(tKodak760Settings*)
{
    return true;
}

void validateMyKodak760Settings(tKodak760Settings* settings)
{
    if (!settings)
        return;
    validateMyKodak760WhiteBalance(settings);
    settings->noiseRadius = InRange(settings->noiseRadius, 0, 100);
    settings->sharpening[0] = InRange(settings->sharpening[0], 0, 20);
    settings->sharpening[1] = InRange(settings->sharpening[1], 0, 100);
    settings->sharpening[2] = InRange(settings->sharpening[2], 0, 255);
    const CStr255_AC name = GetImageProfileName(settings->look);
    // Byte 0 of a Pascal string is its length, so 31 characters fit in the 32 bytes. Look 8 stores
    // 19, then the 19 characters of its name.
    const std::size_t length = std::min<std::size_t>(name.Length(), sizeof settings->lookProfileName - 1);
    settings->lookProfileName[0] = static_cast<unsigned char>(length);
    std::memcpy(settings->lookProfileName + 1, name.Data() + 1, length);
}

void RegisterKodak760PreferenceGroup()
{
    // No user-defaults key: the group lives in memory and in the legacy
    // file, in host order.
    tPreferenceGroup kodak;
    kodak.name = "tKodak760Settings";
    kodak.record = [] { return static_cast<void*>(&gKodak760Settings); };
    kodak.recordSize = sizeof(tKodak760Settings);
    kodak.setToFactoryDefaults = [] { return setMyKodak760SettingsToFactoryDefaults(&gKodak760Settings); };
    kodak.factoryStep = "setMyKodak760SettingsToFactoryDefaults";
    kodak.validate = [] { validateMyKodak760Settings(&gKodak760Settings); };
    RegisterPreferenceGroup(kodak);
}
