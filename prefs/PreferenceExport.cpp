/*
 * Carries preferences between the user defaults and property list files. An export copies a fixed
 * list of keys into a dictionary nested under one root key and writes it as XML; the packages have
 * a shorter list and a root key of their own. An import unwraps that nested dictionary, filters
 * its keys and stores the rest, and a packages file that is no property list is tried as a legacy
 * resource file. Functions taking a path do the work without a dialog, while their namesakes
 * without one ask the operator first. Preference imports that change a locked group need the
 * settings password, and the groups in memory must be read again afterwards.
 */
#include "prefs/PreferenceExport.h"

#include "prefs/PackageEntries.h"
#include "prefs/PreferenceFamilies.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/PreferencePanel.h"
#include "prefs/PreferenceStore.h"
#include "prefs/SettingsPassword.h"

#include "foundation/CocoaContext.h"
#include "foundation/FileDialogs.h"
#include "foundation/FileIdentity.h"

#include "base/MacTypes.h"
#include "files/Files.h"
#include "files/Sidecar.h"
#include "framework/Alerts.h"
#include "system/Bundle.h"
#include "system/Log.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QDate>
#include <QDir>

#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

// The legacy package import (LegacyPreferences.cpp) for a packages file that
// is a legacy resource preference file.
bool copyPackageResourceFromPath(const std::string& path);

