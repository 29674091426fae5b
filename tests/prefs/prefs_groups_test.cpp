// The store's container: block sizes, short-block rules, families and the
// registry's checks, on stand-in groups and on the groups built here.

#include "prefs_fakes.h"

#include "printers/MediaPrefs.h"
#include "printers/settings/DNPPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterSettings.h"
#include "printers/settings/SonyPrinterSettings.h"

#include "prefs/PreferenceFamilies.h"
#include "prefs/PreferenceGroups.h"

#include "base/CBufferStream_AC.h"
#include "base/MacException_AC.h"
#include "base/StreamFilters.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <gtest/gtest.h>

#include <memory>

using namespace prefsfakes;

namespace {

using F = tPreferenceFamily;

// Sets the registered owners aside (an empty registry that is not filled
// again), so that a stand-in can take an owned key such as the zeroed
// "printServerPref".
void SetOwnersAside()
{
    RegisterAllPreferenceGroups();
    ForgetPreferenceRegistryForTesting();
}

QByteArray Stored(const QString& key)
{
    return ReadFromMyUserDefaults(key).toData();
}

// The items a registered writer produces, without the initial size.
long ItemLength(const tPreferenceGroup& group)
{
    // The stream starts empty, so its final size counts only what the writer put in. The
    // little-endian filter has to be set before the writer runs.
    CBufferStream_AC stream(0);
    stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    group.writeTo(&stream);
    return stream.GetSize();
}

TEST(PrefsGroups, StoredBlockIsTheLargerOfInitialSizeAndItems)
{
    struct Row {
        const char* key;
        long initial;
    };
    // The initial size is the least a stored block may have; a group whose items need more gets a
    // longer block.
    const Row rows[] = {
        { "resizePrefs", 4 }, { "colorsyncPrefs", 47550 }, { "inputPref", 174 }, { "startSittingPref2", 2072 },
        { "printServerPref", 350 }, { "chromaKeyModePref", 170 }, { "generalPrintingPrefs", 152 },
        { "barcodeAPPrefs", 262 }, { "CDWritePrefs", 13818 }, { "floppyWritePrefs", 13786 },
        { "generalDefaultsPref", 4 }, { "usePrinterDefaultsPref", 100 }, { "printCountPref", 132 },
        { "previewWindowPref", 170 }, { "sepiaTonePref", 140 }, { "oldTimeColorPref", 142 }, { "databasePrefs", 260 },
        { "OSPrintCenterPrefs", 142 }, { "exernalVideoPrefs", 4 }, { "slideShowPrefs", 1050 },
        { "outputFilesPref", 150 }, { "previewImagesPref", 130 }, { "promptForImagesPref", 136 },
        { "graphicsPref", 166 }, { "logFilePrefs", 908 }, { "customerOrderPrefs", 336 },
        { "OldPrintToFilePrefs", 570 }, { "sittingFoldersPref", 348 }, { "NoritsuNetOrderPrefs", 634 },
        { "OlmecOP800Prefs", 634 }, { "flashCardDefaults", 1236 }, { "advanced2Prefs", 1134 }, { "videoPrefs", 1026 },
        { "kestrovanePrefs", 524 }, { "Nikon Camera Prefs", 264 }, { "CanonCameraPrefs", 280 },
        { "cocoaColorDefaults", 1048 },
    };
    // Ties the table to the store's key list: a group added there without a row here stops the
    // test at once.
    ASSERT_EQ(GetPreferenceGroupKeys().size(), std::size(rows));
    const auto fakes = RegisterFakesForUnownedKeys();
    for (const Row& row : rows) {
        const QString key = QString::fromLatin1(row.key);
        const tPreferenceGroup* group = FindPreferenceGroup(key);
        ASSERT_NE(group, nullptr) << row.key;
        if (fakes.count(row.key)) {
            // Three bytes fewer than the initial size must be filled up to it. For resizePrefs,
            // with 4, the writer gives 1 byte and the stored block still has 4.
            FakeWriteSize() = row.initial > 3 ? row.initial - 3 : 0;
            myWritePreferenceGroup(key, false);
            EXPECT_EQ(Stored(key).size(), row.initial) << row.key;
            // Five bytes more than the initial size must not be cut off: the same group now gives
            // 9 bytes and stores 9.
            FakeWriteSize() = row.initial + 5;
            myWritePreferenceGroup(key, false);
            EXPECT_EQ(Stored(key).size(), row.initial + 5) << row.key;
            FakeWriteSize() = -1;
        } else {
            myWritePreferenceGroup(key, false);
            // A real owner's length cannot be chosen here, so it is measured with the owner's own
            // writer, and the larger of the two sizes is expected.
            EXPECT_EQ(Stored(key).size(), std::max(row.initial, ItemLength(*group))) << row.key;
        }
    }
}

TEST(PrefsGroups, FamilyBlocksHaveTheirInitialSizes)
{
    struct Row {
        F family;
        short number;
        long initial;
    };
    // One number per family is enough to look at its block size; the number must belong to the
    // family, or there would be no key to store under.
    const Row rows[] = {
        // The Mitsubishi 8000 media stream is longer than its initial size.
        { F::kMediaPrefs, 9, 5750 },        { F::kMitsu8000Media, 23, 5914 },   { F::kPrintToFileSets, 1, 5586 },
        { F::kBackupFolders, 3, 422 },      { F::kSonyKodakSettings, 1, 1224 }, { F::kShinkoSettings, 15, 380 },
        { F::kDNPSettings, 45, 1308 },      { F::kMitsubishiSettings, 11, 10296 }, { F::kFujiSettings, 12, 282 },
    };
    for (const Row& row : rows) {
        // A family with a real owner writes its own record.
        if (!FindPreferenceFamily(row.family))
            ASSERT_TRUE(RegisterFakeFamily(row.family));
        // The member is written through the family and read back under the key built from the same
        // pair, so both must agree on the key.
        myWritePreferenceFamilyMember(row.family, row.number, false);
        EXPECT_EQ(Stored(GetPreferenceFamilyKey(row.family, row.number)).size(), row.initial);
    }
    // Canvas tables are stored as an array and not as one block, so they need a check of their
    // own: 40 elements, the last of which, at index 39, has 178 bytes.
    ASSERT_TRUE(RegisterFakeCanvasTables({ 1 }));
    myWriteOutputCanvases(false);
    const PlistValue canvases = ReadFromMyUserDefaults(QStringLiteral("OutputCanvases 01"));
    ASSERT_EQ(canvases.count(), 40u);
    EXPECT_EQ(canvases.at(39).toData().size(), 178);
}

TEST(PrefsGroups, ShortBlocksFollowTheirKeysRule)
{
    SetOwnersAside();
    FakeRecord* kept = RegisterFakeGroup("slideShowPrefs");         // kept
    FakeRecord* zeroed = RegisterFakeGroup("printServerPref"); // zeroed
    FakeRecord* strict = RegisterFakeGroup("logFilePrefs");    // error
    // All three records start as 7, 8, 9, so the values left after a short block show which rule
    // was applied.
    for (FakeRecord* r : { kept, zeroed, strict }) {
        ASSERT_NE(r, nullptr);
        *r = { 7, 8, 9 };
    }
    // The block holds only the first 16-bit field. What becomes of b and c is decided by the key,
    // not by the block.
    for (const char* key : { "slideShowPrefs", "printServerPref", "logFilePrefs" })
        WriteToMyUserDefaults(PlistValue(Block({ 1 })), QString::fromLatin1(key), false);

    // A kept group takes the 1 and leaves 8 and 9 as they were.
    myReadPreferenceGroup(QStringLiteral("slideShowPrefs"));
    EXPECT_EQ((std::array<int, 3> { kept->a, kept->b, kept->c }), (std::array<int, 3> { 1, 8, 9 }));
    // A zeroed group is cleared before the read, so the same block gives 1, 0, 0.
    myReadPreferenceGroup(QStringLiteral("printServerPref"));
    EXPECT_EQ((std::array<int, 3> { zeroed->a, zeroed->b, zeroed->c }), (std::array<int, 3> { 1, 0, 0 }));
    // The exception is caught by hand because its code is checked too: -50 is paramErr. Without
    // the FAIL line a read that raised nothing would pass unnoticed.
    try {
        myReadPreferenceGroup(QStringLiteral("logFilePrefs"));
        FAIL() << "a short block of a strict group must raise paramErr";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), -50);
    }
    // The fields read before the error keep their new values.
    EXPECT_EQ((std::array<int, 3> { strict->a, strict->b, strict->c }), (std::array<int, 3> { 1, 8, 9 }));

    // A longer block is accepted; the bytes after the items are not looked at.
    WriteToMyUserDefaults(PlistValue(Block({ 4, 5, 6 }, 30)), QStringLiteral("logFilePrefs"), false);
    // Strict refers to missing bytes only: the group that just raised an error accepts a block
    // with bytes to spare.
    myReadPreferenceGroup(QStringLiteral("logFilePrefs"));
    EXPECT_EQ((std::array<int, 3> { strict->a, strict->b, strict->c }), (std::array<int, 3> { 4, 5, 6 }));
}

