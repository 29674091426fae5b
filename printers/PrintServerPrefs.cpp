/*
 * Keeps the global print-server record and converts it between the 350-byte legacy block, the
 * 82-byte stream and the readable dump. One table of offsets drives both the byte swapping and the
 * stream, so a number is swapped or stored only if the table lists it. The record holds factory
 * values from static initialization on, and a read then overwrites it in place. The registration
 * hands these functions to the preference store as callbacks, and the read and write calls name
 * the group by the same key.
 */
#include "printers/PrintServerPrefs.h"

#include "prefs/ByteSwap.h"
#include "prefs/DumpPaths.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "base/MacException_AC.h"
#include "system/PlistValue.h"

#include <QString>

#include <cstring>
#include <iterator>

namespace {

// The member initializers alone would give volume 0, which is not the no-folder mark, so the
// factory function has to run on top of them.
tPrintServerPrefs MakeFactoryRecord()
{
    tPrintServerPrefs prefs;
    setMyPrintServerPrefToFactoryDefaults(&prefs);
    return prefs;
}
tPrintServerPrefs gPrintServerPrefs = MakeFactoryRecord();

// The numbers of the record in stream order (offset, width in bytes). The
// legacy file swaps all of them but the last, `writeXmlJobFiles`.
struct tNumberField {
    std::size_t offset;
    std::size_t width;
};
// The order of the entries is the stream format: 23 two-byte and 9 four-byte numbers make 46 + 36
// = 82 bytes. Inserting or reordering entries would shift the later fields of blocks already
// stored. The pairs at 108 and 226 are the numbers of the two folder specs; their names are left
// out.
constexpr tNumberField kNumberFields[] = {
    { 0, 2 },   { 2, 4 },   { 6, 2 },   { 8, 4 },   { 12, 2 },  { 14, 4 },  { 18, 2 },  { 20, 4 },
    { 24, 2 },  { 26, 4 },  { 30, 2 },  { 32, 2 },  { 34, 4 },  { 38, 2 },  { 40, 2 },  { 42, 2 },
    { 108, 2 }, { 110, 4 }, { 210, 2 }, { 212, 2 }, { 214, 2 }, { 216, 2 }, { 218, 2 }, { 220, 2 },
    { 222, 2 }, { 224, 2 }, { 226, 2 }, { 228, 4 }, { 328, 2 }, { 330, 4 }, { 334, 2 }, { 336, 2 },
};
// Relies on `writeXmlJobFiles` staying the last entry. With another entry appended, the swap would
// take in `writeXmlJobFiles` and skip the new one.
constexpr std::size_t kSwappedFieldCount = std::size(kNumberFields) - 1;

// Copies bytes because two-byte packing puts four-byte numbers at offsets such as 2 and 14, where
// reading through an SInt32 pointer could be misaligned.
SInt32 GetField32(const void* record, std::size_t offset)
{
    SInt32 value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

void SetField32(void* record, std::size_t offset, SInt32 value)
{
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

// `fromHost` picks the family of swap functions, while `flag` is only passed on to them. Fields go
// one at a time because the two widths alternate.
void SwapNumbers(tPrintServerPrefs& prefs, bool flag, bool fromHost)
{
    for (std::size_t i = 0; i < kSwappedFieldCount; ++i) {
        const tNumberField& f = kNumberFields[i];
        if (f.width == 2)
            fromHost ? swapFromHost_Fields16(&prefs, f.offset, 1, flag) : swapFields16(&prefs, f.offset, 1, flag);
        else
            fromHost ? swapFromHost_Fields32(&prefs, f.offset, 1, flag) : swapFields32(&prefs, f.offset, 1, flag);
    }
}

void SetNoFolder(tmyFSSpec& folder)
{
    folder.vRefNum = kUnsetDirID;
    folder.parID = 0;
    folder.name = CStr63_AC();
    folder.volName = CStr31_AC();
}

// The volume alone decides whether a folder is set, so an unset folder never reaches
// DumpPathOfFolder.
QString PathOfFolder(const tmyFSSpec& folder)
{
    return folder.vRefNum == kUnsetDirID ? QStringLiteral("") : DumpPathOfFolder(folder);
}

} // namespace

tPrintServerPrefs* getMyPrintServerPrefs()
{
    return &gPrintServerPrefs;
}

// Assigns field by field instead of clearing the record, so `reserved` keeps its bytes. Each
// spooler folder is held twice, as a volume and directory pair and as a folder spec; both forms
// must be reset together or they would disagree.
short setMyPrintServerPrefToFactoryDefaults(tPrintServerPrefs* prefs)
{
    if (!prefs)
        return 0;
    prefs->spoolerVRefNum = kUnsetDirID;
    prefs->spoolerDirID = 0;
    prefs->imagesVRefNum = kUnsetDirID;
    prefs->imagesDirID = 0;
    prefs->jobsVRefNum = kUnsetDirID;
    prefs->jobsDirID = 0;
    prefs->finishedJobsVRefNum = kUnsetDirID;
    prefs->finishedJobsDirID = 0;
    prefs->unknownJobsVRefNum = kUnsetDirID;
    prefs->unknownJobsDirID = 0;
    prefs->enableBackgroundPrinting = 0;
    prefs->databaseVRefNum = kUnsetDirID;
    prefs->databaseDirID = 0;
    prefs->autoLaunchSpoolerApp = 1;
    prefs->autoStartQueue = 1;
    prefs->createLocalSpoolerFolder = 1;
    prefs->volumeName = CStr63_AC();
    SetNoFolder(prefs->spoolerFolderSpec);
    prefs->useScsiAdapter = 0;
    prefs->useScsiAdapterBlockSize = 5;
    prefs->saveJobFileAfterPrinting = 0;
    prefs->useDualBuffer = 0;
    prefs->scanExcessively = 1;
    prefs->hideOnSuspendMainWindow = 0;
    prefs->doDisplayMessageToUser = 1;
    prefs->doTreat3AmAsPreviousDay = 0;
    SetNoFolder(prefs->spooler2FolderSpec);
    prefs->spooler2VRefNum = kUnsetDirID;
    prefs->spooler2DirID = 0;
    prefs->createLocalSpooler2Folder = 1;
    prefs->writeXmlJobFiles = 0;
    return 1;
}

void validatePrintServerPrefs(tPrintServerPrefs* prefs)
{
    if (!prefs)
        return;
    // Any other value counts as on: 256 becomes 1.
    if (prefs->saveJobFileAfterPrinting != 0 && prefs->saveJobFileAfterPrinting != 1)
        prefs->saveJobFileAfterPrinting = 1;
    // Cleared whatever the import brought. ReadFrom does not do this, so a 1 in the stored stream
    // is kept.
    prefs->doTreat3AmAsPreviousDay = 0;
}

void swap_MyPrintServerPrefs(tPrintServerPrefs& prefs, bool fromFile)
{
    SwapNumbers(prefs, fromFile, false);
}

void swapFromHost_MyPrintServerPrefs(tPrintServerPrefs& prefs, bool toFile)
{
    SwapNumbers(prefs, toFile, true);
}

// A null record gives a default-constructed value, not an empty dictionary. The paths come from
// the folder specs, not from the separate volume and directory fields.
PlistValue myConvertPrintServerPrefs(tPrintServerPrefs* prefs)
{
    if (!prefs)
        return {};
    const tPrintServerPrefs& p = *prefs;
    PlistValue d = PlistValue::Dictionary();
    auto number = [&d](const char* key, SInt16 value) { d.insert(QString::fromLatin1(key), PlistValue::Integer(value)); };
    number("enableBackgroundPrinting", p.enableBackgroundPrinting);
    number("autoLaunchSpoolerApp", p.autoLaunchSpoolerApp);
    number("autoStartQueue", p.autoStartQueue);
    number("createLocalSpoolerFolder", p.createLocalSpoolerFolder);
    d.insert(QStringLiteral("volumeName"), PlistValue(QString::fromStdString(p.volumeName.ToUtf8())));
    d.insert(QStringLiteral("spoolerFolder1"), PlistValue(PathOfFolder(p.spoolerFolderSpec)));
    d.insert(QStringLiteral("spoolerFolder2"), PlistValue(PathOfFolder(p.spooler2FolderSpec)));
    number("useScsiAdapter", p.useScsiAdapter);
    number("useScsiAdapterBlockSize", p.useScsiAdapterBlockSize);
    number("saveJobFileAfterPrinting", p.saveJobFileAfterPrinting);
    number("useDualBuffer", p.useDualBuffer);
    number("scanExcessively", p.scanExcessively);
    number("hideOnSuspendMainWindow", p.hideOnSuspendMainWindow);
    number("doDisplayMessageToUser", p.doDisplayMessageToUser);
    number("doTreat3AmAsPreviousDay", p.doTreat3AmAsPreviousDay);
    number("createLocalSpooler2Folder", p.createLocalSpooler2Folder);
    return d;
}

// The object has no data of its own; every instance writes the one global record.
void TPrintServerPrefObject::WriteTo(CStream_AC* stream) const
{
    for (const tNumberField& f : kNumberFields) {
        if (f.width == 2)
            stream->WriteInteger(GetField16(&gPrintServerPrefs, f.offset));
        else
            stream->WriteLong(GetField32(&gPrintServerPrefs, f.offset));
    }
}

void TPrintServerPrefObject::ReadFrom(CStream_AC* stream)
{
    // Also empties the names and `reserved`, which the stream does not carry, so they do not
    // survive a read.
    std::memset(static_cast<void*>(&gPrintServerPrefs), 0, sizeof gPrintServerPrefs);
    // A short stream is accepted: one of 80 bytes fills 31 fields and leaves `writeXmlJobFiles` at
    // 0. The exception stops here, so the caller sees an ordinary read.
    try {
        for (const tNumberField& f : kNumberFields) {
            if (f.width == 2)
                SetField16(&gPrintServerPrefs, f.offset, stream->ReadInteger());
            else
                SetField32(&gPrintServerPrefs, f.offset, static_cast<SInt32>(stream->ReadLong()));
        }
    } catch (const CMacException_AC&) {
        // The fields not reached stay zero.
    }
}

MStreamable_AC* TPrintServerPrefObject::Clone() const
{
    return new TPrintServerPrefObject(*this);
}

void myWritePrintServerPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kPrintServerPrefKey), synchronize);
}

