#pragma once
// Length-prefixed (MacRoman) string helpers used throughout the system:
// copies, appends and comparisons with the 255-character limit, conversions
// to and from C strings, and searches with 1-based positions.

#include "base/CStr255_AC.h"

void pstrcpy(unsigned char* dst, const unsigned char* src);
unsigned char* pStrcpy(unsigned char* dst, const unsigned char* src);
// Appends src to dst, keeping at most 255 characters.
void pstrcat(unsigned char* dst, const unsigned char* src);

// Same length and same bytes.
bool pstrcomp(const unsigned char* a, const unsigned char* b);
// Same length and same characters, ASCII letters compared without case.
bool pstrcomp2(const unsigned char* a, const unsigned char* b);
// -1, 0 or 1, ASCII letters compared without case; a prefix sorts first.
short pstrcomp3(const unsigned char* a, const unsigned char* b);

// Length-prefixed to C string (dst needs 256 bytes) and back (cut at 255);
// both do nothing when either pointer is null.
void ptocStrcpy(char* dst, const unsigned char* src);
void ctopStrcpy(unsigned char* dst, const char* src);

// Upper-cases the ASCII letters of a C string in place; false for null.
bool toUpperString(char* s);

// 1-based position of the first occurrence of `pattern` in `text` (exact
// bytes), 0 when absent; an empty pattern is found at 1.
short FindPos(const CStr255_AC& pattern, CStr255_AC& text);
// The same, trying only start positions from after + 1 on.
short FindPosFromPosition(const CStr255_AC& pattern, CStr255_AC& text, short after);
// Position of the last occurrence, ASCII letters compared without case.
short FindPosInReverse(const CStr255_AC& pattern, CStr255_AC& text);

// True when `s` is not empty and holds only the digits 0-9.
bool IsCStrAllDigits(CStr255_AC s);

// The counter at the end of a name ("IMG_00042" gives 42), or -1 when there
// is none or it has more than `numOfDigits` (1-9) digits.
long ConvertCStrToLong(CStr255_AC s, short numOfDigits);