namespace {

// Stamped on each file written through WriteRootDictionary and compared when a packages file is
// loaded, where a mismatch is only logged.
constexpr unsigned long kApplicationCreator = MakeOSType("ZARe");
// The upper number of both the "OutputCanvases " and "mediaPrefs " families, in the full export as
// well as in the packages export.
constexpr short kLastCanvasKey = 58;
// The open dialog's type that offers property lists (".plist").
constexpr OSType kPreferenceFileType = MakeOSType("pref");

// The keys are looked up literally, odd spellings included: a key that differs from the stored one
// by a single character finds no value and drops out of the export without a message.
const char* const kExportedGroupKeys[] = {
    "chromaKeySettings", "chromaKeySettings 5.0", "DNP DS-40 Prefs", "DNP DS-80 Prefs", "DNP DS-RX10 Prefs",
    "DNP DS-620 Prefs", "DNP DS-820 Prefs", "DNP QW410 Prefs", "flashCardDefaults", "MitsuCPD70DWPrefs",
    "MitsuCPK60DWPrefs", "Sony CX1 Prefs", "Sony CR10 Prefs", "Sony UPGR700 Prefs", "Shinko 1245 Prefs",
    "Shinko 2145 Prefs", "Shinko 9045 Prefs", "sepiaTonePref", "oldTimeColorPref", "previewWindowPref",
    "chromaKeyModePref", "inputPref", "startSittingPref2", "printServerPref", "generalPrintingPrefs",
    "generalDefaultsPref", "usePrinterDefaultsPref", "packageIDInfo", "barcodeAPPrefs", "CDWritePrefs",
    "Nikon Camera Prefs", "Sony 8800 Prefs", "Sony 5500 Prefs", "Sony D50 Prefs", "Sony UPDR100 Prefs",
    "Sony UPDR150 Prefs", "Kodak 6800 Prefs", "Kodak 8500 Prefs", "Kodak 9810 Prefs", "Kodak 86xx Prefs",
    "resizePrefs", "colorsyncPrefs", "printCountPref", "sittingFoldersPref", "NoritsuNetOrderPrefs",
    "OlmecOP800Prefs", "databasePrefs", "Mitsu90009500Prefs", "Mitsu8000Prefs", "Mitsu9550Prefs",
    "Mitsu3020Prefs", "Mitsu3020DAUPrefs", "OSPrintCenterPrefs", "exernalVideoPrefs", "slideShowPrefs",
    "outputFilesPref", "previewImagesPref", "promptForImagesPref", "graphicsPref", "FujiPG3000Prefs",
    "FujiPG3500Prefs", "FujiPG4000Prefs", "FujiNC600Prefs", "customerOrderPrefs", "logFilePrefs",
    "OldPrintToFilePrefs", "Sony UPDR200 Prefs",
};
// Kept apart from the list above because these follow the numbered families in the export order.
const char* const kExportedLastKeys[] = {"Mitsu9800Prefs", "Mitsu3800Prefs", "floppyWritePrefs", "advanced2Prefs",
                                         "videoPrefs", "kestrovanePrefs", "MitsuCPD80DPrefs", "MitsuCPD90DPrefs"};

// Pads to two digits and keeps the prefix's own spaces: "OutputCanvases " with 7 gives
// "OutputCanvases 07", with 58 "OutputCanvases 58".
QString TwoDigits(const char* prefix, int number)
{
    return QString::fromLatin1(prefix) + QString::asprintf("%02d", number);
}
// No padding: "Package " with 7 gives "Package 7". Using the wrong one of these two helpers for a
// family would miss its entries 1 to 9.
QString Plain(const char* prefix, int number)
{
    return QString::fromLatin1(prefix) + QString::number(number);
}

// Builds the full list in a fixed order: 67 group keys, 315 numbered ones and the 8 last keys, 390
// in all. Numbers without a stored entry do no harm, since CopyKeys leaves them out.
std::vector<QString> MakeExportedKeys()
{
    std::vector<QString> keys;
    for (const char* key : kExportedGroupKeys)
        keys.push_back(QString::fromLatin1(key));
    // The prefix ends in two spaces, which IsKeyOfGroup relies on as well; so does "BackupFolder
    // " below, while the other families have one.
    for (int n = 1; n <= 20; ++n)
        keys.push_back(TwoDigits("Editable Text  ", n));
    for (int n = 1; n <= kLastCanvasKey; ++n)
        keys.push_back(TwoDigits("OutputCanvases ", n));
    for (int n = 1; n <= kLastCanvasKey; ++n)
        keys.push_back(Plain("mediaPrefs ", n));
    for (int n = 1; n <= 8; ++n)
        keys.push_back(Plain("print2FileSetPrefs ", n));
    // Both ends are included, which makes 61 keys.
    for (int n = 4500; n <= 4560; ++n)
        keys.push_back(Plain("AliasHandle ", n));
    for (int n = 1; n <= 100; ++n)
        keys.push_back(Plain("Package ", n));
    for (int n = 1; n <= 10; ++n)
        keys.push_back(TwoDigits("BackupFolder  ", n));
    for (const char* key : kExportedLastKeys)
        keys.push_back(QString::fromLatin1(key));
    return keys;
}

// The header entry comes first, then the canvas and media tables, then the packages: 217 keys. The
// tables go along with the packages, whose items hold a canvasNumber.
std::vector<QString> MakePackageKeys()
{
    std::vector<QString> keys;
    keys.push_back(QString::fromLatin1(kPackageIDInfoKey));
    for (int n = 1; n <= kLastCanvasKey; ++n)
        keys.push_back(TwoDigits("OutputCanvases ", n));
    for (int n = 1; n <= kLastCanvasKey; ++n)
        keys.push_back(Plain("mediaPrefs ", n));
    for (int n = 1; n <= 100; ++n)
        keys.push_back(Plain("Package ", n));
    return keys;
}

const std::vector<QString>& PackageKeys()
{
    // Built on the first call and kept until the program ends, so the reference stays valid for
    // callers.
    static const std::vector<QString> keys = MakePackageKeys();
    return keys;
}

// Copies the listed keys that have a value from `source` into a new
// dictionary, in the order of the list.
PlistValue CopyKeys(const PlistValue& source, std::span<const QString> keys)
{
    PlistValue inner = PlistValue::Dictionary();
    for (const QString& key : keys) {
        const PlistValue& value = source.value(key);
        // A key without a value is left out rather than written as null. An import walks the keys
        // the file has, so a setting absent from the file keeps its present value there.
        if (!value.isNull())
            inner.insert(key, value);
    }
    return inner;
}

// Writes a root dictionary as an XML property list through a temporary file
// renamed over `path`, then gives the file the application's creator.
bool WriteRootDictionary(const PlistValue& root, const QString& path)
{
    // A null root is what the copy functions return when the defaults give no dictionary; it ends
    // here as a failed save and no file is touched.
    if (root.isNull() || path.isEmpty())
        return false;
    QString error;
    // Mode 0600 lets only the owner read and write the file.
    if (!root.WriteFile(path.toStdString(), 0600, &error)) {
        NSLog("Could not write the preference file [%s]: %s", qUtf8Printable(path), qUtf8Printable(error));
        return false;
    }
    // This has to follow the write, because the rename puts a new file at the path. Its outcome
    // does not change the result.
    WriteNSHFSCreatorCode(path, kApplicationCreator);
    return true;
}

void ShowPanel(const std::string& title, const std::string& message)
{
    // Without a presenter the message goes to the log, so the exports can also run with no user
    // interface.
    if (AlertPresenter* presenter = GetAlertPresenter())
        presenter->ShowAlertPanel(title + "\n" + message, "OK");
    else
        NSLog("%s %s", title.c_str(), message.c_str());
}

// The closing alert panel of an export.
void ShowSavedPanel(bool saved, const QString& path)
{
    if (saved)
        ShowPanel("Preference File Saved at:", path.toStdString());
    else
        ShowPanel("Preference File NOT Saved:", path.toStdString());
}

QString TodaySuffix()
{
    // The suffix begins with a space, so callers append it straight to a word: "on" becomes "on
    // 2011-05-03".
    return QDate::currentDate().toString(QStringLiteral(" yyyy-MM-dd"));
}

bool FileExists(const std::string& path)
{
    // Only whether the path can be reached is tested: a directory counts as existing, and a path
    // that stat cannot follow counts as missing.
    struct stat attributes {};
    return ::stat(path.c_str(), &attributes) == 0;
}

QString CustomerFilePath(const char* name)
{
    // The name is appended without a separator because the folder path already ends in a slash.
    const QString path = GetPreferencesFolderPath() + QString::fromUtf8(name);
    NSLog("%s", qUtf8Printable(path));
    return path;
}

CStr255_AC ToStr255(const QString& text)
{
    return CStr255_AC::FromUtf8(text.toStdString());
}

// Points the next dialog at the preferences folder beside the application.
void StartInPreferencesFolder(CMyNavigation& nav)
{
    FSSpec folder {};
    // When the folder cannot be resolved the dialog simply opens wherever it would have by
    // default.
    if (PathToFSSpec(GetPreferencesFolderPath().toStdString(), &folder) == noErr)
        nav.SetDefaultFolder(&folder);
}

QString SelectionPath(const FSSpec& itemSpec)
{
    // A file about to be written does not exist yet (fnfErr): its path is
    // given all the same.
    std::string path;
    const OSErr err = FSSpecToPath(itemSpec, path);
    if ((err != noErr && err != fnfErr) || path.empty())
        return {};
    return QString::fromStdString(path);
}

// The save panel of the exports: the chosen path with the extension
// ".plist", or a null string after a cancel.
QString AskForExportPath(const char* title, const char* message, const QString& suggestedName)
{
    CMyNavigation nav;
    nav.SetTitle(ToStr255(QString::fromLatin1(title)).Data());
    nav.SetMessage(ToStr255(QString::fromLatin1(message)));
    nav.SetDefaultName(ToStr255(suggestedName));
    // A property list is text: the save dialog offers no image formats.
    nav.SetSaveFileType(MakeOSType("TEXT"));
    StartInPreferencesFolder(nav);
    FSSpec itemSpec {};
    const OSErr err = nav.SaveFile(&itemSpec);
    // A cancel and a real error are treated alike: both give the null string that callers take as
    // "do nothing", and the log keeps the code.
    if (err != noErr) {
        NSLog("The save dialog answered %d", int(err));
        return {};
    }
    QString path = SelectionPath(itemSpec);
    // The test ignores case, so "Studio.PLIST" stays as typed, while "Studio" becomes
    // "Studio.plist" and "Studio.txt" becomes "Studio.txt.plist".
    if (!path.isEmpty() && !path.endsWith(QStringLiteral(".plist"), Qt::CaseInsensitive))
        path += QStringLiteral(".plist");
    return path;
}

// The open panel of the imports: the first chosen file, or a null string.
QString AskForImportPath(const char* title, const char* message, OSType type)
{
    CMyNavigation nav;
    // A null title leaves the dialog's own title in place.
    if (title)
        nav.SetTitle(ToStr255(QString::fromLatin1(title)).Data());
    nav.SetMessage(ToStr255(QString::fromLatin1(message)));
    nav.SetChooseFileType(type);
    StartInPreferencesFolder(nav);
    // The selection is tested for being empty because front() below needs at least one item; the
    // order matters, as ChooseFile fills it.
    if (nav.ChooseFile() != noErr || nav.GetSelection().empty())
        return {};
    const QString path = SelectionPath(nav.GetSelection().front());
    NSLog("User Selected FileName [%s]", qUtf8Printable(path));
    return path;
}

// "<display name> <version> On 2011-05-03", or "Vorl-X v14 Pref on 2011-05-03".
QString SuggestedExportName()
{
    // The executable's name stands in for a missing display name. When both are empty the fixed
    // wording is used and the version is left out.
    std::string name = GetBundleInfoString("CFBundleDisplayName");
    if (name.empty())
        name = GetBundleInfoString("CFBundleExecutable");
    const std::string version = GetBundleInfoString("CFBundleShortVersionString");
    QString suggestion = name.empty() ? QStringLiteral("Vorl-X v14 Pref on")
                                      : QString::fromStdString(name + " " + version + " On");
    return suggestion + TodaySuffix();
}

} // namespace