TEST(PrefsGroups, MissingValuesAndValuesThatAreNotBlocksLeaveTheRecordAlone)
{
    SetOwnersAside();
    FakeRecord* zeroed = RegisterFakeGroup("printServerPref");
    *zeroed = { 7, 8, 9 };
    // Nothing is stored yet. Clearing belongs to reading a block, so even a zeroed group keeps 7,
    // 8, 9 when there is no value, and likewise below when the value is a string.
    myReadPreferenceGroup(QStringLiteral("printServerPref"));
    WriteToMyUserDefaults(PlistValue(QStringLiteral("a string from a foreign list")), QStringLiteral("printServerPref"),
                          false);
    myReadPreferenceGroup(QStringLiteral("printServerPref"));
    EXPECT_EQ((std::array<int, 3> { zeroed->a, zeroed->b, zeroed->c }), (std::array<int, 3> { 7, 8, 9 }));
}

TEST(PrefsGroups, FamiliesApplyTheirRulesPerNumber)
{
    // The printer-settings families of their owner: the Sony colour records
    // are zeroed before a read, the Mitsubishi records keep what a short
    // block does not reach, a short DNP block is an error.
    gCurUpd8800ColorAdjSettings.printQty = { 7, 8, 9 };
    // The record is reached by index 4 but read and written by type 11; mixing up the two numbers
    // would address another printer.
    getMyMitsubishiPrinterPrefs(4)->copies = 7; // the 9000, type 11
    getMyMitsubishiPrinterPrefs(4)->density = 8;
    getMyDNPDS40PrinterPrefs()->sharpness = 7;
    for (const char* key : { "Sony 8800 Prefs", "Mitsu90009500Prefs", "DNP DS-40 Prefs" })
        WriteToMyUserDefaults(PlistValue(Block({ 1 })), QString::fromLatin1(key), false);

    myReadSonyPrinterPref(1, false);
    myReadMitsubishiPrinterPref(11);
    // The error comes after the first field was read, which is why sharpness is 1 and no longer 7
    // below.
    EXPECT_THROW(myReadDNPPrinterPref(45), CMacException_AC);
    EXPECT_EQ(gCurUpd8800ColorAdjSettings.version, 1);
    // The block reaches only the version. A quantity of 7, 8, 9 would still be there if the record
    // had not been cleared before the read.
    EXPECT_EQ(gCurUpd8800ColorAdjSettings.printQty, myValueRec {});
    // With the same short block, copies goes from 7 to 1 and density, which lies beyond it, keeps
    // its 8.
    EXPECT_EQ(getMyMitsubishiPrinterPrefs(4)->copies, 1);
    EXPECT_EQ(getMyMitsubishiPrinterPrefs(4)->density, 8);
    EXPECT_EQ(getMyDNPDS40PrinterPrefs()->sharpness, 1);
}

