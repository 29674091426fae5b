/*
 * Turns constant lists of canvases into records of a printer's canvas table. A factory function
 * such as doSony8800FactorySettings hands its printer type to RunPlanOfType, which finds the
 * type's plan in kTypePlans; RunPlan then resets the table if the plan says so, sets the common
 * values and the dpi, and writes the plan's lists through AddEntries. The legacy tables belong to
 * no type, so their functions pass a plan straight to RunPlan. FactoryTemplateLinks reads the same
 * plans without touching a table. Links copy the volume and folder of gTemplateFSSpec, so it must
 * be set before a factory function runs.
 */
#include "printers/canvases/FactoryCanvases.h"

#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"
#include "printers/MediaPrefs.h"

#include "foundation/AppFolders.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

// One entry of a factory list. `linkTo` null: the template of the same name
// as the canvas; `separator`: no link at all (unless `linkTo` names one).
struct tFactoryEntry {
    // The lists fill these fields by position, so their order must stay and a new field belongs at
    // the end. { "2-up", 2, 1, 0, 0, nullptr, true } gives code 2, mode 1, repeat 0, pages 0, no
    // linkTo and unused true.
    const char* name;
    short code { 1 };
    // Mode, repeat and pages reach the record only through FillInTemplateLinks, so they have no
    // effect in an unlinked list or on a separator without linkTo.
    short mode { 1 };
    unsigned char repeat { 0 };
    short pages { 0 };
    const char* linkTo { nullptr };
    // An unused entry still takes a record and gets its name and type, but useCanvas 0 keeps it
    // out of the item numbers. In kFullSizeList the unused "2-up" holds table index 2, so "4-up"
    // at table index 3 is item 2.
    bool unused { false };
    short leastMarked { 0 }; // 0: minNumOfMarkedRequired is not set
};

constexpr const char kSeparator[] = "-";

// Compares the text and not the pointer, so a literal "-" in a list counts just as kSeparator
// does.
bool IsSeparator(const tFactoryEntry& entry)
{
    return std::strcmp(entry.name, kSeparator) == 0;
}

// Writes the entries into the first records of the table.
void AddEntries(tNewCanvasSizesVersion14* table, std::span<const tFactoryEntry> entries, bool linked = true)
{
    short index = 0;
    for (const tFactoryEntry& entry : entries) {
        // Entries beyond the table's end are dropped instead of written past it. The longest list
        // here, kSony8x10List, has 21 entries.
        if (index >= kCanvasesPerTable)
            break;
        tNewCanvasSizesVersion14& canvas = table[index++];
        // A separator without linkTo, like an entry of an unlinked list, keeps whatever link,
        // mode, repeat and page setting its record already had; the use flag, name and type are
        // still written.
        if (linked && (!IsSeparator(entry) || entry.linkTo))
            FillInTemplateLinks(&canvas, entry.linkTo ? entry.linkTo : entry.name, entry.mode, entry.repeat,
                                entry.pages);
        // Zero leaves the record's earlier value in place; it does not clear it.
        if (entry.leastMarked > 0)
            canvas.templateInfo.minNumOfMarkedRequired = entry.leastMarked;
        canvas.useCanvas = entry.unused ? 0 : 1;
        // Must follow FillInTemplateLinks, which names the canvas after its template. The first
        // Sony 8x10 record is named "1-8 x10 [Prt] template" for a moment and ends as "1-8x10
        // [Portrait]".
        CopyCanvasString(canvas.name, CStr31_AC(entry.name));
        canvas.canvasType = entry.code;
    }
}

// Covers the whole table and not just the records a list fills, so canvases after the last entry
// get the new dpi too.
void SetDPI(tNewCanvasSizesVersion14* table, short dpi)
{
    for (short n = 0; n < kCanvasesPerTable; ++n)
        table[n].templateInfo.dpi = dpi;
}

// ---- The lists ----

