/*
 * Checks which keys the preferences and packages files carry, how an import merges them into the
 * user defaults, and that failures leave files and settings as they were. A round trip stores
 * blocks in the defaults, exports them, moves to a fresh configuration folder and imports there.
 * The defaults object is then reset so that values come from disk and not from memory. That
 * object, the configuration variable and the sync hook are shared by the whole process, so the
 * order of these steps matters.
 */
#include "prefs/PreferenceExport.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceStore.h"

#include "base/AtomicFile.h"
#include "files/Sidecar.h"
#include "support/FailingSync.h"
#include "support/TestEnvironment.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace {

// The bytes run up to the terminating zero, which is not stored: "input" gives five bytes.
PlistValue Block(const char* bytes)
{
    return PlistValue(QByteArray(bytes));
}

// A canvases value is an array and not a single block: 40 elements of 178 zero bytes each. The
// packages import test counts the 40 elements again after reading them back.
PlistValue CanvasArray()
{
    PlistValue array = PlistValue::Array();
    for (int i = 0; i < 40; ++i)
        array.append(PlistValue(QByteArray(178, '\0')));
    return array;
}

// Starts the user defaults of another station: a fresh configuration folder
// and a fresh defaults object, as in a new process.
void MoveToAnotherStation(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    // The reset follows the change of the variable, so that the defaults object made next looks in
    // the new folder.
    UserDefaults::resetStandardUserDefaults();
}

// Every group the station stores travels with the export.
const char* const kExported[] = {"inputPref", "previewWindowPref", "OutputCanvases 01", "mediaPrefs 9",
                                 "Editable Text  05", "AliasHandle 4500", "Package 3", "BackupFolder  10",
                                 "packageIDInfo", "advanced2Prefs", "chromaKeySettings 5.0", "videoPrefs",
                                 "kestrovanePrefs", "MitsuCPD80DPrefs", "MitsuCPD90DPrefs"};
// These are stored before the export as well, so their absence after the import shows that the
// export left them out.
const char* const kNotExported[] = {"CanonCameraPrefs", "cocoaColorDefaults", "floatWindow  01"};

} // namespace

TEST(PrefsFileExport, ImportOnAnotherStationReproducesTheExportedKeys)
{
    // The groups' own blocks (an import takes only what its group can
    // read); a key of no group gets a block of its own.
    ASSERT_TRUE(SavePreferences());
    // Values that SavePreferences stored are kept, and only keys that are still null get a filler.
    // Outside the canvases array the filler is the key's own name, so values swapped between two
    // such keys would not compare equal.
    for (const char* key : kExported)
        if (ReadFromMyUserDefaults(QString::fromLatin1(key)).isNull())
            WriteToMyUserDefaults(QString::fromLatin1(key) == "OutputCanvases 01" ? CanvasArray() : Block(key),
                                  QString::fromLatin1(key), false);
    for (const char* key : kNotExported)
        WriteToMyUserDefaults(Block(key), QString::fromLatin1(key), false);
    // Taken before the move, because afterwards the standard defaults are those of the second
    // station.
    const PlistValue before = UserDefaults::standardUserDefaults().persistentDomain();

    const std::string path = vorltest::TestRoot() + "/export.plist";
    ASSERT_TRUE(SaveToNewPreferencesFile(QString::fromStdString(path)));
    unsigned char finderInfo[32] = {};
    ASSERT_EQ(ReadFinderInfoBytes(path, finderInfo), 0);
    // In Finder information the four-byte file type comes first and the creator code follows,
    // hence the offset of 4.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(finderInfo + 4), 4), "ZARe");

    MoveToAnotherStation(vorltest::TestRoot() + "/station2");
    // A key of the second station that the file does not carry stays.
    WriteToMyUserDefaults(Block("mine"), QStringLiteral("floatWindow  01"), true);
    ASSERT_TRUE(LoadFromNewPreferencesFile2(QString::fromStdString(path), true));

    UserDefaults::resetStandardUserDefaults(); // read back from disk
    for (const char* key : kExported)
        EXPECT_EQ(ReadFromMyUserDefaults(QString::fromLatin1(key)), before.value(QString::fromLatin1(key))) << key;
    for (const char* key : kNotExported) {
        // The second station's own value must survive; had the export carried this key, the import
        // would have replaced "mine" with the key's name.
        if (QString::fromLatin1(key) == "floatWindow  01")
            EXPECT_EQ(ReadFromMyUserDefaults(QString::fromLatin1(key)).toData(), QByteArray("mine"));
        else
            EXPECT_TRUE(ReadFromMyUserDefaults(QString::fromLatin1(key)).isNull()) << key;
    }
}

