// Printer types, the current printer and canvas, the two numberings of
// canvases, printer names and menus.

#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/CanvasTables.h"
#include "printers/canvases/PrinterTypes.h"

#include "CanvasTestSupport.h"
#include "support/RecordingAlertPresenter.h"

#include "base/MacException_AC.h"
#include "framework/Menus.h"
#include "system/Bundle.h"
#include "system/SysBeep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using canvastest::Text;

// Every canvas gets a name made of C and its 1-based place in the table, so table[3] is C4. Only
// the places listed are marked used; the others keep their names and can still be recognised.
tNewCanvasSizesVersion14* UseOnly(short type, std::initializer_list<short> used)
{
    return canvastest::PrepareTable(type, "C", used);
}

// The functions under test work on global state, so each test starts with no printer, no canvas,
// cleared flags and loaded menus. A failed ASSERT in SetUp keeps the test body from running
// without menus.
class PrinterTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPrinterType = kNoPrinterType;
        gCurrentCanvas = nullptr;
        gCanvasNumber = 1;
        gCanvasSize = 1;
        std::memset(gUsePrinter, 0, sizeof gUsePrinter);
        ASSERT_TRUE(LoadMenus());
    }
};

} // namespace

TEST_F(PrinterTypes, TablesByType)
{
    // The lookup is not free of side effects: type 0 gives the Sony 8800 table and also changes
    // gPrinterType.
    EXPECT_EQ(getThePrinterCanvas(0), g8800CanvasSizes);
    EXPECT_EQ(gPrinterType, 1) << "type 0 makes the Sony 8800 current";
    for (short type : { 14, 59, -1, 100 })
        EXPECT_EQ(getThePrinterCanvas(type), nullptr) << type;
    for (short type = 1; type <= kLastPrinterTypeNumber; ++type) {
        tNewCanvasSizesVersion14* table = getThePrinterCanvas(type);
        EXPECT_EQ(table != nullptr, type != 14) << type;
        // The legacy tables are found by canvas base only. No printer type may lead to one of
        // them.
        for (short base : { kSonyM55CanvasBase, kSony2550CanvasBase, kSony2500CanvasBase })
            EXPECT_NE(table, getLegacyCanvasTable(base)) << type;
    }
    EXPECT_EQ(getThePrinterCanvas(kDNPQW410PrinterType), gDNPQW410CanvasSizes);
    EXPECT_EQ(getLegacyCanvasTable(1400), nullptr);
}

// An item number counts used canvases, while an index is the place in the table. With 1, 2 and 4
// in use, item 3 is index 4, which is table[3].
TEST_F(PrinterTypes, ItemNumbersCountOnlyUsedCanvases)
{
    tNewCanvasSizesVersion14* table = UseOnly(kSonyD50PrinterType, { 1, 2, 4 });
    GetCurrentCanvas(kSonyD50PrinterType, 3);
    EXPECT_EQ(getCurrentCanvas(), &table[3]);
    EXPECT_EQ(getCanvasIndexFromItem(kSonyD50PrinterType, 3), 4);
    EXPECT_EQ(getCanvasItemFromIndex(kSonyD50PrinterType, 4), 3);
    EXPECT_EQ(getCanvasItemFromIndex(kSonyD50PrinterType, 3), 0) << "an unused canvas has no item";

    // Items that find no canvas, and types without a table, change nothing.
    for (short item : { 0, 4, -2, 41 })
        GetCurrentCanvas(kSonyD50PrinterType, item);
    GetCurrentCanvas(kUnusedPrinterType, 1);
    GetCurrentCanvas(60, 1);
    EXPECT_EQ(getCurrentCanvas(), &table[3]);

    tNewCanvasSizesVersion14 out;
    ASSERT_TRUE(GetCanvas(kSonyD50PrinterType, 3, &out));
    EXPECT_EQ(Text(out.name), "C4");
}

