// Customer info files: the bytes of a new file, short and missing files, the
// yearbook name, the processed flag and order date by customer id, and that
// no failed read ever leads to a write over the operator's data.

#include "Shared Stuff/School Photography/CustomerInfo.h"

#include "SchoolFolderFixture.h"

#include "base/ByteOrder.h"

#include <cstring>

namespace {

using schooltest::SchoolFolder;

// A record with every byte the operator or the database could have filled.
std::vector<unsigned char> FilledRecordBytes()
{
    std::vector<unsigned char> bytes(sizeof(tCustOrder));
    // Neighbouring bytes differ and the pattern repeats only after 256 of them, so a moved,
    // swapped or cleared byte shows in a comparison. The fields the tests rely on are then written
    // over it.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    WriteBE32(&bytes[0], kCustomerInfoVersion);
    // Texts in the record start with a length byte, so the characters follow at 263.
    bytes[262] = 5; // field 1: "Smith"
    std::memcpy(&bytes[263], "Smith", 5);
    bytes[5446] = 9; // yearbook photo name
    std::memcpy(&bytes[5447], "77_03.jpg", 9);
    // The processed flag, two bytes with the high one first, starts as not processed.
    WriteBE16(&bytes[5488], 0);
    return bytes;
}

TEST_F(SchoolFolder, ReadingAMissingInfoFileMakesANewRecord)
{
    FSSpec fileSpec = Spec("1234.info");
    tCustOrder record;
    // The missing file is no error for this call: it makes the file and fills the record to match.
    ASSERT_EQ(readCustomerInfo(fileSpec, &record), noErr);
    const UInt32 version = record.recordVersion, ordered = record.dateOrdered; // packed fields: copied
    EXPECT_EQ(version, 7000u);
    EXPECT_EQ(ordered, MacNow());
    const std::vector<unsigned char> bytes = Bytes("1234.info");
    ASSERT_EQ(bytes.size(), 6504u);
    // 7000 is 0x1B58, stored with the high byte first.
    EXPECT_EQ(vorltest::ToHex(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4)), "00 00 1B 58");
    EXPECT_EQ(ReadBE32(&bytes[5480]), MacNow());
    // With the version and the order date blanked in a copy, the rest must be zero. This catches
    // stray memory written into a new file.
    std::vector<unsigned char> rest = bytes;
    std::memset(rest.data(), 0, 4);
    std::memset(rest.data() + 5480, 0, 4);
    EXPECT_EQ(rest, std::vector<unsigned char>(6504, 0));
    // The mask keeps the permission bits and drops the file type. 0600 lets the owner alone read
    // and write, and the write further down must not widen it.
    EXPECT_EQ(filetest::ModeOf(PathOf("1234.info")) & 07777, 0600u);

    // A field changed and written back keeps the version and the date.
    record.databaseFields[0][0] = 3;
    std::memcpy(&record.databaseFields[0][1], "Ann", 3);
    ASSERT_EQ(writeCustomerInfo(fileSpec, &record), noErr);
    const std::vector<unsigned char> after = Bytes("1234.info");
    EXPECT_EQ(ReadBE32(&after[0]), 7000u);
    EXPECT_EQ(ReadBE32(&after[5480]), MacNow());
    EXPECT_EQ(after[262], 3);
    EXPECT_EQ(filetest::ModeOf(PathOf("1234.info")) & 07777, 0600u);
}

TEST_F(SchoolFolder, ShortAndMissingFilesWithoutMaking)
{
    vorltest::WriteFileBytes(PathOf("60.info"), std::vector<unsigned char>(6000, 0x41));
    FSSpec shortFile = Spec("60.info");
    tCustOrder record;
    // A short file is reported as an error, but the 6000 bytes that were there are still delivered
    // and the other 504 are cleared.
    EXPECT_EQ(readCustomerInfo(shortFile, &record), eofErr);
    const auto* raw = reinterpret_cast<const unsigned char*>(&record);
    EXPECT_EQ(raw[5999], 0x41);
    EXPECT_EQ(std::count(raw + 6000, raw + 6504, 0), 504);

    FSSpec missing = Spec("61.info");
    // Filled with a value that is not zero, so the zeros checked next must come from the call
    // itself.
    std::memset(&record, 0xEE, sizeof record);
    EXPECT_EQ(readCustomerInfoDoNotCreate(missing, &record), -1);
    EXPECT_EQ(std::count(raw, raw + 6504, 0), 6504);
    // Neither of these two calls makes the file, unlike readCustomerInfo.
    EXPECT_EQ(readCustomerInfo2(missing, &record), -1);
    EXPECT_FALSE(filetest::Exists(PathOf("61.info")));
}

