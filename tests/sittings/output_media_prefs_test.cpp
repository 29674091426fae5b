// The floppy/USB, flash-card and disc-burning preference groups.

#include "sittings/OutputMediaPrefs.h"
#include "foundation/FileIdentity.h"

#include "prefs/LegacyPreferences.h"
#include "prefs/PreferenceGroups.h"

#include "files/Files.h"
#include "files/Resources.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/LegacyResourceFile.h"
#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using vorltest::StoredBlock;

// Copies the raw bytes of a record, so that two records can be compared whole, unused string tails
// and reserved bytes included.
Bytes RecordBytes(const void* record, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(record);
    return { bytes, bytes + size };
}

// Writes the legacy file at `path` (made empty) from memory.
void WriteLegacyFile(const std::string& path)
{
    // Starting from an empty file means that a record found later can only come from the write
    // that follows.
    vorltest::MakeLegacyFile(path, {});
    vorltest::WriteLegacyPreferenceFile(path);
}

// Checks a folder record in which nothing has been chosen: both ids at -9999, empty names, but the
// alias id and label already set, since those belong to the folder's role and not to the choice.
void ExpectUnsetFolder(const tFolderFSSpec& folder, SInt16 aliasID, const char* label)
{
    EXPECT_EQ(folder.vRefNum, -9999);
    // The cast makes the comparison a signed one, whatever integer type parID has.
    EXPECT_EQ(SInt32(folder.parID), -9999);
    EXPECT_TRUE(folder.name.IsEmpty());
    EXPECT_TRUE(folder.volName.IsEmpty());
    EXPECT_EQ(folder.aliasID, aliasID);
    EXPECT_EQ(folder.firstFlag, 0);
    EXPECT_EQ(folder.secondFlag, 1);
    EXPECT_EQ(folder.defaultName.ToUtf8(), label);
    // The last of the 222 reserved bytes. Callers fill the record with 0x5A first, so a clearing
    // loop that stops short is seen here.
    EXPECT_EQ(folder.reserved[221], 0);
}

// Points the folder record at an existing folder (item form).
void PointAt(tFolderFSSpec& folder, const std::string& path)
{
    std::filesystem::create_directories(path);
    FSSpec item {};
    // A failed ASSERT leaves only this helper, not the test that called it; the caller then goes
    // on with the folder record as it was.
    ASSERT_EQ(PathToFSSpec(path, &item), noErr);
    SetItemForm(folder, item);
}

} // namespace

// ---- Floppy and USB writing ----

TEST(FloppyWritePrefs, FactoryEntriesStreamAndStoredBlock)
{
    tFloppyWritePrefs& p = *getMyFloppyWritePrefs();
    // Fills the record with a value the defaults do not use, so that a byte the factory step
    // leaves alone stands out. The cast to void* tells the compiler that overwriting a class
    // object is intended.
    std::memset(static_cast<void*>(&p), 0x5A, sizeof p);
    ASSERT_TRUE(setMyFloppyWritePrefToFactoryDefaults(&p));
    EXPECT_FALSE(setMyFloppyWritePrefToFactoryDefaults(nullptr));
    for (const tSaveFilePref& entry : p.entries) {
        // The six numbers are compared as one array, so a failure prints them together.
        EXPECT_EQ((std::array<int, 6> { entry.saveFileType, entry.nameType, entry.forceOrientation, entry.orientation,
                                        entry.rotation, entry.fileSavePath }),
                  (std::array<int, 6> { 3, 1, 0, 1, 2, 1 }));
        EXPECT_EQ(entry.baseName.ToUtf8(), "Print");
        EXPECT_EQ(entry.extension.ToUtf8(), ".jpg");
        // Comparing every entry with the first in raw form also covers the bytes behind the short
        // strings "Print" and ".jpg", which the text checks cannot see.
        EXPECT_EQ(RecordBytes(&entry, sizeof entry), RecordBytes(&p.entries[0], sizeof entry));
    }
    EXPECT_EQ(p.reserved[255], 0);
    const tFloppyWritePrefs factory = p;

    myWriteFloppyWritePref(false);
    const QByteArray block = StoredBlock("floppyWritePrefs");
    // 41 entries of 330 bytes make 13530, and the 256 reserved bytes bring it to 13786.
    EXPECT_EQ(block.size(), 13786);
    // The stored block is little-endian: 03 00 is the file type 3, 01 00 the name type 1. The
    // legacy record in the next test has the same fields the other way round.
    EXPECT_EQ(block.left(4), QByteArray("\x03\x00\x01\x00", 4));
    // Memory is cleared so that the comparison below can only succeed if the read restores every
    // byte.
    std::memset(static_cast<void*>(&p), 0, sizeof p);

    myReadFloppyWritePref();

    EXPECT_EQ(RecordBytes(&p, sizeof p), RecordBytes(&factory, sizeof factory));
}