void myReadPrintServerPref()
{
    myReadPreferenceGroup(QString::fromLatin1(kPrintServerPrefKey));
}

void RegisterPrintServerPreferenceGroup()
{
    tPreferenceGroup group;
    group.name = "tPrintServerPrefs";
    group.key = kPrintServerPrefKey;
    group.record = [] { return static_cast<void*>(getMyPrintServerPrefs()); };
    // The size in memory, not the 82 bytes that writeTo produces.
    group.recordSize = sizeof(tPrintServerPrefs);
    group.writeTo = [](CStream_AC* stream) { TPrintServerPrefObject().WriteTo(stream); };
    group.readFrom = [](CStream_AC* stream) { TPrintServerPrefObject().ReadFrom(stream); };
    group.setToFactoryDefaults = [] { return setMyPrintServerPrefToFactoryDefaults(getMyPrintServerPrefs()) != 0; };
    group.factoryStep = "setMyPrintServerPrefToFactoryDefaults";
    group.validateLegacyImport = [] { validatePrintServerPrefs(getMyPrintServerPrefs()); };
    // Swaps the record passed in, which need not be the global one. It must be a complete
    // tPrintServerPrefs, since offsets up to 335 are touched.
    group.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MyPrintServerPrefs(*static_cast<tPrintServerPrefs*>(record), flag);
    };
    group.swapToHost = [](void* record, bool flag) {
        swap_MyPrintServerPrefs(*static_cast<tPrintServerPrefs*>(record), flag);
    };
    group.dumpKey = "printserverPrefs";
    group.convertToDictionary = [] { return myConvertPrintServerPrefs(getMyPrintServerPrefs()); };
    RegisterPreferenceGroup(group);
}