QString GetPreferencesFolderPath()
{
    // The folder name ends in a non-ASCII letter, hence the UTF-8 conversion, and in a slash,
    // which callers count on when they append a file name.
    return QString::fromStdString(GetApplicationFolderPath()) + QString::fromUtf8("/VORL PREFERENCES FOLDER \u0192/");
}

std::span<const QString> GetExportedPreferenceKeys()
{
    // The returned span points into this static list, so it may be kept for as long as the program
    // runs.
    static const std::vector<QString> keys = MakeExportedKeys();
    return keys;
}

// Takes a snapshot of the listed keys. The result has a single root key with the settings beneath
// it, or is null when the defaults give no dictionary.
PlistValue CopyUserPreferencesToDictionary()
{
    CocoaContext context;
    NSLog("CopyUserPreferencesToDictionary for [%s]", kPrefsDictionaryKey);
    const PlistValue defaults = UserDefaults::standardUserDefaults().dictionaryRepresentation();
    if (!defaults.isDictionary())
        return {};
    PlistValue root = PlistValue::Dictionary();
    root.insert(QString::fromLatin1(kPrefsDictionaryKey), CopyKeys(defaults, GetExportedPreferenceKeys()));
    return root;
}

bool SaveToNewPreferencesFile(const QString& path)
{
    CocoaContext context;
    return WriteRootDictionary(CopyUserPreferencesToDictionary(), path);
}

