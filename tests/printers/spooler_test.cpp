// The print-server preferences, the spooler's folders (made, looked up,
// found again through their aliases, at start-up too), the print popup's
// spooler item and the start of the spooler with the spooler peer.

#include "printers/PrintServerPrefs.h"
#include "printers/SpoolerFolders.h"

#include "app/StartUpFolders.h"
#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/FileIdentity.h"
#include "foundation/FolderAliases.h"
#include "sittings/PopupControls.h"

#include "prefs/ByteSwap.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceStore.h"

#include "base/MacErrors.h"
#include "files/Files.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/Window.h"
#include "system/Companions.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/CompanionPeer.h"
#include "support/LegacyResourceFile.h"
#include "support/RecordingAlertPresenter.h"
#include "support/SpoolerPeer.h"
#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vorltest::RecordingAlertPresenter;

// The order matters because the tests pick entries by position: 0 images, 1 print jobs, 2 finished
// jobs, 3 unknown jobs, 4 database. The first five match the five ids the record keeps, and the
// sixth has no id there. The bytes C6 92 are the UTF-8 form of the florin sign that ends each name
// on disk.
const char* const kSubFolders[] = { "IMAGES FOLDER \xC6\x92",        "PRINT JOBS FOLDER \xC6\x92",
                                    "FINISHED JOBS FOLDER \xC6\x92", "UNKNOWN JOBS FOLDER \xC6\x92",
                                    "DATABASE FOLDER \xC6\x92",      "VORL GRAPHICS FOLDER \xC6\x92" };

// Joins the first two parameters of each recorded alert with nothing between them, so an expected
// text must carry its own spaces. Further parameters are left out of the comparison.
std::vector<std::string> Messages(const RecordingAlertPresenter& alerts)
{
    std::vector<std::string> texts;
    for (const auto& call : alerts.Alerts())
        texts.push_back(call.params[0] + call.params[1]);
    return texts;
}

// A failed conversion is recorded but doesn't stop the test, so the caller goes on with whatever
// the spec then holds.
FSSpec ItemOf(const std::string& path)
{
    FSSpec item {};
    EXPECT_EQ(PathToFSSpec(path, &item), noErr) << path;
    return item;
}

// Gives the id of the folder itself, which is what the record stores. The parID in the item's spec
// is the id of the folder around it.
long DirIDOf(const std::string& path)
{
    return GetFolderDirID(ItemOf(path));
}

// Every test starts from the factory record and gives the global back.
class Spooler : public ::testing::Test {
protected:
    // The fixture object, and with it fSaved, is built before this runs, so the saved copy still
    // holds the record from before the factory values. A fatal failure here skips the test body,
    // but TearDown still puts the record back.
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        ASSERT_TRUE(FindApplicationFolder());
        setMyPrintServerPrefToFactoryDefaults(getMyPrintServerPrefs());
        // This flag lives outside the record, so restoring fSaved doesn't cover it. Left true by a
        // test that ticks the box, it would keep the warning window from a later one.
        gDontWarnAgain = false;
    }
    void TearDown() override
    {
        *getMyPrintServerPrefs() = fSaved;
        gDontWarnAgain = false;
    }

    // A folder under the test root, taken as the (first) spooler folder.
    std::string UseSpoolerFolder(const std::string& name)
    {
        // Sets only the volume and id of the first folder. Its FSSpec in the record and its stored
        // alias stay as they were, so a test that needs the alias must save one itself. A folder
        // already there is taken with its contents.
        const std::string path = vorltest::TestRoot() + "/" + name;
        fs::create_directories(path);
        tPrintServerPrefs* p = getMyPrintServerPrefs();
        const FSSpec item = ItemOf(path);
        p->spoolerVRefNum = item.vRefNum;
        p->spoolerDirID = static_cast<SInt32>(GetFolderDirID(item));
        return path;
    }

    // Copied at construction, once for each test, since the test framework makes a new fixture
    // object every time.
    tPrintServerPrefs fSaved { *getMyPrintServerPrefs() };
};

// ---- The record ----------------------------------------------------------------

