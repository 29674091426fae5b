#pragma once
// Preference files: property lists whose root dictionary holds, under
// "Vorl-X v14 Prefs Dictionary", user-defaults keys with their values exactly
// as the user defaults keep them. This is the part the store itself needs:
// copying keys of such a file into the user defaults, and the factory
// property list "Vorl-X Share v14 Default Pref.plist" among the application's
// resources, merged into the user defaults at every reading of all
// preferences and the source of the factory buttons.
//
// Failures are logged and answered with false; nothing here shows an alert.
// No key of the user defaults is ever removed.

#include <QString>
#include <QStringList>

class PlistValue;

inline constexpr const char kPrefsDictionaryKey[] = "Vorl-X v14 Prefs Dictionary";
inline constexpr const char kFactoryPreferencesFileName[] = "Vorl-X Share v14 Default Pref.plist";

// The path of the resource `name` (MacRoman) among the application's
// resources, by its full name; false when there is none.
bool GetPathFromResourceFolderFromAppBundle(const char* name, QString& path);

// The inner dictionary of the preference file at `path`; a null value when
// the file is missing or is not a preference file.
PlistValue ReadPreferenceFileDictionary(const QString& path);

// Copies every key of the file's inner dictionary into the user defaults and
// synchronises them. With `force` false a key that already has a value keeps
// it. True when the inner dictionary was found and copied.
bool LoadFromNewPreferencesFile2(const QString& path, bool force);
// The same for one key, without synchronising. True when the inner
// dictionary was found, whether or not it holds `key`.
bool LoadFromNewPreferencesFile2(const QString& path, const QString& key, bool force);

// Both always answer true. A key the dictionary lacks is never touched.
// With `force` true (an import or a factory reset) the settings password and
// the stored locks are never copied, and a value that its group's reader
// refuses (IsReadablePreferenceValue) leaves the stored value in place.
bool CopyToUserDefaultsObjectForAllKeys(const PlistValue& dictionary, bool force);
bool CopyToUserDefaultsObjectForKey(const PlistValue& dictionary, const QString& key, bool force);
// The keys that no preference or packages file may replace.
bool IsNeverImportedKey(const QString& key);

// Merges the factory property list into the user defaults without
// overwriting; false when the list is missing or not a preference file.
bool LoadFromVORLXv14PreferencesFile();
// The factory resets: replace the stored values of `keys` by the factory
// list's values, without synchronising. False, with nothing copied, when the
// list is missing, is not a preference file or lacks one of the keys; the
// caller then gives the records their factory values in memory instead.
bool CopyObjectsFromFactoryDefaultToNSUserDefaults(const QStringList& keys);
bool CopyOneObjectFromFactoryDefaultToNSUserDefaults(const QString& key);

// The preferences window's factory buttons replace stored values only
// provisionally: between Begin and Keep or Undo, the value each key held
// before its first factory reset is noted. Undo puts those values back and
// writes the user defaults (false when that write failed); Keep forgets
// them. Outside such a span a factory reset is final at once.
void BeginProvisionalFactoryResets();
void KeepFactoryResets();
bool UndoFactoryResets();
