/*
 * Moves the preference records between memory and the resources of the current resource file,
 * where each record is one big-endian resource of the legacy type. A table gives each plain record
 * its resource ID and the registered group or family member that owns the memory; the version,
 * general settings, lock, alias and canvas records have code of their own. Saving walks that table
 * and flushes the file at the end; loading first checks the version, then follows a separate read
 * order. Canvases pass through the conversion their owner registered and are skipped without it.
 * Importers open another file, make it current, read through the same helpers and put the former
 * file back.
 */
#include "prefs/LegacyPreferences.h"

#include "prefs/BackupWindowPrefs.h"
#include "prefs/ByteSwap.h"
#include "prefs/FactoryDefaults.h"
#include "prefs/LegacyPreferenceDocument.h"
#include "prefs/PreferenceFamilies.h"
#include "prefs/PreferenceGroups.h"
#include "foundation/ResourceHelpers.h"
#include "prefs/SettingsPassword.h"
#include "prefs/CurrentPrinter.h"
#include "prefs/DatabaseAliases.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreferencePanel.h"
#include "prefs/SonyLamination.h"

#include "foundation/EventPolling.h"
#include "foundation/FileIdentity.h"
#include "foundation/Messages.h"
#include "foundation/ProgressIndicator.h"

#include "base/ByteReader.h"
#include "base/MacException_AC.h"
#include "base/MacMemory.h"
#include "files/Resources.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Window.h"
#include "system/Bundle.h"
#include "system/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr short kVersionResID = 999;
constexpr short kPasswordResID = 5026;
constexpr short kGeneralSettingsResID = 5020;
// The header's own ID; package n is stored at this ID plus n, so with the limit below the packages
// take 7001 to 7100.
constexpr short kPackageHeaderResID = 7000;
constexpr short kMaxLegacyPackages = 100;
constexpr short kImportProgressWindowID = 9007;
constexpr short kPrinterNamesList = 4002;
constexpr SInt16 kLegacyGenericCanvasDPI = 300;

// Where a record of the legacy file lives in memory: a registered group by
// its record's type name, or one member of a numbered family.
struct tLegacyRecord {
    // The resource ID. It is also the key by which kReadOrder and the special cases in WritePrefs
    // refer to the record, so it must be unique in kRecords.
    short id;
    const char* resourceName;
    const char* group;                 // nullptr for a family member
    tPreferenceFamily family;
    short number;
    // When set, the factory defaults are put in place before the read, so a record missing from
    // the file ends up as defaults. When clear, ReadRecord does not reset the memory first.
    bool resetBeforeReading;
};

// Fills the family field of group records. It is a real family value, so the field means something
// only when `group` is nullptr; Access tests `group` first for that reason.
constexpr tPreferenceFamily kNoFamily = tPreferenceFamily::kMediaPrefs;

// Builds a table row for a registered group, which is looked up by its type name; family and
// number are fillers.
constexpr tLegacyRecord Group(short id, const char* name, const char* group, bool reset = true)
{
    return {id, name, group, kNoFamily, 0, reset};
}
// Builds a table row for one member of a numbered family. The null group is what marks the row as
// a family member.
constexpr tLegacyRecord Member(short id, const char* name, tPreferenceFamily family, short number, bool reset = true)
{
    return {id, name, nullptr, family, number, reset};
}

// The records in the order in which WritePrefs writes them (the version
// record, the general settings (after 5024), the alias handles, the
// canvases and the password record are handled on their own).
constexpr tLegacyRecord kRecords[] = {
    Group(5000, "Resize Prefs", "tResizePrefStruct"),
    Group(5047, "StartSitting Prefs", "tStartSittingPrefStruct"),
    Group(5012, "Input Prefs", "tInputPrefs"),
    Group(5002, "Sitting Dir Prefs", "tSittingDirectoryStruct"),
    Group(5003, "Printing Prefs", "tPrintingPrefs"),
    Group(5004, "Output Prefs", "tOutputPrefStruct"),
    Group(5005, "ColorSync Prefs", "tColorSyncPrefs"),
    Group(5006, "KodakPrinter Pr.", "KodakSettings", false),
    Group(5007, "Chooser Prefs", "tChooserPreferences"),
    Group(5008, "General Prefs", "tGeneralPrefs"),
    Group(5014, "Printserver Prefs", "tPrintServerPrefs"),
    Member(5022, "Pictrography3000 Prefs", tPreferenceFamily::kFujiSettings, 12, false),
    Member(5023, "Pictrography4000 Prefs", tPreferenceFamily::kFujiSettings, 13, false),
    Member(5034, "Pictrography3500 Prefs", tPreferenceFamily::kFujiSettings, 20, false),
    Member(5033, "FujiNC600 Prefs", tPreferenceFamily::kFujiSettings, 19, false),
    Group(5024, "PreviewWindow Prefs", "tPreviewPrefStruct"),
    Group(5025, "External Video Monitor Prefs", "tExternalVideoPrefStruct"),
    Group(5029, "Internet Upload Prefs", "tInternetUploadPrefs"),
    Group(5031, "Print to File Prefs", "tPrintToFilePrefs"),
    Group(5036, "Slide show Prefs", "tSlideShowPrefStruct"),
    Group(5037, "Find Prefs", "tFindStruct"),
    Group(5041, "Select Image Prefs", "tSelectImagePrefStruct"),
    Group(5042, "Preview Image Prefs", "tPreviewImagePrefStruct"),
    Group(5043, "Overlay Folder Prefs", "tSelectOverlayfolderPrefStruct"),
    Group(5044, "New One-Up Prefs", "tNewOneUpPrefStruct"),
    Group(5052, "Database Prefs", "tDatabasePrefs"),
    Group(5049, "CD Write Prefs", "tCDWritePrefs"),
    Group(5066, "Floppy Write Prefs", "tFloppyWritePrefs"),
    Group(5048, "Print Count Prefs", "tPrintCountPrefs"),
    Group(5050, "Customer Order Prefs", "tCustomerOrderPref"),
    Group(5051, "Sepiatone Prefs", "tSepiatonePrefs"),
    Member(5053, "UPDR100 Prefs", tPreferenceFamily::kMediaPrefs, 21),
    Member(5068, "UPDR150 Prefs", tPreferenceFamily::kMediaPrefs, 9),
    Member(5069, "Mitsubishi 9000 Prefs", tPreferenceFamily::kMediaPrefs, 11),
    Member(5077, "Mitsubishi 9550 Prefs", tPreferenceFamily::kMediaPrefs, 31),
    Member(5076, "Mitsubishi 3020 Prefs", tPreferenceFamily::kMediaPrefs, 32),
    Member(5091, "Mitsubishi 3020DAU Prefs", tPreferenceFamily::kMediaPrefs, 36),
    Member(5079, "Noritsu Media Prefs", tPreferenceFamily::kMediaPrefs, 30),
    Member(5070, "CHC-S1245 Prefs", tPreferenceFamily::kMediaPrefs, 15),
    Member(5099, "CHC-S2145 Prefs", tPreferenceFamily::kMediaPrefs, 40),
    Member(5071, "CHC-S9045 Prefs", tPreferenceFamily::kMediaPrefs, 16),
    Member(5054, "Mitsubishi Media Prefs", tPreferenceFamily::kMitsu8000Media, 23),
    // The Mitsubishi settings family is numbered by printer type: the 8000
    // series (model 5), the 9000 (4), the 3020 (3) and the 9550 (1).
    Member(5055, "Mitsubishi Printer Prefs", tPreferenceFamily::kMitsubishiSettings, 23),
    Member(5072, "Mitsubishi Printer Prefs", tPreferenceFamily::kMitsubishiSettings, 11),
    Member(5078, "Mitsubishi 3020 Prefs", tPreferenceFamily::kMitsubishiSettings, 32),
    Member(5084, "Mitsubishi 9550 Prefs", tPreferenceFamily::kMitsubishiSettings, 31),
    Member(5073, "Shinko S1245 Printer Prefs", tPreferenceFamily::kShinkoSettings, 15),
    Member(5074, "Shinko S9045 Printer Prefs", tPreferenceFamily::kShinkoSettings, 16),
    Group(5089, "Noritsu Printer Prefs", "tNoritsuPrinterSettings"),
    Member(5056, "Kodak 6800 Media Prefs", tPreferenceFamily::kMediaPrefs, 24),
    Member(5061, "Kodak 8500 Media Prefs", tPreferenceFamily::kMediaPrefs, 29),
    Member(5086, "Kodak 9810 Media Prefs", tPreferenceFamily::kMediaPrefs, 33),
    Member(5057, "Print To File Set 1 Prefs", tPreferenceFamily::kPrintToFileSets, 1),
    Member(5058, "Print To File Set 2 Prefs", tPreferenceFamily::kPrintToFileSets, 2),
    Member(5059, "Print To File Set 3 Prefs", tPreferenceFamily::kPrintToFileSets, 3),
    Member(5060, "Print To File Set 4 Prefs", tPreferenceFamily::kPrintToFileSets, 4),
    Group(5046, "Kodak 760 Prefs", "tKodak760Settings"),
    Group(5085, "Log File Prefs", "tLogFilePrefs"),
    Group(5087, "CD Burn Prefs", "tCDBurnPrefs"),
    Group(5201, "combine sitting/input Prefs", "tCombineSittingPrefs"),
};