TEST_F(Spooler, FactoryStreamIs82BytesInA350ByteBlockAndReadsBackWithEmptyNames)
{
    tPrintServerPrefs& p = *getMyPrintServerPrefs();
    // The fill makes any field the factory leaves alone visible: it would still read 0x11
    // afterwards. The cast to void* tells the compiler that overwriting a type with class members
    // is meant.
    std::memset(static_cast<void*>(&p), 0x11, sizeof p);
    ASSERT_EQ(setMyPrintServerPrefToFactoryDefaults(&p), 1);
    EXPECT_EQ(setMyPrintServerPrefToFactoryDefaults(nullptr), 0);
    EXPECT_EQ(p.reserved[0], 0x11); // the reserve is not the factory's

    myWritePrintServerPref(false);
    const QByteArray block = vorltest::StoredBlock("printServerPref");
    // The low byte comes first in the stream: -9999 is D8F1 as a 16-bit number and so appears as
    // F1 D8. The pieces add up to 30 bytes for the five folder pairs, 20 up to the spooler folder,
    // 16 for the carried switches and 16 for the rest, which makes 82.
    ASSERT_EQ(block.size(), 350);
    // Five folder pairs (-9999, 0), background printing 0, the database pair,
    // the three start switches 1, the spooler folder (-9999, 0), the eight
    // carried switches, the second folder's FSSpec and folder, its create
    // switch and the XML switch: little-endian, no names.
    EXPECT_EQ(vorltest::Hex(block, 82),
              "F1 D8 00 00 00 00 F1 D8 00 00 00 00 F1 D8 00 00 00 00 F1 D8 00 00 00 00 F1 D8 00 00 00 00 "
              "00 00 F1 D8 00 00 00 00 01 00 01 00 01 00 F1 D8 00 00 00 00 "
              "00 00 05 00 00 00 00 00 01 00 00 00 01 00 00 00 "
              "F1 D8 00 00 00 00 F1 D8 00 00 00 00 01 00 00 00");
    // The other 268 bytes must be zero although the reserve in memory still holds 0x11, which
    // shows that the reserve is not copied into the block.
    EXPECT_EQ(block.mid(82), QByteArray(350 - 82, '\0'));

    // These values differ from what was written, so the checks below can pass only if reading
    // really replaces them. The names aren't in the stream and must come back empty, not keep
    // their old text.
    p.volumeName = CStr63_AC("Some Volume");
    p.spoolerFolderSpec.name = CStr63_AC("Some Folder");
    p.writeXmlJobFiles = 1;
    ReadPreferences();
    EXPECT_EQ(p.volumeName.Length(), 0);
    EXPECT_EQ(p.spoolerFolderSpec.name.Length(), 0);
    EXPECT_EQ(p.spoolerFolderSpec.vRefNum, -9999);
    EXPECT_EQ(p.spooler2VRefNum, -9999);
    EXPECT_EQ(p.jobsVRefNum, -9999);
    EXPECT_EQ(p.autoLaunchSpoolerApp, 1);
    EXPECT_EQ(p.createLocalSpooler2Folder, 1);
    EXPECT_EQ(p.useScsiAdapterBlockSize, 5);
    EXPECT_EQ(p.writeXmlJobFiles, 0);
}

TEST_F(Spooler, AShortBlockLeavesEveryLaterFieldZero)
{
    tPrintServerPrefs& p = *getMyPrintServerPrefs();
    myWritePrintServerPref(false);
    // The cut falls on a field boundary: 30 bytes of folder pairs, 2 for background printing, 6
    // for the database pair and 2 for the launch switch.
    vorltest::StoreBlock("printServerPref", vorltest::StoredBlock("printServerPref").left(40));
    myReadPrintServerPref();
    // 40 bytes: the five folder pairs, background printing, the database
    // volume and id and the launch switch; the fields after them read as
    // zero, not as factory.
    EXPECT_EQ(p.databaseVRefNum, -9999);
    EXPECT_EQ(p.autoLaunchSpoolerApp, 1);
    // The factory record gives these fields 1, 1, 5, -9999 and 1, and that record was in memory
    // just before the read. A zero therefore comes from the read itself and not from a field it
    // skipped.
    EXPECT_EQ(p.autoStartQueue, 0);
    EXPECT_EQ(p.createLocalSpoolerFolder, 0);
    EXPECT_EQ(p.useScsiAdapterBlockSize, 0);
    EXPECT_EQ(p.spooler2VRefNum, 0);
    EXPECT_EQ(p.createLocalSpooler2Folder, 0);
}

TEST_F(Spooler, TheLegacyRecordIsBigEndianButForItsNamesAndTheXmlSwitch)
{
    // A local record is enough, as the swap functions work on the record they are given. It starts
    // zeroed so that the byte comparison at the end has no undefined bytes.
    tPrintServerPrefs p {};
    setMyPrintServerPrefToFactoryDefaults(&p);
    // Four different bytes show the order at a glance: a big-endian file must hold 01 02 03 04,
    // while a little-endian one would hold 04 03 02 01.
    p.spoolerDirID = 0x01020304;
    p.spooler2FolderSpec.parID = 0x0A0B0C0D;
    p.spooler2FolderSpec.name = CStr63_AC("AB");
    p.writeXmlJobFiles = 1;
    p.reserved[0] = 7;
    tPrintServerPrefs file = p;
    swapFromHost_MyPrintServerPrefs(file, true);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&file);
    EXPECT_EQ(vorltest::ToHex(bytes, 6), "D8 F1 01 02 03 04");
    // Offset 38 is where the three start switches begin: 30 bytes of folder pairs, 2 for
    // background printing and 6 for the database pair.
    EXPECT_EQ(vorltest::ToHex(bytes + 38, 6), "00 01 00 01 00 01");
    EXPECT_EQ(vorltest::ToHex(bytes + 212, 2), "00 05");
    // The id is turned round to 0A 0B 0C 0D, but the name after it keeps its order: the length
    // byte 2, then A and B.
    EXPECT_EQ(vorltest::ToHex(bytes + 228, 7), "0A 0B 0C 0D 02 41 42");
    // Two neighbouring switches, both 1, are stored differently: 00 01 for the second folder's
    // create switch and 01 00 for the XML switch. The reserve byte 07 follows as it was.
    EXPECT_EQ(vorltest::ToHex(bytes + 334, 5), "00 01 01 00 07");
    // Swapping back must restore every byte. A field swapped in only one of the two directions
    // would show up here.
    swap_MyPrintServerPrefs(file, true);
    EXPECT_EQ(std::memcmp(&file, &p, sizeof p), 0);
}

