// Factory values of all groups: the fixed order of setAllMyDefaults, the
// generic canvases, and the factory property list shipped in the resources.
//
// The list in resources/ is generated from the registered groups by
// scripts/update-factory-preferences.sh; this test only compares.

#include "prefs_fakes.h"

#include "Shared Stuff/School Photography/BarcodeAppPrefs.h"
#include "capture/canon/CanonCameraSettings.h"
#include "capture/nikon/NikonCameraSettings.h"
#include "prefs/FactoryDefaults.h"
#include "prefs/Advanced2Prefs.h"
#include "prefs/GeneralPrefs.h"
#include "prefs/LegacyPreferences.h"
#include "prefs/PreferenceFiles.h"
#include "prefs/PreferenceFamilies.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceStore.h"
#include "printers/MediaPrefs.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "printers/settings/SonyPrinterSettings.h"
#include "system/UserDefaults.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

#include <cstdlib>
#include <sstream>

using namespace prefsfakes;

namespace {

// Splits on whitespace, so the line breaks and indentation of a raw string disappear. This works
// because no expected event contains a space: "factory:doSonyCX1FactorySettings(37)" stays one
// token, in the form Log gives it.
std::vector<std::string> Tokens(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;)
        tokens.push_back(t);
    return tokens;
}

// Drops the steps whose owners have registered the real function: those run
// for real and are not recorded by the fakes.
std::vector<std::string> WithoutRealSteps(const std::vector<std::string>& tokens, const std::set<std::string>& real)
{
    std::vector<std::string> kept;
    for (const std::string& t : tokens) {
        // Only "factory:" tokens can be dropped; others, such as "generic:8", are kept whatever
        // `real` holds. For "factory:setUsePrinterFlags(58)" the prefix is 8 characters long and
        // the text from there up to the parenthesis is "setUsePrinterFlags", which is looked up.
        // The argument is ignored, so a step with a real owner loses all its calls, for example
        // both initializeUpdR100SettingToFactory(21) and (9).
        const std::string prefix = "factory:";
        if (t.rfind(prefix, 0) == 0 && real.count(t.substr(prefix.size(), t.find('(') - prefix.size())))
            continue;
        kept.push_back(t);
    }
    return kept;
}

