/*
 * Turns the bytes of an import text file into lines and the lines into fields stored in MacRoman.
 * DetectImportEncoding scans the file first; its ImportEncoding tells ImportLineReader how to read
 * and LineCharset how to judge a single line, and SplitImportLine takes that line's character set
 * to cut and convert the fields. Detection and reader work on the same TFile and move its mark, so
 * each sets it back to 0 before starting, and nothing else may move it between two calls of Next.
 * UTF-16 leaves the reader as UTF-8, so the later steps handle bytes only. Characters that
 * MacRoman lacks go through NearestMacRoman, which tries a similar letter, then a transliteration,
 * then "?".
 */
#include "Shared Stuff/School Photography/ImportText.h"

#include "base/MacRoman.h"
#include "files/TFile.h"
#include "system/Log.h"

#include <QList>
#include <QString>

#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// Size of the reader's buffer. A line that crosses the end of a block is gathered in fLine instead
// of being viewed in place, so the value affects copying, not the result.
constexpr std::size_t kReadBlockBytes = 64 * 1024;

// Checks UTF-8 as it streams past in blocks; a character may be cut by the
// end of a block.
class Utf8Checker {
public:
    // Keeps its state between calls: fNeeded is the number of continuation bytes still due, fLow
    // and fHigh the range of the next one. For "é" (C3 A9), C3 sets fNeeded to 1, A9 lies in 80-BF
    // and brings it back to 0. Once fValid is false it stays false.
    void Feed(std::string_view bytes)
    {
        for (char ch : bytes) {
            if (!fValid)
                return;
            const unsigned char c = static_cast<unsigned char>(ch);
            if (fNeeded == 0) {
                if (c < 0x80)
                    continue;
                fNonAscii = true;
                // C0 and C1 could only begin overlong forms of ASCII; they fall to the last
                // branch, with stray continuation bytes and F5-FF.
                if (c >= 0xC2 && c <= 0xDF) {
                    Start(1, 0x80, 0xBF);
                } else if (c == 0xE0) {
                    // A second byte below A0 would spell a character under U+0800, which has a
                    // shorter form.
                    Start(2, 0xA0, 0xBF);
                } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
                    Start(2, 0x80, 0xBF);
                } else if (c == 0xED) {
                    Start(2, 0x80, 0x9F); // no surrogates
                } else if (c == 0xF0) {
                    // A second byte below 90 would spell a character under U+10000, again an
                    // overlong form.
                    Start(3, 0x90, 0xBF);
                } else if (c >= 0xF1 && c <= 0xF3) {
                    Start(3, 0x80, 0xBF);
                } else if (c == 0xF4) {
                    // A second byte above 8F would go past U+10FFFF, the last Unicode character.
                    Start(3, 0x80, 0x8F);
                } else {
                    fValid = false;
                }
                continue;
            }
            if (c < fLow || c > fHigh) {
                fValid = false;
                continue;
            }
            // Only the byte right after the lead byte has a narrowed range; those that follow take
            // the full one.
            fLow = 0x80;
            fHigh = 0xBF;
            --fNeeded;
        }
    }
    // A character still waiting for bytes at the end of the input counts as invalid.
    bool Valid() const { return fValid && fNeeded == 0; }
    bool NonAscii() const { return fNonAscii; }

private:
    void Start(int needed, unsigned char low, unsigned char high)
    {
        fNeeded = needed;
        fLow = low;
        fHigh = high;
    }

    bool fValid { true };
    bool fNonAscii { false };
    int fNeeded { 0 };
    unsigned char fLow { 0x80 };
    unsigned char fHigh { 0xBF };
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// True for an empty line too, which is why blank lines have no say in the detection.
bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Letters that no decomposition leads to a MacRoman letter.
const char* LatinLetterWithoutDecomposition(char32_t u)
{
    switch (u) {
    case U'\u0141': return "L"; // Ł
    case U'\u0142': return "l";
    case U'\u0110': return "D"; // Đ
    case U'\u0111': return "d";
    case U'\u00D0': return "D"; // Ð
    case U'\u00F0': return "d";
    case U'\u0126': return "H"; // Ħ
    case U'\u0127': return "h";
    case U'\u0131': return "i"; // dotless i
    case U'\u0166': return "T"; // Ŧ
    case U'\u0167': return "t";
    case U'\u00DE': return "Th"; // Þ
    case U'\u00FE': return "th";
    case U'\u014A': return "N"; // Ŋ
    case U'\u014B': return "n";
    case U'\u0138': return "k"; // ĸ
    case U'\u0189': return "D"; // Ɖ
    case U'\u0256': return "d";
    case U'\u0197': return "I"; // Ɨ
    case U'\u0268': return "i";
    case U'\u0180': return "b";
    case U'\u01B5': return "Z"; // Ƶ
    case U'\u01B6': return "z";
    case U'\u0218': return "S"; // Ș (decomposes, kept for clarity)
    case U'\u201A': return ",";
    case U'\u201E': return "\"";
    case U'\u2039': return "<";
    case U'\u203A': return ">";
    case U'\u02C6': return "^";
    case U'\u02DC': return "~";
    default: return nullptr;
    }
}

