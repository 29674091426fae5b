// The print log's and the print counts' preference groups: their stored
// bytes, what a damaged block does, the dump, the legacy byte order, and the
// print log's panel in the preferences window as the operator uses it.

#include "orders/PrintCountPrefs.h"
#include "orders/PrintLog.h"
#include "orders/TLogFilePrefs.h"

#include "app/ViewClassRegistration.h"
#include "foundation/FolderAliases.h"
#include "prefs/PreferenceExport.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceStore.h"
#include "prefs/SittingDirectoryPrefs.h"

#include "base/MacException_AC.h"
#include "base/MacMemory.h"
#include "files/Aliases.h"
#include "files/Files.h"
#include "framework/Controls.h"
#include "system/UserDefaults.h"

#include "support/FileDialogResponder.h"
#include "support/FixedClock.h"
#include "support/LegacyResourceFile.h"
#include "support/PreferencePanelWindow.h"
#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;
using vorltest::PreferencePanelWindow;

// Passed to PreferencePanelWindow to choose which panel it opens; the first panel test checks that
// the result is a TLogFilePrefs.
constexpr short kLogFilePrefsConstant = 43;

Bytes Zeros(std::size_t n)
{
    return Bytes(n, 0);
}

// Appends in place and returns the left side, so FactoryLogFileStream can chain the items in
// stream order.
Bytes& operator<<(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

Bytes BlockBytes(const char* key)
{
    const QByteArray block = vorltest::StoredBlock(key);
    return Bytes(block.begin(), block.end());
}

void StoreBytes(const char* key, const Bytes& bytes)
{
    vorltest::StoreBlock(key, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

// The stream of the factory record, item by item.
Bytes FactoryLogFileStream()
{
    // The two names inside the folder record, volume and label, are streamed as a length byte plus
    // their characters, so an empty one takes a single byte. The folder's own name always fills 64
    // bytes and the location 32. That puts the volume name's length at 2 + 4 + 64 = 70, the
    // label's at 77 and the location at 300.
    Bytes b;
    b << Zeros(2) << Zeros(4) << Zeros(64) // volume, parent, name
      << Bytes { 0 }                        // volume name
      << Bytes { 0xA3, 0x11 }               // alias id 4515
      << Zeros(4)                           // the two switches
      << Bytes { 0 }                        // label
      << Zeros(222);                        // the folder record's tail
    // The 10 is the length byte of "Location 1"; the resize fills the field to its fixed 32 bytes
    // with zeros. The switch (2) and the reserve (512) follow, which brings the stream to 846
    // bytes.
    Bytes location { 10, 'L', 'o', 'c', 'a', 't', 'i', 'o', 'n', ' ', '1' };
    location.resize(32, 0);
    b << location << Zeros(2) << Zeros(512);
    return b;
}

// Takes only four-character ids: the parameter is an array of five chars, the id plus its
// terminating zero, so another length does not compile. An edit field is tried first and a titled
// control second, which lets the tests read typed fields and plain labels alike. The result is
// UTF-8.
std::string TextOf(const PreferencePanelWindow& w, const char (&id)[5])
{
    CStr255_AC text;
    if (auto* edit = w.Find<TEditText>(id))
        edit->GetText(text);
    else if (auto* label = w.Find<TTitledControl>(id))
        label->GetText(text);
    return text.ToUtf8();
}

// Both preference records are shared by the whole process, so SetUp puts them back to factory
// values before each test. Without that, a location or switch set by one test would show up in the
// next. The stored blocks are not cleared here; a test that reads one writes it first.
class LogFilePrefsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        setMyLogFilePrefToFactoryDefaults(getMyLogFilePrefs());
        setMyPrintCountPrefToFactoryDefaults(getMyPrintCountPrefs());
    }
};

// ---- The print log's group ------------------------------------------------------------

TEST_F(LogFilePrefsTest, FactoryRecordStreamsItemByItemIntoA908ByteBlock)
{
    myWriteLogFilePref(false);
    const Bytes block = BlockBytes("logFilePrefs");
    const Bytes stream = FactoryLogFileStream();
    // The stream is 846 bytes but the block is 908. The difference of 62 is the room for two
    // 31-character names, the volume name and the label, which are empty in the factory record.
    // Only the first 846 bytes are compared with the expected stream.
    ASSERT_EQ(stream.size(), 846u);
    ASSERT_EQ(block.size(), 908u);
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 846), stream);

    // The record itself: the folder's alias id, the location, logging off.
    const tLogFilePrefs& p = *getMyLogFilePrefs();
    EXPECT_EQ(p.saveLogFileFolder.aliasID, 4515);
    EXPECT_EQ(p.saveLogFileFolder.vRefNum, 0);
    EXPECT_EQ(SInt32(p.saveLogFileFolder.parID), 0);
    EXPECT_EQ(p.locationName, "Location 1");
    EXPECT_EQ(p.enableLogFileCreation, 0);
}