// The order in which ReadPrefs reads them.
constexpr short kReadOrder[] = {
    5012, 5047, 5000, 5002, 5004, 5003, 5006, 5007, 5005, 5008, 5014, 5024, 5022, 5023, 5034, 5033,
    5049, 5066, 5048, 5050, 5051, 5053, 5068, 5069, 5076, 5091, 5077, 5079, 5071, 5070, 5099, 5054,
    5055, 5072, 5078, 5084, 5073, 5074, 5089, 5056, 5061, 5086, 5057, 5058, 5059, 5060, 5020,
    5025, 5030, 5029, 5031, 5036, 5037, 5041, 5042, 5043, 5044, 5046, 5100, 5052, 5085, 5087, 5201,
};

// Returns nullptr for IDs that have no row here, such as 5030 and 5100; ReadPrefs takes that as
// the sign of an alias handle.
const tLegacyRecord* FindRecord(short id)
{
    for (const tLegacyRecord& record : kRecords)
        if (record.id == id)
            return &record;
    return nullptr;
}

// The memory of one record and its functions, when its owner registered it.
struct tRecordAccess {
    // The owner's live record, not a copy: whatever is read into it takes effect at once, and a
    // writer must copy it before swapping bytes.
    void* memory { nullptr };
    std::size_t size { 0 };
    const tPreferenceGroup* group { nullptr };
    const tPreferenceFamilyGroup* family { nullptr };
    void (*swapFromHost)(void*, bool) { nullptr };
    void (*swapToHost)(void*, bool) { nullptr };
};

// Resolves a table row to the owner's memory and functions. False means that nobody registered the
// owner or that it has no memory for the record; readers and writers then skip the record without
// an error.
bool Access(const tLegacyRecord& record, tRecordAccess& access)
{
    // Registration has to come before the lookups below, which find only registered owners.
    RegisterAllPreferenceGroups();
    if (record.group) {
        const tPreferenceGroup* group = FindPreferenceGroupNamed(record.group);
        if (!group || !group->record)
            return false;
        access.group = group;
        access.memory = group->record();
        access.size = group->recordSize;
        access.swapFromHost = group->swapFromHost;
        access.swapToHost = group->swapToHost;
    } else {
        const tPreferenceFamilyGroup* family = FindPreferenceFamily(record.family);
        if (!family || !family->record)
            return false;
        access.family = family;
        access.memory = family->record(record.number);
        access.size = family->recordSize;
        access.swapFromHost = family->swapFromHost;
        access.swapToHost = family->swapToHost;
    }
    // A family can return no memory for a number it does not know, so the pointer is tested here
    // once for the callers.
    return access.memory != nullptr && access.size > 0;
}

// Saves one record in file byte order. The swap is done on a copy, because swapping the live
// record would leave the running program with reversed numbers.
void WriteRecord(const tLegacyRecord& record)
{
    tRecordAccess access;
    if (!Access(record, access))
        return;
    // The preview-window group is validated before it is written.
    if (record.id == 5024 && access.group && access.group->validate)
        access.group->validate();
    std::vector<unsigned char> copy(static_cast<const unsigned char*>(access.memory),
                                    static_cast<const unsigned char*>(access.memory) + access.size);
    if (access.swapFromHost)
        access.swapFromHost(copy.data(), true);
    SaveStruct(copy.data(), record.id, CStr255_AC(record.resourceName), long(copy.size()), kLegacyPrefResourceType);
}

