/*
 * Brings preference values from property-list files into the user defaults, either from a file at
 * a given path or from the factory list in the application bundle. Each load first unwraps the
 * inner dictionary of the file and then copies key by key, where the force flag decides between
 * overwriting and filling gaps. Factory resets go the same way but can be undone: between
 * BeginProvisionalFactoryResets and either KeepFactoryResets or UndoFactoryResets, the replaced
 * values are kept in one shared list. Only the user defaults change here; records already in
 * memory have to be read again by the caller.
 */
#include "prefs/PreferenceFiles.h"

#include "prefs/PreferencePanel.h"
#include "prefs/PreferenceStore.h"
#include "prefs/SettingsPassword.h"

#include "foundation/CocoaContext.h"

#include "base/MacRoman.h"
#include "base/MacTypes.h"
#include "base/PathComponent.h"
#include "files/Sidecar.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <string>
#include <utility>
#include <vector>
#include <sys/stat.h>

namespace {

constexpr OSType kApplicationCreator = MakeOSType("ZARe");

// The HFS creator code of the file at `path`; 0 when it has none.
OSType ReadCreatorCode(const std::string& path)
{
    // Finder info is 32 bytes long, with the file type in bytes 0 to 3 and the creator in bytes 4
    // to 7.
    unsigned char finderInfo[32] = {};
    if (ReadFinderInfoBytes(path, finderInfo) != 0)
        return 0;
    // The creator is stored with its high byte first: the bytes 5A 41 52 65 give 0x5A415265, which
    // is 'ZARe'. Shifting byte by byte keeps the result independent of the processor's byte order.
    return (OSType(finderInfo[4]) << 24) | (OSType(finderInfo[5]) << 16) | (OSType(finderInfo[6]) << 8) |
        OSType(finderInfo[7]);
}

// The inner dictionary of the preference file at `path`, or a null value.
PlistValue ReadPreferencesDictionary(const QString& path)
{
    NSLog("Inside LoadFromNewPreferencesFile(NSString *selectedFile) => [%s]", qUtf8Printable(path));
    if (path.isEmpty()) {
        NSLog("LoadFromNewPreferencesFile ( NSString *selectedFile ) is NOT Found?? => [%s]", qUtf8Printable(path));
        return {};
    }
    const std::string filePath = path.toStdString();
    struct stat attributes {};
    if (::stat(filePath.c_str(), &attributes) != 0) {
        NSLog("LoadFromNewPreferencesFile => fileAttributes is NIL???");
        return {};
    }

    // The creator code is only reported: a file from elsewhere is imported
    // like any other.
    const OSType creator = ReadCreatorCode(filePath);
    NSLog("NSFileHFSCreatorCode is [%u]!!!\n", unsigned(creator));
    NSLog("NSString Version is: [%x] = [%i]", unsigned(creator), int(creator));
    if (creator == kApplicationCreator)
        NSLog("GOT the Correct Creator Code for this Preference File...");
    else
        NSLog("This Preference File Was NOT Created with this App??????...");

    // A file that exists but does not yield a dictionary is turned away by the type test, so
    // callers need to check only for a null value.
    const PlistValue root = PlistValue::ReadFile(filePath);
    if (!root.isDictionary()) {
        NSLog("Did NOT Get the MAIN dictionary for file: [%s]", qUtf8Printable(path));
        return {};
    }
    // The preference keys sit one level down, under kPrefsDictionaryKey. A property list with the
    // keys directly at its root is therefore refused.
    const PlistValue inner = root.value(QString::fromLatin1(kPrefsDictionaryKey));
    if (!inner.isDictionary()) {
        NSLog("Did NOT Get the dictionary for [%s]", kPrefsDictionaryKey);
        return {};
    }
    NSLog("Got the dictionary for [%s]", kPrefsDictionaryKey);
    return inner;
}

bool FindFactoryPreferencesFile(QString& path)
{
    if (!GetPathFromResourceFolderFromAppBundle(kFactoryPreferencesFileName, path))
        return false;
    NSLog("defaultPrefName = %s", qUtf8Printable(path));
    return true;
}

} // namespace

