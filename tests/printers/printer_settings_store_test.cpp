// The driver settings in the preference store: first start, a restart, the
// legacy preference file and the readable dump.

#include "printers/settings/DNPPrinterSettings.h"
#include "printers/settings/FujiPrinterSettings.h"
#include "printers/settings/KodakPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterSettings.h"
#include "printers/settings/PrinterSettingsSwaps.h"
#include "printers/settings/SmallPrinterSettings.h"
#include "printers/settings/SonyPrinterSettings.h"

#include "prefs/PreferenceFamilies.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/PreferenceStore.h"

#include "base/MacException_AC.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include "support/LegacyResourceFile.h"
#include "support/StoredPreferences.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// +(field) copies a field of a packed record, which the test macros would
// otherwise bind by reference at an address that need not be aligned.
namespace {

using Bytes = std::vector<unsigned char>;

// Copies the record's object representation, so comparing two results also covers reserved bytes
// and any padding. T has to be a plain record: for one holding pointers, equal bytes would not
// mean equal contents.
template <typename T>
Bytes BytesOf(const T& record)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&record);
    return { p, p + sizeof record };
}

template <typename T>
void Clear(T& record)
{
    // The cast to void* states that a raw overwrite is meant, which compilers may warn about for a
    // class type. The size is that of the record itself, since sizeof looks through the reference.
    std::memset(static_cast<void*>(&record), 0, sizeof record);
}

// Every driver-settings record as a new process has it: zero.
void ClearAllRecords()
{
    // These colour records share one type, the larger Kodak ones included, so one pointer list
    // serves them. A record missing here would keep its values from an earlier test and could hide
    // a failed read.
    for (myUpdColorAdjustInfo2* r :
         { &gCurUpd8800ColorAdjSettings, &gCurUpd5500ColorAdjSettings, &gCurUpd1500ColorAdjSettings,
           &gCurUpdR150ColorAdjSettings, &gCurUpd50ColorAdjSettings, &gCurUpdR100ColorAdjSettings,
           &gCurUPCX1ColorAdjSettings, &gCurUPCR10LColorAdjSettings, &gCurUPGR700ColorAdjSettings,
           &gCurUpdR200ColorAdjSettings, &gKodak86xxSettings, &gKodak6800Settings, &gKodak8500Settings,
           &gKodak9810Settings })
        Clear(*r);
    Clear(gKodakSettings);
    // The result is dereferenced unchecked, so the lookup has to give a record for each number
    // from 1 to 11. The same holds for the type numbers in the loops below.
    for (short model = 1; model <= 11; ++model)
        Clear(*getMyMitsubishiPrinterPrefs(model));
    for (short type : { 45, 46, 48, 54, 55, 58 })
        Clear(*getMyDNPPrinterPrefsForType(type));
    for (short type : { 12, 13, 19, 20 })
        Clear(*getMyFujiPrinterPrefs(type));
    for (short type : { 15, 16, 40 })
        Clear(*getMyShinkoPrinterPrefsForType(type));
    Clear(gNoritsuSettings);
    Clear(gOlmecOP800Settings);
}

template <typename T, typename Factory>
Bytes FactoryImage(Factory&& factory)
{
    // The record starts at zero, as ClearAllRecords leaves the global ones. Bytes the factory
    // function does not write therefore compare equal instead of being random. T cannot be deduced
    // from the argument, so callers name it.
    T record {};
    factory(&record);
    return BytesOf(record);
}

} // namespace