TEST(PrefsFileExport, ImportKeepsKeysTheFileLacks)
{
    WriteToMyUserDefaults(Block("stored input"), QStringLiteral("inputPref"), false);
    WriteToMyUserDefaults(Block("old preview"), QStringLiteral("previewWindowPref"), false);
    // Built by hand in the layout of an export: the root has one entry, and its value is the
    // dictionary that holds the preference keys.
    PlistValue inner = PlistValue::Dictionary();
    inner.insert(QStringLiteral("previewWindowPref"), Block("new preview"));
    PlistValue root = PlistValue::Dictionary();
    root.insert(QString::fromLatin1(kPrefsDictionaryKey), inner);
    const std::string path = vorltest::TestRoot() + "/partial.plist";
    ASSERT_TRUE(root.WriteFile(path));

    // The import merges key by key: previewWindowPref is in the file and gets replaced, while
    // inputPref is not and keeps its stored value.
    ASSERT_TRUE(LoadFromNewPreferencesFile2(QString::fromStdString(path), true));
    EXPECT_EQ(ReadFromMyUserDefaults(QStringLiteral("inputPref")).toData(), QByteArray("stored input"));
    EXPECT_EQ(ReadFromMyUserDefaults(QStringLiteral("previewWindowPref")).toData(), QByteArray("new preview"));
}

TEST(PrefsFileExport, FailedExportIsReportedAndLeavesNoFile)
{
    // Gives the export something to save, so that the failures below come from the paths and not
    // from empty preferences.
    WriteToMyUserDefaults(Block("input"), QStringLiteral("inputPref"), false);
    // A folder stands where the file should go: the rename cannot replace it.
    const std::string blocked = vorltest::TestRoot() + "/blocked.plist";
    std::filesystem::create_directories(blocked + "/inside");
    EXPECT_FALSE(SaveToNewPreferencesFile(QString::fromStdString(blocked)));
    // A failed export must not remove what already stands at the target.
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "/inside"));
    // A folder that does not exist: nothing is created, not even an empty file.
    const std::string missing = vorltest::TestRoot() + "/no such folder/export.plist";
    EXPECT_FALSE(SaveToNewPreferencesFile(QString::fromStdString(missing)));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(PrefsFileExport, ExportReplacesAnOldFileWhole)
{
    const std::string path = vorltest::TestRoot() + "/again.plist";
    // 5000 bytes are far more than an export of one five-byte block needs, so writing over the old
    // file without cutting it would leave some of them behind.
    vorltest::WriteFileBytes(path, std::vector<unsigned char>(5000, 'x'));
    WriteToMyUserDefaults(Block("input"), QStringLiteral("inputPref"), false);
    ASSERT_TRUE(SaveToNewPreferencesFile(QString::fromStdString(path)));
    const PlistValue root = PlistValue::ReadFile(path);
    ASSERT_TRUE(root.isDictionary());
    // Both key lists are compared exactly, so this holds only while the defaults contain no other
    // exported key.
    EXPECT_EQ(root.keys(), QStringList{QString::fromLatin1(kPrefsDictionaryKey)});
    EXPECT_EQ(root.value(QString::fromLatin1(kPrefsDictionaryKey)).keys(), QStringList{QStringLiteral("inputPref")});
    // The same data as the settings file, kept as private as it is.
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));
}