constexpr tFactoryEntry kSony8x10List[] = {
    { "1-8x10 [Portrait]", 1, 1, 0, 0, "1-8 x10 [Prt] template" },
    { "2-5x7 [Portrait]", 2, 1, 0, 0, "2-5 x7 [Prt] template" },
    { "2-5x7 [2 different][Portrait]", 3, 2, 1, 0, "2-5 x7 [Prt] template" },
    { "1-5x7 + 4 wallets [Portrait]", 20, 1, 0, 0, "1-5 x 7 & 4 W [Prt] Template" },
    { "8 wallets [Portrait]", 8, 1, 0, 0, "8-wallets [Prt] template" },
    { "4Up Same [Portrait]", 4, 1, 0, 0, "4-4 x 5 [Prt] template" },
    { "4Up Unique All [Portrait]", 5, 2, 1, 0, "4-4 x 5 [Prt] template" },
    { "4Up ProofSheet [Portrait]", 5, 2, 1, 0, "4Up-Proof [Prt] template" },
    { kSeparator },
    { "1-8x10 [Landscape]", 1, 1, 0, 0, "1-8 x10 [LS] template" },
    { "2-5x7 [Landscape]", 2, 1, 0, 0, "2-5 x7 [LS] template" },
    { "2-5x7 [2 different][Landscape]", 3, 2, 1, 0, "2-5 x7 [LS] template" },
    { "1-5x7 + 4 wallets [Landscape]", 20, 1, 0, 0, "1-5 x 7 & 4 W [LS] Template" },
    { "8 wallets [Landscape]", 8, 1, 0, 0, "8-wallets [LS] template" },
    { "4Up Same [Landscape]", 4, 1, 0, 0, "4-4 x 5 [LS] template" },
    { "4Up Unique All [Landscape]", 5, 2, 1, 0, "4-4 x 5 [LS] template" },
    { "4Up ProofSheet [Landscape]", 5, 2, 1, 0, "4Up-Proof [LS] template" },
    { "Contact Sheet [Portrait]", 19, 3, 1, 1, "8 x10 [20up] template" },
    { "6Up ProofSheet [Portrait]", 7, 2, 1, 0, "6Up-Proof [Prt] template" },
    { "8Up ProofSheet [Portrait]", 9, 2, 1, 0, "8Up-Proof [Prt] template" },
    { "1- 8x10 Prt [ Graphic]", 1, 1, 0, 0, "1 - 8 x 10  Border Template" },
};

// Seventeen entries: eight portrait ones, a separator and the same eight in landscape. "4Up Same"
// and "4Up Different" link one template and differ in code, mode and repeat, so a change to that
// template file affects both.
constexpr tFactoryEntry kKodakList[] = {
    { "1-8x10 [Portrait]", 1, 1, 0, 0, "1-8 x10 [Prt] template" },
    { "2-5x7 [Portrait]", 2, 1, 0, 0, "2-5 x7 [Prt] template" },
    { "1-5x7 + 4 wallets [Portrait]", 20, 1, 0, 0, "1-5 x 7 & 4 W [Prt] Template" },
    { "8 wallets [Portrait]", 8, 1, 0, 0, "8-wallets [Prt] template" },
    { "1-8.5x12 [Portrait]", 1, 1, 0, 0, "1-8.5 x12 [Prt] template" },
    { "2-5x7 [2 different][Portrait]", 3, 2, 1, 0, "2-5 x7 [Prt] template" },
    { "4Up Same [Portrait]", 4, 1, 0, 0, "4-4 x 5 [Prt] template" },
    { "4Up Different [Portrait]", 5, 2, 1, 0, "4-4 x 5 [Prt] template" },
    { kSeparator },
    { "1-8x10 [Landscape]", 1, 1, 0, 0, "1-8 x10 [LS] template" },
    { "2-5x7 [Landscape]", 2, 1, 0, 0, "2-5 x7 [LS] template" },
    { "1-5x7 + 4 wallets [Landscape]", 20, 1, 0, 0, "1-5 x 7 & 4 W [LS] Template" },
    { "8 wallets [Landscape]", 8, 1, 0, 0, "8-wallets [LS] template" },
    { "1-8.5x12 [Landscape]", 1, 1, 0, 0, "1-8.5 x12 [LS] template" },
    { "2-5x7 [2 different][Landscape]", 3, 2, 1, 0, "2-5 x7 [LS] template" },
    { "4Up Same [Landscape]", 4, 1, 0, 0, "4-4 x 5 [LS] template" },
    { "4Up Different [Landscape]", 5, 2, 1, 0, "4-4 x 5 [LS] template" },
};

