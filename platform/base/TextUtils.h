#pragma once
// Text Utilities on length-prefixed MacRoman strings: number conversion,
// upper-casing and the system's comparisons of text.

#include "MacTypes.h"

// Reads a decimal number as the Toolbox does: leading blanks are skipped, a
// '+' or '-' sign is taken, then the leading digits are read; anything from
// the first other character on is ignored (no digits give 0). The value is
// 32-bit, as on the Mac: longer digit runs wrap around.
void StringToNum(ConstStr255Param theString, long* theNum);

// Writes `theNum` in decimal, with '-' when negative.
void NumToString(long theNum, Str255 theString);

// Upper-cases a length-prefixed string in place (MacRoman letters, accented
// ones included); with `diacSensitive` false diacritical marks are removed
// as well ("café" -> "CAFE").
void UpperString(StringPtr theString, bool diacSensitive);

// Compares two length-prefixed strings in the system's sort order: -1 when
// `a` sorts before `b`, 0 when equal, 1 when after. Letters sort by their
// base letter; case and diacritical marks count only where the flags say so
// and then only after the base letters ("Apple" < "apple" < "Äpple" with both
// flags on).
short RelString(ConstStr255Param a, ConstStr255Param b, bool caseSensitive, bool diacSensitive);

// RelString(a, b, caseSensitive, diacSensitive) == 0.
bool EqualString(ConstStr255Param a, ConstStr255Param b, bool caseSensitive, bool diacSensitive);

// The script-aware comparison of two texts (`aLen`, `bLen` bytes): the
// primary order ignores case and diacritical marks; texts equal in it are
// ordered by those marks and then by case, so only identical texts compare
// equal (0). -1 / 1 as RelString. The sort table handle is not used: the
// system's Roman rules are built in.
short CompareText(const void* aPtr, const void* bPtr, short aLen, short bLen, Handle itl2Handle = nullptr);
