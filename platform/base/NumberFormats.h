#pragma once
// The international number utilities: number format strings compiled into
// format records (NumFormatString) with the system's number parts table,
// numbers (80-bit extended) turned into text with them and texts parsed back.
//
// Format strings: up to three parts separated by ';' (positive; negative;
// zero). In a part, '#' is a digit shown only when needed, '0' a digit
// always shown, '.' the decimal point, ',' the thousands separator (in the
// integer digits), '%' multiplies by 100; text in single quotes and any other
// character is literal, kept before or after the number as it stands in the
// part. A number with more integer digits than the part has digit places
// cannot be shown (fFormatOverflow). Without a negative part a negative
// number gets "-" before it.
//
// The number parts table is the 172-byte record of the system's 'itl4'
// resource 0 (built in, served by the Resource Manager): the characters of
// the tokens above. NumberPartsFromItl4 reads it out of the resource.

#include "MacTypes.h"

#include <cstddef>
#include <functional>

// 80-bit extended (sign and 15-bit exponent, 64-bit mantissa with its
// integer bit), as the Mac's SANE stores it (host order fields).
struct extended80 {
    UInt16 exp;
    UInt16 man[4];
};
static_assert(sizeof(extended80) == 10);
void dtox80(const double* x, extended80* x80);
double x80tod(const extended80* x80);

using WideChar = UInt16; // one character (high byte 0 for one-byte characters)
struct WideCharArr {
    SInt16 size;
    WideChar data[10];
};
struct NumberParts {
    SInt16 version;
    WideChar data[31]; // the token characters, index token - 1
    WideCharArr pePlus;
    WideCharArr peMinus;
    WideCharArr peMinusPlus;
    WideCharArr altNumTable;
    char reserved[20];
};
static_assert(sizeof(NumberParts) == 172);

// Tokens of the number parts table.
enum : short {
    tokLeftQuote = 1,
    tokRightQuote = 2,
    tokLeader = 4,    // '#': a digit shown only when needed
    tokZeroLead = 6,  // '0': a digit always shown
    tokPercent = 7,
    tokPlusSign = 8,
    tokMinusSign = 9,
    tokThousands = 10,
    tokSeparator = 12, // between the parts of a format
    tokEscape = 13,
    tokDecPoint = 14,
};

struct NumFormatString {
    UInt8 fLength;
    UInt8 fVersion;
    char data[254];
};
static_assert(sizeof(NumFormatString) == 256);

using FormatStatus = SInt16;
using FormatResultType = SInt8;
enum : SInt8 {
    fFormatOK = 0,
    fBestGuess = 1,
    fOutOfSynch = 2,
    fSpuriousChars = 3,
    fMissingDelimiter = 4,
    fExtraDecimal = 5,
    fMissingLiteral = 6,
    fExtraExp = 7,
    fFormatOverflow = 8,
    fFormStrIsNAN = 9,
    fBadPartsTable = 10,
    fExtraPercent = 11,
    fExtraSeparator = 12,
    fEmptyFormatString = 13,
};

// The built-in 'itl4' resource 0 (big-endian, as resources are): its
// default-parts offset (the 32-bit value at byte 36) points at the table.
std::size_t BuiltInItl4Size();
void BuiltInItl4(unsigned char* out); // BuiltInItl4Size() bytes
// The number parts table of an 'itl4' resource image; false when the image
// is too short for its offset.
bool NumberPartsFromItl4(const unsigned char* itl4, std::size_t size, NumberParts* parts);

// Compiles a format string (MacRoman, length-prefixed); fFormatOK or the
// reason it cannot be used (fEmptyFormatString, fExtraDecimal,
// fExtraSeparator, fExtraPercent, fMissingDelimiter, fFormStrIsNAN when it
// has no digit place, fBadPartsTable).
FormatStatus StringToFormatRec(ConstStr255Param inString, const NumberParts* partsTable, NumFormatString* outString);
// The format string a record was compiled from.
FormatStatus FormatRecToString(const NumFormatString* myCanonical, const NumberParts* partsTable, Str255 outString);
// A number as text in the format; fFormatOK, or fFormatOverflow (the
// integer digits do not fit, or the number is not finite), fBadPartsTable.
FormatStatus ExtendedToString(const extended80* x, const NumFormatString* myCanonical,
                              const NumberParts* partsTable, Str255 outString);
// Parses a text with the format: fFormatOK when it matches the format,
// fBestGuess when it is a number that does not match it exactly (missing or
// extra literal text, more digits than the format has places), otherwise
// the reason it is no number (fSpuriousChars, fExtraDecimal, fOutOfSynch
// for an empty text ...). `x` is set for fFormatOK and fBestGuess.
FormatStatus StringToExtended(ConstStr255Param source, const NumFormatString* myCanonical,
                              const NumberParts* partsTable, extended80* x);