// The separator has a linkTo here, so AddEntries links it like a canvas. When this list is written
// over the 8x10 list, that replaces the link which "4Up Same [Portrait]" left in the sixth record.
constexpr tFactoryEntry kSonyUPD75List[] = {
    { "1-8x10", 1, 1, 0, 0, "[S_D75] 1-8x10" },
    { "2-5x7", 1, 1, 0, 0, "[S_D75] 2-5x7" },
    { "1-5x7 & 4-Wallets", 1, 1, 0, 0, "[S_D75] 1-5x7 & 4-Wallets" },
    { "8-2.5x3.5", 1, 1, 0, 0, "[S_D75] 8-2.5x3.5" },
    { "4-4x5", 1, 1, 0, 0, "[S_D75] 4-4x5" },
    { kSeparator, 1, 1, 0, 0, "Blank" },
    { "1-10x8", 1, 1, 0, 0, "[S_D75] 1-10x8" },
    { "2-7x5", 1, 1, 0, 0, "[S_D75] 2-7x5" },
    { "1-7x5 & 4 Wallets", 1, 1, 0, 0, "[S_D75] 1-7x5 & 4 Wallets" },
    { "8-3.5x2.5", 1, 1, 0, 0, "[S_D75] 8-3.5x2.5" },
    { "4-5x4", 1, 1, 0, 0, "[S_D75] 4-5x4" },
};

// Shared by three printer types, at 334 dpi for two and 304 for the third, so an edit changes all
// of them. The "Marked" entries name their template because they reuse the plain 2 - 3.5 x 5 one
// with mode 2; without linkTo they would link a file named after themselves.
constexpr tFactoryEntry kDR100List[] = {
    { "1 - 5 x 7  [LS] DR100" },
    { "2 - 3.5 x 5 [LS] DR100" },
    { "2 - 3.5 x 5 [LS] DR100 Marked", 1, 2, 0, 0, "2 - 3.5 x 5 [LS] DR100" },
    { "4 - Wallets [LS] DR100" },
    { kSeparator },
    { "1 - 5 x 7  [Prt] DR100" },
    { "2 - 3.5 x 5 [Prt] DR100" },
    { "2 - 3.5 x 5 [Prt] DR100 Marked", 1, 2, 0, 0, "2 - 3.5 x 5 [Prt] DR100" },
    { "4 - Wallets [Prt] DR100" },
};

// No entry has a linkTo, so each canvas name but the separator's is also the template's file name
// and is copied into the link exactly as spelled, spaces included. The two "diff" entries are the
// ones that set minNumOfMarkedRequired, to 1.
constexpr tFactoryEntry kD50List[] = {
    { "1 - 5 x 7 [LS] D50" },
    { "2 - 3.5  x 5 [LS] D50" },
    { "2-3.5x5 diff [Landscape]", 1, 3, 0, 0, nullptr, false, 1 },
    { "4 - Wallets [LS] D50" },
    { kSeparator },
    { "1 - 5 x 7 [Prt] D50" },
    { "2 - 3.5 x 5 [Prt] D50" },
    { "2-3.5x5 diff [Portrait]", 1, 3, 0, 0, nullptr, false, 1 },
    { "4 - Wallets [Prt] D50" },
};

constexpr tFactoryEntry kSony5500List[] = {
    { "1-Full Size [Portrait]", 1, 1, 0, 0, "5 x 6.8 [1up] Prt Template" },
    { "4 Wallets [Portrait]", 4, 1, 0, 0, "5x6.8 [4up] Prt template" },
    { "2-3x5 [Portrait]", 2, 1, 0, 0, "5x6.8 [2up] Prt template" },
    { "1-Full Size [Landscape]", 1, 1, 0, 0, "5 x 6.8 [1up] LS Template" },
    { "4 Wallets [Landscape]", 4, 1, 0, 0, "5 x 6.8 [4up] LS template" },
    { "2-3x5 [Landscape]", 2, 1, 0, 0, "5 x 6.8 [2up] LS template" },
    { "2-3x5 [2 different][Portrait]", 3, 2, 1, 0, "5x6.8 [2up] Prt template" },
    { "2-3x5 [2 different][Landscape]", 3, 2, 1, 0, "5 x 6.8 [2up] LS template" },
    { "20Up [Landscape]", 19, 3, 1, 0, "5 x 6.8 [20 up Contact sheet]" },
};

