/*
 * Holds the print-count settings in one global record and supplies the callbacks that save, load,
 * reset, byte-swap and export it. Registration hands these callbacks to the preference store under
 * one key, and the public read and write functions pass only that key, so they rely on the group
 * being registered. The stream functions and the registered callbacks all work on the same global
 * record.
 */
#include "orders/PrintCountPrefs.h"

#include "prefs/ByteSwap.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceKeys.h"

#include "base/CStream_AC.h"
#include "system/PlistValue.h"

#include <QString>

#include <cstring>

namespace {

tPrintCountPrefs gPrintCountPrefs;

// The date-times lie 2-byte aligned in the record: they are moved as bytes.
void WriteRaw64(CStream_AC* stream, const tPrintCountPrefs& prefs, std::size_t offset)
{
    // The offset counts bytes from the start of the record, and 8 is the size of one SInt64
    // date-time. The bytes go out in memory order, without a swap.
    stream->WriteBytes(reinterpret_cast<const unsigned char*>(&prefs) + offset, 8);
}

void ReadRaw64(CStream_AC* stream, tPrintCountPrefs& prefs, std::size_t offset)
{
    stream->ReadBytes(reinterpret_cast<unsigned char*>(&prefs) + offset, 8);
}

} // namespace

tPrintCountPrefs* getMyPrintCountPrefs()
{
    // Callers get the live record, not a copy: a change made through the pointer is what the next
    // write streams out.
    return &gPrintCountPrefs;
}

short setMyPrintCountPrefToFactoryDefaults(tPrintCountPrefs* prefs)
{
    if (!prefs)
        return 0;
    // The reserved bytes are cleared too. The cast to void* is there because the default member
    // initialisers make the struct non-trivial, which compilers may warn about in memset.
    std::memset(static_cast<void*>(prefs), 0, sizeof *prefs);
    return 1;
}

bool validateMyPrintCountPref(tPrintCountPrefs* prefs)
{
    return prefs != nullptr;
}

void swap_MyPrintCountPrefStruct(tPrintCountPrefs& prefs, bool swap)
{
    swapUInt16(prefs.showPrintCountAtStartup, swap);
    swapUInt16(prefs.showPrintCountWhenQuitting, swap);
}

void swapFromHost_MyPrintCountPrefStruct(tPrintCountPrefs& prefs, bool swap)
{
    swapFromHost_UInt16(prefs.showPrintCountAtStartup, swap);
    swapFromHost_UInt16(prefs.showPrintCountWhenQuitting, swap);
}

PlistValue myConvertPrintCountPrefsToDictionary(const tPrintCountPrefs* prefs)
{
    if (!prefs)
        return {};
    // The date-times and the reserved bytes are left out of the export.
    PlistValue d = PlistValue::Dictionary();
    d.insert(QStringLiteral("showPrintCountAtStartup"), PlistValue::Integer(prefs->showPrintCountAtStartup));
    d.insert(QStringLiteral("showPrintCountWhenQuitting"), PlistValue::Integer(prefs->showPrintCountWhenQuitting));
    return d;
}

namespace {

// The stream: the two switches, the two date-times as their 8 bytes lie in
// the record, the reserved bytes. Reading stops after the date-times.
void WritePrintCountPrefs(CStream_AC* stream)
{
    const tPrintCountPrefs& p = gPrintCountPrefs;
    // ReadPrintCountPrefs must take the values in this same order, since no field names go into
    // the stream.
    stream->WriteInteger(p.showPrintCountAtStartup);
    stream->WriteInteger(p.showPrintCountWhenQuitting);
    WriteRaw64(stream, p, offsetof(tPrintCountPrefs, firstRangeDate));
    WriteRaw64(stream, p, offsetof(tPrintCountPrefs, lastRangeDate));
    stream->WriteBytes(p.reserved, sizeof p.reserved);
}

void ReadPrintCountPrefs(CStream_AC* stream)
{
    // Starting from the current record keeps its reserved bytes, which are not read. The global
    // changes only in the final assignment, after all four reads.
    tPrintCountPrefs read = gPrintCountPrefs;
    read.showPrintCountAtStartup = stream->ReadInteger();
    read.showPrintCountWhenQuitting = stream->ReadInteger();
    ReadRaw64(stream, read, offsetof(tPrintCountPrefs, firstRangeDate));
    ReadRaw64(stream, read, offsetof(tPrintCountPrefs, lastRangeDate));
    gPrintCountPrefs = read;
}

} // namespace

void myWritePrintCountPref(bool synchronize)
{
    myWritePreferenceGroup(QString::fromLatin1(kPrintCountPrefKey), synchronize);
}

void myReadPrintCountPref()
{
    myReadPreferenceGroup(QString::fromLatin1(kPrintCountPrefKey));
}

void RegisterPrintCountPreferenceGroup()
{
    tPreferenceGroup group;
    group.name = "tPrintCountPrefs";
    group.key = kPrintCountPrefKey;
    // The record has static storage, so this address stays valid while the program runs.
    group.record = [] { return static_cast<void*>(getMyPrintCountPrefs()); };
    group.recordSize = sizeof(tPrintCountPrefs);
    group.writeTo = WritePrintCountPrefs;
    group.readFrom = ReadPrintCountPrefs;
    // The reading of all preferences does not reset this group first.
    group.setToFactoryDefaults = [] { return setMyPrintCountPrefToFactoryDefaults(getMyPrintCountPrefs()) != 0; };
    group.validateLegacyImport = [] { validateMyPrintCountPref(getMyPrintCountPrefs()); };
    group.swapFromHost = [](void* record, bool flag) {
        swapFromHost_MyPrintCountPrefStruct(*static_cast<tPrintCountPrefs*>(record), flag);
    };
    group.swapToHost = [](void* record, bool flag) {
        swap_MyPrintCountPrefStruct(*static_cast<tPrintCountPrefs*>(record), flag);
    };
    group.dumpKey = "printCountPrefs";
    group.convertToDictionary = [] { return myConvertPrintCountPrefsToDictionary(getMyPrintCountPrefs()); };
    RegisterPreferenceGroup(group);
}
