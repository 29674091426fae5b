/*
 * Provides string, date and byte helpers as free functions that share no state. Null and empty
 * strings differ throughout: null reports failure or an unsupported request, while a valid result
 * without characters is kept non-null, so callers can tell them apart with isNull(). Date
 * formatting walks the pattern and hands each run of a letter to DateField. Decoding looks up the
 * size of the encoding's unit, measures the text up to its terminator or limit, and then passes it
 * to the wide or the single-byte decoder.
 */
#include "foundation/KweltaAdditions.h"

#include "base/MacRoman.h"

#include <QDateTime>
#include <QLocale>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// --- Date patterns ----------------------------------------------------------

QString Padded(long long value, int width)
{
    // The width is a minimum: 7 at width 2 gives 07, while 2024 at width 1 stays 2024.
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The sign is taken off before dividing, so hours and minutes are both non-negative: -12600
// seconds is 210 minutes and gives -0330, or -03:30 with the colon. Leftover seconds are dropped.
QString Offset(int seconds, bool withColon)
{
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int minutes = (seconds < 0 ? -seconds : seconds) / 60;
    return sign + Padded(minutes / 60, 2) + (withColon ? QStringLiteral(":") : QString()) + Padded(minutes % 60, 2);
}

// One pattern field: `count` repetitions of `letter`. Null when unsupported.
QString DateField(const QDateTime& dt, QChar letter, int count)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    const QLocale english = QLocale::c();
    switch (letter.unicode()) {
    case 'y':
        // Only the two-letter form shortens the year; other counts pad it to at least that many
        // digits.
        return count == 2 ? Padded(date.year() % 100, 2) : Padded(date.year(), count);
    case 'Y': {
        int weekYear = date.year();
        // weekNumber stores the year that owns the ISO week, which can differ from the calendar
        // year: 30 December 2024 lies in week 1 of 2025, so Y gives 2025.
        date.weekNumber(&weekYear);
        return count == 2 ? Padded(weekYear % 100, 2) : Padded(weekYear, count);
    }
    case 'M':
        if (count <= 2)
            return Padded(date.month(), count);
        if (count == 3)
            return english.monthName(date.month(), QLocale::ShortFormat);
        if (count == 4)
            return english.monthName(date.month(), QLocale::LongFormat);
        return english.monthName(date.month(), QLocale::NarrowFormat);
    case 'd':
        // A run that is too long gives null here and in the time fields below, which makes the
        // whole format fail.
        return count <= 2 ? Padded(date.day(), count) : QString();
    case 'E':
        if (count <= 3)
            return english.dayName(date.dayOfWeek(), QLocale::ShortFormat);
        if (count == 4)
            return english.dayName(date.dayOfWeek(), QLocale::LongFormat);
        return english.dayName(date.dayOfWeek(), QLocale::NarrowFormat);
    case 'a':
        return time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    case 'H':
        return count <= 2 ? Padded(time.hour(), count) : QString();
    case 'h': {
        // Midnight and noon both show as 12, and hour 13 as 1.
        const int h12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
        return count <= 2 ? Padded(h12, count) : QString();
    }
    case 'm':
        return count <= 2 ? Padded(time.minute(), count) : QString();
    case 's':
        return count <= 2 ? Padded(time.second(), count) : QString();
    case 'S': {
        // Fractional seconds, truncated to `count` digits.
        QString digits = Padded(time.msec(), 3);
        // For 45 ms the digits are 045: S gives 0, SS gives 04, and SSSSS gives 04500, because the
        // time holds nothing finer than milliseconds.
        if (count <= 3)
            return digits.left(count);
        return digits + QString(count - 3, QLatin1Char('0'));
    }
    case 'Z':
        // For an offset of 7200 seconds, Z to ZZZ give +0200, ZZZZ gives GMT+02:00 and ZZZZZ gives
        // +02:00. A zero offset shortens the last two to GMT and Z.
        if (count <= 3)
            return Offset(dt.offsetFromUtc(), false);
        if (count == 4)
            return dt.offsetFromUtc() == 0 ? QStringLiteral("GMT") : QStringLiteral("GMT") + Offset(dt.offsetFromUtc(), true);
        if (count == 5)
            return dt.offsetFromUtc() == 0 ? QStringLiteral("Z") : Offset(dt.offsetFromUtc(), true);
        return {};
    case 'z':
        if (count <= 3)
            return dt.timeZoneAbbreviation();
        if (count == 4)
            return dt.timeZone().displayName(dt, QTimeZone::LongName, english);
        return {};
    default:
        return {};
    }
}