// 'Pref' 5014 as an earlier version wrote it: big-endian numbers, names as
// they are, the XML switch and the reserve unswapped.
std::vector<unsigned char> LegacyPrintServerRecord(int saveJobFile)
{
    // These 44 bytes run up to the first name. FF 9C is -100 and 00 01 E2 40 is 123456; the last
    // three numbers are launch 0, start queue 1 and create local folder 0.
    std::vector<unsigned char> b = vorltest::FromHex(
        "FF 9C 00 01 E2 40  FF 9C 00 00 00 11  FF 9C 00 00 00 12  FF 9C 00 00 00 13  FF 9C 00 00 00 14 "
        "00 01  FF 9C 00 00 00 15  00 00 00 01 00 00");
    b.resize(350, 0);
    // The name is a length byte followed by its text. The field takes 64 bytes, from 44 to 107, so
    // the folder's spec starts at 108.
    b[44] = 10;
    std::memcpy(&b[45], "Spool Disk", 10);
    // Volume -100, parent id 2, then the length 9 and the nine letters of the folder's name.
    const std::vector<unsigned char> folder = vorltest::FromHex("FF 9C 00 00 00 02 09 50 72 6F 63 65 73 73 6F 72");
    std::copy(folder.begin(), folder.end(), b.begin() + 108);
    // The switch takes two bytes from 214 with the high byte first, so its value goes into the
    // second one. The high byte stays 0, which limits this helper to values from 0 to 255.
    b[215] = UInt8(saveJobFile);
    b[225] = 1;                   // doTreat3AmAsPreviousDay
    // This byte lies behind an empty name, where no text reaches. It is set to check that such
    // leftover bytes survive reading and writing unchanged.
    b[327] = 0x5A;                // the last byte of the second folder's volume name
    b[334 + 1] = 1;               // createLocalSpooler2Folder
    b[336] = 1;                   // writeXmlJobFiles, as the record held it
    b[349] = 0x3C;                // reserve
    return b;
}

TEST_F(Spooler, AnOlderPreferenceFilesRecordIsReadValidatedAndWrittenBack)
{
    const std::string source = vorltest::TestRoot() + "/older/VORL-X v13 Prefs";
    // The job-file switch is given as 2 and the 3 am switch as 1, so that validation has something
    // to correct in both.
    vorltest::MakeLegacyFile(source, { { 5014, LegacyPrintServerRecord(2) } });

    vorltest::ReadLegacyPreferenceFile(source);

    const tPrintServerPrefs& p = *getMyPrintServerPrefs();
    EXPECT_EQ(p.spoolerVRefNum, -100);
    EXPECT_EQ(SInt32(p.spoolerDirID), 123456);
    EXPECT_EQ(SInt32(p.databaseDirID), 0x15);
    EXPECT_EQ(p.enableBackgroundPrinting, 1);
    EXPECT_EQ(p.autoLaunchSpoolerApp, 0);
    EXPECT_EQ(p.autoStartQueue, 1);
    EXPECT_EQ(p.volumeName.ToUtf8(), "Spool Disk");
    EXPECT_EQ(SInt32(p.spoolerFolderSpec.parID), 2);
    EXPECT_EQ(CStr255_AC(p.spoolerFolderSpec.name).ToUtf8(), "Processor");
    EXPECT_EQ(p.saveJobFileAfterPrinting, 1); // validated: 2 is no switch
    EXPECT_EQ(p.doTreat3AmAsPreviousDay, 0);
    EXPECT_EQ(p.createLocalSpooler2Folder, 1);
    EXPECT_EQ(p.writeXmlJobFiles, 1);

    const std::string written = vorltest::TestRoot() + "/written/VORL-X v13 Prefs";
    // The target starts without any record, so the 5014 read from it below can come only from the
    // write.
    vorltest::MakeLegacyFile(written, {});
    vorltest::WriteLegacyPreferenceFile(written);
    // The record must return byte for byte except for the two fields that validation changes: the
    // job-file switch goes from 2 to 1 and the 3 am switch from 1 to 0. The stray byte at 327 and
    // the reserve at 349 have to come back too.
    std::vector<unsigned char> expected = LegacyPrintServerRecord(1);
    expected[225] = 0;
    EXPECT_EQ(vorltest::ReadLegacyRecord(written, 5014), expected);
}