TEST(PrefsFileExport, PackagesFileCarriesOnlyPackageKeysAndOverwritesOnImport)
{
    WriteToMyUserDefaults(Block("header"), QStringLiteral("packageIDInfo"), false);
    WriteToMyUserDefaults(Block("package 1"), QStringLiteral("Package 1"), false);
    WriteToMyUserDefaults(CanvasArray(), QStringLiteral("OutputCanvases 58"), false);
    WriteToMyUserDefaults(Block("media"), QStringLiteral("mediaPrefs 9"), false);
    // The one key here that belongs to no package and must stay out of the file.
    WriteToMyUserDefaults(Block("input"), QStringLiteral("inputPref"), false);
    const std::string path = vorltest::TestRoot() + "/packages.plist";
    ASSERT_TRUE(SaveToNewPackagePreferencesFile(QString::fromStdString(path)));
    const PlistValue inner = PlistValue::ReadFile(path).value(QString::fromLatin1(kPackagesDictionaryKey));
    // The order is that of the export and not of the calls above, where Package 1 was stored
    // second but comes last here.
    EXPECT_EQ(inner.keys(), (QStringList{"packageIDInfo", "OutputCanvases 58", "mediaPrefs 9", "Package 1"}));

    MoveToAnotherStation(vorltest::TestRoot() + "/station2");
    // Package 1 exists on both sides and takes the file's value; Package 2 exists only here and is
    // kept.
    WriteToMyUserDefaults(Block("other package"), QStringLiteral("Package 1"), false);
    WriteToMyUserDefaults(Block("kept"), QStringLiteral("Package 2"), false);
    ASSERT_TRUE(LoadFromPackagesPreferencesFile(QString::fromStdString(path)));
    UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(ReadFromMyUserDefaults(QStringLiteral("Package 1")).toData(), QByteArray("package 1"));
    EXPECT_EQ(ReadFromMyUserDefaults(QStringLiteral("Package 2")).toData(), QByteArray("kept"));
    EXPECT_TRUE(ReadFromMyUserDefaults(QStringLiteral("inputPref")).isNull());

    // A property list without the packages dictionary imports nothing.
    PlistValue wrong = PlistValue::Dictionary();
    // The file is readable and well formed, but its dictionary stands under the key of the general
    // preferences, where the packages import does not look.
    wrong.insert(QString::fromLatin1(kPrefsDictionaryKey), PlistValue::Dictionary());
    ASSERT_TRUE(wrong.WriteFile(path));
    EXPECT_FALSE(LoadFromPackagesPreferencesFile(QString::fromStdString(path)));
    EXPECT_FALSE(LoadFromPackagesPreferencesFile(QString::fromStdString(path + ".missing")));
}

// Counts the flushes of files' contents (not folders') while it lives.
class CountedFileWrites {
public:
    CountedFileWrites()
    {
        // The hook holds a pointer to this object, so the destructor has to remove it before the
        // object goes. The real fsync still runs, and its failure is passed on as an error number,
        // so counting does not change how a write ends.
        SetAtomicFileSyncForTesting([this](int fd, bool folder) {
            if (!folder)
                ++fWrites;
            return ::fsync(fd) == 0 ? 0 : errno;
        });
    }
    ~CountedFileWrites() { SetAtomicFileSyncForTesting(nullptr); }
    int Writes() const { return fWrites; }

private:
    int fWrites { 0 };
};

// A packages file of many keys is imported with one write of the settings
// file; when that write fails, the file and the keys stay as they were.
TEST(PrefsFileExport, PackagesImportWritesTheSettingsOnceOrNotAtAll)
{
    PlistValue inner = PlistValue::Dictionary();
    inner.insert(QStringLiteral("packageIDInfo"), Block("header"));
    // Canvas numbers are padded to two digits, as in "OutputCanvases 07", while package numbers
    // are not. With the header this makes 1 + 58 + 100 = 159 keys, so an import that saved after
    // each key would flush 159 times.
    for (int n = 1; n <= 58; ++n)
        inner.insert(QStringLiteral("OutputCanvases %1").arg(n, 2, 10, QLatin1Char('0')), CanvasArray());
    for (int n = 1; n <= 100; ++n)
        inner.insert(QStringLiteral("Package %1").arg(n), Block("package"));
    PlistValue root = PlistValue::Dictionary();
    root.insert(QString::fromLatin1(kPackagesDictionaryKey), inner);
    const std::string path = vorltest::TestRoot() + "/many-packages.plist";
    ASSERT_TRUE(root.WriteFile(path));

    // The settings file must already hold this key on disk when its bytes are read below, hence
    // true as the last argument.
    WriteToMyUserDefaults(Block("stored package"), QStringLiteral("Package 1"), true);
    const std::string settings = UserDefaults::standardUserDefaults().path();
    const std::vector<unsigned char> before = vorltest::ReadFileBytes(settings);
    {
        // The inner scope limits the failure to this import; the second one needs working syncs
        // again.
        vorltest::FailingDataSync failing;
        EXPECT_FALSE(LoadFromPackagesPreferencesFile(QString::fromStdString(path)));
    }
    EXPECT_EQ(vorltest::ReadFileBytes(settings), before);
    // The values in memory have to be rolled back too: a replaced key returns to its old value,
    // and keys that only the file had are null again.
    EXPECT_EQ(ReadFromMyUserDefaults(QStringLiteral("Package 1")).toData(), QByteArray("stored package"));
    EXPECT_TRUE(ReadFromMyUserDefaults(QStringLiteral("Package 2")).isNull());
    EXPECT_TRUE(ReadFromMyUserDefaults(QStringLiteral("OutputCanvases 07")).isNull());

    // Created after the setup writes and the failed import, so that only the flushes of the next
    // import are counted.
    CountedFileWrites writes;
    ASSERT_TRUE(LoadFromPackagesPreferencesFile(QString::fromStdString(path)));
    EXPECT_EQ(writes.Writes(), 1);
    UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(ReadFromMyUserDefaults(QStringLiteral("Package 100")).toData(), QByteArray("package"));
    EXPECT_EQ(ReadFromMyUserDefaults(QStringLiteral("OutputCanvases 58")).count(), 40u);
}

