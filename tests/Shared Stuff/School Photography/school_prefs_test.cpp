// The preference groups of school photography: barcode app, student
// database and customer order, through the preference store.

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "Shared Stuff/School Photography/CustomerOrderPrefs.h"
#include "prefs/DatabasePrefs.h"

#include "prefs/Advanced2Prefs.h"
#include "prefs/PreferenceStore.h"

#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "files/Files.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

using vorltest::FromHex;
using vorltest::Hex;
using vorltest::StoreBlock;
using vorltest::StoredBlock;
using vorltest::ToHex;

namespace {

// Every field of the barcode group set, none to its factory value.
void FillBarcode(tBarcodeAppPrefs& p)
{
    // The pattern goes over the raw storage, so a field added to the record later is filled
    // without a change here. Byte i gets (i * 7 + 3) modulo 256: byte 0 is 3, byte 1 is 10, byte
    // 170 is 1193 & 0xFF = 169.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&p);
    for (std::size_t i = 0; i < sizeof p; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    // The stream carries a string as its length and text alone, so the bytes behind the text do
    // not come back from the store. Clearing the storage first keeps the later memcmp of whole
    // records from failing on leftover pattern bytes.
    std::memset(p.location.Data(), 0, sizeof p.location);
    std::memset(p.ipAddress.Data(), 0, sizeof p.ipAddress);
    p.location = CStr31_AC("Gym B");
    p.value1 = 1.5f;
    p.value2 = 2.25f;
    p.ipAddress = CStr63_AC("codes.example.org/api");
}

} // namespace

// ---- Barcode app ----

TEST(BarcodeAppPrefs, AFirstStartWithoutAStoredValueLeavesTheRecordZeroButForTheValidatedFields)
{
    *getMyBarcodeAppPrefs() = {};
    // The record is a global shared by the tests, hence the clearing above: what is found
    // afterwards comes from this read and not from an earlier test.
    ReadPreferences();

    // Validation runs even when nothing was stored, and it lifts the zeros: both package numbers
    // to 1, the email mode to 2, the other two to 1. These are not the panel's factory values,
    // where the email mode is 1 and the message switch 0. The memcmp holds the rest of the record
    // to zero.
    tBarcodeAppPrefs expected;
    expected.specialPackageNumber = 1;
    expected.specialPackageNumber2 = 1;
    expected.getEmailAppMode = 2;
    expected.sendWhatToEmailApp = 1;
    expected.XdoDisplayMessageToUser = 1;
    EXPECT_EQ(std::memcmp(getMyBarcodeAppPrefs(), &expected, sizeof expected), 0);
}

TEST(BarcodeAppPrefs, TheStoredValueIsValidatedAndTheCustomerModeClearedAfterEveryFullRead)
{
    // The first five values are stored, the last four are expected after the read. The message
    // switch has no expected value because it ends as 1 in every row.
    struct Case {
        SInt16 package, package2, emailMode, sendWhat, message;
        SInt16 wantPackage, wantPackage2, wantEmailMode, wantSendWhat;
    };
    // Package numbers of 0, -1 and -3 become 1, while 4 and 2 pass. Email mode 0 becomes 2, but 1
    // and 3 stay; sendWhat goes from 0 to 1, and 2 stays.
    const Case cases[] = {
        { 0, -3, 0, 0, 0, 1, 1, 2, 1 },
        { 4, 2, 3, 2, 0, 4, 2, 3, 2 },
        { -1, 0, 1, 0, 1, 1, 1, 1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        tBarcodeAppPrefs& p = *getMyBarcodeAppPrefs();
        FillBarcode(p);
        // myReadBarcodeAppPrefs by itself restores this field as stored, which the round trip
        // below shows. The 0 expected after ReadPreferences is therefore a step of the full read.
        p.enableJollivane = 1;
        p.specialPackageNumber = c.package;
        p.specialPackageNumber2 = c.package2;
        p.getEmailAppMode = c.emailMode;
        p.sendWhatToEmailApp = c.sendWhat;
        p.XdoDisplayMessageToUser = c.message;
        myWriteBarcodeAppPref(false);
        // Zeroed after the write, so that the strings and numbers checked below can come only from
        // the store.
        p = {};

        ReadPreferences();

        EXPECT_EQ(p.enableJollivane, 0);
        EXPECT_EQ(p.specialPackageNumber, c.wantPackage);
        EXPECT_EQ(p.specialPackageNumber2, c.wantPackage2);
        EXPECT_EQ(p.getEmailAppMode, c.wantEmailMode);
        EXPECT_EQ(p.sendWhatToEmailApp, c.wantSendWhat);
        // Two of the rows stored 0 here, so a stored 0 does not survive the full read.
        EXPECT_EQ(p.XdoDisplayMessageToUser, 1);
        EXPECT_EQ(p.location.ToUtf8(), "Gym B");
        EXPECT_EQ(p.ipAddress.ToUtf8(), "codes.example.org/api");
    }
}

TEST(BarcodeAppPrefs, TheStreamPutsItemsAfterEachStringAndReadsBackEveryField)
{
    tBarcodeAppPrefs& p = *getMyBarcodeAppPrefs();
    FillBarcode(p);
    const tBarcodeAppPrefs written = p;
    myWriteBarcodeAppPref(false);
    const QByteArray block = StoredBlock("barcodeAPPrefs");
    ASSERT_EQ(block.size(), 262); // 168 + 5 + 21 bytes, in a block of the initial size
    // Six bytes of fixed fields come first, then the length byte 5 and five characters, without
    // filling up to the 31 the string could hold. Each character moves everything behind it by one
    // byte.
    EXPECT_EQ(Hex(block.mid(6), 6), "05 47 79 6D 20 42");                  // "Gym B"
    // With an empty location value1 would start at 6 + 1 + 2 = 9; "Gym B" moves it to 14. The
    // floats are little-endian: 1.5f is 0x3FC00000 and 2.25f is 0x40100000.
    EXPECT_EQ(Hex(block.mid(14), 8), "00 00 C0 3F 00 00 10 40");          // value1, value2 at 9 + 5
    // Hex 15 is the length 21 and 63 the letter c.
    EXPECT_EQ(Hex(block.mid(60), 2), "15 63");                             // ipAddress at 55 + 5
    p = {};

    myReadBarcodeAppPrefs();

    // Comparing raw bytes also catches a field that both the writer and the reader leave out,
    // since the record was zeroed in between.
    EXPECT_EQ(std::memcmp(&p, &written, sizeof p), 0);
}

TEST(BarcodeAppPrefs, AShortOrDamagedValueLoadsAsFarAsItGoes)
{
    struct Case {
        const char* name;
        int cut;       // bytes kept; -1: all
        int location;  // the location's length byte, or -1 to leave it
        bool valuesRead;
    };
    // The cut of 22 is where value2 ends: it starts at 18 and takes 4 bytes. In the second row the
    // length 32 is one more than the string holds, so the read stops at the location and takes
    // nothing behind it.
    const Case cases[] = {
        // Written by a version that ended after value2: 17 + 5 bytes.
        { "cut after value2", 22, -1, true },
        { "location of 32 characters", -1, 32, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tBarcodeAppPrefs& p = *getMyBarcodeAppPrefs();
        FillBarcode(p);
        const tBarcodeAppPrefs written = p;
        myWriteBarcodeAppPref(false);
        QByteArray block = StoredBlock("barcodeAPPrefs");
        if (c.cut >= 0)
            block = block.left(c.cut);
        if (c.location >= 0)
            block[6] = char(c.location);
        StoreBlock("barcodeAPPrefs", block);
        p = {};
        // Marks in two fields that lie behind both stopping points. If the read cleared what it
        // could not reach, 77 and 78 would be gone.
        p.XdemoMode0 = 77;
        p.reserved[91] = 78;

        // The bad length raises no exception here, in contrast to myReadCustomerOrderPref, which
        // throws paramErr for a category too long.
        myReadBarcodeAppPrefs();

        EXPECT_EQ(p.threeIDs, written.threeIDs);
        EXPECT_EQ(p.useLocationID, written.useLocationID);
        EXPECT_EQ(p.location.ToUtf8(), c.valuesRead ? "Gym B" : "");
        EXPECT_EQ(p.value2, c.valuesRead ? 2.25f : 0.0f);
        EXPECT_EQ(p.XdemoMode0, 77);
        EXPECT_TRUE(p.ipAddress.IsEmpty());
        EXPECT_EQ(p.reserved[91], 78);
    }
}

TEST(BarcodeAppPrefs, ThePanelsFactoryValuesAndTheDumpWhichHidesTheAddress)
{
    tBarcodeAppPrefs p;
    FillBarcode(p);
    // The factory function leaves this setting alone. Its value is whatever the pattern gave, so
    // it is kept for the comparison.
    const SInt16 prompt = p.promptBeforeSending;
    ASSERT_TRUE(setMyBarcodeAppPrefToFactoryDefaults(&p));
    EXPECT_FALSE(setMyBarcodeAppPrefToFactoryDefaults(nullptr));
    EXPECT_EQ(p.promptBeforeSending, prompt);
    // The reserve starts at byte 170 of the record, so untouched it still shows the pattern's 169.
    EXPECT_EQ(p.reserved[0], (170 * 7 + 3) & 0xFF);
    EXPECT_EQ((std::array<int, 9> { p.threeIDs, p.autoSelect, p.XpackageForLandscapeImage, p.XpackageForPortraitImage,
                                    p.specialPackageNumber, p.specialPackageNumber2, p.getEmailAppMode,
                                    p.sendWhatToEmailApp, p.XdoDisplayMessageToUser }),
              (std::array<int, 9> { 1, 1, 1, 1, 1, 1, 1, 1, 0 }));
    EXPECT_TRUE(p.location.IsEmpty() && p.ipAddress.IsEmpty());
    EXPECT_EQ(p.value1, 0.0f);
    EXPECT_EQ(p.getCustomerIDThroughVorlBrowser, 0);

    FillBarcode(p);
    const PlistValue d = myConvertBarcodeAppPrefs(&p);
    const QStringList keys = d.keys();
    // The checks by index fix the order as well as the names: a key inserted in the middle would
    // move those expected at 25 and 26.
    ASSERT_EQ(keys.size(), 37);
    EXPECT_EQ(keys.first(), QStringLiteral("threeIDs"));
    EXPECT_EQ(keys[25], QStringLiteral("sendWhatToEmailApp"));
    EXPECT_EQ(keys[26], QStringLiteral("ipAddress"));
    EXPECT_EQ(keys.last(), QStringLiteral("getCustomerIDThroughVorlBrowser"));
    EXPECT_EQ(d.value(QStringLiteral("location")).toString(), QStringLiteral("Gym B"));
    EXPECT_EQ(d.value(QStringLiteral("value2")).toReal(), 2.25);
    EXPECT_EQ(d.value(QStringLiteral("XdemoMode0")).toInteger(), p.XdemoMode0);
    const QString address = d.value(QStringLiteral("ipAddress")).toString();
    EXPECT_FALSE(address.isEmpty());
    EXPECT_NE(address, QStringLiteral("codes.example.org/api"));
    // A second, shorter address must give the same text as the first, so the dump shows neither
    // the content nor the length of the address.
    p.ipAddress = CStr63_AC("10.1.2.3");
    EXPECT_EQ(myConvertBarcodeAppPrefs(&p).value(QStringLiteral("ipAddress")).toString(), address);
    EXPECT_TRUE(myConvertBarcodeAppPrefs(nullptr).isNull());
}

// ---- Student database ----

TEST(DatabasePrefs, FactoryValuesAndTheirStoredBlock)
{
    tDatabasePrefs& p = *getMyDatabasePrefs();
    // With 0x5A in every byte, a field the factory function missed would show up in the stored
    // block, the reserve included.
    std::memset(static_cast<void*>(&p), 0x5A, sizeof p);
    ASSERT_TRUE(setMyDatabasePrefsToFactoryDefaults(&p));
    EXPECT_FALSE(setMyDatabasePrefsToFactoryDefaults(nullptr));
    myWriteDatabasePref(false);
    const QByteArray block = StoredBlock("databasePrefs");
    ASSERT_EQ(block.size(), 260); // a 259-byte stream in a block of the initial size
    // The stream has no gap after the one-byte delimiter: 1 + 5 * 2 = 11 bytes, then four field
    // numbers of 2 and four texts of 10, which makes 59. Unlike the barcode strings, the texts are
    // stored at full width, so offsets do not depend on their content.
    EXPECT_EQ(Hex(block, 59),
              ToHex(FromHex("09 00 00 00 00 01 00 00 00 00 00"   // tab, record, exact, canvas 1, use, names
                            " 05 00 03 00 07 00 08 00"            // fields 5, 3, 7, 8
                            " 02 2C 20 00 00 00 00 00 00 00"      // ", "
                            " 02 20 28 00 00 00 00 00 00 00"      // " ("
                            " 02 2C 20 00 00 00 00 00 00 00"      // ", "
                            " 01 29 00 00 00 00 00 00 00 00")));  // ")"
    // The 200 bytes of reserve end the stream at 259, and the one byte left in the block is zero
    // too.
    EXPECT_EQ(block.mid(59), QByteArray(201, '\0'));

    const PlistValue d = myConvertDatabasePrefs(&p);
    EXPECT_EQ(d.keys(), (QStringList { "delimiter", "showDatabaseRecord", "useExactMatch", "canvasNumber", "useDatabase",
                                       "useDbFields4Name", "field1", "field2", "field3", "field4", "text 1", "text 2",
                                       "text 3", "text 4" }));
    EXPECT_EQ(d.value(QStringLiteral("delimiter")).toInteger(), 9);
    EXPECT_EQ(d.value(QStringLiteral("text 2")).toString(), QStringLiteral(" ("));
    EXPECT_EQ(d.value(QStringLiteral("text 4")).toString(), QStringLiteral(")"));
}

TEST(DatabasePrefs, StoredValuesReachTheProgramUnvalidated)
{
    tDatabasePrefs& p = *getMyDatabasePrefs();
    setMyDatabasePrefsToFactoryDefaults(&p);
    // The delimiter, the canvas and the two field numbers are all values that
    // validateMyDatabasePrefs would replace. With acceptable ones the test could not tell whether
    // the full read validates.
    p.delimiter = ';';
    p.canvasNumber = 41;
    p.field1 = 0;
    p.field4 = 21;
    p.useDatabase = 1;
    p.reserved[199] = 9;
    const tDatabasePrefs written = p;
    myWriteDatabasePref(false);
    setMyDatabasePrefsToFactoryDefaults(&p);

    ReadPreferences();

    EXPECT_EQ(std::memcmp(&p, &written, sizeof p), 0);

    // The legacy import's corrections, on the same values.
    validateMyDatabasePrefs(&p);
    // The semicolon falls back to tab, canvas 41 is above 40, and field numbers 0 and 21 lie
    // outside 1 to 20, so each gets its factory value.
    EXPECT_EQ(p.delimiter, 9);
    EXPECT_EQ(p.canvasNumber, 1);
    EXPECT_EQ(p.field1, 5);
    EXPECT_EQ(p.field4, 8);
    EXPECT_EQ(p.useDatabase, 1);
}

TEST(DatabasePrefs, TheLegacyCorrectionsFieldByField)
{
    struct Case {
        char delimiter;
        SInt16 canvas, f1, f2, f3, f4;
        char wantDelimiter;
        SInt16 wantCanvas, want1, want2, want3, want4;
    };
    // Canvas 1 and 40 and field numbers 1 and 20 are the accepted edges. In the last row field1
    // keeps its 20 while 21, 99 and 21 become 3, 7 and 8, so a bad number does not reset its
    // neighbours.
    const Case cases[] = {
        { ',', 40, 1, 20, 2, 19, ',', 40, 1, 20, 2, 19 },
        { 'x', 0, 21, 0, -1, 0, 9, 1, 5, 3, 7, 8 },
        { 9, 1, 20, 21, 99, 21, 9, 1, 20, 3, 7, 8 },
    };
    for (const Case& c : cases) {
        tDatabasePrefs p;
        p.delimiter = c.delimiter;
        p.canvasNumber = c.canvas;
        p.field1 = c.f1;
        p.field2 = c.f2;
        p.field3 = c.f3;
        p.field4 = c.f4;
        validateMyDatabasePrefs(&p);
        EXPECT_EQ((std::array<int, 6> { p.delimiter, p.canvasNumber, p.field1, p.field2, p.field3, p.field4 }),
                  (std::array<int, 6> { c.wantDelimiter, c.wantCanvas, c.want1, c.want2, c.want3, c.want4 }));
    }
}

TEST(DatabasePrefs, AShortStoredValueKeepsTheFactoryValuesOfTheUnreadPart)
{
    tDatabasePrefs& p = *getMyDatabasePrefs();
    setMyDatabasePrefsToFactoryDefaults(&p);
    p.useDatabase = 1;
    p.field4 = 12;
    myWriteDatabasePref(false);
    // Eleven bytes come before the field numbers, and field1 to field3 take 2 each, which makes
    // 17. The stored 12 of field4 is cut off.
    StoreBlock("databasePrefs", StoredBlock("databasePrefs").left(17)); // ends before field4
    p = {};

    // The factory values go in before the stored ones are read: field4 comes out as 8, neither the
    // cleared 0 nor the stored 12, and text4 gets the length 1 of ")".
    ReadPreferences();

    EXPECT_EQ(p.useDatabase, 1);
    EXPECT_EQ(p.field4, 8);
    EXPECT_EQ(p.text4[0], 1);
}

// ---- Customer order ----

TEST(CustomerOrderPrefs, TheFactoryFunctionLeavesTheFileTheStringsAndTheReserve)
{
    tCustomerOrderPref& p = *getMyCustomerOrderPrefs();
    p = {};
    ASSERT_TRUE(setMyCustomerOrderPrefsToFactoryDefaults(&p));
    EXPECT_FALSE(setMyCustomerOrderPrefsToFactoryDefaults(nullptr));
    myWriteCustomerOrderPref(false);
    QByteArray block = StoredBlock("customerOrderPrefs");
    // With empty strings the stream takes 210 bytes, and two strings of 63 characters add 126, so
    // 336 holds the longest stream.
    ASSERT_EQ(block.size(), 336);
    // 210 bytes of stream with empty strings: all zero, as the rest of the block.
    EXPECT_EQ(block, QByteArray(336, '\0'));

    // A zero record looks the same as the factory state, so the check above cannot show which
    // fields are set. With values in all parts, the two switches and the two amounts are the ones
    // reset.
    p.showEmptyOrders = 1;
    p.fileSpec.vRefNum = -100;
    p.fileSpec.parID = 4242;
    p.fileSpec.name[0] = 1;
    p.fileSpec.name[1] = 'x';
    p.category = CStr63_AC("cat");
    p.fileName = CStr63_AC("file");
    p.autoMarkOrderedImages = 1;
    p.salesTax = 7.5f;
    p.shippingHandling = 3.0f;
    p.reserved[125] = 0x66;
    tCustomerOrderPref expected = p;
    expected.showEmptyOrders = 0;
    expected.autoMarkOrderedImages = 0;
    expected.salesTax = 0.0f;
    expected.shippingHandling = 0.0f;
    setMyCustomerOrderPrefsToFactoryDefaults(&p);
    EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0);
    // Validation accepts the record as it stands and changes no byte of it.
    EXPECT_TRUE(validateMyCustomerOrderPrefs(&p));
    EXPECT_FALSE(validateMyCustomerOrderPrefs(nullptr));
    EXPECT_EQ(std::memcmp(&p, &expected, sizeof p), 0);
}

TEST(CustomerOrderPrefs, StreamLayoutAndRoundTrip)
{
    tCustomerOrderPref& p = *getMyCustomerOrderPrefs();
    p = {};
    p.showEmptyOrders = 1;
    p.fileSpec.vRefNum = -100;
    // Four different bytes make the byte order visible in the stream, where they stand as 04 03 02
    // 01.
    p.fileSpec.parID = 0x01020304;
    p.fileSpec.name[0] = 1;
    p.fileSpec.name[1] = 'o';
    p.category = CStr63_AC("ab");
    p.fileName = CStr63_AC("c");
    p.autoMarkOrderedImages = 1;
    p.salesTax = 7.5f;
    p.shippingHandling = 2.0f;
    p.reserved[0] = 0x11;
    p.reserved[125] = 0x22;
    const tCustomerOrderPref written = p;
    myWriteCustomerOrderPref(false);
    const QByteArray block = StoredBlock("customerOrderPrefs");
    ASSERT_EQ(block.size(), 336);
    // -100 is stored as 9C FF. The name in the file specification takes a fixed 64 bytes, 8 to 71,
    // so the category starts at 72 whatever that name's length.
    EXPECT_EQ(Hex(block, 10), "01 00 9C FF 04 03 02 01 01 6F");
    // The parts are 02 61 62, then 01 63, the switch 01 00, 7.5f as 00 00 F0 40 and 2.0f as 00 00
    // 00 40: 3 + 2 + 2 + 4 + 4 = 15 bytes.
    EXPECT_EQ(Hex(block.mid(72), 15), "02 61 62 01 63 01 00 00 00 F0 40 00 00 00 40"); // at 72, 73 + 2, 74 + 3 ...
    EXPECT_EQ(Hex(block.mid(87), 1), "11");                                        // reserve at 84 + 3
    // The last reserve byte: 87 + 125 = 212.
    EXPECT_EQ(Hex(block.mid(212), 1), "22");
    p = {};

    myReadCustomerOrderPref();

    EXPECT_EQ(std::memcmp(&p, &written, sizeof p), 0);
}

TEST(CustomerOrderPrefs, ACategoryTooLongFailsTheReadWhileLaterGroupsAreRead)
{
    tCustomerOrderPref& p = *getMyCustomerOrderPrefs();
    p = {};
    p.showEmptyOrders = 1;
    p.fileSpec.parID = 77;
    p.autoMarkOrderedImages = 1;
    p.salesTax = 5.0f;
    myWriteCustomerOrderPref(false);
    QByteArray block = StoredBlock("customerOrderPrefs");
    block[72] = 64; // the category's length byte: 64 does not fit 63 characters
    StoreBlock("customerOrderPrefs", block);
    tVideoPrefs& video = *getMyVideoPrefs();
    video = { 1, 1, {} };
    myWriteVideoPref(false);

    // Read on its own: the error reaches the caller; what came before the
    // category was read.
    p = {};
    // A mark in a field behind the category. The store holds 1, so the 3 found after the error
    // shows where the read stopped.
    p.autoMarkOrderedImages = 3;
    try {
        myReadCustomerOrderPref();
        ADD_FAILURE() << "no error";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), paramErr);
    }
    // A direct caller is left with a record that is partly new and partly old, and must keep a
    // copy if it needs the old one.
    EXPECT_EQ(p.showEmptyOrders, 1);
    EXPECT_EQ(p.fileSpec.parID, 77);
    EXPECT_EQ(p.autoMarkOrderedImages, 3);
    EXPECT_EQ(float(p.salesTax), 0.0f);

