// The start-sitting preference group with its backup destinations, and the
// sitting-folder group: validation, streams, the legacy byte order and the
// dump.

#include "prefs/SittingDirectoryPrefs.h"
#include "prefs/StartSittingPrefs.h"

#include "prefs/InputPrefs.h"
#include "prefs/FactoryDefaults.h"
#include "prefs/PreferenceFamilies.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"

#include "base/CBufferStream_AC.h"
#include "files/Files.h"
#include "system/PlistValue.h"

#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using vorltest::StoreBlock;
using vorltest::StoredBlock;

// Copies the whole object, with padding and the bytes behind a string's end. Two records with
// equal fields but different leftovers therefore compare unequal, which is why the tests clear
// records and string fields first. The result is a copy and does not follow later changes to the
// record.
template <typename T>
std::vector<unsigned char> BytesOf(const T& record)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return { bytes, bytes + sizeof record };
}

// Clears the field before assigning, so that the bytes behind the new text are zero whatever stood
// there. Without this, a longer earlier text could leave a tail that makes a comparison through
// BytesOf fail.
template <std::size_t N>
void Set(TemplatePascalStr<N>& field, const char* text)
{
    std::memset(field.Data(), 0, N);
    field = TemplatePascalStr<N>(text);
}

// Brings the groups to a known state. The input preferences belong to it because validating the
// start-sitting record looks at the input source. Validation is left to the tests, since many of
// them put a bad value in first.
void Reset()
{
    RegisterAllPreferenceGroups();
    setMyInputPrefToFactoryDefaults(getMyInputPrefs());
    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    // Setups 2 to 10 are blanked, so a name left by an earlier test cannot pass for one that
    // validation gave.
    for (short n = 2; n <= 10; ++n)
        std::memset(static_cast<void*>(getNewStartSittingPrefs(n)), 0, sizeof(tStartSittingPrefStruct));
}

