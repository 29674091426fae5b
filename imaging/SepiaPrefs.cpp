/*
 * Holds the global records of the sepia tone and the old-time photo and links them to the
 * preference store. Each group has a stateless stream object that moves the global record to and
 * from a stream, and a registration that bundles it with the reset and dump functions. Both share
 * the factory tint and the WriteTint and ReadTint helpers, so a change to the tint's stored form
 * affects both keys. The old-time group adds an opacity after the tint.
 */
#include "imaging/SepiaPrefs.h"

#include "prefs/ColorAdjustInfoDictionary.h"
#include "prefs/ByteSwap.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <cstring>

namespace {

// Used both for the initial globals and for the factory resets, so the two cannot drift apart.
constexpr myImageColorAdjustInfo kFactoryTint { 43, -9, -31, 0, 0, 0 };
constexpr SInt16 kFactoryOpacity = 20;

void WriteTint(CStream_AC* stream, const myImageColorAdjustInfo& tint)
{
    // The integers carry no names, so this order is the stored format: ReadTint must match it, and
    // reordering would mix up the colours of settings already saved.
    stream->WriteInteger(tint.red);
    stream->WriteInteger(tint.green);
    stream->WriteInteger(tint.blue);
    stream->WriteInteger(tint.dark);
    stream->WriteInteger(tint.light);
    stream->WriteInteger(tint.gamma);
}

// All six are read before any is stored: a short block changes nothing.
void ReadTint(CStream_AC* stream, myImageColorAdjustInfo& tint)
{
    myImageColorAdjustInfo read;
    read.red = stream->ReadInteger();
    read.green = stream->ReadInteger();
    read.blue = stream->ReadInteger();
    read.dark = stream->ReadInteger();
    read.light = stream->ReadInteger();
    read.gamma = stream->ReadInteger();
    tint = read;
}

} // namespace

// The globals start with the factory values, so the panels and renderings have a usable tint
// before anything has been read.
tSepiatonePrefs gSepiatonePrefs { kFactoryTint, {} };
tOldTimePhotoPrefs gOldTimePhotoPrefs { kFactoryTint, kFactoryOpacity, {} };

tSepiatonePrefs* getMySepiatonePrefs()
{
    return &gSepiatonePrefs;
}

tOldTimePhotoPrefs* getMyOldTimePhotoPrefs()
{
    return &gOldTimePhotoPrefs;
}

bool setMySepiatonePrefToFactoryDefaults(tSepiatonePrefs* prefs)
{
    if (!prefs)
        return false;
    // Clears the reserved bytes too, which WriteTo stores. The tint must be set after this, or it
    // would be wiped. The cast to void* states that overwriting a type with member initialisers is
    // intended.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->colorAdjustInfo = kFactoryTint;
    return true;
}

bool setMyOldTimePhotoPrefToFactoryDefaults(tOldTimePhotoPrefs* prefs)
{
    if (!prefs)
        return false;
    // The same order matters here: clear first, then set the tint and the opacity, which would
    // otherwise end as 0.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->colorAdjustInfo = kFactoryTint;
    prefs->opacityValue = kFactoryOpacity;
    return true;
}

bool validateMySepiatonePref(tSepiatonePrefs* prefs)
{
    // Tests the pointer only and leaves the values unexamined; the validate callback drops the
    // result.
    return prefs != nullptr;
}

void swapFromHost_ImageColorAdjustInfo(myImageColorAdjustInfo& info, bool flag)
{
    // Six 16-bit values from offset 0 are bytes 0 to 11, the whole colour record. In
    // tSepiatonePrefs the reserved bytes start at 12 and are not touched.
    swapFromHost_Fields16(&info, 0, 6, flag);
}

void swapMyImageColorAdjustInfo(myImageColorAdjustInfo& info, bool flag)
{
    swapFields16(&info, 0, 6, flag);
}

PlistValue myConvertSepiatonePrefs(tSepiatonePrefs* prefs)
{
    if (!prefs)
        return {};
    PlistValue dictionary = PlistValue::Dictionary();
    // The dictionary is built from a local copy, so the record itself is not handed out.
    const myImageColorAdjustInfo tint = prefs->colorAdjustInfo;
    dictionary.insert(QStringLiteral("colorAdjustInfo"), createDictionaryFromImageColorAdjustInfo(&tint));
    return dictionary;
}

PlistValue myConvertOldTimePhotoPrefs(tOldTimePhotoPrefs* prefs)
{
    if (!prefs)
        return {};
    PlistValue dictionary = PlistValue::Dictionary();
    const myImageColorAdjustInfo tint = prefs->colorAdjustInfo;
    dictionary.insert(QStringLiteral("colorAdjustInfo"), createDictionaryFromImageColorAdjustInfo(&tint));
    dictionary.insert(QStringLiteral("opacityValue"), PlistValue::Integer(prefs->opacityValue));
    return dictionary;
}

void TSepiatoneObject::WriteTo(CStream_AC* stream) const
{
    const tSepiatonePrefs* prefs = getMySepiatonePrefs();
    WriteTint(stream, prefs->colorAdjustInfo);
    // The reserved bytes follow the six integers: 12 + 128 gives 140 bytes, the same as the size
    // of the record.
    stream->WriteBytes(prefs->reserved, sizeof prefs->reserved);
}

