// The item of a CD or flash output canvas: its number in its own printer
// type's table, found by name; the current canvas number when that table
// has no canvas of the name (even when the other table has one).

#include "print/CanvasItemNumbers.h"

#include "prefs/CurrentPrinter.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

#include "base/CStr255_AC.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr short kFlashType = 4;
constexpr short kCDType = 22;

TEST(CanvasItemNumbers, FoundByNameInTheirOwnTableOnly)
{
    tNewCanvasSizesVersion14* cd = getThePrinterCanvas(kCDType);
    tNewCanvasSizesVersion14* flash = getThePrinterCanvas(kFlashType);
    ASSERT_NE(cd, nullptr);
    ASSERT_NE(flash, nullptr);
    const tNewCanvasSizesVersion14 savedCD = cd[6];
    const tNewCanvasSizesVersion14 savedFlash = flash[39];
    const short savedCurrent = getCurrentCanvasNumber();
    setCurrentCanvasNumber(3);

    const CStr31_AC cdName("Disc of the sitting");
    const CStr31_AC flashName("Stick of the sitting");
    std::memcpy(cd[6].name, cdName.Data(), cdName.Length() + 1);
    std::memcpy(flash[39].name, flashName.Data(), flashName.Length() + 1);

    struct Case {
        const char* name;
        short cd;
        short flash;
    };
    for (const Case& c : { Case { "Disc of the sitting", 7, 3 }, Case { "Stick of the sitting", 3, 40 },
             Case { "No such canvas", 3, 3 }, Case { "Disc of the", 3, 3 } }) {
        const CStr31_AC name(c.name);
        EXPECT_EQ(getCDItemNumberFromCanvasName(name.Data()), c.cd) << c.name;
        EXPECT_EQ(getFloppyItemNumberFromCanvasName(name.Data()), c.flash) << c.name;
    }

    cd[6] = savedCD;
    flash[39] = savedFlash;
    setCurrentCanvasNumber(savedCurrent);
}

} // namespace
