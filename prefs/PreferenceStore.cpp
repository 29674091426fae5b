/*
 * Moves the preference groups between their records in memory and the user defaults. A save writes
 * the groups in a fixed order and then synchronizes once; a read first sets factory values, then
 * takes in each stored block separately, so that one refused block does not stop the rest. The
 * groups' owners supply the records and the read, validate and fix-up functions through a
 * registry, which must be filled before groups are looked up. The same decoding serves to test a
 * value without keeping it, by putting the record's bytes back afterwards.
 */
#include "prefs/PreferenceStore.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceBlocks.h"
#include "prefs/PreferenceFamilies.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferencePanel.h"

#include "base/MacException_AC.h"
#include "foundation/CocoaContext.h"
#include "foundation/Messages.h"
#include "system/Log.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// ---- Saving ----

void WriteGroups(std::initializer_list<const char*> keys)
{
    // Keys without a registered group are passed over, so their stored values stay untouched. The
    // false leaves the disk write to the one synchronize at the end of myNewWritePrefs.
    for (const char* key : keys) {
        const QString k = QString::fromLatin1(key);
        if (FindPreferenceGroup(k))
            myWritePreferenceGroup(k, false);
    }
}

void WriteFamily(tPreferenceFamily family)
{
    for (short number : GetPreferenceFamilyKeys(family).numbers)
        myWritePreferenceFamilyMember(family, number, false);
}

// ---- Reading ----

// Runs one read; when the stored block is refused, logs it and puts the
// record back as it was before (its factory values at this point).
template <typename Read>
void ReadOnItsOwn(const QString& key, void* record, std::size_t recordSize, Read&& read)
{
    // The copy is taken byte by byte and put back with memcpy, so a record has to be plain data of
    // exactly recordSize bytes; a record that owns strings or pointers to freed memory would not
    // survive this.
    std::vector<unsigned char> saved;
    if (record)
        saved.assign(static_cast<unsigned char*>(record), static_cast<unsigned char*>(record) + recordSize);
    try {
        read();
    } catch (const CMacException_AC& e) {
        // A decoder may have cleared or half filled the record before it raised. For example, a
        // block that ends early under kError raises -50, which is logged here, and the bytes saved
        // above replace the partial result. Exceptions of other types pass through.
        NSLog("myNewReadPrefs: the stored value of [%s] was refused (error %d); the group keeps its factory values",
              qUtf8Printable(key), int(e.GetError()));
        if (record)
            std::memcpy(record, saved.data(), saved.size());
    }
}

// Reads one group with its reset before and its validation after the read.
void ReadGroup(const char* key)
{
    const QString k = QString::fromLatin1(key);
    const tPreferenceGroup* group = FindPreferenceGroup(k);
    if (!group)
        return;
    // The reset has to come before ReadOnItsOwn takes its copy: after a refused block the record
    // then returns to its state after the reset, not before it.
    if (group->resetBeforeReading)
        group->resetBeforeReading();
    ReadOnItsOwn(k, group->record ? group->record() : nullptr, group->recordSize, [&k] { myReadPreferenceGroup(k); });
    // Validation also runs after a refused block, so it must accept the values that were put back.
    if (group->validate)
        group->validate();
}

void ReadGroups(std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        ReadGroup(key);
}

// Fix-ups are kept apart from validation because myNewReadPrefs runs them at chosen points, once
// other groups have been read.
void FixUpGroup(const char* key)
{
    if (const tPreferenceGroup* group = FindPreferenceGroup(QString::fromLatin1(key)))
        if (group->fixUp)
            group->fixUp();
}

void ReadFamily(tPreferenceFamily family)
{
    const tPreferenceFamilyGroup* owner = FindPreferenceFamily(family);
    if (!owner)
        return;
    for (short number : GetPreferenceFamilyKeys(family).numbers) {
        void* record = owner->record(number);
        // A number for which the owner has no record is skipped together with its validation; the
        // walk goes on with the next one.
        if (!record)
            continue;
        ReadOnItsOwn(GetPreferenceFamilyKey(family, number), record, owner->recordSize,
                     [family, number] { myReadPreferenceFamilyMember(family, number); });
        if (owner->validate)
            owner->validate(number);
    }
    // Runs once after the last number, when the members can be checked against one another.
    if (owner->validateFamily)
        owner->validateFamily();
}