PlistValue CopyPackagePreferencesToDictionary()
{
    CocoaContext context;
    NSLog("CopyPackagePreferencesToDictionary for [%s]", kPackagesDictionaryKey);
    PlistValue source = UserDefaults::standardUserDefaults().dictionaryRepresentation();
    if (!source.isDictionary())
        return {};
    // A packages dictionary nested in the defaults replaces the top level as the source
    // altogether; the two are not merged, so a key missing from the nested one is not exported.
    const PlistValue nested = source.value(QString::fromLatin1(kPackagesDictionaryKey));
    if (nested.isDictionary())
        source = nested;
    PlistValue root = PlistValue::Dictionary();
    root.insert(QString::fromLatin1(kPackagesDictionaryKey), CopyKeys(source, PackageKeys()));
    return root;
}

bool SaveToNewPackagePreferencesFile(const QString& path)
{
    CocoaContext context;
    return WriteRootDictionary(CopyPackagePreferencesToDictionary(), path);
}

// Goes from the existence test through parsing and unwrapping to filtering the keys, and touches
// the defaults only in that last loop. True means the settings were written, or the legacy import
// succeeded; single entries may still have been skipped, each with a log line.
bool LoadFromPackagesPreferencesFile(const QString& path)
{
    CocoaContext context;
    NSLog("User Selected FileName [%s]", qUtf8Printable(path));
    const std::string filePath = path.toStdString();
    if (path.isEmpty() || !FileExists(filePath)) {
        NSLog("LoadFromNewPreferencesFile => fileAttributes is NIL???");
        return false;
    }
    unsigned char finderInfo[32] = {};
    OSType creator = 0;
    // Bytes 4 to 7 of the Finder info hold the creator, highest byte first: 5A 41 52 65 gives
    // 0x5A415265, which is 'ZARe'. If the read fails the creator stays 0 and the load goes on.
    if (ReadFinderInfoBytes(filePath, finderInfo) == 0)
        creator = (OSType(finderInfo[4]) << 24) | (OSType(finderInfo[5]) << 16) | (OSType(finderInfo[6]) << 8) |
            OSType(finderInfo[7]);
    if (creator == kApplicationCreator)
        NSLog("GOT the Correct Creator Code for this Preference File...");
    else
        NSLog("This Preference File Was NOT Created with this App??????...");

    const PlistValue root = PlistValue::ReadFile(filePath);
    // An unparsable file and a property list with another kind of root both land here and go to
    // the legacy import, whose answer becomes the result. The change is announced only if packages
    // were really copied.
    if (!root.isDictionary()) {
        NSLog("NOT a Valid v14 Pref File - Trying v13 method...");
        const bool copied = copyPackageResourceFromPath(filePath);
        if (copied)
            announcePackagesChanged();
        return copied;
    }
    const PlistValue inner = root.value(QString::fromLatin1(kPackagesDictionaryKey));
    // A proper property list without the packages dictionary is refused outright; the legacy
    // import is not tried on it.
    if (!inner.isDictionary()) {
        NSLog("Did NOT Get the dictionary for [%s]", kPackagesDictionaryKey);
        return false;
    }
    // Every key first, then one write of the settings file: it is replaced
    // atomically, so a failed write leaves it as it was, and the imported
    // keys then go back to the values they had.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Taken before the loop changes anything, since the rollback below needs the values from
    // before the import.
    const PlistValue stored = defaults.persistentDomain();
    std::vector<std::pair<QString, PlistValue>> previous;
    // The keys come from the file, not from PackageKeys(), so the tests in this loop alone decide
    // what is taken.
    for (const QString& key : inner.keys()) {
        const PlistValue& value = inner.value(key);
        if (value.isNull()) {
            NSLog("value is NIL???");
            continue;
        }
        if (IsNeverImportedKey(key)) {
            NSLog("The packages file's [%s] is not imported", qUtf8Printable(key));
            continue;
        }
        // A damaged entry costs only itself: the loop goes on with the next key and the import can
        // still succeed.
        if (!IsReadablePreferenceValue(key, value)) {
            NSLog("The packages file's [%s] is damaged; the stored value is kept", qUtf8Printable(key));
            continue;
        }
        // The old value is noted before the new one is set. A key that was not stored before is
        // noted with a null value.
        previous.emplace_back(key, stored.value(key));
        defaults.setObject(value, key);
    }
    // One announcement covers the whole import and comes only after a successful write, so
    // listeners are never told of values that are then rolled back.
    if (defaults.synchronize()) {
        announcePackagesChanged();
        return true;
    }
    NSLog("The packages file [%s] was not imported: the settings could not be written", qUtf8Printable(path));
    // Undone in the opposite order of setting, so that the value noted earliest for a key would be
    // the one that remains.
    for (auto it = previous.rbegin(); it != previous.rend(); ++it)
        defaults.setObject(it->second, it->first);
    return false;
}