// Runs setAllMyDefaults with a recorder behind each step that has no real owner, then compares the
// recorded events with a written-out list. The vectors must match in order, number and arguments,
// so a step that is added, moved or given another printer type has to be changed in the list too.
TEST(PrefsFactory, SetAllMyDefaultsCallsEveryStepInItsOrder)
{
    // The names have to be collected before the recorders are registered. Afterwards every step in
    // the order counts as registered, the set would hold all of them, and WithoutRealSteps would
    // remove every factory token from the expected list.
    std::set<std::string> realSteps;
    for (const tFactoryStepCall& call : GetFactoryStepOrder())
        if (IsFactoryStepRegistered(call.name))
            realSteps.insert(call.name);
    RegisterRecordingFactorySteps();
    ASSERT_TRUE(RegisterFakeCanvasTables({ 44, 8 }));
    // Starts at a nonzero value, so that the zero checked at the end can only come from
    // setAllMyDefaults.
    getMyBarcodeAppPrefs()->enableJollivane = 1;
    Events().clear();

    setAllMyDefaults();

    // Written as the recorders log it: the step name with its short argument in parentheses. A
    // step called for several types appears once per call, as setMyDNPPrinterPrefToFactoryDefaults
    // does for 45, 46, 48, 54, 55 and 58, and these calls must keep their order as well.
    std::string expected = R"(
        factory:setCurrentPrinterTypeIfUnset(0) generic:8 generic:44
        factory:doPictrography3000FactorySettings(12) factory:doPictrography3500FactorySettings(20)
        factory:doPictrography4000FactorySettings(13) factory:doFujiNC600FactorySettings(19)
        factory:doSonyD50FactorySettings(18) factory:doSony8800FactorySettings(1)
        factory:doSony8800dpi300FactorySettings(10) factory:doSony5500FactorySettings(2)
        factory:doSony1500FactorySettings(3) factory:doSony2500FactorySettings(0)
        factory:doSony2550FactorySettings(0) factory:doSonyR100FactorySettings(21)
        factory:doSonyM55FactorySettings(0) factory:doKodak8600XLSFactorySettings(5)
        factory:doKodakDS8650FactorySettings(6) factory:doKodakDS8657FactorySettings(7)
        factory:doPrint2FileFactorySettings(17) factory:doCDWriteFactorySettings(22)
        factory:doMitsubishiFactorySettings(23) factory:doKodak6800Settings(24)
        factory:doFloppyWriteFactorySettings(4)
        factory:doPrintToFileSetFactorySettings(25) factory:doPrintToFileSetFactorySettings(26)
        factory:doPrintToFileSetFactorySettings(27) factory:doPrintToFileSetFactorySettings(28)
        factory:doPrintToFileSetFactorySettings(49) factory:doPrintToFileSetFactorySettings(50)
        factory:doPrintToFileSetFactorySettings(51) factory:doPrintToFileSetFactorySettings(52)
        factory:doPrintToFileSetFactorySettings(35)
        factory:doKodak8500FactorySettings(29) factory:doMitsubishi9000FactorySettings(11)
        factory:doCHCS1245FactorySettings(15) factory:doCHCS2145FactorySettings(40)
        factory:doCHCS9045FactorySettings(16) factory:doSonyR150FactorySettings(9)
        factory:doOSPrintCenterFactorySettings(8) factory:doMitsubishi9550FactorySettings(31)
        factory:doMitsubishi9800FactorySettings(43) factory:doMitsubishi3020FactorySettings(32)
        factory:doMitsubishi3020FactorySettings(36) factory:doNoritsuNetOrderFactorySettings(30)
        factory:doKodak9810FactorySettings(33) factory:doSonyUPD75FactorySettings(34)
        factory:doSonyUPGR700FactorySettings(41) factory:doSonyCX1FactorySettings(37)
        factory:initializeUpd5500SettingToFactory(2) factory:initializeUpd8800SettingToFactory(1)
        factory:initializeUpd50SettingToFactory(18) factory:initializeUpdR100SettingToFactory(21)
        factory:initializeUpdR100SettingToFactory(9)
        factory:setUsePrinterFlags(58)
        factory:setMyResizePrefToFactoryDefaults(0) factory:setMyStartSittingPrefToFactoryDefaults(0)
        factory:setMySittingDirectoryPrefToFactoryDefaults(0) factory:setMyPrintingPrefToFactoryDefaults(0)
        factory:setMyOutputPrefToFactoryDefaults(0) factory:setMyKodakPrinterPrefToFactoryDefaults(0)
        factory:setMyChooserPrefToFactoryDefaults(0) factory:setMyInputPrefToFactoryDefaults(0)
        factory:setMyPrintServerPrefToFactoryDefaults(0) factory:setMyPreviewPrefToFactoryDefaults(0)
        factory:setMyInternetUploadPrefToFactoryDefaults(0) factory:setMyPrintToFilePrefToFactoryDefaults(0)
        factory:setMySlideShowPrefToFactoryDefaults(0) factory:setMyExternalVideoPrefToFactoryDefaults(0)
        factory:setMyPreviewImagePrefToFactoryDefaults(0) factory:setMySelectOverlayfolderPrefToFactoryDefaults(0)
        factory:setMyNewOneUpPrefToFactoryDefaults(0) factory:setMyCustomerOrderPrefsToFactoryDefaults(0)
        factory:setMySepiatonePrefToFactoryDefaults(0)
        factory:setSonyDR100MediaTypePrefToFactoryDefaults(21) factory:setSonyDR150MediaTypePrefToFactoryDefaults(9)
        factory:setMyMitsubishi9000MediaPrefToFactoryDefaults(11) factory:setMyCHCS1245MediaTypePrefToFactoryDefaults(15)
        factory:setMyCHCS2145MediaTypePrefToFactoryDefaults(40) factory:setMyCHCS9045MediaTypePrefToFactoryDefaults(16)
        factory:setMyMitsubishi3020MediaPrefToFactoryDefaults(32) factory:setMyMitsubishi9550MediaPrefToFactoryDefaults(31)
        factory:setMyMitsubishi9800MediaPrefToFactoryDefaults(43) factory:setMyMitsubishi3020MediaPrefToFactoryDefaults(36)
        factory:setMyNoritsuMediaPrefToFactoryDefaults(30)
        factory:setMyCDWritePrefToFactoryDefaults(0) factory:setMyFloppyWritePrefToFactoryDefaults(0)
        factory:setMyMitsubishiPrefToFactoryDefaults(23)
        factory:setMyMitsubishiPrinterPrefToFactoryDefaults(5) factory:setMyMitsubishiPrinterPrefToFactoryDefaults(4)
        factory:setMyMitsubishiPrinterPrefToFactoryDefaults(3) factory:setMyMitsubishiPrinterPrefToFactoryDefaults(1)
        factory:setMyMitsubishiPrinterPrefToFactoryDefaults(6) factory:setMyMitsubishiPrinterPrefToFactoryDefaults(7)
        factory:setMyMitsubishiPrinterPrefToFactoryDefaults(8) factory:setMyMitsubishiPrinterPrefToFactoryDefaults(9)
        factory:setMyMitsubishiPrinterPrefToFactoryDefaults(10) factory:setMyMitsubishiPrinterPrefToFactoryDefaults(11)
        factory:setMyShinkoPrinterPrefToFactoryDefaults(15) factory:setMyShinkoPrinterPrefToFactoryDefaults(16)
        factory:setMyNoritsuPrinterPrefToFactoryDefaults(0)
        factory:setMyKodak6800MediaPrefToFactoryDefaults(24) factory:setMyKodak8500MediaPrefToFactoryDefaults(29)
        factory:setMyKodak9810MediaPrefToFactoryDefaults(33)
        factory:setMyNikonCameraSettingsToDefault(0) factory:setMyCanonCameraSettingsToDefault(0)
        factory:setMyPrint2FileSetPrefToFactoryDefaults(25) factory:setMyPrint2FileSetPrefToFactoryDefaults(26)
        factory:setMyPrint2FileSetPrefToFactoryDefaults(27) factory:setMyPrint2FileSetPrefToFactoryDefaults(28)
        factory:setMyPrint2FileSetPrefToFactoryDefaults(49) factory:setMyPrint2FileSetPrefToFactoryDefaults(50)
        factory:setMyPrint2FileSetPrefToFactoryDefaults(51) factory:setMyPrint2FileSetPrefToFactoryDefaults(52)
        factory:initializePictrography3000SettingToFactory(12) factory:initializePictrography3500SettingToFactory(20)
        factory:initializePictrography4000SettingToFactory(13) factory:initializeFujiNC600SettingToFactory(19)
        factory:setMyDNPPrinterPrefToFactoryDefaults(45) factory:setMyDNPPrinterPrefToFactoryDefaults(46)
        factory:setMyDNPPrinterPrefToFactoryDefaults(48) factory:setMyDNPPrinterPrefToFactoryDefaults(54)
        factory:setMyDNPPrinterPrefToFactoryDefaults(55) factory:setMyDNPPrinterPrefToFactoryDefaults(58)
        factory:setMyCDBurnPrefsToFactoryDefaults(0) factory:setMyKodak760SettingsToFactoryDefaults(0)
        factory:setMyLogFilePrefToFactoryDefaults(0) factory:setMyCombineSittingPrefToFactoryDefaults(0)
        factory:setMyOldTimePhotoPrefToFactoryDefaults(0) factory:setMyNewBackupPrefsToFactoryDefaults(0)
        factory:setMyFlashCardWritePrefsToFactoryDefaults(0)
    )";
    for (int type = 1; type <= 58; ++type)
        expected += " factory:copyPrinterCanvasesFromPrefFile(" + std::to_string(type) + ")";
    // The database step stands after the canvas copies, so it cannot go into the raw string with
    // the other single steps.
    expected += " factory:setMyDatabasePrefsToFactoryDefaults(0)";
    EXPECT_EQ(Events(), WithoutRealSteps(Tokens(expected), realSteps));
    // The last step clears the barcode group's customer mode.
    EXPECT_EQ(getMyBarcodeAppPrefs()->enableJollivane, 0);

    // The system printer's first canvas is in use; every type is marked changed.
    EXPECT_EQ(Canvases().inUse, (std::set<std::pair<short, short>> { { 8, 1 } }));
    EXPECT_EQ(Canvases().changed.size(), 58u);
}

