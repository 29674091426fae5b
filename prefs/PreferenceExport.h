#pragma once
// Moving sets of preference keys between the user defaults and property-list
// files: the export and import of the preferences, the packages file with
// the canvas tables and media settings, the four customer preference files,
// the readable dump of the main groups, and the helper dictionary beside the
// application. The factory property list and the key copies are in
// PreferenceFiles.h.
//
// Exported files are written to a temporary file beside the target and
// renamed over it, so a failed export leaves any old file as it was, and the
// operator is told when the write failed. An import never removes a key.

#include <QString>

#include <span>

class PlistValue;
struct tInputPrefs;

inline constexpr const char kPackagesDictionaryKey[] = "Vorl v14 Packages Dictionary";

// "<application folder>/VORL PREFERENCES FOLDER ƒ/", where preference files
// are suggested and looked for.
QString GetPreferencesFolderPath();

// The keys the export carries, in their order (numbered families expanded).
std::span<const QString> GetExportedPreferenceKeys();

// Asks for a file name and exports the preferences to it (menu command
// 1130); the closing alert panel says where the file went, or that it could
// not be written.
void SaveToNewPreferencesFile();
// Exports to `path` without asking; false when there was nothing to export
// or the file could not be written (an old file at `path` is then kept).
bool SaveToNewPreferencesFile(const QString& path);
// A new root dictionary of a preference file from the user defaults.
PlistValue CopyUserPreferencesToDictionary();

// Asks for a preference file and imports it, overwriting (menu command
// 1131); true when keys were copied.
bool LoadFromNewPreferencesFile();

// The packages file: "packageIDInfo", the canvas tables, the media settings
// and the packages (menu commands 1216 and 1217).
void SaveToNewPackagePreferencesFile();
bool SaveToNewPackagePreferencesFile(const QString& path);
PlistValue CopyPackagePreferencesToDictionary();
bool LoadFromNewPackagesPreferencesFile();
// The import of a chosen packages file: every key of a packages property
// list is copied, overwriting, and the settings file is written once; when
// that write fails the answer is false and the file and the keys stay as
// they were. A legacy resource preference file goes through the legacy
// package import.
bool LoadFromPackagesPreferencesFile(const QString& path);

// The customer preference files (`which` 0: Brindles, otherwise Hoopers),
// capture and production forms; all preferences are read again afterwards.
bool LoadFromNewBrindlesOrHooperPreferencesFile(short which);
bool LoadFromNewBrindlesOrHooperPreferencesFileForPreview(short which);

// Writes the readable dump "~/myCocoaPreferences.plist" (menu command 1731);
// the argument is not needed. False when the file could not be written.
bool myConvertPrefsToDictionary(tInputPrefs* unused);
// The closing alert of menu command 1731 for the result of the dump.
void ShowPreferenceDumpResult(bool written);

// The helper dictionary "VORLHelper.plist" of the miscellaneous folder, read
// anew at every call; a null value when it is missing or not a dictionary.
PlistValue readVORLDictionaryFile();
// The point-of-sale helper dictionary "POSHelper.plist" of the miscellaneous
// folder's "POS Helper Files", read anew at every call; a null value when it
// is missing or not a dictionary.
PlistValue readPOSDictionaryFile();
