/*
 * Holds the one global resize record and hands the preference store the callbacks to save, load,
 * reset, swap and dump it. The callbacks reach the record through getMyResizePrefs, except the two
 * swaps, which work on a record passed in. TResizeObject has no state of its own, so a temporary
 * one serves for each write or read.
 */
#include "imaging/ResizePrefs.h"

#include "prefs/ByteSwap.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "system/PlistValue.h"

tResizePrefStruct gResizeSettings;

tResizePrefStruct* getMyResizePrefs()
{
    return &gResizeSettings;
}

bool setMyResizePrefToFactoryDefaults(tResizePrefStruct* prefs)
{
    if (!prefs)
        return false;
    prefs->resizeType4DownSizing = 2;
    prefs->resizeType4UpSizing = 2;
    return true;
}

void validateResizePrefs(tResizePrefStruct*)
{
}

void swap_MyResizePrefStruct(tResizePrefStruct& prefs, bool flag)
{
    // The count 2 covers both fields, bytes 0 to 3. Another 16-bit field would need a higher count
    // here and in swapFromHost_MyResizePrefStruct, and its own line in WriteTo and ReadFrom.
    swapFields16(&prefs, offsetof(tResizePrefStruct, resizeType4DownSizing), 2, flag);
}

void swapFromHost_MyResizePrefStruct(tResizePrefStruct& prefs, bool flag)
{
    swapFromHost_Fields16(&prefs, offsetof(tResizePrefStruct, resizeType4DownSizing), 2, flag);
}

PlistValue myConvertResizeImagesPrefs(tResizePrefStruct* prefs)
{
    if (!prefs)
        return {};
    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert(QStringLiteral("resizeType4DownSizing"), PlistValue::Integer(prefs->resizeType4DownSizing));
    dictionary.insert(QStringLiteral("resizeType4UpSizing"), PlistValue::Integer(prefs->resizeType4UpSizing));
    return dictionary;
}

void TResizeObject::WriteTo(CStream_AC* stream) const
{
    const tResizePrefStruct* prefs = getMyResizePrefs();
    // The integers go out without names, so ReadFrom must take them in this same order. The cast
    // keeps the 16 bits: 65535 is written as -1, and the cast to UInt16 in ReadFrom makes it 65535
    // again.
    stream->WriteInteger(static_cast<short>(prefs->resizeType4DownSizing));
    stream->WriteInteger(static_cast<short>(prefs->resizeType4UpSizing));
}

void TResizeObject::ReadFrom(CStream_AC* stream)
{
    tResizePrefStruct* prefs = getMyResizePrefs();
    prefs->resizeType4DownSizing = static_cast<UInt16>(stream->ReadInteger());
    prefs->resizeType4UpSizing = static_cast<UInt16>(stream->ReadInteger());
}

MStreamable_AC* TResizeObject::Clone() const
{
    return new TResizeObject(*this);
}

void myWriteResizePref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kResizePrefKey), synchronize);
}

void myReadResizePref()
{
    myReadPreferenceGroup(QString::fromLatin1(kResizePrefKey));
}

void RegisterResizePreferenceGroups()
{
    tPreferenceGroup resize;
    resize.name = "tResizePrefStruct";
    resize.key = kResizePrefKey;
    resize.record = [] { return static_cast<void*>(getMyResizePrefs()); };
    resize.recordSize = sizeof(tResizePrefStruct);
    resize.writeTo = [](CStream_AC* stream) { TResizeObject().WriteTo(stream); };
    resize.readFrom = [](CStream_AC* stream) { TResizeObject().ReadFrom(stream); };
    resize.setToFactoryDefaults = [] { return setMyResizePrefToFactoryDefaults(getMyResizePrefs()); };
    resize.factoryStep = "setMyResizePrefToFactoryDefaults";
    resize.validate = [] { validateResizePrefs(getMyResizePrefs()); };
    resize.swapFromHost = [](void* record, bool flag) {
        // The cast checks nothing, so the caller must pass a tResizePrefStruct; it need not be the
        // global one.
        swapFromHost_MyResizePrefStruct(*static_cast<tResizePrefStruct*>(record), flag);
    };
    resize.swapToHost = [](void* record, bool flag) {
        swap_MyResizePrefStruct(*static_cast<tResizePrefStruct*>(record), flag);
    };
    resize.dumpKey = "resizeImagesPrefs";
    resize.convertToDictionary = [] { return myConvertResizeImagesPrefs(getMyResizePrefs()); };
    RegisterPreferenceGroup(resize);
}
