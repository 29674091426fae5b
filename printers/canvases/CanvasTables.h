/*
 * Declares the shared canvas arrays that CanvasTables.cpp defines, so that code can name one
 * printer's table directly. The number beside a declaration is its printer type, which is also its
 * index in kTables there. A new printer's table needs a declaration here, a definition, an entry
 * at the matching index and a kLastPrinterTypeNumber that covers it. The arrays are writable and
 * have no locking of their own.
 */
#pragma once
// The canvas tables: 40 canvases for every printer type that has a table,
// and the three legacy tables of no printer type (Sony 2500, 2550, M55).
// Plain global storage for the whole run: pointers into them stay valid.
// Reach them through getThePrinterCanvas (PrinterTypes.h).

#include "printers/canvases/CanvasRecord.h"
#include "printers/canvases/PrinterTypes.h"

// The table getThePrinterCanvas also falls back to when no printer type is set.
extern tNewCanvasSizesVersion14 g8800CanvasSizes[kCanvasesPerTable]; // 1
extern tNewCanvasSizesVersion14 g5500CanvasSizes[kCanvasesPerTable]; // 2
extern tNewCanvasSizesVersion14 g1500CanvasSizes[kCanvasesPerTable]; // 3
extern tNewCanvasSizesVersion14 gFloppyWriteCanvasSizes[kCanvasesPerTable]; // 4
extern tNewCanvasSizesVersion14 gXLS8600CanvasSizes[kCanvasesPerTable]; // 5
extern tNewCanvasSizesVersion14 gDS8650CanvasSizes[kCanvasesPerTable]; // 6
extern tNewCanvasSizesVersion14 gDS8657CanvasSizes[kCanvasesPerTable]; // 7
extern tNewCanvasSizesVersion14 gChooserCanvasSizes[kCanvasesPerTable]; // 8
extern tNewCanvasSizesVersion14 gSonyUPDR150CanvasSizes[kCanvasesPerTable]; // 9
// Separate from the table of type 1: a change to a canvas in one does not show in the other.
extern tNewCanvasSizesVersion14 g8800dpi300CanvasSizes[kCanvasesPerTable]; // 10
extern tNewCanvasSizesVersion14 gMitsubishi9000CanvasSizes[kCanvasesPerTable]; // 11
extern tNewCanvasSizesVersion14 gPictrography3000CanvasSizes[kCanvasesPerTable]; // 12
extern tNewCanvasSizesVersion14 gPictrography4000CanvasSizes[kCanvasesPerTable]; // 13
// The numbers jump from 13 to 15 because type 14 has no table; getThePrinterCanvas(14) gives null.
extern tNewCanvasSizesVersion14 gCHCS1245CanvasSizes[kCanvasesPerTable]; // 15
extern tNewCanvasSizesVersion14 gCHCS9045CanvasSizes[kCanvasesPerTable]; // 16
extern tNewCanvasSizesVersion14 gPrint2FileCanvasSizes[kCanvasesPerTable]; // 17
extern tNewCanvasSizesVersion14 gD50CanvasSizes[kCanvasesPerTable]; // 18
extern tNewCanvasSizesVersion14 gFujiNC600CanvasSizes[kCanvasesPerTable]; // 19
extern tNewCanvasSizesVersion14 gPictrography3500CanvasSizes[kCanvasesPerTable]; // 20
extern tNewCanvasSizesVersion14 gSonyUPDR100CanvasSizes[kCanvasesPerTable]; // 21
extern tNewCanvasSizesVersion14 gCDWriteCanvasSizes[kCanvasesPerTable]; // 22
extern tNewCanvasSizesVersion14 gMitsubishiCanvasSizes[kCanvasesPerTable]; // 23
extern tNewCanvasSizesVersion14 gKodak6800CanvasSizes[kCanvasesPerTable]; // 24
// Sets 1 to 4 are types 25 to 28, that is 24 plus the set number. The plain Print2File table is
// type 17 and lies outside this run.
extern tNewCanvasSizesVersion14 gPrint2FileSet1CanvasSizes[kCanvasesPerTable]; // 25
extern tNewCanvasSizesVersion14 gPrint2FileSet2CanvasSizes[kCanvasesPerTable]; // 26
extern tNewCanvasSizesVersion14 gPrint2FileSet3CanvasSizes[kCanvasesPerTable]; // 27
extern tNewCanvasSizesVersion14 gPrint2FileSet4CanvasSizes[kCanvasesPerTable]; // 28
extern tNewCanvasSizesVersion14 gKodak8500CanvasSizes[kCanvasesPerTable]; // 29
extern tNewCanvasSizesVersion14 gNoritsuNetOrderCanvasSizes[kCanvasesPerTable]; // 30
extern tNewCanvasSizesVersion14 gMitsubishi9550CanvasSizes[kCanvasesPerTable]; // 31
extern tNewCanvasSizesVersion14 gMitsubishi3020CanvasSizes[kCanvasesPerTable]; // 32
extern tNewCanvasSizesVersion14 gKodak9810CanvasSizes[kCanvasesPerTable]; // 33
extern tNewCanvasSizesVersion14 gSonyUPD75CanvasSizes[kCanvasesPerTable]; // 34
extern tNewCanvasSizesVersion14 gPrint2CDSet1CanvasSizes[kCanvasesPerTable]; // 35
// Type 36 has its own 40 canvases, apart from those of type 32, whose name differs only by the DAU
// part.
extern tNewCanvasSizesVersion14 gMitsubishi3020DAUCanvasSizes[kCanvasesPerTable]; // 36
extern tNewCanvasSizesVersion14 gSonyCX1CanvasSizes[kCanvasesPerTable]; // 37
extern tNewCanvasSizesVersion14 gOlmecOP800CanvasSizes[kCanvasesPerTable]; // 38
extern tNewCanvasSizesVersion14 gSonyCR10LCanvasSizes[kCanvasesPerTable]; // 39
extern tNewCanvasSizesVersion14 gCHCS2145CanvasSizes[kCanvasesPerTable]; // 40
extern tNewCanvasSizesVersion14 gSonyUPGR700CanvasSizes[kCanvasesPerTable]; // 41
extern tNewCanvasSizesVersion14 gSonyUPDR200CanvasSizes[kCanvasesPerTable]; // 42
extern tNewCanvasSizesVersion14 gMitsubishi9800CanvasSizes[kCanvasesPerTable]; // 43
extern tNewCanvasSizesVersion14 gMitsubishi3800CanvasSizes[kCanvasesPerTable]; // 44
extern tNewCanvasSizesVersion14 gDNPDS40CanvasSizes[kCanvasesPerTable]; // 45
extern tNewCanvasSizesVersion14 gDNPDS80CanvasSizes[kCanvasesPerTable]; // 46
extern tNewCanvasSizesVersion14 gMitsubishiCPD70DWCanvasSizes[kCanvasesPerTable]; // 47
extern tNewCanvasSizesVersion14 gDNPDSRX1CanvasSizes[kCanvasesPerTable]; // 48
// Sets 5 to 8 go on at 49, not at 29, so here the type is 44 plus the set number: set 8 is 52.
extern tNewCanvasSizesVersion14 gPrint2FileSet5CanvasSizes[kCanvasesPerTable]; // 49
extern tNewCanvasSizesVersion14 gPrint2FileSet6CanvasSizes[kCanvasesPerTable]; // 50
extern tNewCanvasSizesVersion14 gPrint2FileSet7CanvasSizes[kCanvasesPerTable]; // 51
extern tNewCanvasSizesVersion14 gPrint2FileSet8CanvasSizes[kCanvasesPerTable]; // 52
extern tNewCanvasSizesVersion14 gMitsubishiCPK60DWCanvasSizes[kCanvasesPerTable]; // 53
extern tNewCanvasSizesVersion14 gDNPDS620CanvasSizes[kCanvasesPerTable]; // 54
extern tNewCanvasSizesVersion14 gDNPDS820CanvasSizes[kCanvasesPerTable]; // 55
extern tNewCanvasSizesVersion14 gMitsubishiCPD80DCanvasSizes[kCanvasesPerTable]; // 56
extern tNewCanvasSizesVersion14 gMitsubishiCPD90DCanvasSizes[kCanvasesPerTable]; // 57
// The highest type with a table. A further type would take index 59 in kTables, and
// kLastPrinterTypeNumber has to reach it, or getThePrinterCanvas turns the type away with null.
extern tNewCanvasSizesVersion14 gDNPQW410CanvasSizes[kCanvasesPerTable]; // 58

// No type number stands beside these three because kTables does not list them.
// getLegacyCanvasTable returns them by base constant, and initializePrinterCanvases, which works
// by printer type, does not fill them.
extern tNewCanvasSizesVersion14 g2500CanvasSizes[kCanvasesPerTable];
extern tNewCanvasSizesVersion14 g2550CanvasSizes[kCanvasesPerTable];
extern tNewCanvasSizesVersion14 gM55CanvasSizes[kCanvasesPerTable];
