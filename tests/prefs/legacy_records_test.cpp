// The school photography and CD-write records of the legacy preference file,
// and those groups in the export and the readable dump.

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "prefs/DatabaseAliases.h"
#include "prefs/DatabasePrefs.h"
#include "printers/CDWritePrefs.h"

#include "prefs/LegacyPreferences.h"
#include "prefs/PreferenceExport.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceStore.h"

#include "base/MacMemory.h"
#include "files/Resources.h"
#include "system/PlistValue.h"

#include "support/LegacyResourceFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using vorltest::FromHex;
using vorltest::MakeLegacyFile;
using vorltest::ReadLegacyRecord;

// Stores the low 16 bits of the value with the high byte first. Negative numbers work too: -100 is
// 0xFF9C, so FF goes to offset "at" and 9C to the byte after it.
void Put16(Bytes& b, std::size_t at, int value)
{
    b[at] = UInt8(value >> 8);
    b[at + 1] = UInt8(value);
}

// Writes a Pascal string: one length byte, then the characters, with no terminator. Bytes after
// the text keep what they held. The caller must leave room for the size plus one byte, and the
// length has to fit in one byte.
void PutText(Bytes& b, std::size_t at, const std::string& text)
{
    b[at] = UInt8(text.size());
    std::memcpy(b.data() + at + 1, text.data(), text.size());
}

// 'Pref' 5050, big-endian, as an earlier version wrote it.
Bytes CustomerOrderRecord()
{
    Bytes b(336, 0);
    Put16(b, 0, 1);                              // showEmptyOrders
    Put16(b, 2, -100);                           // overlay file: volume
    const Bytes parID = FromHex("00 01 E2 40");  // 123456
    std::copy(parID.begin(), parID.end(), b.begin() + 4);
    PutText(b, 8, "Frame.png");
    PutText(b, 72, "Borders");
    PutText(b, 136, "order.txt");
    // "Borders" occupies offsets 72 to 79 and the next string starts at 136, so offset 112 lies
    // inside the field but past its text. The byte comparison after writing back fails if the
    // codec clears that space.
    b[72 + 40] = 0xEE;                           // bytes beyond the text are carried
    Put16(b, 200, 1);                            // autoMarkOrderedImages
    // Big-endian floats. 40 F0 00 00 has exponent 129 and fraction 0.875, which gives 1.875 * 4 =
    // 7.5; 40 10 00 00 gives 1.125 * 2 = 2.25. Both are exact in binary, so the test can compare
    // them with EXPECT_EQ.
    const Bytes amounts = FromHex("40 F0 00 00 40 10 00 00"); // 7.5, 2.25
    std::copy(amounts.begin(), amounts.end(), b.begin() + 202);
    // A nonzero last byte makes a record that is cut short or zero-filled at its end differ from
    // this one.
    b[335] = 0x5C;
    return b;
}

// 'Pref' 5052, kept as it lies in memory (little-endian here).
Bytes DatabaseRecord(int canvas, int field1)
{
    Bytes b(260, 0);
    b[0] = ',';
    b[2] = 1;                // showDatabaseRecord
    b[6] = UInt8(canvas);    // canvasNumber
    b[8] = 1;                // useDatabase
    b[12] = UInt8(field1);   // field1
    b[14] = 4;
    b[16] = 6;
    b[18] = 2;
    PutText(b, 20, "-");
    PutText(b, 30, "_");
    b[259] = 0x3C;
    return b;
}

// 'Pref' 5049, big-endian.
Bytes CDWriteRecord(int saveFileType, int fileSavePath)
{
    // The size follows from the layout: 32 bytes for the volume name, 41 items of 330 bytes
    // (13530), which puts the next field at 13562, and 256 bytes from there to the end.
    Bytes b(13818, 0);
    PutText(b, 0, "Photo Day");
    for (int n = 0; n < 41; ++n) {
        const std::size_t item = 32 + 330 * std::size_t(n);
        Put16(b, item, saveFileType);
        // Cycles through 1 to 5, so neighbouring items differ. Item 4 gets 1 + 4 % 5 = 5, the
        // value the first test looks for.
        Put16(b, item + 2, 1 + n % 5);
        PutText(b, item + 4, "Img");
        PutText(b, item + 36, ".tif");
        Put16(b, item + 68, 1);
        Put16(b, item + 70, 2);
        Put16(b, item + 72, 1);
        Put16(b, item + 74, fileSavePath);
        // The last byte of each item carries its index, so items that are swapped or read with a
        // wrong stride do not compare equal.
        b[item + 329] = UInt8(n);
    }
    Put16(b, 13562, 1);
    b[13817] = 0x7E;
    return b;
}