TEST_F(SchoolFolder, ARoundTripKeepsTheReservedBytesAndTheYearbookNameIsCutAt31)
{
    const std::vector<unsigned char> stored = FilledRecordBytes();
    vorltest::WriteFileBytes(PathOf("77.info"), stored);
    FSSpec fileSpec = Spec("77.info");
    tCustOrder record;
    ASSERT_EQ(readCustomerInfo(fileSpec, &record), noErr);
    ASSERT_EQ(writeCustomerInfo(fileSpec, &record), noErr);
    // Bytes that no field gives a meaning to must come back unchanged as well.
    EXPECT_EQ(Bytes("77.info"), stored);

    EXPECT_EQ(getYearbookPhotoFileName(CStr255_AC("77")).ToUtf8(), "77_03.jpg");
    const std::string longName(40, 'y');
    // The image leads to the info file by its customer id, the part before the underscore, so
    // 77_04.jpg changes 77.info.
    EXPECT_EQ(setYearbookPhotoFileName(Image("77_04.jpg"), CStr255_AC(longName.c_str())), noErr);
    EXPECT_EQ(getYearbookPhotoFileName(Spec("77_04.jpg")).ToUtf8(), longName.substr(0, 31));
    const std::vector<unsigned char> after = Bytes("77.info");
    EXPECT_EQ(after[5446], 31);
    // Everything but the yearbook name is as it was.
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 5446, stored.begin()));
    // The name takes a length byte and 31 characters, 5446 to 5477, so the untouched part starts
    // again at 5478.
    EXPECT_TRUE(std::equal(after.begin() + 5478, after.end(), stored.begin() + 5478));

    // The form with a folder of its own makes a missing file there.
    const std::string other = filetest::Scratch("other");
    // The second argument gives the folder and its own item name does not matter. The new record
    // has no yearbook name, hence the empty text.
    EXPECT_EQ(getYearbookPhotoFileName(CStr255_AC("88"), filetest::ItemSpec(other, "x")).ToUtf8(), "");
    EXPECT_TRUE(filetest::Exists(other + "/88.info"));
}

TEST_F(SchoolFolder, ProcessedFlagAndOrderDateNeedAnInfoFile)
{
    // A customer without an info file counts as processed. Marking or dating one fails and makes
    // no file.
    EXPECT_TRUE(wasCustomerProcessed(CStr255_AC("500")));
    EXPECT_EQ(markAsProcessed(CStr255_AC("500"), 1), fnfErr);
    EXPECT_EQ(updateDateOrdered(CStr255_AC("500")), fnfErr);
    EXPECT_FALSE(filetest::Exists(PathOf("500.info")));

    FSSpec fileSpec = Spec("500.info");
    tCustOrder record;
    ASSERT_EQ(readCustomerInfo(fileSpec, &record), noErr);
    EXPECT_FALSE(wasCustomerProcessed(CStr255_AC("500")));
    // A later time than the one the file was made at, so the dates checked below must come from
    // the two updates.
    vorltest::FixedClock later(2026, 12, 12, 9, 0, 0);
    EXPECT_EQ(markAsProcessed(CStr255_AC("500"), 1), noErr);
    EXPECT_TRUE(wasCustomerProcessed(CStr255_AC("500")));
    EXPECT_EQ(updateDateOrdered(CStr255_AC("500")), noErr);
    const std::vector<unsigned char> bytes = Bytes("500.info");
    EXPECT_EQ(ReadBE32(&bytes[5480]), MacNow());
    // markAsProcessed stamps its own time at 5484, next to the order date at 5480 that
    // updateDateOrdered sets.
    EXPECT_EQ(ReadBE32(&bytes[5484]), MacNow());
    EXPECT_EQ(ReadBE16(&bytes[5488]), 1);
    EXPECT_EQ(markAsProcessed(CStr255_AC("500"), 0), noErr);
    EXPECT_FALSE(wasCustomerProcessed(CStr255_AC("500")));
}