TEST_F(Spooler, LegacyValidationKeepsTheJobFileSwitchASwitchAndDropsThe3AmRule)
{
    // Zero stays zero and any other value, negative ones included, becomes 1.
    const struct {
        SInt16 saveJobFile, expected;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { -1, 1 } };
    for (const auto& c : cases) {
        tPrintServerPrefs p {};
        p.saveJobFileAfterPrinting = c.saveJobFile;
        p.doTreat3AmAsPreviousDay = 1;
        validatePrintServerPrefs(&p);
        EXPECT_EQ(p.saveJobFileAfterPrinting, c.expected) << c.saveJobFile;
        EXPECT_EQ(p.doTreat3AmAsPreviousDay, 0);
    }
}

TEST_F(Spooler, TheDumpShowsAFolderThatIsNotSetOrLostAsEmptyAndTheOtherOnesPath)
{
    tPrintServerPrefs& p = *getMyPrintServerPrefs();
    PlistValue dump = CopyPreferenceDumpDictionary().value(QStringLiteral("printserverPrefs"));
    ASSERT_TRUE(dump.isDictionary());
    EXPECT_EQ(dump.value(QStringLiteral("spoolerFolder1")).toString(), QString(""));
    EXPECT_EQ(dump.value(QStringLiteral("autoLaunchSpoolerApp")).toInteger(), 1);
    // The first and last keys are checked because the dump keeps its entries in a fixed order.
    EXPECT_EQ(dump.keys().first(), QStringLiteral("enableBackgroundPrinting"));
    EXPECT_EQ(dump.keys().last(), QStringLiteral("createLocalSpooler2Folder"));

    const std::string kept = vorltest::TestRoot() + "/Kept Spooler";
    const std::string lost = vorltest::TestRoot() + "/Lost Spooler";
    fs::create_directories(kept);
    fs::create_directories(lost);
    // Both specs are taken while the folders exist. The lost one is removed only after its spec is
    // in the record, so the record then names a folder that is no longer there.
    const FSSpec keptItem = ItemOf(kept);
    const FSSpec lostItem = ItemOf(lost);
    p.spoolerFolderSpec.vRefNum = lostItem.vRefNum;
    p.spoolerFolderSpec.parID = lostItem.parID;
    p.spoolerFolderSpec.name = CStr63_AC(lostItem.name);
    p.spooler2FolderSpec.vRefNum = keptItem.vRefNum;
    p.spooler2FolderSpec.parID = keptItem.parID;
    p.spooler2FolderSpec.name = CStr63_AC(keptItem.name);
    fs::remove(lost);
    dump = myConvertPrintServerPrefs(&p);
    EXPECT_EQ(dump.value(QStringLiteral("spoolerFolder1")).toString(), QString(""));
    EXPECT_EQ(dump.value(QStringLiteral("spoolerFolder2")).toString(), QString::fromStdString(kept));
}

// ---- The spooler's folders ----------------------------------------------------

TEST_F(Spooler, MakesTheSixSubFoldersKeepsFiveIdsAndASecondRunChangesNothing)
{
    RecordingAlertPresenter alerts;
    const std::string spooler = UseSpoolerFolder("Spooler");
    tPrintServerPrefs& p = *getMyPrintServerPrefs();
    // A wrong volume number is planted here, so the volume check below shows that the images
    // volume is really written and not just left at a fitting value.
    p.imagesVRefNum = 77;

    EXPECT_EQ(createImageAndJobFolders(), noErr);

    for (const char* name : kSubFolders)
        EXPECT_TRUE(fs::is_directory(spooler + "/" + name)) << name;
    const long expected[] = { DirIDOf(spooler + "/" + kSubFolders[0]), DirIDOf(spooler + "/" + kSubFolders[1]),
                              DirIDOf(spooler + "/" + kSubFolders[2]), DirIDOf(spooler + "/" + kSubFolders[3]),
                              DirIDOf(spooler + "/" + kSubFolders[4]) };
    // The order must match the expected list above, entry by entry. The graphics folder is missing
    // from both because the record has no id for it.
    const long stored[] = { p.imagesDirID, p.jobsDirID, p.finishedJobsDirID, p.unknownJobsDirID, p.databaseDirID };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(stored[i], expected[i]) << kSubFolders[i];
        // Equal values alone would not prove success, since a failed lookup on both sides could
        // give the same negative number. A real folder id is above zero.
        EXPECT_GT(stored[i], 0) << kSubFolders[i];
    }
    for (SInt16 v : { p.imagesVRefNum, p.jobsVRefNum, p.finishedJobsVRefNum, p.unknownJobsVRefNum, p.databaseVRefNum })
        EXPECT_EQ(v, p.spoolerVRefNum);

    // The copy covers the whole record, so the second run may not change an id, a volume or any
    // unrelated field.
    const tPrintServerPrefs first = p;
    EXPECT_EQ(createImageAndJobFolders(), noErr);
    EXPECT_EQ(std::memcmp(&first, &p, sizeof p), 0);
    EXPECT_TRUE(Messages(alerts).empty());
}