// The two aliases differ in length and content, so a mix-up between records 5030 and 5100 shows in
// the comparisons.
const Bytes kFileAlias = FromHex("00 00 00 2A 00 02 61 6C 69 61 73");
const Bytes kImportAlias = FromHex("00 00 00 1C 00 02 69 6D 70 6F 72 74");

// Copies the block out of the handle, so the result stays valid after the handle is disposed. A
// null handle gives an empty vector, the same as a block of length zero.
Bytes HandleBytes(Handle h)
{
    if (!h)
        return {};
    const auto* data = reinterpret_cast<const unsigned char*>(*h);
    return Bytes(data, data + GetHandleSize(h));
}

// Replaces the handle's block and disposes the old one first; empty bytes leave the handle null.
// The function must return void because ASSERT_EQ returns from it on failure, and that return does
// not stop the calling test.
void SetHandle(Handle& h, const Bytes& bytes)
{
    if (h)
        DisposeHandle(h);
    h = nullptr;
    if (!bytes.empty()) {
        ASSERT_EQ(PtrToHand(bytes.data(), &h, Size(bytes.size())), noErr);
    }
}

} // namespace

TEST(LegacyRecords, SchoolAndCDRecordsAndAliasHandlesReadAndWriteBackUnchanged)
{
    const std::string source = vorltest::TestRoot() + "/older/VORL-X v13 Prefs";
    MakeLegacyFile(source, {{5050, CustomerOrderRecord()}, {5052, DatabaseRecord(12, 9)}, {5049, CDWriteRecord(2, 3)},
                            {5030, kFileAlias}, {5100, kImportAlias}});
    // One handle starts null and the other holds unrelated bytes, so the reading has to create the
    // first and replace the second.
    SetHandle(gFileAliasHandle, {});
    SetHandle(gDatabaseAliasHandle, {1, 2, 3});

    vorltest::ReadLegacyPreferenceFile(source);

    const tCustomerOrderPref& order = *getMyCustomerOrderPrefs();
    EXPECT_EQ(order.showEmptyOrders, 1);
    EXPECT_EQ(order.fileSpec.vRefNum, -100);
    EXPECT_EQ(order.fileSpec.parID, 123456);
    EXPECT_EQ(order.category.ToUtf8(), "Borders");
    EXPECT_EQ(float(order.salesTax), 7.5f);
    EXPECT_EQ(float(order.shippingHandling), 2.25f);
    const tDatabasePrefs& database = *getMyDatabasePrefs();
    EXPECT_EQ(database.delimiter, ',');
    EXPECT_EQ(database.canvasNumber, 12);
    EXPECT_EQ(database.field1, 9);
    EXPECT_EQ(database.text2[1], '_');
    const tCDWritePrefs& cd = *getMyCDWritePrefs();
    EXPECT_EQ(cd.cdVolumeName.ToUtf8(), "Photo Day");
    // Item 40 is the last of the 41, so a wrong item size would show up here most strongly.
    EXPECT_EQ(cd.items[40].saveFileType, 2);
    EXPECT_EQ(cd.items[4].nameType, 5);
    EXPECT_EQ(cd.items[40].fileSavePath, 3);
    EXPECT_EQ(cd.useNewCDWriteSubFolderMethod, 1);
    EXPECT_EQ(HandleBytes(gFileAliasHandle), kFileAlias);
    EXPECT_EQ(HandleBytes(gDatabaseAliasHandle), kImportAlias);

    const std::string written = vorltest::TestRoot() + "/written/VORL-X v13 Prefs";
    // The target starts without records, so whatever is read back below was put there by the
    // writer.
    MakeLegacyFile(written, {});
    vorltest::WriteLegacyPreferenceFile(written);

    // The expected records are built afresh by the same helpers, so these comparisons cover whole
    // records, including the marker bytes that no named field check above looks at.
    EXPECT_EQ(ReadLegacyRecord(written, 5050), CustomerOrderRecord());
    EXPECT_EQ(ReadLegacyRecord(written, 5052), DatabaseRecord(12, 9));
    EXPECT_EQ(ReadLegacyRecord(written, 5049), CDWriteRecord(2, 3));
    EXPECT_EQ(ReadLegacyRecord(written, 5030), kFileAlias);
    EXPECT_EQ(ReadLegacyRecord(written, 5100), kImportAlias);
}