// The names double as template file names. Renaming a canvas here also changes the file it links,
// unless the old file name is given as linkTo.
constexpr tFactoryEntry kKodak6800List[] = {
    { "[6800] 1-4x6" }, { "[6800] 1-5x7" }, { "[6800] 1-6x8" },
    { "[6800] 2-3x4", 2 }, { "[6800] 2-4x6", 2 }, { "[6800] 2-4x6 (cut)", 2 },
    { "[6800] 4-2x3", 4 }, { "[6800] 4-3x4", 4 }, { "[6800] 4-3x4 (cut)", 4 },
};

constexpr tFactoryEntry kMitsubishi9500List[] = {
    { "[9500] 1-4x6" }, { "[9500] 1-5x7" }, { "[9500] 2-3.5x5", 2 },
    { "[9500] 2-3x4", 2 }, { "[9500] 4-2.5x3.5", 4 }, { "[9500] 4-2x3", 4 },
};

// The legacy lists set no links.
constexpr tFactoryEntry kFullSizeList[] = {
    { "1-Full Size", 1 }, { "2-up", 2, 1, 0, 0, nullptr, true }, { "4-up", 4 }, { "16-up", 16 }, { "Mug", 1 },
};

constexpr tFactoryEntry kSony2550List[] = {
    { "Stereo Images [Landscape]", 24 }, { "1-Full Size", 1 }, { "2-up", 2, 1, 0, 0, nullptr, true },
    { "4-up", 4 }, { "16-up", 16 }, { "Mug", 1 }, { "Lenticular Print [Landscape]", 25 },
    { "Lenticular Print [Portrait]", 25 },
};

// Six landscape entries, then the same six in portrait, with no separator between them. The "2-up"
// entries at table index 2 and 8 are unused, so "1-Full Size [Portrait]" at table index 7 is item
// 6.
constexpr tFactoryEntry kSonyM55List[] = {
    { "1-Full Size [Landscape]", 1 }, { "2-up [Landscape]", 2, 1, 0, 0, nullptr, true },
    { "4-up [Landscape]", 4 }, { "16-up [Landscape]", 16 }, { "Mug [Landscape]", 1 },
    { "4-Up [2-Different] [Landscape]", 5 },
    { "1-Full Size [Portrait]", 1 }, { "2-up [Portrait]", 2, 1, 0, 0, nullptr, true },
    { "4-up [Portrait]", 4 }, { "16-up [Portrait]", 16 }, { "Mug [Portrait]", 1 },
    { "4-Up [2-Different] [Portrait]", 5 },
};

constexpr tFactoryEntry kDS8657List[] = {
    { "5x7 [Portrait]", 1, 1, 0, 0, "5 x 6.8 [1up] Prt Template" },
    { "5x7 [Landscape]", 1, 1, 0, 0, "5 x 6.8 [1up] LS Template" },
};
constexpr tFactoryEntry kFujiNC600List[] = { { "4.75x7 Landscape" }, { "4.75x7 Portrait" } };
constexpr tFactoryEntry kCHCS1245List[] = { { "[s1245] 1-8x10" } };
constexpr tFactoryEntry kCHCS9045List[] = {
    { "[s9045] 1-5x7" }, { "[s9045] 2-3.5x5", 2 }, { "[s9045] 4-2.5x3.5", 4 },
};
constexpr tFactoryEntry kCHCS2145List[] = { { "[s2145] 1-5x7" } };
constexpr tFactoryEntry kSonyCX1List[] = { { "1-Full Size [Portrait]", 1, 1, 0, 0, "5 x 6.8 [1up] Prt Template" } };
constexpr tFactoryEntry kOne8x10PortraitList[] = { { "1-8x10 [Portrait]", 1, 1, 0, 0, "1-8 x10 [Prt] template" } };

// ---- The factory functions, by their list ----

enum class tList { k8x10, kKodak, kUPD75Over8x10, kOwn };

struct tFactoryPlan {
    // Has initializePrinterCanvases run for the printer type before anything is written. Plans run
    // with kNoPrinterType leave it false, as there is no type to reset.
    bool startsFresh;
    // With an own list, false keeps isMirror and isColorPrint as the records had them; the dpi is
    // set either way.
    bool common;
    short dpi;
    tList list;
    std::span<const tFactoryEntry> entries {}; // for tList::kOwn
    // False writes names, types and use flags alone, and makes FactoryTemplateLinks pass over the
    // plan.
    bool linked { true };
};

