#pragma once
// The printer types and the application-wide current printer and canvas.
// The type numbers, the current type and canvas number and the flags kept
// by printer type are records of the preferences as well
// (prefs/CurrentPrinter.h); the canvas tables and the current canvas record
// are here.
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

#include "foundation/FolderNames.h"
#include "prefs/CurrentPrinter.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

struct tNewCanvasSizesVersion14;

// ---- Resources ----
inline constexpr short kPrinterNamesStringList = 4002;
inline constexpr short kInputNamesStringList = 4003;
inline constexpr short kMasterPrinterMenu = 1008;
inline constexpr short kChooserPrinterMenu = 1003;
inline constexpr short kChooserCanvasMenu = 1009;
inline constexpr short kPanelCanvasMenu = 1004;
inline constexpr short kMessageAlert = 1001;

// ---- Global state (main thread; lives for the whole run) ----
extern tNewCanvasSizesVersion14* gCurrentCanvas; // a record inside the current table, or null

// ---- Current printer and canvas ----
tNewCanvasSizesVersion14* getCurrentCanvas();
void SetCurrentCanvas(tNewCanvasSizesVersion14* canvas); // the pointer, never a copy
// The dpi of the current canvas; a current canvas must exist.
short getCurrentResolution();

// The private copy of the canvas the system-printer path prints: all zero,
// then (unless null) the record assignment of `canvas`.
tNewCanvasSizesVersion14* getChooserCanvas();
void setChooserCanvas(const tNewCanvasSizesVersion14* canvas);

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
// getFolderName (a folder's and its volume's names) is in
// foundation/FolderNames.h.
