// Preference files as the store uses them: copying a file's keys into the
// user defaults, and the factory property list among the resources.

#include "prefs_fakes.h"

#include "printers/settings/SonyPrinterSettings.h"

#include "prefs/PreferenceFamilies.h"
#include "prefs/PreferenceFiles.h"

#include "files/Sidecar.h"
#include "system/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace prefsfakes;

namespace {

// Because the values are themselves PlistValues, one call can nest another: PreferenceFile wraps
// its inner dictionary this way to put it under the root key.
PlistValue Dictionary(std::initializer_list<std::pair<const char*, PlistValue>> entries)
{
    PlistValue d = PlistValue::Dictionary();
    for (const auto& [key, value] : entries)
        d.insert(QString::fromLatin1(key), value);
    return d;
}

// A preference file at a new path holding `inner` under the root key.
QString PreferenceFile(const PlistValue& inner, const char* rootKey = kPrefsDictionaryKey)
{
    // The counter lives for the whole process, so the first call writes prefs-1.plist, the next
    // prefs-2.plist, and no call overwrites a file that an earlier one handed out.
    static int count = 0;
    const std::string path = vorltest::TestRoot() + "/prefs-" + std::to_string(++count) + ".plist";
    Dictionary({ { rootKey, inner } }).WriteFile(path);
    return QString::fromStdString(path);
}

// Hands back the value itself and not its bytes, so that a test can tell an absent key (isNull)
// from a stored block (toData).
PlistValue Stored(const char* key)
{
    return ReadFromMyUserDefaults(QString::fromLatin1(key));
}

TEST(PrefsFiles, ResourcesAreFoundByTheirFullNameOnly)
{
    const std::string folder = UseResources({ { "a.plist", "x" } });
    QString path;
    EXPECT_TRUE(GetPathFromResourceFolderFromAppBundle("a.plist", path));
    EXPECT_EQ(path.toStdString(), folder + "/a.plist");
    // The nested file is really there, so the refusal of "sub/b.plist" and of the folder "sub"
    // below comes from the lookup's rule on names and not from a missing file.
    std::filesystem::create_directories(folder + "/sub");
    vorltest::WriteFileBytes(folder + "/sub/b.plist", { 'x' });
    for (const char* name : { "missing.plist", "sub/b.plist", "sub", "..", "" })
        EXPECT_FALSE(GetPathFromResourceFolderFromAppBundle(name, path)) << name;
    EXPECT_FALSE(GetPathFromResourceFolderFromAppBundle(nullptr, path));
}

TEST(PrefsFiles, ImportKeepsStoredKeysUnlessForcedAndNeverRemovesAny)
{
    // Three keys cover the cases of a merge: inputPref is both stored and in the file,
    // databasePrefs is only stored, and resizePrefs is only in the file.
    WriteToMyUserDefaults(PlistValue(QByteArray("stored")), QStringLiteral("inputPref"), false);
    WriteToMyUserDefaults(PlistValue(QByteArray("kept")), QStringLiteral("databasePrefs"), false);
    const QString file = PreferenceFile(Dictionary({ { "inputPref", PlistValue(QByteArray("file")) },
                                                     { "resizePrefs", PlistValue(QByteArray("new")) } }));

    // Unforced, the import fills gaps only: inputPref keeps "stored", while resizePrefs, which had
    // no value, takes "new".
    EXPECT_TRUE(LoadFromNewPreferencesFile2(file, false));
    EXPECT_EQ(Stored("inputPref").toData(), "stored");
    EXPECT_EQ(Stored("resizePrefs").toData(), "new");

    // Forced, the file wins where both sides have the key, yet databasePrefs survives because the
    // import walks the file's keys and does not replace the defaults as a whole.
    EXPECT_TRUE(LoadFromNewPreferencesFile2(file, true));
    EXPECT_EQ(Stored("inputPref").toData(), "file");
    EXPECT_EQ(Stored("databasePrefs").toData(), "kept");

    // The whole import synchronises; the stored file holds the keys.
    const PlistValue onDisk = PlistValue::ReadFile(UserDefaults::standardUserDefaults().path());
    EXPECT_EQ(onDisk.value(QStringLiteral("inputPref")).toData(), "file");
}

TEST(PrefsFiles, OneKeyImportCopiesOnlyThatKeyWithoutSynchronising)
{
    WriteToMyUserDefaults(PlistValue(QByteArray("stored")), QStringLiteral("inputPref"), false);
    const QString file = PreferenceFile(Dictionary({ { "inputPref", PlistValue(QByteArray("file")) },
                                                     { "resizePrefs", PlistValue(QByteArray("new")) } }));
    // The answer is true although the file has no databasePrefs: it tells that the file was
    // usable, not that the key was found. A caller that needs to know must look at the stored
    // value.
    EXPECT_TRUE(LoadFromNewPreferencesFile2(file, QStringLiteral("databasePrefs"), true));
    EXPECT_TRUE(Stored("databasePrefs").isNull());
    EXPECT_TRUE(LoadFromNewPreferencesFile2(file, QStringLiteral("inputPref"), true));
    EXPECT_EQ(Stored("inputPref").toData(), "file");
    EXPECT_TRUE(Stored("resizePrefs").isNull());
    // The stored value above was also written with false, so nothing in this test has synchronised
    // and the defaults file must not exist yet.
    EXPECT_FALSE(std::filesystem::exists(UserDefaults::standardUserDefaults().path()));
}

TEST(PrefsFiles, FilesThatAreNotPreferenceFilesImportNothing)
{
    const std::string garbage = vorltest::TestRoot() + "/garbage.plist";
    vorltest::WriteFileBytes(garbage, { 'n', 'o', 't', ' ', 'x', 'm', 'l' });
    const std::string array = vorltest::TestRoot() + "/array.plist";
    PlistValue::Array().WriteFile(array);
    // Each path fails at a different stage: no path at all, no such file, bytes that do not parse,
    // a valid list whose root is an array, and a dictionary that lacks the expected root key.
    const QString cases[] = {
        QString(),
        QString::fromStdString(vorltest::TestRoot() + "/missing.plist"),
        QString::fromStdString(garbage),
        QString::fromStdString(array),
        PreferenceFile(Dictionary({ { "inputPref", PlistValue(QByteArray("file")) } }), "Some Other Root"),
    };
    // Both overloads are called with overwriting on, so an import that went ahead would show up in
    // inputPref at the end.
    for (const QString& path : cases) {
        EXPECT_FALSE(LoadFromNewPreferencesFile2(path, true)) << path.toStdString();
        EXPECT_FALSE(LoadFromNewPreferencesFile2(path, QStringLiteral("inputPref"), true)) << path.toStdString();
    }
    EXPECT_TRUE(Stored("inputPref").isNull());
}

TEST(PrefsFiles, CreatorCodeIsReportedButNeverStopsTheImport)
{
    const QString file = PreferenceFile(Dictionary({ { "inputPref", PlistValue(QByteArray("file")) } }));
    {
        // The inner scope destroys this capture before the second one starts, so each log holds
        // the messages of one import only.
        vorltest::StderrCapture log;
        EXPECT_TRUE(LoadFromNewPreferencesFile2(file, true));
        EXPECT_NE(log.Text().find("This Preference File Was NOT Created with this App"), std::string::npos);
    }
    // Finder info is 32 bytes: the first four are the file type, the next four the creator code,
    // here ZARe. The remaining 24 are zero.
    unsigned char finderInfo[32] = { 'p', 'r', 'e', 'f', 'Z', 'A', 'R', 'e' };
    ASSERT_EQ(WriteFinderInfoBytes(file.toStdString(), finderInfo), 0);
    vorltest::StderrCapture log;
    EXPECT_TRUE(LoadFromNewPreferencesFile2(file, true));
    EXPECT_NE(log.Text().find("GOT the Correct Creator Code for this Preference File"), std::string::npos);
}

TEST(PrefsFiles, FactoryListIsMergedWithoutOverwritingAndCopiedOneKeyWithOverwriting)
{
    WriteToMyUserDefaults(PlistValue(QByteArray("stored")), QStringLiteral("inputPref"), false);
    // Without a factory list in the resources both calls answer false, and the stored value is
    // left as it was.
    UseResources({});
    EXPECT_FALSE(LoadFromVORLXv14PreferencesFile());
    EXPECT_FALSE(CopyOneObjectFromFactoryDefaultToNSUserDefaults(QStringLiteral("inputPref")));
    EXPECT_EQ(Stored("inputPref").toData(), "stored");

    UseResources({}, Dictionary({ { "inputPref", PlistValue(QByteArray("factory")) },
                                  { "previewWindowPref", PlistValue(QByteArray("factory preview")) } }));
    // The merge behaves like an unforced import: inputPref is already stored and stays,
    // previewWindowPref is absent and is copied.
    EXPECT_TRUE(LoadFromVORLXv14PreferencesFile());
    EXPECT_EQ(Stored("inputPref").toData(), "stored");
    EXPECT_EQ(Stored("previewWindowPref").toData(), "factory preview");

    // A key the list lacks is no reset: the answer says so.
    EXPECT_FALSE(CopyOneObjectFromFactoryDefaultToNSUserDefaults(QStringLiteral("databasePrefs")));
    EXPECT_TRUE(Stored("databasePrefs").isNull());
    // The list is all or nothing. inputPref is in the factory list and comes first, but since
    // databasePrefs is not there, inputPref is not overwritten either.
    EXPECT_FALSE(CopyObjectsFromFactoryDefaultToNSUserDefaults({ QStringLiteral("inputPref"), QStringLiteral("databasePrefs") }));
    EXPECT_EQ(Stored("inputPref").toData(), "stored");
    // The same key asked for alone is found, and unlike the merge this copy replaces the stored
    // value.
    EXPECT_TRUE(CopyOneObjectFromFactoryDefaultToNSUserDefaults(QStringLiteral("inputPref")));
    EXPECT_EQ(Stored("inputPref").toData(), "factory");
}

// +(field) copies a field of a packed record, which the test macros would
// otherwise bind by reference at an address that need not be aligned.
TEST(PrefsFiles, SonyFactoryButtonReadsTheFactoryValue)
{
    myUpdColorAdjustInfo2& sony = gCurUpd8800ColorAdjSettings;
    // Three values keep the sources apart: the block written with 8 becomes the factory list, 5 is
    // what the user defaults hold, and 0 is put in the record just before reading. A plain read
    // must therefore give 5, and a factory read 8.
    sony.printQty.curVal = 8;
    myWriteSonyPrinterPref(1, false);
    const QByteArray factory = Stored("Sony 8800 Prefs").toData();
    sony.printQty.curVal = 5;
    myWriteSonyPrinterPref(1, false);
    UseResources({}, Dictionary({ { "Sony 8800 Prefs", PlistValue(factory) } }));
    sony.printQty.curVal = 0;
    myReadSonyPrinterPref(1, false);
    EXPECT_EQ(+(sony.printQty.curVal), 5);
    EXPECT_TRUE(myReadSonyPrinterPref(1, true));
    EXPECT_EQ(+(sony.printQty.curVal), 8);
    // The factory read does more than fill the record: it also replaces the stored block, which
    // held 5 until then.
    EXPECT_EQ(Stored("Sony 8800 Prefs").toData(), factory);

    // A list without the key restores nothing, and the answer says so.
    UseResources({}, PlistValue::Dictionary());
    sony.printQty.curVal = 3;
    // The defaults still hold the block with 8, so a record that stays at 3 shows that a failed
    // restore does not fall back to reading the stored value.
    EXPECT_FALSE(myReadSonyPrinterPref(1, true));
    EXPECT_EQ(+(sony.printQty.curVal), 3);
}

} // namespace