// Loads one record in place in a fixed order: defaults, file data, byte swap, validation.
// Validation also runs when the resource is missing, so the defaults pass through it too.
void ReadRecord(const tLegacyRecord& record)
{
    tRecordAccess access;
    if (!Access(record, access))
        return;
    // The group and family cases exclude each other, as Access fills only one of the two pointers;
    // the other test simply fails.
    if (record.resetBeforeReading && access.group && access.group->setToFactoryDefaults)
        access.group->setToFactoryDefaults();
    if (record.resetBeforeReading && access.family && access.family->setToFactoryDefaults)
        access.family->setToFactoryDefaults(record.number);
    // The swap depends on a successful read: after a failed one the memory still holds host-order
    // values, which a swap would garble.
    if (ReadStruct2(access.memory, long(access.size), kLegacyPrefResourceType, record.id) == 0 && access.swapToHost)
        access.swapToHost(access.memory, true);
    // A group with a check made for legacy data gets that one instead of its general check, not
    // both.
    if (access.group && access.group->validateLegacyImport)
        access.group->validateLegacyImport();
    else if (access.group && access.group->validate)
        access.group->validate();
    // The same choice for a family member, with the member's number passed on.
    if (access.family && access.family->validateLegacyImport)
        access.family->validateLegacyImport(record.number);
    else if (access.family && access.family->validate)
        access.family->validate(record.number);
}

// The alias handles of the student database's files, carried as they are.
struct tLegacyHandle {
    short id;
    const char* resourceName;
    // The address of the global handle variable, not the handle itself, so that a read can store a
    // new handle there.
    Handle* handle;
};

const tLegacyHandle kHandles[] = {
    {5030, "Database Alias Handle", &gFileAliasHandle},
    {5100, "Database Impost File Alias", &gDatabaseAliasHandle},
};

// A missing handle only removes the old resource.
void WriteHandles()
{
    for (const tLegacyHandle& record : kHandles)
        SaveHandle(*record.handle, record.id, CStr255_AC(record.resourceName), kLegacyPrefResourceType);
}

// Reads the one alias handle with this ID. An ID that is not in kHandles does nothing, so a
// mistyped entry in kReadOrder passes without notice.
void ReadHandleRecord(short id)
{
    // The old handle is passed in and the global is set to whatever ReadHandle returns; other
    // copies of the old handle must not be relied on afterwards.
    for (const tLegacyHandle& record : kHandles)
        if (record.id == id)
            *record.handle = ReadHandle(*record.handle, kLegacyPrefResourceType, id);
}

// Gathers settings that live in separate globals into the one record the file keeps.
// TakeGeneralSettings is its counterpart, and a field added here has to be added there and in both
// swap functions.
tGeneralSettings MakeGeneralSettings()
{
    tGeneralSettings record;
    record.printerType = getMyPrinterType();
    record.canvasNumber = getCurrentCanvasNumber();
    record.laminationType = gSonyLaminationType;
    std::memcpy(record.usePrinter, gUsePrinter, sizeof gUsePrinter);
    // The backup window's check boxes; the last two switches are written 0.
    const tBackupWindowPrefs* backup = getBackupWindowPrefs();
    // Only the exact value 1 counts as switched on; a 2 in the window's settings would be written
    // as 0.
    for (int i = 0; i < 4; ++i)
        record.backupSwitches[i] = backup->switches[i] == 1 ? 1 : 0;
    return record;
}

void TakeGeneralSettings(const tGeneralSettings& settings)
{
    // While the preview window is open its printer and canvas stay.
    if (!FindWindowWithIdentifier(MakeOSType("prev"))) {
        setMyPrinterType(settings.printerType);
        setCurrentCanvasNumber(settings.canvasNumber);
    }
    // The lamination type and the printer switches are taken even while the preview window is
    // open; only the printer and the canvas are held back.
    gSonyLaminationType = settings.laminationType;
    std::memcpy(gUsePrinter, settings.usePrinter, sizeof gUsePrinter);
    tBackupWindowPrefs* backup = getBackupWindowPrefs();
    for (int i = 0; i < 4; ++i)
        backup->switches[i] = static_cast<UInt8>(settings.backupSwitches[i]);
    // The switches were narrowed to one byte above, so a stored 257 arrives as 1; the validation
    // sees the narrowed values and must therefore come last.
    validateBackupWindowPrefs(backup);
}

// Works on a record built for the purpose, so it can be swapped in place without touching the live
// settings.
void WriteGeneralSettingsRecord()
{
    tGeneralSettings record = MakeGeneralSettings();
    swapFromHost_MyGeneralSettings(&record, true);
    SaveStruct(&record, kGeneralSettingsResID, CStr255_AC("General Settings"), long(sizeof record),
               kLegacyPrefResourceType);
}

// Reads into a local record first, so a file without general settings leaves the current ones as
// they are.
void ReadGeneralSettingsRecord()
{
    tGeneralSettings record;
    if (ReadStruct2(&record, long(sizeof record), kLegacyPrefResourceType, kGeneralSettingsResID) != 0)
        return;
    // The swap must come before TakeGeneralSettings, which hands the numbers straight to the
    // printer and canvas setters.
    swap_MyGeneralSettings(&record, true);
    TakeGeneralSettings(record);
}

// The groups' lock flags, one byte per group constant (1 = locked), beside
// the password record. Earlier versions kept the locks only in the password
// record, by row of string list 4000, so a row added above a group moved its
// lock; a file without this record is read the old way once, with today's
// rows, and is written with both.
constexpr short kPreferenceLocksResID = 5027;

// Writes the locks twice: by row inside the password record, and by group constant in a record of
// their own. ReadPasswordRecord prefers the second form, which does not depend on the order of the
// rows.
void WritePasswordRecord()
{
    tPasswordStruct record = gPasswordStructRef();
    // The clear text of the password is never kept: the record goes out with
    // the empty password that LGetPassword gives.
    LGetPassword(record.password);
    // A row that shows no group gives no positive constant and is written as 0.
    for (short row = 0; row < short(sizeof record.lockedItems); ++row) {
        const short constant = GetPreferenceConstantOfRow(row);
        record.lockedItems[row] = constant > 0 && IsPreferenceGroupLocked(constant) ? 1 : 0;
    }
    SaveStruct(&record, kPasswordResID, CStr255_AC("Password Prefs"), long(sizeof record), kLegacyPrefResourceType);
    // One byte for each constant from 0 upwards, so no byte swap is needed. The position is the
    // constant, which means that renumbering the constants would move the locks of files already
    // written.
    UInt8 locks[kPreferenceConstantCount] = {};
    for (short constant = 0; constant < kPreferenceConstantCount; ++constant)
        locks[constant] = IsPreferenceGroupLocked(constant) ? 1 : 0;
    SaveStruct(locks, kPreferenceLocksResID, CStr255_AC("Preference Locks"), long(sizeof locks),
               kLegacyPrefResourceType);
}