TEST_F(LogFilePrefsTest, EveryFieldSurvivesARoundTripByteForByte)
{
    // Each field gets a value unlike its factory one, and both the first and last reserve bytes
    // are set, so a field that is skipped or cut short shows up in the comparison.
    tLogFilePrefs& p = *getMyLogFilePrefs();
    p.saveLogFileFolder.vRefNum = -100;
    p.saveLogFileFolder.parID = 77;
    p.saveLogFileFolder.name = CStr63_AC("Logs");
    p.saveLogFileFolder.volName = CStr31_AC("Studio Disk");
    p.saveLogFileFolder.firstFlag = 1;
    p.saveLogFileFolder.secondFlag = 2;
    p.saveLogFileFolder.defaultName = CStr31_AC("LOG FOLDER");
    p.saveLogFileFolder.reserved[221] = 9;
    p.locationName = CStr31_AC("Gym \x8E"); // MacRoman é
    p.enableLogFileCreation = 1;
    p.reserved[0] = 5;
    p.reserved[511] = 6;
    const tLogFilePrefs written = p;
    myWriteLogFilePref(false);
    const Bytes first = BlockBytes("logFilePrefs");

    // Clears the record before reading, so that the match below can only come from the stored
    // block. The memcmp covers the whole record, including the bytes behind the end of each name.
    setMyLogFilePrefToFactoryDefaults(&p);
    myReadLogFilePref();
    EXPECT_EQ(std::memcmp(&p, &written, sizeof p), 0);
    // Writing the record just read must give the same block again, which also catches a reader and
    // a writer that disagree about the bytes.
    myWriteLogFilePref(false);
    EXPECT_EQ(BlockBytes("logFilePrefs"), first);
}

TEST_F(LogFilePrefsTest, OverlongVolumeNameOrLabelFailsThisGroupAlone)
{
    // Offsets in the factory stream of the volume name's and the label's
    // length bytes.
    for (std::size_t offset : { std::size_t(70), std::size_t(77) }) {
        SCOPED_TRACE(offset);
        setMyLogFilePrefToFactoryDefaults(getMyLogFilePrefs());
        getMySittingDirectoryPrefs()->createMainFolder = 1;
        // Stores every group with createMainFolder at 1. Only the log group's block is replaced
        // afterwards, so the sitting directory's stored value can serve as the witness that later
        // groups are still read.
        SavePreferences();
        Bytes damaged = FactoryLogFileStream();
        // A length of 32 is one more than the 31 characters either field can hold. The damage lies
        // before the location at offset 300, so a reader that filled the record as it went along
        // would have part of it changed by the time it failed.
        damaged[offset] = 32;
        std::memcpy(&damaged[300], "\x05Gym 2", 6); // a location that must not arrive
        damaged.resize(908, 0);
        StoreBytes("logFilePrefs", damaged);

        // Alone, the reader reports the parameter error and changes nothing.
        getMyLogFilePrefs()->locationName = CStr31_AC("Kept");
        // Called directly, the reader lets the exception out, so the caller has to catch it.
        // "Kept" was set after the damaged block was stored and must still be there: a failed read
        // leaves the record as it was.
        try {
            myReadLogFilePref();
            ADD_FAILURE() << "a string longer than its field must raise paramErr";
        } catch (const CMacException_AC& e) {
            EXPECT_EQ(e.GetError(), -50);
        }
        EXPECT_EQ(getMyLogFilePrefs()->locationName, "Kept");

        // Reading all preferences: the group keeps its factory values, the
        // groups read after it their stored ones.
        getMySittingDirectoryPrefs()->createMainFolder = 0;
        ReadPreferences();
        EXPECT_EQ(getMyLogFilePrefs()->locationName, "Location 1");
        EXPECT_EQ(getMyLogFilePrefs()->saveLogFileFolder.aliasID, 4515);
        EXPECT_EQ(getMySittingDirectoryPrefs()->createMainFolder, 1);
    }
}