bool IsMark(char32_t u)
{
    const QChar::Category category = QChar::category(u);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing;
}

// The nearest MacRoman form of one character MacRoman lacks; empty for a
// lone combining mark, "?" when there is none.
std::string NearestForm(char32_t u)
{
    // A lone mark gives an empty string, not "?", so NearestMacRoman drops it instead of starting
    // a transliteration with it.
    if (IsMark(u))
        return {};
    if (const char* letter = LatinLetterWithoutDecomposition(u))
        return letter;
    // Compatibility decomposition splits off accents and also resolves variants: "ő" becomes "o"
    // and a mark, a full-width "Ａ" becomes a plain "A".
    const QString decomposed = QString::fromUcs4(&u, 1).normalized(QString::NormalizationForm_KD);
    std::string form;
    for (const char32_t part : decomposed.toUcs4()) {
        unsigned char byte = 0;
        if (IsMark(part))
            continue;
        // A part equal to `u` means nothing was decomposed, and the callers have already found
        // that `u` has no byte of its own. One part without a form makes the whole answer "?", the
        // value NearestMacRoman tests for to choose transliteration.
        if (part != u && UnicodeToMacRoman(part, byte))
            form.push_back(static_cast<char>(byte));
        else if (const char* letter = LatinLetterWithoutDecomposition(part))
            form += letter;
        else
            return "?";
    }
    return form.empty() ? "?" : form;
}

// Windows-1252: 0x80-0x9F as below, the rest Latin-1. The five bytes it
// leaves unassigned stay C1 controls.
char16_t Windows1252ToUnicode(unsigned char c)
{
    // Indexed by the byte less 0x80: 0x92 is entry 18, U+2019, the curly apostrophe.
    static constexpr char16_t kHigh[32] = { u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020',
        u'\u2021', u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F', u'\u0090',
        u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014', u'\u02DC', u'\u2122', u'\u0161',
        u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178' };
    return c >= 0x80 && c <= 0x9F ? kHigh[c - 0x80] : char16_t(c);
}

// Must name the same five bytes that kHigh maps to themselves. Fit recognises them by their
// control category, LineCharset by this test.
bool IsUnassignedInWindows1252(unsigned char c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

bool HasBytesUnassignedInWindows1252(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return IsUnassignedInWindows1252(static_cast<unsigned char>(c)); });
}

// Takes the line as complete, so a character cut off at its end makes it invalid. Pure ASCII
// passes as well; callers that care test IsAscii first.
bool IsValidUtf8(std::string_view bytes)
{
    Utf8Checker checker;
    checker.Feed(bytes);
    return checker.Valid();
}

// These tests take an int so that -1, the edge of a line, is simply no letter. Bytes from 0x80 up
// are no letters here either, as their meaning is still undecided.
bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiUpper(int c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(int c) { return c >= 'a' && c <= 'z'; }

// How well one character fits where a byte of a name stands, between the
// bytes `before` and `after` (-1 at either end of the line): a letter whose
// case fits its neighbours 2 ("é" in "Mézières", "É" in "Émile" or
// "MÉZIÈRES"), punctuation or a space 1, a symbol or a letter whose case
// does not fit ("È" in "MÈziËres") 0, a byte the character set leaves
// unassigned -4.
int Fit(char32_t c, int before, int after)
{
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Other_Control)
        return -4;
    if (QChar::isLetter(c)) {
        // Only the byte after counts: a small letter may follow a capital, as in "Mé", but hardly
        // stands before one. Byte 0x83 in "MÉZIÈRES" is "ƒ" in Windows-1252, before "Z", and gets
        // 0; as MacRoman "É" it gets 2.
        if (QChar::isLower(c))
            return IsAsciiUpper(after) ? 0 : 2;
        if (QChar::isUpper(c)) {
            // With no ASCII letter before it, the capital is taken to begin a word, and what
            // follows does not matter.
            if (!IsAsciiLetter(before))
                return 2;
            return IsAsciiUpper(before) && !IsAsciiLower(after) ? 2 : 0;
        }
        return 1;
    }
    if (QChar::isPunct(c) || QChar::isSpace(c))
        return 1;
    return 0;
}

