#pragma once
// Reading the school's delimited text files: lines, the file's character set
// and the fields of one line.
//
// A line ends with CR, CR LF or LF. A field that begins with a double quote
// runs to the closing quote before a delimiter or the line end; "" inside it
// is one quote (as spreadsheets write CSV).
//
// Student information systems export in several character sets: a file that
// begins with a UTF-16 byte-order mark is UTF-16 ("Unicode Text"); one that
// begins with the UTF-8 mark, or whose lines are mostly valid UTF-8, is UTF-8.
// The lines that are not UTF-8 are 8-bit text: Windows-1252 (a spreadsheet's
// plain CSV) or MacRoman, told apart by the characters their bytes make in
// each (letters in one, symbols or letters of the wrong case in the other)
// and, where that leaves no answer, by their line ends (CR LF is Windows'),
// unless the operator chose the 8-bit character set. Each line is read in
// the character set it is valid in; a line in another character set than
// the file's is named by its number. The stored fields are MacRoman: a
// character MacRoman lacks becomes its nearest MacRoman form (its letter
// without the accent: "Ł" "L", "ễ" "e"), or, in a script without Latin
// letters, its Latin transliteration ("Иванов" "Ivanov", "王芳" "Wang Fang");
// "?" only where neither exists. Such a field is listed as altered.

#include <string>
#include <string_view>
#include <vector>

class TFile;

// A line may hold at most this many bytes, its line end included.
inline constexpr long kMaxImportLineBytes = 10240;
inline constexpr int kMaxImportFields = 40;
inline constexpr std::size_t kMaxImportFieldBytes = 255;

// The character set of a line's bytes.
enum class ImportCharset { macRoman, windows1252, utf8 };
// The operator's choice for the lines that are not UTF-8: found from the
// file's bytes, or one 8-bit character set.
enum class ImportCharsetChoice { detect, macRoman, windows1252 };

// How the file's bytes are to be read.
enum class ImportUtf16 { none, littleEndian, bigEndian };
struct ImportEncoding {
    bool byteOrderMark { false }; // the first bytes are a byte-order mark (UTF-8 or UTF-16)
    ImportUtf16 utf16 { ImportUtf16::none }; // its lines are read as UTF-8
    ImportCharset file { ImportCharset::utf8 }; // the character set of most of its lines
    ImportCharset eightBit { ImportCharset::macRoman }; // the lines that are not UTF-8
    bool detected { false }; // `eightBit` was found from 8-bit lines of the file, not chosen
};

// Reads the open file through to tell its character set (its mark is left
// at its start).
ImportEncoding DetectImportEncoding(TFile& file, ImportCharsetChoice choice = ImportCharsetChoice::detect);
// The character set of one line: UTF-8 for every line of a UTF-16 file and
// for a line that is valid UTF-8; the file's 8-bit character set otherwise
// (MacRoman for a line with bytes that Windows-1252 leaves unassigned).
ImportCharset LineCharset(std::string_view line, const ImportEncoding& encoding);
// "UTF-8", "Windows-1252", "Mac Roman"; the file's: also "UTF-16".
const char* ImportCharsetName(ImportCharset charset);
const char* ImportEncodingName(const ImportEncoding& encoding);

// The lines of an open file, from its start, through one fixed buffer.
class ImportLineReader {
public:
    ImportLineReader(TFile& file, const ImportEncoding& encoding);

    // The next line without its line end (false at the end of the file).
    // `tooLong` says it held more than kMaxImportLineBytes bytes (its line
    // end included); `line` then holds only its start. `consumed` is the
    // number of file bytes the line took, its line ends included.
    bool Next(std::string_view& line, bool& tooLong, long& consumed);
    // The line ends met so far: CR LF, and CR alone.
    long CrLfLineEnds() const { return fCrLfEnds; }
    long CrLineEnds() const { return fCrEnds - fCrLfEnds; }

private:
    bool Fill();
    bool NextUtf16(std::string_view& line, bool& tooLong, long& consumed);

    TFile& fFile;
    std::vector<char> fBuffer;
    std::size_t fStart { 0 };
    std::size_t fEnd { 0 };
    bool fAtEnd { false };
    bool fSkipLineFeed { false };
    bool fSkipMark { false };
    long fCrEnds { 0 };
    long fCrLfEnds { 0 };
    std::string fLine;
    // A UTF-16 file, decoded whole, and the next character to read.
    bool fUtf16 { false };
    std::u16string fText;
    std::size_t fAt { 0 };
};

// What is wrong with a line; none when it can be imported.
enum class ImportLineProblem { none, tooLong, fieldTooLong, tooManyFields, unclosedQuote };

// A field whose characters MacRoman lacks, stored in its nearest form.
struct AlteredField {
    int field { 0 };      // 1-based
    std::string original; // UTF-8, as the file had it
};

struct ImportLine {
    std::vector<std::string> fields; // MacRoman, unquoted
    ImportLineProblem problem { ImportLineProblem::none };
    int problemField { 0 }; // the field (1-based) of fieldTooLong
    std::vector<AlteredField> altered;
};

// Splits one line (without its line end) at `delimiter`, its bytes in
// `charset`. Every field is kept even when the line has a problem: a field
// too long is cut to 255 bytes, an unclosed quote runs to the line end.
// Every field of the line is kept, also after the 40th.
ImportLine SplitImportLine(std::string_view line, char delimiter, ImportCharset charset);

// The nearest MacRoman form of a UTF-8 text; `altered` tells that a
// character had to change.
std::string NearestMacRoman(std::string_view utf8, bool& altered);
// Windows-1252 bytes as UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);

// "too long", "field 3 over 255 bytes", ...
std::string DescribeImportLineProblem(const ImportLine& line);