void ReadCanvasTables()
{
    const tCanvasTables* tables = FindCanvasTables();
    if (!tables)
        return;
    // The whole table of a printer type is saved and restored as one unit: if the read raises at
    // canvas 12, canvases 1 to 11 also return to their former values. Other printer types are
    // unaffected.
    for (short type : GetPreferenceFamilyKeys(tPreferenceFamily::kOutputCanvases).numbers)
        if (void* table = tables->table(type))
            ReadOnItsOwn(GetPreferenceFamilyKey(tPreferenceFamily::kOutputCanvases, type), table, tables->tableSize,
                         [type] { myReadOutputCanvasesForPrinter(type); });
}

// Whether `decode` gets through without its group refusing the bytes; the
// record it decodes into is put back as it was either way.
template <typename Decode>
bool DecodesInto(void* record, std::size_t recordSize, Decode&& decode)
{
    // The group's live record serves as the decoding target, since the owner's read function
    // writes there. It is put back even after a success; otherwise merely testing a value would
    // change the settings in effect.
    std::vector<unsigned char> saved;
    if (record)
        saved.assign(static_cast<unsigned char*>(record), static_cast<unsigned char*>(record) + recordSize);
    bool readable = true;
    try {
        decode();
    } catch (const CMacException_AC&) {
        readable = false;
    }
    if (record)
        std::memcpy(record, saved.data(), saved.size());
    return readable;
}

bool IsReadableFamilyValue(tPreferenceFamily family, short number, const PlistValue& value)
{
    const tPreferenceFamilyKeys& keys = GetPreferenceFamilyKeys(family);
    if (family == tPreferenceFamily::kOutputCanvases) {
        const tCanvasTables* tables = FindCanvasTables();
        void* table = tables ? tables->table(number) : nullptr;
        // With no table or no read function there is nothing to test the value against, so it
        // counts as readable.
        if (!table || !tables->readCanvas)
            return true;
        if (!value.isArray())
            return false;
        // Entries beyond the fortieth are not looked at: of 45 entries the first 40 are tested. An
        // empty array passes.
        const std::size_t count = std::min<std::size_t>(value.count(), kCanvasesPerPrinter);
        for (std::size_t i = 0; i < count; ++i) {
            if (!value.at(i).isData())
                return false;
            const QByteArray block = value.at(i).toData();
            // Canvases are numbered from 1 while the array counts from 0, so entry 0 is read as
            // canvas 1.
            const short canvas = static_cast<short>(i + 1);
            // The table is put back after every canvas, so each block is decoded against the same
            // starting values. The first refusal settles the answer for the whole array.
            if (!DecodesInto(table, tables->tableSize, [&] {
                    // No record is handed over for a single canvas, hence the null pointer and
                    // size 0; readCanvas finds its place from the printer type and the canvas
                    // number.
                    ReadPreferenceBlock(block, keys.shortBlock, nullptr, 0,
                                        [tables, number, canvas](CStream_AC* s) { tables->readCanvas(s, number, canvas); });
                }))
                return false;
        }
        return true;
    }
    const tPreferenceFamilyGroup* owner = FindPreferenceFamily(family);
    void* record = owner ? owner->record(number) : nullptr;
    if (!record || !owner->readFrom)
        return true;
    if (!value.isData())
        return false;
    const QByteArray block = value.toData();
    return DecodesInto(record, owner->recordSize, [&] {
        ReadPreferenceBlock(block, keys.shortBlock, record, owner->recordSize,
                            [owner, number](CStream_AC* s) { owner->readFrom(s, number); });
    });
}

} // namespace