TEST_F(LogFilePrefsTest, DumpNamesTheFolderByItsPathOrNotAtAll)
{
    tLogFilePrefs& p = *getMyLogFilePrefs();
    p.locationName = CStr31_AC("Studio B");
    p.enableLogFileCreation = 1;
    // A volume and parent that lead to no folder: the entry stays in the dump with an empty path,
    // and the other two entries are unaffected.
    p.saveLogFileFolder.vRefNum = -9999;
    p.saveLogFileFolder.parID = -9999;
    PlistValue dump = CopyPreferenceDumpDictionary().value("logFilePrefs");
    // The reserve has no entry in the dump; a field added to the record and dumped has to be added
    // to this list as well.
    EXPECT_EQ(dump.keys(), (QStringList { "saveLogFileFolder", "locationName", "enableLogFileCreation" }));
    EXPECT_EQ(dump.value("saveLogFileFolder").toString(), QString());
    EXPECT_EQ(dump.value("locationName").toString(), QString("Studio B"));
    EXPECT_EQ(dump.value("enableLogFileCreation").toInteger(), 1);

    const std::string folder = vorltest::TestRoot() + "/Logs";
    fs::create_directories(folder);
    FSSpec item {};
    ASSERT_EQ(PathToFSSpec(folder, &item), noErr);
    // The record names the folder the way an FSSpec does, by volume, parent directory and name;
    // all three are needed to get back to the full path.
    p.saveLogFileFolder.vRefNum = item.vRefNum;
    p.saveLogFileFolder.parID = item.parID;
    p.saveLogFileFolder.name = CStr63_AC(item.name);
    // Calls the converter on the record directly, where the first half of the test went through
    // the dump of all groups.
    dump = myConvertLogFilePrefs(&p);
    EXPECT_EQ(dump.value("saveLogFileFolder").toString().toStdString(), folder);
}

// ---- The print counts' group ------------------------------------------------------------

TEST_F(LogFilePrefsTest, PrintCountSwitchesAndPeriodSurviveARestartButNotTheReserve)
{
    myWritePrintCountPref(false);
    // The factory record is all zeros: two switches of 2 bytes, two dates of 8 and a reserve of
    // 112 make 132.
    EXPECT_EQ(BlockBytes("printCountPref"), Zeros(132));

    tPrintCountPrefs& p = *getMyPrintCountPrefs();
    p.showPrintCountAtStartup = 1;
    p.showPrintCountWhenQuitting = 1;
    // Every byte of the two dates is different, so the hex text below shows the order of the bytes
    // as well as their place. They are stored low byte first: 0x0102030405060708 becomes 08 07 06
    // 05 04 03 02 01.
    p.firstRangeDate = 0x0102030405060708LL;
    p.lastRangeDate = 0x1112131415161718LL;
    myWritePrintCountPref(true);
    Bytes block = BlockBytes("printCountPref");
    ASSERT_EQ(block.size(), 132u);
    EXPECT_EQ(vorltest::ToHex(block.data(), 20),
              "01 00 01 00 08 07 06 05 04 03 02 01 18 17 16 15 14 13 12 11");

    // A changed reserve in the stored block changes nothing.
    std::fill(block.begin() + 20, block.end(), 0xEE);
    StoreBytes("printCountPref", block);
    // Stands in for the restart: the defaults are written out and the shared object is reset, and
    // the record goes back to factory values before it is read again.
    UserDefaults::standardUserDefaults().synchronize();
    UserDefaults::resetStandardUserDefaults();
    setMyPrintCountPrefToFactoryDefaults(&p);
    myReadPrintCountPref();
    EXPECT_EQ(p.showPrintCountAtStartup, 1);
    EXPECT_EQ(p.showPrintCountWhenQuitting, 1);
    EXPECT_EQ(SInt64(p.firstRangeDate), 0x0102030405060708LL);
    EXPECT_EQ(SInt64(p.lastRangeDate), 0x1112131415161718LL);
    // The 0xEE bytes are not taken over; the reserve keeps the zeros of the factory record.
    EXPECT_EQ(Bytes(p.reserved, p.reserved + sizeof p.reserved), Zeros(112));

    // The dump's key is "printCountPrefs", while the stored block's key is "printCountPref"
    // without the s. The two dates are left out of the dump.
    const PlistValue dump = CopyPreferenceDumpDictionary().value("printCountPrefs");
    EXPECT_EQ(dump.keys(), (QStringList { "showPrintCountAtStartup", "showPrintCountWhenQuitting" }));
    EXPECT_EQ(dump.value("showPrintCountAtStartup").toInteger(), 1);
}

