#pragma once
// The keys of the preference store. Every preference group is one byte block
// under one fixed, flat key of the application's user defaults; five
// families of keys carry a number (canvas tables, media settings,
// print-to-file sets, backup folders, printer settings). The spellings are
// stored on the operators' machines and in exported preference files, so they
// are kept exactly, blanks and misspellings included ("exernalVideoPrefs",
// "BackupFolder  01").
//
// Besides each key, the store fixes the block's initial size (a stored block
// is never shorter) and what a block that ends before the last item does.

#include <QString>

#include <span>

// What a stored block that ends before the group's last item does.
enum class tShortBlock : unsigned char {
    kKept,   // the items present are read; later fields keep their values
    kZeroed, // the record is cleared first; later fields are left zero
    kError,  // the read stops with paramErr (-50), which reaches the caller
};

struct tPreferenceKey {
    const char* key;
    long initialSize;
    tShortBlock shortBlock;
};

// The single-record groups, in the order in which SavePreferences writes
// them; the last three ("Nikon Camera Prefs", "CanonCameraPrefs",
// "cocoaColorDefaults") are written only by their owners.
std::span<const tPreferenceKey> GetPreferenceGroupKeys();
// The row of a single-record group's key; nullptr for any other text.
const tPreferenceKey* FindPreferenceGroupKey(const QString& key);

// The numbered families.
enum class tPreferenceFamily : unsigned char {
    kOutputCanvases,     // "OutputCanvases 01".."58": an array of 40 blocks per printer type
    kMediaPrefs,         // "mediaPrefs 9": media settings of a printer type
    kMitsu8000Media,     // "mediaPrefs 23": the Mitsubishi 8000 media settings
    kPrintToFileSets,    // "print2FileSetPrefs 1".."8"
    kBackupFolders,      // "BackupFolder  01".."10"
    kSonyKodakSettings,  // fixed key per printer type ("Sony 8800 Prefs" ...)
    kShinkoSettings,
    kDNPSettings,
    kMitsubishiSettings,
    kFujiSettings,
};
inline constexpr int kPreferenceFamilyCount = 10;

struct tPreferenceFamilyKeys {
    tPreferenceFamily family;
    long initialSize;            // per block (per canvas for the canvas tables)
    tShortBlock shortBlock;
    std::span<const short> numbers; // the numbers with a key, in the order the store walks them
};
const tPreferenceFamilyKeys& GetPreferenceFamilyKeys(tPreferenceFamily family);

// The key of `number` in `family`; a null string when the number has no key
// there (a printer type outside the family's table, a set beyond 8 ...).
QString GetPreferenceFamilyKey(tPreferenceFamily family, short number);

inline constexpr int kCanvasesPerPrinter = 40;
inline constexpr short kLastPrinterType = 58;

// Keys of the single-record groups.
inline constexpr const char kResizePrefKey[] = "resizePrefs";
inline constexpr const char kColorSyncPrefKey[] = "colorsyncPrefs";
inline constexpr const char kInputPrefKey[] = "inputPref";
inline constexpr const char kStartSittingPrefKey[] = "startSittingPref2";
inline constexpr const char kPrintServerPrefKey[] = "printServerPref";
inline constexpr const char kChromaKeyModePrefKey[] = "chromaKeyModePref";
inline constexpr const char kGeneralPrintingPrefKey[] = "generalPrintingPrefs";
inline constexpr const char kBarcodeAppPrefKey[] = "barcodeAPPrefs";
inline constexpr const char kCDWritePrefKey[] = "CDWritePrefs";
inline constexpr const char kFloppyWritePrefKey[] = "floppyWritePrefs";
inline constexpr const char kGeneralDefaultsPrefKey[] = "generalDefaultsPref";
inline constexpr const char kUsePrinterDefaultsPrefKey[] = "usePrinterDefaultsPref";
inline constexpr const char kPrintCountPrefKey[] = "printCountPref";
inline constexpr const char kPreviewWindowPrefKey[] = "previewWindowPref";
inline constexpr const char kSepiaTonePrefKey[] = "sepiaTonePref";
inline constexpr const char kOldTimeColorPrefKey[] = "oldTimeColorPref";
inline constexpr const char kDatabasePrefKey[] = "databasePrefs";
inline constexpr const char kChooserPrefKey[] = "OSPrintCenterPrefs";
inline constexpr const char kExternalVideoPrefKey[] = "exernalVideoPrefs";
inline constexpr const char kSlideShowPrefKey[] = "slideShowPrefs";
inline constexpr const char kOutputFilePrefKey[] = "outputFilesPref";
inline constexpr const char kPreviewImagePrefKey[] = "previewImagesPref";
inline constexpr const char kPromptForImagePrefKey[] = "promptForImagesPref";
inline constexpr const char kSelectGraphicPrefKey[] = "graphicsPref";
inline constexpr const char kLogFilePrefKey[] = "logFilePrefs";
inline constexpr const char kCustomerOrderPrefKey[] = "customerOrderPrefs";
inline constexpr const char kPrintToFilePrefKey[] = "OldPrintToFilePrefs";
inline constexpr const char kSittingDirectoryPrefKey[] = "sittingFoldersPref";
inline constexpr const char kNoritsuPrinterPrefKey[] = "NoritsuNetOrderPrefs";
inline constexpr const char kOlmecOP800PrinterPrefKey[] = "OlmecOP800Prefs";
inline constexpr const char kFlashCardPrefKey[] = "flashCardDefaults";
inline constexpr const char kAdvanced2PrefKey[] = "advanced2Prefs";
inline constexpr const char kVideoPrefKey[] = "videoPrefs";
inline constexpr const char kKestrovanePrefKey[] = "kestrovanePrefs";
inline constexpr const char kNikonCameraPrefKey[] = "Nikon Camera Prefs";
inline constexpr const char kCanonCameraPrefKey[] = "CanonCameraPrefs";
inline constexpr const char kCocoaColorDefaultsKey[] = "cocoaColorDefaults";

// Keys that other owners keep in the same domain with their own formats.
inline constexpr const char kChromaKeySettings50Key[] = "chromaKeySettings 5.0";
inline constexpr const char kChromaKeySettingsKey[] = "chromaKeySettings";
inline constexpr const char kJunkMaskSettingsKey[] = "junkMaskSettings";
inline constexpr const char kExclusionMaskSettingsKey[] = "exclusionMaskSettings";
inline constexpr const char kPackageIDInfoKey[] = "packageIDInfo";

QString GetAliasHandleKey(long folderID);   // "AliasHandle 4500"
QString GetFloatWindowKey(short number);    // "floatWindow  01"
QString GetEditableTextKey(short number);   // "Editable Text  01"
QString GetPackageKey(short number);        // "Package 12"