TEST(PrinterSettingsStore, FirstStartGivesTheResetRecordsTheirFactoryValuesAndLeavesTheOthersZero)
{
    // The records are globals that outlive a test. Clearing them first means that a value found
    // below was set by ReadPreferences, and that a zero was left alone by it.
    ClearAllRecords();
    ReadPreferences(); // an empty store, the factory property list of the resources

    // Reset at first start.
    EXPECT_EQ(gCurUpd8800ColorAdjSettings.printQty, (myValueRec { 1, 1, 100 }));
    // Two zero records would pass this comparison too, so the next line pins the quantity to a
    // value that is not zero.
    EXPECT_EQ(BytesOf(gCurUpdR150ColorAdjSettings), BytesOf(gCurUpdR100ColorAdjSettings));
    EXPECT_EQ(gCurUpdR150ColorAdjSettings.printQty, (myValueRec { 1, 1, 9 }));
    EXPECT_EQ(gCurUpd5500ColorAdjSettings.red, cgRangeMinus7toPlus7);
    EXPECT_EQ(gCurUpd50ColorAdjSettings.sharpness, cgRange0toPlus14);
    EXPECT_EQ(gKodakSettings.copies, 1);
    EXPECT_EQ(+(gKodak86xxSettings.printQty.curVal), 1);
    // Model 2 is left out on purpose: its record has to stay zero, which is checked further down.
    const struct {
        short model;
        SInt16 density, sharpness, printParam1;
    } mitsubishi[] = { { 1, 2, 5, 1 }, { 3, 1, 1, 0 }, { 4, 2, 5, 0 }, { 5, 1, 2, 0 }, { 11, 2, 5, 1 } };
    for (const auto& m : mitsubishi) {
        const tMitsubishiSettings& r = *getMyMitsubishiPrinterPrefs(m.model);
        EXPECT_EQ(r.copies, 1) << m.model;
        // Comparing the three values as one vector makes a failure print them together, next to
        // the model number. The inner parentheses keep the commas in the braces from splitting the
        // macro's arguments.
        EXPECT_EQ((std::vector<int> { r.density, r.sharpness, r.printParam1 }),
                  (std::vector<int> { m.density, m.sharpness, m.printParam1 }))
            << m.model;
    }
    EXPECT_FLOAT_EQ(+(getMyMitsubishiPrinterPrefs(11)->cocoaColor.gamma), 1.0f);
    // The whole image is compared with the factory function's own result, not with literals, so a
    // byte set by only one of the two ways shows up as a failure.
    for (short type : { 45, 46, 48, 54, 55, 58 })
        EXPECT_EQ(BytesOf(*getMyDNPPrinterPrefsForType(type)),
                  FactoryImage<tDNPPrinterSettings>(setMyDNPPrinterPrefToFactoryDefaults))
            << type;
    EXPECT_EQ(BytesOf(gCurFujiNC600ColorAdjSettings),
              FactoryImage<myFujiColorAdjustInfo>(initializeFujiNC600SettingToFactory));
    EXPECT_EQ(gCurPictrography3500ColorAdjSettings.printerType, 20);
    EXPECT_EQ(BytesOf(gShinko9045Settings), FactoryImage<tShinkoPrinterSettings>(setMyShinkoPrinterPrefToFactoryDefaults));
    EXPECT_EQ(BytesOf(gNoritsuSettings), FactoryImage<tNoritsuPrinterSettings>(setMyNoritsuPrinterPrefToFactoryDefaults));

    // Not reset: no factory values are made up for them.
    const Bytes zeroColour(sizeof(myUpdColorAdjustInfo2), 0);
    // Whole images are compared here, so a single default written into one of these records by
    // ReadPreferences would fail the test.
    for (const myUpdColorAdjustInfo2* r : { &gCurUpd1500ColorAdjSettings, &gCurUPCX1ColorAdjSettings,
                                            &gCurUPCR10LColorAdjSettings, &gCurUPGR700ColorAdjSettings,
                                            &gCurUpdR200ColorAdjSettings, &gKodak6800Settings })
        EXPECT_EQ(BytesOf(*r), zeroColour);
    EXPECT_EQ(BytesOf(*getMyMitsubishiPrinterPrefs(2)), Bytes(sizeof(tMitsubishiSettings), 0)); // the 3020DAU
    EXPECT_EQ(BytesOf(gOlmecOP800Settings), Bytes(sizeof(tOlmecOP800PrinterSettings), 0));
    EXPECT_EQ(BytesOf(gShinko2145Settings), Bytes(sizeof(tShinkoPrinterSettings), 0));
    // The property list is read straight from the source resources to tie the zero records above
    // to its contents: two of them have no entry there, while the Noritsu record, which did get
    // factory values, has one.
    const PlistValue factoryList = PlistValue::ReadFile(vorltest::SourceResourcesPath()
                                                        + "/Vorl-X Share v14 Default Pref.plist")
                                       .value(QStringLiteral("Vorl-X v14 Prefs Dictionary"));
    // If the file or its dictionary could not be read, the two checks for absent keys would pass
    // for the wrong reason, so the test stops here.
    ASSERT_TRUE(factoryList.isDictionary());
    EXPECT_FALSE(factoryList.contains(QStringLiteral("Sony CX1 Prefs")));
    EXPECT_FALSE(factoryList.contains(QStringLiteral("OlmecOP800Prefs")));
    EXPECT_TRUE(factoryList.contains(QStringLiteral("NoritsuNetOrderPrefs")));
}

