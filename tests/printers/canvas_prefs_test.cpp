// The printers' canvases and current printer in the preferences store: the
// canvas streams across a restart, the current printer and canvas, the
// use-printer flags, the dump, a factory reset and the legacy resource file.

#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/CanvasTables.h"
#include "printers/canvases/PrinterTypes.h"
#include "prefs/SonyLamination.h"

#include "prefs/FactoryDefaults.h"
#include "prefs/LegacyPreferences.h"
#include "prefs/PreferenceFamilies.h"
#include "prefs/PreferenceGroups.h"
#include "prefs/PreferenceKeys.h"

#include "CanvasTestSupport.h"
#include "support/LegacyResourceFile.h"
#include "support/TestEnvironment.h"

#include "files/Resources.h"
#include "framework/Window.h"
#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

using canvastest::Text;

void SetName(tNewCanvasSizesVersion14& canvas, const std::string& name)
{
    canvastest::SetText(canvas.name, name);
}

void Prepare(short type, const std::string& prefix, std::initializer_list<short> used = {})
{
    canvastest::PrepareTable(type, prefix, used);
}

// A big-endian canvas record as the legacy file keeps it.
Bytes LegacyCanvas(const std::string& name, short dpi)
{
    // The record is filled in the machine's own byte order and swapped last. Fields set after
    // swapCanvasPrefs() would be left in the wrong order in the file.
    tNewCanvasSizesVersion14 canvas;
    initializeCanvasStruct(&canvas);
    canvas.useCanvas = 1;
    SetName(canvas, name);
    canvas.templateInfo.dpi = dpi;
    swapCanvasPrefs(&canvas);
    Bytes bytes(kCanvasRecordSize);
    std::memcpy(bytes.data(), &canvas, bytes.size());
    return bytes;
}

// The preview window, open while it lives.
class PreviewWindowOpen {
public:
    // Readers of the preferences leave the current printer and canvas alone while such a window is
    // open. The tests put one in an inner block around a read and repeat the read after it.
    PreviewWindowOpen()
        : fWindow(new TWindow(WindowKind::document))
    {
        // The identifier marks this plain document window as the preview.
        fWindow->SetIdentifier(MakeOSType("prev"));
    }
    ~PreviewWindowOpen() { fWindow->Close(); }

private:
    TWindow* fWindow;
};

// Gives each test the same starting globals: no printer, canvas 1, no use flags and no changed
// tables. The canvas tables are not reset here, so each test prepares the ones it reads.
class CanvasPreferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAllPreferenceGroups();
        gPrinterType = kNoPrinterType;
        gCanvasNumber = 1;
        gCanvasSize = 1;
        gSonyLaminationType = 1;
        std::memset(gUsePrinter, 0, sizeof gUsePrinter);
        clearAllCanvasChanged();
    }
};

} // namespace

TEST_F(CanvasPreferences, TablesSurviveARestart)
{
    // The prefix carries the type number, so a table read back into the wrong place shows in its
    // names: canvas 40 of type 58 is "T58-40".
    for (short type = 1; type <= kLastPrinterTypeNumber; ++type)
        if (HasCanvasTable(type))
            Prepare(type, "T" + std::to_string(type) + "-");
    tNewCanvasSizesVersion14& edited = getThePrinterCanvas(7)[12];
    edited.useCanvas = 1;
    edited.canvasType = 99;
    edited.templateInfo.pageOrientation = 99;
    edited.templateInfo.paperWidth = 6.0f;
    edited.templateInfo.spoolerFolder = 2;
    // The name is a Pascal string, whose first byte 4 is the length of "Tmpl".
    edited.templateInfo.templateFile = FSSpec { -100, 77, { 4, 'T', 'm', 'p', 'l' } };
    const tNewCanvasSizesVersion14 saved = edited;

    myWriteOutputCanvases(true);
    // Stands for the restart. The tables are then overwritten with "X" names, so the checks below
    // see only what was read from the store.
    UserDefaults::resetStandardUserDefaults();
    for (short type = 1; type <= kLastPrinterTypeNumber; ++type)
        if (HasCanvasTable(type))
            Prepare(type, "X");

    // The key holds the type number with two digits, "07" for 7. Type 14 has no entry, while the
    // last type, 58, has one.
    const PlistValue stored = ReadFromMyUserDefaults(QStringLiteral("OutputCanvases 07"));
    ASSERT_TRUE(stored.isArray());
    EXPECT_EQ(stored.count(), 40u);
    EXPECT_TRUE(ReadFromMyUserDefaults(QStringLiteral("OutputCanvases 14")).isNull());
    EXPECT_FALSE(ReadFromMyUserDefaults(QStringLiteral("OutputCanvases 58")).isNull());

    myReadOutputCanvases();
    EXPECT_EQ(std::memcmp(&getThePrinterCanvas(7)[12], &saved, kCanvasRecordSize), 0);
    EXPECT_EQ(Text(getThePrinterCanvas(58)[39].name), "T58-40");
}

