#include "Shared Stuff/School Photography/ImportText.h"

#include "base/MacRoman.h"
#include "files/TFile.h"

#include <algorithm>

namespace {

constexpr std::size_t kReadBlockBytes = 64 * 1024;

// Checks UTF-8 as it streams past in blocks; a character may be cut by the
// end of a block.
class Utf8Checker {
public:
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
                if (c >= 0xC2 && c <= 0xDF) {
                    Start(1, 0x80, 0xBF);
                } else if (c == 0xE0) {
                    Start(2, 0xA0, 0xBF);
                } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
                    Start(2, 0x80, 0xBF);
                } else if (c == 0xED) {
                    Start(2, 0x80, 0x9F); // no surrogates
                } else if (c == 0xF0) {
                    Start(3, 0x90, 0xBF);
                } else if (c >= 0xF1 && c <= 0xF3) {
                    Start(3, 0x80, 0xBF);
                } else if (c == 0xF4) {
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
            fLow = 0x80;
            fHigh = 0xBF;
            --fNeeded;
        }
    }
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

bool IsAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

ImportEncoding DetectImportEncoding(TFile& file)
{
    ImportEncoding encoding;
    if (file.SetDataMark(0) != noErr)
        return encoding;
    std::vector<char> block(kReadBlockBytes);
    Utf8Checker checker;
    bool first = true;
    for (;;) {
        long count = static_cast<long>(block.size());
        file.ReadData(block.data(), count);
        if (count <= 0)
            break;
        std::string_view bytes(block.data(), static_cast<std::size_t>(count));
        if (first) {
            first = false;
            encoding.byteOrderMark = bytes.starts_with(kByteOrderMark);
        }
        checker.Feed(bytes);
        if (static_cast<std::size_t>(count) < block.size())
            break;
    }
    encoding.utf8 = encoding.byteOrderMark || (checker.Valid() && checker.NonAscii());
    return encoding;
}

ImportLineReader::ImportLineReader(TFile& file, const ImportEncoding& encoding)
    : fFile(file), fBuffer(kReadBlockBytes), fSkipMark(encoding.byteOrderMark)
{
    fFile.SetDataMark(0);
}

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

bool ImportLineReader::Next(std::string_view& line, bool& tooLong, long& consumed)
{
    fLine.clear();
    tooLong = false;
    consumed = 0;
    long length = 0;
    bool any = false;
    for (;;) {
        if (fStart == fEnd && !Fill()) {
            tooLong = length > kMaxImportLineBytes;
            line = fLine;
            return any;
        }
        if (fSkipMark) {
            fSkipMark = false;
            if (std::string_view(&fBuffer[fStart], fEnd - fStart).starts_with(kByteOrderMark)) {
                fStart += kByteOrderMark.size();
                consumed += static_cast<long>(kByteOrderMark.size());
                continue;
            }
        }
        if (fSkipLineFeed) {
            fSkipLineFeed = false;
            if (fBuffer[fStart] == '\n') {
                ++fStart;
                ++consumed;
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
            const std::size_t room = static_cast<std::size_t>(kMaxImportLineBytes) - std::min(fLine.size(), std::size_t(kMaxImportLineBytes));
            fLine.append(begin, std::min(take, room));
            line = fLine;
        }
        length += static_cast<long>(take);
        fStart += take;
        if (stop != end) {
            fSkipLineFeed = *stop == '\r';
            ++fStart;
            ++consumed;
            tooLong = length + 1 > kMaxImportLineBytes;
            return true;
        }
    }
}

ImportLine SplitImportLine(std::string_view line, char delimiter, bool utf8)
{
    ImportLine result;
    auto note = [&result](ImportLineProblem problem, int field = 0) {
        if (result.problem == ImportLineProblem::none) {
            result.problem = problem;
            result.problemField = field;
        }
    };
    std::size_t i = 0;
    for (;;) {
        std::string field;
        if (i < line.size() && line[i] == '"') {
            // Quoted: to the quote that stands before a delimiter or the line
            // end; "" is one quote, any other quote is kept as it is.
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i];
                if (c == '"') {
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
        if (i == line.size()) {
            result.fields.emplace_back(); // a delimiter before the line end
            break;
        }
    }

    for (std::size_t k = 0; k < result.fields.size(); ++k) {
        std::string& field = result.fields[k];
        const int number = static_cast<int>(k + 1);
        if (utf8 && !IsAscii(field)) {
            if (!IsRepresentableInMacRoman(field))
                note(ImportLineProblem::notMacCharacter);
            field = Utf8ToMacRoman(field, '^');
        }
        if (number > kMaxImportFields && !field.empty())
            note(ImportLineProblem::tooManyFields);
        if (field.size() > kMaxImportFieldBytes) {
            note(ImportLineProblem::fieldTooLong, number);
            field.resize(kMaxImportFieldBytes);
        }
    }
    return result;
}

std::string DescribeImportLineProblem(const ImportLine& line)
{
    switch (line.problem) {
    case ImportLineProblem::none:
        return {};
    case ImportLineProblem::tooLong:
        return "too long";
    case ImportLineProblem::fieldTooLong:
        return "field " + std::to_string(line.problemField) + " over 255 bytes";
    case ImportLineProblem::tooManyFields:
        return "more than 40 fields";
    case ImportLineProblem::unclosedQuote:
        return "unclosed quote";
    case ImportLineProblem::notMacCharacter:
        return "character not in the Mac character set";
    }
    return {};
}
