// The printers' factory canvas lists written into their tables.

#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/FactoryCanvases.h"
#include "printers/canvases/PrinterTypes.h"

#include "CanvasTestSupport.h"
#include "foundation/AppFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using canvastest::Text;

// Every canvas of the table named "Old <n>", used, mirrored, grey, at 99 dpi.
tNewCanvasSizesVersion14* Prefill(short type)
{
    tNewCanvasSizesVersion14* table = getThePrinterCanvas(type);
    // Gives the table a known state in which each value differs from what the tests expect a
    // factory function to write, so an entry the function skipped can be told from one it set.
    for (short n = 0; n < kCanvasesPerTable; ++n) {
        tNewCanvasSizesVersion14& canvas = table[n];
        // Must come before the assignments below, which put the distinctive values on top of the
        // initialized record.
        initializeCanvasStruct(&canvas);
        canvastest::SetText(canvas.name, "Old " + std::to_string(n + 1));
        canvas.useCanvas = 1;
        canvas.isMirror = 1;
        canvas.isColorPrint = 0;
        // 99 is none of the resolutions expected in these tests (144, 150, 282, 300 and 314), so a
        // dpi that was not written shows up at once.
        canvas.templateInfo.dpi = 99;
    }
    return table;
}

// Points the global templates folder at a made-up volume -100 and directory 4321 for the length of
// a test. A template link that carries these two numbers must have taken them from
// gTemplateFSSpec. The old value goes back in TearDown, which also runs after a failed assertion.
class FactoryCanvases : public ::testing::Test {
protected:
    void SetUp() override
    {
        fSavedTemplates = gTemplateFSSpec;
        gTemplateFSSpec = FSSpec { -100, 4321, { 0 } };
    }
    void TearDown() override { gTemplateFSSpec = fSavedTemplates; }

    FSSpec fSavedTemplates {};
};

} // namespace

// Checks a function that writes its list over a table already in use. The list fills entries 0 to
// 20. From entry 21 on, the old names and use flags stay, while resolution, mirror and colour
// change in the whole table.
TEST_F(FactoryCanvases, Sony8800ListOverPreviousCanvases)
{
    tNewCanvasSizesVersion14* table = Prefill(kSony8800PrinterType);
    doSony8800FactorySettings();

    // Here the separator is a used canvas named "-" whose link is empty, with directory 0 and not
    // the 4321 of the templates folder.
    const tNewCanvasSizesVersion14& separator = table[8];
    EXPECT_EQ(separator.useCanvas, 1);
    EXPECT_EQ(Text(separator.name), "-");
    EXPECT_EQ(separator.templateInfo.templateFile.name[0], 0) << "no link";
    EXPECT_EQ(SInt32(separator.templateInfo.templateFile.parID), 0);

    const templateInfo& contact = table[17].templateInfo;
    EXPECT_EQ(Text(table[17].name), "Contact Sheet [Portrait]");
    EXPECT_EQ(table[17].canvasType, 19);
    EXPECT_EQ(contact.templateMode1, 3);
    EXPECT_EQ(contact.repeatFiles, 1);
    EXPECT_EQ(contact.doMultiplePages, 1);
    EXPECT_EQ(Text(contact.templateFile.name), "8 x10 [20up] template");

    for (short n = 0; n < kCanvasesPerTable; ++n) {
        EXPECT_EQ(table[n].templateInfo.dpi, 150) << n;
        EXPECT_EQ(table[n].isMirror, 0) << n;
        EXPECT_EQ(table[n].isColorPrint, 1) << n;
    }
    // Index 21 is the first entry past the list, and Prefill named it "Old 22" because names count
    // from 1.
    for (short n = 21; n < kCanvasesPerTable; ++n) {
        EXPECT_EQ(Text(table[n].name), "Old " + std::to_string(n + 1));
        EXPECT_EQ(table[n].useCanvas, 1);
    }
    // Links carry the templates folder; the template's own name stays empty.
    for (short n : { 0, 20 }) {
        EXPECT_EQ(table[n].templateInfo.templateFile.vRefNum, -100);
        EXPECT_EQ(SInt32(table[n].templateInfo.templateFile.parID), 4321);
        EXPECT_EQ(table[n].templateInfo.templateName[0], 0);
    }
    EXPECT_EQ(Text(table[20].templateInfo.templateFile.name), "1 - 8 x 10  Border Template");
}

// Contrasts with the Sony 8800 case: these functions also rewrite the entries past their list.
// From index 21 on, the canvases are switched off and get default names made of the printer's name
// and the entry number.
TEST_F(FactoryCanvases, FunctionsStartingFreshLeaveOnlyTheirListUsed)
{
    const struct {
        short type;
        void (*reset)();
        short dpi;
    } cases[] = {
        { kKodak8500PrinterType, doKodak8500FactorySettings, 314 },
        { kKodak9810PrinterType, doKodak9810FactorySettings, 300 },
        { kChooserPrinterType, doOSPrintCenterFactorySettings, 150 },
    };
    for (const auto& c : cases) {
        tNewCanvasSizesVersion14* table = Prefill(c.type);
        c.reset();
        CStr255_AC printer;
        // The expected name is built from the printer type's own text, so index 21 must read as
        // that text followed by " print 22".
        GetStringFromPrinterType(c.type, printer);
        EXPECT_EQ(Text(table[20].name), "1- 8x10 Prt [ Graphic]");
        for (short n = 21; n < kCanvasesPerTable; ++n) {
            EXPECT_EQ(table[n].useCanvas, 0) << c.type << "/" << n;
            EXPECT_EQ(Text(table[n].name), std::string(printer.Bytes()) + " print " + std::to_string(n + 1));
            EXPECT_EQ(table[n].templateInfo.dpi, c.dpi);
        }
    }
}