TEST_F(CanvasPreferences, CurrentPrinterStoresTheChoosersItemAndReadsItAsTableIndex)
{
    // With canvases 1, 2 and 4 in use, the chooser's third item is canvas 4. That makes item 3 and
    // table index 4 differ, so the test can tell them apart.
    Prepare(kSonyUPDR100PrinterType, "C", { 1, 2, 4 });
    gPrinterType = kSonyUPDR100PrinterType;
    gCanvasSize = 3;
    myWritePreferenceGroup(QString::fromLatin1(kGeneralDefaultsPrefKey), false);
    // Two little-endian 16-bit numbers: 15 00 is 0x15, the printer type 21, and 03 00 is the
    // chooser's item 3. The table index 4 is not stored but worked out on reading.
    EXPECT_EQ(ReadFromMyUserDefaults(QString::fromLatin1(kGeneralDefaultsPrefKey)).toData().toHex(), "15000300");

    gPrinterType = 1;
    gCanvasSize = 1;
    gCanvasNumber = 1;
    {
        PreviewWindowOpen preview;
        myReadPreferenceGroup(QString::fromLatin1(kGeneralDefaultsPrefKey));
        EXPECT_EQ(gPrinterType, 1) << "not read while the preview window is open";
        EXPECT_EQ(gCanvasNumber, 1);
    }
    myReadPreferenceGroup(QString::fromLatin1(kGeneralDefaultsPrefKey));
    EXPECT_EQ(gPrinterType, kSonyUPDR100PrinterType);
    EXPECT_EQ(gCanvasSize, 3);
    EXPECT_EQ(gCanvasNumber, 4) << "the item's table index";

    gUsePrinter[3] = 1;
    // Index 99 is the last of the 100 flags stored. Its value 7 comes back as it is, not reduced
    // to 1.
    gUsePrinter[99] = 7;
    myWritePreferenceGroup(QString::fromLatin1(kUsePrinterDefaultsPrefKey), false);
    std::memset(gUsePrinter, 0, sizeof gUsePrinter);
    myReadPreferenceGroup(QString::fromLatin1(kUsePrinterDefaultsPrefKey));
    EXPECT_EQ(gUsePrinter[3], 1);
    EXPECT_EQ(gUsePrinter[99], 7);
    EXPECT_EQ(ReadFromMyUserDefaults(QString::fromLatin1(kUsePrinterDefaultsPrefKey)).toData().size(), 100);
}

TEST_F(CanvasPreferences, DumpHasEveryTableButTheUnusedNumber)
{
    Prepare(kSony8800PrinterType, "D");
    SetName(getThePrinterCanvas(1)[0], "Linked");
    // The file does not exist, and the dump gives an empty string for it, not the name in the
    // record.
    getThePrinterCanvas(1)[0].templateInfo.templateFile = FSSpec { -100, 2, { 7, 'M', 'i', 's', 's', 'i', 'n', 'g' } };
    const PlistValue dump = CopyPreferenceDumpDictionary().value(QStringLiteral("outputCanvases"));
    ASSERT_TRUE(dump.isDictionary());
    // The type numbers run from 1 to 58 and one of them has no table, which leaves 57.
    EXPECT_EQ(dump.count(), 57u);
    CStr255_AC name;
    GetStringFromPrinterType(kUnusedPrinterType, name);
    EXPECT_TRUE(dump.value(QString::fromStdString(name.ToUtf8())).isNull());
    GetStringFromPrinterType(kSony8800PrinterType, name);
    const PlistValue& first = dump.value(QString::fromStdString(name.ToUtf8())).at(0);
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("Linked"));
    EXPECT_EQ(first.value(QStringLiteral("templateInfo")).value(QStringLiteral("templateFile")).toString(), QString());
}

