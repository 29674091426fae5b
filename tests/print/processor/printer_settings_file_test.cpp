// The printer settings of a processor job: the output size by printer, media
// and cut, and "printersettings.plist" as the processor reads it back.

#include "print/processor/PrinterSettingsFile.h"

#include "foundation/CocoaUtilities.h"
#include "print/view/PrintInfo.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/settings/DNPPrinterSettings.h"
#include "printers/settings/MitsubishiPrinterSettings.h"

#include "system/PlistValue.h"

#include "support/FailingSync.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// The fixed fields get different values from 4 to 8, so that two fields swapped on the way to the
// file would be noticed.
tMediaTypePref Media(short media, short cut)
{
    tMediaTypePref record;
    record.turnOn = 1;
    record.mediaType = media;
    record.cutInHalf = cut;
    record.orientation = 4;
    record.surfaceIndex = 5;
    record.ribbonType = 6;
    record.resizeMethod = 7;
    record.printMode = 8;
    return record;
}

tNewCanvasSizesVersion14 Canvas()
{
    // The dpi comes back as the file's top-level "resolution", and isMirror as the key of the same
    // name.
    tNewCanvasSizesVersion14 canvas;
    canvas.templateInfo.dpi = 300;
    canvas.isMirror = 1;
    canvas.isColorPrint = 0;
    return canvas;
}

// Every key of the dictionary holds the expected integer, 0 unless listed;
// and it holds exactly `keyCount` keys.
void ExpectIntegers(const PlistValue& d, std::size_t keyCount, const std::map<std::string, long long>& nonZero,
                    const char* what)
{
    // A failed ASSERT leaves only this helper, so the caller's later checks still run.
    ASSERT_TRUE(d.isDictionary()) << what;
    EXPECT_EQ(d.count(), keyCount) << what;
    for (const QString& key : d.keys()) {
        const auto it = nonZero.find(key.toStdString());
        // A value that is no integer reads as -1. Callers use this to list nested dictionaries: {
        // "mediaSettings", -1 } says that the key is there but holds something other than a
        // number.
        EXPECT_EQ(d.value(key).toInteger(-1), it == nonZero.end() ? 0 : it->second) << what << ": " << key.toStdString();
    }
    // The loop above visits only keys that are present, so a listed key that is missing has to be
    // looked for separately.
    for (const auto& [key, value] : nonZero)
        EXPECT_TRUE(d.contains(QString::fromStdString(key))) << what << ": " << key;
}

float Real(const PlistValue& d, const char* key)
{
    // The fallback -99 lies outside the values used here, so a missing key cannot pass for a real
    // 0. The result is narrowed to float because the settings it is compared with are floats.
    return float(d.value(QString::fromLatin1(key)).toReal(-99));
}

const PlistValue& Sub(const PlistValue& d, const char* key)
{
    // The result is a reference, not a copy, so the dictionary has to outlive its use. With a
    // temporary, as in Sub(ReadBack(), "height").toInteger(), everything must happen within the
    // one expression.
    return d.value(QString::fromLatin1(key));
}

// Fixture for the settings file of one job. fillInPrintJobVariables takes no path, so SetUp makes
// a fresh folder the current job folder and ReadBack parses what landed there. The printer records
// the tests change are global; they are saved by value and restored.
class PrinterSettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        jobFolder = vorltest::TestRoot() + "/job_num_1_folder.vorljob";
        fs::create_directories(jobFolder);
        SetCurrentJobFolder(QString::fromStdString(jobFolder));
        fSavedDS40 = *getMyDNPDS40PrinterPrefs();
        fSavedCP80 = *getMyMitsubishiPrinterPrefs(10);
        fSavedCP90 = *getMyMitsubishiPrinterPrefs(11);
    }
    void TearDown() override
    {
        *getMyDNPDS40PrinterPrefs() = fSavedDS40;
        *getMyMitsubishiPrinterPrefs(10) = fSavedCP80;
        *getMyMitsubishiPrinterPrefs(11) = fSavedCP90;
        // The current folder is global too; clearing it keeps later tests from writing into this
        // one.
        SetCurrentJobFolder(QString());
    }

    PlistValue ReadBack() const
    {
        QString error;
        // Reading from disk checks the stored form and not just the values in memory. A parse
        // error is reported, but the value is still returned.
        const PlistValue settings = PlistValue::ReadFile(jobFolder + "/printersettings.plist", &error);
        EXPECT_TRUE(settings.isDictionary()) << error.toStdString();
        return settings;
    }

    std::string jobFolder;

