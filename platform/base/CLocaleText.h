#pragma once
// Numbers and letter case by the C locale's rules, whatever locale the process
// runs in. Qt sets the C library's locale from LANG when the application
// object is made: under de_DE.UTF-8 printf's "%.2f" writes "12,50" and strtod
// stops at the point of "12.50"; under tr_TR.UTF-8 toupper('i') stays 'i' and
// strcasecmp(".TIF", ".tif") is not 0. Every number the station stores,
// exchanges or logs is written and read with these calls, and every name,
// extension and key it matches is compared with the ASCII case rules below.

#include <cstdarg>
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

// ---- Numbers --------------------------------------------------------------------------------

// printf in the C locale: "%.2f" of 12.5 is "12.50" everywhere.
std::string FormatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatCv(const char* format, va_list args);
// snprintf in the C locale (its return value too).
int SnprintfC(char* out, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// `value` with `decimals` digits after the point, rounded as printf's "%.*f"
// rounds ("12.50"); "inf"/"nan" for those.
std::string FixedText(double value, int decimals);

// strtod in the C locale: the same text read, the same end, whatever the locale.
double StrtodC(const char* text, char** end);
// A whole text in the C form ("12.50", "-3", "1e3"; no blanks): false when
// it is no number or something follows it.
bool ParseCNumber(std::string_view text, double& value);

// What an operator typed as a number, in the C form: the point or the comma
// may be the decimal point. A text with one comma and no point has a decimal
// comma ("12,50" -> "12.50"); where both stand, the later one is the decimal
// point and the other separates thousands ("1.234,50" and "1,234.50" ->
// "1234.50"). Anything else is left as it is, for the caller to judge.
std::string TypedNumberInCForm(std::string_view typed);

// strftime in the C locale: English day and month names, "AM"/"PM".
std::size_t StrftimeC(char* out, std::size_t size, const char* format, const struct tm* time);

// The C locale in force on the calling thread while it lives (other threads
// keep theirs), for a library that writes or reads numbers with the C
// library's own calls (libplist reads "<real>12.75</real>" with strtod).
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    void* fPrevious;
};

// ---- Letter case ----------------------------------------------------------------------------

constexpr char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
// Upper- or lower-cased a-z / A-Z only; every other byte stays.
std::string AsciiUppercased(std::string_view text);
std::string AsciiLowercased(std::string_view text);
// strcasecmp's and strncasecmp's order with the ASCII case rules: < 0, 0, > 0.
int CompareIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);
