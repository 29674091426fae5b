// Reading and saving all preferences: factory values on an empty store, the
// fixed orders, one synchronisation, and a bad block failing its group alone.

#include "prefs_fakes.h"

#include "printers/MediaPrefs.h"
#include "printers/settings/DNPPrinterSettings.h"

#include "prefs/Advanced2Prefs.h"
#include "prefs/GeneralPrefs.h"
#include "prefs/PreferenceExport.h"
#include "prefs/PreferenceFamilies.h"
#include "prefs/PreferenceStore.h"
#include "editor/GraphicsFolderPrefs.h"
#include "orders/PrintLog.h"

#include "base/CBufferStream_AC.h"
#include "base/MacException_AC.h"
#include "base/StreamFilters.h"
#include "system/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace prefsfakes;

namespace {

using F = tPreferenceFamily;

std::vector<unsigned char> Bytes(const void* p, std::size_t n)
{
    auto* b = static_cast<const unsigned char*>(p);
    return { b, b + n };
}

// A registered group's record as its factory function leaves a zero record.
std::vector<unsigned char> FactoryImage(const tPreferenceGroup& g)
{
    auto* record = static_cast<unsigned char*>(g.record());
    const std::vector<unsigned char> saved(record, record + g.recordSize);
    std::memset(record, 0, g.recordSize);
    g.setToFactoryDefaults();
    std::vector<unsigned char> image(record, record + g.recordSize);
    std::memcpy(record, saved.data(), saved.size());
    return image;
}

// What a group holds: the items its writer stores (string fields keep
// whatever lies after their characters), or the record of a group that is
// not stored.
std::vector<unsigned char> Held(const tPreferenceGroup& g)
{
    if (!g.writeTo)
        return Bytes(g.record(), g.recordSize);
    CBufferStream_AC stream(0);
    stream.SetFilter(std::make_unique<CLittleEndianFilter_AC>());
    g.writeTo(&stream);
    return Bytes(stream.GetBuffer(), stream.GetSize());
}

std::vector<unsigned char> FactoryHeld(const tPreferenceGroup& g)
{
    auto* record = static_cast<unsigned char*>(g.record());
    const std::vector<unsigned char> saved(record, record + g.recordSize);
    const std::vector<unsigned char> image = FactoryImage(g);
    std::memcpy(record, image.data(), image.size());
    std::vector<unsigned char> held = Held(g);
    std::memcpy(record, saved.data(), saved.size());
    return held;
}

const char* const kStoreGroups[] = { "tGeneralPrefs", "tSelectImagePrefStruct", "tAdvanced2Prefs", "tVideoPrefs",
                                     "tKestrovanePrefs" };

TEST(PrefsStore, EmptyStoreReadLeavesEveryRegisteredGroupAtItsFactoryValues)
{
    // Values left in memory by earlier work must not survive the reading.
    getMyGeneralPrefs()->optimizeForSpeed = 0;
    getMyAdvancedPrefs()->xOffset = 5;
    std::memset(static_cast<void*>(getMySelectImagePrefs()), 0x55, sizeof(tSelectImagePrefStruct));
    std::memset(static_cast<void*>(getMyAdvanced2Prefs()), 0x55, sizeof(tAdvanced2Prefs));
    std::memset(static_cast<void*>(getMyVideoPrefs()), 0x55, sizeof(tVideoPrefs));
    std::memset(static_cast<void*>(getMyKestrovanePrefs()), 0x55, sizeof(tKestrovanePrefs));

    ReadPreferences();

    for (const char* name : kStoreGroups) {
        const tPreferenceGroup* g = FindPreferenceGroupNamed(name);
        ASSERT_NE(g, nullptr) << name;
        EXPECT_EQ(Held(*g), FactoryHeld(*g)) << name;
    }
    EXPECT_EQ(getMyAdvancedPrefs()->layoutOrientation, 2);
    EXPECT_EQ(getMyAdvancedPrefs()->xOffset, 0);
}

TEST(PrefsStore, FirstStartWithoutFactoryListBuildsAdvanced2AndEditionWithFactoryValues)
{
    UseResources({});
    // The records as a new process has them (earlier tests of this process
    // changed them): zero, but for the two groups built with their factory
    // values when the program starts.
    for (const char* name : kStoreGroups) {
        const tPreferenceGroup* g = FindPreferenceGroupNamed(name);
        ASSERT_NE(g, nullptr) << name;
        std::memset(g->record(), 0, g->recordSize);
    }
    setMyAdvanced2PrefToFactoryDefaults(getMyAdvanced2Prefs());
    setMyKestrovanePrefToFactoryDefaults(getMyKestrovanePrefs());
    ReadPreferences();
    const tFolderFSSpec& folder = getMyAdvanced2Prefs()->masterServerFolder;
    EXPECT_EQ(folder.vRefNum, -9999);
    EXPECT_EQ(folder.parID, -9999);
    EXPECT_EQ(getMyAdvanced2Prefs()->timerSeconds, 30);
    // Nothing prints by itself on a first start.
    EXPECT_EQ(getMyKestrovanePrefs()->autoPrintPackageMode, 0);
    for (const char* name : kStoreGroups) {
        const tPreferenceGroup* g = FindPreferenceGroupNamed(name);
        EXPECT_EQ(Bytes(g->record(), g->recordSize), FactoryImage(*g)) << name;
    }
}

TEST(PrefsStore, AStoredFolderNameLongerThanItsFieldReadsAsAMissingFolder)
{
    UseResources({});
    // Three switches, volume 0, parent 0, then a name whose length byte claims
    // 255 characters in a field of 63; the block ends there.
    QByteArray advanced2(12, '\0');
    advanced2.append('\xFF').append(QByteArray(63, 'A'));
    QByteArray edition(22, '\0');
    edition.append('\xFF').append(QByteArray(63, 'B'));
    WriteToMyUserDefaults(PlistValue(advanced2), QStringLiteral("advanced2Prefs"), false);
    WriteToMyUserDefaults(PlistValue(edition), QStringLiteral("kestrovanePrefs"), false);

    ReadPreferences();
    ASSERT_TRUE(myConvertPrefsToDictionary(nullptr));

    const tFolderFSSpec& folder = getMyAdvanced2Prefs()->masterServerFolder;
    EXPECT_TRUE(folder.name.IsEmpty());
    EXPECT_EQ(folder.vRefNum, -9999); // found again through its alias, as a missing folder is
    EXPECT_EQ(folder.parID, -9999);
    EXPECT_EQ(folder.aliasID, 4558);
    EXPECT_EQ(getMyKestrovanePrefs()->overlayFile.name[0], 0);
    const PlistValue dump = PlistValue::ReadFile(vorltest::TestHome() + "/myCocoaPreferences.plist");
    EXPECT_EQ(dump.value(QStringLiteral("VorlXQuinteloPrefs")).value(QStringLiteral("masterServerFolder")).toString(),
              QStringLiteral(""));
}

TEST(PrefsStore, SaveWritesEveryRegisteredKeyInOrderWithOneSynchronisation)
{
    RegisterFakesForUnownedKeys();
    ASSERT_TRUE(RegisterFakeCanvasTables({ 44, 1 }));

    const std::string path = UserDefaults::standardUserDefaults().path();
    bool synchronisedEarly = false;
    OnEvent() = [&](const std::string&) { synchronisedEarly |= std::filesystem::exists(path); };

    SavePreferences();
    OnEvent() = nullptr;

    // The media sets and print-to-file sets of their owner, every type and set.
    QStringList expected { "OutputCanvases 01", "OutputCanvases 44" };
    for (int type : { 9, 11, 15, 16, 21, 24, 29, 30, 31, 32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
                      53, 54, 55, 56, 57, 58, 23 })
        expected << QStringLiteral("mediaPrefs %1").arg(type);
    for (int set = 1; set <= 8; ++set)
        expected << QStringLiteral("print2FileSetPrefs %1").arg(set);
    expected << QStringList {
        "resizePrefs", "colorsyncPrefs", "inputPref",
        "startSittingPref2", "printServerPref", "chromaKeyModePref", "generalPrintingPrefs", "barcodeAPPrefs",
        "CDWritePrefs", "floppyWritePrefs", "generalDefaultsPref", "usePrinterDefaultsPref", "printCountPref",
        "previewWindowPref", "sepiaTonePref", "oldTimeColorPref", "databasePrefs", "OSPrintCenterPrefs",
        "exernalVideoPrefs", "slideShowPrefs", "outputFilesPref", "previewImagesPref", "promptForImagesPref",
        "graphicsPref", "logFilePrefs", "customerOrderPrefs", "OldPrintToFilePrefs", "sittingFoldersPref",
        // The printer settings of their owner, every model of each family.
        "Sony 8800 Prefs", "Sony 5500 Prefs", "Sony D50 Prefs", "Sony UPDR100 Prefs", "Sony UPDR150 Prefs",
        "Sony UPDR200 Prefs", "Sony CX1 Prefs", "Sony CR10 Prefs", "Sony UPGR700 Prefs", "Kodak 6800 Prefs",
        "Kodak 8500 Prefs", "Kodak 9810 Prefs", "Kodak 86xx Prefs", "Shinko 1245 Prefs", "Shinko 2145 Prefs",
        "Shinko 9045 Prefs", "DNP DS-40 Prefs", "DNP DS-80 Prefs", "DNP DS-RX10 Prefs", "DNP DS-620 Prefs",
        "DNP DS-820 Prefs", "DNP QW410 Prefs", "NoritsuNetOrderPrefs", "OlmecOP800Prefs", "Mitsu90009500Prefs",
        "Mitsu8000Prefs", "Mitsu9550Prefs", "Mitsu9800Prefs", "Mitsu3800Prefs", "Mitsu3020Prefs",
        "Mitsu3020DAUPrefs", "MitsuCPD70DWPrefs", "MitsuCPK60DWPrefs", "MitsuCPD80DPrefs", "MitsuCPD90DPrefs",
        "FujiPG3000Prefs", "FujiPG3500Prefs", "FujiPG4000Prefs", "FujiNC600Prefs", "BackupFolder  01",
        "BackupFolder  02", "BackupFolder  03", "BackupFolder  04", "BackupFolder  05", "BackupFolder  06",
        "BackupFolder  07", "BackupFolder  08", "BackupFolder  09", "BackupFolder  10",
        "flashCardDefaults", "advanced2Prefs", "videoPrefs", "kestrovanePrefs",
        // The locks of the groups and the password option.
        "settingsLocks",
    };
    EXPECT_EQ(UserDefaults::standardUserDefaults().persistentDomain().keys(), expected);
    EXPECT_FALSE(synchronisedEarly);
    EXPECT_EQ(PlistValue::ReadFile(path).keys(), expected);
}

std::vector<std::string> Group(const std::string& key)
{
    return { "reset:" + key, "read:" + key, "validate:" + key };
}

std::vector<std::string> Member(const std::string& key)
{
    return { "read:" + key, "validate:" + key };
}

TEST(PrefsStore, ReadFollowsTheFixedOrderWithItsValidationsAndFixUps)
{
    const auto fakes = RegisterFakesForUnownedKeys();
    ASSERT_TRUE(RegisterFakeCanvasTables({ 1 }));
    SavePreferences();
    for (const char* key : { "Nikon Camera Prefs", "CanonCameraPrefs", "cocoaColorDefaults" })
        myWritePreferenceGroup(QString::fromLatin1(key), false);
    Events().clear();

    ReadPreferences();

    // Groups with a real owner are read for real and not recorded.
    const bool fakeBarcode = fakes.count("barcodeAPPrefs") > 0;
    std::vector<std::string> expected = { "generic:1" }; // setAllMyDefaults
    if (fakeBarcode)
        expected.push_back("fixup:barcodeAPPrefs");
    expected.push_back("read:OutputCanvases 01");
    auto add = [&expected](const std::vector<std::string>& more) {
        expected.insert(expected.end(), more.begin(), more.end());
    };
    auto addGroup = [&](const char* key) {
        if (fakes.count(key))
            add(Group(key));
    };
    // The media sets and the print-to-file sets are read for real by their owner.
    for (const char* key : { "colorsyncPrefs", "Nikon Camera Prefs", "CanonCameraPrefs", "inputPref",
                             "startSittingPref2", "printServerPref", "chromaKeyModePref", "generalPrintingPrefs" })
        addGroup(key);
    if (fakes.count("generalPrintingPrefs"))
        add({ "fixup:generalPrintingPrefs" });
    for (const char* key : { "barcodeAPPrefs", "CDWritePrefs", "floppyWritePrefs", "generalDefaultsPref",
                             "usePrinterDefaultsPref", "printCountPref", "previewWindowPref", "databasePrefs",
                             "OSPrintCenterPrefs", "exernalVideoPrefs",
                             "slideShowPrefs", "outputFilesPref", "previewImagesPref", "graphicsPref", "logFilePrefs",
                             "customerOrderPrefs", "OldPrintToFilePrefs", "sittingFoldersPref" })
        addGroup(key);
    // The printer settings (their owner's families and the Noritsu and
    // Olmec groups) and the backup folders are read for real by their owners.
    addGroup("flashCardDefaults");
    addGroup("cocoaColorDefaults");
    if (fakeBarcode)
        add({ "fixup:barcodeAPPrefs" });
    EXPECT_EQ(Events(), expected);
}

TEST(PrefsStore, AShortPromptForImagesBlockFailsThatGroupAlone)
{
    const auto fakes = RegisterFakesForUnownedKeys();
    getMySelectOverlayfolderPrefs()->promptBeforePrinting = 12;
    getMyLogFilePrefs()->locationName = CStr31_AC("Studio 9");
    getMyDNPDSRX1PrinterPrefs()->sharpness = 8;
    getMySelectImagePrefs()->layoutChoice = 5;
    getMyAdvanced2Prefs()->computerStation = 7;
    getMyAdvanced2Prefs()->masterServerFolder.aliasID = 1234;
    getMyVideoPrefs()->mergeVideo = 1;
    SavePreferences();

    const QString promptKey = QStringLiteral("promptForImagesPref");
    WriteToMyUserDefaults(PlistValue(ReadFromMyUserDefaults(promptKey).toData().left(100)), promptKey, false);
    WriteToMyUserDefaults(PlistValue(Block({ 1 })), QStringLiteral("DNP DS-80 Prefs"), false);
    getMySelectOverlayfolderPrefs()->promptBeforePrinting = 0;
    getMyLogFilePrefs()->locationName = CStr31_AC();
    getMyDNPDS80PrinterPrefs()->sharpness = 9;
    getMyDNPDSRX1PrinterPrefs()->sharpness = 0;
    getMyAdvanced2Prefs()->computerStation = 1;
    getMyVideoPrefs()->mergeVideo = 0;

    // Alone, the group's reader reports the short block to its caller.
    try {
        myReadPromptForImagePref();
        FAIL() << "a short image-selection block must raise paramErr";
    } catch (const CMacException_AC& e) {
        EXPECT_EQ(e.GetError(), -50);
    }

    Events().clear();
    ReadPreferences();

    EXPECT_EQ(getMySelectImagePrefs()->layoutChoice, 3);
    EXPECT_EQ(getMySelectOverlayfolderPrefs()->promptBeforePrinting, 12);
    setMySelectOverlayfolderPrefToFactoryDefaults(getMySelectOverlayfolderPrefs());
    // The DS80's short block fails that record alone: it keeps its factory
    // values, and the DS-RX1 after it is read.
    tDNPPrinterSettings factoryDNP {};
    setMyDNPPrinterPrefToFactoryDefaults(&factoryDNP);
    EXPECT_EQ(Bytes(getMyDNPDS80PrinterPrefs(), sizeof factoryDNP), Bytes(&factoryDNP, sizeof factoryDNP));
    EXPECT_EQ(getMyDNPDSRX1PrinterPrefs()->sharpness, 8);
    EXPECT_EQ(getMyAdvanced2Prefs()->computerStation, 7);
    EXPECT_EQ(getMyAdvanced2Prefs()->masterServerFolder.aliasID, 4558);
    EXPECT_EQ(getMyVideoPrefs()->mergeVideo, 1);
    EXPECT_EQ(getMyLogFilePrefs()->locationName, "Studio 9");
}

TEST(PrefsStore, FactoryMergeAddsMissingKeysButNeverReplacesStoredOnes)
{
    getMySelectImagePrefs()->layoutChoice = 2;
    myWritePromptForImagePref(false);
    ReadPreferences();
    EXPECT_EQ(getMySelectImagePrefs()->layoutChoice, 2);
    EXPECT_TRUE(ReadFromMyUserDefaults(QStringLiteral("advanced2Prefs")).isData());
}

PlistValue FactoryCanvasesOf9()
{
    PlistValue canvases = PlistValue::Array();
    for (short n = 1; n <= 40; ++n)
        canvases.append(PlistValue(Block({ short(900 + n), 0, 0 })));
    PlistValue factory = PlistValue::Dictionary();
    factory.insert(QStringLiteral("OutputCanvases 09"), canvases);
    factory.insert(QStringLiteral("mediaPrefs 9"), PlistValue(Block({ 99, 0, 0 }, 5750)));
    return factory;
}

TEST(PrefsStore, CopyPrinterCanvasesFromDefaultPrefFile)
{
    ASSERT_TRUE(RegisterFakeCanvasTables({ 1, 9 }));
    const tDefaultMediaTypePref savedMedia = *getMyUPDR150Prefs();
    Canvases().tables[9][0] = { 5, 5, 5 };
    Canvases().tables[1][0] = { 1, 1, 1 };
    myWriteOutputCanvases(false);
    myWriteMediaPrefs(false);
    Canvases().tables[9][0] = {};
    Canvases().tables[1][0] = {};

    // Without the factory list nothing is copied or read.
    UseResources({});
    EXPECT_FALSE(CopyPrinterCanvasesFromDefaultPrefFile(9));
    EXPECT_EQ(Canvases().tables[9][0].a, 0);

    UseResources({}, FactoryCanvasesOf9());
    EXPECT_TRUE(CopyPrinterCanvasesFromDefaultPrefFile(9));
    EXPECT_EQ(Canvases().tables[9][0].a, 901);
    EXPECT_EQ(Canvases().tables[9][39].a, 940);
    EXPECT_EQ(getMyUPDR150Prefs()->entries[0].turnOn, 99);
    EXPECT_EQ(ReadFromMyUserDefaults(QStringLiteral("mediaPrefs 9")).toData().left(2), Block({ 99 }));
    *getMyUPDR150Prefs() = savedMedia;

    // A list that lacks the type's canvases restores nothing and says so.
    myWriteOutputCanvases(false);
    const PlistValue storedCanvases = ReadFromMyUserDefaults(QStringLiteral("OutputCanvases 01"));
    Canvases().tables[1][0] = { 2, 2, 2 };
    EXPECT_FALSE(CopyPrinterCanvasesFromDefaultPrefFile(1));
    EXPECT_EQ(Canvases().tables[1][0].a, 2);
    EXPECT_EQ(ReadFromMyUserDefaults(QStringLiteral("OutputCanvases 01")), storedCanvases);
    // A type without a canvas table has nothing to restore.
    EXPECT_FALSE(CopyPrinterCanvasesFromDefaultPrefFile(14));

    // A media record the list lacks has no factory values: it keeps its
    // stored ones while the canvases are restored.
    PlistValue withoutMedia = FactoryCanvasesOf9();
    withoutMedia.remove(QStringLiteral("mediaPrefs 9"));
    UseResources({}, withoutMedia);
    getMyUPDR150Prefs()->entries[0].turnOn = 5;
    myWriteMediaPrefs(false);
    Canvases().tables[9][0] = { 3, 3, 3 };
    getMyUPDR150Prefs()->entries[0].turnOn = 6;
    EXPECT_TRUE(CopyPrinterCanvasesFromDefaultPrefFile(9));
    EXPECT_EQ(Canvases().tables[9][0].a, 901);
    EXPECT_EQ(getMyUPDR150Prefs()->entries[0].turnOn, 5);
    *getMyUPDR150Prefs() = savedMedia;
}

} // namespace