// The locks of an older file: row by row of today's string list 4000 (rows
// 1-29), each row's flag for the group it shows; a group shown on none of
// those rows keeps its lock.
void TakeRowLocks(const UInt8 (&rows)[30])
{
    // Two arrays are needed because "shown but unlocked" and "not shown" differ: the first clears
    // a group's lock, the second leaves it alone.
    bool locked[kPreferenceConstantCount] = {};
    bool shown[kPreferenceConstantCount] = {};
    for (short row = 1; row < 30; ++row) {
        const short constant = GetPreferenceConstantOfRow(row);
        if (constant <= 0 || constant >= kPreferenceConstantCount) // no group on that row
            continue;
        shown[constant] = true;
        // A group may be shown on more than one row, and one set flag is enough. If rows 4 and 9
        // show the same group with flags 0 and 1, the group ends up locked.
        locked[constant] = locked[constant] || rows[row] != 0;
    }
    // Applied only after the rows have been gathered, so a later row with flag 0 cannot undo an
    // earlier lock.
    for (short constant = 0; constant < kPreferenceConstantCount; ++constant)
        if (shown[constant])
            SetPreferenceGroupLocked(constant, locked[constant]);
}

// Takes the locks from the record by constant when there is one, else from the rows of the
// password record. With neither, the locks stay, yet the current ones are still passed to
// WriteSettingsLocks at the end.
void ReadPasswordRecord()
{
    tPasswordStruct record = gPasswordStructRef();
    const bool hasPasswordRecord =
        ReadStruct2(&record, long(sizeof record), kLegacyPrefResourceType, kPasswordResID) == 0;
    UInt8 locks[kPreferenceConstantCount] = {};
    // Tried first because it names the groups directly; the row flags of the password record are
    // then ignored even when that record is present.
    if (ReadStruct2(locks, long(sizeof locks), kLegacyPrefResourceType, kPreferenceLocksResID) == 0) {
        for (short constant = 0; constant < kPreferenceConstantCount; ++constant)
            SetPreferenceGroupLocked(constant, locks[constant] != 0);
    } else if (hasPasswordRecord) {
        TakeRowLocks(record.lockedItems);
    }
    if (hasPasswordRecord) {
        // Only the switch and the password are carried over. The rest of the record read from the
        // file, its row flags among them, does not reach the global record.
        tPasswordStruct& current = gPasswordStructRef();
        current.enablePassword = record.enablePassword;
        // A record whose first password byte is 0, as in a file written without the password,
        // leaves the current password in place.
        if (record.password[0] != 0)
            LSetPassword(record.password);
    }
    // The converted locks are the station's from now on.
    WriteSettingsLocks(false);
}

// The canvas owner's conversion of the legacy canvas record, or nullptr
// (logged once) when nobody registered one.
const tLegacyCanvasConversion* CanvasConversion()
{
    // A result other than nullptr also tells the callers that FindCanvasTables had tables to give;
    // they use those without another test. An incomplete conversion counts as none, because the
    // callers call its functions unchecked.
    const tCanvasTables* tables = FindCanvasTables();
    if (tables && tables->legacy.IsComplete())
        return &tables->legacy;
    // Kept for the life of the process: the function is called for each table read, and the log
    // would otherwise repeat the line dozens of times.
    static bool logged = false;
    if (!logged) {
        logged = true;
        NSLog("The legacy preference file's canvases are skipped: no canvas owner converts them");
    }
    return nullptr;
}


// The global progress indicator and the event hook around the steps of the
// package import (nothing when the application has no progress indicator).
void StartProgress()
{
    if (gProgressIndicator)
        gProgressIndicator->Start(-1, kImportProgressWindowID,
                                  CStr255_AC::FromUtf8("Loading Packages and canvases\u2026"), 0);
    // Polled even without an indicator, so that events are still handled during a long import.
    myApplicationPollEvent();
}

void AdvanceProgress()
{
    if (gProgressIndicator)
        gProgressIndicator->Continue(1);
    myApplicationPollEvent();
}

void StopProgress()
{
    if (gProgressIndicator)
        gProgressIndicator->Stop();
}

} // namespace

// Turns a host-order record into file order in place. The runs of 32-bit and 16-bit fields are
// given by start and count, so they must follow the layout of tGeneralSettings; a field left out
// would be stored in host order. A null record is ignored.
void swapFromHost_MyGeneralSettings(tGeneralSettings* settings, bool flag)
{
    if (!settings)
        return;
    swapFromHost_Fields32(settings, offsetof(tGeneralSettings, reserved), 1, flag);
    swapFromHost_Fields16(settings, offsetof(tGeneralSettings, printerType), 3, flag);
    swapFromHost_Fields16(settings, offsetof(tGeneralSettings, usePrinter), 100, flag);
    swapFromHost_Fields16(settings, offsetof(tGeneralSettings, reserved2), 2 + 6, flag);
}

// The way back from file order, over exactly the same runs as swapFromHost_MyGeneralSettings; the
// two have to be changed together.
void swap_MyGeneralSettings(tGeneralSettings* settings, bool flag)
{
    if (!settings)
        return;
    swapFields32(settings, offsetof(tGeneralSettings, reserved), 1, flag);
    swapFields16(settings, offsetof(tGeneralSettings, printerType), 3, flag);
    swapFields16(settings, offsetof(tGeneralSettings, usePrinter), 100, flag);
    swapFields16(settings, offsetof(tGeneralSettings, reserved2), 2 + 6, flag);
}

// Holds the version record in host byte order, built on first use. WritePrefs therefore swaps a
// copy, and checkForValidVersionNumber falls back on this value when the file has no version
// record.
tPrefStruct& gPrefStructRef()
{
    static tPrefStruct gPrefStruct;
    return gPrefStruct;
}

const TemplatePascalStr<32>& vCarbonPrefFileName()
{
    static const TemplatePascalStr<32> name("VORL-2000 Carbon Prefs");
    return name;
}
const TemplatePascalStr<32>& v10PrefFileName()
{
    static const TemplatePascalStr<32> name("VORL-X Prefs");
    return name;
}
const TemplatePascalStr<32>& v11PrefFileName()
{
    static const TemplatePascalStr<32> name("VORL-X v11 Prefs");
    return name;
}
const TemplatePascalStr<32>& v12PrefFileName()
{
    static const TemplatePascalStr<32> name("VORL-X v12 Prefs");
    return name;
}
const TemplatePascalStr<32>& v13PrefFileName()
{
    static const TemplatePascalStr<32> name("VORL-X v13 Prefs");
    return name;
}
// The current generation's name. checkForValidVersionNumber builds the names of its backup copies
// from it.
const TemplatePascalStr<32>& prefFileName()
{
    return v13PrefFileName();
}

