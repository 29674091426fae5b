/*
 * Keeps the colour-matching preferences in one global record and supplies the operations to save,
 * load, reset, check, byte-swap and dump them. RegisterColorSyncPreferenceGroups() hands these to
 * the preference store as callbacks, and the read and write functions name the group by the same
 * key. The stream methods work on the global record, whichever object they are called on, and must
 * handle the same fields in the same order. Both swap directions share one list of fields, which
 * must follow the record's layout.
 */
#include "prefs/ColorSyncPrefs.h"

#include "foundation/CocoaContext.h"
#include "prefs/ByteSwap.h"
#include "prefs/PreferenceGroups.h"

#include "base/CStream_AC.h"
#include "system/Bundle.h"
#include "system/PlistValue.h"

#include <cstring>

tColorSyncPrefs gColorSyncPrefs {};

namespace {

// Printer types that have a record in the readable dump.
constexpr short kLastDumpedPrinterType = 58;
// String list whose entry n names printer type n; those names become keys in the dump.
constexpr short kPrinterTypeNamesList = 4002;

// A stored name holds at most 63 characters; a longer length byte (damaged
// or foreign bytes) reads as an empty name.
void DropBadName(FSSpec& fileSpec)
{
    // Byte 0 of the name is its length, so clearing the field leaves an empty name, which
    // ProfilePath takes as no profile. The volume and folder numbers stay as read.
    if (fileSpec.name[0] > 63)
        std::memset(fileSpec.name, 0, sizeof fileSpec.name);
}

// The name is written at its full field size, not its used length, so that ReadFSSpec can read a
// fixed number of bytes.
void WriteFSSpec(CStream_AC* stream, const FSSpec& fileSpec)
{
    stream->WriteInteger(fileSpec.vRefNum);
    stream->WriteLong(fileSpec.parID);
    stream->WriteBytes(fileSpec.name, sizeof fileSpec.name);
}

void ReadFSSpec(CStream_AC* stream, FSSpec& fileSpec)
{
    fileSpec.vRefNum = stream->ReadInteger();
    fileSpec.parID = static_cast<SInt32>(stream->ReadLong());
    stream->ReadBytes(fileSpec.name, sizeof fileSpec.name);
    // Has to come after the name is read: a length byte of 200 would otherwise make later code
    // read past the 64-byte field.
    DropBadName(fileSpec);
}

// The path of the profile file a record names; a null value when it names
// none or the file does not exist.
PlistValue ProfilePath(const FSSpec& fileSpec)
{
    if (fileSpec.name[0] == 0)
        return {};
    const QString path = FSSpecToNSStringPath(fileSpec);
    return path.isNull() ? PlistValue() : PlistValue(path);
}

// Leaves the key out when there is no path, so the dump has no empty entries for unset or missing
// profiles.
void InsertPath(PlistValue& dictionary, const char* key, const FSSpec& fileSpec)
{
    PlistValue path = ProfilePath(fileSpec);
    if (!path.isNull())
        dictionary.insert(QString::fromLatin1(key), path);
}

// The 16- and 32-bit fields of a record, for either direction.
using Swap16 = void (*)(void*, std::size_t, std::size_t, bool);

// Only the two numbers are reversed, since the name is a run of single bytes. An FSSpec at offset
// 10 has its vRefNum reversed at 10 and its parID at 12.
void SwapFSSpec(void* record, std::size_t offset, Swap16 swap16, Swap16 swap32, bool flag)
{
    swap16(record, offset + offsetof(FSSpec, vRefNum), 1, flag);
    swap32(record, offset + offsetof(FSSpec, parID), 1, flag);
}

void SwapPrinter(tPrinterColorSyncPrefs& prefs, Swap16 swap16, Swap16 swap32, bool flag)
{
    // The count of 2 relies on printer directly following useProfile; a field put between them
    // would be reversed in its place.
    swap16(&prefs, offsetof(tPrinterColorSyncPrefs, useProfile), 2, flag); // useProfile, printer
    SwapFSSpec(&prefs, offsetof(tPrinterColorSyncPrefs, profile), swap16, swap32, flag);
    swap16(&prefs, offsetof(tPrinterColorSyncPrefs, embedSourceImageProfileInOutput), 1, flag);
}

// The two functions passed in decide the direction. Descriptions and reserved bytes are left alone
// because they have no byte order. A new 16- or 32-bit field has to be added here as well, or it
// would stay in host order in the stored image.
void SwapRecord(tColorSyncPrefs& prefs, Swap16 swap16, Swap16 swap32, bool flag)
{
    swap16(&prefs, offsetof(tColorSyncPrefs, doUseColorMatching), 1, flag);
    SwapFSSpec(&prefs, offsetof(tColorSyncPrefs, monitorProfile), swap16, swap32, flag);
    SwapFSSpec(&prefs, offsetof(tColorSyncPrefs, printerProfile), swap16, swap32, flag);
    SwapFSSpec(&prefs, offsetof(tColorSyncPrefs, scannerProfile), swap16, swap32, flag);
    for (tPrinterColorSyncPrefs& printer : prefs.printerPrefs)
        SwapPrinter(printer, swap16, swap32, flag);
    swap16(&prefs, offsetof(tColorSyncPrefs, applyEmbeddedProfile), 2, flag); // applyEmbeddedProfile, useMonitorProfile
}

} // namespace