TEST_F(LogFilePrefsTest, LegacyByteOrderTurnsOnlyThePrintCountSwitches)
{
    // The switches hold 0x0100 and 0x0001 so that a byte swap turns each into the other's value.
    // The date and the reserve get uneven bytes, so a swap that reached them would be seen.
    tPrintCountPrefs record;
    record.showPrintCountAtStartup = 0x0100;
    record.showPrintCountWhenQuitting = 0x0001;
    record.firstRangeDate = 0x0102030405060708LL;
    record.reserved[0] = 0x12;
    record.reserved[1] = 0x34;
    // Both directions must do the same thing, and the loop needs the two functions to have the
    // same signature.
    for (auto swap : { swap_MyPrintCountPrefStruct, swapFromHost_MyPrintCountPrefStruct }) {
        tPrintCountPrefs copy = record;
        swap(copy, true);
        EXPECT_EQ(copy.showPrintCountAtStartup, 0x0001);
        EXPECT_EQ(copy.showPrintCountWhenQuitting, 0x0100);
        // Everything from byte 4 on, the dates and the reserve, must stay as it was; only the two
        // 2-byte switches before it are turned.
        EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&copy) + 4, reinterpret_cast<const char*>(&record) + 4,
                              sizeof record - 4),
                  0);
        copy = record;
        // With false the record must come through without any change, switches included.
        swap(copy, false);
        EXPECT_EQ(std::memcmp(&copy, &record, sizeof record), 0);
    }
}

TEST_F(LogFilePrefsTest, OlderPreferenceFileRecordsAreReadAndWrittenBack)
{
    // 'Pref' 5085: the log record as it lies in memory; 'Pref' 5048: the
    // print-count record with its two switches big-endian.
    Bytes log(908, 0);
    log[0] = 0x9C; // volume -100, parent 55: host order
    log[1] = 0xFF;
    log[2] = 55;
    log[6] = 4;
    std::memcpy(&log[7], "Logs", 4);
    log[102] = 0xA3; // alias id 4515
    log[103] = 0x11;
    std::memcpy(&log[362], "\x04Hall", 5);
    log[394] = 1; // logging on
    log[907] = 0x77;
    Bytes counts(132, 0);
    // The low byte of a big-endian switch is its second one, so bytes 00 01 at offset 0 mean 1. A
    // reader that did not turn them would get 256.
    counts[1] = 1; // showPrintCountAtStartup
    counts[4] = 0x42;
    // The last byte of the reserve. The older file's record keeps its reserve through reading and
    // writing, whereas the preference block's reader ignores it.
    counts[131] = 0x99;
    const std::string source = vorltest::TestRoot() + "/older/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(source, { { 5085, log }, { 5048, counts } });

    vorltest::ReadLegacyPreferenceFile(source);
    const tLogFilePrefs& p = *getMyLogFilePrefs();
    EXPECT_EQ(p.saveLogFileFolder.vRefNum, -100);
    EXPECT_EQ(SInt32(p.saveLogFileFolder.parID), 55);
    EXPECT_EQ(p.saveLogFileFolder.name, "Logs");
    EXPECT_EQ(p.locationName, "Hall");
    EXPECT_EQ(p.enableLogFileCreation, 1);
    EXPECT_EQ(getMyPrintCountPrefs()->showPrintCountAtStartup, 1);
    EXPECT_EQ(getMyPrintCountPrefs()->showPrintCountWhenQuitting, 0);

    const std::string written = vorltest::TestRoot() + "/written/VORL-X v13 Prefs";
    // Starts from a file without records, so whatever is read from it below was put there by
    // WriteLegacyPreferenceFile from the records in memory.
    vorltest::MakeLegacyFile(written, {});
    vorltest::WriteLegacyPreferenceFile(written);
    // Byte equality shows that the count switches are turned back to big-endian on writing and
    // that the log record is written in host order.
    EXPECT_EQ(vorltest::ReadLegacyRecord(written, 5085), log);
    EXPECT_EQ(vorltest::ReadLegacyRecord(written, 5048), counts);
}

// ---- The print log's panel ------------------------------------------------------------

class LogFilePanelTest : public LogFilePrefsTest {
protected:
    // The base SetUp comes first, so the records hold factory values before a test changes them
    // and opens its window. The view classes are registered here, ahead of any
    // PreferencePanelWindow.
    void SetUp() override
    {
        LogFilePrefsTest::SetUp();
        RegisterMacAppClasses();
    }
    // Stops the time at December 11, 2026, 3:07:09 PM, which makes the date part of every expected
    // file name 12-11-2026, month first.
    vorltest::FixedClock fClock { 2026, 12, 11, 15, 7, 9 };
};

