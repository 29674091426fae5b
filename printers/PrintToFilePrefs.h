#pragma once
// The print-to-file printer (type 17): each rendered page is saved as an
// image file into a chosen folder. This file holds that printer's
// preference group (destination folder, file type and extension, page
// orientation, naming method and base name), the rules that name its files,
// the base-name prompt and the extension table shared with the CD and flash
// output settings.
//
// The record is 570 bytes, stored whole in host byte order as 'Pref' 5031 of
// the legacy preference file (a file format) and under "OldPrintToFilePrefs".
// Its folder is kept as alias 4501 as well. Main thread only.

#include "foundation/FileIdentity.h"

#include "framework/Window.h"

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
class TView;
struct tNewCanvasSizesVersion14;

inline constexpr short kPrintToFileAliasID = 4501;
inline constexpr short kBaseNameWindowID = 1291;

#pragma pack(push, 2)
struct tPrintToFilePrefs {
    // The destination folder (item form); `firstFlag` is the create switch:
    // start-up creates the default folder when the alias cannot be resolved.
    tFolderFSSpec folder;
    SInt16 orientation { 0 };      // wanted page orientation: 1 landscape, 2 portrait
    SInt16 rotation { 0 };         // direction of the quarter turn, 1 or 2
    SInt16 saveFileType { 0 };     // getExtensionFromFileType's types
    CStr31_AC baseName;
    CStr31_AC extension;           // with the leading dot
    SInt16 forceOrientation { 0 }; // turn pages to `orientation` before saving
    SInt16 spare1 { 0 };
    SInt16 nameType { 0 };         // naming method 1-5
    SInt16 doPromptForBaseName { 0 }; // ask for the base name before each print (method 1)
    SInt16 spare2 { 0 };
    UInt8 reserved[128] {};
};
#pragma pack(pop)
static_assert(sizeof(tPrintToFilePrefs) == 570);
static_assert(offsetof(tPrintToFilePrefs, orientation) == 362 && offsetof(tPrintToFilePrefs, saveFileType) == 366);
static_assert(offsetof(tPrintToFilePrefs, baseName) == 368 && offsetof(tPrintToFilePrefs, extension) == 400);
static_assert(offsetof(tPrintToFilePrefs, forceOrientation) == 432 && offsetof(tPrintToFilePrefs, nameType) == 436);
static_assert(offsetof(tPrintToFilePrefs, spare2) == 440 && offsetof(tPrintToFilePrefs, reserved) == 442);

// The global record; its folder comes first, so the pointer also serves as
// the folder record.
tPrintToFilePrefs* getMyPrintToFilePrefs();
// All 570 bytes zero, then the factory values: a folder never chosen
// (-9999, -9999, alias 4501, create switch on), landscape, rotation 2, JPEG
// (type 3, ".jpg"), "Print", naming method 1. 0 for a null record, else 1.
short setMyPrintToFilePrefToFactoryDefaults(tPrintToFilePrefs* prefs);
// After the legacy import: file type 1 becomes 3.
void validatePrintToFilePrefs(tPrintToFilePrefs* prefs);

// The extension (with its dot) of a file type: 2 and 6 ".tif", 3 and 10
// ".jpg", 4 ".pct", 5 ".raw", 7 ".tga", 8 ".PSD", 9 ".PNG"; ".???" for any
// other.
CStr255_AC getExtensionFromFileType(short type);

// The file name, without extension, of a rendered page of `canvas`, by the
// naming method: 2 the canvas's name, 3 the current image's name without
// its extension, 5 "YYYYMMDD_" and the time (hours without a leading zero,
// then two-digit minutes and seconds), any other the base name.
CStr255_AC getPrintToFileName(tNewCanvasSizesVersion14* canvas);
// The file name of a copied source image: 3 the current image's name
// without extension, 4 "<canvas>_<number>_<image name without extension>",
// 2 the canvas's name, any other the base name.
CStr255_AC getPrintToFileName(tNewCanvasSizesVersion14* canvas, short number);

// The parts the output file names are made of (print to file, CD and
// flash): the current image's file name without its extension (empty
// without an input handler), and "YYYYMMDD_" with the time (hours without a
// leading zero, two-digit minutes and seconds).
CStr255_AC CurrentImageBaseName();
CStr255_AC DateAndTimeName();

// With naming method 1 and the prompt switch on: asks for the base name in
// window 1291 (field 'text'); 'ok  ' stores the text (cut to 31 characters)
// as the base name. False only when the operator cancelled (or the window
// cannot be made); true at once otherwise.
bool promptForBaseName();

// The base-name window of view resource 1291 is a TBaseNameWindow of the
// sittings layer (sittings/SittingStartWindows.h): its buttons 'ok  ' and
// 'cncl' end it with their identifiers.

// Start-up: finds the print-to-file folder again through its alias. When
// the alias does not resolve, with the create switch on the folder "PRINT
// TO FILE FOLDER ƒ" is created (or found) beside the application, taken
// into the record and saved as the record's alias; with the switch off the
// operator is told that the folder does not exist. `status` is the splash
// window's status line (may be null). True when the record names a folder
// afterwards.
bool validatePrintToFileFolder(TView* status);

// The writer object of "OldPrintToFilePrefs" (455 bytes for the factory
// values). A string longer than 31 characters fails the read with
// paramErr; errors go on to the caller.
class TPrintToFilePrefObject : public MStreamable_AC {
public:
    void ReadFrom(CStream_AC* stream) override;
    void WriteTo(CStream_AC* stream) const override;
    MStreamable_AC* Clone() const override;
};

void myWritePrintToFilePref(bool synchronize);
void myReadPrintToFilePref();