// Edits go from the global records to the store with SavePreferences and come back with
// ReadPreferences. The chosen values cover both kinds of record: those that return unchanged and
// those that validation alters on the way back.
TEST(PrinterSettingsStore, EditedRecordsSurviveARestartUnderTheirKeys)
{
    ClearAllRecords();
    ReadPreferences();
    getMyDNPDSRX1PrinterPrefs()->sharpness = 4;
    getMyDNPDSRX1PrinterPrefs()->cocoaColor.hue = 0.05f;
    getMyDNPDS820PrinterPrefs()->resolution = 3;           // validated when read back
    // A negative value also checks that the sign survives the trip through the store.
    getMyMitsubishiPrinterPrefs(4)->colorAdjust.red.curVal = -6; // the 9000, type 11
    getMyMitsubishiPrinterPrefs(10)->lamination = 0;             // the CP-D80D: validated when read back
    getMyMitsubishiPrinterPrefs(5)->lamination = 0;              // the 8000: not validated
    gCurUPCR10LColorAdjSettings.printQty = { 3, 1, 9 };
    gKodak86xxSettings.printQty.curVal = 2;
    gShinko2145Settings.matte = -20;
    gOlmecOP800Settings.colorAdjust.blue.curVal = 5;
    SavePreferences();

    // A key that was not written gives an empty block here. Checking the literal names guards the
    // stored format: if a key were renamed on both the write and the read side, the values below
    // would still survive.
    for (const char* key : { "DNP DS-RX10 Prefs", "Mitsu90009500Prefs", "Sony CR10 Prefs", "Kodak 86xx Prefs",
                             "Shinko 2145 Prefs", "OlmecOP800Prefs", "MitsuCPD80DPrefs" })
        EXPECT_FALSE(vorltest::StoredBlock(key).isEmpty()) << key;
    // This equals the full size of tDNPPrinterSettings, which the table of the swap tests also
    // gives as 1308 bytes.
    EXPECT_EQ(vorltest::StoredBlock("DNP DS-RX10 Prefs").size(), 1308); // the store's block size

    UserDefaults::resetStandardUserDefaults(); // as the next run finds them on disk
    // Without this the edited values would still be in memory, and the checks below would pass
    // even if nothing had been read.
    ClearAllRecords();
    ReadPreferences();

    EXPECT_EQ(getMyDNPDSRX1PrinterPrefs()->sharpness, 4);
    EXPECT_FLOAT_EQ(+(getMyDNPDSRX1PrinterPrefs()->cocoaColor.hue), 0.05f);
    // The stored 3 comes back as 1 because validation replaces it.
    EXPECT_EQ(getMyDNPDS820PrinterPrefs()->resolution, 1);
    EXPECT_EQ(+(getMyMitsubishiPrinterPrefs(4)->colorAdjust.red.curVal), -6);
    // Both records were saved with lamination 0. Model 10 is validated and comes back with 2,
    // while model 5 on the next line keeps its 0. Adding validation for model 5 would break this
    // pair of checks.
    EXPECT_EQ(getMyMitsubishiPrinterPrefs(10)->lamination, 2);
    EXPECT_EQ(getMyMitsubishiPrinterPrefs(5)->lamination, 0);
    EXPECT_EQ(gCurUPCR10LColorAdjSettings.printQty, (myValueRec { 3, 1, 9 }));
    EXPECT_EQ(+(gKodak86xxSettings.printQty.curVal), 2);
    EXPECT_EQ(gShinko2145Settings.matte, -20);
    EXPECT_EQ(+(gOlmecOP800Settings.colorAdjust.blue.curVal), 5);
    // The Kodak switches are not stored: factory values every run.
    EXPECT_EQ(gKodakSettings.copies, 1);
}