// The order matters: the reset comes first so that it cannot undo the later steps, and the list
// comes last, on top of the common values. A null table ends the run before the reset as well.
void RunPlan(tNewCanvasSizesVersion14* table, short type, const tFactoryPlan& plan)
{
    if (!table)
        return;
    if (plan.startsFresh)
        initializePrinterCanvases(type);
    if (plan.common)
        setupDefaultCommonPrefs(table, plan.dpi);
    // Needed where common is false, as for the DS8657 and NC600 plans; after
    // setupDefaultCommonPrefs it repeats the same value.
    SetDPI(table, plan.dpi);
    switch (plan.list) {
    case tList::k8x10:
        setupDefaultSony8x10CanvasList(table, plan.dpi);
        break;
    case tList::kKodak:
        setupDefaultKodakCanvasList(table, plan.dpi);
        break;
    case tList::kUPD75Over8x10:
        // Two lists go into the same records on purpose of the order: the 8x10 list fills 21, then
        // the UPD75 list overwrites the first 11. Records 12 to 21, from "2-5x7 [2
        // different][Landscape]" to "1- 8x10 Prt [ Graphic]", stay from the first list. Swapping
        // the calls would leave nothing of the UPD75 list.
        setupDefaultSony8x10CanvasList(table, plan.dpi);
        setupDefaultSonyUPD75CanvasList(table, plan.dpi);
        break;
    case tList::kOwn:
        AddEntries(table, plan.entries, plan.linked);
        break;
    }
}

// Checks for a table first, so a type without one changes nothing and getThePrinterCanvas is not
// called for it.
void RunPlan(short type, const tFactoryPlan& plan)
{
    if (HasCanvasTable(type))
        RunPlan(getThePrinterCanvas(type), type, plan);
}

} // namespace

void setupDefaultCommonPrefs(tNewCanvasSizesVersion14* table, short dpi)
{
    if (!table)
        return;
    for (short n = 0; n < kCanvasesPerTable; ++n) {
        table[n].templateInfo.dpi = dpi;
        table[n].isMirror = 0;
        table[n].isColorPrint = 1;
    }
}

void FillInTemplateLinks(tNewCanvasSizesVersion14* canvas, const TemplatePascalStr<32>& templateFile, short mode,
                         unsigned char repeat, short multiple)
{
    if (!canvas)
        return;
    FSSpec& link = canvas->templateInfo.templateFile;
    // The folder is copied at this moment. A later change of gTemplateFSSpec does not reach links
    // already written.
    link.vRefNum = gTemplateFSSpec.vRefNum;
    link.parID = gTemplateFSSpec.parID;
    // Clearing the whole field first keeps the tail of a longer earlier name from staying behind
    // the new one.
    std::memset(link.name, 0, sizeof link.name);
    // The extra byte is the Pascal string's length byte, which precedes the characters: a
    // 5-character name copies 6 bytes.
    std::memcpy(link.name, templateFile.Data(), std::size_t(templateFile.Length()) + 1);
    // A caller that wants another name must set it after this call, as AddEntries does.
    CopyCanvasString(canvas->name, templateFile);
    canvas->templateInfo.templateMode1 = mode;
    canvas->templateInfo.doMultiplePages = multiple;
    canvas->templateInfo.repeatFiles = repeat ? 1 : 0;
}

// Leaves isMirror and isColorPrint alone, unlike the Kodak setter. A caller that needs them set
// calls setupDefaultCommonPrefs too, as RunPlan does when the plan's common is true.
void setupDefaultSony8x10CanvasList(tNewCanvasSizesVersion14* table, short dpi)
{
    if (!table)
        return;
    SetDPI(table, dpi);
    AddEntries(table, kSony8x10List);
}

void setupDefaultKodakCanvasList(tNewCanvasSizesVersion14* table, short dpi)
{
    if (!table)
        return;
    // Gives direct callers the mirror and colour values as well. For a plan with common true this
    // repeats what RunPlan has just written, with the same dpi.
    setupDefaultCommonPrefs(table, dpi);
    SetDPI(table, dpi);
    AddEntries(table, kKodakList);
}

// Null is passed on, as the Kodak setter checks for it. The Pictrography rows of kTypePlans reach
// the same list through tList::kKodak and not through here, so a separate list would need both
// places changed.
void setupDefaultPictrographyCanvasList(tNewCanvasSizesVersion14* table, short dpi)
{
    setupDefaultKodakCanvasList(table, dpi);
}