// The order file of an ID with lower-case letters is named by the upper-cased
// ID: its order date and processed flag are stamped into that file whatever
// the case the ID is given in, and no second file is made.
TEST_F(SchoolFolder, InfoFilesAreFoundWhateverTheCaseOfTheID)
{
    FSSpec fileSpec = Spec("AB12X.info");
    tCustOrder record;
    ASSERT_EQ(readCustomerInfo(fileSpec, &record), noErr);
    ASSERT_TRUE(filetest::Exists(PathOf("AB12X.info")));
    // With a new time, the date check at the end proves that this very file was stamped and not
    // just left as it was made.
    vorltest::FixedClock later(2026, 12, 13, 10, 0, 0);
    for (const char* id : { "ab12x", "Ab12X" }) {
        SCOPED_TRACE(id);
        FSSpec found {};
        EXPECT_EQ(GetValidCustomerInfoFileFSSpec(CStr255_AC(id), found), noErr);
        EXPECT_EQ(updateDateOrdered(CStr255_AC(id)), noErr);
        EXPECT_EQ(markAsProcessed(CStr255_AC(id), 1), noErr);
    }
    const std::vector<unsigned char> bytes = Bytes("AB12X.info");
    EXPECT_EQ(ReadBE32(&bytes[5480]), MacNow());
    EXPECT_EQ(ReadBE16(&bytes[5488]), 1);
    EXPECT_FALSE(filetest::Exists(PathOf("ab12x.info")));
    EXPECT_FALSE(filetest::Exists(PathOf("Ab12X.info")));
}

TEST_F(SchoolFolder, AFailedOpeningNeverLeadsToAWrite)
{
    const std::vector<unsigned char> stored = FilledRecordBytes();
    vorltest::WriteFileBytes(PathOf("90.info"), stored);
    const FSSpec image = Image("90_001.jpg");

    // Makes opening an info file fail until it is set back to noErr. The file exists and is
    // intact, so this must not be treated as a missing file that may be made anew.
    SetCustomerInfoOpenFailureForTesting(ioErr);
    FSSpec fileSpec = Spec("90.info");
    tCustOrder record;
    EXPECT_EQ(readCustomerInfo(fileSpec, &record), ioErr);
    // These updates read the record, change one field and write everything back. Going on after a
    // failed read would replace the stored data with a record that was never filled.
    EXPECT_NE(updateDateOrdered(CStr255_AC("90")), noErr);
    EXPECT_NE(setYearbookPhotoFileName(image, CStr255_AC("90_001.jpg")), noErr);
    EXPECT_NE(markAsProcessed(CStr255_AC("90"), 1), noErr);
    EXPECT_NE(writeCustomerInfo(fileSpec, &record), noErr); // not reported as written
    // The setting outlasts the test, so it is cleared before anything else opens an info file.
    SetCustomerInfoOpenFailureForTesting(noErr);

    EXPECT_EQ(Bytes("90.info"), stored);
    const std::vector<std::string> messages = alerts.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "Unable to open customer info file\xE2\x80\xA6");
}

TEST_F(SchoolFolder, AShortFileIsWrittenBackExtendedWithWhatWasRead)
{
    std::vector<unsigned char> stored = FilledRecordBytes();
    // Cut off before the order date at 5480, so the update has to write past the old end of the
    // file.
    stored.resize(5000);
    vorltest::WriteFileBytes(PathOf("91.info"), stored);
    // The short read is still reported as -1 although the file is written. A caller cannot take
    // this result to mean that nothing changed.
    EXPECT_EQ(updateDateOrdered(CStr255_AC("91")), -1);
    const std::vector<unsigned char> after = Bytes("91.info");
    ASSERT_EQ(after.size(), 6504u);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), after.begin()));
    EXPECT_EQ(ReadBE32(&after[5480]), MacNow());
    // The 1020 bytes after the order date were never in the file and are written as zeros.
    EXPECT_EQ(std::count(after.begin() + 5484, after.end(), 0), 6504 - 5484);
}

} // namespace