void TSepiatoneObject::ReadFrom(CStream_AC* stream)
{
    // Stops after the tint, so the reserved bytes in memory keep what they had.
    ReadTint(stream, getMySepiatonePrefs()->colorAdjustInfo);
}

MStreamable_AC* TSepiatoneObject::Clone() const
{
    return new TSepiatoneObject(*this);
}

void TOldTimeColorObject::WriteTo(CStream_AC* stream) const
{
    const tOldTimePhotoPrefs* prefs = getMyOldTimePhotoPrefs();
    WriteTint(stream, prefs->colorAdjustInfo);
    stream->WriteInteger(prefs->opacityValue);
    stream->WriteBytes(prefs->reserved, sizeof prefs->reserved);
}

void TOldTimeColorObject::ReadFrom(CStream_AC* stream)
{
    tOldTimePhotoPrefs* prefs = getMyOldTimePhotoPrefs();
    // Tint and opacity are read into locals and stored together. A block that ends after the
    // tint's 12 bytes fails at the opacity, and the record then keeps its old tint as well, not a
    // new tint with an old opacity.
    myImageColorAdjustInfo tint;
    ReadTint(stream, tint);
    const SInt16 opacity = stream->ReadInteger();
    prefs->colorAdjustInfo = tint;
    prefs->opacityValue = opacity;
}

MStreamable_AC* TOldTimeColorObject::Clone() const
{
    return new TOldTimeColorObject(*this);
}

void myWriteSepiaTonePrefs(bool synchronize)
{
    // The key picks the group, so it must be the one given in RegisterSepiaPreferenceGroups; the
    // same goes for the three functions below.
    myWritePreferenceGroup(QString::fromLatin1(kSepiaTonePrefKey), synchronize);
}

void myReadSepiaTonePref()
{
    myReadPreferenceGroup(QString::fromLatin1(kSepiaTonePrefKey));
}

void myWriteOldTimeColorPrefs(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kOldTimeColorPrefKey), synchronize);
}

void myReadOldTimeColorPref()
{
    myReadPreferenceGroup(QString::fromLatin1(kOldTimeColorPrefKey));
}

void RegisterSepiaPreferenceGroups()
{
    tPreferenceGroup sepia;
    sepia.name = "tSepiatonePrefs";
    sepia.key = kSepiaTonePrefKey;
    // A callback, not a stored address: the store asks for the record when it needs it. recordSize
    // must describe this same type.
    sepia.record = [] { return static_cast<void*>(getMySepiatonePrefs()); };
    sepia.recordSize = sizeof(tSepiatonePrefs);
    sepia.writeTo = [](CStream_AC* stream) { TSepiatoneObject().WriteTo(stream); };
    sepia.readFrom = [](CStream_AC* stream) { TSepiatoneObject().ReadFrom(stream); };
    sepia.setToFactoryDefaults = [] { return setMySepiatonePrefToFactoryDefaults(getMySepiatonePrefs()); };
    sepia.factoryStep = "setMySepiatonePrefToFactoryDefaults";
    sepia.validate = [] { validateMySepiatonePref(getMySepiatonePrefs()); };
    // The legacy file swaps only the leading colour record.
    sepia.swapFromHost = [](void* record, bool flag) {
        // The cast is unchecked, so the caller must pass a tSepiatonePrefs. The swap works on that
        // record, while writeTo and readFrom go to the global one.
        swapFromHost_ImageColorAdjustInfo(static_cast<tSepiatonePrefs*>(record)->colorAdjustInfo, flag);
    };
    sepia.swapToHost = [](void* record, bool flag) {
        swapMyImageColorAdjustInfo(static_cast<tSepiatonePrefs*>(record)->colorAdjustInfo, flag);
    };
    sepia.dumpKey = "sepiatonePrefs";
    sepia.convertToDictionary = [] { return myConvertSepiatonePrefs(getMySepiatonePrefs()); };
    RegisterPreferenceGroup(sepia);

    tPreferenceGroup oldTime;
    oldTime.name = "tOldTimePhotoPrefs";
    oldTime.key = kOldTimeColorPrefKey;
    oldTime.record = [] { return static_cast<void*>(getMyOldTimePhotoPrefs()); };
    oldTime.recordSize = sizeof(tOldTimePhotoPrefs);
    // The temporary object is enough because TOldTimeColorObject keeps no data and works on the
    // global record.
    oldTime.writeTo = [](CStream_AC* stream) { TOldTimeColorObject().WriteTo(stream); };
    oldTime.readFrom = [](CStream_AC* stream) { TOldTimeColorObject().ReadFrom(stream); };
    oldTime.setToFactoryDefaults = [] { return setMyOldTimePhotoPrefToFactoryDefaults(getMyOldTimePhotoPrefs()); };
    oldTime.factoryStep = "setMyOldTimePhotoPrefToFactoryDefaults";
    oldTime.dumpKey = "oldTimePhotoPrefs";
    oldTime.convertToDictionary = [] { return myConvertOldTimePhotoPrefs(getMyOldTimePhotoPrefs()); };
    RegisterPreferenceGroup(oldTime);
}
