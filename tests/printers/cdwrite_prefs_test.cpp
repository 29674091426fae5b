// The save-file settings and the CD-write group.

#include "printers/CDWritePrefs.h"

#include "prefs/PreferenceStore.h"

#include "base/MacErrors.h"
#include "base/MacException_AC.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

QByteArray StoredBlock()
{
    return vorltest::StoredBlock("CDWritePrefs");
}

// Copies a record's raw memory into a vector, so that whole records, reserved bytes included, can
// be compared with one EXPECT_EQ.
std::vector<unsigned char> Bytes(const void* record, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(record);
    return { bytes, bytes + size };
}

} // namespace

TEST(CDWritePrefs, FactoryStreamIsStoredWholeAndReadsBackEqual)
{
    // This must be the program's shared record: the write and read calls below take no record and
    // work on this one.
    tCDWritePrefs& p = *getMyCDWritePrefs();
    // The fill makes each later check prove that the factory function set the field. A field it
    // left out would still show 0x5A.
    std::memset(static_cast<void*>(&p), 0x5A, sizeof p);
    ASSERT_TRUE(setMyCDWritePrefToFactoryDefaults(&p));
    EXPECT_FALSE(setMyCDWritePrefToFactoryDefaults(nullptr));
    EXPECT_EQ(p.cdVolumeName.ToUtf8(), "Untitled CD");
    for (const tSaveFilePref& item : p.items) {
        EXPECT_EQ((std::array<int, 6> { item.saveFileType, item.nameType, item.forceOrientation, item.orientation,
                                        item.rotation, item.fileSavePath }),
                  (std::array<int, 6> { 3, 3, 0, 1, 2, 1 }));
        EXPECT_EQ(item.baseName.ToUtf8(), "Print");
        EXPECT_EQ(item.extension.ToUtf8(), ".jpg");
        // The last byte of the reserve: an item has 76 bytes of fields followed by 254 reserved
        // ones, 330 in all.
        EXPECT_EQ(item.reserved[253], 0);
    }
    const tCDWritePrefs factory = p;

    myWriteCDWritePref(false);
    const QByteArray block = StoredBlock();
    ASSERT_EQ(block.size(), 13818);
    // "Untitled CD", then 41 items of 277 bytes, the switch and the reserve:
    // 11,625 bytes of stream, zero to the end of the block.
    EXPECT_EQ(vorltest::ToHex(reinterpret_cast<const unsigned char*>(block.constData()), 24),
              "0B 55 6E 74 69 74 6C 65 64 20 43 44 03 00 03 00 05 50 72 69 6E 74 04 2E");
    // The second item starts at 12 + 277 = 289. An item takes 4 bytes for two numbers, 6 for
    // "Print", 5 for ".jpg", 8 for four numbers and 254 of reserve, so 277 holds just for these
    // names. The length 4 is given because the text contains zero bytes.
    EXPECT_EQ(block.mid(12 + 277, 4), QByteArray("\x03\x00\x03\x00", 4));
    // From 11,369 on all is zero: the switch is off, the reserve is empty and the rest of the
    // block is unused.
    EXPECT_EQ(block.mid(12 + 41 * 277), QByteArray(13818 - 12 - 41 * 277, '\0'));
    EXPECT_EQ(12 + 41 * 277 + 256, 11625);
    // Clears the shared record, so that the equality below can come only from the stored block.
    std::memset(static_cast<void*>(&p), 0, sizeof p);

    myReadCDWritePref();

    EXPECT_EQ(Bytes(&p, sizeof p), Bytes(&factory, sizeof factory));
}

TEST(CDWritePrefs, AStoredNameTooLongFailsTheRead)
{
    tCDWritePrefs& p = *getMyCDWritePrefs();
    setMyCDWritePrefToFactoryDefaults(&p);
    myWriteCDWritePref(false);
    QByteArray block = StoredBlock();
    // The volume name takes 12 bytes and the item's two numbers 4, so byte 16 is the count of the
    // base name.
    block[12 + 4] = 32; // the first item's base name: 32 does not fit 31 characters
    vorltest::StoreBlock("CDWritePrefs", block);
    p.cdVolumeName = CStr31_AC("Other");
    try {
        myReadCDWritePref();
        ADD_FAILURE() << "no error";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), paramErr);
    }
    // The failed read does not leave the record as it was: "Other" is gone although an error was
    // raised.
    EXPECT_EQ(p.cdVolumeName.ToUtf8(), "Untitled CD");

    // The reading of all preferences keeps the group's factory values.
    p.cdVolumeName = CStr31_AC("Other");
    // Here the same bad block raises nothing to the caller, unlike the direct read above.
    ReadPreferences();
    EXPECT_EQ(p.cdVolumeName.ToUtf8(), "Untitled CD");
}