private:
    tDNPPrinterSettings fSavedDS40;
    tMitsubishiSettings fSavedCP80;
    tMitsubishiSettings fSavedCP90;
};

} // namespace

TEST(OutputRect, SizeByPrinterMediaAndCut)
{
    struct Case {
        short printer, media, cut, width, height;
    };
    // A combination without a size gives 0 x 0 rather than a neighbour's size. Printer 57 with
    // media 4 is 1852 x 4232 for cut 5, but 0 x 0 for cuts 0 and 7. Other media accept a wider
    // range of cuts: 57 with media 1 still has a size at cut 9.
    const Case cases[] = {
        { 45, 3, 2, 1920, 1088 }, { 45, 3, 1, 1920, 2138 }, { 54, 3, 9, 1920, 2138 }, { 54, 1, 4, 1920, 1088 },
        { 45, 5, 4, 1920, 1240 }, { 45, 5, 0, 1920, 2740 }, { 45, 6, 1, 0, 0 },
        { 57, 4, 5, 1852, 4232 }, { 57, 4, 0, 0, 0 },       { 57, 4, 7, 0, 0 },       { 57, 5, 3, 1852, 2568 },
        { 57, 1, 9, 1550, 1076 }, { 57, 3, 1, 1550, 1527 }, { 57, 3, 2, 1550, 2128 },
        { 46, 2, 13, 2560, 2436 }, { 55, 2, 12, 2560, 3544 }, { 46, 1, 7, 0, 0 },      { 55, 1, 1, 2560, 3036 },
        { 48, 2, 2, 1920, 1240 }, { 48, 4, 2, 1920, 2498 }, { 48, 4, 1, 1920, 2436 }, { 48, 5, 1, 0, 0 },
        { 56, 1, 1, 1568, 1524 }, { 56, 1, 3, 1568, 2128 }, { 56, 2, 3, 1864, 1228 }, { 56, 2, 5, 0, 0 },
        { 58, 1, 2, 0, 0 },       { 58, 2, 1, 0, 0 },       { 9, 1, 1, 0, 0 },
    };
    for (const Case& c : cases) {
        tPrintInfoStruct info;
        info.printer = c.printer;
        const Rect r = GetOutputRect(info, Media(c.media, c.cut));
        const std::string row = std::to_string(c.printer) + "/" + std::to_string(c.media) + "/" + std::to_string(c.cut);
        // With top and left at 0, right is the width and bottom the height.
        EXPECT_EQ(r.top, 0) << row;
        EXPECT_EQ(r.left, 0) << row;
        EXPECT_EQ(r.right, c.width) << row;
        EXPECT_EQ(r.bottom, c.height) << row;
    }
}

