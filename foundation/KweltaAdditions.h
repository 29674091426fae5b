#pragma once
// Small operations over Qt's string, date and byte types that the rest of the
// program uses: pattern date formatting, numeric name ordering, strings from
// bounded byte buffers, character deletion, multi-replacement, hex dumps.
// A null QString stands for "no string" (nil).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>

class QDateTime;

enum NSComparisonResult : int {
    NSOrderedAscending = -1,
    NSOrderedSame = 0,
    NSOrderedDescending = 1,
};

using NSStringEncoding = unsigned;
enum : NSStringEncoding {
    NSASCIIStringEncoding = 1,
    NSUTF8StringEncoding = 4,
    NSISOLatin1StringEncoding = 5,
    NSUTF16StringEncoding = 10, // host order unless a byte-order mark says otherwise
    NSMacOSRomanStringEncoding = 30,
    NSUTF16BigEndianStringEncoding = 101,
    NSUTF16LittleEndianStringEncoding = 102,
    NSUTF32StringEncoding = 103, // host order unless a byte-order mark says otherwise
    NSUTF32BigEndianStringEncoding = 104,
    NSUTF32LittleEndianStringEncoding = 105,
};

// `date` formatted with a Unicode date pattern (UTS #35) in English:
// y yy yyyy Y (ISO week-based year) M MM MMM MMMM d dd H HH h hh
// m mm s ss S... a E EEE EEEE Z ZZZZ ZZZZZ z zzzz and 'quoted text' ('' is a
// quote). A pattern letter outside this set, or an invalid date, gives null.
QString stringWithUTSFormat(const QDateTime& date, const QString& pattern);

// Case-insensitive, with runs of digits compared as numbers (file9 < file10).
NSComparisonResult numericalCaseInsensitiveCompare(const QString& a, const QString& b);

// A string from at most `maxLength` bytes (0: up to the terminator) of
// `bytes` in `encoding`, stopping at the first zero unit. 16- and 32-bit
// text starting with a byte-order mark is read in the mark's order (the mark
// is dropped); UTF-8 drops a leading EF BB BF when maxLength is 0 or above 3.
// Null for an unknown encoding, a maxLength smaller than one unit, or bytes
// that are not valid in the encoding; "" when there are no bytes.
QString stringWithCString(const char* bytes, std::size_t maxLength, NSStringEncoding encoding);

// A copy without any of the characters of `characterSet`.
QString stringByDeletingCharactersInSet(const QString& string, const QString& characterSet);

// Within [location, location + length): every occurrence of targets[i] is
// replaced by values[i] (by "" when values is shorter), for i in order. Null
// when the range lies outside the string.
QString stringByReplacingSubStrings(const QString& string, const QStringList& targets, const QStringList& values,
                                    Qt::CaseSensitivity options, qsizetype location, qsizetype length);

// Lines "%.8x  " + sixteen "%.2x " fields (an extra blank after the eighth,
// blanks past the end) + " |" + printable characters ('.' for others) + "|\n";
// the offset counts from the start of `data`. Lines equal to the one before
// collapse into "* last line repeated %u times\n". The range is clipped to
// the data.
QString hexdump(const QByteArray& data, std::size_t offset, std::size_t length);

// Kept for the interface of the class family: always null.
QString pathToSelf();