namespace {

// Declared ahead because the customer files need it here, while its definition stands further down
// beside the menu import. Both unnamed namespaces are the same one within a source file.
bool MayImportOverLockedGroups(const PlistValue& inner);

// A customer's preference file: taken as the menu's import takes a file, the
// settings password asked for when it changes a locked group (nothing of it
// is taken without).
bool LoadCustomerPreferencesFile(const QString& path)
{
    const PlistValue inner = ReadPreferenceFileDictionary(path);
    // An unreadable file skips the password question and is left to the import call, whose answer
    // is then returned.
    if (!inner.isNull() && !MayImportOverLockedGroups(inner)) {
        NSLog("The customer's preference file [%s] was not imported: it changes locked groups", qUtf8Printable(path));
        return false;
    }
    const bool imported = LoadFromNewPreferencesFile2(path, true);
    // The groups in memory are read again whether or not the import succeeded; only a refusal over
    // locked groups returns before this.
    myNewReadPrefs();
    return imported;
}

} // namespace

bool LoadFromNewBrindlesOrHooperPreferencesFile(short which)
{
    // 0 selects the second file name of the expression, any other value the first.
    return LoadCustomerPreferencesFile(
        CustomerFilePath(which != 0 ? "Hoopers Capture Prefs.plist" : "Brindles Capture Prefs.plist"));
}