TEST_F(PrinterSettingsFile, ADNPPrinterWithItsModelsSettings)
{
    // A reference to the live record, which fillInPrintJobVariables reads by itself; the settings
    // are not passed as an argument.
    tDNPPrinterSettings& ds40 = *getMyDNPDS40PrinterPrefs();
    ds40.sharpness = 3;
    ds40.resolution = 2;
    ds40.lamination = 2;
    ds40.cocoaColor.saturation = 1.1f;
    ds40.cocoaColor.brightness = 0.1f;
    ds40.cocoaColor.contrast = 1.2f;
    ds40.cocoaColor.red = 0.9f;
    ds40.cocoaColor.green = 1.05f;
    ds40.cocoaColor.blue = 0.95f;
    ds40.cocoaColor.sharpness = 0.5f;
    ds40.cocoaColor.gamma = 1.3f;
    ds40.cocoaColor.exposure = -0.25f;
    ds40.cocoaColor.hue = 0.125f;

    ASSERT_TRUE(fillInPrintJobVariables(45, Canvas(), Media(3, 2)));
    const PlistValue settings = ReadBack();
    // Of the 18 keys twelve are listed: six numbers and six nested dictionaries, marked by -1. The
    // other six must be 0. "resolution" is the canvas's 300 dpi, not the printer's own resolution
    // 2.
    ExpectIntegers(settings, 18,
                   { { "printer", 45 }, { "width", 1920 }, { "height", 1088 }, { "resolution", 300 }, { "isMirror", 1 },
                     { "dataType", 2 }, { "sonyPrintSettings", -1 }, { "kodakPrintSettings", -1 },
                     { "mitsubishiSettings", -1 }, { "mediaSettings", -1 }, { "shinkoSettings", -1 },
                     { "colorAdjustSettings", -1 } },
                   "top level");
    // The DNP values travel in the Mitsubishi section, with resolution 2 under "printingMode". The
    // remaining 18 of the 21 keys must be 0.
    ExpectIntegers(Sub(settings, "mitsubishiSettings"), 21, { { "sharpness", 3 }, { "printingMode", 2 }, { "lamination", 2 } },
                   "mitsubishiSettings");
    // Sections of other makers are written in full with zeros, not left out, so the key counts
    // matter here as well.
    ExpectIntegers(Sub(settings, "sonyPrintSettings"), 12, {}, "sonyPrintSettings");
    ExpectIntegers(Sub(settings, "kodakPrintSettings"), 12, {}, "kodakPrintSettings");
    ExpectIntegers(Sub(settings, "shinkoSettings"), 11, {}, "shinkoSettings");
    ExpectIntegers(Sub(settings, "mediaSettings"), 8,
                   { { "turnOn", 1 }, { "mediaType", 3 }, { "cutInHalf", 2 }, { "orientation", 4 }, { "surfaceIndex", 5 },
                     { "ribbonType", 6 }, { "resizeMethod", 7 }, { "printMode", 8 } },
                   "mediaSettings");

    const PlistValue& color = Sub(settings, "colorAdjustSettings");
    // Ten keys and ten checks below, each with its own value, so an extra, missing or swapped
    // colour is caught.
    EXPECT_EQ(color.count(), 10u);
    EXPECT_FLOAT_EQ(Real(color, "colorAdjustSaturation"), 1.1f);
    EXPECT_FLOAT_EQ(Real(color, "colorAdjustBrightness"), 0.1f);
    EXPECT_FLOAT_EQ(Real(color, "colorAdjustContrast"), 1.2f);
    EXPECT_FLOAT_EQ(Real(color, "colorAdjustRed"), 0.9f);
    EXPECT_FLOAT_EQ(Real(color, "colorAdjustGreen"), 1.05f);
    EXPECT_FLOAT_EQ(Real(color, "colorAdjustBlue"), 0.95f);
    EXPECT_FLOAT_EQ(Real(color, "colorAdjustSharpness"), 0.5f);
    EXPECT_FLOAT_EQ(Real(color, "colorAdjustGamma"), 1.3f);
    EXPECT_FLOAT_EQ(Real(color, "colorAdjustExposure"), -0.25f);
    EXPECT_FLOAT_EQ(Real(color, "colorAdjustHue"), 0.125f);
}