TEST_F(CanvasPreferences, FactoryResetInventsNoCanvasesForPrintersWithoutAList)
{
    // Marks canvases 1 and 2 of each table as in use, so that the zeros found after the reset show
    // that it cleared them.
    for (short type : { 39, 42, 44, 45, 46, 47, 48, 53, 54, 55, 56, 57, 58 })
        Prepare(type, "Stale", { 1, 2 });
    setAllMyDefaults();
    for (short type : { 39, 42, 44, 45, 46, 47, 48, 53, 54, 55, 56, 57, 58 }) {
        const tNewCanvasSizesVersion14* table = getThePrinterCanvas(type);
        for (short n = 0; n < kCanvasesPerTable; ++n)
            ASSERT_EQ(table[n].useCanvas, 0) << type << "/" << n;
        CStr255_AC printer;
        GetStringFromPrinterType(type, printer);
        // A printer without a factory list gets placeholder names made of its own name and " print
        // 1", but no canvas in use.
        EXPECT_EQ(Text(table[0].name), std::string(printer.Bytes()) + " print 1");
    }
    // The printers with lists have theirs, the system printer its first canvas.
    EXPECT_EQ(Text(getThePrinterCanvas(1)[0].name), "1-8x10 [Portrait]");
    EXPECT_EQ(getThePrinterCanvas(1)[0].templateInfo.dpi, 150);
    EXPECT_EQ(getThePrinterCanvas(kChooserPrinterType)[0].useCanvas, 1);
    EXPECT_EQ(gPrinterType, 1);
    EXPECT_EQ(gUsePrinter[58], 1);
    EXPECT_EQ(gUsePrinter[59], 0);
    EXPECT_TRUE(isCanvasChanged(45));
}

TEST_F(CanvasPreferences, LegacyFileCanvasesLandInTheirTablesAndOnlyChangedOnesAreWritten)
{
    std::vector<std::pair<short, Bytes>> records;
    for (short n = 0; n < 40; ++n) {
        // Two runs of forty ids, from 1000 and from 1300, belong to different tables. The
        // differing names and resolutions show that neither run lands in the other's table.
        records.push_back({ short(1000 + n), LegacyCanvas("Sony " + std::to_string(n + 1), 150) });
        records.push_back({ short(1300 + n), LegacyCanvas("M55 " + std::to_string(n + 1), 144) });
    }
    const std::string path = vorltest::TestRoot() + "/legacy/VORL-X v13 Prefs";
    vorltest::MakeLegacyFile(path, records);
    Prepare(kSony8800PrinterType, "Before");
    vorltest::ReadLegacyPreferenceFile(path);
    const tNewCanvasSizesVersion14* sony = getThePrinterCanvas(kSony8800PrinterType);
    const tNewCanvasSizesVersion14* m55 = getLegacyCanvasTable(kSonyM55CanvasBase);
    EXPECT_EQ(Text(sony[0].name), "Sony 1");
    EXPECT_EQ(Text(sony[39].name), "Sony 40");
    EXPECT_EQ(sony[39].templateInfo.dpi, 150);
    EXPECT_EQ(Text(m55[0].name), "M55 1");
    EXPECT_EQ(Text(m55[39].name), "M55 40");
    EXPECT_EQ(m55[39].templateInfo.dpi, 144);

    // Preparing and reading may leave flags behind, so they are cleared and just one table is
    // flagged. The write must then hold that table and skip the 8800's.
    clearAllCanvasChanged();
    Prepare(kSonyUPDR150PrinterType, "Flagged ");
    setCanvasChanged(kSonyUPDR150PrinterType, true);
    const std::string written = vorltest::TestRoot() + "/legacy/written";
    vorltest::MakeLegacyFile(written, {});
    vorltest::WriteLegacyPreferenceFile(written);
    EXPECT_FALSE(isCanvasChanged(kSonyUPDR150PrinterType)) << "the flags are cleared";
    EXPECT_TRUE(vorltest::ReadLegacyRecord(written, 1000).empty()) << "an unchanged table";
    for (short n = 0; n < 40; ++n) {
        const Bytes record = vorltest::ReadLegacyRecord(written, short(3900 + n));
        ASSERT_EQ(record.size(), kCanvasRecordSize) << n;
        // Byte 2 of a record is the length of the name: 9 for "Flagged 1" and 10 from "Flagged 10"
        // on.
        EXPECT_EQ(record[2], ("Flagged " + std::to_string(n + 1)).size());
        // The template data starts at byte 38 and its resolution 60 bytes further, high byte
        // first: 1 * 256 + 44 is 300.
        EXPECT_EQ(record[38 + 60] * 256 + record[38 + 61], 300) << "big-endian";
    }
    EXPECT_TRUE(vorltest::ReadLegacyRecord(written, 3940).empty());
    // Each resource is named after its canvas.
    const SInt16 saved = CurResFile();
    const SInt16 file = OpenResFileAtPath(written, fsRdPerm);
    ASSERT_NE(file, kResFileNotOpened);
    UseResFile(file);
    // The length byte is a literal of its own, because in one literal the F of "Flagged" would be
    // read as part of the hex escape. The name and the id 3902, the third canvas, must lead to the
    // same resource.
    EXPECT_EQ(GetNamedResource(MakeOSType("Pref"), reinterpret_cast<const unsigned char*>("\x09" "Flagged 3")),
              Get1Resource(MakeOSType("Pref"), 3902));
    CloseResFile(file);
    UseResFile(saved);
}