TEST_F(Spooler, TheSecondSpoolerFolderGetsItsSubFoldersButNoIds)
{
    RecordingAlertPresenter alerts;
    const std::string second = vorltest::TestRoot() + "/Spooler 2";
    fs::create_directories(second);
    tPrintServerPrefs& p = *getMyPrintServerPrefs();
    const FSSpec item = ItemOf(second);
    p.spooler2VRefNum = item.vRefNum;
    p.spooler2DirID = static_cast<SInt32>(GetFolderDirID(item));
    // Taken after the second folder is set, so the comparison below allows no change at all: the
    // sub-folders are made on disk, but their ids aren't stored.
    const tPrintServerPrefs before = p;

    EXPECT_EQ(createImageAndJobFolders2(), noErr);

    for (const char* name : kSubFolders)
        EXPECT_TRUE(fs::is_directory(second + "/" + name)) << name;
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0);
    // The name is given in Mac Roman, where the florin sign is the single byte C4, while the
    // folder on disk has it as C6 92. The lookup has to match the two forms.
    EXPECT_EQ(FindFolderByName(p.spooler2VRefNum, p.spooler2DirID, CStr255_AC("PRINT JOBS FOLDER \xC4")),
              DirIDOf(second + "/" + kSubFolders[1]));
    // A name that isn't found gives -9999, the same number the factory record uses for a folder
    // that is not set.
    EXPECT_EQ(FindFolderByName(p.spooler2VRefNum, p.spooler2DirID, CStr255_AC("NO SUCH FOLDER")), -9999);
    EXPECT_TRUE(Messages(alerts).empty());
}

TEST_F(Spooler, ALostSpoolerFolderIsFoundAgainThroughItsAliasAndItsIdsRefreshed)
{
    RecordingAlertPresenter alerts;
    tPrintServerPrefs& p = *getMyPrintServerPrefs();
    // No folder and no alias: false, nothing changed.
    const tPrintServerPrefs unset = p;
    EXPECT_FALSE(validateSpoolerFolder());
    EXPECT_EQ(std::memcmp(&unset, &p, sizeof p), 0);

    const std::string old = UseSpoolerFolder("Old Spooler");
    createImageAndJobFolders();
    // Kept so that the test can tell a refreshed id from the stale one left by the removed folder.
    const SInt32 oldJobs = p.jobsDirID;
    fs::remove_all(old);
    const std::string moved = vorltest::TestRoot() + "/Moved Spooler";
    fs::create_directories(moved);
    FSSpec movedItem = ItemOf(moved);
    // The record still points at the removed folder, so this alias is the only way to the new one.
    // The new folder is empty, which means its sub-folders have to be made as well before their
    // ids can be stored.
    SaveFSSpecAsAliasHandle(&movedItem, kSpoolerFolderAliasID);

    EXPECT_TRUE(validateSpoolerFolder());

    EXPECT_EQ(SInt32(p.spoolerDirID), DirIDOf(moved));
    EXPECT_EQ(SInt32(p.jobsDirID), DirIDOf(moved + "/" + kSubFolders[1]));
    EXPECT_NE(SInt32(p.jobsDirID), oldJobs);
    EXPECT_EQ(SInt32(p.imagesDirID), DirIDOf(moved + "/" + kSubFolders[0]));
    // An existing folder is taken as it is.
    EXPECT_TRUE(validateSpoolerFolder());
    EXPECT_TRUE(Messages(alerts).empty());
}

