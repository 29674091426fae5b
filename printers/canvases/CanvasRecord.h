#pragma once
// The canvas record: one print size of one printer (name, layout code,
// mirror and colour switches) with its template part (print mode,
// resolution, paper, spooler folder and the link to its template file).
// Every printer type with a table owns 40 of them (PrinterTypes.h).
//
// The record is 178 bytes laid out exactly as the legacy resource
// preference file stores it (big-endian there, see swapCanvasPrefs); its
// stream form (TCanvasPrefs) is what the user defaults keep, one stream per
// canvas, and its dictionary form is part of the readable preference dump.

#include "base/MacTypes.h"
#include "files/Files.h"

#include <cstddef>

class CStream_AC;
class PlistValue;

#pragma pack(push, 2)

// The template part of a canvas (140 bytes). Only the name of the linked
// template file identifies the template: the link's volume and directory
// are those of the templates folder when the link was last re-based.
struct templateInfo {
    Str31 templateName {};                  // kept, never filled here
    SInt16 templateType { 0 };              // default 2
    SInt16 templateMode1 { 0 };             // 1 current image, 2 marked images, 3 all images
    SInt16 templateMode2 { 0 };
    SInt16 minNumOfMarkedRequired { 0 };    // mode 2: least number of marked images
    SInt16 doMultiplePages { 0 };           // modes 2 and 3: continue over several pages
    SInt16 pageOrientation { 0 };           // 99: a pass-printing canvas; nothing else means anything
    SInt16 numOfRows { 0 };
    SInt16 numOfCols { 0 };
    SInt16 imageBoxOrientationOnPage { 0 };
    float paperWidth { 0 };
    float paperHeight { 0 };
    SInt16 printPriority { 0 };             // 0 normal, 1 and 2 move the job's dates
    SInt16 dpi { 0 };                       // print resolution
    SInt16 paperWidthInPixels { 0 };
    SInt16 paperHeightInPixels { 0 };
    SInt16 spoolerFolder { 0 };             // 2 the second spooler folder, else the first
    FSSpec templateFile {};                 // the template link
    UInt8 repeatFiles { 0 };                // modes 2 and 3: start again with the first image
    UInt8 pad { 0 };
};

// One canvas (178 bytes). Assignment and copying leave the pad byte at
// offset 1 alone and copy the name as a string of at most 31 characters.
struct tNewCanvasSizesVersion14 {
    UInt8 useCanvas { 0 };                  // offered in the canvas menus, counted by item numbers
    UInt8 pad { 0 };
    Str31 name {};                          // a used canvas named "-..." is a separator
    SInt16 canvasType { 0 };                // layout code; 99 sepia, 98 old-time photo
    UInt8 isMirror { 0 };
    UInt8 isColorPrint { 0 };               // 0: the page is turned grey
    ::templateInfo templateInfo {};

    tNewCanvasSizesVersion14() = default;
    tNewCanvasSizesVersion14(const tNewCanvasSizesVersion14& other);
    tNewCanvasSizesVersion14& operator=(const tNewCanvasSizesVersion14& other);
};

#pragma pack(pop)

static_assert(sizeof(templateInfo) == 140);
static_assert(offsetof(templateInfo, templateType) == 32);
static_assert(offsetof(templateInfo, pageOrientation) == 42);
static_assert(offsetof(templateInfo, paperWidth) == 50);
static_assert(offsetof(templateInfo, printPriority) == 58);
static_assert(offsetof(templateInfo, dpi) == 60);
static_assert(offsetof(templateInfo, spoolerFolder) == 66);
static_assert(offsetof(templateInfo, templateFile) == 68);
static_assert(offsetof(templateInfo, repeatFiles) == 138);
static_assert(sizeof(tNewCanvasSizesVersion14) == 178);
static_assert(offsetof(tNewCanvasSizesVersion14, name) == 2);
static_assert(offsetof(tNewCanvasSizesVersion14, canvasType) == 34);
static_assert(offsetof(tNewCanvasSizesVersion14, isMirror) == 36);
static_assert(offsetof(tNewCanvasSizesVersion14, templateInfo) == 38);

inline constexpr std::size_t kCanvasRecordSize = sizeof(tNewCanvasSizesVersion14);
inline constexpr short kCanvasPassPrinting = 99;
inline constexpr short kSepiaCanvasType = 99;
inline constexpr short kOldTimePhotoCanvasType = 98;

// The layout code a canvas keeps after its sepia and old-time photo boxes
// are read: 99 with sepia, 98 with old-time photo (which wins), 1 when the
// tone it had is switched off; any other code (the arrangement the canvas
// came with) is kept.
short CanvasTypeWithTones(short current, bool sepia, bool oldTimePhoto);

// Puts a length-prefixed string into a canvas's 32-byte string field, cut to
// 31 characters; the rest of the field becomes zero.
void CopyCanvasString(Str31 field, const unsigned char* text);

// The default canvas: unused, layout 1, colour, not mirrored, template type
// 2, print mode 1, one marked image, one page, one row and column, 300 dpi,
// no link. The name, templateMode2, pageOrientation, the paper sizes, the
// priority and the spooler folder keep their values. Nothing for null.
void initializeCanvasStruct(tNewCanvasSizesVersion14* canvas);

// Names canvas n of the type's table "<printer name> print <n>" (cut to 31
// characters) and gives it the default canvas; nothing for a type without a
// table.
void initializePrinterCanvases(short type);

// Converts the 178-byte record between the legacy file's big-endian order
// and host order, in place (both ways: applied twice it restores the
// record). Flags, strings and pad bytes are left alone.
void swapCanvasPrefs(tNewCanvasSizesVersion14* canvas);

// Copies the fields a legacy canvas resource carries into `to`; the print
// mode 2, page orientation, paper sizes, priority and spooler folder keep
// the values of `to`. Nothing for null pointers.
void CopyToCurrentCanvasStructFromVersion14(tNewCanvasSizesVersion14* to, const tNewCanvasSizesVersion14* from);

// The dictionary form of the readable preference dump: one canvas, its
// template part, and every printer's table under the printer's name (types
// without a table are left out). "templateFile" is the POSIX path of the
// linked file as stored when that file exists, else "".
PlistValue myConvertOutputCanvasPrefs(const tNewCanvasSizesVersion14* canvas);
PlistValue myConvertTemplateInfo(const templateInfo* info);
PlistValue myConvertAllOutputCanvases();

// The stream form of one canvas is TCanvasPrefs::WriteTo and ReadFrom.
#include "printers/canvases/TCanvasPrefs.h"