// Stores a block of memory as a resource of the current file. The data must already be in file
// byte order. When no handle can be allocated nothing is written and the caller is not told.
void SaveStruct(const void* data, short id, CStr255_AC name, long size, OSType type)
{
    Handle h = nullptr;
    if (PtrToHand(data, &h, size) != noErr || !h)
        return;
    SaveHandle(h, id, name, type);
    // The handle made here is freed here, so SaveHandle has to be finished with it by the time it
    // returns.
    DisposeHandle(h);
}

short ReadStruct(void* dst, long size, OSType type, short id)
{
    return ReadStruct2(dst, size, type, id);
}

// Gives the resource ID of a printer type's first canvas, or 0 for a type without stored canvases,
// such as 14. The bases lie at least 100 apart, so a table of more than 100 canvases would run
// into its neighbour's IDs.
short getResSaveNumberFromPrinterType(short type)
{
    switch (type) {
    case 1: return 1000;
    case 2: return 1100;
    case 3: return 1200;
    // Types 4, 9 and 11 break the run of hundreds: 1300, 1800 and 2000 belong to older tables of
    // no printer type, which ReadCanvasResources still reads by those bases.
    case 4: return 3800;
    case 5: return 1400;
    case 6: return 1500;
    case 7: return 1600;
    case 8: return 1700;
    case 9: return 3900;
    case 10: return 1900;
    case 11: return 4000;
    case 12: return 2100;
    case 13: return 2200;
    case 15: return 4100;
    case 16: return 4200;
    case 30: return 8000;
    case 31: return 4300;
    case 32: return 4400;
    default: break;
    }
    // Types 17 to 29 run on in steps of 100: 17 gives 2500, 23 gives 3100 and 29 gives 3700.
    if (type >= 17 && type <= 29)
        return short(2500 + 100 * (type - 17));
    // The second run starts above the package resources: 33 gives 8100 and 41 gives 8900.
    if (type >= 33 && type <= 41)
        return short(8100 + 100 * (type - 33));
    return 0;
}

// Gives the resource ID of a printer type's media settings. The value -99 means there are none,
// and callers test for exactly that number. Most IDs match a row of kRecords, so the two lists
// have to agree.
short getMediaPrefResIDFromPrinterType(short type)
{
    switch (type) {
    case 4: return 5066;
    case 9: return 5068;
    case 11: return 5069;
    case 15: return 5070;
    case 16: return 5071;
    case 21: return 5053;
    case 22: return 5049;
    case 23: return 5054;
    case 24: return 5056;
    case 25: return 5057;
    case 26: return 5058;
    case 27: return 5059;
    case 28: return 5060;
    case 29: return 5061;
    case 30: return 5079;
    case 31: return 5077;
    case 32: return 5076;
    case 33: return 5086;
    case 36: return 5091;
    case 37: return 5093;
    case 38: return 5098;
    case 39: return 5096;
    case 40: return 5099;
    case 41: return 5103;
    default: return -99;
    }
}

// Refreshes the media settings of one printer type from the current resource file, for the imports
// that do not load the whole document. Unlike ReadRecord it neither resets nor validates; a
// missing or unreadable resource keeps the settings in memory.
void readInAssociatedMediaPref(short printerType)
{
    const short id = getMediaPrefResIDFromPrinterType(printerType);
    if (id == -99)
        return;
    // The row is built here instead of being looked up in kRecords. The name stays empty because
    // reading goes by type and ID alone. The cases follow the owners: two writers are groups, and
    // types 25 to 28 are file sets 1 to 4, so type 27 becomes set 3.
    tLegacyRecord record {};
    if (id == 5066 || id == 5049)
        record = Group(id, "", id == 5066 ? "tFloppyWritePrefs" : "tCDWritePrefs");
    else if (printerType == 23)
        record = Member(id, "", tPreferenceFamily::kMitsu8000Media, 23);
    else if (printerType >= 25 && printerType <= 28)
        record = Member(id, "", tPreferenceFamily::kPrintToFileSets, short(printerType - 24));
    else
        record = Member(id, "", tPreferenceFamily::kMediaPrefs, printerType);
    tRecordAccess access;
    if (!Access(record, access))
        return;
    // Read into a zeroed buffer; only a successful read replaces the record.
    std::vector<unsigned char> buffer(access.size, 0);
    if (ReadStruct2(buffer.data(), long(buffer.size()), kLegacyPrefResourceType, id) != 0)
        return;
    // Swapped in the buffer, so the live record never holds file-order numbers.
    if (access.swapToHost)
        access.swapToHost(buffer.data(), true);
    std::memcpy(access.memory, buffer.data(), buffer.size());
}

const char* const ClassName_TVorl1000Preferences = "TVorl1000Preferences";

// Returns a new object that the caller owns.
MStreamable_AC* _DefaultConstructor_TVorl1000Preferences()
{
    return new TVorl1000Preferences;
}

void TVorl1000Preferences::IVorl1000Preferences()
{
    setAllMyDefaultsForLegacyFile();
}

// The stream receives only what the base class writes. The records go to the current resource file
// instead, so that file must be the legacy preference file when a save starts.
void TVorl1000Preferences::WriteTo(CStream_AC* stream) const
{
    TPreferences::WriteTo(stream);
    // WritePrefs updates the file on disk; its failure fails the save.
    ThrowIfOSErr_AC(WritePrefs());
}

// Writes the whole set into the current resource file, in the order of kRecords with the special
// records slipped in at 5024 and 5025. The result is the error left by the final UpdateResFile,
// noErr on success.
OSErr TVorl1000Preferences::WritePrefs() const
{
    // A file written by this program is of the current version, also before
    // any file was read (when the global record still holds 0, which would
    // make the file unreadable at the next start).
    tPrefStruct version = gPrefStructRef();
    // This record is swapped by hand, which presumes a little-endian host. A version of 16, for
    // example, is stored as the bytes 00 10, as checkForValidVersionNumber reads it. The global
    // record stays unswapped.
    version.version = SInt16(__builtin_bswap16(std::uint16_t(kCurrentLegacyPrefVersion)));
    version.reserved = __builtin_bswap32(version.reserved);
    SaveStruct(&version, kVersionResID, CStr255_AC("Version"), long(sizeof version), kLegacyPrefResourceType);
    // The tests on 5024 and 5025 hang the special records on two rows of the table; removing
    // either row would also drop what is written beside it.
    for (const tLegacyRecord& record : kRecords) {
        // The alias handles and the canvas tables come before the
        // external-video record.
        if (record.id == 5025) {
            WriteHandles();
            WriteCanvasResources(true);
        }
        WriteRecord(record);
        if (record.id == 5024)
            WriteGeneralSettingsRecord();
        // The password record follows the external-video record.
        if (record.id == 5025)
            WritePasswordRecord();
    }
    // The records reach the disk only here, so a full disk shows here and
    // not at some later close.
    UpdateResFile(CurResFile());
    // Read straight after the update, since a later Resource Manager call would replace the error.
    const OSErr err = ResError();
    if (err != noErr) {
        NSLog("The legacy preference file could not be written: error %d", int(err));
        checkFileError(err);
    }
    return err;
}