TEST_F(Spooler, ValidationRemovesTheTemporaryJobsThatKilledWritersLeft)
{
    const std::string spooler = UseSpoolerFolder("Spooler");
    ASSERT_EQ(createImageAndJobFolders(), noErr);
    const std::string second = vorltest::TestRoot() + "/Spooler 2";
    fs::create_directories(second);
    tPrintServerPrefs& p = *getMyPrintServerPrefs();
    p.spooler2VRefNum = ItemOf(second).vRefNum;
    p.spooler2DirID = static_cast<SInt32>(DirIDOf(second));
    ASSERT_EQ(createImageAndJobFolders2(), noErr);
    const std::string jobs = spooler + "/" + kSubFolders[1];
    const std::string jobs2 = second + "/" + kSubFolders[1];
    const std::string unknown = spooler + "/" + kSubFolders[3];

    // Ninety seconds is past the one-minute limit, with enough margin that the time the test takes
    // doesn't matter.
    const auto old = fs::file_time_type::clock::now() - std::chrono::seconds(90);
    struct Case {
        std::string path;
        bool old, held, removed;
    };
    // Each row that stays differs from a removable one in a single respect: its age, its holder,
    // its name or its folder. The accepted names are the bare one and those with a number such as
    // 3 or 98; 05 fails because of its leading zero.
    const std::vector<Case> cases = {
        { jobs + "/.TempFile", true, false, true },
        { jobs + "/.TempFile98", true, false, true },
        { jobs2 + "/.TempFile3", true, false, true },       // the second spooler folder's
        { jobs + "/.TempFile7", false, false, false },      // changed less than a minute ago
        { jobs + "/.TempFile9", true, true, false },        // held by its writer
        { jobs + "/.TempFile99", true, false, false },      // no name a writer takes
        { jobs + "/.TempFile05", true, false, false },
        { jobs + "/.TempFileX", true, false, false },
        { jobs + "/TempFile", true, false, false },         // a job moved aside is the spooler's
        { jobs + "/a.pjob", true, false, false },
        { unknown + "/.TempFile", true, false, false },     // only print-jobs folders
    };
    std::vector<int> holds;
    for (const Case& c : cases) {
        vorltest::WriteFileBytes(c.path, { 1, 2 });
        // Each job gets a companion file whose name is "._" put before the job's own, so
        // .TempFile3 has ._.TempFile3 beside it. The two must stay or go together.
        const std::string sidecar = fs::path(c.path).parent_path().string() + "/._" + fs::path(c.path).filename().string();
        vorltest::WriteFileBytes(sidecar, { 3 });
        // The time is set after writing, as writing would make the file new again. The companion
        // keeps its fresh time, so it is the job's age that decides for both.
        if (c.old)
            fs::last_write_time(c.path, old);
        // The descriptor is kept open through the validation, because closing it would end the
        // hold and let the file be removed.
        if (c.held) {
            holds.push_back(HoldTemporaryJob(c.path));
            ASSERT_GE(holds.back(), 0);
        }
    }
    fs::create_directory(jobs + "/.TempFile4"); // not a file
    // The folder is made old too, so that its age can't be what saves it.
    fs::last_write_time(jobs + "/.TempFile4", old);

    EXPECT_TRUE(validateSpoolerFolder());

    for (const Case& c : cases) {
        const std::string sidecar = fs::path(c.path).parent_path().string() + "/._" + fs::path(c.path).filename().string();
        EXPECT_EQ(fs::exists(c.path), !c.removed) << c.path;
        EXPECT_EQ(fs::exists(sidecar), !c.removed) << sidecar;
    }
    EXPECT_TRUE(fs::is_directory(jobs + "/.TempFile4"));
    // Closing the descriptors is what lets go of the file. Its time still lies more than a minute
    // back, so the next validation may take it.
    for (int fd : holds)
        ::close(fd);
    // Once its writer has let go, the held one is left over too.
    EXPECT_TRUE(validateSpoolerFolder());
    EXPECT_FALSE(fs::exists(jobs + "/.TempFile9"));
}

