/*
 * Moves numbered records between memory and the user defaults, with one key for each number of a
 * family. The family's key table supplies the numbers, key names, initial block size and
 * short-block rule, while the registered owner supplies the records and the callbacks that stream
 * them. Most printer, media, print-to-file and backup functions only pick a family and go through
 * the two member functions. The canvas tables take their own path, because one key there holds an
 * array of blocks instead of a single block. Nothing is cached here, so a read shows whatever the
 * user defaults hold at that moment.
 */
#include "prefs/PreferenceFamilies.h"

#include "prefs/PreferenceBlocks.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"

#include "foundation/CocoaContext.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <algorithm>

namespace {

// Walks the whole number table without testing for records, because the member function skips a
// number that has no key or no record.
void WriteFamily(tPreferenceFamily family, bool synchronize)
{
    for (short number : GetPreferenceFamilyKeys(family).numbers)
        myWritePreferenceFamilyMember(family, number, synchronize);
}

// A short block in a strict family raises out of this loop, so the numbers before it have been
// read by then and those after it have not.
void ReadFamily(tPreferenceFamily family)
{
    for (short number : GetPreferenceFamilyKeys(family).numbers)
        myReadPreferenceFamilyMember(family, number);
}

} // namespace

void myWritePreferenceFamilyMember(tPreferenceFamily family, short number, bool synchronize)
{
    const tPreferenceFamilyGroup* owner = FindPreferenceFamily(family);
    const QString key = GetPreferenceFamilyKey(family, number);
    // Leaving before the block is built means a number without a record keeps whatever value is
    // already stored under its key.
    if (!owner || key.isNull() || !owner->record(number))
        return;
    CocoaContext context;
    // The owner's callback fills the block; initialSize comes from the family's table, not from
    // the record.
    const QByteArray block = MakePreferenceBlock(GetPreferenceFamilyKeys(family).initialSize,
                                                 [owner, number](CStream_AC* s) { owner->writeTo(s, number); });
    WriteToMyUserDefaults(PlistValue(block), key, synchronize);
}

void myReadPreferenceFamilyMember(tPreferenceFamily family, short number)
{
    const tPreferenceFamilyGroup* owner = FindPreferenceFamily(family);
    const QString key = GetPreferenceFamilyKey(family, number);
    if (!owner || key.isNull())
        return;
    // The record's address is needed as well as the callback, because the block reader is given
    // both the record and its size along with the short-block rule.
    void* record = owner->record(number);
    if (!record)
        return;
    CocoaContext context;
    const PlistValue value = ReadFromMyUserDefaults(key);
    // A key that was never stored also ends here, so the record keeps the values it had before the
    // call.
    if (!value.isData())
        return;
    const QByteArray block = value.toData();
    ReadPreferenceBlock(block, GetPreferenceFamilyKeys(family).shortBlock, record, owner->recordSize,
                        [owner, number](CStream_AC* s) { owner->readFrom(s, number); });
}

// Builds the complete array for a printer type before storing it under that type's single key, so
// a changed canvas is saved by writing all canvases of all types that have a table.
void myWriteOutputCanvases(bool synchronize)
{
    const tCanvasTables* tables = FindCanvasTables();
    if (!tables)
        return;
    CocoaContext context;
    const long initialSize = GetPreferenceFamilyKeys(tPreferenceFamily::kOutputCanvases).initialSize;
    for (short type : GetPreferenceFamilyKeys(tPreferenceFamily::kOutputCanvases).numbers) {
        if (!tables->table(type))
            continue;
        PlistValue canvases = PlistValue::Array();
        // Canvas numbers start at 1 and array positions at 0: canvas 1 becomes element 0 and
        // canvas 40 element 39. No canvas may be skipped here, since the reader knows a canvas
        // only by its position.
        for (short canvas = 1; canvas <= kCanvasesPerPrinter; ++canvas)
            canvases.append(PlistValue(MakePreferenceBlock(
                initialSize, [tables, type, canvas](CStream_AC* s) { tables->writeCanvas(s, type, canvas); })));
        WriteToMyUserDefaults(canvases, GetPreferenceFamilyKey(tPreferenceFamily::kOutputCanvases, type), synchronize);
    }
}

