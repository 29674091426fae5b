#pragma once
// The printer type numbers and the application-wide current printer type and
// canvas number, with the flags kept by printer type: the records that the
// preferences store and the printers, the canvas tables and the print paths
// read (printers/canvases/PrinterTypes.h has the tables and the names).
// A printer type, 1 to 58, names one output route; 0 means that no printer
// is chosen and 14 is not used. Main thread; lives for the whole run.

#include "base/MacTypes.h"

// ---- Printer types ----
inline constexpr short kNoPrinterType = 0;
inline constexpr short kSony8800PrinterType = 1;
inline constexpr short kSony5500PrinterType = 2;
inline constexpr short kSony1500PrinterType = 3;
inline constexpr short kFloppyWritePrinterType = 4;      // floppy, flash or USB output
inline constexpr short kKodakXLS8600PrinterType = 5;
inline constexpr short kKodakDS8650PrinterType = 6;
inline constexpr short kKodakDS8657PrinterType = 7;
inline constexpr short kChooserPrinterType = 8;          // the system printer
inline constexpr short kSonyUPDR150PrinterType = 9;
inline constexpr short kSony8800dpi300PrinterType = 10;
inline constexpr short kMitsubishi9000PrinterType = 11;
inline constexpr short kPictrography3000PrinterType = 12;
inline constexpr short kPictrography4000PrinterType = 13;
inline constexpr short kUnusedPrinterType = 14;
inline constexpr short kCHCS1245PrinterType = 15;
inline constexpr short kCHCS9045PrinterType = 16;
inline constexpr short kPrint2FilePrinterType = 17;
inline constexpr short kSonyD50PrinterType = 18;
inline constexpr short kFujiNC600PrinterType = 19;
inline constexpr short kPictrography3500PrinterType = 20;
inline constexpr short kSonyUPDR100PrinterType = 21;
inline constexpr short kCDWritePrinterType = 22;
inline constexpr short kMitsubishi8000PrinterType = 23;
inline constexpr short kKodak6800PrinterType = 24;
inline constexpr short kPrint2FileSet1PrinterType = 25;  // sets 1-4: 25-28
inline constexpr short kPrint2FileSet4PrinterType = 28;
inline constexpr short kKodak8500PrinterType = 29;
inline constexpr short kNoritsuNetOrderPrinterType = 30;
inline constexpr short kMitsubishi9550PrinterType = 31;
inline constexpr short kMitsubishi3020PrinterType = 32;
inline constexpr short kKodak9810PrinterType = 33;
inline constexpr short kSonyUPD75PrinterType = 34;
inline constexpr short kPrint2CDSet1PrinterType = 35;
inline constexpr short kMitsubishi3020DAUPrinterType = 36;
inline constexpr short kSonyCX1PrinterType = 37;
inline constexpr short kOlmecOP800PrinterType = 38;
inline constexpr short kSonyCR10LPrinterType = 39;
inline constexpr short kCHCS2145PrinterType = 40;
inline constexpr short kSonyUPGR700PrinterType = 41;
inline constexpr short kSonyUPDR200PrinterType = 42;
inline constexpr short kMitsubishi9800PrinterType = 43;
inline constexpr short kMitsubishi3800PrinterType = 44;
inline constexpr short kDNPDS40PrinterType = 45;
inline constexpr short kDNPDS80PrinterType = 46;
inline constexpr short kMitsubishiCPD70DWPrinterType = 47;
inline constexpr short kDNPDSRX1PrinterType = 48;
inline constexpr short kPrint2FileSet5PrinterType = 49;  // sets 5-8: 49-52
inline constexpr short kPrint2FileSet8PrinterType = 52;
inline constexpr short kMitsubishiCPK60DWPrinterType = 53;
inline constexpr short kDNPDS620PrinterType = 54;
inline constexpr short kDNPDS820PrinterType = 55;
inline constexpr short kMitsubishiCPD80DPrinterType = 56;
inline constexpr short kMitsubishiCPD90DPrinterType = 57;
inline constexpr short kDNPQW410PrinterType = 58;

inline constexpr short kFirstPrinterType = 1;
inline constexpr short kLastPrinterTypeNumber = 58;
inline constexpr short kCanvasesPerTable = 40;
inline constexpr short kUsePrinterFlagCount = 100;

// True for 1-58 except 14: the types that own a canvas table.
constexpr bool HasCanvasTable(short type)
{
    return type >= kFirstPrinterType && type <= kLastPrinterTypeNumber && type != kUnusedPrinterType;
}

// ---- Global state ----
extern short gPrinterType;                     // 0 until chosen
extern short gCanvasNumber;                    // table index of the current canvas, 1
extern short gCanvasSize;                      // item number chosen in the chooser, 1
extern UInt8 gUsePrinter[kUsePrinterFlagCount]; // by printer type: offered in the chooser
extern UInt8 gCanvasChanged[kLastPrinterTypeNumber + 1]; // by printer type 1-58

// ---- Current printer and canvas number ----
short getMyPrinterType();
void setMyPrinterType(short type);

short getCurrentCanvasNumber();
short setCurrentCanvasNumber(short index); // returns `index`

// The canvas-changed flags of types 1-58 (others read false and are not
// stored).
bool isCanvasChanged(short type);
void setCanvasChanged(short type, bool changed);
void clearAllCanvasChanged();
