#pragma once
// The operator's preferred Nikon camera settings, applied to the camera each
// time a model handler opens it. Each 16-bit camera setting is the 1-based
// index of the chosen element in the camera's list for that capability; the
// exposure compensation is an EV value; the white-balance fine tuning (-3 to
// 3 per preset) is stored here but reaches the camera only from the
// fine-tune window. One global record, kept as a 264-byte little-endian
// stream under the user-defaults key "Nikon Camera Prefs". It is written
// only when the operator stores the defaults, never by the saving of all
// preferences. Main thread only.
//
// The exposure-compensation positions and the camera value tables are in
// NikonValueTables.h.

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

#pragma pack(push, 2)
struct tNikonCameraSettings {
    SInt16 fileType { 0 };             // capability 0x8110
    SInt16 whiteBalance { 0 };         // 0x8118
    float exposureCompensation { 0 };  // 0x8115, EV
    SInt16 exposureMode { 0 };         // 0x8111
    SInt16 fineTuneDirectSunlight { 0 }; // 0x811C
    SInt16 fineTuneShade { 0 };        // 0x811E
    SInt16 fineTuneCloudy { 0 };       // 0x811F
    SInt16 fineTuneIncandescent { 0 }; // 0x811A
    SInt16 fineTuneFluorescent { 0 };  // 0x811B
    SInt16 fineTuneFlash { 0 };        // 0x811D
    SInt16 imageSize { 0 };            // 0x8157
    SInt16 shutterSpeed { 0 };         // 0x8112
    SInt16 aperture { 0 };             // 0x8113
    SInt16 isoSensitivity { 0 };       // 0x8117
    UInt8 reserved[234] {};
};
#pragma pack(pop)
static_assert(sizeof(tNikonCameraSettings) == 264);
static_assert(offsetof(tNikonCameraSettings, whiteBalance) == 2
              && offsetof(tNikonCameraSettings, exposureCompensation) == 4
              && offsetof(tNikonCameraSettings, exposureMode) == 8
              && offsetof(tNikonCameraSettings, fineTuneDirectSunlight) == 10
              && offsetof(tNikonCameraSettings, fineTuneShade) == 12
              && offsetof(tNikonCameraSettings, fineTuneCloudy) == 14
              && offsetof(tNikonCameraSettings, fineTuneIncandescent) == 16
              && offsetof(tNikonCameraSettings, fineTuneFluorescent) == 18
              && offsetof(tNikonCameraSettings, fineTuneFlash) == 20
              && offsetof(tNikonCameraSettings, imageSize) == 22 && offsetof(tNikonCameraSettings, shutterSpeed) == 24
              && offsetof(tNikonCameraSettings, aperture) == 26
              && offsetof(tNikonCameraSettings, isoSensitivity) == 28
              && offsetof(tNikonCameraSettings, reserved) == 30);

// The global record; never null.
tNikonCameraSettings* getMyNikonCameraSettings();
// Clears all 264 bytes and sets the factory values: file type 2, white
// balance 5, exposure 0.0 EV, exposure mode 1, image size 2, shutter speed
// 39, aperture 9, ISO 400; the fine tuning 0.
void setMyNikonCameraSettingsToDefault();

// The writer object of "Nikon Camera Prefs", on the global record: the file
// type and white balance (16-bit), the exposure compensation (32-bit float),
// the eleven 16-bit values from the exposure mode to the ISO, and the
// reserved bytes as they lie, 264 bytes. A stream that ends early raises
// paramErr and leaves the record as it was.
class TNikonCameraObject : public MStreamable_AC {
public:
    TNikonCameraObject() = default;
    TNikonCameraObject(const TNikonCameraObject&) = default;
    ~TNikonCameraObject() override = default;

    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    // A new empty object.
    MStreamable_AC* Clone() const override;
};

// Stores the record under "Nikon Camera Prefs" (writing the defaults to
// disk when `synchronize` is set), and reads it back; a missing value leaves
// the record alone, a short one raises paramErr.
void myWriteNikonCameraPref(bool synchronize);
void myReadNikonCameraPref();

// Registers the group with the preference store (PreferenceOwners).
void RegisterNikonCameraPreferenceGroup();