void setupDefaultSonyUPD75CanvasList(tNewCanvasSizesVersion14* table, short dpi)
{
    if (!table)
        return;
    SetDPI(table, dpi);
    AddEntries(table, kSonyUPD75List);
}

void setupDefaultSonyUPD8800CanvasList(tNewCanvasSizesVersion14* table, short dpi)
{
    setupDefaultSonyUPD75CanvasList(table, dpi);
}

// ---- The factory functions, by their printer type ----

namespace {

// Ties a printer type to its plan. The row order in kTypePlans matters beyond lookup:
// FactoryTemplateLinks credits a shared template to the first row that links it.
struct tTypePlan {
    short type;
    tFactoryPlan plan;
};

// Every printer type's factory plan, in printer-type order.
const tTypePlan kTypePlans[] = {
    { kSony8800PrinterType, { false, true, 150, tList::k8x10 } },
    { kSony5500PrinterType, { false, true, 300, tList::kOwn, kSony5500List } },
    { kSony1500PrinterType, { false, true, 144, tList::kOwn, kFullSizeList, false } },
    { kFloppyWritePrinterType, { false, true, 72, tList::kKodak } },
    { kKodakXLS8600PrinterType, { false, true, 300, tList::kKodak } },
    { kKodakDS8650PrinterType, { false, true, 300, tList::kKodak } },
    { kKodakDS8657PrinterType, { false, false, 300, tList::kOwn, kDS8657List } },
    { kChooserPrinterType, { true, true, 150, tList::k8x10 } },
    { kSonyUPDR150PrinterType, { false, true, 334, tList::kOwn, kDR100List } },
    { kSony8800dpi300PrinterType, { false, true, 300, tList::k8x10 } },
    { kMitsubishi9000PrinterType, { false, true, 346, tList::kOwn, kMitsubishi9500List } },
    { kPictrography3000PrinterType, { false, true, 200, tList::kKodak } },
    { kPictrography4000PrinterType, { false, true, 200, tList::kKodak } },
    { kCHCS1245PrinterType, { false, true, 300, tList::kOwn, kCHCS1245List } },
    { kCHCS9045PrinterType, { false, true, 300, tList::kOwn, kCHCS9045List } },
    { kPrint2FilePrinterType, { false, true, 300, tList::kKodak } },
    { kSonyD50PrinterType, { false, true, 282, tList::kOwn, kD50List } },
    { kFujiNC600PrinterType, { false, false, 320, tList::kOwn, kFujiNC600List } },
    { kPictrography3500PrinterType, { true, true, 267, tList::kKodak } },
    { kSonyUPDR100PrinterType, { false, true, 334, tList::kOwn, kDR100List } },
    { kCDWritePrinterType, { false, true, 300, tList::kKodak } },
    { kMitsubishi8000PrinterType, { false, true, 304, tList::kOwn, kDR100List } },
    { kKodak6800PrinterType, { false, true, 300, tList::kOwn, kKodak6800List } },
    { kPrint2FileSet1PrinterType, { true, true, 300, tList::k8x10 } },
    { kPrint2FileSet1PrinterType + 1, { true, true, 300, tList::k8x10 } },
    { kPrint2FileSet1PrinterType + 2, { true, true, 300, tList::k8x10 } },
    { kPrint2FileSet4PrinterType, { true, true, 300, tList::k8x10 } },
    { kKodak8500PrinterType, { true, true, 314, tList::k8x10 } },
    { kNoritsuNetOrderPrinterType, { true, true, 314, tList::k8x10 } },
    { kMitsubishi9550PrinterType, { false, true, 346, tList::kOwn, kMitsubishi9500List } },
    { kMitsubishi3020PrinterType, { true, true, 314, tList::k8x10 } },
    { kKodak9810PrinterType, { true, true, 300, tList::k8x10 } },
    { kSonyUPD75PrinterType, { false, true, 300, tList::kUPD75Over8x10 } },
    { kPrint2CDSet1PrinterType, { true, true, 300, tList::k8x10 } },
    { kMitsubishi3020DAUPrinterType, { true, true, 314, tList::k8x10 } },
    { kSonyCX1PrinterType, { false, true, 300, tList::kOwn, kSonyCX1List } },
    { kOlmecOP800PrinterType, { false, true, 300, tList::kOwn, kOne8x10PortraitList } },
    { kCHCS2145PrinterType, { false, true, 300, tList::kOwn, kCHCS2145List } },
    { kSonyUPGR700PrinterType, { false, true, 300, tList::kOwn, kOne8x10PortraitList } },
    { kPrint2FileSet5PrinterType, { true, true, 300, tList::k8x10 } },
    { kPrint2FileSet5PrinterType + 1, { true, true, 300, tList::k8x10 } },
    { kPrint2FileSet5PrinterType + 2, { true, true, 300, tList::k8x10 } },
    { kPrint2FileSet8PrinterType, { true, true, 300, tList::k8x10 } },
};

// The pointer leads into the constant table and stays valid for the whole run. Null means that the
// type has no row; with two rows for one type the first would win.
const tFactoryPlan* PlanOfType(short type)
{
    for (const tTypePlan& row : kTypePlans)
        if (row.type == type)
            return &row.plan;
    return nullptr;
}

// A type without a row is ignored silently, so a new printer type needs a row in kTypePlans before
// its factory function has an effect.
void RunPlanOfType(short type)
{
    if (const tFactoryPlan* plan = PlanOfType(type))
        RunPlan(type, *plan);
}

// The entries a plan writes, list by list, in the order written.
std::vector<std::span<const tFactoryEntry>> EntriesOfPlan(const tFactoryPlan& plan)
{
    // Has to name the same lists in the same order as the switch in RunPlan; a new tList value
    // needs a case in both. The spans point at constant arrays, so they outlive the returned
    // vector.
    switch (plan.list) {
    case tList::k8x10: return { kSony8x10List };
    case tList::kKodak: return { kKodakList };
    case tList::kUPD75Over8x10: return { kSony8x10List, kSonyUPD75List };
    case tList::kOwn: return { plan.entries };
    }
    return {};
}

} // namespace