// Takes the events of setAllMyDefaults as the reference, removes the calls the legacy object
// leaves out, and expects the rest in the same order. Steps with real owners are recorded in
// neither run, so this test does not need WithoutRealSteps.
TEST(PrefsFactory, TheLegacyObjectRunsTheSameSequenceWithItsDifferences)
{
    RegisterRecordingFactorySteps();
    ASSERT_TRUE(RegisterFakeCanvasTables({ 44, 8 }));
    Events().clear();
    setAllMyDefaults();
    // Has to be a copy: Events() returns a reference to the one shared vector, which is cleared
    // before the legacy object runs.
    const std::vector<std::string> full = Events();
    // Set only after setAllMyDefaults, which would have put it back to 0.
    getMyBarcodeAppPrefs()->enableJollivane = 1; // the legacy object leaves it

    // The real advanced group is among the groups the legacy object resets.
    getMyAdvancedPrefs()->layoutOrientation = 7;
    getMyAdvancedPrefs()->xOffset = -3;
    getMyVideoPrefs()->mergeVideo = 5; // a group the legacy file does not hold
    getMyNikonCameraSettings()->aperture = 17; // nor the camera groups
    getMyCanonCameraSettings()->ISO = 0x48;
    // A separate record filled by the group's own factory function supplies the expected values,
    // so the checks below hold no copied numbers that would have to follow a change of the
    // defaults.
    tAdvancedPrefs factory;
    ASSERT_TRUE(setMyAdvancedPrefToFactoryDefaults(&factory));
    Events().clear();
    // setAllMyDefaults has already filled this map. Without the clearing, the lookup of canvas 1
    // of type 44 below could find the earlier entry and would say nothing about the legacy object.
    Canvases().generic.clear();
    TVorl1000Preferences prefs;
    prefs.IVorl1000Preferences();

    // Entries are whole events with their argument, so a step can be left out for some types and
    // still be expected for others: doPrintToFileSetFactorySettings(49) is removed while (25)
    // stays. An entry whose step has a real owner matches nothing in the recorded run and has no
    // effect.
    const std::set<std::string> leftOut = {
        "factory:doPrintToFileSetFactorySettings(49)", "factory:doPrintToFileSetFactorySettings(50)",
        "factory:doPrintToFileSetFactorySettings(51)", "factory:doPrintToFileSetFactorySettings(52)",
        "factory:doMitsubishi9800FactorySettings(43)", "factory:doSonyUPGR700FactorySettings(41)",
        "factory:doSonyCX1FactorySettings(37)", "factory:setMyMitsubishi9800MediaPrefToFactoryDefaults(43)",
        "factory:setMyMitsubishiPrinterPrefToFactoryDefaults(6)", "factory:setMyMitsubishiPrinterPrefToFactoryDefaults(7)",
        "factory:setMyMitsubishiPrinterPrefToFactoryDefaults(8)", "factory:setMyMitsubishiPrinterPrefToFactoryDefaults(9)",
        "factory:setMyMitsubishiPrinterPrefToFactoryDefaults(10)",
        "factory:setMyMitsubishiPrinterPrefToFactoryDefaults(11)", "factory:setMyNikonCameraSettingsToDefault(0)",
        "factory:setMyCanonCameraSettingsToDefault(0)", "factory:setMyPrint2FileSetPrefToFactoryDefaults(49)",
        "factory:setMyPrint2FileSetPrefToFactoryDefaults(50)", "factory:setMyPrint2FileSetPrefToFactoryDefaults(51)",
        "factory:setMyPrint2FileSetPrefToFactoryDefaults(52)", "factory:setMyDNPPrinterPrefToFactoryDefaults(45)",
        "factory:setMyDNPPrinterPrefToFactoryDefaults(46)", "factory:setMyDNPPrinterPrefToFactoryDefaults(48)",
        "factory:setMyDNPPrinterPrefToFactoryDefaults(54)", "factory:setMyDNPPrinterPrefToFactoryDefaults(55)",
        "factory:setMyDNPPrinterPrefToFactoryDefaults(58)", "factory:setMyOldTimePhotoPrefToFactoryDefaults(0)",
        "factory:setMyNewBackupPrefsToFactoryDefaults(0)", "factory:setMyFlashCardWritePrefsToFactoryDefaults(0)",
        "factory:setMyDatabasePrefsToFactoryDefaults(0)",
    };
    std::vector<std::string> expected;
    // Walks the full run in order, so what remains keeps its sequence. The canvas copies are
    // dropped by prefix, which covers all 58 types without listing them.
    for (const std::string& event : full)
        if (!leftOut.count(event) && event.rfind("factory:copyPrinterCanvasesFromPrefFile(", 0) != 0)
            expected.push_back(event);
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(getMyNikonCameraSettings()->aperture, 17);
    EXPECT_EQ(UInt32(getMyCanonCameraSettings()->ISO), 0x48u);

    // One of the differences: the legacy object gives this canvas 300 dpi, while setAllMyDefaults
    // gives the same canvas of type 44 a value of 150, as the next test checks.
    EXPECT_EQ(Canvases().generic.at({ 44, 1 }).dpi, 300);
    EXPECT_EQ(getMyAdvancedPrefs()->layoutOrientation, factory.layoutOrientation);
    EXPECT_EQ(getMyAdvancedPrefs()->xOffset, factory.xOffset);
    EXPECT_EQ(getMyVideoPrefs()->mergeVideo, 5);
    // setAllMyDefaults ends by clearing this field; the legacy object must leave the 1 set above.
    EXPECT_EQ(getMyBarcodeAppPrefs()->enableJollivane, 1);
}

