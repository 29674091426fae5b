/*
 * Fixes which user-defaults keys the store knows, how they are spelled, and the initial size and
 * short-block rule of their blocks. Single records sit in one table and are looked up by key.
 * Numbered records form families: a family's row lists its valid numbers, and
 * GetPreferenceFamilyKey turns a number into a key, from a table for printer settings and from a
 * prefix plus the number otherwise. A number outside the family gives a null string. The tables
 * are constant, so the spans, references and pointers handed out stay valid. Values are stored
 * under these exact spellings, so changing even a space loses sight of them.
 */
#include "prefs/PreferenceKeys.h"

#include <array>
#include <cstring>
#include <iterator>

namespace {

using enum tShortBlock;

// The single-record groups in save order, with their initial sizes and what a
// short block does.
constexpr tPreferenceKey kGroupKeys[] = {
    { kResizePrefKey, 4, kError },
    { kColorSyncPrefKey, 47550, kError },
    { kInputPrefKey, 174, kKept },
    { kStartSittingPrefKey, 2072, kKept },
    { kPrintServerPrefKey, 350, kZeroed },
    { kChromaKeyModePrefKey, 170, kZeroed },
    { kGeneralPrintingPrefKey, 152, kError },
    { kBarcodeAppPrefKey, 262, kKept },
    { kCDWritePrefKey, 13818, kError },
    { kFloppyWritePrefKey, 13786, kError },
    { kGeneralDefaultsPrefKey, 4, kError },
    { kUsePrinterDefaultsPrefKey, 100, kError },
    { kPrintCountPrefKey, 132, kError },
    { kPreviewWindowPrefKey, 170, kKept },
    { kSepiaTonePrefKey, 140, kError },
    { kOldTimeColorPrefKey, 142, kError },
    { kDatabasePrefKey, 260, kKept },
    { kChooserPrefKey, 142, kError },
    { kExternalVideoPrefKey, 4, kError },
    { kSlideShowPrefKey, 1050, kKept },
    { kOutputFilePrefKey, 150, kError },
    { kPreviewImagePrefKey, 130, kError },
    { kPromptForImagePrefKey, 136, kError },
    { kSelectGraphicPrefKey, 166, kError },
    { kLogFilePrefKey, 908, kError },
    { kCustomerOrderPrefKey, 336, kError },
    { kPrintToFilePrefKey, 570, kError },
    { kSittingDirectoryPrefKey, 348, kError },
    { kNoritsuPrinterPrefKey, 634, kError },
    { kOlmecOP800PrinterPrefKey, 634, kError },
    { kFlashCardPrefKey, 1236, kError },
    { kAdvanced2PrefKey, 1134, kKept },
    { kVideoPrefKey, 1026, kKept },
    { kKestrovanePrefKey, 524, kKept },
    { kNikonCameraPrefKey, 264, kError },
    { kCanonCameraPrefKey, 280, kError },
    { kCocoaColorDefaultsKey, 1048, kError },
};

// Each number from 1 to 58 is present, so the canvas keys run from "OutputCanvases 01" to
// "OutputCanvases 58" without a gap.
constexpr short kAllPrinterTypes[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                       21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                                       40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58 };
// Printer types whose media record the general media writer handles (type
// 23 has the Mitsubishi 8000 media record instead).
constexpr short kMediaTypes[] = { 9, 11, 15, 16, 21, 24, 29, 30, 31, 32, 33, 36, 37, 38, 39,
                                  40, 41, 42, 43, 44, 45, 46, 47, 48, 53, 54, 55, 56, 57, 58 };
// This type must stay out of kMediaTypes: both families build their keys with the prefix
// "mediaPrefs ", so a number in both lists would make two records share one key.
constexpr short kMitsu8000MediaTypes[] = { 23 };
constexpr short kPrintToFileSets[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
constexpr short kBackupFolders[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
// Printer settings, in the order in which the store reads and writes them.
constexpr short kSonyKodakTypes[] = { 1, 2, 18, 21, 9, 42, 37, 39, 41, 24, 29, 33, 7 };
// As with the other printer lists, a type added here also needs a row in the matching key table,
// here kShinkoKeys, or GetPreferenceFamilyKey gives a null string for it.
constexpr short kShinkoTypes[] = { 15, 40, 16 };
constexpr short kDNPTypes[] = { 45, 46, 48, 54, 55, 58 };
constexpr short kMitsubishiTypes[] = { 11, 23, 31, 43, 44, 32, 36, 47, 53, 56, 57 };
constexpr short kFujiTypes[] = { 12, 20, 13, 19 };

// GetPreferenceFamilyKeys indexes this array by the enumerator's value, so the rows must stand in
// the order of tPreferenceFamily; nothing compares a row's family with its position. Size and rule
// hold for each number of the family: every Sony or Kodak settings block starts at 1224 bytes and
// follows kZeroed.
const tPreferenceFamilyKeys kFamilies[kPreferenceFamilyCount] = {
    { tPreferenceFamily::kOutputCanvases, 178, kError, kAllPrinterTypes },
    { tPreferenceFamily::kMediaPrefs, 5750, kError, kMediaTypes },
    { tPreferenceFamily::kMitsu8000Media, 5750, kError, kMitsu8000MediaTypes },
    { tPreferenceFamily::kPrintToFileSets, 5586, kError, kPrintToFileSets },
    { tPreferenceFamily::kBackupFolders, 422, kError, kBackupFolders },
    { tPreferenceFamily::kSonyKodakSettings, 1224, kZeroed, kSonyKodakTypes },
    { tPreferenceFamily::kShinkoSettings, 380, kError, kShinkoTypes },
    { tPreferenceFamily::kDNPSettings, 1308, kError, kDNPTypes },
    { tPreferenceFamily::kMitsubishiSettings, 10296, kKept, kMitsubishiTypes },
    { tPreferenceFamily::kFujiSettings, 282, kError, kFujiTypes },
};

// Pairs a printer type with its key, for families whose keys cannot be built from the number.
struct tTypeKey {
    short type;
    const char* key;
};

// Sorted by type for the reader's sake only; the order of reading and writing comes from
// kSonyKodakTypes, which holds the same 13 types.
constexpr tTypeKey kSonyKodakKeys[] = {
    { 1, "Sony 8800 Prefs" }, { 2, "Sony 5500 Prefs" }, { 7, "Kodak 86xx Prefs" },
    { 9, "Sony UPDR150 Prefs" }, { 18, "Sony D50 Prefs" }, { 21, "Sony UPDR100 Prefs" },
    { 24, "Kodak 6800 Prefs" }, { 29, "Kodak 8500 Prefs" }, { 33, "Kodak 9810 Prefs" },
    { 37, "Sony CX1 Prefs" }, { 39, "Sony CR10 Prefs" }, { 41, "Sony UPGR700 Prefs" },
    { 42, "Sony UPDR200 Prefs" },
};
constexpr tTypeKey kShinkoKeys[] = {
    { 15, "Shinko 1245 Prefs" }, { 16, "Shinko 9045 Prefs" }, { 40, "Shinko 2145 Prefs" },
};
constexpr tTypeKey kDNPKeys[] = {
    { 45, "DNP DS-40 Prefs" }, { 46, "DNP DS-80 Prefs" }, { 48, "DNP DS-RX10 Prefs" },
    { 54, "DNP DS-620 Prefs" }, { 55, "DNP DS-820 Prefs" }, { 58, "DNP QW410 Prefs" },
};
// The keys here and in kFujiKeys have no spaces, unlike those of the three tables above. They are
// used as they stand, so the spelling must not be evened out.
constexpr tTypeKey kMitsubishiKeys[] = {
    { 11, "Mitsu90009500Prefs" }, { 23, "Mitsu8000Prefs" }, { 31, "Mitsu9550Prefs" },
    { 32, "Mitsu3020Prefs" }, { 36, "Mitsu3020DAUPrefs" }, { 43, "Mitsu9800Prefs" },
    { 44, "Mitsu3800Prefs" }, { 47, "MitsuCPD70DWPrefs" }, { 53, "MitsuCPK60DWPrefs" },
    { 56, "MitsuCPD80DPrefs" }, { 57, "MitsuCPD90DPrefs" },
};
constexpr tTypeKey kFujiKeys[] = {
    { 12, "FujiPG3000Prefs" }, { 13, "FujiPG4000Prefs" }, { 19, "FujiNC600Prefs" }, { 20, "FujiPG3500Prefs" },
};

// With kDNPKeys, type 45 gives "DNP DS-40 Prefs", while 47 has no row and gives a null string.
template <std::size_t N>
QString KeyForType(const tTypeKey (&table)[N], short type)
{
    for (const tTypeKey& row : table)
        if (row.type == type)
            return QString::fromLatin1(row.key);
    return {};
}

bool Contains(std::span<const short> numbers, short number)
{
    for (short n : numbers)
        if (n == number)
            return true;
    return false;
}

// Pads with zeros to at least two digits: 7 becomes "07", 10 stays "10" and 123 would keep its
// three digits. The prefix is joined on after arg has run, so a percent sign in it would not be
// taken for a placeholder.
QString TwoDigits(const char* prefix, long number)
{
    return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QString Decimal(const char* prefix, long number)
{
    return QString::fromLatin1(prefix) + QString::number(number);
}

} // namespace

std::span<const tPreferenceKey> GetPreferenceGroupKeys()
{
    return kGroupKeys;
}

// The comparison covers the whole key, case included. RegisterPreferenceGroup takes the nullptr as
// the sign of a key the store does not know and refuses the group.
const tPreferenceKey* FindPreferenceGroupKey(const QString& key)
{
    for (const tPreferenceKey& row : kGroupKeys)
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

// The index is not checked, so the value must be an enumerator that has a row in kFamilies.
const tPreferenceFamilyKeys& GetPreferenceFamilyKeys(tPreferenceFamily family)
{
    return kFamilies[static_cast<int>(family)];
}

// For example, kBackupFolders with 3 gives "BackupFolder  03". kMediaPrefs with 23 gives a null
// string, while kMitsu8000Media with 23 gives "mediaPrefs 23".
QString GetPreferenceFamilyKey(tPreferenceFamily family, short number)
{
    // Printer settings are answered in this first switch: the search of the type table both checks
    // the number and finds the key, so they need no Contains test.
    switch (family) {
    case tPreferenceFamily::kSonyKodakSettings:
        return KeyForType(kSonyKodakKeys, number);
    case tPreferenceFamily::kShinkoSettings:
        return KeyForType(kShinkoKeys, number);
    case tPreferenceFamily::kDNPSettings:
        return KeyForType(kDNPKeys, number);
    case tPreferenceFamily::kMitsubishiSettings:
        return KeyForType(kMitsubishiKeys, number);
    case tPreferenceFamily::kFujiSettings:
        return KeyForType(kFujiKeys, number);
    default:
        break;
    }
    // A prefix can be joined to any number, so without this test an unknown number would yield a
    // key that belongs to no record.
    if (!Contains(GetPreferenceFamilyKeys(family).numbers, number))
        return {};
    switch (family) {
    case tPreferenceFamily::kOutputCanvases:
        return TwoDigits("OutputCanvases ", number);
    case tPreferenceFamily::kMediaPrefs:
    case tPreferenceFamily::kMitsu8000Media:
        return Decimal("mediaPrefs ", number);
    case tPreferenceFamily::kPrintToFileSets:
        return Decimal("print2FileSetPrefs ", number);
    case tPreferenceFamily::kBackupFolders:
        return TwoDigits("BackupFolder  ", number);
    default:
        return {};
    }
}

// Unlike the family keys, this key and those of the three functions below are built without
// checking the number against a list; keeping it in range is up to the caller.
QString GetAliasHandleKey(long folderID)
{
    return Decimal("AliasHandle ", folderID);
}

// Both spaces belong to the key: number 4 gives "floatWindow  04".
QString GetFloatWindowKey(short number)
{
    return TwoDigits("floatWindow  ", number);
}

QString GetEditableTextKey(short number)
{
    return TwoDigits("Editable Text  ", number);
}

// The number is not padded here: 4 gives "Package 4", not "Package 04".
QString GetPackageKey(short number)
{
    return Decimal("Package ", number);
}