// Every byte of the record set, strings to short texts with zero tails, so
// that a field left out of a stream or swapped wrongly shows.
tStartSittingPrefStruct Scrambled()
{
    tStartSittingPrefStruct r;
    auto* bytes = reinterpret_cast<unsigned char*>(&r);
    // Neighbouring bytes differ by 7 (3, 10, 17, 24 and so on), and as 7 is odd the pattern
    // repeats only after 256 bytes. Swapped or shifted fields therefore show. The strings are set
    // after this, because the pattern would leave them with a meaningless length byte.
    for (std::size_t i = 0; i < sizeof r; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    Set(r.pcCardVolumeName, "CARD");
    Set(r.pcCardDirName, "DCIM");
    Set(r.defaultFolderName, "Smith");
    Set(r.text4CustomFolderName, "Gala");
    Set(r.pathNameForPCCard, "/Volumes/CARD/DCIM");
    tCopyImagesPref& c = r.copyImagePref;
    for (auto* name : { &c.subFolder1, &c.subFolder2, &c.subFolder3, &c.subFolder4, &c.subFolder5 })
        Set(*name, "Sub");
    Set(c.newName.text4StandardType, "Std");
    Set(c.newName.text4Custom1, "C1");
    Set(c.newName.prefixForFileName, "Pre");
    Set(c.newName.suffixForFileName, "Suf");
    Set(c.newName.locationCode, "ABC");
    // Of the folder name only the length byte is replaced; the bytes behind it keep the pattern,
    // so a stream that carried just the six characters would be noticed.
    for (tBackupFilesStruct* b : { &r.backupFilePref1, &r.backupFilePref2 }) {
        b->destinationFolder.name[0] = 6; // the 64 name bytes travel whole
        Set(b->destinationFolder.volName, "Backup Disk");
        Set(b->subFolderName, "Copies");
    }
    Set(r.currentSittingName, "Wedding");
    return r;
}

// The length of the stream the writer makes of the live record.
long WrittenLength()
{
    // Writes to memory and leaves the stored block alone. Strings are written at their real
    // length, "UNTITLED" as 9 bytes, so the result changes with the texts in the live record at
    // the time of the call.
    CBufferStream_AC stream;
    TStartSittingPrefObject().WriteTo(&stream);
    return stream.GetSize();
}

TEST(StartSittingPrefs, FactoryValuesValidatedNameTheTenSetups)
{
    Reset();
    tStartSittingPrefStruct* live = getMyStartSittingPrefs();
    validateStartSittingPrefs(live);
    EXPECT_EQ(live->currentStartSittingPref, 1);
    // Reset left setups 2 to 10 blank, so their names here come from the validation above.
    for (short n = 1; n <= 10; ++n)
        EXPECT_EQ(getNewStartSittingPrefs(n)->currentSittingName.ToUtf8(), "Sitting " + std::to_string(n));
    EXPECT_EQ(live->copyImagePref.newName.type, 4);
    EXPECT_EQ(live->copyImagePref.newName.imageNumMaxDigits, 3);
    EXPECT_EQ(live->backupFilePref2.saveFileSize.h, 768);
    EXPECT_EQ(live->pcCardVolumeName.ToUtf8(), "UNTITLED");
    // A null record is refused with false instead of being written to.
    EXPECT_FALSE(setMyStartSittingPrefToFactoryDefaults(nullptr));
}

TEST(StartSittingPrefs, ValidationBringsTheNumberFieldsAndChoicesIntoRange)
{
    // `set` spoils a freshly reset live record and `check` looks at it after validation. Both are
    // plain function pointers, so the lambdas in the table cannot capture anything.
    struct Case {
        const char* what;
        void (*set)(tStartSittingPrefStruct&);
        void (*check)(const tStartSittingPrefStruct&);
    };
    // A number out of range is not moved to the nearest limit but replaced by a fixed value: 0 and
    // 9 digits both become 6, and modes 4 and -1 both become 0. Mode 3 is the highest one kept.
    const Case cases[] = {
        { "digits 0", [](tStartSittingPrefStruct& p) { p.copyImagePref.newName.imageNumMaxDigits = 0; },
          [](const tStartSittingPrefStruct& p) { EXPECT_EQ(p.copyImagePref.newName.imageNumMaxDigits, 6); } },
        { "digits 9", [](tStartSittingPrefStruct& p) { p.copyImagePref.newName.imageNumMaxDigits = 9; },
          [](const tStartSittingPrefStruct& p) { EXPECT_EQ(p.copyImagePref.newName.imageNumMaxDigits, 6); } },
        { "pad 2", [](tStartSittingPrefStruct& p) { p.copyImagePref.newName.imageNumPadWithZeros = 2; },
          [](const tStartSittingPrefStruct& p) { EXPECT_EQ(p.copyImagePref.newName.imageNumPadWithZeros, 0); } },
        { "mode 4", [](tStartSittingPrefStruct& p) { p.copyImagePref.newName.imageNumNewNumberMode = 4; },
          [](const tStartSittingPrefStruct& p) { EXPECT_EQ(p.copyImagePref.newName.imageNumNewNumberMode, 0); } },
        { "mode -1", [](tStartSittingPrefStruct& p) { p.copyImagePref.newName.imageNumNewNumberMode = -1; },
          [](const tStartSittingPrefStruct& p) { EXPECT_EQ(p.copyImagePref.newName.imageNumNewNumberMode, 0); } },
        { "mode 3 kept", [](tStartSittingPrefStruct& p) { p.copyImagePref.newName.imageNumNewNumberMode = 3; },
          [](const tStartSittingPrefStruct& p) { EXPECT_EQ(p.copyImagePref.newName.imageNumNewNumberMode, 3); } },
        { "Pazu outside school photography",
          [](tStartSittingPrefStruct& p) {
              // Padding 0 and mode 1 are both in range by themselves, so their change to 1 and 0
              // can only come from the rule for type 3, which also sets five digits and overwrite
              // value 2.
              p.copyImagePref.newName.type = 3;
              p.copyImagePref.newName.imageNumPadWithZeros = 0;
              p.copyImagePref.newName.imageNumNewNumberMode = 1;
          },
          [](const tStartSittingPrefStruct& p) {
              const tBaseNameStruct& n = p.copyImagePref.newName;
              EXPECT_EQ(n.imageNumMaxDigits, 5);
              EXPECT_EQ(n.imageNumPadWithZeros, 1);
              EXPECT_EQ(n.imageNumOverwriteExisting, 2);
              EXPECT_EQ(n.imageNumNewNumberMode, 0);
          } },
        { "choice 1",
          [](tStartSittingPrefStruct& p) {
              // Choice 1 is turned into its parts: both copy flags go on and the choice itself
              // becomes 3. The input source used in the loop below leaves the flags alone, so the
              // ones seen here come from the choice.
              p.defaultStartSittingChoice = 1;
              p.copyImagePref.enterOperationWindow = 0;
              p.copyImagePref.doSittingFolderCopy = 0;
          },
          [](const tStartSittingPrefStruct& p) {
              EXPECT_EQ(p.copyImagePref.enterOperationWindow, 1);
              EXPECT_EQ(p.copyImagePref.doSittingFolderCopy, 1);
              EXPECT_EQ(p.defaultStartSittingChoice, 3);
          } },
        { "choice 2, camera hot folder",
          [](tStartSittingPrefStruct& p) {
              // Choice 2 also becomes 3 but, unlike choice 1, does not switch the flags on.
              p.defaultStartSittingChoice = 2;
              p.copyImagePref.enterOperationWindow = 0;
              p.copyImagePref.doSittingFolderCopy = 0;
          },
          [](const tStartSittingPrefStruct& p) {
              EXPECT_EQ(p.copyImagePref.enterOperationWindow, 0);
              EXPECT_EQ(p.copyImagePref.doSittingFolderCopy, 0);
              EXPECT_EQ(p.defaultStartSittingChoice, 3);
          } },
        { "locations and setup number",
          [](tStartSittingPrefStruct& p) {
              // Several rules in one case. Setup 11 is one past the last and falls back to 1,
              // copyWhat 2 falls back to 0, and an empty subfolder name gets the default name.
              p.copyImagePref.newName.useLocID4Custom1 = 1;
              p.useLocationID4FolderName = 1;
              p.currentStartSittingPref = 11;
              p.backupFilePref1.copyWhat = 2;
              Set(p.backupFilePref2.subFolderName, "");
          },
          [](const tStartSittingPrefStruct& p) {
              EXPECT_EQ(p.copyImagePref.newName.useLocID4Custom1, 0);
              EXPECT_EQ(p.useLocationID4FolderName, 0);
              EXPECT_EQ(p.currentStartSittingPref, 1);
              EXPECT_EQ(p.backupFilePref1.copyWhat, 0);
              EXPECT_EQ(p.backupFilePref2.subFolderName.ToUtf8(), "Untitled Folder");
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset comes first, because it would undo both the input source and the value under test.
        Reset();
        // The camera hot folder (input 15) leaves the copy flags alone.
        getMyInputPrefs()->kind = kInputKindCamera;
        getMyInputPrefs()->input = 15;
        c.set(*getMyStartSittingPrefs());
        validateStartSittingPrefs(getMyStartSittingPrefs());
        c.check(*getMyStartSittingPrefs());
    }
}

TEST(StartSittingPrefs, TheInputSourceSwitchesTheCopyFlagsOn)
{
    struct Case {
        OSType kind;
        SInt16 input;
        SInt16 enter, copy;
    };
    // Camera input 17 switches both flags on, camera input 15 neither, and the file source only
    // the folder copy.
    const Case cases[] = {
        { kInputKindCamera, 17, 1, 1 },
        { kInputKindCamera, 15, 0, 0 },
        { kInputKindFile, 2, 0, 1 },
    };
    for (const Case& c : cases) {
        Reset();
        getMyInputPrefs()->kind = c.kind;
        getMyInputPrefs()->input = c.input;
        tCopyImagesPref& copy = getMyStartSittingPrefs()->copyImagePref;
        // Both flags start at 0, so a 1 afterwards was set by validation. `copy` refers into the
        // live record, which validation changes in place.
        copy.enterOperationWindow = 0;
        copy.doSittingFolderCopy = 0;
        validateStartSittingPrefs(getMyStartSittingPrefs());
        EXPECT_EQ(copy.enterOperationWindow, c.enter) << c.input;
        EXPECT_EQ(copy.doSittingFolderCopy, c.copy) << c.input;
    }

    // The input preferences' validation validates this group too.
    Reset();
    getMyInputPrefs()->kind = kInputKindCamera;
    getMyInputPrefs()->input = 17;
    // Two values that only the start-sitting validation would correct; the call below is made on
    // the input preferences alone.
    getMyStartSittingPrefs()->copyImagePref.enterOperationWindow = 0;
    getMyStartSittingPrefs()->currentStartSittingPref = 0;
    validateInputPrefs(getMyInputPrefs());
    EXPECT_EQ(getMyStartSittingPrefs()->copyImagePref.enterOperationWindow, 1);
    EXPECT_EQ(getMyStartSittingPrefs()->currentStartSittingPref, 1);
}

TEST(StartSittingPrefs, TypedNamesThatWouldLeaveTheirFolderAreReplaced)
{
    // As path parts, "." is the folder itself and ".." its parent, so neither can name something
    // inside it.
    for (const char* outside : { ".", ".." }) {
        SCOPED_TRACE(outside);
        Reset();
        tStartSittingPrefStruct& p = *getMyStartSittingPrefs();
        Set(p.copyImagePref.newName.text4StandardType, outside);
        Set(p.copyImagePref.newName.text4Custom1, outside);
        Set(p.defaultFolderName, outside);
        Set(p.text4CustomFolderName, outside);
        Set(p.copyImagePref.subFolder2, outside);
        Set(p.backupFilePref1.subFolderName, outside);
        validateStartSittingPrefs(&p);
        // What replaces the text depends on the field. The free texts become empty, while the
        // folder names get a default, because a folder cannot go without a name.
        EXPECT_EQ(p.copyImagePref.newName.text4StandardType.ToUtf8(), "");
        EXPECT_EQ(p.copyImagePref.newName.text4Custom1.ToUtf8(), "");
        EXPECT_EQ(p.defaultFolderName.ToUtf8(), "Customer Name");
        EXPECT_EQ(p.text4CustomFolderName.ToUtf8(), "");
        EXPECT_EQ(p.copyImagePref.subFolder2.ToUtf8(), "Folder 2");
        EXPECT_EQ(p.backupFilePref1.subFolderName.ToUtf8(), "Untitled Folder");
    }
    // A '/' is one character of a Mac name: the text stays.
    Reset();
    Set(getBaseNamePrefPtr()->text4StandardType, "a/b");
    // Three dots are an ordinary name. Only the exact texts "." and ".." are replaced, not
    // anything that begins with a dot.
    Set(getMyStartSittingPrefs()->defaultFolderName, "...");
    validateStartSittingPrefs(getMyStartSittingPrefs());
    EXPECT_EQ(getBaseNamePrefPtr()->text4StandardType.ToUtf8(), "a/b");
    EXPECT_EQ(getMyStartSittingPrefs()->defaultFolderName.ToUtf8(), "...");
}

TEST(StartSittingPrefs, TheStreamRestoresEveryFieldAndAShortStreamKeepsTheRest)
{
    Reset();
    const tStartSittingPrefStruct scrambled = Scrambled();
    *getMyStartSittingPrefs() = scrambled;
    myWriteStartSittingPrefs(false);
    const QByteArray block = StoredBlock("startSittingPref2");
    // The stored block may be longer than the stream, so only a lower limit is checked, and the
    // cut below is counted from the written length, not from the block's size.
    ASSERT_GE(block.size(), WrittenLength());

    // Cleared so that what is found afterwards came from the store. The zeros also match the zero
    // tails that Scrambled gives its strings, which the comparison of whole records needs.
    std::memset(static_cast<void*>(getMyStartSittingPrefs()), 0, sizeof(tStartSittingPrefStruct));
    myReadStartSittingPrefs();
    EXPECT_EQ(BytesOf(*getMyStartSittingPrefs()), BytesOf(scrambled));
    EXPECT_EQ(getMyStartSittingPrefs()->pcCardVolumeName.ToUtf8(), "CARD");

    // Cut after the sitting name: the ids and the reserved bytes stay.
    const long written = WrittenLength();
    // Drops the last 44 + 212 = 256 bytes of the stream.
    StoreBlock("startSittingPref2", block.left(int(written - 44 - 212)));
    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    // These two values are not in the shortened stream. They must survive the reading, while the
    // sitting name, the last field before the cut, is still taken from it.
    getMyStartSittingPrefs()->backupImagesPrefIDs[1] = 5501;
    getMyStartSittingPrefs()->reserved[0] = 9;
    myReadStartSittingPrefs();
    EXPECT_EQ(getMyStartSittingPrefs()->currentSittingName.ToUtf8(), "Wedding");
    EXPECT_EQ(getMyStartSittingPrefs()->copyImagePref.newName.text4Custom1.ToUtf8(), "C1");
    EXPECT_EQ(getMyStartSittingPrefs()->backupImagesPrefIDs[1], 5501);
    EXPECT_EQ(getMyStartSittingPrefs()->reserved[0], 9);
}

TEST(StartSittingPrefs, ATooLongFolderNameEndsTheReadingThere)
{
    Reset();
    // Both fields lie before the folder name in the stream, so they must still arrive when the
    // reading stops at the name.
    getMyStartSittingPrefs()->folderCreationStringOrder = 5;
    getMyStartSittingPrefs()->unmountVolume = 0;
    myWriteStartSittingPrefs(false);
    QByteArray block = StoredBlock("startSittingPref2");
    // 2 + 2, "UNTITLED" (9), the folder id (4), "Root" (5), three integers (6).
    ASSERT_EQ(block[28], char(13)); // "Customer Name"
    block[28] = char(40);
    StoreBlock("startSittingPref2", block);

    setMyStartSittingPrefToFactoryDefaults(getMyStartSittingPrefs());
    // Set after the factory reset and just before the reading. The name with the false length must
    // not replace "Kept", and useCustomFolderName, which comes after it, must not be read at all.
    Set(getMyStartSittingPrefs()->defaultFolderName, "Kept");
    getMyStartSittingPrefs()->useCustomFolderName = 2;
    myReadStartSittingPrefs();
    EXPECT_EQ(getMyStartSittingPrefs()->folderCreationStringOrder, 5);
    EXPECT_EQ(getMyStartSittingPrefs()->unmountVolume, 0);
    EXPECT_EQ(getMyStartSittingPrefs()->defaultFolderName.ToUtf8(), "Kept");
    EXPECT_EQ(getMyStartSittingPrefs()->useCustomFolderName, 2);
}

TEST(StartSittingPrefs, TheLegacySwapsAreBigEndianAndUndoEachOther)
{
    const tStartSittingPrefStruct scrambled = Scrambled();
    tStartSittingPrefStruct r = scrambled;
    // Known values replace the pattern in three fields, so that the bytes expected below can be
    // written out. They are set before `host` is copied, which makes them part of the round trip
    // as well.
    r.forcedPCCardDirID = 0x01020304;
    r.copyImagePref.newName.imageNumMaxDigits = 5;
    r.backupFilePref2.saveFileSize.h = 768;
    const tStartSittingPrefStruct host = r;
    swapFromHost_MyStartSittingPrefStruct(r, true);
    const auto bytes = BytesOf(r);
    // These are offsets in the record, where strings take their full size. The folder id lies at
    // 36 here, but at 13 in a stream with the volume name "UNTITLED" (4 + 9).
    EXPECT_EQ(vorltest::ToHex(bytes.data() + 36, 4), "01 02 03 04");
    // The sums follow the nesting: the copy preferences at 414, the new name 184 into them and the
    // digits 78 into that, so byte 676.
    EXPECT_EQ(vorltest::ToHex(bytes.data() + 414 + 184 + 78, 2), "00 05");
    // The second backup starts at 1356 and its width lies 164 further on, at 1520. 768 is 0x0300,
    // so the high byte 03 comes first.
    EXPECT_EQ(vorltest::ToHex(bytes.data() + 1356 + 164, 2), "03 00");
    // Strings, reserved bytes, the ids and the fields kept as they lie.
    EXPECT_EQ(r.text4CustomFolderName.ToUtf8(), "Gala");
    EXPECT_EQ(r.copyImagePref.newName.usePrefixForFileName, host.copyImagePref.newName.usePrefixForFileName);
    EXPECT_EQ(r.backupImagesPrefIDs[3], host.backupImagesPrefIDs[3]);
    // The way back uses the other function. Comparing all bytes also shows that the fields which
    // are not swapped came through both calls unchanged.
    swap_MyStartSittingPrefStruct(r, true);
    EXPECT_EQ(BytesOf(r), BytesOf(host));
}

TEST(StartSittingPrefs, TheDumpShowsTheFactoryBackups)
{
    Reset();
    const PlistValue d = myConvertStartSittingPrefs(getMyStartSittingPrefs());
    for (const char* key : { "backupFilePref1", "backupFilePref2" }) {
        const PlistValue backup = d.value(QString::fromLatin1(key));
        EXPECT_EQ(backup.value(QStringLiteral("saveFileSize")).value(QStringLiteral("h")).toInteger(), 768) << key;
        EXPECT_EQ(backup.value(QStringLiteral("saveFileSize")).value(QStringLiteral("v")).toInteger(), 512) << key;
        // The type is checked as well as the text, so an empty path is told apart from a value of
        // another kind or a missing key.
        EXPECT_TRUE(backup.value(QStringLiteral("destinationFolder")).isString()) << key;
        EXPECT_EQ(backup.value(QStringLiteral("destinationFolder")).toString(), QString()) << key;
    }
    // The volume name is left out of the dump, while the folder name, checked below, is in it.
    EXPECT_FALSE(d.contains(QStringLiteral("pcCardVolumeName")));
    EXPECT_EQ(d.value(QStringLiteral("backupImagesPrefIDs")).count(), 10u);
    EXPECT_EQ(d.value(QStringLiteral("copyImagePref")).value(QStringLiteral("newName")).value(QStringLiteral("type")).toInteger(),
              4);
    EXPECT_EQ(d.value(QStringLiteral("pcCardDirName")).toString(), QStringLiteral("Root"));
    EXPECT_TRUE(myConvertStartSittingPrefs(nullptr).isNull());
    // The full dump must hold the same group under its own key, not a differently built one.
    EXPECT_EQ(CopyPreferenceDumpDictionary().value(QStringLiteral("startSittingPrefs")), d);
}

TEST(StartSittingPrefs, BackupDestinationsHaveOneStreamEach)
{
    Reset();
    ASSERT_TRUE(RunFactoryStep("setMyNewBackupPrefsToFactoryDefaults", 0));
    // The third and the tenth get different changes, so streams that were mixed up or shared would
    // show. The tenth also needs both digits of the number in its key.
    getMyBackUpPrefs(3)->doBackup = 1;
    Set(getMyBackUpPrefs(3)->subFolderName, "Third");
    getMyBackUpPrefs(10)->saveFileType = 6;
    // Copied before the factory step below overwrites the live records.
    const tBackupFilesStruct third = *getMyBackUpPrefs(3);
    const tBackupFilesStruct tenth = *getMyBackUpPrefs(10);
    myWriteBackupFolderPref(false);
    // The keys end in a number of two digits, with a leading zero below ten.
    EXPECT_EQ(StoredBlock("BackupFolder  01").size(), 422);
    EXPECT_FALSE(StoredBlock("BackupFolder  10").isEmpty());

    // Back to factory values first, to show that "Third" is gone from memory and can only return
    // from the store.
    ASSERT_TRUE(RunFactoryStep("setMyNewBackupPrefsToFactoryDefaults", 0));
    EXPECT_EQ(getMyBackUpPrefs(3)->subFolderName.ToUtf8(), "Untitled Folder");
    // Cleared, so that the bytes after a string's end compare too.
    for (short n : { 3, 10 })
        std::memset(static_cast<void*>(getMyBackUpPrefs(n)), 0, sizeof(tBackupFilesStruct));
    myReadBackupFolderPref();
    EXPECT_EQ(BytesOf(*getMyBackUpPrefs(3)), BytesOf(third));
    EXPECT_EQ(BytesOf(*getMyBackUpPrefs(10)), BytesOf(tenth));
}

TEST(StartSittingPrefs, TheShippedFactoryListHoldsTheFactoryStreams)
{
    Reset();
    // The streams are written straight from the factory values, with no validation between. A
    // change to those values or to the stream layout makes this test fail until the shipped list
    // is brought up to date.
    ASSERT_TRUE(RunFactoryStep("setMyStartSittingPrefToFactoryDefaults", 0));
    ASSERT_TRUE(RunFactoryStep("setMySittingDirectoryPrefToFactoryDefaults", 0));
    myWriteStartSittingPrefs(false);
    myWriteSittingDirectoryPref(false);
    const std::string path = vorltest::SourceResourcesPath() + "/" + kFactoryPreferencesFileName;
    const PlistValue shipped = PlistValue::ReadFile(path).value(QString::fromLatin1(kPrefsDictionaryKey));
    for (const char* key : { "startSittingPref2", "sittingFoldersPref" }) {
        // Checked first, because two missing blocks would also compare equal.
        EXPECT_FALSE(StoredBlock(key).isEmpty()) << key;
        EXPECT_EQ(shipped.value(QString::fromLatin1(key)).toData(), StoredBlock(key)) << key;
    }
}

TEST(SittingDirectoryPrefs, TheFactoryStreamIs286BytesAndReadsBackUnchanged)
{
    Reset();
    tSittingDirectoryStruct* live = getMySittingDirectoryPrefs();
    ASSERT_TRUE(setMySittingDirectoryPrefToFactoryDefaults(live));
    EXPECT_EQ(live->mainDirID, -9999);
    EXPECT_EQ(live->createSpecialFolder, 1);
    // A copy taken before the record is changed; both the reading and the swap are compared with
    // it.
    const tSittingDirectoryStruct factory = *live;
    CBufferStream_AC stream;
    TSittingDirectoryPrefObject().WriteTo(&stream);
    EXPECT_EQ(stream.GetSize(), 286);

    myWriteSittingDirectoryPref(false);
    // Three changes in different parts of the record, the reserved bytes among them, so the
    // reading has to bring back more than the named fields.
    live->mainDirID = 77;
    live->createMainFolder = 0;
    live->reserved[5] = 1;
    myReadSittingDirectoryPref();
    EXPECT_EQ(BytesOf(*live), BytesOf(factory));

    tSittingDirectoryStruct swapped = factory;
    swapFromHost_MySittingDirectoryStruct(swapped, true);
    // A two-byte 1 with its high byte first. The vector from BytesOf is a temporary, but it lives
    // until the end of the full expression, so the pointer is valid during the call.
    EXPECT_EQ(vorltest::ToHex(BytesOf(swapped).data() + 216, 2), "00 01");
    // The same call undoes itself here, since swapping the bytes a second time puts them back.
    swapFromHost_MySittingDirectoryStruct(swapped, true);
    EXPECT_EQ(BytesOf(swapped), BytesOf(factory));
}

TEST(SittingDirectoryPrefs, AFolderThatDoesNotResolveIsDumpedEmpty)
{
    Reset();
    tSittingDirectoryStruct* live = getMySittingDirectoryPrefs();
    setMySittingDirectoryPrefToFactoryDefaults(live);
    const std::string main = vorltest::TestRoot() + "/Main Images";
    // The folder has to exist on disk, as the dump must be able to find it again from the stored
    // volume, parent and name.
    std::filesystem::create_directories(main);
    FSSpec item {};
    ASSERT_EQ(PathToFSSpec(main, &item), noErr);
    live->mainImagesFolder.vRefNum = item.vRefNum;
    live->mainImagesFolder.parID = item.parID;
    live->mainImagesFolder.name = CStr63_AC(item.name);
    // Same volume and parent as the folder above, but the name "Gone" was not created there. The
    // missing item is thus the one reason why this folder does not resolve.
    live->specialImagesFolder.vRefNum = item.vRefNum;
    live->specialImagesFolder.parID = item.parID;
    live->specialImagesFolder.name = CStr63_AC("Gone");

    const PlistValue d = CopyPreferenceDumpDictionary().value(QStringLiteral("sittingDirectoryPrefs"));
    EXPECT_EQ(d.value(QStringLiteral("specialImagesFolder")).toString(), QString());
    EXPECT_TRUE(d.value(QStringLiteral("specialImagesFolder")).isString());
    // Only the end of the path is compared, because what stands before it depends on where the
    // test root lies.
    EXPECT_TRUE(d.value(QStringLiteral("mainImagesFolder")).toString().endsWith(QStringLiteral("/Main Images")));
    EXPECT_EQ(d.value(QStringLiteral("createMainFolder")).toInteger(), 1);
}

} // namespace