// Loads the preferences once the version has been accepted. On refusal it asks the application to
// quit and returns with no record read.
void TVorl1000Preferences::ReadFrom(CStream_AC* stream)
{
    TPreferences::ReadFrom(stream);
    tPrefStruct record;
    if (!checkForValidVersionNumber(&record, true)) {
        // An unacceptable version ends the application.
        NSLog("The legacy preference file cannot be read: quitting");
        if (gApplication)
            gApplication->Quit();
        return;
    }
    // Kept aside because the global record is set to the current version two lines below, while
    // the file's number is still needed.
    const SInt16 fileVersion = record.version;
    gPrefStructRef() = record;
    gPrefStructRef().version = kCurrentLegacyPrefVersion;
    // While ReadPrefs runs, fVersion tells which version the data comes from; afterwards it is set
    // to the current one, as the memory then holds converted records.
    fVersion = fileVersion;
    ReadPrefs();
    fVersion = kCurrentLegacyPrefVersion;
}

// Sorts each ID of kReadOrder into one of three kinds: the general settings with their followers,
// a plain record, or an alias handle. A new record needs an entry in both kRecords and kReadOrder,
// or it would be written but not read back.
void TVorl1000Preferences::ReadPrefs()
{
    for (short id : kReadOrder) {
        if (id == kGeneralSettingsResID) {
            // After the printer records: the general settings, the password
            // record and the canvas tables.
            ReadGeneralSettingsRecord();
            ReadPasswordRecord();
            ReadCanvasResources();
        } else if (const tLegacyRecord* record = FindRecord(id)) {
            ReadRecord(*record);
        } else {
            ReadHandleRecord(id);
        }
    }
}

// Writes only the tables marked as changed; the resources of the others stay in the file as they
// are. Canvas n of a table goes to base + n - 1, so canvas 3 of type 5 is resource 1402. Without a
// conversion nothing is written.
void TVorl1000Preferences::WriteCanvasResources(bool clearChanged) const
{
    const tLegacyCanvasConversion* conversion = CanvasConversion();
    if (!conversion)
        return;
    const tCanvasTables* tables = FindCanvasTables();
    std::vector<unsigned char> record(conversion->recordSize);
    for (short type = 1; type <= kLastPrinterType; ++type) {
        const short base = getResSaveNumberFromPrinterType(type);
        if (base <= 0 || !conversion->isCanvasChanged(type) || !tables->table(type))
            continue;
        for (short canvas = 1; canvas <= kCanvasesPerPrinter; ++canvas) {
            // The buffer is shared by the canvases, so it is cleared each time; bytes the
            // conversion does not set would otherwise carry over from the canvas before.
            std::fill(record.begin(), record.end(), 0);
            Str255 name { 0 };
            conversion->copyFromCanvas(type, canvas, record.data(), name);
            // The conversion fills the record in host order, so the swap has to follow it and
            // precede the save.
            conversion->swapFromHost(record.data());
            SaveStruct(record.data(), short(base + canvas - 1), CStr255_AC(name), long(record.size()),
                       kLegacyPrefResourceType);
        }
    }
    // Clears the marks of the skipped types as well. A caller that passes false keeps them, and
    // the next write stores the same tables again.
    if (clearChanged)
        for (short type = 1; type <= kLastPrinterType; ++type)
            conversion->clearCanvasChanged(type);
}

// Copies the stored canvases of one table over those in memory and leaves a canvas alone when its
// resource cannot be read. That is what lets stored canvases lie on top of factory ones. Returns
// -1 without a conversion or a table.
short TVorl1000Preferences::ReadCanvasResourcesVersion14(short type, short base)
{
    const tLegacyCanvasConversion* conversion = CanvasConversion();
    const tCanvasTables* tables = FindCanvasTables();
    if (!conversion)
        return -1;
    void* table = tables->table(type);
    // Type 0 stands for the older tables that no printer type owns; they are found by their
    // resource base instead.
    if (!table && type == 0 && tables->tableByBase)
        table = tables->tableByBase(base);
    if (!table)
        return -1;
    short result = -1;
    std::vector<unsigned char> record(conversion->recordSize);
    for (short canvas = 1; canvas <= kCanvasesPerPrinter; ++canvas) {
        std::fill(record.begin(), record.end(), 0);
        result = ReadStruct2(record.data(), long(record.size()), kLegacyPrefResourceType, short(base + canvas - 1));
        if (result != 0)
            continue;
        conversion->swapToHost(record.data());
        conversion->copyToCanvas(table, canvas, record.data());
    }
    // This is the code of the last canvas only: 0 does not show that the earlier ones were read,
    // nor does an error show that none was.
    return result;
}

// Fills a printer type's table with generic canvases named by prefix and number, for example
// "CD-Write 3". It does nothing when the type has no table or no owner can set canvases.
void TVorl1000Preferences::InitializeCanvasStruct(short type, const std::string& namePrefix)
{
    const tCanvasTables* tables = FindCanvasTables();
    if (!tables || !tables->setGenericCanvas || !tables->table(type))
        return;
    for (short canvas = 1; canvas <= kCanvasesPerPrinter; ++canvas) {
        tGenericCanvasValues values;
        values.dpi = kLegacyGenericCanvasDPI;
        const std::string name = namePrefix + std::to_string(canvas);
        // A Pascal string: the length goes in byte 0 and the text after it, cut to 31 characters.
        // The number stands at the end and would be cut first, so prefixes must stay short; "Print
        // To File (Set A) print " has 28 characters and leaves room for three digits.
        values.name[0] = static_cast<unsigned char>(std::min<std::size_t>(name.size(), 31));
        std::memcpy(values.name + 1, name.data(), values.name[0]);
        tables->setGenericCanvas(type, canvas, values);
    }
}