TEST(PrefsGroups, MediaKeysFollowTheirWriters)
{
    // The general media writer has no set for type 23: the Mitsubishi 8000
    // writer alone stores its key.
    tMitsubishiPref& mitsubishi = *getMyMitsubishiPrefs();
    // The record is global and outlives the test, so the value is kept here and put back at the
    // end.
    const SInt16 saved = mitsubishi.entries[0].turnOn;
    // The 23 marks the record: it comes out as the first two bytes of the block, which shows whose
    // data was stored under the key.
    mitsubishi.entries[0].turnOn = 23;
    myWriteMediaPrefs(false);
    EXPECT_FALSE(ReadFromMyUserDefaults(QStringLiteral("mediaPrefs 23")).isData());
    EXPECT_TRUE(ReadFromMyUserDefaults(QStringLiteral("mediaPrefs 58")).isData());
    EXPECT_FALSE(ReadFromMyUserDefaults(QStringLiteral("mediaPrefs 1")).isData());
    myWriteMitsu8000MediaPrefs(false);
    EXPECT_EQ(Stored(QStringLiteral("mediaPrefs 23")).left(2), Block({ 23 }));

    mitsubishi.entries[0].turnOn = 0;
    // Number 9 is not in this family, so the call reads nothing and the 0 stays; with 23 the
    // stored block brings the 23 back.
    myReadMediaPrefsForMitsu8000Printer(9);
    EXPECT_EQ(mitsubishi.entries[0].turnOn, 0);
    myReadMediaPrefsForMitsu8000Printer(23);
    EXPECT_EQ(mitsubishi.entries[0].turnOn, 23);
    mitsubishi.entries[0].turnOn = saved;
}

