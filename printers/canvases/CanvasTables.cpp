/*
 * Defines the storage of the canvas tables and the two lookups that lead to it. Ordinary tables
 * are found by using the printer type as an index into kTables; the three legacy tables are found
 * by a base constant through a switch and are missing from kTables. Code that walks printer types,
 * such as myConvertAllOutputCanvases, therefore does not reach the legacy ones. Both lookups
 * return pointers to the shared arrays themselves, so a write through the result changes the table
 * for everyone.
 */
#include "printers/canvases/CanvasTables.h"

// The member defaults leave each canvas zeroed at start-up: layout code 0, 0 dpi, empty name. The
// working defaults, such as layout 1 and 300 dpi, come from initializePrinterCanvases. At 178
// bytes a record, a table of 40 takes 7120 bytes.
tNewCanvasSizesVersion14 g8800CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 g5500CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 g1500CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gFloppyWriteCanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gXLS8600CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gDS8650CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gDS8657CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gChooserCanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gSonyUPDR150CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 g8800dpi300CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gMitsubishi9000CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gPictrography3000CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gPictrography4000CanvasSizes[kCanvasesPerTable];
// This table belongs to type 15, not 14: type 14 has no array, and kTables holds a null in its
// place to keep the later indexes right.
tNewCanvasSizesVersion14 gCHCS1245CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gCHCS9045CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gPrint2FileCanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gD50CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gFujiNC600CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gPictrography3500CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gSonyUPDR100CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gCDWriteCanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gMitsubishiCanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gKodak6800CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gPrint2FileSet1CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gPrint2FileSet2CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gPrint2FileSet3CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gPrint2FileSet4CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gKodak8500CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gNoritsuNetOrderCanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gMitsubishi9550CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gMitsubishi3020CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gKodak9810CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gSonyUPD75CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gPrint2CDSet1CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gMitsubishi3020DAUCanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gSonyCX1CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gOlmecOP800CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gSonyCR10LCanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gCHCS2145CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gSonyUPGR700CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gSonyUPDR200CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gMitsubishi9800CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gMitsubishi3800CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gDNPDS40CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gDNPDS80CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gMitsubishiCPD70DWCanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gDNPDSRX1CanvasSizes[kCanvasesPerTable];
// Sets 5 to 8 are types 49 to 52, apart from sets 1 to 4 at 25 to 28, so a type cannot be worked
// out from the set number with one offset: set 4 is 24 + 4 = 28, set 5 is 44 + 5 = 49.
tNewCanvasSizesVersion14 gPrint2FileSet5CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gPrint2FileSet6CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gPrint2FileSet7CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gPrint2FileSet8CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gMitsubishiCPK60DWCanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gDNPDS620CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gDNPDS820CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gMitsubishiCPD80DCanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gMitsubishiCPD90DCanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gDNPQW410CanvasSizes[kCanvasesPerTable];
// These last three have no printer type; getLegacyCanvasTable hands them out.
tNewCanvasSizesVersion14 g2500CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 g2550CanvasSizes[kCanvasesPerTable];
tNewCanvasSizesVersion14 gM55CanvasSizes[kCanvasesPerTable];

namespace {

// By printer type; null for 0 and 14.
tNewCanvasSizesVersion14* const kTables[kLastPrinterTypeNumber + 1] = {
    nullptr,
    g8800CanvasSizes,
    g5500CanvasSizes,
    g1500CanvasSizes,
    gFloppyWriteCanvasSizes,
    gXLS8600CanvasSizes,
    gDS8650CanvasSizes,
    gDS8657CanvasSizes,
    gChooserCanvasSizes,
    gSonyUPDR150CanvasSizes,
    g8800dpi300CanvasSizes,
    gMitsubishi9000CanvasSizes,
    gPictrography3000CanvasSizes,
    gPictrography4000CanvasSizes,
    nullptr,
    gCHCS1245CanvasSizes,
    gCHCS9045CanvasSizes,
    gPrint2FileCanvasSizes,
    gD50CanvasSizes,
    gFujiNC600CanvasSizes,
    gPictrography3500CanvasSizes,
    gSonyUPDR100CanvasSizes,
    gCDWriteCanvasSizes,
    gMitsubishiCanvasSizes,
    gKodak6800CanvasSizes,
    gPrint2FileSet1CanvasSizes,
    gPrint2FileSet2CanvasSizes,
    gPrint2FileSet3CanvasSizes,
    gPrint2FileSet4CanvasSizes,
    gKodak8500CanvasSizes,
    gNoritsuNetOrderCanvasSizes,
    gMitsubishi9550CanvasSizes,
    gMitsubishi3020CanvasSizes,
    gKodak9810CanvasSizes,
    gSonyUPD75CanvasSizes,
    gPrint2CDSet1CanvasSizes,
    gMitsubishi3020DAUCanvasSizes,
    gSonyCX1CanvasSizes,
    gOlmecOP800CanvasSizes,
    gSonyCR10LCanvasSizes,
    gCHCS2145CanvasSizes,
    gSonyUPGR700CanvasSizes,
    gSonyUPDR200CanvasSizes,
    gMitsubishi9800CanvasSizes,
    gMitsubishi3800CanvasSizes,
    gDNPDS40CanvasSizes,
    gDNPDS80CanvasSizes,
    gMitsubishiCPD70DWCanvasSizes,
    gDNPDSRX1CanvasSizes,
    gPrint2FileSet5CanvasSizes,
    gPrint2FileSet6CanvasSizes,
    gPrint2FileSet7CanvasSizes,
    gPrint2FileSet8CanvasSizes,
    gMitsubishiCPK60DWCanvasSizes,
    gDNPDS620CanvasSizes,
    gDNPDS820CanvasSizes,
    gMitsubishiCPD80DCanvasSizes,
    gMitsubishiCPD90DCanvasSizes,
    gDNPQW410CanvasSizes,
};

} // namespace

// The position in kTables is the printer type, so an entry moved or left out there would give
// every later type the wrong table. Callers must be ready for null, which comes back for a type
// out of range and for an empty slot such as 14.
tNewCanvasSizesVersion14* getThePrinterCanvas(short type)
{
    // Asking with kNoPrinterType is more than a lookup: it also sets the current printer type to
    // the Sony 8800, so that the setting agrees with the table returned. The test stands before
    // the range check so that this case is handled whatever number the constant has.
    if (type == kNoPrinterType) {
        setMyPrinterType(kSony8800PrinterType);
        return g8800CanvasSizes;
    }
    // Both ends are checked because short is signed: -1 would otherwise read before the array.
    // kLastPrinterTypeNumber itself is still valid, as the array has one more entry than that
    // number.
    if (type < 0 || type > kLastPrinterTypeNumber)
        return nullptr;
    return kTables[type];
}

// Takes one of the base constants, not a printer type, and unlike getThePrinterCanvas changes no
// setting. Any other value gives null.
tNewCanvasSizesVersion14* getLegacyCanvasTable(short base)
{
    switch (base) {
    case kSonyM55CanvasBase:
        return gM55CanvasSizes;
    case kSony2550CanvasBase:
        return g2550CanvasSizes;
    case kSony2500CanvasBase:
        return g2500CanvasSizes;
    default:
        return nullptr;
    }
}
