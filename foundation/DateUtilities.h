#pragma once
// The current date and time as the texts used in file names, folder names,
// print logs and job records; rotation constants and rectangle orientation;
// long file names to and from 255-byte MacRoman strings.

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

struct FSSpec;

// Date forms: 0 and 3 "03-05-2026", 1 "Thursday, March 5, 2026",
// 2 "Thu, Mar 5, 2026", 4 "2026-03-05", 99 "20260305"; any other mode as 2.
CStr255_AC getCurrentDateString(short mode);

// "90507" for 9:05:07, "140507" for 14:05:07.
CStr255_AC getTimeString(DateTimeRec* date);
// 12-hour time: "2:05:07PM", "12:30:00PM", "0:30:00AM".
CStr255_AC getTimeString2(DateTimeRec* date);
CStr255_AC getCurrentTimeString();
CStr255_AC getCurrentTimeString2();

// Formats the current local time with strftime into `out` (80 bytes with the
// terminating zero); `format` defaults to "%Y%m%d%H%M%S" and may have at most
// 127 characters. False, with `out` empty, for a longer format or a result
// that does not fit.
bool getStdCDateTime(char* out, const char* format);

// Rotation constants: 1 = 270, 2 = 90, 3 = 0, 4 = 180 degrees.
short degreesToConstant(short degrees);
short constantToDegrees(short constant);

// Orientation: 1 landscape (wider than high), 2 portrait (squares included).
bool isLandscape(Rect r);
short getRectOrientation(Rect r);

// Long name to MacRoman, at most 255 bytes; characters MacRoman lacks
// become '^'.
void unicodeToPascalString(const HFSUniStr255& name, CStr255_AC& out);

// MacRoman C string to a long name: 0 on success, 4 for no text, 5 when it
// needs more than 255 code units.
short ConvertCStringToHFSUniStr(const char* text, HFSUniStr255* out);

// The item's long name, under which files are shown, compared and sorted:
// the real disk name in MacRoman (at most 255 bytes), or the FSSpec's own
// (possibly shortened) name when the item cannot be read. A missing item is
// no error and is not logged.
CStr255_AC GetFullFileName(const FSSpec* fileSpec);

// Fills `fileSpec` for the existing item at a POSIX path (a zero-terminated
// string). The error of the look-up when there is no such item; `fileSpec` is
// then left as it was.
OSErr myMakeFSSpecFromPath(const unsigned char* path, FSSpec* fileSpec);
