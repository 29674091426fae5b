/*
 * Owns the three global preference groups for removable media and describes them to the general
 * preference store. RegisterOutputMediaGroups hands over, for each group, functions that find the
 * record, reset it and, where the group has them, stream, byte-swap or dump it. The getters return
 * pointers to the live globals, so a change made through them is seen by all other users at once.
 * The read and write functions pass only a key, so they depend on the group being registered under
 * that same key.
 */
#include "sittings/OutputMediaPrefs.h"

#include "prefs/DumpPaths.h"
#include "prefs/FolderRecords.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <cstring>

namespace {

// Each folder has an alias id of its own, since its alias is saved and read under that number; two
// folders sharing one would overwrite each other's alias.
constexpr SInt16 kCustomerFolderAliasID = 4556;
constexpr SInt16 kFlashCardWriteFolderAliasID = 4557;
constexpr SInt16 kCustomerCDFolderAliasID = 4526;
constexpr SInt16 kCDBurnFolderAliasID = 4527;

// Built at program start with empty strings; the reading of all
// preferences gives them their factory values.
tFloppyWritePrefs gFloppyWritePrefs;
tFlashCardWritePrefs gFlashCardWritePrefs;
tCDBurnPrefs gCDBurnPrefs;

} // namespace

tFloppyWritePrefs* getMyFloppyWritePrefs()
{
    return &gFloppyWritePrefs;
}

tFlashCardWritePrefs* getMyFlashCardWritePrefs()
{
    return &gFlashCardWritePrefs;
}

tCDBurnPrefs* getMyCDBurnPrefs()
{
    return &gCDBurnPrefs;
}

// The general save-file defaults come first and nameType is changed after them; in the reverse
// order they could overwrite it. A refusal by the general function is passed on as false.
bool setMyFloppyPrefToFactoryDefaults(tSaveFilePref* pref)
{
    if (!setMySaveFilePrefToFactoryDefaults(pref))
        return false;
    pref->nameType = 1;
    return true;
}

bool setMyFloppyWritePrefToFactoryDefaults(tFloppyWritePrefs* prefs)
{
    if (!prefs)
        return false;
    // Clearing the whole record also zeroes the reserved bytes, which are written to the stream as
    // they are. It has to precede the loop, or it would wipe the defaults set there.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    for (tSaveFilePref& entry : prefs->entries)
        setMyFloppyPrefToFactoryDefaults(&entry);
    return true;
}

bool setMyFlashCardWritePrefsToFactoryDefaults(tFlashCardWritePrefs* prefs)
{
    if (!prefs)
        return false;
    // Leaves both switches at 0, that is off. The folders are filled in afterwards because they
    // need more than zeros: an alias id and a label, which the folder dialog puts after "Please
    // Select ".
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    SetUnsetFolder(prefs->customerFolder, kCustomerFolderAliasID, "Customer Folder");
    SetUnsetFolder(prefs->flashCardWriteFolder, kFlashCardWriteFolderAliasID, "Flash Card Write Folder");
    return true;
}

bool setMyCDBurnPrefsToFactoryDefaults(tCDBurnPrefs* prefs)
{
    if (!prefs)
        return false;
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    SetUnsetFolder(prefs->customerCDFolder, kCustomerCDFolderAliasID, "Customer CD Folder");
    SetUnsetFolder(prefs->CDBurnFolder, kCDBurnFolderAliasID, "CD Burn Folder");
    return true;
}

// Only the entries are swapped; the reserved bytes have no known layout here and stay as they are.
void swap_MyFloppyWritePrefs(tFloppyWritePrefs& prefs, bool fromFile)
{
    for (tSaveFilePref& entry : prefs.entries)
        swap_MySaveFilePref(entry, fromFile);
}

void swapFromHost_MyFloppyWritePrefs(tFloppyWritePrefs& prefs, bool toFile)
{
    for (tSaveFilePref& entry : prefs.entries)
        swapFromHost_MySaveFilePref(entry, toFile);
}