TEST_F(Spooler, StartUpFindsOrMakesTheSpoolerFoldersByTheirSwitches)
{
    // The three blocks below share this record and build on one another: each starts from the
    // folder ids and aliases the one before has left.
    tPrintServerPrefs& p = *getMyPrintServerPrefs();
    const std::string local = vorltest::TestApplicationFolder() + "/Vorl-Processor Folder \xC6\x92";
    {
        // Switches on, nothing stored: the local folder, with its sub-folders
        // and its alias, serves both spooler folders.
        RecordingAlertPresenter alerts;
        ValidateStartUpFolders(nullptr);
        ASSERT_TRUE(fs::is_directory(local));
        EXPECT_EQ(SInt32(p.spoolerDirID), DirIDOf(local));
        EXPECT_EQ(SInt32(p.jobsDirID), DirIDOf(local + "/" + kSubFolders[1]));
        EXPECT_EQ(SInt32(p.spooler2DirID), DirIDOf(local));
        EXPECT_EQ(CStr255_AC(p.spoolerFolderSpec.name).ToUtf8(), "Vorl-Processor Folder \xC6\x92");
        FSSpec resolved {};
        EXPECT_TRUE(validateIfAliasHandle(&resolved, kSpoolerFolderAliasID));
        EXPECT_EQ(GetFolderDirID(resolved), DirIDOf(local));
        // Start-up checks other folders as well and may report those, so only a message about the
        // spooler's folder counts as a failure here.
        for (const std::string& text : Messages(alerts))
            EXPECT_EQ(text.find("VORL-PROCESSOR"), std::string::npos) << text;
    }
    {
        // The alias of a moved folder wins; its sub-folders are made.
        const std::string elsewhere = vorltest::TestRoot() + "/Elsewhere";
        fs::create_directories(elsewhere);
        FSSpec item = ItemOf(elsewhere);
        // The record still holds the id of the local folder, which exists. The new alias must take
        // precedence over it.
        SaveFSSpecAsAliasHandle(&item, kSpoolerFolderAliasID);
        ValidateStartUpFolders(nullptr);
        EXPECT_EQ(SInt32(p.spoolerDirID), DirIDOf(elsewhere));
        EXPECT_EQ(SInt32(p.imagesDirID), DirIDOf(elsewhere + "/" + kSubFolders[0]));
    }
    {
        // Switches off and the aliases lost: only the first folder is
        // missed aloud while the second has no alias.
        UserDefaults::standardUserDefaults().removeObjectForKey(AliasHandleKey(kSpoolerFolderAliasID));
        UserDefaults::standardUserDefaults().removeObjectForKey(AliasHandleKey(kSpooler2FolderAliasID));
        p.createLocalSpoolerFolder = 0;
        p.createLocalSpooler2Folder = 0;
        RecordingAlertPresenter alerts;
        ValidateStartUpFolders(nullptr);
        std::vector<std::string> spooler;
        for (const std::string& text : Messages(alerts))
            if (text.find("VORL-PROCESSOR") != std::string::npos)
                spooler.push_back(text);
        // Comparing the whole list checks two things at once: the first folder is reported exactly
        // once, and nothing is said about the second.
        EXPECT_EQ(spooler, std::vector<std::string> { "VORL-PROCESSOR Folder Does NOT Exist!!!" });
    }
}

// ---- The print popup ------------------------------------------------------------

TEST_F(Spooler, ThePrintPopupNamesItsThirdItemByBackgroundPrinting)
{
    // The command is not handed this menu. Building the command must be enough to rename the item,
    // so the menu has to exist beforehand with at least three items.
    MenuRef menu = NewMenu(2003, CStr255_AC("Print").Data());
    for (int i = 0; i < 15; ++i)
        AppendMenu(menu, CStr255_AC("item").Data());
    auto third = [menu] {
        Str255 text {};
        GetMenuItemText(menu, 3, text);
        return CStr255_AC(text).ToUtf8();
    };
    // The background value alternates 0, 1, 0, 1, so each case has to replace the text the one
    // before it left. A command that changed nothing would fail.
    const struct {
        OSType pressed;
        SInt16 background;
        const char* text;
    } cases[] = { { MakeOSType("prnt"), 0, "Print Now\xE2\x80\xA6" },
                  { MakeOSType("prnt"), 1, "Print to Spooler\xE2\x80\xA6" },
                  { MakeOSType("prnp"), 0, "Print Now\xE2\x80\xA6" },
                  { MakeOSType("prnp"), 1, "Print to Spooler\xE2\x80\xA6" } };
    for (const auto& c : cases) {
        getMyPrintServerPrefs()->enableBackgroundPrinting = c.background;
        TPopupCommand command(nullptr, c.pressed);
        EXPECT_EQ(third(), c.text) << c.pressed << " " << c.background;
    }
}

// ---- Starting the spooler ------------------------------------------------------

class SpoolerLaunch : public Spooler {
protected:
    void SetUp() override
    {
        Spooler::SetUp();
        // The peer is reached over the session bus, so without a connection the tests can't run
        // and stop here with the reason.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the tests run under dbus-run-session";
        vorltest::UseUniqueBusNames();
        RegisterMacAppClasses(); // the warning window
    }
    // The starter and the responder may hold references to local variables of the test that has
    // just ended. They are cleared here so that no later call reaches them.
    void TearDown() override
    {
        SetApplicationStarter(nullptr);
        SetModalResponder(nullptr);
        Spooler::TearDown();
    }
};

TEST_F(SpoolerLaunch, StartsThePeerOnceHiddenAndNotAgainWhileItRuns)
{
    vorltest::SpoolerPeer peer;
    RecordingAlertPresenter alerts;
    getMyPrintServerPrefs()->autoLaunchSpoolerApp = 0;
    // With true, the call stands for a start after a job and follows the switch, which is off.
    // With false, as further down, it is the operator's own request and starts the spooler even
    // so.
    LaunchSpoolerApp(true);
    // The condition is never met, so events are handled for the full time. This gives an unwanted
    // start the chance to arrive before the list is checked.
    vorltest::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(peer.Starts().empty());

    LaunchSpoolerApp(false);
    ASSERT_TRUE(peer.WaitForStarts(1));
    EXPECT_EQ(peer.Starts(), std::vector<std::string> { "hidden" });

    getMyPrintServerPrefs()->autoLaunchSpoolerApp = 1;
    // The peer from the earlier start is still running, so neither kind of call may start a second
    // one, even with the switch on.
    LaunchSpoolerApp(true);
    LaunchSpoolerApp(false);
    vorltest::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(peer.Starts().size(), 1u);
    EXPECT_TRUE(Messages(alerts).empty());
}

