#pragma once
// The stored default development settings for Kodak raw pictures: every
// picture copied out of a Kodak camera receives them, and the click-balance
// window loads and replaces them. One global record of the preference store,
// with no user-defaults key: it lives in memory and in the legacy preference
// file ('Pref' 5046 "Kodak 760 Prefs", 160 bytes in host order, no byte-order
// conversion). Main thread only.

#include "base/MacTypes.h"

#include <cstddef>

#pragma pack(push, 2)
struct tKodak760Settings {
    SInt32 illuminant { 0 };          // 0-3
    SInt32 look { 0 };                // KodakLooks.h
    SInt32 sharpness { 0 };
    SInt32 noiseMode { 0 };           // noise-reduction mode
    float exposure { 0 };
    UInt16 whiteBalance[3] {};
    UInt16 reserved1 { 0 };           // alignment
    SInt32 noiseStrength { 0 };       // noise-reduction strength
    SInt32 noiseRadius { 0 };         // 0-100
    SInt32 sharpening[3] {};          // 0-20, 0-100, 0-255
    Str31 lookProfileName {};         // the look's profile file name, at most 31 characters
    UInt8 reserved2[80] {};
};
#pragma pack(pop)
static_assert(sizeof(tKodak760Settings) == 160);
static_assert(offsetof(tKodak760Settings, look) == 4 && offsetof(tKodak760Settings, sharpness) == 8
              && offsetof(tKodak760Settings, noiseMode) == 12 && offsetof(tKodak760Settings, exposure) == 16
              && offsetof(tKodak760Settings, whiteBalance) == 20 && offsetof(tKodak760Settings, reserved1) == 26
              && offsetof(tKodak760Settings, noiseStrength) == 28 && offsetof(tKodak760Settings, noiseRadius) == 32
              && offsetof(tKodak760Settings, sharpening) == 36 && offsetof(tKodak760Settings, lookProfileName) == 48
              && offsetof(tKodak760Settings, reserved2) == 80);

// The global record (gKodak760Settings), validated first; never null.
tKodak760Settings* getMyKodak760Settings();

// Illuminant 0, look 8, sharpness 0, noise mode 0, exposure 0.0, white
// balance 200, 200, 200, and bytes 28-47 (noise strength and radius, the
// sharpening parameters) cleared; the name and the reserved areas are left
// as they are. False for a null record.
bool setMyKodak760SettingsToFactoryDefaults(tKodak760Settings* settings);

// Brings the fields back into range in place: a noise radius outside 0-100,
// sharpening parameters outside 0-20, 0-100 and 0-255 become 0; the name
// becomes the look's profile file name. The white balance is accepted as it
// is. Nothing for a null record.
void validateMyKodak760Settings(tKodak760Settings* settings);
// Accepts every white balance: true.
bool validateMyKodak760WhiteBalance(tKodak760Settings* settings);

// Registers the group with the preference store (PreferenceOwners).
void RegisterKodak760PreferenceGroup();