TEST(PrefsFactory, GenericCanvasesAreNamedAfterTheirPrinter)
{
    std::string names = R"({ "4002": [)";
    // Builds one name per type, in order from 1 to 58, so the position in the list stands for the
    // printer type. The comma goes before every name but the first, which keeps the JSON valid.
    for (int type = 1; type <= 58; ++type)
        names += std::string(type > 1 ? "," : "") + "\"" +
            (type == 44 ? "Alpha" : type == 8 ? "A Printer With A Rather Long Name" : "P" + std::to_string(type)) + "\"";
    names += "] }";
    // The folder must be in place before setAllMyDefaults runs, since the names are expected to
    // come from this file.
    UseResources({ { "strings.json", names } });
    ASSERT_TRUE(RegisterFakeCanvasTables({ 8, 44 }));

    setAllMyDefaults();

    // Two tables of 40 canvases each give 80 entries, keyed by type and canvas number.
    ASSERT_EQ(Canvases().generic.size(), 80u); // type 14 and the others have no table
    const tGenericCanvasValues& first = Canvases().generic.at({ 44, 1 });
    const tGenericCanvasValues& last = Canvases().generic.at({ 44, 40 });
    // Names are length-prefixed: byte 0 holds the length and the text starts at byte 1. For "Alpha
    // print 1" the length byte is 13.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.name + 1), first.name[0]), "Alpha print 1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(last.name + 1), last.name[0]), "Alpha print 40");
    // The printer name alone has 33 characters, and " print 40" would make it 42. The result is
    // held to 31 characters, so it ends inside the word "Name" and the canvas number does not
    // appear.
    const tGenericCanvasValues& cut = Canvases().generic.at({ 8, 40 });
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cut.name + 1), cut.name[0]), "A Printer With A Rather Long Na");
    EXPECT_EQ(first.useCanvas, 0);
    EXPECT_EQ(first.isColorPrint, 1);
    EXPECT_EQ(first.dpi, 150);
    EXPECT_EQ(first.templateType, 2);
    EXPECT_EQ(first.numOfRows * first.numOfCols, 1);
    EXPECT_EQ(first.imageBoxOrientationOnPage, 1);
    EXPECT_EQ(first.templateFileVRefNum, 0);
    EXPECT_EQ(first.templateName[0], 0);
}