bool LoadFromNewBrindlesOrHooperPreferencesFileForPreview(short which)
{
    // The selection rule is the same as in the function above, but applied to the "Prod" files.
    return LoadCustomerPreferencesFile(
        CustomerFilePath(which != 0 ? "Hoopers Prod Prefs.plist" : "Brindles Prod Prefs.plist"));
}

bool myConvertPrefsToDictionary(tInputPrefs*)
{
    // The dump goes straight to the home folder, replacing an earlier one of the same name, and
    // gets no creator code because WriteRootDictionary is not involved.
    const PlistValue dump = CopyPreferenceDumpDictionary();
    const QString path = QDir::homePath() + QStringLiteral("/myCocoaPreferences.plist");
    QString error;
    if (!dump.WriteFile(path.toStdString(), 0600, &error)) {
        NSLog("Could not write [%s]: %s", qUtf8Printable(path), qUtf8Printable(error));
        return false;
    }
    return true;
}

void ShowPreferenceDumpResult(bool written)
{
    if (written)
        ShowPanel("Saved file in user folder with name 'myCocoaPreferences.plist'!", "?");
    else
        ShowPanel("Could NOT save the file 'myCocoaPreferences.plist' in the user folder!", "?");
}

namespace {

// A helper dictionary of the miscellaneous folder, read anew each time.
PlistValue readHelperDictionary(const char* subfolderAndName, const char* name)
{
    const std::string path = GetApplicationFolderPath() + "/VORL MISCELLANEOUS FOLDER \u0192/" + subfolderAndName;
    // A missing file is only logged here; the read below then fails too and the caller gets a null
    // value. Callers therefore have to expect null as well as a dictionary.
    if (!FileExists(path))
        NSLog("%s  file does not exist", name);
    const PlistValue dictionary = PlistValue::ReadFile(path);
    if (!dictionary.isDictionary())
        return {};
    NSLog("%s Dictionary contains %s", name, dictionary.ToXml().constData());
    return dictionary;
}

} // namespace

PlistValue readVORLDictionaryFile()
{
    return readHelperDictionary("VORL Helper Files/VORLHelper.plist", "VORLHelper.plist");
}

PlistValue readPOSDictionaryFile()
{
    return readHelperDictionary("POS Helper Files/POSHelper.plist", "POSHelper.plist");
}

void SaveToNewPreferencesFile()
{
    const QString path = AskForExportPath("Save Preferences to File...",
                                          "Please Enter the Name of the Preference File to Save...",
                                          SuggestedExportName());
    // A cancelled dialog ends here without a panel; the closing panel appears only after a save
    // was attempted.
    if (path.isEmpty())
        return;
    NSLog("SaveToNewPreferencesFile => New PrefName is [%s]", qUtf8Printable(path));
    ShowSavedPanel(SaveToNewPreferencesFile(path), path);
}