bool IsReadablePreferenceValue(const QString& key, const PlistValue& value)
{
    // The lookup below works on the registry. If the owners had not registered yet, a known
    // group's key would be found nowhere and even damaged bytes would be called readable.
    RegisterAllPreferenceGroups();
    if (const tPreferenceGroup* group = FindPreferenceGroup(key)) {
        const tPreferenceKey* row = FindPreferenceGroupKey(key);
        if (!row || !group->readFrom)
            return true;
        if (!value.isData())
            return false;
        const QByteArray block = value.toData();
        void* record = group->record ? group->record() : nullptr;
        return DecodesInto(record, group->recordSize, [&] {
            ReadPreferenceBlock(block, row->shortBlock, record, group->recordSize,
                                [group](CStream_AC* s) { group->readFrom(s); });
        });
    }
    // The key is compared with each family's generated keys, so "mediaPrefs 9" leads to
    // kMediaPrefs and number 9. The loop relies on the enumerators running from 0 without gaps; a
    // new family also needs kPreferenceFamilyCount raised, or its keys are not tested.
    for (int f = 0; f < kPreferenceFamilyCount; ++f) {
        const auto family = static_cast<tPreferenceFamily>(f);
        for (short number : GetPreferenceFamilyKeys(family).numbers)
            if (GetPreferenceFamilyKey(family, number) == key)
                return IsReadableFamilyValue(family, number, value);
    }
    // A key that belongs to no group or family, such as "packageIDInfo", has its own owner and
    // format and is let through untested.
    return true;
}

void ReadPreferences()
{
    myNewReadPrefs();
}

bool SavePreferences(std::string* error)
{
    return myNewWritePrefs(error);
}

std::string FailedPreferenceSaveText(const std::string& error)
{
    return "The preferences could not be saved (" + error
        + "). The changes stay in effect and are saved again when the program quits.";
}

bool SavePreferencesOrTell()
{
    std::string error;
    if (SavePreferences(&error))
        return true;
    const std::string text = FailedPreferenceSaveText(error);
    // The text goes in as an argument, not as the format, because the error inside it may contain
    // percent signs.
    NSLog("%s", text.c_str());
    DisplayNormalMessage(text.c_str());
    return false;
}

// Puts the records into the user defaults in memory and lets one synchronize decide the answer. On
// success `error` is left as it was; it may be null when the caller does not want the reason.
bool myNewWritePrefs(std::string* error)
{
    RegisterAllPreferenceGroups();
    myWriteOutputCanvases(false);
    myWriteMediaPrefs(false);
    myWriteMitsu8000MediaPrefs(false);
    myWritePrintToFilePrefs(false);
    WriteGroups({ kResizePrefKey, kColorSyncPrefKey, kInputPrefKey, kStartSittingPrefKey, kPrintServerPrefKey,
                  kChromaKeyModePrefKey, kGeneralPrintingPrefKey, kBarcodeAppPrefKey, kCDWritePrefKey,
                  kFloppyWritePrefKey, kGeneralDefaultsPrefKey, kUsePrinterDefaultsPrefKey, kPrintCountPrefKey,
                  kPreviewWindowPrefKey, kSepiaTonePrefKey, kOldTimeColorPrefKey, kDatabasePrefKey, kChooserPrefKey,
                  kExternalVideoPrefKey, kSlideShowPrefKey, kOutputFilePrefKey, kPreviewImagePrefKey,
                  kPromptForImagePrefKey, kSelectGraphicPrefKey, kLogFilePrefKey, kCustomerOrderPrefKey,
                  kPrintToFilePrefKey, kSittingDirectoryPrefKey });
    WriteFamily(tPreferenceFamily::kSonyKodakSettings);
    WriteFamily(tPreferenceFamily::kShinkoSettings);
    WriteFamily(tPreferenceFamily::kDNPSettings);
    WriteGroups({ kNoritsuPrinterPrefKey, kOlmecOP800PrinterPrefKey });
    WriteFamily(tPreferenceFamily::kMitsubishiSettings);
    WriteFamily(tPreferenceFamily::kFujiSettings);
    myWriteBackupFolderPref(false);
    WriteGroups({ kFlashCardPrefKey, kAdvanced2PrefKey, kVideoPrefKey, kKestrovanePrefKey });
    // The locks are stored with the groups, so the synchronize below carries them to disk too.
    WriteSettingsLocks(false);
    // The camera groups and the image colour defaults are written by their
    // owners when they change.

    CocoaContext context;
    QString why;
    if (UserDefaults::standardUserDefaults().synchronize(&why))
        return true;
    if (error)
        *error = why.toStdString();
    return false;
}