// Two lists overlap here. Entries 0 to 10 hold the UPD75's own canvases, entry 11 still shows one
// of the 8x10 list, and entry 21 keeps its Prefill name since neither list reaches it.
TEST_F(FactoryCanvases, UPD75ListOverTheFirstElevenOf8x10)
{
    tNewCanvasSizesVersion14* table = Prefill(kSonyUPD75PrinterType);
    doSonyUPD75FactorySettings();
    EXPECT_EQ(Text(table[5].name), "-");
    // Unlike the Sony 8800's separator, this one links to a template named "Blank" in the
    // templates folder.
    EXPECT_EQ(Text(table[5].templateInfo.templateFile.name), "Blank");
    EXPECT_EQ(SInt32(table[5].templateInfo.templateFile.parID), 4321);
    EXPECT_EQ(Text(table[10].name), "4-5x4");
    EXPECT_EQ(Text(table[10].templateInfo.templateFile.name), "[S_D75] 4-5x4");
    EXPECT_EQ(table[10].canvasType, 1);
    EXPECT_EQ(Text(table[11].name), "2-5x7 [2 different][Landscape]");
    EXPECT_EQ(table[11].canvasType, 3);
    EXPECT_EQ(Text(table[21].name), "Old 22");
}

TEST_F(FactoryCanvases, LegacyListsSetNoLinksAndMarkTheirUnusedEntries)
{
    tNewCanvasSizesVersion14* table = Prefill(kSony1500PrinterType);
    // Empties the file names before the reset, so a name found afterwards could only come from the
    // function under test.
    for (short n = 0; n < kCanvasesPerTable; ++n)
        table[n].templateInfo.templateFile.name[0] = 0;
    doSony1500FactorySettings();
    EXPECT_EQ(Text(table[1].name), "2-up");
    // An unused entry still gets its name and canvas type; the use flag alone marks it, turning
    // Prefill's 1 into 0.
    EXPECT_EQ(table[1].useCanvas, 0);
    EXPECT_EQ(table[1].canvasType, 2);
    EXPECT_EQ(table[1].templateInfo.templateFile.name[0], 0);
    EXPECT_EQ(SInt32(table[1].templateInfo.templateFile.parID), 0);
    EXPECT_EQ(Text(table[4].name), "Mug");
    EXPECT_EQ(table[0].templateInfo.dpi, 144);

    // This table is reached by its base number instead of a printer type and is not prefilled, so
    // the checks below look at written values and make no claim about kept ones.
    tNewCanvasSizesVersion14* m55 = getLegacyCanvasTable(kSonyM55CanvasBase);
    doSonyM55FactorySettings();
    EXPECT_EQ(Text(m55[5].name), "4-Up [2-Different] [Landscape]");
    EXPECT_EQ(Text(m55[7].name), "2-up [Portrait]");
    EXPECT_EQ(m55[7].useCanvas, 0);
    EXPECT_EQ(m55[11].canvasType, 5);
    EXPECT_EQ(m55[0].templateInfo.dpi, 144);
}

TEST_F(FactoryCanvases, ListsWithTheirOwnEntries)
{
    Prefill(kSonyD50PrinterType);
    doSonyD50FactorySettings();
    // Prefill's result is not kept above; the table is fetched again by type, read-only, after the
    // reset.
    const tNewCanvasSizesVersion14* d50 = getThePrinterCanvas(kSonyD50PrinterType);
    EXPECT_EQ(Text(d50[2].name), "2-3.5x5 diff [Landscape]");
    EXPECT_EQ(d50[2].templateInfo.templateMode1, 3);
    EXPECT_EQ(d50[2].templateInfo.minNumOfMarkedRequired, 1);
    EXPECT_EQ(d50[0].templateInfo.dpi, 282);

    Prefill(kSonyUPDR150PrinterType);
    doSonyR150FactorySettings();
    const tNewCanvasSizesVersion14* dr150 = getThePrinterCanvas(kSonyUPDR150PrinterType);
    EXPECT_EQ(Text(dr150[2].name), "2 - 3.5 x 5 [LS] DR100 Marked");
    // The canvas name ends in "Marked" but the template's file name does not, so the two texts
    // have to be set separately.
    EXPECT_EQ(Text(dr150[2].templateInfo.templateFile.name), "2 - 3.5 x 5 [LS] DR100");
    EXPECT_EQ(dr150[2].templateInfo.templateMode1, 2);
    EXPECT_EQ(Text(dr150[0].name), "1 - 5 x 7  [LS] DR100");

    // No common values for the DS8657: its mirror and colour switches stay.
    tNewCanvasSizesVersion14* ds8657 = Prefill(kKodakDS8657PrinterType);
    doKodakDS8657FactorySettings();
    EXPECT_EQ(Text(ds8657[1].templateInfo.templateFile.name), "5 x 6.8 [1up] LS Template");
    EXPECT_EQ(ds8657[1].isMirror, 1);
    // The resolution does change from Prefill's 99, so leaving out the common values does not mean
    // leaving out the dpi.
    EXPECT_EQ(ds8657[2].templateInfo.dpi, 300);
}

TEST_F(FactoryCanvases, Mitsubishi9800ChangesNothing)
{
    const tNewCanvasSizesVersion14* table = Prefill(kMitsubishi9800PrinterType);
    // Copies the raw bytes of 40 records after Prefill, so the comparison below also notices
    // changes in fields that no test names.
    std::vector<unsigned char> before(reinterpret_cast<const unsigned char*>(table),
                                      reinterpret_cast<const unsigned char*>(table) + kCanvasRecordSize * 40);
    doMitsubishi9800FactorySettings();
    EXPECT_EQ(std::memcmp(table, before.data(), before.size()), 0);
}