// --- Strings from bytes -----------------------------------------------------

enum class ByteOrderOf { Host, Big, Little };

// The unit is the size in bytes of one code unit. The order matters only for units above one byte.
struct EncodingInfo {
    std::size_t unit { 1 };
    ByteOrderOf order { ByteOrderOf::Host };
};

// Answers false and leaves info unchanged for an encoding not listed, so the caller can refuse it
// before reading any byte.
bool LookUpEncoding(NSStringEncoding encoding, EncodingInfo& info)
{
    switch (encoding) {
    case NSASCIIStringEncoding:
    case NSUTF8StringEncoding:
    case NSISOLatin1StringEncoding:
    case NSMacOSRomanStringEncoding:
        info = { 1, ByteOrderOf::Host };
        return true;
    case NSUTF16StringEncoding:
        info = { 2, ByteOrderOf::Host };
        return true;
    case NSUTF16BigEndianStringEncoding:
        info = { 2, ByteOrderOf::Big };
        return true;
    case NSUTF16LittleEndianStringEncoding:
        info = { 2, ByteOrderOf::Little };
        return true;
    case NSUTF32StringEncoding:
        info = { 4, ByteOrderOf::Host };
        return true;
    case NSUTF32BigEndianStringEncoding:
        info = { 4, ByteOrderOf::Big };
        return true;
    case NSUTF32LittleEndianStringEncoding:
        info = { 4, ByteOrderOf::Little };
        return true;
    default:
        return false;
    }
}

// Builds the value from its most significant byte down, one byte at a time, so p needs no
// alignment. The bytes FE FF give 0xFEFF when read as big-endian and 0xFFFE as little-endian.
std::uint32_t ReadUnit(const unsigned char* p, std::size_t unit, bool bigEndian)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < unit; ++i)
        v |= std::uint32_t(p[bigEndian ? i : unit - 1 - i]) << (8 * (unit - 1 - i));
    return v;
}

QString DecodeWide(const unsigned char* p, std::size_t count, const EncodingInfo& info)
{
    const std::size_t unit = info.unit;
    bool big = info.order == ByteOrderOf::Big
        || (info.order == ByteOrderOf::Host && QSysInfo::ByteOrder == QSysInfo::BigEndian);
    // A byte-order mark sets the order and is not part of the text.
    if (count >= unit) {
        // The mark also overrides an encoding that names its order: text starting FF FE is read as
        // little-endian even under NSUTF16BigEndianStringEncoding.
        if (ReadUnit(p, unit, true) == 0xFEFF) {
            big = true;
            p += unit;
            count -= unit;
        } else if (ReadUnit(p, unit, false) == 0xFEFF) {
            big = false;
            p += unit;
            count -= unit;
        }
    }
    QString out;
    out.reserve(static_cast<qsizetype>(count / unit));
    // Trailing bytes that do not fill a unit are ignored.
    for (std::size_t i = 0; i + unit <= count; i += unit) {
        const std::uint32_t v = ReadUnit(p + i, unit, big);
        if (unit == 2) {
            // 16-bit units are copied unchecked, so surrogate pairs come through intact and a lone
            // surrogate is kept as well.
            out.append(QChar(static_cast<char16_t>(v)));
        } else {
            // One value beyond Unicode's range, or in the surrogate range, refuses the whole text.
            if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
                return {};
            const char32_t c = v;
            out.append(QString::fromUcs4(&c, 1));
        }
    }
    // Text that held only a byte-order mark ends up here without characters and must not look like
    // a failure.
    return out.isNull() ? QString(QLatin1String("")) : out;
}

QString DecodeBytes(const char* p, std::size_t count, NSStringEncoding encoding)
{
    const auto size = static_cast<qsizetype>(count);
    switch (encoding) {
    case NSASCIIStringEncoding:
        for (std::size_t i = 0; i < count; ++i)
            if (static_cast<unsigned char>(p[i]) > 0x7F)
                return {};
        return QString::fromLatin1(p, size);
    case NSISOLatin1StringEncoding:
        return QString::fromLatin1(p, size);
    case NSMacOSRomanStringEncoding:
        return QString::fromStdString(MacRomanToUtf8(std::string_view(p, count)));
    case NSUTF8StringEncoding: {
        // The leading mark has been dealt with by the caller: keep any other.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        QString text = decoder.decode(QByteArrayView(p, size));
        // A reported decoding error refuses the whole text instead of returning it with
        // replacement characters.
        if (decoder.hasError())
            return {};
        return text;
    }
    default:
        return {};
    }
}

} // namespace

