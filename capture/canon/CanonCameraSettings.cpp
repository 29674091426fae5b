/*
 * Keeps the Canon defaults in one global record and moves them to and from the preferences.
 * Callers change the record through the pointer from getMyCanonCameraSettings, and nothing is
 * stored until myWriteCanonCameraPref is called. The registered group links the preference key to
 * the stream functions, which work on that same record.
 */
#include "capture/canon/CanonCameraSettings.h"

#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceKeys.h"

#include "base/CStream_AC.h"
#include "system/Log.h"

#include <QString>

namespace {

tCanonCameraSettings gCanonCameraSettings;

constexpr long kReservedSize = sizeof(tCanonCameraSettings::reserved);

} // namespace

tCanonCameraSettings* getMyCanonCameraSettings()
{
    // Reset and reading assign into this same object, so a pointer obtained earlier stays valid
    // and shows the new values.
    return &gCanonCameraSettings;
}

void setMyCanonCameraSettingsToDefault()
{
    gCanonCameraSettings = tCanonCameraSettings();
}

void TCanonCameraObject::WriteTo(CStream_AC* stream) const
{
    const tCanonCameraSettings& s = gCanonCameraSettings;
    // This order is the stored format: ReadFrom takes the codes back by position, fileType first
    // and ISO last, so both must change together.
    for (UInt32 code : { s.fileType, s.whiteBalance, s.EVValue, s.shutterSpeed, s.aperture, s.ISO })
        stream->WriteUnsignedLong(code);
    stream->WriteUnsignedShort(s.legacyCameraFlag);
    NSLog("TCanonCameraObject::WriteTo reserved size = %ld", kReservedSize);
    stream->WriteBytes(s.reserved, kReservedSize);
}

void TCanonCameraObject::ReadFrom(CStream_AC* stream)
{
    // Read into a copy: a block that ends early leaves the defaults whole.
    // (The codes are read one by one: the packed record's fields are not
    // 4-byte aligned, so they are assigned, never written through pointers.)
    tCanonCameraSettings s;
    UInt32 codes[6];
    for (UInt32& code : codes)
        code = static_cast<UInt32>(stream->ReadUnsignedLong());
    s.fileType = codes[0];
    s.whiteBalance = codes[1];
    s.EVValue = codes[2];
    s.shutterSpeed = codes[3];
    s.aperture = codes[4];
    s.ISO = codes[5];
    s.legacyCameraFlag = stream->ReadUnsignedShort();
    NSLog("TCanonCameraObject::ReadFrom reserved size = %ld", kReservedSize);
    stream->ReadBytes(s.reserved, kReservedSize);
    // The only step that touches the shared record, after every field has been read.
    gCanonCameraSettings = s;
}

MStreamable_AC* TCanonCameraObject::Clone() const
{
    return new TCanonCameraObject(*this);
}

void myWriteCanonCameraPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kCanonCameraPrefKey), synchronize);
}

void myReadCanonCameraPref()
{
    myReadPreferenceGroup(QString::fromLatin1(kCanonCameraPrefKey));
}

void RegisterCanonCameraPreferenceGroup()
{
    tPreferenceGroup canon;
    canon.name = "tCanonCameraSettings";
    // The same key that the read and write functions above pass, which is how they refer to this
    // group.
    canon.key = kCanonCameraPrefKey;
    canon.record = [] { return static_cast<void*>(getMyCanonCameraSettings()); };
    canon.recordSize = sizeof(tCanonCameraSettings);
    // The object holds none of the settings, since its stream functions use the global record, so
    // a temporary is enough here and for reading.
    canon.writeTo = [](CStream_AC* stream) { TCanonCameraObject().WriteTo(stream); };
    canon.readFrom = [](CStream_AC* stream) { TCanonCameraObject().ReadFrom(stream); };
    canon.setToFactoryDefaults = [] {
        setMyCanonCameraSettingsToDefault();
        return true;
    };
    canon.factoryStep = "setMyCanonCameraSettingsToDefault";
    RegisterPreferenceGroup(canon);
}