TEST(PrefsGroups, CanvasTablesAreArraysOfFortyBlocks)
{
    ASSERT_TRUE(RegisterFakeCanvasTables({ 1, 9 }));
    // The first field of each canvas is its own index, so a canvas that was not read can be
    // recognised later by a equal to its index.
    for (short n = 0; n < 40; ++n)
        Canvases().tables[9][n] = { n, 1, 2 };
    // Only registered tables are written: 1 and 9 have a table here, 14 has none and gets no key.
    myWriteOutputCanvases(false);
    EXPECT_TRUE(ReadFromMyUserDefaults(QStringLiteral("OutputCanvases 01")).isArray());
    EXPECT_TRUE(ReadFromMyUserDefaults(QStringLiteral("OutputCanvases 14")).isNull());

    // A shorter array, with one element that is not a block: the canvases
    // it does not cover stay as they are.
    PlistValue stored = PlistValue::Array();
    stored.append(PlistValue(Block({ 100, 101, 102 })));
    stored.append(PlistValue(QStringLiteral("not a block")));
    stored.append(PlistValue(Block({ 300, 301, 302 })));
    WriteToMyUserDefaults(stored, QStringLiteral("OutputCanvases 09"), false);
    // Elements are matched by position. The string at index 1 is passed over without ending the
    // read or moving the third block forward, so canvas 2 gets 300, while canvases 1, 3 and 39
    // keep their index.
    myReadOutputCanvasesForPrinter(9);
    const FakeTable& t = Canvases().tables[9];
    EXPECT_EQ(t[0].a, 100);
    EXPECT_EQ(t[1].a, 1);
    EXPECT_EQ(t[2].a, 300);
    EXPECT_EQ(t[3].a, 3);
    EXPECT_EQ(t[39].a, 39);
}