// Copies quoted text and non-letters, and replaces each run of one ASCII letter by its field. At
// 15:00 the pattern h 'o''clock' a gives 3 o'clock PM.
QString stringWithUTSFormat(const QDateTime& date, const QString& pattern)
{
    if (!date.isValid())
        return {};
    QString out(QLatin1String(""));
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            if (i + 1 < n && pattern[i + 1] == QLatin1Char('\'')) {
                out += QLatin1Char('\'');
                i += 2;
                continue;
            }
            // Quoted text up to the closing quote ('' inside is one quote).
            ++i;
            // A quote that is never closed is no error: the rest of the pattern is taken
            // literally.
            while (i < n) {
                if (pattern[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && pattern[i + 1] == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += pattern[i++];
            }
            continue;
        }
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            qsizetype j = i;
            // A run ends at the first different letter, so yyyyMMdd splits into three fields
            // without separators.
            while (j < n && pattern[j] == c)
                ++j;
            const QString field = DateField(date, c, static_cast<int>(j - i));
            // Only null means unsupported; a field that is merely empty does not stop the
            // formatting.
            if (field.isNull())
                return {};
            out += field;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Walks both strings together, and the first difference decides. For file9 and file10 the letters
// match, then the digit run 9 is shorter than 10, so file9 comes first.
NSComparisonResult numericalCaseInsensitiveCompare(const QString& a, const QString& b)
{
    auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && isDigit(a[ie]))
                ++ie;
            while (je < b.size() && isDigit(b[je]))
                ++je;
            // Compare the numbers: without leading zeros, the longer is larger.
            qsizetype is = i, js = j;
            // Stopping one short of the end keeps the last digit, so 000 counts as 0 and not as an
            // empty number.
            while (is < ie - 1 && a[is] == QLatin1Char('0'))
                ++is;
            while (js < je - 1 && b[js] == QLatin1Char('0'))
                ++js;
            // Comparing lengths and then digits avoids converting to an integer, so a run of any
            // length cannot overflow.
            if (ie - is != je - js)
                return ie - is < je - js ? NSOrderedAscending : NSOrderedDescending;
            for (; is < ie; ++is, ++js)
                if (a[is] != b[js])
                    return a[is] < b[js] ? NSOrderedAscending : NSOrderedDescending;
            // Equal numbers are passed over whole, even with different zero padding. So a7 and
            // a007 compare as NSOrderedSame although the strings differ.
            i = ie;
            j = je;
            continue;
        }
        // Characters, and a digit against a non-digit, are ordered by their case-folded code unit,
        // not by the rules of a language.
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb ? NSOrderedAscending : NSOrderedDescending;
        ++i;
        ++j;
    }
    // When one string runs out first, the one with characters left is the larger.
    if (i < a.size())
        return NSOrderedDescending;
    if (j < b.size())
        return NSOrderedAscending;
    return NSOrderedSame;
}

QString stringWithCString(const char* bytes, std::size_t maxLength, NSStringEncoding encoding)
{
    EncodingInfo info;
    if (!bytes || !LookUpEncoding(encoding, info))
        return {};
    // Zero is exempt because it means no limit.
    if (maxLength != 0 && maxLength < info.unit)
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);

    if (info.unit > 1) {
        // Whole units up to the first zero unit or maxLength bytes.
        std::size_t count = 0;
        // Without a limit the buffer must contain a zero unit, as nothing else ends the loop. With
        // a limit of 5 and two-byte units it stops after 4 bytes, since a third unit would not
        // fit.
        while (maxLength == 0 || count + info.unit <= maxLength) {
            bool zero = true;
            // All bytes of the unit must be zero: the letter A stored as 41 00 does not end the
            // text.
            for (std::size_t k = 0; k < info.unit; ++k)
                zero = zero && p[count + k] == 0;
            if (zero)
                break;
            count += info.unit;
        }
        if (count == 0)
            return QString(QLatin1String(""));
        return DecodeWide(p, count, info);
    }

    std::size_t start = 0;
    std::size_t limit = maxLength;
    // The limit must exceed 3 because taking the mark off a limit of exactly 3 would leave 0,
    // which the loop below reads as unlimited. A limit of 5 leaves 2. Later bytes are read only
    // when the earlier ones matched, so a short terminated text is not overrun.
    if (encoding == NSUTF8StringEncoding && (maxLength == 0 || maxLength > 3) && p[0] == 0xEF && p[1] == 0xBB
        && p[2] == 0xBF) {
        start = 3;
        if (maxLength != 0)
            limit = maxLength - 3;
    }
    std::size_t count = 0;
    // The limit is tested before the byte, so nothing at or beyond it is read.
    while ((limit == 0 || count < limit) && p[start + count] != 0)
        ++count;
    if (count == 0)
        return QString(QLatin1String(""));
    QString text = DecodeBytes(bytes + start, count, encoding);
    return text;
}