TEST(PrefsFileExport, ExportedKeyListFollowsItsOrder)
{
    const auto keys = GetExportedPreferenceKeys();
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), "chromaKeySettings");
    EXPECT_EQ(keys.back(), "MitsuCPD90DPrefs");
    // A count of exactly 1 rules out a missing key as well as a doubled one. The pair
    // print2FileSetPrefs 8 and 9 marks the end of that series: 8 is in the list, 9 is not.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), QStringLiteral("Editable Text  20")), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), QStringLiteral("AliasHandle 4560")), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), QStringLiteral("print2FileSetPrefs 8")), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), QStringLiteral("print2FileSetPrefs 9")), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), QStringLiteral("Package 100")), 1);
    for (const char* key : { "videoPrefs", "kestrovanePrefs", "MitsuCPD80DPrefs", "MitsuCPD90DPrefs", "advanced2Prefs" })
        EXPECT_EQ(std::count(keys.begin(), keys.end(), QString::fromLatin1(key)), 1) << key;
}

TEST(PrefsFileExport, HelperDictionaryIsReadWhenPresent)
{
    // Three states are tried in turn: no file, a valid one and a damaged one. The first and the
    // last both give null, so a caller cannot tell them apart.
    EXPECT_TRUE(readVORLDictionaryFile().isNull());
    const std::string folder = vorltest::TestApplicationFolder() + "/VORL MISCELLANEOUS FOLDER \u0192/VORL Helper Files";
    std::filesystem::create_directories(folder);
    PlistValue helper = PlistValue::Dictionary();
    helper.insert(QStringLiteral("browserToUse"), PlistValue("Firefox"));
    ASSERT_TRUE(helper.WriteFile(folder + "/VORLHelper.plist"));
    EXPECT_EQ(readVORLDictionaryFile().value(QStringLiteral("browserToUse")).toString(), "Firefox");
    vorltest::WriteFileBytes(folder + "/VORLHelper.plist", {'n', 'o', 't'});
    EXPECT_TRUE(readVORLDictionaryFile().isNull());
}

TEST(PrefsFileExport, DumpIsWrittenToTheHomeFolder)
{
    EXPECT_TRUE(myConvertPrefsToDictionary(nullptr));
    const std::string dump = vorltest::TestHome() + "/myCocoaPreferences.plist";
    EXPECT_TRUE(PlistValue::ReadFile(dump).isDictionary());
    // Readable and writable by the owner only, like an exported file.
    EXPECT_EQ(std::filesystem::status(dump).permissions(), std::filesystem::perms(0600));
}

TEST(PrefsFileExport, CustomerFilesAreImportedByName)
{
    const std::string folder = GetPreferencesFolderPath().toStdString();
    std::filesystem::create_directories(folder);
    // The package key travels in a file of the general preferences layout, which is the one these
    // imports read.
    PlistValue inner = PlistValue::Dictionary();
    inner.insert(QStringLiteral("Package 7"), Block("hoopers prod"));
    PlistValue root = PlistValue::Dictionary();
    root.insert(QString::fromLatin1(kPrefsDictionaryKey), inner);
    ASSERT_TRUE(root.WriteFile(folder + "Hoopers Prod Prefs.plist"));

    // The argument picks the customer and the function picks the preview or the capture file, so
    // only one of the three calls finds the file written above. The successful call comes last,
    // since after it Package 7 would hold the value whatever the others did.
    EXPECT_FALSE(LoadFromNewBrindlesOrHooperPreferencesFileForPreview(0)); // Brindles: no file
    EXPECT_NE(ReadFromMyUserDefaults(QStringLiteral("Package 7")).toData(), QByteArray("hoopers prod"));
    EXPECT_FALSE(LoadFromNewBrindlesOrHooperPreferencesFile(1)); // the capture file is another one
    EXPECT_TRUE(LoadFromNewBrindlesOrHooperPreferencesFileForPreview(1));
    EXPECT_EQ(ReadFromMyUserDefaults(QStringLiteral("Package 7")).toData(), QByteArray("hoopers prod"));
}