TEST_F(PrinterTypes, LookupsOutsideATableLeaveTheRecordUntouched)
{
    UseOnly(kSonyD50PrinterType, { 1, 2, 4 });
    tNewCanvasSizesVersion14 out;
    // The name is a Pascal string, a length byte of 1 followed by Z. It serves as a marker that a
    // refused lookup must not overwrite.
    out.name[0] = 1;
    out.name[1] = 'Z';
    const struct {
        short type;
        short number;
    } refused[] = { { kSonyD50PrinterType, 0 }, { kSonyD50PrinterType, 41 }, { kSonyD50PrinterType, -3 },
                    { kUnusedPrinterType, 1 }, { 59, 1 }, { -1, 1 } };
    for (const auto& c : refused) {
        EXPECT_FALSE(getCanvasFromMasterList(c.type, c.number, &out)) << c.type << "/" << c.number;
        // The type comes back even when no canvas was found, so the result cannot be used as a
        // sign of success.
        EXPECT_EQ(GetCanvasDrubb(c.type, c.number, &out), c.type);
    }
    EXPECT_FALSE(GetCanvas(kSonyD50PrinterType, 4, &out)) << "only three are used";
    EXPECT_EQ(Text(out.name), "Z");

    // A table index reaches unused canvases too.
    ASSERT_TRUE(getCanvasFromMasterList(kSonyD50PrinterType, 3, &out));
    EXPECT_EQ(Text(out.name), "C3");
    ASSERT_TRUE(getCanvasFromMasterList(kSonyD50PrinterType, 40, &out));
    EXPECT_EQ(Text(out.name), "C40");

    // Type 0 gives the first Sony 8800 canvas whatever the number.
    UseOnly(kSony8800PrinterType, {});
    for (short number : { 0, 7, 99 }) {
        ASSERT_TRUE(getCanvasFromMasterList(0, number, &out));
        EXPECT_EQ(Text(out.name), "C1");
        ASSERT_TRUE(GetCanvas(0, number, &out));
        EXPECT_EQ(Text(out.name), "C1");
    }
}