// Weighs the 8-bit lines of a file as Windows-1252 against MacRoman.
class EightBitEvidence {
public:
    // Scores each byte from 0x80 up under both character sets. In "Mézières" saved as
    // Windows-1252, the first accent is E9: "é" before "z" adds 2 to fWindows, while MacRoman
    // reads "È" between "M" and "z" and adds 0 to fMacRoman.
    void Feed(std::string_view line)
    {
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if (c < 0x80)
                continue;
            const int before = i > 0 ? static_cast<unsigned char>(line[i - 1]) : -1;
            const int after = i + 1 < line.size() ? static_cast<unsigned char>(line[i + 1]) : -1;
            fWindows += Fit(Windows1252ToUnicode(c), before, after);
            fMacRoman += Fit(MacRomanToUnicode(c), before, after);
        }
    }
    // Windows-1252 when its characters fit better; with a tie, when most
    // lines end in CR LF.
    ImportCharset Answer(long crLfEnds, long crEnds) const
    {
        if (fWindows != fMacRoman)
            return fWindows > fMacRoman ? ImportCharset::windows1252 : ImportCharset::macRoman;
        return crLfEnds > crEnds ? ImportCharset::windows1252 : ImportCharset::macRoman;
    }

private:
    long fWindows { 0 };
    long fMacRoman { 0 };
};

// The Latin letters of a run of characters that have no MacRoman form (a
// name in Cyrillic, Greek, Chinese, Arabic, ...), as ICU transliterates
// them: "Иванов" "Ivanov", "王芳" "Wang Fang". A script without letter case
// gives lower-case Latin, so each word then begins with a capital, as a name
// is written. Empty when ICU has no such transform.
std::u32string LatinTransliteration(const std::u32string& run)
{
    // The transliterator is built on first use and shared by all calls, so the lock covers both
    // its making and its use. `made` is set before the attempt: after a failure it is neither
    // tried nor logged again, and each call returns an empty string.
    static std::mutex mutex;
    static std::unique_ptr<icu::Transliterator> transliterator;
    static bool made = false;
    const std::lock_guard<std::mutex> lock(mutex);
    if (!made) {
        made = true;
        UErrorCode status = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            NSLog("Names in other scripts keep \"?\": no Latin transliteration (%s)", u_errorName(status));
            transliterator.reset();
        }
    }
    if (!transliterator)
        return {};
    icu::UnicodeString text = icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(run.data()),
                                                            static_cast<int32_t>(run.size()));
    transliterator->transliterate(text);
    // Looks at the original run, not at the Latin result. Cyrillic has case, so "Иванов" keeps its
    // own capitals; Chinese has none, and its lower-case result is put in title case.
    const bool cased = std::any_of(run.begin(), run.end(), [](char32_t u) {
        return u_hasBinaryProperty(static_cast<UChar32>(u), UCHAR_CASED);
    });
    if (!cased)
        text.toTitle(nullptr, icu::Locale::getRoot());
    // Sized in whole characters, without room for a terminator. ICU reports that as a warning,
    // which U_SUCCESS accepts.
    std::u32string latin(static_cast<std::size_t>(text.countChar32()), U'\0');
    UErrorCode status = U_ZERO_ERROR;
    text.toUTF32(reinterpret_cast<UChar32*>(latin.data()), static_cast<int32_t>(latin.size()), status);
    return U_SUCCESS(status) ? latin : std::u32string();
}

// Appends the MacRoman form of `u`: its own byte, its nearest form, or "?".
void AppendNearest(char32_t u, std::string& out)
{
    unsigned char byte = 0;
    if (UnicodeToMacRoman(u, byte))
        out.push_back(static_cast<char>(byte));
    else
        out += NearestForm(u);
}

} // namespace