TEST(FloppyWritePrefs, TheLegacyRecordIsBigEndianAndReadsBackEqual)
{
    tFloppyWritePrefs& p = *getMyFloppyWritePrefs();
    setMyFloppyWritePrefToFactoryDefaults(&p);
    // Entry 40 is the last of the 41, and 0x0102 has two different bytes, so both the entry stride
    // and the byte order are visible in the file.
    p.entries[40].fileSavePath = 0x0102;
    p.entries[1].baseName = CStr31_AC("Floppy");
    p.reserved[0] = 0x44;
    // A copy is needed because p refers to the global record, which is reset before the file is
    // read back.
    const tFloppyWritePrefs written = p;
    const std::string path = vorltest::TestRoot() + "/legacy/VORL-X v13 Prefs";
    WriteLegacyFile(path);

    const Bytes record = vorltest::ReadLegacyRecord(path, 5066);
    ASSERT_EQ(record.size(), 13786u);
    EXPECT_EQ(vorltest::ToHex(record.data(), 4), "00 03 00 01");              // type 3, name type 1
    EXPECT_EQ(vorltest::ToHex(record.data() + 68, 8), "00 00 00 01 00 02 00 01"); // orientation fields
    // 40 entries of 330 bytes, then 74 into the entry: the four numbers starting at 68 take two
    // bytes each and fileSavePath is the fourth, 68 + 6.
    EXPECT_EQ(vorltest::ToHex(record.data() + 40 * 330 + 74, 2), "01 02");
    // 41 * 330 = 13530 is where the entries end, so this is reserved[0].
    EXPECT_EQ(record[13530], 0x44);

    // Takes the three edits out of memory again, so they can only return from the file.
    setMyFloppyWritePrefToFactoryDefaults(&p);
    vorltest::ReadLegacyPreferenceFile(path);
    EXPECT_EQ(RecordBytes(&p, sizeof p), RecordBytes(&written, sizeof written));
}

// ---- Flash-card writing ----

TEST(FlashCardWritePrefs, FactoryValuesAndStream)
{
    tFlashCardWritePrefs& p = *getMyFlashCardWritePrefs();
    std::memset(static_cast<void*>(&p), 0x5A, sizeof p);
    ASSERT_TRUE(setMyFlashCardWritePrefsToFactoryDefaults(&p));
    EXPECT_FALSE(setMyFlashCardWritePrefsToFactoryDefaults(nullptr));
    ExpectUnsetFolder(p.customerFolder, 4556, "Customer Folder");
    ExpectUnsetFolder(p.flashCardWriteFolder, 4557, "Flash Card Write Folder");
    EXPECT_EQ(p.useDebugMethod, 0);
    EXPECT_EQ(p.useFlashCardWriter, 0);
    // The 0x5A fill above would still be here if the factory step did not clear the reserved bytes
    // to this index.
    EXPECT_EQ(p.reserved[507], 0);

    myWriteFlashCardWritePref(false);
    EXPECT_EQ(StoredBlock("flashCardDefaults").size(), 1236);

    // Each part of the record gets a value unlike its default, the far ends of the reserved arrays
    // included, so a field skipped by the stream breaks the round trip below.
    PointAt(p.flashCardWriteFolder, vorltest::TestRoot() + "/Cards");
    p.flashCardWriteFolder.volName = CStr31_AC("Work");
    p.customerFolder.reserved[221] = 9;
    p.useDebugMethod = 1;
    p.useFlashCardWriter = 1;
    p.reserved[507] = 7;
    const tFlashCardWritePrefs written = p;
    myWriteFlashCardWritePref(false);
    const QByteArray block = StoredBlock("flashCardDefaults");
    // The same size as with factory values: the folder and volume names have become longer but
    // take a fixed room in the stream.
    EXPECT_EQ(block.size(), 1236);
    // First folder: 2 + 4 + 64 + 1 + 6 + 16 ("Customer Folder") + 222 bytes.
    EXPECT_EQ(block.mid(70, 1), QByteArray(1, '\0'));
    // The label starts at 70 + 1 + 6 = 77 with its length byte, 0x0F for 15 characters. The
    // literal is split in two because the C of "Customer" would otherwise be read as one more hex
    // digit of the escape.
    EXPECT_EQ(block.mid(77, 16), QByteArray("\x0F" "Customer Folder"));
    setMyFlashCardWritePrefsToFactoryDefaults(&p);

    myReadFlashCardWritePref();

    EXPECT_EQ(RecordBytes(&p, sizeof p), RecordBytes(&written, sizeof written));
}