// A spooler that is not installed: one message naming it and the setting
// that starts it, once per run for the starts after each job (each time the
// operator asks); every attempt is logged, and nothing elsewhere is run.
TEST_F(SpoolerLaunch, AMissingSpoolerIsToldOnceNamingItAndItsSetting)
{
    vorltest::SpoolerPeer peer(false);
    // A program of the spooler's name elsewhere (a card, a stick) is never run.
    const std::string stick = vorltest::TestRoot() + "/STICK/Vorl-Processor Quintelo HX.app";
    fs::create_directories(stick);
    fs::create_symlink(std::string(VORL_BINARY_DIR) + "/spooler_test_app", stick + "/Vorl-Processor Quintelo HX");
    RecordingAlertPresenter alerts;
    // The note that the message was shown outlasts a single test, so it is cleared first.
    // Otherwise an earlier test could have used up the one message expected here.
    ResetSpoolerMissingReportForTesting();
    getMyPrintServerPrefs()->autoLaunchSpoolerApp = 1;

    // The capture must begin before the launches, since their log lines are counted below.
    vorltest::StderrCapture log;
    for (int job = 0; job < 3; ++job)
        LaunchSpoolerApp(true);
    vorltest::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(peer.Starts().empty());
    const std::vector<std::string> shown = Messages(alerts);
    // This check is fatal because the lines after it read the first message, which must exist.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("\"Vorl-Processor Quintelo HX\" is not installed"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("\"Start the spooler after a job is written\""), std::string::npos) << shown[0];
    // The message arrives whole, down to the place of the setting.
    EXPECT_TRUE(shown[0].ends_with("in the preferences under \"Vorl-Processor\".")) << shown[0];
    // The text is taken before the operator's request further down, so the count covers just the
    // three starts after jobs.
    const std::string logText = log.Text();
    const std::string attempt = "LaunchSpoolerApp: the spooler application";
    std::size_t logged = 0;
    for (std::size_t at = logText.find(attempt); at != std::string::npos; at = logText.find(attempt, at + 1))
        ++logged;
    EXPECT_EQ(logged, 3u);

    // The operator's own request is answered each time.
    LaunchSpoolerApp(false);
    // One message from the three jobs together and one from this request make two.
    EXPECT_EQ(Messages(alerts).size(), 2u);
    ResetSpoolerMissingReportForTesting();
}

TEST_F(SpoolerLaunch, MemoryFailuresShowTheWarningWindowUntilItsBoxIsTicked)
{
    vorltest::SpoolerPeer peer;
    int starts = 0;
    // Replaces the real start with one that reports too little memory, so the failure can be
    // repeated at will and its attempts counted.
    SetApplicationStarter([&starts](const std::string&, bool) {
        ++starts;
        return OSErr(memFullErr);
    });
    int shown = 0;
    SetModalResponder([&shown](TWindow* window) -> IDType {
        ++shown;
        auto* box = dynamic_cast<TCheckBox*>(window->FindSubView(MakeOSType("warn")));
        EXPECT_NE(box, nullptr);
        // The check above only records a missing box. This test keeps the responder from using a
        // null pointer and lets the window still be answered.
        if (box)
            box->SetState(true, false);
        return MakeOSType("ok  ");
    });
    RecordingAlertPresenter alerts;

    // The first call shows the window, and the responder ticks its box. The second tries to start
    // again and fails again, but shows only the alert, which gives two starts, one window and two
    // alerts.
    LaunchSpoolerApp(false);
    LaunchSpoolerApp(false);

    EXPECT_EQ(starts, 2);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(gDontWarnAgain);
    // The extra parentheses keep the commas inside the braces from being read as separators
    // between macro arguments.
    EXPECT_EQ(Messages(alerts), (std::vector<std::string> { "Not enough Memory Available to Start Application\xE2\x80\xA6",
                                                            "Not enough Memory Available to Start Application\xE2\x80\xA6" }));
}

TEST_F(SpoolerLaunch, OtherLaunchFailuresShowTheirNumberOnce)
{
    vorltest::SpoolerPeer peer;
    // ioErr is -36, the number that must appear at the end of the message.
    SetApplicationStarter([](const std::string&, bool) { return OSErr(ioErr); });
    RecordingAlertPresenter alerts;
    LaunchSpoolerApp(false);
    EXPECT_EQ(Messages(alerts), (std::vector<std::string> { "Could not Start Spooler App because an Error occurred   -36" }));
}

} // namespace