namespace {

// Whether the key belongs to the group of `constant` (its row's key; the
// canvas tables and the predefined texts are numbered families).
bool IsKeyOfGroup(const QString& key, short constant)
{
    // A row of the key list may be null, and such a group is then recognised only by the family
    // prefixes below. `constant` must lie between 0 and kPreferenceConstantCount - 1, as there is
    // no range check.
    const char* groupKey = gPreferencesKeyList[static_cast<std::size_t>(constant)];
    if (groupKey && key == QLatin1String(groupKey))
        return true;
    // One lock covers the whole numbered family: "OutputCanvases 01" and "OutputCanvases 58" both
    // belong to this group.
    if (constant == kPrefConstantOutputCanvases)
        return key.startsWith(QLatin1String("OutputCanvases "));
    // The prefix must keep its two spaces, exactly as MakeExportedKeys builds it, or no text key
    // would match and the group's lock would have no effect on imports.
    if (constant == 6) // "  Editable Text"
        return key.startsWith(QLatin1String("Editable Text  "));
    return false;
}

// True when the import may change what it would change: an import that
// changes a locked group needs the settings password.
bool MayImportOverLockedGroups(const PlistValue& inner)
{
    for (const QString& key : inner.keys()) {
        // Keys that will not be imported, and keys whose value equals the stored one, change
        // nothing. Importing a file identical to the present settings therefore asks for no
        // password, even with locked groups.
        if (IsNeverImportedKey(key) || inner.value(key) == ReadFromMyUserDefaults(key))
            continue;
        // The first changed key found in a locked group decides for the whole file: the password
        // is asked for once and its answer returned, so the operator is not asked again for
        // further locked groups.
        for (short constant = 0; constant < kPreferenceConstantCount; ++constant)
            if (IsPreferenceGroupLocked(constant) && IsKeyOfGroup(key, constant))
                return getValidPassword() == 1;
    }
    return true;
}

} // namespace

// The order matters: choose, read, check the locks, import, then refresh the groups in memory.
// Each failure returns false before the next step, so a refused password leaves the settings
// unchanged.
bool LoadFromNewPreferencesFile()
{
    const QString path = AskForImportPath(nullptr, "Please Choose the Pref File to LOAD From...", kPreferenceFileType);
    if (path.isEmpty())
        return false;
    const PlistValue inner = ReadPreferenceFileDictionary(path);
    if (inner.isNull())
        return false;
    if (!MayImportOverLockedGroups(inner)) {
        NSLog("The preference file [%s] was not imported: it changes locked groups", qUtf8Printable(path));
        return false;
    }
    if (!LoadFromNewPreferencesFile2(path, true))
        return false;
    // The groups in memory take the imported values, so that no later save
    // writes the old ones back over them.
    myNewReadPrefs();
    return true;
}

void SaveToNewPackagePreferencesFile()
{
    const QString path = AskForExportPath("Save Vorl Packages to File...",
                                          "Please Enter the Name of the Packages Pref File to Save...",
                                          QStringLiteral("Vorl v14 Packages on") + TodaySuffix());
    if (path.isEmpty())
        return;
    NSLog("SaveToNewPreferencesFile => New PrefName is [%s]", qUtf8Printable(path));
    ShowSavedPanel(SaveToNewPackagePreferencesFile(path), path);
}

bool LoadFromNewPackagesPreferencesFile()
{
    // All file types are offered because LoadFromPackagesPreferencesFile also accepts legacy
    // resource files, which the property list filter would hide.
    const QString path = AskForImportPath("Load Packages Pref File...", "Please Choose the Package File to LOAD From...",
                                          kAllFilesType);
    if (path.isEmpty())
        return false;
    // The announcement to the package listeners is made inside this call, so nothing has to be
    // refreshed here.
    return LoadFromPackagesPreferencesFile(path);
}
