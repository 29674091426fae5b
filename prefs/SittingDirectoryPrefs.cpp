/*
 * Holds the one live record of the two images folders and carries it between memory, the
 * preference stream, the big-endian legacy form and the dump dictionary. The callbacks registered
 * at the end work on that same static record, so a read, a reset or an import changes it in place.
 * The stream carries no field names, so WriteTo and ReadFrom have to handle the same fields in the
 * same order and with the same widths.
 */
#include "prefs/SittingDirectoryPrefs.h"

#include "prefs/ByteSwap.h"
#include "prefs/DumpPaths.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "files/Files.h"
#include "system/PlistValue.h"

#include <cstring>

namespace {

// Its four plain ids start at 0, not at kUnsetDirID, until the factory defaults or a read replace
// them.
tSittingDirectoryStruct gSittingDirectoryPrefs;

// The whole spec is cleared first, which empties the name and the volume name; the ids come after,
// since clearing would turn the marker back into 0.
void SetUnset(tmyFSSpec& folder)
{
    std::memset(static_cast<void*>(&folder), 0, sizeof folder);
    folder.vRefNum = kUnsetDirID;
    folder.parID = kUnsetDirID;
}

// The name goes out as a block of fixed size and the volume name through WriteString, so
// ReadFolder has to use ReadBytes and ReadString in the same places or the fields after them
// shift.
void WriteFolder(CStream_AC* stream, const tmyFSSpec& folder)
{
    stream->WriteInteger(folder.vRefNum);
    stream->WriteLong(folder.parID);
    stream->WriteBytes(folder.name.Data(), sizeof folder.name);
    stream->WriteString(folder.volName.Data());
}

void ReadFolder(CStream_AC* stream, tmyFSSpec& folder)
{
    folder.vRefNum = stream->ReadInteger();
    folder.parID = static_cast<SInt32>(stream->ReadLong());
    // The raw block brings its length byte in unchecked, hence the test that follows: 63 is kept,
    // while 64 empties the name instead of cutting it.
    stream->ReadBytes(folder.name.Data(), sizeof folder.name);
    // A stored length byte over 63 would read past the name.
    if (folder.name.Length() > 63)
        folder.name.SetLength(0);
    stream->ReadString(folder.volName.Data(), sizeof folder.volName);
}

} // namespace

tSittingDirectoryStruct* getMySittingDirectoryPrefs()
{
    return &gSittingDirectoryPrefs;
}

bool setMySittingDirectoryPrefToFactoryDefaults(tSittingDirectoryStruct* prefs)
{
    if (!prefs)
        return false;
    // Clearing comes first because it also wipes the reserved bytes and earlier contents; the
    // values that are not zero are set after it.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    prefs->specialVRefNum = kUnsetDirID;
    prefs->specialDirID = kUnsetDirID;
    prefs->mainVRefNum = kUnsetDirID;
    prefs->mainDirID = kUnsetDirID;
    SetUnset(prefs->mainImagesFolder);
    SetUnset(prefs->specialImagesFolder);
    prefs->createMainFolder = 1;
    prefs->createSpecialFolder = 1;
    return true;
}

void validateSittingDirectoryPrefs(tSittingDirectoryStruct*)
{
}

// Works by offset because the record is packed to 2 bytes: specialVRefNum is at 0 and specialDirID
// at 2, so a 32-bit field need not be 4-byte aligned. Names and reserved bytes have no byte order
// and are left out.
void swapFromHost_MySittingDirectoryStruct(tSittingDirectoryStruct& prefs, bool flag)
{
    using S = tSittingDirectoryStruct;
    swapFromHost_Fields16(&prefs, offsetof(S, specialVRefNum), 1, flag);
    swapFromHost_Fields32(&prefs, offsetof(S, specialDirID), 1, flag);
    swapFromHost_Fields16(&prefs, offsetof(S, mainVRefNum), 1, flag);
    swapFromHost_Fields32(&prefs, offsetof(S, mainDirID), 1, flag);
    for (std::size_t folder : { offsetof(S, mainImagesFolder), offsetof(S, specialImagesFolder) }) {
        swapFromHost_Fields16(&prefs, folder + offsetof(tmyFSSpec, vRefNum), 1, flag);
        swapFromHost_Fields32(&prefs, folder + offsetof(tmyFSSpec, parID), 1, flag);
    }
    // One call covers both switches, at offsets 216 and 218; the reserved block starts at 220.
    swapFromHost_Fields16(&prefs, offsetof(S, createMainFolder), 2, flag);
}