    // In the reading of all preferences the group keeps the values it had
    // before its read, and the groups after it are read.
    p = {};
    // The same block gave 77 in the direct read. Finding 5 after the full read means that the
    // values read before the error were dropped, not merged.
    p.fileSpec.parID = 5;
    video = {};
    ReadPreferences();
    EXPECT_EQ(p.showEmptyOrders, 0);
    EXPECT_EQ(p.fileSpec.parID, 5);
    EXPECT_EQ(float(p.salesTax), 0.0f);
    EXPECT_EQ(video.mergeVideo, 1);
}

TEST(CustomerOrderPrefs, TheLegacySwapTurnsTheSixNumbersOnly)
{
    tCustomerOrderPref record;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        bytes[i] = static_cast<unsigned char>(i);
    const std::vector<unsigned char> before(bytes, bytes + sizeof record);
    // Offset and width of each swapped number.
    const std::pair<std::size_t, std::size_t> numbers[] = { { 0, 2 }, { 2, 2 }, { 4, 4 }, { 200, 2 }, { 202, 4 }, { 206, 4 } };
    std::vector<unsigned char> expected = before;
    // Reversing the bytes is the swap: 04 05 06 07 at offset 4 become 07 06 05 04. The strings
    // from 8 to 199 and the bytes from 210 on must stay as they are.
    for (const auto& [offset, width] : numbers)
        std::reverse(expected.begin() + long(offset), expected.begin() + long(offset + width));

    swapFromHost_MyCustomerOrderPref(&record, true);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + sizeof record), expected);
    // The second function undoes the first, so the record is back in its first order.
    swap_MyCustomerOrderPref(&record, true);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + sizeof record), before);
    // With false as the second argument neither function changes a byte.
    swapFromHost_MyCustomerOrderPref(&record, false);
    swap_MyCustomerOrderPref(&record, false);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + sizeof record), before);
}