// Rebuilds the canvas tables in layers: generic canvases first, the printer's factory canvases
// over them, and the stored ones last. Each layer overwrites the one before, so a changed order
// would replace the operator's canvases with factory ones.
void TVorl1000Preferences::ReadCanvasResources()
{
    if (!CanvasConversion())
        return;
    // Marks the types whose stored canvases have been read, so the last loop can pick up the rest.
    // It is indexed by printer type, with slot 0 unused; types up to 40 are named below, so
    // kLastPrinterType must not fall under that.
    std::vector<bool> read(kLastPrinterType + 1, false);
    // The type is marked whether or not the file held canvases for it; the mark only prevents a
    // second read.
    const auto readTable = [this, &read](short type) {
        ReadCanvasResourcesVersion14(type, getResSaveNumberFromPrinterType(type));
        read[std::size_t(type)] = true;
    };

    // The tables that only the file fills, the legacy tables of no printer
    // type (Sony M55, 2550 and 2500) among them.
    const std::pair<short, short> fileOnly[] = {
        {1, 0}, {2, 0}, {3, 0}, {0, 1300}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {0, 1800}, {10, 0}, {0, 2000},
        {12, 0}, {13, 0},
    };
    // In these pairs a type of 0 means that the second number is the resource base; otherwise the
    // base follows from the type.
    for (const auto& [type, base] : fileOnly) {
        if (type != 0)
            readTable(type);
        else
            ReadCanvasResourcesVersion14(0, base);
    }

    // Generic canvases for the tables that get factory canvases below.
    // The CD and floppy writers' canvases are "CD-Write <n>" and
    // "Floppy-Write <n>"; every other is "<printer> print <n>".
    const std::pair<short, const char*> generic[] = {
        {17, "Print To File print "}, {22, "CD-Write "}, {4, "Floppy-Write "}, {23, "Mitsubishi print "},
        {24, "Kodak 6800 print "}, {29, "Kodak 8500 print "}, {25, "Print To File (Set A) print "},
        {26, "Print To File (Set B) print "}, {27, "Print To File (Set C) print "},
        {28, "Print To File (Set D) print "}, {9, "UP-DR150 print "}, {15, "CHC-S1245 print "},
        {40, "CHC-S2145 print "}, {16, "CHC-S9045 print "}, {11, "Mitsubishi 9000 print "},
    };
    for (const auto& [type, prefix] : generic)
        InitializeCanvasStruct(type, prefix);
    // From type 30 on the prefix comes from the printer name list. Type 40 is in both places and
    // ends with the name from the list.
    for (short type = 30; type <= kLastPrinterType; ++type) {
        Str255 printerName { 0 };
        GetIndString(printerName, kPrinterNamesList, type);
        InitializeCanvasStruct(
            type, std::string(reinterpret_cast<const char*>(printerName + 1), printerName[0]) + " print ");
    }

    // Each printer's factory canvases, then the stored ones over them.
    const std::pair<short, const char*> factory[] = {
        {17, "doPrint2FileFactorySettings"}, {22, "doCDWriteFactorySettings"},
        {4, "doFloppyWriteFactorySettings"}, {23, "doMitsubishiFactorySettings"}, {24, "doKodak6800Settings"},
        {29, "doKodak8500FactorySettings"}, {18, "doSonyD50FactorySettings"}, {19, "doFujiNC600FactorySettings"},
        {20, "doPictrography3500FactorySettings"}, {21, "doSonyR100FactorySettings"},
        {9, "doSonyR150FactorySettings"}, {25, "doPrintToFileSetFactorySettings"},
        {26, "doPrintToFileSetFactorySettings"}, {27, "doPrintToFileSetFactorySettings"},
        {28, "doPrintToFileSetFactorySettings"}, {35, "doPrintToFileSetFactorySettings"},
        {15, "doCHCS1245FactorySettings"}, {40, "doCHCS2145FactorySettings"}, {16, "doCHCS9045FactorySettings"},
        {11, "doMitsubishi9000FactorySettings"}, {31, "doMitsubishi9550FactorySettings"},
        {32, "doMitsubishi3020FactorySettings"}, {36, "doMitsubishi3020FactorySettings"},
        {30, "doNoritsuNetOrderFactorySettings"}, {33, "doKodak9810FactorySettings"},
        {34, "doSonyUPD75FactorySettings"},
    };
    // Type 21 gets its generic canvases here, immediately before its factory step, because the
    // table above does not name it.
    for (const auto& [type, step] : factory) {
        if (type == 21)
            InitializeCanvasStruct(21, "UP-DR100 print ");
        // Steps are called by name with the type as argument, which is how one step serves the
        // file sets 25 to 28 and type 35.
        RunFactoryStep(step, type);
        readTable(type);
    }

    // The writer stores every changed table with a base: the ones not named
    // above are read back as well, so that no stored table is lost.
    for (short type = 1; type <= kLastPrinterType; ++type)
        if (!read[std::size_t(type)] && getResSaveNumberFromPrinterType(type) > 0)
            readTable(type);
}

// Decides whether the current file can be read and hands back its version record in host order.
// The current version passes; 14 and 15 pass when older than that, after a backup if `convert` is
// set; 13 and below are refused with an alert. A null `out` is refused.
bool checkForValidVersionNumber(tPrefStruct* out, bool convert)
{
    if (!out)
        return false;
    *out = gPrefStructRef();
    // Set after the copy above, so `out` keeps the previous value, which counts when the file has
    // no version record.
    gPrefStructRef().version = kCurrentLegacyPrefVersion;
    unsigned char bytes[sizeof(tPrefStruct)];
    if (ReadStruct2(bytes, long(sizeof bytes), kLegacyPrefResourceType, kVersionResID) == 0) {
        // Read field by field in big-endian order instead of overlaying the struct: the version
        // sits at byte 32 and the reserved number at byte 34.
        const ByteReader record(bytes, sizeof bytes);
        record.bytes_at(0, out->name, sizeof out->name);
        out->version = SInt16(record.get_u16be(32));
        out->reserved = record.get_u32be(34);
    }
    const SInt16 version = out->version;
    if (version > kCurrentLegacyPrefVersion) {
        // A file of a newer program: the operator may load another one.
        ParamText(nullptr, nullptr, nullptr, nullptr);
        if (MacAppAlert(kLegacyVersionTooNewAlert, nullptr) == 4)
            return myLoadNewPrefFileWithNewCopyAllResource(MakeOSType("ZARe"));
        return false;
    }
    if (version < kCurrentLegacyPrefVersion) {
        if (convert && version <= 15) {
            // The global record takes the file's own version before the backup is made. ReadFrom
            // sets it to the current version once this function has accepted the file.
            gPrefStructRef().version = version;
            // The file's version is added to the current name: version 15 gives "VORL-X v13
            // Prefs15". Backups of different versions therefore do not share a name.
            TemplatePascalStr<32> backup = prefFileName();
            char digits[8];
            std::snprintf(digits, sizeof digits, "%d", int(version));
            backup += digits;
            myDuplicateResFile(backup);
        }
        // Tested after the backup step, so with `convert` set a file that is refused here has been
        // through that step as well.
        if (version <= 13) {
            ParamText(nullptr, nullptr, nullptr, nullptr);
            MacAppAlert(kLegacyVersionTooOldAlert, nullptr);
            return false;
        }
    }
    return true;
}