TEST(PrefsGroups, RegistrationRefusesWhatTheStoreDoesNotKnow)
{
    // One group is changed from check to check, so members set earlier, such as the two stream
    // functions, stay set in the later calls.
    tPreferenceGroup g;
    g.name = "tUnknownPrefs";
    g.key = "unknownPrefs";
    g.writeTo = [](CStream_AC*) {};
    g.readFrom = [](CStream_AC*) {};
    EXPECT_FALSE(RegisterPreferenceGroup(g));

    g.key = "printServerPref"; // zeroed: the record is needed
    EXPECT_FALSE(RegisterPreferenceGroup(g));

    // A group may come without a key, for its factory step alone, but the step's name must then be
    // one the store has in its order.
    g.key = nullptr;
    g.setToFactoryDefaults = [] { return true; };
    g.factoryStep = "setMyNoSuchPrefToFactoryDefaults";
    EXPECT_FALSE(RegisterPreferenceGroup(g));

    g.factoryStep = nullptr;
    g.dumpKey = "noSuchDumpKey";
    g.convertToDictionary = [] { return PlistValue(); };
    EXPECT_FALSE(RegisterPreferenceGroup(g));

    // Keys, names and steps of groups registered by the store itself.
    EXPECT_EQ(RegisterFakeGroup("promptForImagesPref"), nullptr);
    EXPECT_FALSE(RegisterFactoryStep("setMySelectImagePrefToFactoryDefaults", [](short) {}));
    EXPECT_FALSE(RegisterFactoryStep("doNoSuchFactorySettings", [](short) {}));
    EXPECT_FALSE(RegisterFactoryStep("doSony8800FactorySettings", [](short) {})); // the canvas owner's
    EXPECT_FALSE(RegisterPreferenceDumpConverter("videoPrefs", [] { return PlistValue(); }));

    // A step of the order that no owner took is taken once (every step
    // may have its owner: they are set aside).
    SetOwnersAside();
    // The first free step is looked up and not named here, so the test goes on working whichever
    // steps have owners.
    const char* unowned = nullptr;
    for (const tFactoryStepCall& call : GetFactoryStepOrder())
        if (!unowned && !IsFactoryStepRegistered(call.name))
            unowned = call.name;
    ASSERT_NE(unowned, nullptr);
    EXPECT_TRUE(RegisterFactoryStep(unowned, [](short) {}));
    // The second call has the same name and an equally valid function; it is refused only because
    // the step is now taken.
    EXPECT_FALSE(RegisterFactoryStep(unowned, [](short) {}));
}

TEST(PrefsGroups, DumpHoldsTheRegisteredConvertersInTheDumpOrder)
{
    const PlistValue dump = CopyPreferenceDumpDictionary();
    // Dump keys are names of their own and need not match the stored keys: the group stored as
    // "inputPref" appears as "inputPrefs". Comparing the whole list checks the order as well as
    // the presence of each key.
    EXPECT_EQ(dump.keys(), (QStringList { "inputPrefs", "previewWindowPrefs", "chromaKeyPrefs", "startSittingPrefs",
                                          "sittingDirectoryPrefs", "previewImagePrefs", "promptForImagePrefs",
                                          "outputCanvases", "sepiatonePrefs", "oldTimePhotoPrefs", "overlayFolderPrefs", "predefinedStrings",
                                          "resizeImagesPrefs",
                                          "outputPrefs", "printserverPrefs", "printingPrefs", "sonyPrinterPrefs", "dnpPrinterPrefs",
                                          "chooserPrinterPrefs", "colorSyncPrefs", "externalVideoMonitorPrefs", "slideShowPrefs",
                                          "CDWritePrefs", "printCountPrefs", "customerOrderPrefs",
                                          "databasePrefs", "logFilePrefs", "CDBurnPrefs", "flashCardWritePrefs", "VorlXQuinteloPrefs",
                                          "Advanced1+2Prefs", "videoPrefs" }));
}

} // namespace