TEST(CustomerOrderPrefs, TheDumpShowsTheOverlayFilesPathOrNothing)
{
    tCustomerOrderPref p;
    p.showEmptyOrders = 1;
    p.autoMarkOrderedImages = 1;
    p.salesTax = 7.5f;
    p.shippingHandling = 1.25f;
    p.category = CStr63_AC("cat");
    p.fileName = CStr63_AC("name");
    p.fileSpec.vRefNum = -100;
    p.fileSpec.parID = 999999;
    p.fileSpec.name[0] = 7;
    std::memcpy(p.fileSpec.name + 1, "missing", 7);
    PlistValue d = myConvertCustomerOrderPrefs(&p);
    EXPECT_EQ(d.keys(), (QStringList { "showEmptyOrders", "fileSpec", "category", "fileName", "autoMarkOrderedImages",
                                       "salesTax", "shippingHandling" }));
    // The specification names no existing file, so the dump gives an empty string in place of a
    // path.
    EXPECT_EQ(d.value(QStringLiteral("fileSpec")).toString(), QStringLiteral(""));
    // The record holds "cat" and "name", yet the dump has empty text for both; their keys are
    // still present.
    EXPECT_EQ(d.value(QStringLiteral("category")).toString(), QStringLiteral(""));
    EXPECT_EQ(d.value(QStringLiteral("fileName")).toString(), QStringLiteral(""));
    EXPECT_EQ(d.value(QStringLiteral("salesTax")).toReal(), 7.5);
    EXPECT_EQ(d.value(QStringLiteral("shippingHandling")).toReal(), 1.25);

    const std::string overlay = vorltest::TestRoot() + "/Graphics/Frame.png";
    std::filesystem::create_directories(std::filesystem::path(overlay).parent_path());
    vorltest::WriteFileBytes(overlay, { 1, 2, 3 });
    ASSERT_EQ(PathToFSSpec(overlay, &p.fileSpec), noErr);
    d = myConvertCustomerOrderPrefs(&p);
    // canonical resolves symbolic links, so the comparison also holds where the test root is
    // reached through one.
    EXPECT_EQ(d.value(QStringLiteral("fileSpec")).toString().toStdString(), std::filesystem::canonical(overlay).string());
    EXPECT_TRUE(myConvertCustomerOrderPrefs(nullptr).isNull());
}