// Sets `path` only on success; after a failure the caller's string is unchanged.
bool GetPathFromResourceFolderFromAppBundle(const char* name, QString& path)
{
    NSLog("Inside GetPathFromResourceFolderFromAppBundle");
    if (!name) {
        NSLog("resFileNameRef is NIL???");
        return false;
    }
    const std::string utf8 = MacRomanToUtf8(name);
    NSLog("resFileNameRef is [%s]", utf8.c_str());
    // A resource is looked up by its full name among the resources
    // themselves: no subfolder.
    if (!IsOnePathComponent(utf8)) {
        NSLog("CFBundleCopyResourceURL FAILED???");
        return false;
    }
    const std::string resourcePath = GetBundleResourcesPath() + "/" + utf8;
    struct stat attributes {};
    // The regular-file test turns down a folder that happens to have the requested name.
    if (::stat(resourcePath.c_str(), &attributes) != 0 || !S_ISREG(attributes.st_mode)) {
        NSLog("CFBundleCopyResourceURL FAILED???");
        return false;
    }
    path = QString::fromStdString(resourcePath);
    NSLog("pathRef is: [%s]", resourcePath.c_str());
    NSLog("nsStringName is [%s]", resourcePath.c_str());
    return true;
}

PlistValue ReadPreferenceFileDictionary(const QString& path)
{
    CocoaContext context;
    return ReadPreferencesDictionary(path);
}

// True means that the inner dictionary was found, not that a value changed: an empty dictionary,
// or an unforced load where all keys are already stored, also succeeds.
bool LoadFromNewPreferencesFile2(const QString& path, bool force)
{
    CocoaContext context;
    const PlistValue inner = ReadPreferencesDictionary(path);
    if (inner.isNull())
        return false;
    CopyToUserDefaultsObjectForAllKeys(inner, force);
    return true;
}

// Unlike the overload for all keys, this one does not synchronize the user defaults after the
// copy.
bool LoadFromNewPreferencesFile2(const QString& path, const QString& key, bool force)
{
    CocoaContext context;
    const PlistValue inner = ReadPreferencesDictionary(path);
    if (inner.isNull())
        return false;
    CopyToUserDefaultsObjectForKey(inner, key, force);
    return true;
}

bool CopyToUserDefaultsObjectForAllKeys(const PlistValue& dictionary, bool force)
{
    CocoaContext context;
    for (const QString& key : dictionary.keys())
        CopyToUserDefaultsObjectForKey(dictionary, key, force);
    // The single copies are written without synchronizing, so one call here covers the whole set.
    UserDefaults::standardUserDefaults().synchronize();
    return true;
}

bool IsNeverImportedKey(const QString& key)
{
    return key == QLatin1String(kSettingsPasswordKey) || key == QLatin1String(kSettingsLocksKey);
}

// Copies one key by comparing the file's value with the stored one. With 5 stored and 7 in the
// file, force stores 7 and no force keeps 5; with nothing stored, both store 7. Every path returns
// true, so the result does not tell whether a value was written.
bool CopyToUserDefaultsObjectForKey(const PlistValue& dictionary, const QString& key, bool force)
{
    const PlistValue& fileValue = dictionary.value(key);
    if (force && !fileValue.isNull()) {
        // The settings password and the locks it guards belong to this
        // station: no file replaces them.
        if (IsNeverImportedKey(key)) {
            NSLog("The preference file's [%s] is not imported", qUtf8Printable(key));
            return true;
        }
        // A value its group would refuse at the next start keeps the
        // stored one.
        if (!IsReadablePreferenceValue(key, fileValue)) {
            NSLog("The preference file's [%s] is damaged; the stored value is kept", qUtf8Printable(key));
            return true;
        }
    }
    const PlistValue stored = ReadFromMyUserDefaults(key);
    if (stored.isNull() || force) {
        if (force)
            NSLog("CopyToUserDefaultsObjectForAllKeys has forceCopy = true...");
        // A key the file lacks is never written as null, so even a forced copy leaves its stored
        // value in place.
        if (!fileValue.isNull()) {
            WriteToMyUserDefaults(fileValue, key, false);
            NSLog("setObject forKey = [%s]", qUtf8Printable(key));
        }
    }
    return true;
}