TEST(CDWritePrefs, TheLegacyValidationMendsZeroTypesAndDestinationsInEveryItem)
{
    tCDWritePrefs p;
    setMyCDWritePrefToFactoryDefaults(&p);
    for (tSaveFilePref& item : p.items) {
        item.saveFileType = 0;
        item.fileSavePath = 0;
    }
    // One item with nonzero values shows that the validation changes zeros alone. A zero becomes
    // 1, which for the file type is not the factory value 3.
    p.items[7].saveFileType = 5;
    p.items[7].fileSavePath = 2;
    validateCDWritePrefs(&p);
    for (int n = 0; n < kSaveFilePrefCount; ++n) {
        EXPECT_EQ(p.items[n].saveFileType, n == 7 ? 5 : 1) << n;
        EXPECT_EQ(p.items[n].fileSavePath, n == 7 ? 2 : 1) << n;
    }
    // A null record must simply be accepted.
    validateCDWritePrefs(nullptr);
}

TEST(CDWritePrefs, SwappingTurnsTheSixNumbersOfEachItemAndTheSwitchOnly)
{
    tCDWritePrefs record;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        bytes[i] = static_cast<unsigned char>(i * 13);
    // The pattern steps by 13 modulo 256, so two neighbouring bytes always differ and no swap can
    // go unnoticed.
    const std::vector<unsigned char> before = Bytes(&record, sizeof record);
    std::vector<unsigned char> expected = before;
    for (int n = 0; n < kSaveFilePrefCount; ++n)
        for (std::size_t field : { 0, 2, 68, 70, 72, 74 }) {
            // The items begin after the 32-byte volume name and are 330 bytes each. Fields 0 and 2
            // stand before the two 32-byte names, 68 to 74 after them. For item 3 the first number
            // is at 32 + 990 = 1022.
            const long at = long(32 + 330 * n + field);
            std::swap(expected[std::size_t(at)], expected[std::size_t(at + 1)]);
        }
    // The switch follows the last item: 32 + 41 * 330 = 13562.
    std::swap(expected[13562], expected[13563]);

    swapFromHost_MyCDWritePrefs(record, true);
    EXPECT_EQ(Bytes(&record, sizeof record), expected);
    // The second swap undoes the first. With false the call changes nothing, so the record is in
    // its original order when item 3 is taken below.
    swap_MyCDWritePrefs(record, true);
    EXPECT_EQ(Bytes(&record, sizeof record), before);
    swap_MyCDWritePrefs(record, false);
    EXPECT_EQ(Bytes(&record, sizeof record), before);

    tSaveFilePref item = record.items[3];
    swapFromHost_MySaveFilePref(item, true);
    // Swapping a single item must give the same bytes as swapping it within the whole record, here
    // the range 1022 to 1352.
    EXPECT_EQ(Bytes(&item, sizeof item),
              std::vector<unsigned char>(expected.begin() + 32 + 3 * 330, expected.begin() + 32 + 4 * 330));
}

TEST(CDWritePrefs, TheDumpHoldsItemsOneToForty)
{
    tCDWritePrefs p;
    setMyCDWritePrefToFactoryDefaults(&p);
    p.cdVolumeName = CStr31_AC("Spring 2026");
    p.items[0].baseName = CStr31_AC("item 0");
    p.items[1].baseName = CStr31_AC("item 1");
    p.items[40].baseName = CStr31_AC("item 40");
    p.items[40].nameType = 5;
    p.useNewCDWriteSubFolderMethod = 1;
    const PlistValue d = myConvertCDWritePrefs(&p);
    EXPECT_EQ(d.keys(), (QStringList { "cdVolumeName", "CD Write Setup", "useNewCDWriteSubFolderMethod" }));
    EXPECT_EQ(d.value(QStringLiteral("cdVolumeName")).toString(), QStringLiteral("Spring 2026"));
    EXPECT_EQ(d.value(QStringLiteral("useNewCDWriteSubFolderMethod")).toInteger(), 1);
    const PlistValue setup = d.value(QStringLiteral("CD Write Setup"));
    ASSERT_EQ(setup.count(), 40u);
    // The list leaves out item 0, so each position is one below the item's index: position 0 holds
    // item 1 and position 39 holds item 40.
    EXPECT_EQ(setup.at(0).value(QStringLiteral("baseName")).toString(), QStringLiteral("item 1"));
    EXPECT_EQ(setup.at(39).value(QStringLiteral("baseName")).toString(), QStringLiteral("item 40"));
    EXPECT_EQ(setup.at(39).value(QStringLiteral("nameType")).toInteger(), 5);
    EXPECT_EQ(setup.at(0).keys(), (QStringList { "saveFileType", "nameType", "baseName", "extension", "forceOrientation",
                                                 "orientation", "rotation", "fileSavePath" }));
    EXPECT_EQ(setup.at(0).value(QStringLiteral("extension")).toString(), QStringLiteral(".jpg"));
    // A null record gives a null value, not an empty dictionary.
    EXPECT_TRUE(myConvertCDWritePrefs(nullptr).isNull());
}
