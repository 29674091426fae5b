#pragma once
// The print-to-file record that every background job carries for the
// spooler application, and the spooler's own eight print-to-file sets,
// which share its layout. Normally the record carries the print-to-file
// naming; during a yearbook run it carries the yearbook settings instead.
// The record is 982 bytes, written big-endian into job files (a file
// format). Main thread only.

#include "foundation/FileIdentity.h"

#include "base/CStr255_AC.h"
#include "base/MStreamable_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

class CStream_AC;
struct tNewCanvasSizesVersion14;

inline constexpr short kPrintToFileSetCount = 8;

#pragma pack(push, 2)
// Every field starts zeroed: a job made from a fresh record carries no
// stray values in the fields its filling leaves alone.
struct tSpecialPrintToFilePref {
    tFolderFSSpec folder;              // destination folder
    SInt16 specialSwitch1 { 0 };       // yearbook settings, carried for the spooler
    CStr31_AC specialName;
    SInt16 specialSwitch2 { 0 };
    SInt16 orientation { 0 };          // 1 landscape, 2 portrait
    SInt16 rotation { 0 };             // direction of the quarter turn, 1 or 2
    SInt16 saveFileType { 0 };
    CStr63_AC baseName;                // file name without extension
    CStr31_AC extension;               // with the dot
    SInt16 forceOrientation { 0 };
    SInt16 specialMethod { 0 };        // 1 ordinary job; 3 first, 2 further images of a yearbook run
    SInt16 useDbFields4Name { 0 };     // names from student-database fields
    SInt16 dbField1 { 0 };
    SInt16 dbField2 { 0 };
    SInt16 dbField3 { 0 };
    SInt16 dbField4 { 0 };
    TemplatePascalStr<10> dbText1;     // joining texts
    TemplatePascalStr<10> dbText2;
    TemplatePascalStr<10> dbText3;
    TemplatePascalStr<10> dbText4;
    SInt16 setOption1 { 0 };           // values of the spooler's sets, carried only
    CStr63_AC parentFolderLongName;    // the folder holding the current folder item
    CStr63_AC grandparentFolderName;   // the folder holding that one
    SInt16 setOption2 { 0 };
    SInt16 limitSize { 0 };            // spooler set: size limit
    SInt16 noResize { 0 };             // spooler set: resizing off
    SInt16 uploadSite { 0 };           // spooler set: upload destination 1-5
    SInt16 setOption3 { 0 };
    SInt16 setOption4 { 0 };
    CStr255_AC setText;
    SInt16 setOption5 { 0 };
    SInt16 setOption6 { 0 };
    SInt16 setOption7 { 0 };
    UInt8 reserved[24] {};
};
#pragma pack(pop)
static_assert(sizeof(tSpecialPrintToFilePref) == 982);
static_assert(offsetof(tSpecialPrintToFilePref, specialSwitch1) == 362);
static_assert(offsetof(tSpecialPrintToFilePref, specialSwitch2) == 396);
static_assert(offsetof(tSpecialPrintToFilePref, baseName) == 404);
static_assert(offsetof(tSpecialPrintToFilePref, forceOrientation) == 500);
static_assert(offsetof(tSpecialPrintToFilePref, dbText1) == 514);
static_assert(offsetof(tSpecialPrintToFilePref, setOption1) == 554);
static_assert(offsetof(tSpecialPrintToFilePref, parentFolderLongName) == 556);
static_assert(offsetof(tSpecialPrintToFilePref, setOption2) == 684);
static_assert(offsetof(tSpecialPrintToFilePref, setText) == 696);
static_assert(offsetof(tSpecialPrintToFilePref, setOption5) == 952);
static_assert(offsetof(tSpecialPrintToFilePref, reserved) == 958);

// The yearbook run's method: 3 for its first image, 2 for the following
// ones, 1 (the start value) outside a run.
void setMySpecialPrintToFileMethod(short method);
// True while a yearbook run prints: its pages go to the spooler as jobs
// whose print-to-file record carries the run's naming.
bool IsYearbookRunPrinting();
// The yearbook run's special settings (copied).
void setMySpecialPrintToFilePref(tSpecialPrintToFilePref* pref);

// Fills `pref` for the current job: the parent and grandparent folder names
// of the current input handler's current folder item; in a yearbook run the
// special settings, the print-to-file folder and page settings, the current
// image's name and the student-database naming fields; otherwise the page
// settings, the canvas's print-to-file name and method 1 (the folder and the
// database fields stay as `pref` holds them).
void getMySpecialPrintToFilePrefs(tSpecialPrintToFilePref* pref, tNewCanvasSizesVersion14* canvas);

// The spooler's print-to-file set `n` (1-8); null for any other number.
tSpecialPrintToFilePref* getMyPrintToFileSetPrefs(short n);

// Host to file for a job file: the folder's numbers, the special switches,
// the page and naming numbers and the first set option; the other set
// values (bytes 684-695 and 952-957), strings and reserves stay as they are.
void swapFromHost_SpecialPrintToFilePref(tSpecialPrintToFilePref& pref, bool flag);

// Reads one of the spooler's sets from the data stored in its preference
// file under "PrintToFileSet <n>" (the caller gives the little-endian
// stream). A stream error is logged and ends the reading: the fields read
// keep their new values, the rest their old ones. Nothing for a number
// outside 1-8.
class TPrintToFileSetObject : public MStreamable_AC {
public:
    using MStreamable_AC::ReadFrom;
    void ReadFrom(CStream_AC* stream, short n);
    MStreamable_AC* Clone() const override;
};
