#pragma once
// Reading the school's delimited text files: lines, the file's character set
// and the fields of one line.
//
// A line ends with CR, CR LF or LF. A field that begins with a double quote
// runs to the closing quote before a delimiter or the line end; "" inside it
// is one quote (as spreadsheets write CSV). Files are MacRoman, unless they
// begin with the UTF-8 byte-order mark or are valid UTF-8 holding non-ASCII
// characters: those are read as UTF-8 and converted to MacRoman.

#include <string>
#include <string_view>
#include <vector>

class TFile;

// A line may hold at most this many bytes, its line end included.
inline constexpr long kMaxImportLineBytes = 10240;
inline constexpr int kMaxImportFields = 40;
inline constexpr std::size_t kMaxImportFieldBytes = 255;

// How the file's bytes are to be read.
struct ImportEncoding {
    bool utf8 { false };
    bool byteOrderMark { false }; // the first three bytes are EF BB BF
};

// Reads the whole open file from its start (its mark is left at the end).
ImportEncoding DetectImportEncoding(TFile& file);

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

    TFile& fFile;
    std::vector<char> fBuffer;
    std::size_t fStart { 0 };
    std::size_t fEnd { 0 };
    bool fAtEnd { false };
    bool fSkipLineFeed { false };
    bool fSkipMark { false };
    std::string fLine;
};

// What is wrong with a line; none when it can be imported.
enum class ImportLineProblem { none, tooLong, fieldTooLong, tooManyFields, unclosedQuote, notMacCharacter };

struct ImportLine {
    std::vector<std::string> fields; // MacRoman, unquoted
    ImportLineProblem problem { ImportLineProblem::none };
    int problemField { 0 }; // the field (1-based) of fieldTooLong
};

// Splits one line (without its line end) at `delimiter`. Every field is
// kept even when the line has a problem: a field too long is cut to 255
// bytes, a character MacRoman lacks becomes '^', an unclosed quote runs to
// the line end. Every field of the line is kept, also after the 40th.
ImportLine SplitImportLine(std::string_view line, char delimiter, bool utf8);

// "too long", "field 3 over 255 bytes", ...
std::string DescribeImportLineProblem(const ImportLine& line);