// Converts UTF-8 text to MacRoman bytes. `altered` becomes true as soon as one character has no
// byte of its own, even if it is merely dropped, as a lone mark is. The result can be longer than
// the text has characters, so a caller with a size limit must check it afterwards.
std::string NearestMacRoman(std::string_view utf8, bool& altered)
{
    altered = false;
    std::string out;
    // Composes first, so that "e" followed by a combining acute becomes "é", which MacRoman has.
    // Otherwise the accent would be lost and the text reported as altered.
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                             .normalized(QString::NormalizationForm_C);
    const QList<uint> chars = text.toUcs4();
    const auto hasNoForm = [](char32_t u) {
        unsigned char byte = 0;
        return !UnicodeToMacRoman(u, byte) && NearestForm(u) == "?";
    };
    for (qsizetype i = 0; i < chars.size();) {
        const char32_t u = chars[i];
        unsigned char byte = 0;
        if (UnicodeToMacRoman(u, byte)) {
            out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        altered = true;
        if (!hasNoForm(u)) {
            out += NearestForm(u);
            ++i;
            continue;
        }
        // A run of characters without a form, the marks of its script
        // (vowel signs) included, is transliterated as one word.
        std::u32string run;
        // The character at `i` is known to have no form, so the run gets at least one character
        // and the outer loop moves on. A space has a MacRoman byte and ends the run; words
        // separated by spaces are therefore transliterated one at a time.
        while (i < chars.size() && (hasNoForm(chars[i]) || (IsMark(chars[i]) && !run.empty()))) {
            run.push_back(chars[i]);
            ++i;
        }
        const std::u32string latin = LatinTransliteration(run);
        // Without a transliteration the run itself is appended: "?" for each character without a
        // form, nothing for its marks. The Latin text goes the same way, since it may still hold
        // characters MacRoman lacks.
        for (const char32_t c : latin.empty() ? run : latin)
            AppendNearest(c, out);
    }
    return out;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char ch : bytes)
        text.append(QChar(Windows1252ToUnicode(static_cast<unsigned char>(ch))));
    return text.toStdString();
}

// Reads the file through to its end, unless it begins with a UTF-16 mark or the data mark cannot
// be set. A choice by the operator fixes only the 8-bit character set; whether the file counts as
// UTF-8 is still found from its lines. Leaves the file at its start after the scan.
ImportEncoding DetectImportEncoding(TFile& file, ImportCharsetChoice choice)
{
    ImportEncoding encoding;
    if (choice != ImportCharsetChoice::detect)
        encoding.eightBit = choice == ImportCharsetChoice::windows1252 ? ImportCharset::windows1252 : ImportCharset::macRoman;
    if (file.SetDataMark(0) != noErr)
        return encoding;
    char head[3] = {};
    long count = sizeof head;
    file.ReadData(head, count);
    file.SetDataMark(0);
    // `count` now holds what was read. A file of fewer than three bytes gives a shorter view, and
    // one too short for a mark matches none.
    const std::string_view bytes(head, static_cast<std::size_t>(std::max(0L, count)));
    // Does not return here: a file with the UTF-8 mark can still contain 8-bit lines, and their
    // character set has to be found.
    if (bytes.starts_with(kByteOrderMark)) {
        encoding.byteOrderMark = true;
    } else if (bytes.starts_with("\xFF\xFE")) {
        encoding.byteOrderMark = true;
        encoding.utf16 = ImportUtf16::littleEndian;
        return encoding;
    } else if (bytes.starts_with("\xFE\xFF")) {
        encoding.byteOrderMark = true;
        encoding.utf16 = ImportUtf16::bigEndian;
        return encoding;
    }

    // The lines that are not UTF-8 tell their 8-bit character set; the
    // lines of each kind tell the file's.
    EightBitEvidence evidence;
    long utf8Lines = 0;
    long eightBitLines = 0;
    // At this point `encoding` holds only what the first bytes and the choice told. That is enough
    // for the reader, which looks at the byte-order mark and `utf16` alone.
    ImportLineReader reader(file, encoding);
    std::string_view line;
    bool tooLong = false;
    long consumed = 0;
    while (reader.Next(line, tooLong, consumed)) {
        // ASCII reads the same in the three character sets and tells nothing.
        if (IsAscii(line))
            continue;
        if (IsValidUtf8(line)) {
            ++utf8Lines;
        } else {
            ++eightBitLines;
            if (choice == ImportCharsetChoice::detect)
                evidence.Feed(line);
        }
    }
    file.SetDataMark(0);
    // `detected` is set only when bytes were really weighed, not when the operator chose or when
    // no line needed an 8-bit character set.
    if (choice == ImportCharsetChoice::detect && eightBitLines > 0) {
        encoding.eightBit = evidence.Answer(reader.CrLfLineEnds(), reader.CrLineEnds());
        encoding.detected = true;
    }
    // A tie goes to UTF-8, and so does a file of ASCII alone (0 against 0). With 3 UTF-8 lines and
    // 5 others the file takes the 8-bit character set.
    encoding.file = encoding.byteOrderMark || utf8Lines >= eightBitLines ? ImportCharset::utf8 : encoding.eightBit;
    return encoding;
}

