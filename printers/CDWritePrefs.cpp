/*
 * Holds the one record of CD-write settings and converts it between its forms: a stream for the
 * stored preference, swapped 16-bit fields for the legacy file and a dictionary for the dump.
 * RegisterCDWritePreferenceGroups hands these functions to the preference groups, and the read and
 * write calls then name the group by its key. The stream carries no field names, so writing and
 * reading must keep the same order. A field added to the record has to be added to each conversion
 * that should carry it.
 */
#include "printers/CDWritePrefs.h"

#include "prefs/ByteSwap.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "foundation/CocoaContext.h"
#include "system/PlistValue.h"

#include <cstring>

namespace {

constexpr short kNameSize = 32; // a field of 31 characters

// Every user of getMyCDWritePrefs shares this record and changes it in place; the pointer stays
// valid for the whole run.
tCDWritePrefs gCDWritePrefs;

QString Text(const CStr31_AC& text)
{
    return CStr255ToNSString(CStr255_AC(text));
}

} // namespace

tCDWritePrefs* getMyCDWritePrefs()
{
    return &gCDWritePrefs;
}

// Sets the named fields alone, so it can reset a single canvas's setting without touching its
// neighbours.
bool setMySaveFilePrefToFactoryDefaults(tSaveFilePref* pref)
{
    if (!pref)
        return false;
    pref->saveFileType = 3;
    pref->nameType = 3;
    pref->baseName = CStr31_AC("Print");
    pref->extension = CStr31_AC(".jpg");
    pref->forceOrientation = 0;
    pref->orientation = 1;
    pref->rotation = 2;
    pref->fileSavePath = 1;
    return true;
}

bool setMyCDWritePrefToFactoryDefaults(tCDWritePrefs* prefs)
{
    if (!prefs)
        return false;
    // Zeroing comes first because the defaults for an item leave its reserved bytes alone; done
    // afterwards it would wipe the values just set.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->cdVolumeName = CStr31_AC("Untitled CD");
    for (tSaveFilePref& item : prefs->items)
        setMySaveFilePrefToFactoryDefaults(&item);
    prefs->useNewCDWriteSubFolderMethod = 0;
    return true;
}

void validateCDWritePrefs(tCDWritePrefs* prefs)
{
    if (!prefs)
        return;
    // Only 0 is replaced, and other values pass unchecked. The file type becomes 1 here, not the
    // factory value of 3.
    for (tSaveFilePref& item : prefs->items) {
        if (item.saveFileType == 0)
            item.saveFileType = 1;
        if (item.fileSavePath == 0)
            item.fileSavePath = 1;
    }
}

// Two runs are needed because the strings lie between the numbers: the first covers offsets 0 and
// 2, the second 68, 70, 72 and 74. The characters in bytes 4 to 67 have no byte order. A swapped 3
// changes from 0x0003 to 0x0300. The counts 2 and 4 rely on the fields staying adjacent.
void swap_MySaveFilePref(tSaveFilePref& pref, bool fromFile)
{
    swapFields16(&pref, offsetof(tSaveFilePref, saveFileType), 2, fromFile);
    swapFields16(&pref, offsetof(tSaveFilePref, forceOrientation), 4, fromFile);
}

// Covers the same two runs as swap_MySaveFilePref through the helper for the other direction; the
// offsets and counts in both must agree.
void swapFromHost_MySaveFilePref(tSaveFilePref& pref, bool toFile)
{
    swapFromHost_Fields16(&pref, offsetof(tSaveFilePref, saveFileType), 2, toFile);
    swapFromHost_Fields16(&pref, offsetof(tSaveFilePref, forceOrientation), 4, toFile);
}

void swap_MyCDWritePrefs(tCDWritePrefs& prefs, bool fromFile)
{
    for (tSaveFilePref& item : prefs.items)
        swap_MySaveFilePref(item, fromFile);
    // The switch lies behind the 41 items, at offset 13562, and is swapped by itself. The volume
    // name and the reserve are bytes and stay as they are.
    swapFields16(&prefs, offsetof(tCDWritePrefs, useNewCDWriteSubFolderMethod), 1, fromFile);
}

void swapFromHost_MyCDWritePrefs(tCDWritePrefs& prefs, bool toFile)
{
    for (tSaveFilePref& item : prefs.items)
        swapFromHost_MySaveFilePref(item, toFile);
    swapFromHost_Fields16(&prefs, offsetof(tCDWritePrefs, useNewCDWriteSubFolderMethod), 1, toFile);
}

// The order of these calls is the stored format, and ReadSaveFilePref repeats it step by step. The
// reserve is written too, so its bytes survive a save and a load.
void WriteSaveFilePref(CStream_AC* stream, const tSaveFilePref& pref)
{
    stream->WriteInteger(pref.saveFileType);
    stream->WriteInteger(pref.nameType);
    stream->WriteString(pref.baseName.Data());
    stream->WriteString(pref.extension.Data());
    stream->WriteInteger(pref.forceOrientation);
    stream->WriteInteger(pref.orientation);
    stream->WriteInteger(pref.rotation);
    stream->WriteInteger(pref.fileSavePath);
    stream->WriteBytes(pref.reserved, sizeof pref.reserved);
}