tColorSyncPrefs* getMyColorSyncPrefs()
{
    return &gColorSyncPrefs;
}

bool setMyColorSyncPrefToFactoryDefaults(tColorSyncPrefs* prefs)
{
    if (!prefs)
        return false;
    // Zero bytes mean switches off, no profiles and empty descriptions, as a length byte of 0 is
    // an empty string. The cast to void* states that clearing raw bytes is intended although the
    // record has class members.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    return true;
}

void validateColorSyncPrefs(tColorSyncPrefs* prefs)
{
    // Only this switch is checked: 2 or -1 falls back to 0, and the other fields keep what was
    // read.
    if (prefs && prefs->applyEmbeddedProfile != 0 && prefs->applyEmbeddedProfile != 1)
        prefs->applyEmbeddedProfile = 0;
}

void swap_MyPrinterColorSyncPrefs(tPrinterColorSyncPrefs& prefs, bool flag)
{
    SwapPrinter(prefs, swapFields16, swapFields32, flag);
}

void swapFromHost_MyPrinterColorSyncPrefs(tPrinterColorSyncPrefs& prefs, bool flag)
{
    SwapPrinter(prefs, swapFromHost_Fields16, swapFromHost_Fields32, flag);
}

void swap_MyColorSyncPrefs(tColorSyncPrefs& prefs, bool flag)
{
    SwapRecord(prefs, swapFields16, swapFields32, flag);
}

// Works in place: after a call with the flag set, the numbers in the record must not be used until
// they are swapped back.
void swapFromHost_MyColorSyncPrefs(tColorSyncPrefs& prefs, bool flag)
{
    SwapRecord(prefs, swapFromHost_Fields16, swapFromHost_Fields32, flag);
}

PlistValue myConvertColorSyncPrefs(tColorSyncPrefs* prefs)
{
    if (!prefs)
        return {};
    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert(QStringLiteral("doUseColorMatching"), PlistValue::Integer(prefs->doUseColorMatching));
    InsertPath(dictionary, "monitorProfile", prefs->monitorProfile);
    InsertPath(dictionary, "printerProfile", prefs->printerProfile);
    InsertPath(dictionary, "scannerProfile", prefs->scannerProfile);
    // GetIndString counts from 1, so slot 0 of printerPrefs is not dumped. The last pass reads
    // printerPrefs[58], so the array needs at least 59 entries.
    for (short type = 1; type <= kLastDumpedPrinterType; ++type) {
        Str255 name;
        GetIndString(name, kPrinterTypeNamesList, type);
        // GetIndString gives an empty string for an entry the list does not have; such a type has
        // no usable key and is passed over.
        if (name[0] == 0)
            continue;
        const tPrinterColorSyncPrefs& printer = prefs->printerPrefs[type];
        PlistValue entry = PlistValue::Dictionary();
        entry.insert(QStringLiteral("useProfile"), PlistValue::Integer(printer.useProfile));
        entry.insert(QStringLiteral("printer"), PlistValue::Integer(printer.printer));
        entry.insert(QStringLiteral("embedSourceImageProfileInOutput"),
            PlistValue::Integer(printer.embedSourceImageProfileInOutput));
        InsertPath(entry, "profile", printer.profile);
        dictionary.insert(CStr255ToNSString(CStr255_AC(name)), entry);
    }
    // Of the descriptions only these two are dumped; those of the printers are stored but left out
    // here.
    dictionary.insert(QStringLiteral("monitorProfileDesc"), PlistValue(CStr255ToNSString(prefs->monitorProfileDesc)));
    dictionary.insert(QStringLiteral("scannerProfileDesc"), PlistValue(CStr255ToNSString(prefs->scannerProfileDesc)));
    dictionary.insert(QStringLiteral("applyEmbeddedProfile"), PlistValue::Integer(prefs->applyEmbeddedProfile));
    dictionary.insert(QStringLiteral("useMonitorProfile"), PlistValue::Integer(prefs->useMonitorProfile));
    return dictionary;
}

FSSpec pathToFSSpec(const QString& path)
{
    return NSStringFilePathToFSSpec(path);
}

