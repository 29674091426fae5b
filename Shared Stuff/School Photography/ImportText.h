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
// begins with the UTF-8 mark is UTF-8; otherwise each line is read as UTF-8
// when it is valid UTF-8 holding non-ASCII characters, and in the 8-bit
// character set the operator chose (MacRoman or Windows-1252) when not. The
// stored fields are MacRoman: a character MacRoman lacks becomes its nearest
// MacRoman form (its letter without the accent: "Ł" "L", "ễ" "e") or, with
// none, "?"; such a field is listed as altered.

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

// How the file's bytes are to be read.
enum class ImportUtf16 { none, littleEndian, bigEndian };
struct ImportEncoding {
    bool byteOrderMark { false }; // the first bytes are a byte-order mark (UTF-8 or UTF-16)
    ImportUtf16 utf16 { ImportUtf16::none };
    bool utf8 { false }; // every line is UTF-8 (the UTF-8 mark; UTF-16 is read as UTF-8)
    ImportCharset legacy { ImportCharset::macRoman }; // lines that are not UTF-8
};

// Reads the open file's byte-order mark (its mark is left at its start);
// `legacy` is the 8-bit character set the operator chose.
ImportEncoding DetectImportEncoding(TFile& file, ImportCharset legacy = ImportCharset::macRoman);
// The character set of one line: UTF-8 for every line of a UTF-8 or UTF-16
// file, and for a line that is valid UTF-8 with non-ASCII characters; the
// operator's 8-bit choice otherwise.
ImportCharset LineCharset(std::string_view line, const ImportEncoding& encoding);

// The lines of an open file, from its start, through one fixed buffer.
class ImportLineReader {
public:
    ImportLineReader(TFile& file, const ImportEncoding& encoding);

    // The next line without its line end (false at the end of the file).
    // `tooLong` says it held more than kMaxImportLineBytes bytes (its line
    // end included); `line` then holds only its start. `consumed` is the
    // number of file bytes the line took, its line ends included.
    bool Next(std::string_view& line, bool& tooLong, long& consumed);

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