TEST(FlashCardWritePrefs, TheDumpGivesAFolderThatCannotBeFoundTheEmptyPath)
{
    const std::string customer = vorltest::TestRoot() + "/Customers";
    const std::string cards = vorltest::TestRoot() + "/Cards";
    struct Case {
        bool customerThere, cardsThere;
    };
    // Covers each combination, so a path in one folder's key cannot come from the other's record.
    // Folders made by an earlier case stay on disk: in the third case the customer folder exists
    // but the record is unset, and the dump must still give the empty path.
    for (const Case c : { Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true } }) {
        // A local record is enough here, as the conversion works on the pointer it is given and
        // not on the global group.
        tFlashCardWritePrefs p;
        setMyFlashCardWritePrefsToFactoryDefaults(&p);
        if (c.customerThere)
            PointAt(p.customerFolder, customer);
        if (c.cardsThere)
            PointAt(p.flashCardWriteFolder, cards);
        p.useFlashCardWriter = 1;
        const PlistValue d = myConvertFlashcardWritePrefs(&p);
        EXPECT_EQ(d.keys(), (QStringList { "customerFolder", "flashCardWriteFolder", "useDebugMethod", "useFlashCardWriter" }));
        // The expected path goes through canonical, so a symbolic link in the test root does not
        // cause a false difference.
        EXPECT_EQ(d.value(QStringLiteral("customerFolder")).toString().toStdString(),
                  c.customerThere ? std::filesystem::canonical(customer).string() : "");
        EXPECT_EQ(d.value(QStringLiteral("flashCardWriteFolder")).toString().toStdString(),
                  c.cardsThere ? std::filesystem::canonical(cards).string() : "");
        EXPECT_EQ(d.value(QStringLiteral("useFlashCardWriter")).toInteger(), 1);
    }
    // A folder chosen once and since removed.
    tFlashCardWritePrefs p;
    setMyFlashCardWritePrefsToFactoryDefaults(&p);
    PointAt(p.customerFolder, customer);
    // The record keeps pointing at the folder; only the disk has changed. The key must stay in the
    // dump with an empty string.
    std::filesystem::remove_all(customer);
    EXPECT_EQ(myConvertFlashcardWritePrefs(&p).value(QStringLiteral("customerFolder")).toString(), QStringLiteral(""));
    // No record gives a null value, unlike a missing folder, which gives an empty string inside a
    // normal dictionary.
    EXPECT_TRUE(myConvertFlashcardWritePrefs(nullptr).isNull());
}

// ---- Disc burning ----

TEST(CDBurnPrefs, FactoryValuesDumpAndLegacyRecord)
{
    tCDBurnPrefs& p = *getMyCDBurnPrefs();
    // As in the other groups, the fill exposes any byte that the factory step does not set.
    std::memset(static_cast<void*>(&p), 0x5A, sizeof p);
    ASSERT_TRUE(setMyCDBurnPrefsToFactoryDefaults(&p));
    EXPECT_FALSE(setMyCDBurnPrefsToFactoryDefaults(nullptr));
    ExpectUnsetFolder(p.customerCDFolder, 4526, "Customer CD Folder");
    ExpectUnsetFolder(p.CDBurnFolder, 4527, "CD Burn Folder");
    EXPECT_EQ(p.reserved[511], 0);

    const std::string disc = vorltest::TestRoot() + "/Disc";
    PointAt(p.customerCDFolder, disc);
    const PlistValue d = myConvertCDBurnPrefs(&p);
    EXPECT_EQ(d.keys(), (QStringList { "customerCDFolder", "CDBurnFolder" }));
    EXPECT_EQ(d.value(QStringLiteral("customerCDFolder")).toString().toStdString(),
              std::filesystem::canonical(disc).string());
    EXPECT_EQ(d.value(QStringLiteral("CDBurnFolder")).toString(), QStringLiteral(""));
    // The store keeps it in memory and in the legacy file only.
    ASSERT_NE(FindPreferenceGroupNamed("tCDBurnPrefs"), nullptr);
    // With no key the group has no block of its own in the stored preferences, which is why this
    // test checks the legacy file where the others use StoredBlock.
    EXPECT_EQ(FindPreferenceGroupNamed("tCDBurnPrefs")->key, nullptr);
    // The missing key does not keep the group out of the combined dump, which shows the same keys
    // as the direct conversion.
    EXPECT_EQ(CopyPreferenceDumpDictionary().value(QStringLiteral("CDBurnPrefs")).keys(), d.keys());

    p.CDBurnFolder.volName = CStr31_AC("Burner");
    p.reserved[511] = 3;
    const tCDBurnPrefs written = p;
    const std::string path = vorltest::TestRoot() + "/legacy/VORL-X v13 Prefs";
    WriteLegacyFile(path);
    // This record goes to the file byte for byte as it lies in memory, unlike the floppy record
    // 5066, whose numbers are turned to big-endian.
    EXPECT_EQ(vorltest::ReadLegacyRecord(path, 5087), RecordBytes(&written, sizeof written));
    // Clears the disc folder, the volume name and the reserved byte from memory before the file
    // brings them back.
    setMyCDBurnPrefsToFactoryDefaults(&p);
    vorltest::ReadLegacyPreferenceFile(path);
    EXPECT_EQ(RecordBytes(&p, sizeof p), RecordBytes(&written, sizeof written));
}
