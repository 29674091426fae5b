#pragma once
// The Canon camera defaults: the image quality, white balance, exposure
// compensation, shutter speed, aperture and ISO codes that the operator
// stored from the Canon settings window, and whether they came from a
// camera that needs the UI lock. One global record, kept as a 280-byte
// little-endian stream under the user-defaults key "CanonCameraPrefs". It is
// written only when the operator stores the defaults, never by the saving of
// all preferences. Main thread only.
//
// The texts of the camera's property codes, as the settings window's popups
// show them, are in CanonValueTexts.h.

#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

// legacyCameraFlag of defaults stored from a camera that needs the UI lock.
inline constexpr UInt16 kCanonLegacyCameraFlag = 188;

#pragma pack(push, 2)
struct tCanonCameraSettings {
    UInt32 fileType { 0 };         // image quality code (SDK property 0x100)
    UInt32 whiteBalance { 0 };     // white balance code (0x106)
    UInt32 EVValue { 0 };          // exposure compensation code (0x407)
    UInt32 shutterSpeed { 0 };     // Tv code (0x406)
    UInt32 aperture { 0 };         // Av code (0x405)
    UInt32 ISO { 0 };              // ISO speed code (0x402)
    UInt16 legacyCameraFlag { 0 }; // kCanonLegacyCameraFlag or 0
    UInt8 reserved[254] {};
};
#pragma pack(pop)
static_assert(sizeof(tCanonCameraSettings) == 280);
static_assert(offsetof(tCanonCameraSettings, whiteBalance) == 4 && offsetof(tCanonCameraSettings, EVValue) == 8
              && offsetof(tCanonCameraSettings, shutterSpeed) == 12 && offsetof(tCanonCameraSettings, aperture) == 16
              && offsetof(tCanonCameraSettings, ISO) == 20 && offsetof(tCanonCameraSettings, legacyCameraFlag) == 24
              && offsetof(tCanonCameraSettings, reserved) == 26);

// The global record; never null.
tCanonCameraSettings* getMyCanonCameraSettings();
// Clears all 280 bytes.
void setMyCanonCameraSettingsToDefault();

// The writer object of "CanonCameraPrefs", on the global record: the six
// codes as unsigned 32-bit values, legacyCameraFlag as an unsigned 16-bit
// value and the reserved bytes as they lie, 280 bytes. A stream that ends
// early raises paramErr and leaves the record as it was.
class TCanonCameraObject : public MStreamable_AC {
public:
    TCanonCameraObject() = default;
    TCanonCameraObject(const TCanonCameraObject&) = default;
    ~TCanonCameraObject() override = default;

    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

// Stores the record under "CanonCameraPrefs" (writing the defaults to disk
// when `synchronize` is set), and reads it back; a missing value leaves the
// record alone, a short one raises paramErr.
void myWriteCanonCameraPref(bool synchronize);
void myReadCanonCameraPref();

// Registers the group with the preference store (PreferenceOwners).
void RegisterCanonCameraPreferenceGroup();