// Compares the list built now from the registered groups with the one in the source tree. A
// changed default, or a group added or removed, fails here until the list is generated again.
TEST(PrefsFactory, ShippedFactoryListHoldsTheFactoryStreamsOfTheRegisteredGroups)
{
    const PlistValue generated = CopyFactoryPreferencesDictionary();
    const std::string path = vorltest::SourceResourcesPath() + "/" + kFactoryPreferencesFileName;
    const PlistValue shipped = PlistValue::ReadFile(path);
    const QString root = QString::fromLatin1(kPrefsDictionaryKey);
    // Ends the test at once if the file is missing or lacks the root dictionary, and tells the
    // reader which script writes it, instead of failing for every key.
    ASSERT_TRUE(shipped.value(root).isDictionary()) << path << " (scripts/update-factory-preferences.sh writes it)";
    // The keys are compared first, so a missing, extra or moved key is reported as such; the loop
    // then names the key whose data differs.
    EXPECT_EQ(shipped.value(root).keys(), generated.value(root).keys());
    for (const QString& key : generated.value(root).keys())
        EXPECT_EQ(shipped.value(root).value(key).toData(), generated.value(root).value(key).toData())
            << key.toStdString();
    QStringList groups = generated.value(root).keys();
    // Keeps the single groups, which come before the first canvas table. If that key were missing,
    // indexOf would give -1 and mid would return the whole list, so the comparison below would
    // fail.
    groups = groups.mid(0, groups.indexOf(QStringLiteral("OutputCanvases 01")));
    // Order and spelling both count. A key such as "exernalVideoPrefs" is compared exactly as the
    // groups give it, so correcting it here alone breaks the test.
    EXPECT_EQ(groups,
              (QStringList { "resizePrefs", "colorsyncPrefs", "inputPref", "startSittingPref2", "printServerPref", "chromaKeyModePref",
                             "generalPrintingPrefs", "CDWritePrefs", "floppyWritePrefs", "printCountPref", "previewWindowPref",
                             "sepiaTonePref", "oldTimeColorPref", "databasePrefs", "OSPrintCenterPrefs",
                             "exernalVideoPrefs", "slideShowPrefs", "outputFilesPref", "previewImagesPref", "promptForImagesPref", "graphicsPref", "logFilePrefs", "customerOrderPrefs",
                             "OldPrintToFilePrefs", "sittingFoldersPref", "NoritsuNetOrderPrefs", "flashCardDefaults",
                             "advanced2Prefs", "videoPrefs", "kestrovanePrefs" }));
    EXPECT_EQ(generated.value(root).keys().back(), "settingsPassword");
    // The numbered families are there too: every canvas table, and every
    // media record, print-to-file set, backup folder and printer's settings
    // that has factory values; records that start a new station at zero have
    // none to restore.
    for (const char* key : { "OutputCanvases 01", "OutputCanvases 09", "OutputCanvases 44", "OutputCanvases 58",
                             "mediaPrefs 9", "mediaPrefs 41", "mediaPrefs 23", "print2FileSetPrefs 1", "print2FileSetPrefs 8",
                             "BackupFolder  01", "BackupFolder  10", "Sony 8800 Prefs", "Kodak 86xx Prefs", "Shinko 1245 Prefs",
                             "DNP DS-820 Prefs", "Mitsu8000Prefs", "MitsuCPD90DPrefs", "FujiPG3500Prefs" })
        EXPECT_FALSE(generated.value(root).value(QString::fromLatin1(key)).isNull()) << key;
    // A key that is absent reads as null, which is what is expected for settings without factory
    // values.
    for (const char* key : { "Sony CX1 Prefs", "Shinko 2145 Prefs", "Mitsu3020DAUPrefs", "OlmecOP800Prefs" })
        EXPECT_TRUE(generated.value(root).value(QString::fromLatin1(key)).isNull()) << key;
    const PlistValue canvases = generated.value(root).value(QStringLiteral("OutputCanvases 01"));
    ASSERT_TRUE(canvases.isArray());
    EXPECT_EQ(canvases.count(), 40u);
    // Made without touching the records in memory.
    getThePrinterCanvas(9)[0].templateInfo.dpi = 7;
    // Together with the canvas above, this moves live records away from their factory values. If
    // the list were built from the live records, the second one would differ from the first; if
    // building it reset them, the 7 and 99 checked afterwards would be gone.
    getMyUPDR150Prefs()->entries[0].turnOn = 99;
    EXPECT_EQ(CopyFactoryPreferencesDictionary(), generated);
    EXPECT_EQ(getThePrinterCanvas(9)[0].templateInfo.dpi, 7);
    EXPECT_EQ(getMyUPDR150Prefs()->entries[0].turnOn, 99);
}

