// The single media records that go with a canvas's XML description: a
// D-series printer's media entry and a print-to-file set's item, each found
// by the canvas's number in the printer's canvas table.

#include "printers/MediaInfo.h"
#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/CanvasTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void NameCanvas(tNewCanvasSizesVersion14& canvas, const char* name)
{
    const CStr31_AC text(name);
    std::memcpy(canvas.name, text.Data(), sizeof canvas.name);
}

// Puts a canvas table back when the test ends.
class SavedTable {
public:
    explicit SavedTable(tNewCanvasSizesVersion14* table)
        : fTable(table)
        , fCopy(table, table + kCanvasesPerTable)
    {
    }
    ~SavedTable() { std::copy(fCopy.begin(), fCopy.end(), fTable); }

private:
    tNewCanvasSizesVersion14* fTable;
    std::vector<tNewCanvasSizesVersion14> fCopy;
};

} // namespace

TEST(MediaInfo, TheMediaEntryOfTheCanvasNumberForTheDSeries)
{
    SavedTable canvases(gMitsubishiCPD90DCanvasSizes);
    tDefaultMediaTypePref* set = getMyMitsubishiCPD90DMediaPrefs();
    const tDefaultMediaTypePref savedSet = *set;
    NameCanvas(gMitsubishiCPD90DCanvasSizes[5], "6x8 Split");
    set->entries[6] = tMediaTypePref { 1, 4, 2, 0, 0, 0, 0, 3, {} };
    set->entries[0] = tMediaTypePref { 0, 5, 1, 0, 0, 0, 0, 0, {} };

    tMediaTypePref found = getMediaInfo(57, CStr255_AC("6x8 Split"));
    EXPECT_EQ(std::memcmp(&found, &set->entries[6], sizeof found), 0);
    found = getMediaInfo(57, CStr255_AC("Panorama"));
    EXPECT_EQ(std::memcmp(&found, &set->entries[0], sizeof found), 0) << "an unknown canvas finds entry 0";

    // The UP-DR150 is no model of this lookup: the caller's record stays.
    const tMediaTypePref callers { 1, 2, 3, 4, 5, 6, 7, 8, {} };
    found = getMediaInfo(9, CStr255_AC("6x8 Split"), callers);
    EXPECT_EQ(std::memcmp(&found, &callers, sizeof found), 0);
    *set = savedSet;
}

TEST(MediaInfo, ThePrintToFileItemOfTheCanvasNumber)
{
    SavedTable canvases(gPrint2FileSet2CanvasSizes);
    tPrint2FileSetPref* set = getMyPrint2FileSetPref(26);
    ASSERT_NE(set, nullptr);
    const tPrint2FileSetPref savedSet = *set;
    NameCanvas(gPrint2FileSet2CanvasSizes[2], "Wallets");
    set->entries[3] = tPrint2FileItem { 5, 1, 1, 0, 1, 0, 0, 0, 0, {} };
    set->entries[0] = tPrint2FileItem { 2, 0, 0, 0, 0, 0, 0, 0, 0, {} };

    tPrint2FileItem found = getPrint2FileMediaInfo(26, CStr255_AC("Wallets"));
    EXPECT_EQ(std::memcmp(&found, &set->entries[3], sizeof found), 0);
    found = getPrint2FileMediaInfo(26, CStr255_AC("Panorama"));
    EXPECT_EQ(std::memcmp(&found, &set->entries[0], sizeof found), 0);
    found = getPrint2FileMediaInfo(9, CStr255_AC("Wallets"));
    EXPECT_EQ(found.setNumber, 0) << "no set for another printer";
    *set = savedSet;
}