TEST_F(PrinterSettingsFile, TheMitsubishiDSeriesWithTheirModelsWholeRecord)
{
    // Printer 57 uses model 11's record. Model 10 gets 8 copies below against 2 here, so taking
    // the wrong record would show in "numOfCopies".
    tMitsubishiSettings& cp90 = *getMyMitsubishiPrinterPrefs(11);
    cp90.copies = 2;
    cp90.density = 3;
    cp90.sharpness = 4;
    cp90.coefficient = 9;
    cp90.offset = 10;
    cp90.printMode = 5;
    cp90.lamination = 1;
    cp90.gamma = 6;
    cp90.mirror = 1;
    // Only the curVal of an adjustment reaches the file. This 7 becomes "colorAdjustRed" in
    // "mitsubishiSettings", while cocoaColor.red, 1.25, goes under the same key name in
    // "colorAdjustSettings".
    cp90.colorAdjust.red.curVal = 7;
    cp90.colorAdjust.lamination.curVal = 2;
    cp90.colorAdjust.printQty.curVal = 2;
    cp90.cocoaColor.red = 1.25f;
    cp90.cocoaColor.hue = 0.5f;
    getMyMitsubishiPrinterPrefs(10)->copies = 8;

    ASSERT_TRUE(fillInPrintJobVariables(57, Canvas(), Media(4, 5)));
    PlistValue settings = ReadBack();
    EXPECT_EQ(Sub(settings, "width").toInteger(), 1852);
    EXPECT_EQ(Sub(settings, "height").toInteger(), 4232);
    ExpectIntegers(Sub(settings, "mitsubishiSettings"), 21,
                   { { "numOfCopies", 2 }, { "density", 3 }, { "sharpness", 4 }, { "coefficient", 9 }, { "offset", 10 },
                     { "printingMode", 5 }, { "lamination", 1 }, { "gamma", 6 }, { "mirror", 1 }, { "colorAdjustRed", 7 },
                     { "colorAdjustLamination", 2 }, { "printQty", 2 } },
                   "CP-90D");
    EXPECT_FLOAT_EQ(Real(Sub(settings, "colorAdjustSettings"), "colorAdjustRed"), 1.25f);
    EXPECT_FLOAT_EQ(Real(Sub(settings, "colorAdjustSettings"), "colorAdjustHue"), 0.5f);
    // Saturation was not set in this test. Reading 0 instead of the helper's -99 shows that the
    // key is written all the same.
    EXPECT_FLOAT_EQ(Real(Sub(settings, "colorAdjustSettings"), "colorAdjustSaturation"), 0.0f);

    // The CP-80D takes model 10's record; an unknown media size is 0 x 0.
    ASSERT_TRUE(fillInPrintJobVariables(56, Canvas(), Media(3, 1)));
    settings = ReadBack();
    EXPECT_EQ(Sub(Sub(settings, "mitsubishiSettings"), "numOfCopies").toInteger(), 8);
    // The fallback -1 tells a stored 0 from a missing key: the job is still written when its size
    // is unknown.
    EXPECT_EQ(Sub(settings, "width").toInteger(-1), 0);
    EXPECT_EQ(Sub(settings, "height").toInteger(-1), 0);
}

TEST_F(PrinterSettingsFile, AFailedWriteAnswersFalseAndLeavesNoFile)
{
    {
        // The failure lasts as long as this object, so the braces matter: writing works again once
        // the block ends.
        vorltest::FailingDataSync failing;
        EXPECT_FALSE(fillInPrintJobVariables(45, Canvas(), Media(2, 0)));
    }
    EXPECT_TRUE(fs::is_empty(jobFolder)) << "no settings file and no temporary file";

    // The old file stays whole when it cannot be replaced.
    ASSERT_TRUE(fillInPrintJobVariables(45, Canvas(), Media(2, 0)));
    {
        vorltest::FailingDataSync failing;
        EXPECT_FALSE(fillInPrintJobVariables(45, Canvas(), Media(1, 0)));
    }
    // 1240 is the height written for Media(2, 0), so the failed second write did not touch the
    // first file. The single folder entry counted next shows that no temporary file stayed behind.
    EXPECT_EQ(Sub(ReadBack(), "height").toInteger(), 1240);
    EXPECT_EQ(std::distance(fs::directory_iterator(jobFolder), fs::directory_iterator()), 1);

    // A job folder that is not there, or none at all.
    SetCurrentJobFolder(QString::fromStdString(jobFolder + "/gone"));
    // The missing folder must not be created on the way; the call just answers false.
    EXPECT_FALSE(fillInPrintJobVariables(45, Canvas(), Media(2, 0)));
    EXPECT_FALSE(fs::exists(jobFolder + "/gone"));
    SetCurrentJobFolder(QString());
    EXPECT_FALSE(fillInPrintJobVariables(45, Canvas(), Media(2, 0)));
}

TEST_F(PrinterSettingsFile, TheWriterAppendsTheExtensionToThePathItIsGiven)
{
    tPrintInfoStruct info;
    // The writer does not work out a size. Printer 58 yields 0 x 0 in the size table above, yet
    // the width 12 given in the output record is stored as it is.
    info.printer = 58;
    tPrintJobOutputInfo output;
    output.width = 12;
    // The path is passed without an extension and read back as "elsewhere.plist". A caller that
    // adds ".plist" itself would get it twice.
    ASSERT_TRUE(writeDictionaryFile(info, output, QString::fromStdString(jobFolder + "/elsewhere")));
    const PlistValue settings = PlistValue::ReadFile(jobFolder + "/elsewhere.plist");
    EXPECT_EQ(Sub(settings, "printer").toInteger(), 58);
    EXPECT_EQ(Sub(settings, "width").toInteger(), 12);
}