// The factory buttons restore from the shipped list what it holds, into the
// stored values and into the records in memory: stored again, the records
// give the list's blocks.
TEST(PrefsFactory, FactoryResetsRestoreCanvasesMediaAndPrinterSettingsFromTheShippedList)
{
    const PlistValue shipped =
        PlistValue::ReadFile(vorltest::SourceResourcesPath() + "/" + kFactoryPreferencesFileName)
            .value(QString::fromLatin1(kPrefsDictionaryKey));
    ASSERT_TRUE(shipped.isDictionary());
    // One key each for a canvas table, a media record and a printer's settings; the changes below
    // alter all three.
    const QString keys[] = { "OutputCanvases 09", "mediaPrefs 9", "Sony 8800 Prefs" };
    // Reads the stored values afresh at each call, so the same check serves before the restore,
    // after it and after the second save. One differing key is enough for false.
    auto storedAsShipped = [&] {
        for (const QString& key : keys)
            if (ReadFromMyUserDefaults(key) != shipped.value(key))
                return false;
        return true;
    };

    getThePrinterCanvas(9)[0].templateInfo.dpi = 7;
    getThePrinterCanvas(9)[0].useCanvas = 1;
    getMyUPDR150Prefs()->entries[0].turnOn = 99;
    gCurUpd8800ColorAdjSettings.printQty.curVal = 77;
    // Puts the altered records into the stored values. The assertion after it makes sure there is
    // a difference to undo; otherwise the checks after the restore would pass even if nothing had
    // been restored.
    SavePreferences();
    ASSERT_FALSE(storedAsShipped());

    // Between them, this call for type 9 and the next one for type 1 have to bring back all three
    // keys. Both must also report success.
    EXPECT_TRUE(CopyPrinterCanvasesFromDefaultPrefFile(9));
    EXPECT_TRUE(myReadSonyPrinterPref(1, true));
    EXPECT_TRUE(storedAsShipped());
    // The stored values already match at this point, so this looks at the record in memory, which
    // must have lost the 7 as well.
    EXPECT_NE(getThePrinterCanvas(9)[0].templateInfo.dpi, 7);
    // Writes the records in memory over the restored values. Had a restore changed only the stored
    // side, the old 77 or 99 would come back here and the last comparison would fail.
    SavePreferences();
    EXPECT_TRUE(storedAsShipped());

    // Settings without factory values cannot be restored from the list.
    EXPECT_FALSE(myReadSonyPrinterPref(37, true));
}

} // namespace