// The dump holds each folder as a path and not as its full record, so it omits details such as the
// alias id. A null record gives a default-built value instead of a dictionary.
PlistValue myConvertFlashcardWritePrefs(tFlashCardWritePrefs* prefs)
{
    if (!prefs)
        return {};
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("customerFolder"), PlistValue(DumpPathOfFolder(prefs->customerFolder)));
    d.insert(QStringLiteral("flashCardWriteFolder"), PlistValue(DumpPathOfFolder(prefs->flashCardWriteFolder)));
    d.insert(QStringLiteral("useDebugMethod"), PlistValue::Integer(prefs->useDebugMethod));
    d.insert(QStringLiteral("useFlashCardWriter"), PlistValue::Integer(prefs->useFlashCardWriter));
    return d;
}

PlistValue myConvertCDBurnPrefs(tCDBurnPrefs* prefs)
{
    if (!prefs)
        return {};
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("customerCDFolder"), PlistValue(DumpPathOfFolder(prefs->customerCDFolder)));
    d.insert(QStringLiteral("CDBurnFolder"), PlistValue(DumpPathOfFolder(prefs->CDBurnFolder)));
    return d;
}

// The object serves only as an adapter: it streams the global group and no data of its own. The
// order, entries first and then the reserved bytes, is the stored format.
void TFloppyWritePrefObject::WriteTo(CStream_AC* stream) const
{
    for (const tSaveFilePref& entry : gFloppyWritePrefs.entries)
        WriteSaveFilePref(stream, entry);
    stream->WriteBytes(gFloppyWritePrefs.reserved, sizeof gFloppyWritePrefs.reserved);
}

// Has to read in exactly the order of WriteTo, because neither function writes or checks a marker
// between fields. The values go straight into the live group.
void TFloppyWritePrefObject::ReadFrom(CStream_AC* stream)
{
    for (tSaveFilePref& entry : gFloppyWritePrefs.entries)
        ReadSaveFilePref(stream, entry);
    stream->ReadBytes(gFloppyWritePrefs.reserved, sizeof gFloppyWritePrefs.reserved);
}

MStreamable_AC* TFloppyWritePrefObject::Clone() const
{
    return new TFloppyWritePrefObject(*this);
}

void TFlashWritePrefObject::WriteTo(CStream_AC* stream) const
{
    // Field order is the format here too: two folders, two integers, then the reserved bytes. A
    // new field has to be added at the same place in ReadFrom, or everything after it is read from
    // the wrong position.
    const tFlashCardWritePrefs& p = gFlashCardWritePrefs;
    WriteFolderFSSpec(stream, p.customerFolder);
    WriteFolderFSSpec(stream, p.flashCardWriteFolder);
    stream->WriteInteger(p.useDebugMethod);
    stream->WriteInteger(p.useFlashCardWriter);
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

void TFlashWritePrefObject::ReadFrom(CStream_AC* stream)
{
    tFlashCardWritePrefs& p = gFlashCardWritePrefs;
    ReadFolderFSSpec(stream, p.customerFolder);
    ReadFolderFSSpec(stream, p.flashCardWriteFolder);
    p.useDebugMethod = stream->ReadInteger();
    p.useFlashCardWriter = stream->ReadInteger();
    stream->ReadBytes(p.reserved, sizeof p.reserved);
}

MStreamable_AC* TFlashWritePrefObject::Clone() const
{
    return new TFlashWritePrefObject(*this);
}

void myWriteFloppyWritePref(bool synchronize)
{
    // The key is the one given at registration, which is how the store can tell this group from
    // the others.
    myWritePreferenceGroup(QString::fromLatin1(kFloppyWritePrefKey), synchronize);
}

void myReadFloppyWritePref()
{
    myReadPreferenceGroup(QString::fromLatin1(kFloppyWritePrefKey));
}

void myWriteFlashCardWritePref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kFlashCardPrefKey), synchronize);
}