TEST_F(LogFilePanelTest, ShowsTheGroupAndTheFileNameAsTheLocationIsTyped)
{
    getMyLogFilePrefs()->enableLogFileCreation = 1;
    getMyLogFilePrefs()->locationName = CStr31_AC("Hall");
    PreferencePanelWindow w(kLogFilePrefsConstant);
    ASSERT_NE(dynamic_cast<TLogFilePrefs*>(w.Panel()), nullptr);
    EXPECT_EQ(TextOf(w, "lcnm"), "Hall");
    EXPECT_TRUE(w.Find<TCheckBox>("enlo")->IsOn());
    EXPECT_EQ(TextOf(w, "name"), "Hall_12-11-2026.log");
    EXPECT_EQ(TextOf(w, "fldr"), "No directory selected");

    // The name is worked out again after each change, before anything is stored. An empty location
    // drops the underscore too, and a slash becomes a hyphen because it would otherwise separate
    // folders.
    w.Type("lcnm", "Studio B");
    EXPECT_EQ(TextOf(w, "name"), "Studio B_12-11-2026.log");
    w.Type("lcnm", "");
    EXPECT_EQ(TextOf(w, "name"), "12-11-2026.log");
    w.Type("lcnm", "A/B");
    EXPECT_EQ(TextOf(w, "name"), "A-B_12-11-2026.log");

    // Closing the window stores the location and the switch.
    w.Type("lcnm", "Studio B");
    // The box was on when the window opened, so this click turns it off, and the 0 below shows
    // that closing stored it.
    w.Click("enlo");
    w.Close();
    EXPECT_EQ(getMyLogFilePrefs()->locationName, "Studio B");
    EXPECT_EQ(getMyLogFilePrefs()->enableLogFileCreation, 0);
}

TEST_F(LogFilePanelTest, ChosenFolderIsShownAndStoredWithItsAliasAtOnce)
{
    const std::string folder = vorltest::TestRoot() + "/Studio Logs";
    fs::create_directories(folder);
    vorltest::FileDialogResponder responder;
    responder.AnswerPath(folder);
    PreferencePanelWindow w(kLogFilePrefsConstant);
    // No alias exists until a folder is chosen, so the one found after the click was made by it.
    EXPECT_EQ(ReadAliasHandle(4515), nullptr);

    w.Click("chng");
    ASSERT_EQ(responder.Records().size(), 1u);
    EXPECT_EQ(TextOf(w, "fldr"), "Studio Logs");
    // Read while the window is still open: a chosen folder is stored at once, unlike the location
    // and the switch, which wait for Close.
    const tFolderFSSpec& stored = getMyLogFilePrefs()->saveLogFileFolder;
    EXPECT_EQ(stored.aliasID, 4515);
    const std::string volume = CStr255_AC(stored.volName.Data()).ToUtf8();
    EXPECT_FALSE(volume.empty());
    EXPECT_EQ(TextOf(w, "volu"), volume);
    AliasHandle alias = ReadAliasHandle(4515);
    ASSERT_NE(alias, nullptr);
    std::string resolved;
    EXPECT_EQ(ResolveAliasToPath(alias, resolved), noErr);
    EXPECT_EQ(resolved, folder);
    // ReadAliasHandle hands over a handle that the caller has to dispose of.
    DisposeHandle(alias);

    // The log now goes there.
    w.Close();
    // Has to come after Close, because closing stores the panel's own switch, which is off here,
    // and would overwrite a 1 set earlier.
    getMyLogFilePrefs()->enableLogFileCreation = 1;
    EXPECT_EQ(writeLog(2, 0, 0, 1, 1), 1);
    EXPECT_TRUE(fs::exists(folder + "/Location 1_12-11-2026.log"));
}

TEST_F(LogFilePanelTest, FactorySettingsGiveTheDefaultLocationAndLoggingOff)
{
    // Values other than the factory ones, so the checks below cannot pass unless
    // SetFactorySettings changes the controls and Close stores them.
    getMyLogFilePrefs()->enableLogFileCreation = 1;
    getMyLogFilePrefs()->locationName = CStr31_AC("Hall");
    PreferencePanelWindow w(kLogFilePrefsConstant);
    w.Panel()->SetFactorySettings();
    EXPECT_EQ(TextOf(w, "lcnm"), "Location 1");
    EXPECT_FALSE(w.Find<TCheckBox>("enlo")->IsOn());
    EXPECT_EQ(TextOf(w, "name"), "Location 1_12-11-2026.log");
    w.Close();
    EXPECT_EQ(getMyLogFilePrefs()->locationName, "Location 1");
    EXPECT_EQ(getMyLogFilePrefs()->enableLogFileCreation, 0);
}

} // namespace