// Collects the links from the plans as AddEntries would write them. "1-8 x10 [Prt] template" is
// reported with the Sony 8800 type and 150 dpi, although later rows link it at 300, because the
// first row to name a template fixes both values.
std::vector<tFactoryTemplateLink> FactoryTemplateLinks()
{
    std::vector<tFactoryTemplateLink> links;
    for (const tTypePlan& row : kTypePlans) {
        if (!row.plan.linked)
            continue;
        for (std::span<const tFactoryEntry> entries : EntriesOfPlan(row.plan))
            for (const tFactoryEntry& entry : entries) {
                // The same test as in AddEntries, so a plain separator yields no template, while
                // the UPD75 separator yields "Blank".
                if (IsSeparator(entry) && !entry.linkTo)
                    continue;
                const std::string name = entry.linkTo ? entry.linkTo : entry.name;
                // Names are compared exactly, so spellings that differ in a space or in case count
                // as different templates. The linear search also keeps the links in the order
                // first met, which a sorted set would lose.
                const bool known = std::any_of(links.begin(), links.end(),
                                               [&](const tFactoryTemplateLink& link) { return link.name == name; });
                if (!known)
                    links.push_back({ name, row.type, row.plan.dpi });
            }
    }
    return links;
}

// These functions only choose the type; resolution, list and reset are all in its kTypePlans row,
// which is the place to change a printer's factory canvases.
void doSony8800FactorySettings() { RunPlanOfType(kSony8800PrinterType); }
void doSony5500FactorySettings() { RunPlanOfType(kSony5500PrinterType); }
void doSony1500FactorySettings() { RunPlanOfType(kSony1500PrinterType); }
void doFloppyWriteFactorySettings() { RunPlanOfType(kFloppyWritePrinterType); }
void doKodak8600XLSFactorySettings() { RunPlanOfType(kKodakXLS8600PrinterType); }
void doKodakDS8650FactorySettings() { RunPlanOfType(kKodakDS8650PrinterType); }
void doKodakDS8657FactorySettings() { RunPlanOfType(kKodakDS8657PrinterType); }
void doOSPrintCenterFactorySettings() { RunPlanOfType(kChooserPrinterType); }
void doSonyR150FactorySettings() { RunPlanOfType(kSonyUPDR150PrinterType); }
void doSony8800dpi300FactorySettings() { RunPlanOfType(kSony8800dpi300PrinterType); }
void doMitsubishi9000FactorySettings() { RunPlanOfType(kMitsubishi9000PrinterType); }
void doPictrography3000FactorySettings() { RunPlanOfType(kPictrography3000PrinterType); }
void doPictrography4000FactorySettings() { RunPlanOfType(kPictrography4000PrinterType); }
void doCHCS1245FactorySettings() { RunPlanOfType(kCHCS1245PrinterType); }
void doCHCS9045FactorySettings() { RunPlanOfType(kCHCS9045PrinterType); }
void doPrint2FileFactorySettings() { RunPlanOfType(kPrint2FilePrinterType); }
void doSonyD50FactorySettings() { RunPlanOfType(kSonyD50PrinterType); }
void doFujiNC600FactorySettings() { RunPlanOfType(kFujiNC600PrinterType); }
void doPictrography3500FactorySettings() { RunPlanOfType(kPictrography3500PrinterType); }
void doSonyR100FactorySettings() { RunPlanOfType(kSonyUPDR100PrinterType); }
void doCDWriteFactorySettings() { RunPlanOfType(kCDWritePrinterType); }
void doMitsubishiFactorySettings() { RunPlanOfType(kMitsubishi8000PrinterType); }
void doKodak6800Settings() { RunPlanOfType(kKodak6800PrinterType); }

