#pragma once
// The printer types and the application-wide current printer and canvas.
//
// A printer type, 1 to 58, names one output route: a photo printer model,
// the system printer, print to file, CD or flash output; 0 means that no
// printer is chosen and 14 is not used. Every type but 14 owns a table of 40
// canvases (CanvasRecord.h); three legacy tables (Sony 2500, 2550 and M55)
// belong to no type. The display name of type t is string t of list 4002.
//
// Canvases are numbered two ways, both from 1:
//   - the item number counts only the used canvases in table order
//     (separators included): what the canvas menus show and `gCanvasSize`
//     holds;
//   - the table index is the position 1-40 in the table, used or not.
// `gCanvasNumber`, the current canvas number, always carries a table index;
// item numbers are converted where they are stored into it.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

struct tNewCanvasSizesVersion14;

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

// ---- Resources ----
inline constexpr short kPrinterNamesStringList = 4002;
inline constexpr short kInputNamesStringList = 4003;
inline constexpr short kMasterPrinterMenu = 1008;
inline constexpr short kChooserPrinterMenu = 1003;
inline constexpr short kChooserCanvasMenu = 1009;
inline constexpr short kPanelCanvasMenu = 1004;
inline constexpr short kMessageAlert = 1001;

// ---- Global state (main thread; lives for the whole run) ----
extern short gPrinterType;                     // 0 until chosen
extern tNewCanvasSizesVersion14* gCurrentCanvas; // a record inside the current table, or null
extern short gCanvasNumber;                    // table index of the current canvas, 1
extern short gCanvasSize;                      // item number chosen in the chooser, 1
extern UInt8 gUsePrinter[kUsePrinterFlagCount]; // by printer type: offered in the chooser
extern UInt8 gCanvasChanged[kLastPrinterTypeNumber + 1]; // by printer type 1-58

// ---- Current printer and canvas ----
short getMyPrinterType();
void setMyPrinterType(short type);

tNewCanvasSizesVersion14* getCurrentCanvas();
void SetCurrentCanvas(tNewCanvasSizesVersion14* canvas); // the pointer, never a copy
// The dpi of the current canvas; a current canvas must exist.
short getCurrentResolution();

short getCurrentCanvasNumber();
short setCurrentCanvasNumber(short index); // returns `index`

// The private copy of the canvas the system-printer path prints: all zero,
// then (unless null) the record assignment of `canvas`.
tNewCanvasSizesVersion14* getChooserCanvas();
void setChooserCanvas(const tNewCanvasSizesVersion14* canvas);

// The canvas-changed flags of types 1-58 (others read false and are not
// stored).
bool isCanvasChanged(short type);
void setCanvasChanged(short type, bool changed);
void clearAllCanvasChanged();

// ---- Tables and canvases ----
// The first record of the type's table. Type 0 makes type 1 current
// (setMyPrinterType(1)) and answers its table; 14, negative types and types
// above 58 answer null. The legacy tables are never answered.
tNewCanvasSizesVersion14* getThePrinterCanvas(short type);

// The table index (1-40) of used canvas `item` of the type's table; 0 when
// the type has no table or fewer than `item` canvases are used (or item < 1).
short getCanvasIndexFromItem(short type, short item);
// The item number of the canvas at table index `index`; 0 when the type has
// no table, the index is outside 1-40 or that canvas is unused.
short getCanvasItemFromIndex(short type, short index);

// Makes used canvas `item` of the type's table current. A type without a
// table or an item that finds no canvas leaves the current canvas as it was.
void GetCurrentCanvas(short type, short item);
// Assigns used canvas `item` to *out (type 0: the first Sony 8800 canvas);
// false, *out untouched, when no canvas is found.
bool GetCanvas(short type, short item, tNewCanvasSizesVersion14* out);
// Assigns canvas `index` (table index) to *out (type 0: the first Sony 8800
// canvas); false, *out untouched, for an index outside 1-40 or a type
// without a table. GetCanvasDrubb does the same and returns `type`.
bool getCanvasFromMasterList(short type, short index, tNewCanvasSizesVersion14* out);
short GetCanvasDrubb(short type, short index, tNewCanvasSizesVersion14* out);

// The three legacy tables by their resource base in the legacy preference
// file: 1300 Sony M55, 1800 Sony 2550, 2000 Sony 2500; null for any other.
inline constexpr short kSonyM55CanvasBase = 1300;
inline constexpr short kSony2550CanvasBase = 1800;
inline constexpr short kSony2500CanvasBase = 2000;
tNewCanvasSizesVersion14* getLegacyCanvasTable(short base);

// ---- Names and menus ----
void GetStringFromPrinterType(short type, CStr255_AC& name);
// The printer type whose name (list 4002) equals `name` byte for byte;
// otherwise the index of the first empty string, or 59. Callers accept only
// results up to 58.
short GetPrinterTypeFromMenu(const CStr255_AC& name);
// The type of item `item` of menu `menu`; a missing menu raises
// CMacException_AC(resNotFound).
short GetPrinterTypeFromMenu(short menu, short item);
// The first item of `menu` whose text equals `text`, or 0; a missing menu
// raises CMacException_AC(resNotFound).
short FindStringInResourceMenu(const CStr255_AC& text, short menu);
void GetStringFromInputType(short type, CStr255_AC& name);
// Clears the use-printer flag of every type 1-58 whose name is not an item
// of menu 1008; flags that are clear stay clear, 0 and 59-99 are not touched.
void initializePrinterPopupSettings();

// ---- Other functions of this module ----
// Shows string `index` of list `list` in alert 1001 after one beep.
short MessageAlert(short list, short index);
// The name of directory `dirID` on volume `vRefNum`, and the volume's name
// ("Unknown Volume Name!" when the volume cannot be read).
void getFolderName(short vRefNum, long dirID, CStr255_AC& folderName, TemplatePascalStr<64>& volumeName);