// Judges each line by itself, so a file put together from several sources is still read correctly
// where its lines differ. The order matters: UTF-8 is tested before the 8-bit character set,
// because nearly any bytes would pass as the latter.
ImportCharset LineCharset(std::string_view line, const ImportEncoding& encoding)
{
    // ImportLineReader has already turned these lines into UTF-8.
    if (encoding.utf16 != ImportUtf16::none)
        return ImportCharset::utf8;
    if (IsAscii(line))
        return encoding.file;
    if (IsValidUtf8(line))
        return ImportCharset::utf8;
    // Such a line cannot be Windows-1252, even if the operator chose it: 0x8F, for example, is
    // unassigned there but "è" in MacRoman.
    if (encoding.eightBit == ImportCharset::windows1252 && HasBytesUnassignedInWindows1252(line))
        return ImportCharset::macRoman;
    return encoding.eightBit;
}

const char* ImportCharsetName(ImportCharset charset)
{
    switch (charset) {
    case ImportCharset::utf8:
        return "UTF-8";
    case ImportCharset::windows1252:
        return "Windows-1252";
    case ImportCharset::macRoman:
        return "Mac Roman";
    }
    return "";
}

const char* ImportEncodingName(const ImportEncoding& encoding)
{
    return encoding.utf16 != ImportUtf16::none ? "UTF-16" : ImportCharsetName(encoding.file);
}

// Starts at the beginning of the file wherever its mark stood. fSkipMark concerns the UTF-8 mark
// only; that of UTF-16 is stepped over below, in the decoded text.
ImportLineReader::ImportLineReader(TFile& file, const ImportEncoding& encoding)
    : fFile(file), fBuffer(kReadBlockBytes), fSkipMark(encoding.byteOrderMark && encoding.utf16 == ImportUtf16::none)
{
    fFile.SetDataMark(0);
    if (encoding.utf16 == ImportUtf16::none)
        return;
    // UTF-16 is decoded whole: a school list is a few megabytes at most.
    fUtf16 = true;
    std::string bytes;
    // Each Fill replaces the buffer's content and sets fEnd to the number of bytes read, so the
    // block must be copied before the next call.
    while (Fill())
        bytes.append(fBuffer.data(), fEnd);
    fStart = fEnd = 0;
    const bool little = encoding.utf16 == ImportUtf16::littleEndian;
    fText.reserve(bytes.size() / 2);
    // Takes whole pairs only; an odd last byte is left out. In little-endian order E9 00 gives
    // 0x00E9, in big-endian order 00 E9 does.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        fText.push_back(static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second));
    }
    fAt = 0;
    if (!fText.empty() && fText.front() == u'\xFEFF')
        fAt = 1;
}

bool ImportLineReader::NextUtf16(std::string_view& line, bool& tooLong, long& consumed)
{
    consumed = fAt == 1 ? 2 : 0; // the byte-order mark goes with the first line
    if (fAt >= fText.size()) {
        line = std::string_view();
        tooLong = false;
        return false;
    }
    std::size_t stop = fAt;
    while (stop < fText.size() && fText[stop] != u'\r' && fText[stop] != u'\n')
        ++stop;
    const std::u16string_view units(fText.data() + fAt, stop - fAt);
    std::size_t lineEnd = 0;
    // CR LF counts as two units, a single CR or LF as one, the end of the text as none. For a
    // first line "Ab" with CR LF, `consumed` is 2 for the mark and (2 + 2) * 2 for the line, 10
    // bytes in all.
    if (stop < fText.size())
        lineEnd = fText[stop] == u'\r' && stop + 1 < fText.size() && fText[stop + 1] == u'\n' ? 2 : 1;
    consumed += static_cast<long>((units.size() + lineEnd) * 2);
    const QByteArray utf8 = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toUtf8();
    // The limit applies to the UTF-8 form with one byte added for the line end. A longer line is
    // cut and still returned, with `tooLong` set; fAt moves past all of it, so the next line
    // starts in the right place.
    tooLong = utf8.size() + 1 > kMaxImportLineBytes;
    fLine.assign(utf8.constData(), std::min<std::size_t>(static_cast<std::size_t>(utf8.size()), kMaxImportLineBytes));
    line = fLine;
    fAt = stop + lineEnd;
    // The file's last bytes (an odd byte) count with the last line.
    return true;
}

