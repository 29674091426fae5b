/*
 * Keeps the graphics library's settings in one static record and offers them as raw memory, as a
 * stream block and as an export dictionary. The streaming object has no data of its own and works
 * on the static record, so one instance serves as well as another. Registration bundles these
 * functions under one key, and the functions that read and write the group name it by that key
 * alone.
 */
#include "editor/GraphicsFolderPrefs.h"

#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceKeys.h"

#include "base/CStr255_AC.h"
#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <QString>

#include <cstring>

namespace {

// The other fields are zero from their member initialisers, so until settings are read the
// category name is empty and only the copy warning is on.
tSelectOverlayfolderPrefStruct gSelectOverlayfolderSettings = [] {
    tSelectOverlayfolderPrefStruct record;
    record.warnBeforeCopying = 1;
    return record;
}();

// The counted name as text; a length beyond the field is cut to it.
QString NameText(const unsigned char (&name)[32])
{
    Str255 text = { 0 };
    // ReadFrom takes the length byte from the stream unchecked, so it is limited here: 200 becomes
    // 31, and the copy stays inside the 32-byte field.
    const unsigned char length = std::min<unsigned char>(name[0], sizeof name - 1);
    text[0] = length;
    std::memcpy(text + 1, name + 1, length);
    return QString::fromStdString(CStr255_AC(text).ToUtf8());
}

} // namespace

tSelectOverlayfolderPrefStruct* getMySelectOverlayfolderPrefs()
{
    return &gSelectOverlayfolderSettings;
}

bool setMySelectOverlayfolderPrefToFactoryDefaults(tSelectOverlayfolderPrefStruct* prefs)
{
    if (!prefs)
        return false;
    // This clears the reserved bytes too. The default set next repeats the one in the static
    // record's initialiser, so a change to one belongs in the other as well.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->warnBeforeCopying = 1;
    return true;
}

PlistValue myConvertOverlayFolderPrefs(const tSelectOverlayfolderPrefStruct* prefs)
{
    if (!prefs)
        return {};
    // The reserved bytes are not exported, so the dictionary alone cannot restore a whole record.
    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert(QStringLiteral("name"), PlistValue(NameText(prefs->name)));
    dictionary.insert(QStringLiteral("promptBeforePrinting"), PlistValue::Integer(prefs->promptBeforePrinting));
    dictionary.insert(QStringLiteral("openAtStartup"), PlistValue::Integer(prefs->openAtStartup));
    dictionary.insert(QStringLiteral("warnBeforeCopying"), PlistValue::Integer(prefs->warnBeforeCopying));
    return dictionary;
}

// Must match ReadFrom field by field, since nothing in the block marks where a field begins: 32 +
// 3 * 2 + 128 = 166 bytes.
void TSelectGraphicPrefObject::WriteTo(CStream_AC* stream) const
{
    const tSelectOverlayfolderPrefStruct& p = gSelectOverlayfolderSettings;
    stream->WriteBytes(p.name, sizeof p.name);
    stream->WriteInteger(p.promptBeforePrinting);
    stream->WriteInteger(p.openAtStartup);
    stream->WriteInteger(p.warnBeforeCopying);
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

void TSelectGraphicPrefObject::ReadFrom(CStream_AC* stream)
{
    // Reading goes into a local record, and the assignment at the end is the only change to the
    // settings. An error thrown part way therefore leaves them as they were.
    tSelectOverlayfolderPrefStruct read;
    stream->ReadBytes(read.name, sizeof read.name);
    read.promptBeforePrinting = stream->ReadInteger();
    read.openAtStartup = stream->ReadInteger();
    read.warnBeforeCopying = stream->ReadInteger();
    stream->ReadBytes(read.reserved, sizeof read.reserved);
    gSelectOverlayfolderSettings = read;
}

MStreamable_AC* TSelectGraphicPrefObject::Clone() const
{
    return new TSelectGraphicPrefObject(*this);
}

void myWriteSelectGraphicPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kSelectGraphicPrefKey), synchronize);
}

void myReadSelectGraphicPref()
{
    myReadPreferenceGroup(QString::fromLatin1(kSelectGraphicPrefKey));
}

void RegisterGraphicsFolderPreferenceGroups()
{
    tPreferenceGroup group;
    group.name = "tSelectOverlayfolderPrefStruct";
    group.key = kSelectGraphicPrefKey;
    // The functions below fetch the record or make a temporary streaming object at each call,
    // which works because the state lies in the static record.
    group.record = [] { return static_cast<void*>(getMySelectOverlayfolderPrefs()); };
    group.recordSize = sizeof(tSelectOverlayfolderPrefStruct);
    group.writeTo = [](CStream_AC* stream) { TSelectGraphicPrefObject().WriteTo(stream); };
    group.readFrom = [](CStream_AC* stream) { TSelectGraphicPrefObject().ReadFrom(stream); };
    group.setToFactoryDefaults = [] {
        return setMySelectOverlayfolderPrefToFactoryDefaults(getMySelectOverlayfolderPrefs());
    };
    group.factoryStep = "setMySelectOverlayfolderPrefToFactoryDefaults";
    group.dumpKey = "overlayFolderPrefs";
    group.convertToDictionary = [] { return myConvertOverlayFolderPrefs(getMySelectOverlayfolderPrefs()); };
    RegisterPreferenceGroup(group);
}
