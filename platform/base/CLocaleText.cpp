/*
 * Formats and parses numbers and compares letter case independently of the process locale. The
 * printf-style calls hold a CLocaleScope while they run, StrtodC and StrftimeC hand the locale
 * object to the library call, and FixedText and ParseCNumber use to_chars and from_chars, which
 * ignore locales. The case comparisons fold both sides with AsciiLower, so bytes outside A-Z count
 * as they stand.
 */
#include "CLocaleText.h"

#include <cstring>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <system_error>

namespace {

// The C locale as an object, made once; uselocale() puts it in force for the
// calling thread alone, so other threads keep theirs.
locale_t CLocale()
{
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

} // namespace

// Without a C locale object fPrevious stays null and the thread's locale is left alone at both
// ends. Scopes may nest, but each must end on the thread that made it, in reverse order, since it
// puts back what it found.
CLocaleScope::CLocaleScope()
    : fPrevious(CLocale() ? ::uselocale(CLocale()) : locale_t(0))
{
}

CLocaleScope::~CLocaleScope()
{
    if (fPrevious)
        ::uselocale(static_cast<locale_t>(fPrevious));
}

// ---- Numbers --------------------------------------------------------------------------------

std::string FormatCv(const char* format, va_list args)
{
    if (!format)
        return {};
    CLocaleScope c;
    va_list copy;
    // The measuring pass uses up its va_list, so it gets a copy and args stays fresh for the pass
    // that writes.
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    // One byte more for the NUL that vsnprintf writes; the resize below cuts it off again.
    std::string text(std::size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(std::size_t(n));
    return text;
}

std::string FormatC(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatCv(format, args);
    va_end(args);
    return text;
}

int SnprintfC(char* out, std::size_t size, const char* format, ...)
{
    CLocaleScope c;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out, size, format, args);
    va_end(args);
    return n;
}

std::string FixedText(double value, int decimals)
{
    // Negative counts become 0, and the upper limit bounds the buffer allocated below.
    decimals = std::clamp(decimals, 0, 1000);
    // At most 309 integer digits, a sign and a point.
    std::string text(std::size_t(320 + decimals), '\0');
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                                            decimals);
    if (error != std::errc())
        return {};
    text.resize(std::size_t(end - text.data()));
    return text;
}

double StrtodC(const char* text, char** end)
{
    if (CLocale())
        return ::strtod_l(text, end, CLocale());
    // No C locale object: the number read in the C form all the same.
    const char* from = text;
    // from_chars accepts neither leading blanks nor a plus sign, as strtod does, so both are
    // stepped over first.
    while (*from == ' ' || (*from >= '\t' && *from <= '\r'))
        ++from;
    if (*from == '+')
        ++from;
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(from, from + std::strlen(from), value);
    // On failure the end is the start of the whole text, blanks included, which is how strtod
    // reports that no number was read.
    if (end)
        *end = const_cast<char*>(read.ec == std::errc() ? read.ptr : text);
    return read.ec == std::errc() ? value : 0.0;
}

bool ParseCNumber(std::string_view text, double& value)
{
    // from_chars takes a minus but no plus: "+5" loses its sign here, while "+-5" keeps the plus
    // and so fails.
    if (text.size() >= 2 && text[0] == '+' && text[1] != '-')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    // Stored only on success; after a failure the caller's value is unchanged.
    value = number;
    return true;
}

std::string TypedNumberInCForm(std::string_view typed)
{
    std::string text(typed);
    const std::size_t comma = text.rfind(',');
    if (comma == std::string::npos)
        return text;
    const std::size_t point = text.rfind('.');
    const auto commas = std::count(text.begin(), text.end(), ',');
    if (point == std::string::npos) {
        // "1,234,567" has two commas and no point, so it stays as typed.
        if (commas == 1)
            text[comma] = '.';
        return text;
    }
    if (comma > point) {
        if (commas != 1)
            return text;
        std::erase(text, '.');
        // Erasing the points moved the comma ("1.234,50" is now "1234,50"), so its position is
        // looked up again.
        text[text.rfind(',')] = '.';
        return text;
    }
    std::erase(text, ',');
    return text;
}

std::size_t StrftimeC(char* out, std::size_t size, const char* format, const struct tm* time)
{
    if (CLocale())
        return ::strftime_l(out, size, format, time, CLocale());
    return std::strftime(out, size, format, time);
}

// ---- Letter case ----------------------------------------------------------------------------

std::string AsciiUppercased(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

std::string AsciiLowercased(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

int CompareIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so those above 127 sort after ASCII even where char is
        // signed.
        const int x = static_cast<unsigned char>(AsciiLower(a[i]));
        const int y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y)
            return x - y;
    }
    // One text begins with the other, so the shorter comes first: "tif" before "tiff".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CompareIgnoringAsciiCase(a, b) == 0;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix)
{
    // The length test has to come first: for a text shorter than the suffix the subtraction would
    // wrap around.
    return text.size() >= suffix.size() && EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}