// Overwrites the buffer, so it may be called only when its content is used up. After a short or
// failed read it no longer touches the file.
bool ImportLineReader::Fill()
{
    fStart = fEnd = 0;
    if (fAtEnd)
        return false;
    long count = static_cast<long>(fBuffer.size());
    fFile.ReadData(fBuffer.data(), count);
    if (count <= 0) {
        fAtEnd = true;
        return false;
    }
    if (static_cast<std::size_t>(count) < fBuffer.size())
        fAtEnd = true; // a short read is the end of the file (or an error)
    fEnd = static_cast<std::size_t>(count);
    return true;
}

// Gives the next line without its line end. `line` points into fBuffer or fLine and holds only
// until the next call. `consumed` counts the file bytes this call passed, including a line feed
// left over from the line before: in "A", CR, LF, "B" the first call passes 2 bytes and the second
// 2. At the end of a file closed by CR LF it is 1 although the answer is false.
bool ImportLineReader::Next(std::string_view& line, bool& tooLong, long& consumed)
{
    if (fUtf16)
        return NextUtf16(line, tooLong, consumed);
    fLine.clear();
    tooLong = false;
    consumed = 0;
    long length = 0;
    bool any = false;
    for (;;) {
        // Reached in mid-line, this returns a last line that has no line end; `any` tells it from
        // a file already used up.
        if (fStart == fEnd && !Fill()) {
            tooLong = length > kMaxImportLineBytes;
            line = fLine;
            return any;
        }
        // Checked once, on the first block. The `continue` is needed because the mark may have
        // been all the block held.
        if (fSkipMark) {
            fSkipMark = false;
            if (std::string_view(&fBuffer[fStart], fEnd - fStart).starts_with(kByteOrderMark)) {
                fStart += kByteOrderMark.size();
                consumed += static_cast<long>(kByteOrderMark.size());
                continue;
            }
        }
        // The line feed of a CR LF is skipped here and not when the CR is found, since it may lie
        // in the next block. Otherwise it would appear as an empty line.
        if (fSkipLineFeed) {
            fSkipLineFeed = false;
            if (fBuffer[fStart] == '\n') {
                ++fStart;
                ++consumed;
                ++fCrLfEnds;
                continue;
            }
        }
        const char* begin = fBuffer.data() + fStart;
        const char* end = fBuffer.data() + fEnd;
        const char* stop = std::find_if(begin, end, [](char c) { return c == '\r' || c == '\n'; });
        const std::size_t take = static_cast<std::size_t>(stop - begin);
        any = true;
        consumed += static_cast<long>(take);
        if (stop != end && fLine.empty() && length == 0) {
            // The whole line lies in the buffer: no copy.
            line = std::string_view(begin, take);
        } else {
            // fLine stops growing at kMaxImportLineBytes while `length` goes on counting, so an
            // over-long line is read to its end in bounded memory and then flagged.
            const std::size_t room = static_cast<std::size_t>(kMaxImportLineBytes) - std::min(fLine.size(), std::size_t(kMaxImportLineBytes));
            fLine.append(begin, std::min(take, room));
            line = fLine;
        }
        length += static_cast<long>(take);
        fStart += take;
        if (stop != end) {
            // fCrEnds counts a CR whether or not a line feed follows; fCrLfEnds is raised later,
            // when that line feed is met.
            fSkipLineFeed = *stop == '\r';
            if (fSkipLineFeed)
                ++fCrEnds;
            ++fStart;
            ++consumed;
            tooLong = length + 1 > kMaxImportLineBytes;
            return true;
        }
    }
}