void myReadFlashCardWritePref()
{
    myReadPreferenceGroup(QString::fromLatin1(kFlashCardPrefKey));
}

// Describes each group to the store by filling in only the fields that apply to it. The floppy
// group has swap functions but no dump; the other two have a dump but no swap functions.
void RegisterOutputMediaGroups()
{
    tPreferenceGroup floppy;
    floppy.name = "tFloppyWritePrefs";
    floppy.key = kFloppyWritePrefKey;
    floppy.record = [] { return static_cast<void*>(getMyFloppyWritePrefs()); };
    floppy.recordSize = sizeof(tFloppyWritePrefs);
    // A temporary object is enough, because WriteTo and ReadFrom work on the global group.
    floppy.writeTo = [](CStream_AC* stream) { TFloppyWritePrefObject().WriteTo(stream); };
    floppy.readFrom = [](CStream_AC* stream) { TFloppyWritePrefObject().ReadFrom(stream); };
    floppy.setToFactoryDefaults = [] { return setMyFloppyWritePrefToFactoryDefaults(getMyFloppyWritePrefs()); };
    floppy.factoryStep = "setMyFloppyWritePrefToFactoryDefaults";
    floppy.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MyFloppyWritePrefs(*static_cast<tFloppyWritePrefs*>(record), flag);
    };
    // The function without "FromHost" in its name is the one for the to-host direction; exchanging
    // the two would swap nested fields the wrong way.
    floppy.swapToHost = [](void* record, bool flag) {
        swap_MyFloppyWritePrefs(*static_cast<tFloppyWritePrefs*>(record), flag);
    };
    RegisterPreferenceGroup(floppy);

    tPreferenceGroup flashCard;
    flashCard.name = "tFlashCardWritePrefs";
    flashCard.key = kFlashCardPrefKey;
    flashCard.record = [] { return static_cast<void*>(getMyFlashCardWritePrefs()); };
    flashCard.recordSize = sizeof(tFlashCardWritePrefs);
    flashCard.writeTo = [](CStream_AC* stream) { TFlashWritePrefObject().WriteTo(stream); };
    flashCard.readFrom = [](CStream_AC* stream) { TFlashWritePrefObject().ReadFrom(stream); };
    // Resets the same global that `record` returns, so pointers held elsewhere stay valid and see
    // the new values.
    flashCard.setToFactoryDefaults = [] {
        return setMyFlashCardWritePrefsToFactoryDefaults(getMyFlashCardWritePrefs());
    };
    flashCard.factoryStep = "setMyFlashCardWritePrefsToFactoryDefaults";
    flashCard.dumpKey = "flashCardWritePrefs";
    flashCard.convertToDictionary = [] { return myConvertFlashcardWritePrefs(getMyFlashCardWritePrefs()); };
    RegisterPreferenceGroup(flashCard);

    // The store keeps no user-defaults value for disc burning: the group
    // lives in memory and in the legacy file.
    tPreferenceGroup cdBurn;
    cdBurn.name = "tCDBurnPrefs";
    // With no stream functions set, the record's address and size are all that describes its
    // stored bytes, so a change to the struct's layout changes them too.
    cdBurn.record = [] { return static_cast<void*>(getMyCDBurnPrefs()); };
    cdBurn.recordSize = sizeof(tCDBurnPrefs);
    cdBurn.setToFactoryDefaults = [] { return setMyCDBurnPrefsToFactoryDefaults(getMyCDBurnPrefs()); };
    cdBurn.factoryStep = "setMyCDBurnPrefsToFactoryDefaults";
    cdBurn.dumpKey = "CDBurnPrefs";
    cdBurn.convertToDictionary = [] { return myConvertCDBurnPrefs(getMyCDBurnPrefs()); };
    RegisterPreferenceGroup(cdBurn);
}
