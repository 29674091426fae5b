/*
 * Keeps one global record of two choices and supplies its factory values, its validation, a
 * property-list form and a stream form. Saving and loading go through the preference store by key,
 * and the stream functions work on the global record in a fixed order of fields.
 */
#include "prefs/PreviewImagePrefs.h"

#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <cstring>

tPreviewImagePrefStruct gPreviewImageSettings;

tPreviewImagePrefStruct* getMyPreviewImagePrefs()
{
    return &gPreviewImageSettings;
}

bool setMyPreviewImagePrefToFactoryDefaults(tPreviewImagePrefStruct* prefs)
{
    if (!prefs)
        return false;
    // Clearing the whole record also zeroes the reserved bytes, which are saved with it.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->previewImagesChoice = 1;
    prefs->sortMethod = 1;
    return true;
}

bool validateMyPreviewImagePrefs(tPreviewImagePrefStruct* prefs)
{
    if (!prefs)
        return false;
    // Only 3 is replaced; 4, 5 and 6 pass unchanged.
    if (prefs->previewImagesChoice == 3)
        prefs->previewImagesChoice = 1;
    if (prefs->sortMethod < 1 || prefs->sortMethod > 2)
        prefs->sortMethod = 1;
    return true;
}

PlistValue myConvertPreviewImagesPrefs(const tPreviewImagePrefStruct* prefs)
{
    if (!prefs)
        return {};
    // The reserved bytes are left out of this form.
    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert(QStringLiteral("previewImagesChoice"), PlistValue::Integer(prefs->previewImagesChoice));
    dictionary.insert(QStringLiteral("sortMethod"), PlistValue::Integer(prefs->sortMethod));
    return dictionary;
}

void myWritePreviewImagePref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kPreviewImagePrefKey), synchronize);
}

void myReadPreviewImagePref()
{
    myReadPreferenceGroup(QString::fromLatin1(kPreviewImagePrefKey));
}

void WritePreviewImagePrefItems(CStream_AC* stream)
{
    const tPreviewImagePrefStruct* prefs = getMyPreviewImagePrefs();
    stream->WriteInteger(prefs->previewImagesChoice);
    stream->WriteInteger(prefs->sortMethod);
    stream->WriteBytes(prefs->reserved, sizeof prefs->reserved);
}

void ReadPreviewImagePrefItems(CStream_AC* stream)
{
    // Reading into a local copy means that an exception from a short stream leaves the global
    // record untouched. The order must match the writer's: 2 + 2 + 126 = 130 bytes.
    tPreviewImagePrefStruct read {};
    read.previewImagesChoice = stream->ReadInteger();
    read.sortMethod = stream->ReadInteger();
    stream->ReadBytes(read.reserved, sizeof read.reserved);
    *getMyPreviewImagePrefs() = read;
}