// Cuts the line while it is still in the file's character set and converts each field afterwards.
// With an ASCII delimiter this is sound, because in UTF-8 no byte of a longer character looks like
// ASCII. An empty line gives one empty field.
ImportLine SplitImportLine(std::string_view line, char delimiter, ImportCharset charset)
{
    ImportLine result;
    // Only the first problem found is kept; later ones do not replace it.
    auto note = [&result](ImportLineProblem problem, int field = 0) {
        if (result.problem == ImportLineProblem::none) {
            result.problem = problem;
            result.problemField = field;
        }
    };
    std::size_t i = 0;
    for (;;) {
        std::string field;
        // A quote has a meaning only as the first byte of a field; further on in an unquoted field
        // it is ordinary text.
        if (i < line.size() && line[i] == '"') {
            // Quoted: to the quote that stands before a delimiter or the line
            // end; "" is one quote, any other quote is kept as it is.
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i];
                if (c == '"') {
                    // Testing for the line end first also keeps line[i + 1] below within the line.
                    // In "5" x 7",B the quote after 5 stands before a space and is kept, the one
                    // after 7 stands before the delimiter and closes, which gives 5" x 7.
                    if (i + 1 == line.size() || line[i + 1] == delimiter) {
                        ++i;
                        closed = true;
                        break;
                    }
                    if (line[i + 1] == '"') {
                        field.push_back('"');
                        i += 2;
                        continue;
                    }
                }
                field.push_back(c);
                ++i;
            }
            // The field has then run to the end of the line and taken in the delimiters on its
            // way.
            if (!closed)
                note(ImportLineProblem::unclosedQuote);
        } else {
            const std::size_t next = line.find(delimiter, i);
            const std::size_t stop = next == std::string_view::npos ? line.size() : next;
            field.assign(line.substr(i, stop - i));
            i = stop;
        }
        result.fields.push_back(std::move(field));
        if (i >= line.size())
            break;
        ++i; // the delimiter
        // "A,B," has three fields, the last one empty; the loop alone would stop after "B".
        if (i == line.size()) {
            result.fields.emplace_back(); // a delimiter before the line end
            break;
        }
    }

    for (std::size_t k = 0; k < result.fields.size(); ++k) {
        std::string& field = result.fields[k];
        const int number = static_cast<int>(k + 1);
        // Characters of the file's field; a transliteration may store them in
        // more (a field the file keeps within the limit is cut, not refused).
        std::size_t characters = field.size();
        // MacRoman and ASCII fields are already in the form to be stored. For the others,
        // `original` keeps the UTF-8 text, so that an altered field can be shown as the file had
        // it.
        if (charset != ImportCharset::macRoman && !IsAscii(field)) {
            std::string original = charset == ImportCharset::utf8 ? field : Windows1252ToUtf8(field);
            // Counts characters instead of UTF-8 bytes: "é" is one, though it takes two bytes.
            characters = static_cast<std::size_t>(QString::fromStdString(original).toUcs4().size());
            bool altered = false;
            field = NearestMacRoman(original, altered);
            if (altered)
                result.altered.push_back({ number, std::move(original) });
        }
        // Empty fields beyond the limit are accepted, so a row of trailing delimiters is no
        // problem.
        if (number > kMaxImportFields && !field.empty())
            note(ImportLineProblem::tooManyFields);
        if (field.size() > kMaxImportFieldBytes) {
            // 200 Chinese characters may need more bytes in Latin letters than a field holds; as
            // the file's own text is within the limit, the result is cut without a problem noted.
            // Cutting cannot split a character, since MacRoman uses one byte for each.
            if (characters > kMaxImportFieldBytes)
                note(ImportLineProblem::fieldTooLong, number);
            field.resize(kMaxImportFieldBytes);
        }
    }
    return result;
}

// Gives a short text for the problem, empty when there is none. SplitImportLine does not set
// `tooLong` itself; that state is known from the reader's flag.
std::string DescribeImportLineProblem(const ImportLine& line)
{
    switch (line.problem) {
    case ImportLineProblem::none:
        return {};
    case ImportLineProblem::tooLong:
        return "too long";
    case ImportLineProblem::fieldTooLong:
        // This text and the next spell out limits that SplitImportLine takes from
        // kMaxImportFieldBytes and kMaxImportFields, so they have to change together.
        return "field " + std::to_string(line.problemField) + " over 255 bytes";
    case ImportLineProblem::tooManyFields:
        return "more than 40 fields";
    case ImportLineProblem::unclosedQuote:
        return "unclosed quote";
    }
    return {};
}
