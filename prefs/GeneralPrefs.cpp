/*
 * Keeps the general, advanced and image-selection records as globals and describes each to the
 * preference store through a set of callbacks. The accessors return pointers into these globals,
 * so whoever holds such a pointer works on the live record, not on a copy. Only the
 * image-selection group is registered with a key and with stream and dump callbacks; the other two
 * offer just their record, its size and a factory reset. Reading or writing the image-selection
 * group by its key relies on RegisterGeneralPreferenceGroups having run first.
 */
#include "prefs/GeneralPrefs.h"

#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <cstring>

namespace {

tGeneralPrefs gGeneralPrefs;
tAdvancedPrefs gAdvancedPrefs;
tSelectImagePrefStruct gSelectImagePrefs;

} // namespace

tGeneralPrefs* getMyGeneralPrefs()
{
    return &gGeneralPrefs;
}

tAdvancedPrefs* getMyAdvancedPrefs()
{
    return &gAdvancedPrefs;
}

tSelectImagePrefStruct* getMySelectImagePrefs()
{
    return &gSelectImagePrefs;
}

bool setMyGeneralPrefToFactoryDefaults(tGeneralPrefs* prefs)
{
    if (!prefs)
        return false;
    // The filler byte keeps whatever it held; only the named setting is reset.
    prefs->optimizeForSpeed = 1;
    return true;
}

bool setMyAdvancedPrefToFactoryDefaults(tAdvancedPrefs* prefs)
{
    if (!prefs)
        return false;
    prefs->layoutOrientation = 2;
    prefs->shstOption = 0;
    prefs->xOffset = 0;
    prefs->yOffset = 0;
    return true;
}

bool setMySelectImagePrefToFactoryDefaults(tSelectImagePrefStruct* prefs)
{
    if (!prefs)
        return false;
    *prefs = {};
    // A layout number, not a number of images: 3 stands for the layout of five images.
    prefs->layoutChoice = 3;
    prefs->searchInAllSubFolders = 0;
    prefs->autoPreview = 1;
    prefs->autoZoom = 0;
    return true;
}

void validateGeneralPrefs(tGeneralPrefs*)
{
}

PlistValue myConvertPromptForImagesPrefs(tSelectImagePrefStruct* prefs)
{
    if (!prefs)
        return {};
    // The reserved bytes are left out of the dump, although WriteTo stores them.
    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert(QStringLiteral("layoutChoice"), PlistValue::Integer(prefs->layoutChoice));
    dictionary.insert(QStringLiteral("searchInAllSubFolders"), PlistValue::Integer(prefs->searchInAllSubFolders));
    dictionary.insert(QStringLiteral("autoPreview"), PlistValue::Integer(prefs->autoPreview));
    dictionary.insert(QStringLiteral("autoZoom"), PlistValue::Integer(prefs->autoZoom));
    return dictionary;
}

void TSelectImagePrefObject::WriteTo(CStream_AC* stream) const
{
    const tSelectImagePrefStruct* prefs = getMySelectImagePrefs();
    // The order of these calls is the stored format, and ReadFrom must repeat it exactly. Four
    // two-byte fields and the 128 reserved bytes make up the 136 bytes of the record.
    stream->WriteInteger(prefs->layoutChoice);
    stream->WriteInteger(prefs->searchInAllSubFolders);
    stream->WriteInteger(prefs->autoPreview);
    stream->WriteInteger(prefs->autoZoom);
    stream->WriteBytes(prefs->reserved, sizeof prefs->reserved);
}

void TSelectImagePrefObject::ReadFrom(CStream_AC* stream)
{
    tSelectImagePrefStruct* prefs = getMySelectImagePrefs();
    // Fills the live global record field by field, without range checks, so a stored layoutChoice
    // outside 1 to 5 arrives here unchanged.
    prefs->layoutChoice = stream->ReadInteger();
    prefs->searchInAllSubFolders = stream->ReadInteger();
    prefs->autoPreview = stream->ReadInteger();
    prefs->autoZoom = stream->ReadInteger();
    stream->ReadBytes(prefs->reserved, sizeof prefs->reserved);
}

MStreamable_AC* TSelectImagePrefObject::Clone() const
{
    // The class declares no data of its own, so a clone reads and writes the same global record as
    // the original.
    return new TSelectImagePrefObject(*this);
}

void myWritePromptForImagePref(bool synchronize)
{
    // The key has to be the same constant that the registration below puts into selectImage.key.
    myWritePreferenceGroup(QString::fromLatin1(kPromptForImagePrefKey), synchronize);
}

void myReadPromptForImagePref()
{
    myReadPreferenceGroup(QString::fromLatin1(kPromptForImagePrefKey));
}

void RegisterGeneralPreferenceGroups()
{
    tPreferenceGroup general;
    general.name = "tGeneralPrefs";
    // None of these callbacks captures anything; each asks the accessor for the record when it is
    // called.
    general.record = [] { return static_cast<void*>(getMyGeneralPrefs()); };
    general.recordSize = sizeof(tGeneralPrefs);
    general.setToFactoryDefaults = [] { return setMyGeneralPrefToFactoryDefaults(getMyGeneralPrefs()); };
    general.factoryStep = "setMyGeneralPrefToFactoryDefaults";
    RegisterPreferenceGroup(general);

    tPreferenceGroup advanced;
    advanced.name = "tAdvancedPrefs";
    advanced.record = [] { return static_cast<void*>(getMyAdvancedPrefs()); };
    advanced.recordSize = sizeof(tAdvancedPrefs);
    advanced.setToFactoryDefaults = [] { return setMyAdvancedPrefToFactoryDefaults(getMyAdvancedPrefs()); };
    advanced.factoryStep = "setMyAdvancedPrefToFactoryDefaults";
    RegisterPreferenceGroup(advanced);

    tPreferenceGroup selectImage;
    selectImage.name = "tSelectImagePrefStruct";
    selectImage.key = kPromptForImagePrefKey;
    selectImage.record = [] { return static_cast<void*>(getMySelectImagePrefs()); };
    selectImage.recordSize = sizeof(tSelectImagePrefStruct);
    // A temporary object is enough here, because WriteTo and ReadFrom work on the global record.
    selectImage.writeTo = [](CStream_AC* stream) { TSelectImagePrefObject().WriteTo(stream); };
    selectImage.readFrom = [](CStream_AC* stream) { TSelectImagePrefObject().ReadFrom(stream); };
    selectImage.setToFactoryDefaults = [] { return setMySelectImagePrefToFactoryDefaults(getMySelectImagePrefs()); };
    selectImage.factoryStep = "setMySelectImagePrefToFactoryDefaults";
    selectImage.dumpKey = "promptForImagePrefs";
    selectImage.convertToDictionary = [] { return myConvertPromptForImagesPrefs(getMySelectImagePrefs()); };
    RegisterPreferenceGroup(selectImage);
}