bool copyPackageResourceFromFile2File(FSSpec file)
{
    std::string path;
    if (FSSpecToPath(file, path) != noErr)
        return false;
    return copyPackageResourceFromPath(path);
}

// Imports packages, canvases and media settings from another preference file. True means that the
// file was opened and worked through, not that packages were replaced: an incomplete set keeps the
// stored packages while canvases and media settings are still taken.
bool copyPackageResourceFromPath(const std::string& path)
{
    std::error_code error;
    // The overload with an error code does not throw; an unreadable path simply counts as no file.
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    // Remembered before the open, because opening a resource file makes it the current one.
    const SInt16 savedFile = CurResFile();
    const SInt16 refNum = OpenResFileAtPath(path, fsRdPerm);
    if (refNum == kResFileNotOpened) {
        NSLog("copyPackageResourceFromFile2File: cannot open [%s], error %d", path.c_str(), int(ResError()));
        return false;
    }

    StartProgress();
    // Read every package into memory first; the stored packages are replaced
    // only when the file held packages and all of them were read.
    UseResFile(refNum);
    // Stays -1 when the file has no header, which switches off the count check below.
    SInt16 headerCount = -1;
    unsigned char header[8];
    // The number of packages is the big-endian 16-bit value at byte 6 of the header; 00 0C there
    // means 12.
    if (ReadStruct2(header, long(sizeof header), kLegacyPrefResourceType, kPackageHeaderResID) == 0)
        headerCount = SInt16(ByteReader(header, sizeof header).get_u16be(6));
    std::vector<tPrintPackage> packages;
    bool damaged = false;
    // Packages are expected without gaps: the first missing ID ends the search.
    for (short n = 1; n <= kMaxLegacyPackages; ++n) {
        Handle resource = Get1Resource(kLegacyPrefResourceType, short(kPackageHeaderResID + n));
        if (!resource)
            break;
        // The bytes are copied straight into a tPrintPackage below, so any other size would be
        // read past its end or only in part.
        if (GetHandleSize(resource) != Size(sizeof(tPrintPackage))) {
            damaged = true;
            break;
        }
        tPrintPackage package;
        std::memcpy(&package, *resource, sizeof package);
        // The data has been copied by now, so the resource can go; the swap then works on the
        // copy.
        ReleaseResource(resource);
        swap_PackageStructure(&package);
        packages.push_back(package);
        AdvanceProgress();
    }
    // Catches a gap or a cut-off file: a header that says 12 with only 8 packages found marks the
    // set as damaged. A header above 100 ends the same way, since the loop stops there.
    if (headerCount >= 0 && headerCount != SInt16(packages.size()))
        damaged = true;
    const bool replace = !packages.empty() && !damaged;
    if (!replace)
        NSLog("copyPackageResourceFromFile2File: the file holds no complete set of packages; the stored ones stay");

    // The canvas tables (through the canvas owner's conversion) and the
    // media settings of every printer type with a media resource.
    const tCanvasTables* tables = FindCanvasTables();
    for (short type = 1; type <= kLastPrinterType; ++type) {
        const short base = getResSaveNumberFromPrinterType(type);
        if (tables && tables->table(type) && base >= 1) {
            // A temporary object is enough, as the method fills the shared canvas tables and keeps
            // nothing in the object.
            TVorl1000Preferences reader;
            reader.ReadCanvasResourcesVersion14(type, base);
        }
        if (getMediaPrefResIDFromPrinterType(type) != -99)
            readInAssociatedMediaPref(type);
        AdvanceProgress();
    }

    // Nothing may be read from the import file after this. The packages to be stored are already
    // in memory.
    CloseResFile(refNum);
    // The saved file can be the very one just closed, if it was open before; there is then nothing
    // to go back to.
    if (savedFile != refNum)
        UseResFile(savedFile);

    if (replace) {
        // Deletes from the front until none is left, which relies on DeletePackage lowering the
        // count each time.
        while (GetNumberOfPackages() >= 1)
            DeletePackage(1);
        // Package numbers start at 1, so the first package in memory becomes number 1 and the
        // file's order is kept.
        for (std::size_t i = 0; i < packages.size(); ++i)
            writePackage(&packages[i], short(i + 1), true);
        // The stored package count is brought into line with the new set; the other fields go back
        // as they were read.
        tPackageIdStruct store;
        if (readPackageIDDefaults(&store)) {
            store.numOfPackages = SInt16(packages.size());
            writePackageIDDefaults(&store);
        }
    }
    // Runs whether or not packages were replaced, because the canvas tables may have changed
    // either way.
    myWriteOutputCanvases(false);
    StopProgress();
    return true;
}

// Restores one printer type's canvases and media settings from the preference file beside the
// application. False means that the file is missing or cannot be opened; true does not promise
// that it held anything for this printer.
bool copyPrinterCanvasesFromPrefFile(short printerType)
{
    const std::filesystem::path path = std::filesystem::path(GetApplicationFolderPath()) / v13PrefFileName().ToUtf8();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    const SInt16 savedFile = CurResFile();
    const SInt16 refNum = OpenResFileAtPath(path.string(), fsRdPerm);
    if (refNum == kResFileNotOpened)
        return false;
    UseResFile(refNum);
    const tCanvasTables* tables = FindCanvasTables();
    const short base = getResSaveNumberFromPrinterType(printerType);
    if (tables && tables->table(printerType) && base > 0) {
        TVorl1000Preferences reader;
        reader.ReadCanvasResourcesVersion14(printerType, base);
    }
    if (getMediaPrefResIDFromPrinterType(printerType) != -99)
        readInAssociatedMediaPref(printerType);
    // Closed only after both reads. The former current file is then made current again, unless it
    // was this same file, so that later saves do not go to the wrong place.
    CloseResFile(refNum);
    if (savedFile != refNum)
        UseResFile(savedFile);
    return true;
}

// Makes the copy available as a factory step under this name. The lambda drops the result, so a
// caller of the step does not learn whether the file was there.
void RegisterLegacyPreferenceFile()
{
    RegisterFactoryStep("copyPrinterCanvasesFromPrefFile", [](short type) { copyPrinterCanvasesFromPrefFile(type); });
}