void myNewReadPrefs()
{
    // Must come first. A missing block, or one that ends early under kKept, leaves fields as they
    // are, so without this a second read would mix in values from before. It also makes factory
    // values the state that ReadOnItsOwn returns to.
    setAllMyDefaults();
    ReadCanvasTables();
    ReadFamily(tPreferenceFamily::kMediaPrefs);
    ReadFamily(tPreferenceFamily::kMitsu8000Media);
    ReadFamily(tPreferenceFamily::kPrintToFileSets);
    ReadGroups({ kResizePrefKey, kColorSyncPrefKey, kNikonCameraPrefKey, kCanonCameraPrefKey, kInputPrefKey,
                 kStartSittingPrefKey, kPrintServerPrefKey, kChromaKeyModePrefKey, kGeneralPrintingPrefKey });
    // Runs as soon as its group is read, so it can rely on the canvas tables, the media settings
    // and the print-to-file sets, but not on the groups read further down.
    FixUpGroup(kGeneralPrintingPrefKey);
    ReadGroups({ kBarcodeAppPrefKey, kCDWritePrefKey, kFloppyWritePrefKey, kGeneralDefaultsPrefKey,
                 kUsePrinterDefaultsPrefKey, kPrintCountPrefKey, kPreviewWindowPrefKey, kSepiaTonePrefKey,
                 kOldTimeColorPrefKey, kDatabasePrefKey, kChooserPrefKey, kExternalVideoPrefKey, kSlideShowPrefKey,
                 kOutputFilePrefKey, kPreviewImagePrefKey, kPromptForImagePrefKey, kSelectGraphicPrefKey,
                 kLogFilePrefKey, kCustomerOrderPrefKey, kPrintToFilePrefKey, kSittingDirectoryPrefKey });
    ReadFamily(tPreferenceFamily::kSonyKodakSettings);
    ReadFamily(tPreferenceFamily::kShinkoSettings);
    ReadFamily(tPreferenceFamily::kDNPSettings);
    ReadGroups({ kNoritsuPrinterPrefKey, kOlmecOP800PrinterPrefKey });
    ReadFamily(tPreferenceFamily::kMitsubishiSettings);
    ReadFamily(tPreferenceFamily::kFujiSettings);
    ReadFamily(tPreferenceFamily::kBackupFolders);
    // The image colour defaults are read here, and the two camera groups above, although
    // myNewWritePrefs does not write them.
    ReadGroups({ kFlashCardPrefKey, kAdvanced2PrefKey, kVideoPrefKey, kCocoaColorDefaultsKey, kKestrovanePrefKey });
    // The barcode group was read much earlier; its fix-up waits until the other groups and the
    // families are in memory.
    FixUpGroup(kBarcodeAppPrefKey);
    // Comes last, so the password option stored with the locks is the one that remains, whatever
    // the steps before put there.
    ReadSettingsLocks();
}

bool CopyPrinterCanvasesFromDefaultPrefFile(short printerType)
{
    const tCanvasTables* tables = FindCanvasTables();
    const QString canvasKey = GetPreferenceFamilyKey(tPreferenceFamily::kOutputCanvases, printerType);
    // Tested before anything is copied, so a printer type without a key or a table leaves the user
    // defaults unchanged.
    if (canvasKey.isNull() || !tables || !tables->table(printerType))
        return false;
    // The canvases are required and a failed copy ends the call here; the media copies below may
    // fail without changing the answer.
    if (!CopyOneObjectFromFactoryDefaultToNSUserDefaults(canvasKey))
        return false;
    // The list holds the media record of every type that has factory media
    // settings; one it lacks has none to restore.
    for (tPreferenceFamily family : { tPreferenceFamily::kMediaPrefs, tPreferenceFamily::kMitsu8000Media }) {
        const QString mediaKey = GetPreferenceFamilyKey(family, printerType);
        if (!mediaKey.isNull())
            CopyOneObjectFromFactoryDefaultToNSUserDefaults(mediaKey);
    }
    // Copying changed just the stored values; these reads bring them into the records. They are
    // called without ReadOnItsOwn, so a refused block raises its exception to the caller.
    myReadOutputCanvasesForPrinter(printerType);
    myReadMediaPrefsForPrinter(printerType);
    myReadMediaPrefsForMitsu8000Printer(printerType);
    return true;
}