TEST(PrinterSettingsStore, TheLegacyFileMitsubishiRecordsLandInTheRecordsOfTheirPrinterTypes)
{
    struct Case {
        short id;
        tMitsubishiSettings* record;
        short model;
    };
    const Case cases[] = {
        { 5055, &gMitsubishiSettings, 5 },     // the 8000 series, type 23
        { 5072, &gMitsubishi9000Settings, 4 }, // type 11
        { 5078, &gMitsubishi3020Settings, 3 }, // type 32
        { 5084, &gMitsubishi9550Settings, 1 }, // type 31
    };
    std::vector<std::pair<short, Bytes>> records;
    // Each record is marked twice, with its resource id in copies and its model number in the
    // print quantity, so a record that lands in the wrong global is recognised by either value.
    for (const Case& c : cases) {
        tMitsubishiSettings r {};
        r.copies = c.id;
        r.lamination = c.id == 5055 ? 0 : 1; // raised to 2 by the import's validation
        r.printParam0 = 1;
        r.printParam1 = 1;
        r.colorAdjust.printQty.curVal = c.model;
        // The file holds big-endian records, so the swap has to come after the last field is set
        // and before the bytes are taken. A field set later would go into the file in host order.
        swapFromHost_tMitsubishiSettings(r, true);
        records.push_back({ c.id, BytesOf(r) });
    }
    const std::string path = vorltest::TestRoot() + "/legacy/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(path, records);
    for (const Case& c : cases)
        Clear(*c.record);
    // This record is not in the file. It is cleared so that the check for 0 copies further down
    // can tell whether the import wrote to it by mistake.
    Clear(gMitsubishiCPD70DWSettings);

    vorltest::ReadLegacyPreferenceFile(path);

    for (const Case& c : cases) {
        // This also proves the byte order: 5055 is 0x13BF, and without the swap back it would read
        // as 0xBF13, a negative number.
        EXPECT_EQ(c.record->copies, c.id);
        EXPECT_EQ(+(c.record->colorAdjust.printQty.curVal), c.model) << c.id;
        // Only record 5055 was stored with 0, which validation raises to 2. The others hold a
        // valid 1 and have to keep it.
        EXPECT_EQ(c.record->lamination, c.id == 5055 ? 2 : 1) << c.id;
    }
    EXPECT_EQ(gMitsubishiCPD70DWSettings.copies, 0); // types 5, 4, 3, 1 mean other printers

    // Written back from the same records.
    for (const Case& c : cases)
        c.record->copies = SInt16(c.id + 1);
    // The same file is written again. Every copies value is now one higher than what was imported,
    // so a record left over from MakeLegacyFile cannot pass for a written one.
    vorltest::WriteLegacyPreferenceFile(path);
    for (const Case& c : cases) {
        const Bytes stored = vorltest::ReadLegacyRecord(path, c.id);
        // The next check indexes the first two bytes, so a missing or short record has to end the
        // test here.
        ASSERT_EQ(stored.size(), sizeof(tMitsubishiSettings)) << c.id;
        // For id 5055 the new value 5056 is 0x13C0: the bytes 0x13 and 0xC0 combine to 5056 only
        // if the high byte comes first.
        EXPECT_EQ(stored[0] << 8 | stored[1], c.id + 1) // big-endian
            << c.id;
    }
}

TEST(PrinterSettingsStore, AMissingLegacyMitsubishiRecordLeavesTheFactorySetOfItsModel)
{
    const std::string path = vorltest::TestRoot() + "/legacy/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(path, {});
    // The fill is neither zero nor a factory set, so a record that the import skips, or fills only
    // in part, differs from the expected image.
    for (tMitsubishiSettings* r : { &gMitsubishiSettings, &gMitsubishi9000Settings, &gMitsubishi3020Settings,
                                    &gMitsubishi9550Settings })
        std::memset(static_cast<void*>(r), 0x5A, sizeof *r);

    vorltest::ReadLegacyPreferenceFile(path);

    const struct {
        tMitsubishiSettings* record;
        short model;
    } cases[] = { { &gMitsubishiSettings, 5 }, { &gMitsubishi9000Settings, 4 }, { &gMitsubishi3020Settings, 3 },
                  { &gMitsubishi9550Settings, 1 } };
    for (const auto& c : cases) {
        tMitsubishiSettings expected {};
        setMyMitsubishiPrinterPrefToFactoryDefaults(&expected, c.model);
        // The import validates what it ends up with, so the expected set needs the same step after
        // the factory values. It starts from zero, so bytes that neither function writes have to
        // be zero in the imported record, not 0x5A.
        validateMyMitsubishiPrinterPrefs(&expected);
        EXPECT_EQ(BytesOf(*c.record), BytesOf(expected)) << c.model;
    }
}

