#pragma once
// Names of the image files written into sitting folders, backups, discs and
// print-to-file folders: built from a base name, an image number and an
// extension, split back into those parts, and searched for the next name
// that is free in a folder. The number format and the base-name type come
// from the base-name record of the start-sitting preferences
// (getBaseNamePrefPtr); type 3 is the Pazu scheme "MDYYLLLLNNNNN.EXT",
// type 6 the time stamp "%Y%m%d%H%M%S". Names are MacRoman; a name that goes
// into an FSSpec holds at most 63 bytes and the building functions keep to
// that. A '/' in a name is one character of that name (':' on disk).
//
// Contract of the unique-name searches: they only test which names exist;
// they create nothing. A file that another program creates between the test
// and the caller's write is not seen, so every writer of a name found here
// creates its file without replacing one that exists (O_EXCL, a rename that
// does not replace) and, when that fails because the name was taken
// meanwhile, searches again. Main thread only: they read the global
// start-sitting preferences.

#include "foundation/CopyFileNames.h"

#include "base/CStr255_AC.h"
#include "base/MacTypes.h"

#include <cstddef>

struct FSSpec;

using tNumberText = TemplatePascalStr<32>;

// The bound of the unique-name searches.
inline constexpr long kMaxFileNameLoop = 99999;
// The longest print-to-file names built (FSSpec names: kMaxFileNameLength).
inline constexpr std::size_t kMaxPrintToFileNameLength = 31;

// ---- Building names ----------------------------------------------------

// The name of a captured or copied image: "<base>_<number><ext>" (a trailing
// "_" of the base not doubled), the number zero-padded to `digits` with
// `padWithZeros`, the base cut so that the name keeps to 63 bytes. With the
// Pazu type and a Pazu base: base + "%05i" + ext, uncut.
CStr255_AC createName(const CStr255_AC& base, long number, const CStr255_AC& ext, bool padWithZeros, short digits);
// The number text by the preferences followed by `ext`, with "<prefix>_" in
// front when `prefix` is not empty. Not capped.
CStr255_AC createNameNew(const CStr255_AC& prefix, long number, const CStr255_AC& ext);
// The name of an image in a sitting folder by the preferences (Pazu prefix,
// time stamp, or FormFileName with the preferences' number format).
CStr255_AC createNameForSittingImages(const CStr255_AC& base, long number, const CStr255_AC& ext);

// base + "_" + numberText + ext under the 63-byte cap: the extension gets its
// "." and is cut to 8 characters, the base is cut to the room left, and the
// "_" is written only between a base and a number text.
CStr255_AC FormFileName(const CStr255_AC& base, const CStr255_AC& numberText, const CStr255_AC& ext);
CStr255_AC FormFileName(const CStr255_AC& base, long number, const CStr255_AC& ext, bool padWithZeros, short digits);
// The same with the 31-byte cap of print-to-file names.
CStr255_AC FormFileNameOld(const CStr255_AC& base, const CStr255_AC& numberText, const CStr255_AC& ext);
CStr255_AC FormFileNameOld(const CStr255_AC& base, long number, const CStr255_AC& ext, bool padWithZeros, short digits);

// The number text: empty for -1; 1-6 digits (at least the number's own),
// negatives as 0, at most 10^digits - 1; zero-padded with the flag, else
// right-aligned in blanks ("%4i").
tNumberText FormImageNumber(long number, bool padWithZeros, short digits);
// FormImageNumber with the preferences' padding and digit count.
tNumberText FormImageNumberAsPerPrefs(long number);
// base to the power `exponent` (>= 0); 1 for exponent 0.
long simplePower(short base, short exponent);

// ---- Splitting names ---------------------------------------------------

// The name before its extension (the whole name when it has none).
CStr255_AC getBaseNameFromName(const CStr255_AC& name);
// Splits `name` at the last `separator`: `base` before it, `ext` from it on.
// Both stay empty when the separator does not occur. -1 for an empty name,
// else 0.
short getBaseNameAndExtension(const CStr255_AC& name, CStr255_AC& base, CStr255_AC& ext, const CStr255_AC& separator);
// The extension of a source file's name, ending before a blank that follows
// it (".jpg" for "IMG_0001.jpg copy"); ".gen" when the name has none.
CStr255_AC getExtensionFromSourceFile(const CStr255_AC& name);
// The extension written for a save type: 2 ".TIF", 3 ".jpg", 5 ".pct",
// 6 ".tif"; empty for any other.
CStr255_AC getExtensionFromInputType(short saveType);
// The number at the end of a name's base: the longest run of digits among its
// last `digits` characters; -1 when there is none, and -1 with a message for
// a digit count outside 1-9.
long getImageNumberFromFileName(const tNumberText& name, short digits);

// ---- The Pazu scheme ---------------------------------------------------

// The eight-character prefix (month letter, day letter, two-digit year,
// "%04i" location) of a date and location. 0; -1 for a location of 0 or
// less, -31 for a bad month, -32 for a bad day, -33 for a year outside
// 2000-2040, with `prefix` untouched.
short formPazuBasePrefix(CStr255_AC& prefix, const DateTimeRec& when, short locationId);
// The same for the current local date.
short formPazuBasePrefix(CStr255_AC& prefix, short locationId);
// Appends the number as "%05i": 0; -1 (name untouched) for a negative number.
short formPazuFileNameNoExt(CStr255_AC& name, long number);
bool validPazuMonth(char c);
bool validPazuDay(char c);
// True when the first three characters are a month letter, a day letter and
// a digit (only these three are tested).
bool validatePazuBaseFileName(const CStr255_AC& name);
// With a Pazu name, `number` becomes the five digits after the prefix (1 when
// they hold no positive value); otherwise it is left alone. Always true.
bool getImageNumberFromPazuBaseFileName(const CStr255_AC& name, long& number);

// ---- Unique names ------------------------------------------------------
// The FSSpec names the folder searched (volume and parent id); its name is
// overwritten with each candidate and holds the result. See the contract at
// the top of this file.

// Sitting-image names (createNameForSittingImages) from `counter` on;
// `counter` ends at the number of the name returned. `padWithZeros` has no
// effect. After kMaxFileNameLoop taken names the last one is returned.
CStr255_AC getUniqueName(const CStr255_AC& base, long& counter, const CStr255_AC& ext, bool padWithZeros,
                         FSSpec* fileSpec);
// The next free name after an existing file's name, counting on from the
// number in it.
CStr255_AC getUniqueNameFromExisting(FSSpec* fileSpec);
// The whole base name kept, counting from `startNumber`.
CStr255_AC getUniqueNameFromExistingForCustomerMode(FSSpec* fileSpec, long startNumber);
// Print-to-file names: zero-padded, 31-byte cap, counting from `counter`.
CStr255_AC getUniqueNameForPrintToFile(const CStr255_AC& base, long& counter, const CStr255_AC& ext, short digits,
                                       FSSpec* fileSpec);
// The " copy" names of duplicated files (getUniqueNameWithCopy...) are in
// foundation/CopyFileNames.h, which the file copies use as well.