// The order of these calls is the stored format. Adding, removing or moving one shifts everything
// after it for data already saved, and needs the same change in ReadFrom.
void TColorSyncPrefObject::WriteTo(CStream_AC* stream) const
{
    const tColorSyncPrefs& p = *getMyColorSyncPrefs();
    stream->WriteInteger(p.doUseColorMatching);
    WriteFSSpec(stream, p.monitorProfile);
    WriteFSSpec(stream, p.printerProfile);
    WriteFSSpec(stream, p.scannerProfile);
    for (const tPrinterColorSyncPrefs& printer : p.printerPrefs) {
        stream->WriteInteger(printer.useProfile);
        stream->WriteInteger(printer.printer);
        WriteFSSpec(stream, printer.profile);
        stream->WriteInteger(printer.embedSourceImageProfileInOutput);
        // Reserved bytes are written too, which keeps their contents over a load and save and
        // keeps the following items in place.
        stream->WriteBytes(printer.reserved, sizeof printer.reserved);
    }
    // The size is that of the whole string field, length byte included, so a short description
    // takes as much room as a long one.
    stream->WriteBytes(p.monitorProfileDesc.Data(), sizeof p.monitorProfileDesc);
    stream->WriteBytes(p.scannerProfileDesc.Data(), sizeof p.scannerProfileDesc);
    for (const CStr255_AC& description : p.printerProfileDesc)
        stream->WriteBytes(description.Data(), sizeof description);
    stream->WriteInteger(p.applyEmbeddedProfile);
    stream->WriteInteger(p.useMonitorProfile);
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

void TColorSyncPrefObject::ReadFrom(CStream_AC* stream)
{
    // Fills the live record directly rather than a copy, so each value replaces the old one as
    // soon as it is read.
    tColorSyncPrefs& p = *getMyColorSyncPrefs();
    p.doUseColorMatching = stream->ReadInteger();
    ReadFSSpec(stream, p.monitorProfile);
    ReadFSSpec(stream, p.printerProfile);
    ReadFSSpec(stream, p.scannerProfile);
    for (tPrinterColorSyncPrefs& printer : p.printerPrefs) {
        printer.useProfile = stream->ReadInteger();
        printer.printer = stream->ReadInteger();
        ReadFSSpec(stream, printer.profile);
        printer.embedSourceImageProfileInOutput = stream->ReadInteger();
        stream->ReadBytes(printer.reserved, sizeof printer.reserved);
    }
    stream->ReadBytes(p.monitorProfileDesc.Data(), sizeof p.monitorProfileDesc);
    stream->ReadBytes(p.scannerProfileDesc.Data(), sizeof p.scannerProfileDesc);
    for (CStr255_AC& description : p.printerProfileDesc)
        stream->ReadBytes(description.Data(), sizeof description);
    p.applyEmbeddedProfile = stream->ReadInteger();
    p.useMonitorProfile = stream->ReadInteger();
    stream->ReadBytes(p.reserved, sizeof p.reserved);
}

// The caller owns the new object. It is no snapshot of the preferences, because its stream methods
// use the same global record.
MStreamable_AC* TColorSyncPrefObject::Clone() const
{
    return new TColorSyncPrefObject(*this);
}

void myWriteColorSyncPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kColorSyncPrefKey), synchronize);
}

void myReadColorSyncPref()
{
    myReadPreferenceGroup(QString::fromLatin1(kColorSyncPrefKey));
}

void RegisterColorSyncPreferenceGroups()
{
    tPreferenceGroup group;
    group.name = "tColorSyncPrefs";
    group.key = kColorSyncPrefKey;
    group.record = [] { return static_cast<void*>(getMyColorSyncPrefs()); };
    group.recordSize = sizeof(tColorSyncPrefs);
    // A temporary object is enough for writing and reading, since the data lives in the global
    // record.
    group.writeTo = [](CStream_AC* stream) { TColorSyncPrefObject().WriteTo(stream); };
    group.readFrom = [](CStream_AC* stream) { TColorSyncPrefObject().ReadFrom(stream); };
    group.setToFactoryDefaults = [] { return setMyColorSyncPrefToFactoryDefaults(getMyColorSyncPrefs()); };
    group.validate = [] { validateColorSyncPrefs(getMyColorSyncPrefs()); };
    // Unlike the callbacks for defaults, checking and dumping, the two swap callbacks work on the
    // record they are given, which must be a complete tColorSyncPrefs. This lets a copy be swapped
    // while the live record stays in host order.
    group.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MyColorSyncPrefs(*static_cast<tColorSyncPrefs*>(record), flag);
    };
    group.swapToHost = [](void* record, bool flag) { swap_MyColorSyncPrefs(*static_cast<tColorSyncPrefs*>(record), flag); };
    group.dumpKey = "colorSyncPrefs";
    group.convertToDictionary = [] { return myConvertColorSyncPrefs(getMyColorSyncPrefs()); };
    RegisterPreferenceGroup(group);
}