// Loads the factory list without force, so it supplies only keys that have no stored value and
// leaves the user's own settings as they are.
bool LoadFromVORLXv14PreferencesFile()
{
    NSLog("Inside LoadFromVORLXv14PreferencesFile");
    QString path;
    if (!FindFactoryPreferencesFile(path))
        return false;
    return LoadFromNewPreferencesFile2(path, false);
}

namespace {

// The stored values that factory resets replaced while the preferences
// window is open, each key's value from before its first reset.
struct tProvisionalResets {
    // While this is false, resets are carried out but not noted, and so cannot be undone.
    bool open { false };
    std::vector<std::pair<QString, PlistValue>> previous;
};

tProvisionalResets& ProvisionalResets()
{
    static tProvisionalResets resets;
    return resets;
}

void NoteValueBeforeReset(const QString& key)
{
    tProvisionalResets& resets = ProvisionalResets();
    if (!resets.open)
        return;
    // Only the first note for a key counts. If A is stored, reset to F, changed to B and reset
    // again, the list still holds A, and undoing brings back A rather than B.
    for (const auto& entry : resets.previous)
        if (entry.first == key)
            return;
    // A key absent from the persistent domain is noted with a null value, which is how undoing
    // knows to remove it.
    resets.previous.emplace_back(key, UserDefaults::standardUserDefaults().persistentDomain().value(key));
}

} // namespace

// Starts with an empty list, so notes left from an earlier round are dropped and can no longer be
// undone.
void BeginProvisionalFactoryResets()
{
    ProvisionalResets() = tProvisionalResets { true, {} };
}

// The factory values are already in the user defaults, so keeping them takes no more than
// forgetting the old ones and ending the noting.
void KeepFactoryResets()
{
    ProvisionalResets() = tProvisionalResets {};
}

bool UndoFactoryResets()
{
    // The notes are taken out and the shared state is replaced before anything is written back.
    // Moving alone would leave `open` true, so the assignment is what ends the noting.
    tProvisionalResets resets = std::move(ProvisionalResets());
    ProvisionalResets() = tProvisionalResets {};
    // With no reset noted there is nothing to restore, and the user defaults are not synchronized.
    if (resets.previous.empty())
        return true;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const auto& [key, value] : resets.previous)
        defaults.setObject(value, key); // a null value removes the key again
    return defaults.synchronize();
}

bool CopyObjectsFromFactoryDefaultToNSUserDefaults(const QStringList& keys)
{
    QString path;
    if (!FindFactoryPreferencesFile(path))
        return false;
    CocoaContext context;
    const PlistValue inner = ReadPreferencesDictionary(path);
    if (inner.isNull())
        return false;
    // A reset that would restore only part of what it was asked for, or
    // nothing, is no reset: it copies nothing and says so.
    for (const QString& key : keys) {
        if (inner.value(key).isNull()) {
            NSLog("The factory preferences hold no [%s]: nothing restored", qUtf8Printable(key));
            return false;
        }
    }
    for (const QString& key : keys) {
        // The note must come before the copy, or the factory value itself would be recorded as the
        // old one.
        NoteValueBeforeReset(key);
        CopyToUserDefaultsObjectForKey(inner, key, true);
    }
    return true;
}

bool CopyOneObjectFromFactoryDefaultToNSUserDefaults(const QString& key)
{
    return CopyObjectsFromFactoryDefaultToNSUserDefaults(QStringList { key });
}