void ReadSaveFilePref(CStream_AC* stream, tSaveFilePref& pref)
{
    pref.saveFileType = stream->ReadInteger();
    pref.nameType = stream->ReadInteger();
    // The size passed is that of the whole field, 32 bytes with the length byte, which bounds what
    // the stream may store there.
    stream->ReadString(pref.baseName.Data(), kNameSize);
    stream->ReadString(pref.extension.Data(), kNameSize);
    pref.forceOrientation = stream->ReadInteger();
    pref.orientation = stream->ReadInteger();
    pref.rotation = stream->ReadInteger();
    pref.fileSavePath = stream->ReadInteger();
    stream->ReadBytes(pref.reserved, sizeof pref.reserved);
}

// The reserve is left out, since this form is for reading and not for restoring the record.
PlistValue myConvertSaveFilePref(const tSaveFilePref* pref)
{
    if (!pref)
        return {};
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("saveFileType"), PlistValue::Integer(pref->saveFileType));
    d.insert(QStringLiteral("nameType"), PlistValue::Integer(pref->nameType));
    d.insert(QStringLiteral("baseName"), PlistValue(Text(pref->baseName)));
    d.insert(QStringLiteral("extension"), PlistValue(Text(pref->extension)));
    d.insert(QStringLiteral("forceOrientation"), PlistValue::Integer(pref->forceOrientation));
    d.insert(QStringLiteral("orientation"), PlistValue::Integer(pref->orientation));
    d.insert(QStringLiteral("rotation"), PlistValue::Integer(pref->rotation));
    d.insert(QStringLiteral("fileSavePath"), PlistValue::Integer(pref->fileSavePath));
    return d;
}

PlistValue myConvertCDWritePrefs(tCDWritePrefs* prefs)
{
    if (!prefs)
        return {};
    PlistValue setup = PlistValue::Array();
    // Starts at 1 to leave out item 0, so the array is shifted by one: canvas 5 is element 4, and
    // 40 elements result.
    for (int n = 1; n < kSaveFilePrefCount; ++n)
        setup.append(myConvertSaveFilePref(&prefs->items[n]));
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("cdVolumeName"), PlistValue(Text(prefs->cdVolumeName)));
    d.insert(QStringLiteral("CD Write Setup"), setup);
    d.insert(QStringLiteral("useNewCDWriteSubFolderMethod"), PlistValue::Integer(prefs->useNewCDWriteSubFolderMethod));
    return d;
}

// Takes everything from the global record, as the object has no data of its own. With the factory
// values the name takes 12 bytes, each of the 41 items 277 (12 for six integers, 6 and 5 for the
// strings, 254 reserved), the switch 2 and the reserve 254: 11,625 in all.
void TCDWritePrefObject::WriteTo(CStream_AC* stream) const
{
    const tCDWritePrefs& p = gCDWritePrefs;
    stream->WriteString(p.cdVolumeName.Data());
    for (const tSaveFilePref& item : p.items)
        WriteSaveFilePref(stream, item);
    stream->WriteInteger(p.useNewCDWriteSubFolderMethod);
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

// Reads straight into the global record, so an error partway leaves the fields read before it
// already changed.
void TCDWritePrefObject::ReadFrom(CStream_AC* stream)
{
    tCDWritePrefs& p = gCDWritePrefs;
    stream->ReadString(p.cdVolumeName.Data(), kNameSize);
    for (tSaveFilePref& item : p.items)
        ReadSaveFilePref(stream, item);
    p.useNewCDWriteSubFolderMethod = stream->ReadInteger();
    stream->ReadBytes(p.reserved, sizeof p.reserved);
}

MStreamable_AC* TCDWritePrefObject::Clone() const
{
    // The copy stands for the same global record, not for a snapshot of its values.
    return new TCDWritePrefObject(*this);
}

void myWriteCDWritePref(bool synchronize)
{
    // The key must be the one the group is registered under below.
    myWritePreferenceGroup(QString::fromLatin1(kCDWritePrefKey), synchronize);
}

void myReadCDWritePref()
{
    myReadPreferenceGroup(QString::fromLatin1(kCDWritePrefKey));
}

void RegisterCDWritePreferenceGroups()
{
    tPreferenceGroup cdWrite;
    cdWrite.name = "tCDWritePrefs";
    cdWrite.key = kCDWritePrefKey;
    cdWrite.record = [] { return static_cast<void*>(getMyCDWritePrefs()); };
    cdWrite.recordSize = sizeof(tCDWritePrefs);
    // A temporary object is enough for each call because the values live in the global record.
    cdWrite.writeTo = [](CStream_AC* stream) { TCDWritePrefObject().WriteTo(stream); };
    cdWrite.readFrom = [](CStream_AC* stream) { TCDWritePrefObject().ReadFrom(stream); };
    cdWrite.setToFactoryDefaults = [] { return setMyCDWritePrefToFactoryDefaults(getMyCDWritePrefs()); };
    cdWrite.factoryStep = "setMyCDWritePrefToFactoryDefaults";
    cdWrite.validateLegacyImport = [] { validateCDWritePrefs(getMyCDWritePrefs()); };
    // The swaps work on the record they are handed, which must have the layout of tCDWritePrefs;
    // the other callbacks go to the global one.
    cdWrite.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MyCDWritePrefs(*static_cast<tCDWritePrefs*>(record), flag);
    };
    cdWrite.swapToHost = [](void* record, bool flag) { swap_MyCDWritePrefs(*static_cast<tCDWritePrefs*>(record), flag); };
    cdWrite.dumpKey = "CDWritePrefs";
    cdWrite.convertToDictionary = [] { return myConvertCDWritePrefs(getMyCDWritePrefs()); };
    RegisterPreferenceGroup(cdWrite);
}
