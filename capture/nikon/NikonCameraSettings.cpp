/*
 * Holds one global settings record and moves it to and from the preference store as a fixed
 * sequence of fields. Registration gives the store callbacks that return the record's address,
 * stream it and reset it. The separate read and write calls reach the same group through its key,
 * so every route ends at the same global. The streaming object is only an adapter and carries no
 * settings itself.
 */
#include "capture/nikon/NikonCameraSettings.h"

#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceKeys.h"

#include "base/CStream_AC.h"

#include <QString>

namespace {

tNikonCameraSettings gNikonCameraSettings;

// The 16-bit values after the exposure compensation, in stream order.
template <typename Settings, typename Field>
void ForEachSixteenBitField(Settings& s, Field&& field)
{
    // The order of this list is the stream format: moving an entry would make stored records load
    // into the wrong fields. One list serves both directions, because auto* becomes a const
    // pointer for writing and a mutable one for reading.
    for (auto* value : { &s.exposureMode, &s.fineTuneDirectSunlight, &s.fineTuneShade, &s.fineTuneCloudy,
                         &s.fineTuneIncandescent, &s.fineTuneFluorescent, &s.fineTuneFlash, &s.imageSize,
                         &s.shutterSpeed, &s.aperture, &s.isoSensitivity })
        field(*value);
}

} // namespace

tNikonCameraSettings* getMyNikonCameraSettings()
{
    return &gNikonCameraSettings;
}

void setMyNikonCameraSettingsToDefault()
{
    tNikonCameraSettings& s = gNikonCameraSettings;
    // Assigning a fresh record zeroes the fine tuning and the reserved bytes, which the lines
    // below do not set.
    s = tNikonCameraSettings();
    s.fileType = 2;
    s.whiteBalance = 5;
    s.exposureCompensation = 0.0f;
    s.exposureMode = 1;
    s.imageSize = 2;
    s.shutterSpeed = 39;
    s.aperture = 9;
    s.isoSensitivity = 400;
}

void TNikonCameraObject::WriteTo(CStream_AC* stream) const
{
    const tNikonCameraSettings s = gNikonCameraSettings;
    stream->WriteInteger(s.fileType);
    stream->WriteInteger(s.whiteBalance);
    stream->WriteFloat(s.exposureCompensation);
    ForEachSixteenBitField(s, [stream](SInt16 value) { stream->WriteInteger(value); });
    // The reserved bytes complete the block: 2 + 2 + 4 + 11 * 2 + 234 = 264 bytes.
    stream->WriteBytes(s.reserved, sizeof s.reserved);
}

void TNikonCameraObject::ReadFrom(CStream_AC* stream)
{
    // Read into a copy: a block that ends early leaves the defaults whole.
    tNikonCameraSettings s;
    s.fileType = stream->ReadInteger();
    s.whiteBalance = stream->ReadInteger();
    s.exposureCompensation = stream->ReadFloat();
    ForEachSixteenBitField(s, [stream](SInt16& value) { value = stream->ReadInteger(); });
    stream->ReadBytes(s.reserved, sizeof s.reserved);
    gNikonCameraSettings = s;
}

MStreamable_AC* TNikonCameraObject::Clone() const
{
    // There are no fields to copy: a new object works on the same global record as this one.
    return new TNikonCameraObject();
}

void myWriteNikonCameraPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kNikonCameraPrefKey), synchronize);
}

void myReadNikonCameraPref()
{
    myReadPreferenceGroup(QString::fromLatin1(kNikonCameraPrefKey));
}

void RegisterNikonCameraPreferenceGroup()
{
    tPreferenceGroup nikon;
    nikon.name = "tNikonCameraSettings";
    nikon.key = kNikonCameraPrefKey;
    nikon.record = [] { return static_cast<void*>(getMyNikonCameraSettings()); };
    nikon.recordSize = sizeof(tNikonCameraSettings);
    nikon.writeTo = [](CStream_AC* stream) { TNikonCameraObject().WriteTo(stream); };
    nikon.readFrom = [](CStream_AC* stream) { TNikonCameraObject().ReadFrom(stream); };
    nikon.setToFactoryDefaults = [] {
        setMyNikonCameraSettingsToDefault();
        return true;
    };
    nikon.factoryStep = "setMyNikonCameraSettingsToDefault";
    RegisterPreferenceGroup(nikon);
}