QString stringByDeletingCharactersInSet(const QString& string, const QString& characterSet)
{
    if (string.isNull())
        return {};
    // Compare whole characters: a surrogate pair is one member of the set.
    auto characterAt = [](const QString& s, qsizetype i, qsizetype& width) {
        // Taking the halves of a pair separately would also strip half of other characters that
        // share the same surrogate. A lone surrogate counts as a character of its own.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            width = 2;
            return QChar::surrogateToUcs4(s[i], s[i + 1]);
        }
        width = 1;
        return char32_t(s[i].unicode());
    };
    std::vector<char32_t> set;
    // characterAt sets w to the units it used, and that moves the loop on to the next whole
    // character.
    for (qsizetype i = 0, w = 1; i < characterSet.size(); i += w)
        set.push_back(characterAt(characterSet, i, w));

    QString out(QLatin1String(""));
    for (qsizetype i = 0, w = 1; i < string.size(); i += w) {
        const char32_t c = characterAt(string, i, w);
        bool inSet = false;
        for (char32_t s : set)
            inSet = inSet || s == c;
        if (!inSet)
            out += string.mid(i, w);
    }
    return out;
}

QString stringByReplacingSubStrings(const QString& string, const QStringList& targets, const QStringList& values,
                                    Qt::CaseSensitivity options, qsizetype location, qsizetype length)
{
    // Written as a subtraction so that location + length cannot overflow; location has already
    // been checked against the size.
    if (string.isNull() || location < 0 || length < 0 || location > string.size() || length > string.size() - location)
        return {};
    // The range is cut out first, so a match that straddles either edge is not found.
    QString working = string.mid(location, length);
    // Each pass works on the result of the one before: with targets a, b and values b, c, an a in
    // the text ends up as c.
    for (qsizetype i = 0; i < targets.size(); ++i) {
        if (targets[i].isEmpty())
            continue; // an empty target occurs nowhere
        const QString value = i < values.size() ? values[i] : QString();
        working.replace(targets[i], value, options);
    }
    QString out = string.left(location) + working + string.mid(location + length);
    return out.isNull() ? QString(QLatin1String("")) : out;
}

QString hexdump(const QByteArray& data, std::size_t offset, std::size_t length)
{
    const auto size = static_cast<std::size_t>(data.size());
    // The offset is clipped first, otherwise size - offset would wrap around. For 20 bytes with
    // offset 16 and length 100, the length becomes 4.
    if (offset > size)
        offset = size;
    if (length > size - offset)
        length = size - offset;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());

    QString out(QLatin1String(""));
    QString previous;
    unsigned repeats = 0;
    // Lines start at the offset itself and are not aligned to 16: from offset 5 the next line
    // starts at 21, shown as 00000015.
    for (std::size_t lineStart = offset; lineStart < offset + length; lineStart += 16) {
        const std::size_t run = std::min<std::size_t>(16, offset + length - lineStart);
        std::string line;
        char field[8];
        for (std::size_t k = 0; k < 16; ++k) {
            if (k < run) {
                std::snprintf(field, sizeof field, "%.2x ", bytes[lineStart + k]);
                line += field;
            } else {
                // Three blanks are as wide as one field, so the character column of a short last
                // line stays aligned.
                line += "   ";
            }
            if (k == 7)
                line += ' ';
        }
        line += " |";
        for (std::size_t k = 0; k < run; ++k) {
            const unsigned char c = bytes[lineStart + k];
            line += (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '.';
        }
        line += '|';

        const QString text = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
        // The address is not part of the compared text, or no two lines would ever match. A
        // shorter last line differs through its padding and is printed.
        if (!previous.isNull() && text == previous) {
            ++repeats;
            continue;
        }
        // The count goes out just before the next different line. Three equal lines give one
        // printed line and a count of 2.
        if (repeats) {
            out += QString::asprintf("* last line repeated %u times\n", repeats);
            repeats = 0;
        }
        out += QString::asprintf("%.8llx  ", static_cast<unsigned long long>(lineStart)) + text + QLatin1Char('\n');
        previous = text;
    }
    // Data that ends in repeated lines has no later line to trigger the count, so it is written
    // here.
    if (repeats)
        out += QString::asprintf("* last line repeated %u times\n", repeats);
    return out;
}

QString pathToSelf()
{
    return {};
}