TEST_F(CanvasPreferences, LegacyGeneralSettingsRecord)
{
    gPrinterType = kSonyUPDR150PrinterType;
    gCanvasNumber = 4;
    gUsePrinter[3] = 1;
    gSonyLaminationType = 2;
    const std::string path = vorltest::TestRoot() + "/legacy/general";
    vorltest::MakeLegacyFile(path, {});
    vorltest::WriteLegacyPreferenceFile(path);
    const Bytes record = vorltest::ReadLegacyRecord(path, 5020);
    ASSERT_EQ(record.size(), 738u);
    const Bytes head(record.begin(), record.begin() + 14);
    // After four zero bytes come big-endian numbers: printer type 9, canvas 4 and lamination 2.
    // The flags follow from byte 10 for type 1, which puts type 3 at byte 12.
    EXPECT_EQ(head, (Bytes { 0, 0, 0, 0, 0, 9, 0, 4, 0, 2, 0, 0, 1, 0 })) << "type-3 flag at byte 12";
    for (std::size_t i = 14; i < record.size(); ++i)
        ASSERT_EQ(record[i], 0) << i;

    // Wipes what was just written, so the values checked below must come from the file.
    gPrinterType = 1;
    gCanvasNumber = 1;
    gSonyLaminationType = 1;
    std::memset(gUsePrinter, 0, sizeof gUsePrinter);
    {
        // An open preview holds back just the printer and the canvas. The use flags and the
        // lamination type are read all the same.
        PreviewWindowOpen preview;
        vorltest::ReadLegacyPreferenceFile(path);
        EXPECT_EQ(gPrinterType, 1);
        EXPECT_EQ(gCanvasNumber, 1);
        EXPECT_EQ(gUsePrinter[3], 1);
        EXPECT_EQ(gUsePrinter[2], 0);
        EXPECT_EQ(gSonyLaminationType, 2);
    }
    // The same file read again without a preview now brings the printer and canvas as well.
    vorltest::ReadLegacyPreferenceFile(path);
    EXPECT_EQ(gPrinterType, kSonyUPDR150PrinterType);
    EXPECT_EQ(gCanvasNumber, 4);

    // A file without the record leaves the printer, canvas and flags alone.
    const std::string bare = vorltest::TestRoot() + "/legacy/bare";
    vorltest::MakeLegacyFile(bare, {});
    vorltest::ReadLegacyPreferenceFile(bare);
    EXPECT_EQ(gPrinterType, kSonyUPDR150PrinterType);
    EXPECT_EQ(gUsePrinter[3], 1);
}