TEST(LegacyRecords, TheImportValidatesTheDatabaseAndCDRecords)
{
    const std::string source = vorltest::TestRoot() + "/older/VORL-X v13 Prefs";
    // Values the import does not accept: canvas 41 comes back as 1, field1 0 as 5, and the zeros
    // in the 41 CD items as 1.
    MakeLegacyFile(source, {{5052, DatabaseRecord(41, 0)}, {5049, CDWriteRecord(0, 0)}});
    // Filled beforehand so that the null handle expected below proves the reading cleared it.
    SetHandle(gFileAliasHandle, kFileAlias);

    vorltest::ReadLegacyPreferenceFile(source);

    EXPECT_EQ(getMyDatabasePrefs()->canvasNumber, 1);
    EXPECT_EQ(getMyDatabasePrefs()->field1, 5);
    EXPECT_EQ(getMyDatabasePrefs()->field2, 4);
    for (const tSaveFilePref& item : getMyCDWritePrefs()->items) {
        EXPECT_EQ(item.saveFileType, 1);
        EXPECT_EQ(item.fileSavePath, 1);
    }
    // A file without the alias records leaves no handles behind.
    EXPECT_EQ(gFileAliasHandle, nullptr);
    EXPECT_EQ(gDatabaseAliasHandle, nullptr);
    // The customer order group has its factory values.
    EXPECT_EQ(getMyCustomerOrderPrefs()->showEmptyOrders, 0);
    EXPECT_EQ(float(getMyCustomerOrderPrefs()->salesTax), 0.0f);
}

TEST(LegacyRecords, WithoutAFileAliasTheWriterRemovesTheOldRecord)
{
    const std::string path = vorltest::TestRoot() + "/written/VORL-X v13 Prefs";
    // Both records exist at first. A null handle must delete 5030, while a filled one must
    // overwrite the old bytes of 5100.
    MakeLegacyFile(path, {{5030, kFileAlias}, {5100, kFileAlias}});
    SetHandle(gFileAliasHandle, {});
    SetHandle(gDatabaseAliasHandle, kImportAlias);

    vorltest::WriteLegacyPreferenceFile(path);

    EXPECT_TRUE(ReadLegacyRecord(path, 5030).empty());
    EXPECT_EQ(ReadLegacyRecord(path, 5100), kImportAlias);
    // The handle is a global that outlives the test, so it is disposed and set to null here.
    SetHandle(gDatabaseAliasHandle, {});
}

TEST(LegacyRecords, TheExportAndTheDumpCarryTheFourGroups)
{
    // Factory values come first because the canvas number and volume name expected below are
    // theirs; the two assignments that follow then change one field in each of the other groups.
    setMyDatabasePrefsToFactoryDefaults(getMyDatabasePrefs());
    setMyCDWritePrefToFactoryDefaults(getMyCDWritePrefs());
    getMyBarcodeAppPrefs()->threeIDs = 1;
    getMyCustomerOrderPrefs()->salesTax = 6.0f;
    SavePreferences();

    const PlistValue exported = CopyUserPreferencesToDictionary().value(QStringLiteral("Vorl-X v14 Prefs Dictionary"));
    for (const char* key : {"barcodeAPPrefs", "databasePrefs", "customerOrderPrefs", "CDWritePrefs"})
        EXPECT_TRUE(exported.value(QString::fromLatin1(key)).isData()) << key;

    // The export holds each group as one data block, while the dump breaks it into named fields.
    // The barcode group also changes its key: threeIDs appears under "Advanced1+2Prefs" here.
    const PlistValue dump = CopyPreferenceDumpDictionary();
    EXPECT_EQ(dump.value(QStringLiteral("Advanced1+2Prefs")).value(QStringLiteral("threeIDs")).toInteger(), 1);
    EXPECT_EQ(dump.value(QStringLiteral("databasePrefs")).value(QStringLiteral("canvasNumber")).toInteger(), 1);
    EXPECT_EQ(dump.value(QStringLiteral("customerOrderPrefs")).value(QStringLiteral("salesTax")).toReal(), 6.0);
    EXPECT_EQ(dump.value(QStringLiteral("CDWritePrefs")).value(QStringLiteral("cdVolumeName")).toString(),
              QStringLiteral("Untitled CD"));
}