TEST_F(PrinterTypes, ChooserCanvasIsAZeroedCopy)
{
    tNewCanvasSizesVersion14* table = UseOnly(kChooserPrinterType, { 1 });
    // The pad byte is set in the source only, to show that it is not carried over into the
    // chooser's copy.
    table[0].pad = 0x55;
    setChooserCanvas(&table[0]);
    EXPECT_EQ(Text(getChooserCanvas()->name), "C1");
    EXPECT_NE(getChooserCanvas(), &table[0]);
    EXPECT_EQ(getChooserCanvas()->pad, 0);
    // Null clears the copy but does not remove it: the accessor still returns a record, with every
    // byte 0.
    setChooserCanvas(nullptr);
    const auto* bytes = reinterpret_cast<const unsigned char*>(getChooserCanvas());
    for (std::size_t i = 0; i < kCanvasRecordSize; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(PrinterTypes, NamesAreDistinctAndMapBackToTheirTypes)
{
    for (short type = 1; type <= kLastPrinterTypeNumber; ++type) {
        CStr255_AC name;
        GetStringFromPrinterType(type, name);
        ASSERT_FALSE(name.IsEmpty()) << type;
        // The way back also proves that the names are distinct, since of two types with one name
        // only one could be found again.
        EXPECT_EQ(GetPrinterTypeFromMenu(name), type) << name.ToUtf8();
    }
    EXPECT_EQ(GetPrinterTypeFromMenu(CStr255_AC("No Such Printer")), 59);
    CStr255_AC third;
    GetStringFromPrinterType(3, third);
    CStr255_AC other = third;
    // Character 0 is the length, so index 1 is the first letter. Flipping bit 0x20 changes the
    // case of an ASCII letter, and the lookup then answers 59, its result for an unknown name.
    other[1] = static_cast<unsigned char>(other[1] ^ 0x20); // case counts
    EXPECT_EQ(GetPrinterTypeFromMenu(other), 59);

    // Every item of the master printer menu names a printer type.
    MenuRef master = GetMenuHandle(kMasterPrinterMenu);
    ASSERT_NE(master, nullptr);
    short printers = 0;
    for (short item = 1; item <= short(CountMenuItems(master)); ++item) {
        CStr255_AC text;
        GetMenuItemText(master, item, text);
        // Separators and empty items are not printers and must not enter the count checked below.
        if (text.IsEmpty() || text == "-")
            continue;
        ++printers;
        EXPECT_LE(GetPrinterTypeFromMenu(kMasterPrinterMenu, item), kLastPrinterTypeNumber) << text.ToUtf8();
    }
    EXPECT_EQ(printers, 57) << "every printer but the unused number";

    CStr255_AC input;
    GetStringFromInputType(17, input);
    EXPECT_FALSE(input.IsEmpty());
}

TEST_F(PrinterTypes, MenusMissingOrWithEqualItems)
{
    // A missing menu raises an exception, whereas a missing item in an existing menu gives 0, as
    // the last check of this test shows.
    EXPECT_THROW(GetPrinterTypeFromMenu(1234, 1), CMacException_AC);
    EXPECT_THROW(FindStringInResourceMenu(CStr255_AC("x"), 1234), CMacException_AC);

    MenuRef menu = NewMenu(1235, reinterpret_cast<const unsigned char*>("\x01T"));
    // The literal is split because A is a hexadecimal digit and would otherwise be read as part of
    // the escape \x05. The semicolons separate three items, and of the two equal ones the first is
    // found.
    AppendMenu(menu, reinterpret_cast<const unsigned char*>("\x05" "A;B;A"));
    EXPECT_EQ(FindStringInResourceMenu(CStr255_AC("A"), 1235), 1);
    EXPECT_EQ(FindStringInResourceMenu(CStr255_AC("B"), 1235), 2);
    EXPECT_EQ(FindStringInResourceMenu(CStr255_AC("C"), 1235), 0);
}

TEST_F(PrinterTypes, PopupSettingsClearOnlyPrintersMissingFromTheMasterMenu)
{
    CStr255_AC removed;
    GetStringFromPrinterType(kKodak6800PrinterType, removed);
    MenuRef master = GetMenuHandle(kMasterPrinterMenu);
    // The position has to be looked up before the deletion, while the name is still in the menu.
    const short item = FindStringInResourceMenu(removed, kMasterPrinterMenu);
    ASSERT_GT(item, 0);
    DeleteMenuItem(master, item);

    // memset works on bytes, so this gives flags of 1 only because each flag is a single byte.
    std::memset(gUsePrinter, 1, sizeof gUsePrinter);
    gUsePrinter[kSony5500PrinterType] = 0;
    initializePrinterPopupSettings();
    EXPECT_EQ(gUsePrinter[kKodak6800PrinterType], 0);
    EXPECT_EQ(gUsePrinter[kSony5500PrinterType], 0) << "a clear flag stays clear";
    EXPECT_EQ(gUsePrinter[kSony8800PrinterType], 1);
    EXPECT_EQ(gUsePrinter[kUnusedPrinterType], 0) << "not in the menu";
    // Indexes 0, 59 and 99 belong to no printer type, so their flags stay set although the menu
    // has no item for them.
    EXPECT_EQ(gUsePrinter[0], 1);
    EXPECT_EQ(gUsePrinter[59], 1);
    EXPECT_EQ(gUsePrinter[99], 1);
}

TEST_F(PrinterTypes, MessageAlertShowsTheListEntryAfterABeep)
{
    // The presenter has to exist before MessageAlert is called, so that the alert is recorded. The
    // beep count is shared by the process and is therefore reset first.
    vorltest::RecordingAlertPresenter alerts;
    ResetSysBeepCount();
    MessageAlert(kPrinterNamesStringList, 2);
    ASSERT_EQ(alerts.Alerts().size(), 1u);
    EXPECT_EQ(alerts.Alerts()[0].alertID, 1001);
    CStr255_AC name;
    GetStringFromPrinterType(2, name);
    EXPECT_EQ(alerts.Alerts()[0].params[0], name.ToUtf8());
    EXPECT_EQ(alerts.Alerts()[0].params[1], "");
    EXPECT_EQ(SysBeepCount(), 1);
}

// An unknown volume is not reported as an error: the volume string receives a fixed text and the
// folder string is left empty.
TEST_F(PrinterTypes, FolderNameOfAnUnknownVolume)
{
    CStr255_AC folder;
    TemplatePascalStr<64> volume;
    getFolderName(-12345, 2, folder, volume);
    EXPECT_EQ(volume.ToUtf8(), "Unknown Volume Name!");
    EXPECT_TRUE(folder.IsEmpty());
}