void doPrintToFileSetFactorySettings(short type)
{
    // The test limits the function to the file and CD sets. Without it another type with a plan,
    // such as kSony8800PrinterType, would have its canvases overwritten. The ranges rely on sets 1
    // to 4 and 5 to 8 having consecutive type numbers.
    const bool isSet = (type >= kPrint2FileSet1PrinterType && type <= kPrint2FileSet4PrinterType)
        || type == kPrint2CDSet1PrinterType || (type >= kPrint2FileSet5PrinterType && type <= kPrint2FileSet8PrinterType);
    if (isSet)
        RunPlanOfType(type);
}

void doKodak8500FactorySettings() { RunPlanOfType(kKodak8500PrinterType); }
void doNoritsuNetOrderFactorySettings() { RunPlanOfType(kNoritsuNetOrderPrinterType); }
void doMitsubishi9550FactorySettings() { RunPlanOfType(kMitsubishi9550PrinterType); }

void doMitsubishi3020FactorySettings(short type)
{
    // The two types have separate tables but equal plans, so the caller says which one to write;
    // other types are ignored.
    if (type == kMitsubishi3020PrinterType || type == kMitsubishi3020DAUPrinterType)
        RunPlanOfType(type);
}

void doKodak9810FactorySettings() { RunPlanOfType(kKodak9810PrinterType); }
void doSonyUPD75FactorySettings() { RunPlanOfType(kSonyUPD75PrinterType); }
void doSonyCX1FactorySettings() { RunPlanOfType(kSonyCX1PrinterType); }
void doOlmecOP800FactorySettings() { RunPlanOfType(kOlmecOP800PrinterType); }
void doCHCS2145FactorySettings() { RunPlanOfType(kCHCS2145PrinterType); }
void doSonyUPGR700FactorySettings()
{
    RunPlanOfType(kSonyUPGR700PrinterType);
    // The media preferences are separate from the canvas table, so the plan does not cover them
    // and they need their own reset.
    setMySonyUPGR700MediaPrefToFactoryDefaults(getMyUPGR700MediaPrefs());
}
void doMitsubishi9800FactorySettings() {}

void doSony2500FactorySettings()
{
    // Calls the table form of RunPlan directly, since a lookup by type cannot find a legacy table.
    // kNoPrinterType goes unused because the plan does not start fresh. With linked false,
    // existing template links stay.
    RunPlan(getLegacyCanvasTable(kSony2500CanvasBase), kNoPrinterType,
            { false, true, 155, tList::kOwn, kFullSizeList, false });
}
void doSony2550FactorySettings()
{
    // Works like the Sony 2500 function at 310 dpi with eight entries instead of five; the unused
    // "2-up" is at table index 3 here.
    RunPlan(getLegacyCanvasTable(kSony2550CanvasBase), kNoPrinterType,
            { false, true, 310, tList::kOwn, kSony2550List, false });
}
void doSonyM55FactorySettings()
{
    RunPlan(getLegacyCanvasTable(kSonyM55CanvasBase), kNoPrinterType,
            { false, true, 144, tList::kOwn, kSonyM55List, false });
}