PlistValue myConvertSittingDirectoryPrefs(const tSittingDirectoryStruct* prefs)
{
    if (!prefs)
        return {};
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("mainImagesFolder"), PlistValue(DumpPathOfFolder(prefs->mainImagesFolder)));
    d.insert(QStringLiteral("specialImagesFolder"), PlistValue(DumpPathOfFolder(prefs->specialImagesFolder)));
    d.insert(QStringLiteral("createMainFolder"), PlistValue::Integer(prefs->createMainFolder));
    d.insert(QStringLiteral("createSpecialFolder"), PlistValue::Integer(prefs->createSpecialFolder));
    return d;
}

void TSittingDirectoryPrefObject::WriteTo(CStream_AC* stream) const
{
    const tSittingDirectoryStruct& p = gSittingDirectoryPrefs;
    stream->WriteInteger(p.specialVRefNum);
    stream->WriteLong(p.specialDirID);
    stream->WriteInteger(p.mainVRefNum);
    stream->WriteLong(p.mainDirID);
    WriteFolder(stream, p.mainImagesFolder);
    WriteFolder(stream, p.specialImagesFolder);
    stream->WriteInteger(p.createMainFolder);
    stream->WriteInteger(p.createSpecialFolder);
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

// Reads straight into the live record, so an exception halfway leaves the earlier fields new and
// the later ones old.
void TSittingDirectoryPrefObject::ReadFrom(CStream_AC* stream)
{
    tSittingDirectoryStruct& p = gSittingDirectoryPrefs;
    p.specialVRefNum = stream->ReadInteger();
    p.specialDirID = static_cast<SInt32>(stream->ReadLong());
    p.mainVRefNum = stream->ReadInteger();
    p.mainDirID = static_cast<SInt32>(stream->ReadLong());
    ReadFolder(stream, p.mainImagesFolder);
    ReadFolder(stream, p.specialImagesFolder);
    p.createMainFolder = stream->ReadInteger();
    p.createSpecialFolder = stream->ReadInteger();
    stream->ReadBytes(p.reserved, sizeof p.reserved);
}

MStreamable_AC* TSittingDirectoryPrefObject::Clone() const
{
    return new TSittingDirectoryPrefObject(*this);
}

void myWriteSittingDirectoryPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kSittingDirectoryPrefKey), synchronize);
}

void myReadSittingDirectoryPref()
{
    myReadPreferenceGroup(QString::fromLatin1(kSittingDirectoryPrefKey));
}

void RegisterSittingDirectoryPreferenceGroup()
{
    tPreferenceGroup folders;
    folders.name = "tSittingDirectoryStruct";
    folders.key = kSittingDirectoryPrefKey;
    folders.record = [] { return static_cast<void*>(getMySittingDirectoryPrefs()); };
    folders.recordSize = sizeof(tSittingDirectoryStruct);
    // A temporary object is enough, as the record it writes is the static one and not a member.
    folders.writeTo = [](CStream_AC* stream) { TSittingDirectoryPrefObject().WriteTo(stream); };
    folders.readFrom = [](CStream_AC* stream) { TSittingDirectoryPrefObject().ReadFrom(stream); };
    folders.setToFactoryDefaults = [] {
        return setMySittingDirectoryPrefToFactoryDefaults(getMySittingDirectoryPrefs());
    };
    folders.factoryStep = "setMySittingDirectoryPrefToFactoryDefaults";
    folders.validateLegacyImport = [] { validateSittingDirectoryPrefs(getMySittingDirectoryPrefs()); };
    // The swap is its own inverse: the same function serves both directions.
    folders.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MySittingDirectoryStruct(*static_cast<tSittingDirectoryStruct*>(record), flag);
    };
    folders.swapToHost = folders.swapFromHost;
    folders.dumpKey = "sittingDirectoryPrefs";
    folders.convertToDictionary = [] { return myConvertSittingDirectoryPrefs(getMySittingDirectoryPrefs()); };
    RegisterPreferenceGroup(folders);
}