void myReadOutputCanvasesForPrinter(short type)
{
    const tCanvasTables* tables = FindCanvasTables();
    const QString key = GetPreferenceFamilyKey(tPreferenceFamily::kOutputCanvases, type);
    if (!tables || key.isNull() || !tables->table(type))
        return;
    CocoaContext context;
    const PlistValue canvases = ReadFromMyUserDefaults(key);
    if (!canvases.isArray())
        return;
    // A shorter array leaves the canvases after its end as they are; an
    // element that is not a byte block leaves its canvas alone.
    const std::size_t count = std::min<std::size_t>(canvases.count(), kCanvasesPerPrinter);
    // The count is also capped at the table size: of an array with 50 elements only the first 40
    // are read, and one with 25 fills canvases 1 to 25.
    for (std::size_t i = 0; i < count; ++i) {
        const PlistValue& element = canvases.at(i);
        if (!element.isData())
            continue;
        const QByteArray block = element.toData();
        const short canvas = static_cast<short>(i + 1);
        // No record address or size is passed, unlike for the other families; the canvas is
        // reached only through the callback, by type and number.
        ReadPreferenceBlock(block, GetPreferenceFamilyKeys(tPreferenceFamily::kOutputCanvases).shortBlock, nullptr, 0,
                            [tables, type, canvas](CStream_AC* s) { tables->readCanvas(s, type, canvas); });
    }
}

void myReadOutputCanvases()
{
    for (short type : GetPreferenceFamilyKeys(tPreferenceFamily::kOutputCanvases).numbers)
        myReadOutputCanvasesForPrinter(type);
}

void myWriteMediaPrefs(bool synchronize) { WriteFamily(tPreferenceFamily::kMediaPrefs, synchronize); }
void myReadMediaPrefs() { ReadFamily(tPreferenceFamily::kMediaPrefs); }
void myReadMediaPrefsForPrinter(short type) { myReadPreferenceFamilyMember(tPreferenceFamily::kMediaPrefs, type); }
void myWriteMitsu8000MediaPrefs(bool synchronize) { WriteFamily(tPreferenceFamily::kMitsu8000Media, synchronize); }
void myReadMitsu8000MediaPrefs() { ReadFamily(tPreferenceFamily::kMitsu8000Media); }

void myReadMediaPrefsForMitsu8000Printer(short type)
{
    myReadPreferenceFamilyMember(tPreferenceFamily::kMitsu8000Media, type);
}

void myWritePrintToFilePrefs(bool synchronize) { WriteFamily(tPreferenceFamily::kPrintToFileSets, synchronize); }
void myReadPrintToFilePrefs() { ReadFamily(tPreferenceFamily::kPrintToFileSets); }
void myWriteBackupFolderPref(bool synchronize) { WriteFamily(tPreferenceFamily::kBackupFolders, synchronize); }
void myReadBackupFolderPref() { ReadFamily(tPreferenceFamily::kBackupFolders); }

void myWriteSonyPrinterPref(short type, bool synchronize)
{
    myWritePreferenceFamilyMember(tPreferenceFamily::kSonyKodakSettings, type, synchronize);
}

// The result tells whether the type has a key and any factory copy succeeded. It is still true
// when the stored value is no byte block and the record was therefore left alone.
bool myReadSonyPrinterPref(short type, bool fromFactory)
{
    const QString key = GetPreferenceFamilyKey(tPreferenceFamily::kSonyKodakSettings, type);
    if (key.isNull())
        return false;
    // The factory value has to be in the user defaults before the read below, which takes its data
    // only from there. On failure the record in memory is not touched.
    if (fromFactory && !CopyOneObjectFromFactoryDefaultToNSUserDefaults(key))
        return false;
    myReadPreferenceFamilyMember(tPreferenceFamily::kSonyKodakSettings, type);
    return true;
}

void myWriteShinkoPrinterPref(short type, bool synchronize)
{
    myWritePreferenceFamilyMember(tPreferenceFamily::kShinkoSettings, type, synchronize);
}

void myReadShinkoPrinterPref(short type) { myReadPreferenceFamilyMember(tPreferenceFamily::kShinkoSettings, type); }

void myWriteDNPPrinterPref(short type, bool synchronize)
{
    myWritePreferenceFamilyMember(tPreferenceFamily::kDNPSettings, type, synchronize);
}

void myReadDNPPrinterPref(short type) { myReadPreferenceFamilyMember(tPreferenceFamily::kDNPSettings, type); }

void myWriteMitsubishiPrinterPref(short type, bool synchronize)
{
    myWritePreferenceFamilyMember(tPreferenceFamily::kMitsubishiSettings, type, synchronize);
}

void myReadMitsubishiPrinterPref(short type)
{
    myReadPreferenceFamilyMember(tPreferenceFamily::kMitsubishiSettings, type);
}

void myWriteFujiPrinterPref(short type, bool synchronize)
{
    myWritePreferenceFamilyMember(tPreferenceFamily::kFujiSettings, type, synchronize);
}

void myReadFujiPrinterPref(short type) { myReadPreferenceFamilyMember(tPreferenceFamily::kFujiSettings, type); }