TEST(PrinterSettingsStore, TheDumpHoldsTheSonyAndDNPDictionaries)
{
    ClearAllRecords();
    ReadPreferences();
    EXPECT_TRUE(GetPreferenceFamilyKey(tPreferenceFamily::kSonyKodakSettings, 3).isNull()); // the 1500 is not stored
    const PlistValue dump = CopyPreferenceDumpDictionary();
    // The 1500 has no key in the store, yet it appears here, so the dump is not limited to the
    // stored records.
    EXPECT_TRUE(dump.value(QStringLiteral("sonyPrinterPrefs")).contains(QStringLiteral("sony1500")));
    EXPECT_EQ(dump.value(QStringLiteral("sonyPrinterPrefs")).value(QStringLiteral("sony8800"))
                  .value(QStringLiteral("printQty")).value(QStringLiteral("maxVal")).toInteger(),
              100);
    // The list comparison depends on order, and this order is not alphabetical: DNPDS820 comes
    // after DNPDSRX1. Reordering the entries of the dump would fail here.
    EXPECT_EQ(dump.value(QStringLiteral("dnpPrinterPrefs")).keys(),
              (QStringList { "DNPDS40", "DNPDS620", "DNPDS80", "DNPDSRX1", "DNPDS820", "DNPQW410" }));
}

TEST(PrinterSettingsStore, ShortStoredBlocksFollowTheirKeysRules)
{
    // A Sony record of an older version: the first 126 bytes.
    myUpdColorAdjustInfo2& r150 = gCurUpdR150ColorAdjSettings;
    Clear(r150);
    r150.printQty = { 2, 1, 9 };
    // This field lies beyond the first 126 bytes, so the 0.5 is cut off below and must not come
    // back.
    r150.cocoaColor.brightness = 0.5f;
    myWriteSonyPrinterPref(9, false);
    // Writing a full block first and then cutting it keeps the remaining bytes in the store's own
    // format. The cut falls where cocoaColor begins, so printQty, at bytes 112 to 123, is still
    // inside.
    vorltest::StoreBlock("Sony UPDR150 Prefs", vorltest::StoredBlock("Sony UPDR150 Prefs").left(126));
    // With this fill, a field that the read neither loads nor resets would show up as 0x5A bytes
    // instead of a plausible value.
    std::memset(static_cast<void*>(&r150), 0x5A, sizeof r150);
    myReadSonyPrinterPref(9, false);
    EXPECT_EQ(r150.printQty, (myValueRec { 2, 1, 9 }));
    // The missing colour part gets neutral values, not plain zeros: saturation and gamma become 1,
    // brightness and hue 0. The last reserved element shows that the rest of the record is cleared
    // up to its end.
    EXPECT_EQ(+(r150.cocoaColor.saturation), 1.0f);
    EXPECT_EQ(+(r150.cocoaColor.gamma), 1.0f);
    EXPECT_EQ(+(r150.cocoaColor.brightness), 0.0f);
    EXPECT_EQ(+(r150.cocoaColor.hue), 0.0f);
    EXPECT_EQ(r150.reserved[49], 0);

    // The Noritsu and Olmec groups refuse a short block.
    vorltest::StoreBlock("NoritsuNetOrderPrefs", QByteArray(100, '\0'));
    // The Olmec record has 634 bytes, so this block is short by just one: anything below the full
    // size is refused, not only blocks that are clearly too small.
    vorltest::StoreBlock("OlmecOP800Prefs", QByteArray(633, '\0'));
    EXPECT_THROW(myReadNoritsuPrinterPref(), CMacException_AC);
    EXPECT_THROW(myReadOlmecOP800PrinterPref(), CMacException_AC);
}
