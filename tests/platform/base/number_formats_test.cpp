// Number formats with the system's number parts table ('itl4' 0, built in),
// the named formats of formats.json ('FMAT'), and the long date and time
// utilities with their parsers.

#include "base/MacDates.h"
#include "base/MacMemory.h"
#include "base/NumberFormats.h"
#include "files/Resources.h"
#include "support/FrameworkResponders.h"
#include "support/ProcessLocale.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// One buffer serves each call of P, so a result is good only until the next call. Use it at once,
// and never twice in one expression.
Str255 gBuffer;

// Builds a length-prefixed string. The text must be at most 255 bytes: the length is kept in one
// byte, and a longer text would be copied past the end of the buffer.
const unsigned char* P(const std::string& text)
{
    gBuffer[0] = static_cast<unsigned char>(text.size());
    std::memcpy(gBuffer + 1, text.data(), text.size());
    return gBuffer;
}

LongDateRec Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    LongDateRec d {};
    d.year = SInt16(year);
    d.month = SInt16(month);
    d.day = SInt16(day);
    d.hour = SInt16(hour);
    d.minute = SInt16(minute);
    d.second = SInt16(second);
    return d;
}

std::string S(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Reads the number parts from the resource. If that fails, the expectation is recorded and zeroed
// parts are returned, because a function that returns a value cannot use the ASSERT macros.
NumberParts SystemParts()
{
    Handle itl4 = GetResource(MakeOSType("itl4"), 0);
    EXPECT_NE(itl4, nullptr);
    NumberParts parts {};
    if (itl4) {
        EXPECT_TRUE(NumberPartsFromItl4(reinterpret_cast<unsigned char*>(*itl4), std::size_t(GetHandleSize(itl4)), &parts));
    }
    return parts;
}

// The text of `value` in `format`, or the status when it fails.
std::string Format(double value, const std::string& format, const NumberParts& parts)
{
    NumFormatString record {};
    const FormatStatus compiled = StringToFormatRec(P(format), &parts, &record);
    // The "format" prefix marks a pattern that did not compile and "status" a number that could
    // not be written with it, so the table can tell the two stages apart.
    if (compiled != fFormatOK)
        return "format " + std::to_string(compiled);
    extended80 x {};
    dtox80(&value, &x);
    Str255 out = { 0 };
    const FormatStatus status = ExtendedToString(&x, &record, &parts, out);
    return status == fFormatOK ? S(out) : "status " + std::to_string(status);
}

} // namespace

TEST(NumberFormats, FormatNumbersWithTheSystemsNumberParts)
{
    const NumberParts parts = SystemParts();
    // A pattern has up to three sections, for positive, negative and zero values. With one section
    // -3.5 gets a minus sign; with a second, that section supplies the parentheses. A 0 always
    // prints a digit while # leaves out an unneeded one, so 0.5 in "####.#" is ".5". The percent
    // sign scales by 100.
    struct Case {
        double value;
        const char* format;
        const char* text;
    } cases[] = {
        { 2.5, "##0.00", "2.50" },
        { 1.5, "##0.00", "1.50" },
        { 0.126, "#0.00", "0.13" },
        { 7, "###0.##", "7" },
        { 7.25, "###0.##", "7.25" },
        { 0.5, "####.#", ".5" },
        { -3.5, "##0.0", "-3.5" },
        { -3.5, "##0.0;(##0.0)", "(3.5)" },
        { 0, "##0.0;-##0.0;'zero'", "zero" },
        { 1234567, "#,###,##0", "1,234,567" },
        { 0.25, "##0%", "25%" },
        { 1000, "##0.00", "status 8" },      // more integer digits than places
        { 1, "##0.00.0", "format 5" },       // two decimal points
        { 1, "", "format 13" },
        { 1, "'abc", "format 4" },
        { 1, "a;b;c;d", "format 9" },
    };
    // The same texts whatever the process's locale (a decimal comma in German).
    for (const char* locale : vorltest::kStationLocales) {
        vorltest::ProcessLocale scope(locale);
        ASSERT_TRUE(scope.IsSet()) << locale << " is not installed (scripts/deps.sh generates it)";
        for (const Case& c : cases)
            EXPECT_EQ(Format(c.value, c.format, parts), c.text) << c.value << " in " << c.format << ", " << locale;
    }
}

// A text that fits the pattern gives fFormatOK. One that is a number but does not fit gives
// fBestGuess and still delivers its value: "1234.5" has four integer digits where "##0.00" has
// three places.
TEST(NumberFormats, ParseTextsExactlyOrByBestGuess)
{
    const NumberParts parts = SystemParts();
    NumFormatString record {};
    ASSERT_EQ(StringToFormatRec(P("##0.00"), &parts, &record), fFormatOK);
    struct Case {
        const char* text;
        FormatStatus status;
        double value;
    } cases[] = {
        { "1.50", fFormatOK, 1.5 }, { " -12.5 ", fFormatOK, -12.5 }, { "1234.5", fBestGuess, 1234.5 },
        { "1.12345", fBestGuess, 1.12345 }, { "1,000", fBestGuess, 1000 }, { "12-3", fSpuriousChars, 0 },
        { "abc", fSpuriousChars, 0 }, { "1.2.3", fExtraDecimal, 0 }, { "", fOutOfSynch, 0 },
    };
    for (const char* locale : vorltest::kStationLocales) {
        vorltest::ProcessLocale scope(locale);
        ASSERT_TRUE(scope.IsSet()) << locale << " is not installed (scripts/deps.sh generates it)";
        for (const Case& c : cases) {
            extended80 x {};
            EXPECT_EQ(StringToExtended(P(c.text), &record, &parts, &x), c.status) << c.text << " in " << locale;
            // The value is meaningful for these two statuses only; the zeros in the failing rows
            // are fillers and are not compared.
            if (c.status == fFormatOK || c.status == fBestGuess) {
                EXPECT_DOUBLE_EQ(x80tod(&x), c.value) << c.text << " in " << locale;
            }
        }
    }
}

TEST(NumberFormats, ExtendedHoldsEveryDoubleExactly)
{
    // 1e-310 is below the normal range of a double, and HUGE_VAL is infinity. Both must survive
    // the wider exponent and come back unchanged.
    for (double d : { 0.0, -0.0, 1.0, -2.5, 1e-310, 3.141592653589793, 1.7976931348623157e308, HUGE_VAL }) {
        extended80 x {};
        dtox80(&d, &x);
        EXPECT_EQ(x80tod(&x), d) << d;
        // -0.0 compares equal to 0.0, so the sign needs its own check.
        EXPECT_EQ(std::signbit(x80tod(&x)), std::signbit(d)) << d;
    }
    const double one = 1.0;
    extended80 x {};
    dtox80(&one, &x);
    // The exponent is stored with a bias of 16383, which is 0x3FFF, so 1.0 has exactly that value.
    // This format keeps the leading 1 bit in the mantissa, hence 0x8000 in its top word.
    EXPECT_EQ(x.exp, 0x3FFF);
    EXPECT_EQ(x.man[0], 0x8000);
}

TEST(NumberFormats, TheGeneralFormatComesFromFormatsJsonAsANamedResource)
{
    // The test resources are set up before the lookup, since GeneralFormat comes from there.
    vorltest::UseTestResources();
    const NumberParts parts = SystemParts();
    Handle h = GetNamedResource(MakeOSType("FMAT"), P("GeneralFormat"));
    ASSERT_NE(h, nullptr);
    // The size must be checked before the copy below, which reads a whole NumFormatString from the
    // resource.
    ASSERT_GE(GetHandleSize(h), Size(sizeof(NumFormatString)));
    NumFormatString general {};
    std::memcpy(&general, *h, sizeof general);
    extended80 x {};
    EXPECT_EQ(StringToExtended(P("12"), &general, &parts, &x), fFormatOK);
    EXPECT_EQ(x80tod(&x), 12.0);
    EXPECT_EQ(GetNamedResource(MakeOSType("FMAT"), P("NoSuchFormat")), nullptr);
    // ResError reports on the latest resource call, so it has to follow the failed lookup
    // directly.
    EXPECT_EQ(ResError(), resNotFound);
}

TEST(LongDates, SecondsAndRecordsAgreeAcrossTheCalendar)
{
    // The dates reach beyond 32-bit seconds on both sides: 1899 lies before the 1904 start and
    // needs a negative count, and 29 February 2040 comes after the last unsigned 32-bit second on
    // 6 February.
    for (LongDateRec date : { Date(1904, 1, 1), Date(2026, 3, 5, 10, 30, 15), Date(1899, 12, 31, 23, 59, 59),
                              Date(2040, 2, 29, 12) }) {
        LongDateTime seconds = 0;
        LongDateToSeconds(&date, &seconds);
        LongDateRec back {};
        LongSecondsToDate(&seconds, &back);
        EXPECT_EQ(back.year, date.year);
        EXPECT_EQ(back.month, date.month);
        EXPECT_EQ(back.day, date.day);
        EXPECT_EQ(back.hour, date.hour);
        EXPECT_EQ(back.second, date.second);
    }
    LongDateRec epoch = Date(1904, 1, 1);
    // Starts at -1 because the expected answer is 0, which an unwritten variable must not match.
    LongDateTime seconds = -1;
    LongDateToSeconds(&epoch, &seconds);
    EXPECT_EQ(seconds, 0);
    Str255 text;
    // 37815 seconds after midnight of day 0. The flag passed to LongTimeString decides whether the
    // 15 seconds appear.
    const LongDateTime morning = 3600 * 10 + 30 * 60 + 15;
    LongTimeString(&morning, false, text);
    EXPECT_EQ(S(text), "10:30 AM");
    LongTimeString(&morning, true, text);
    EXPECT_EQ(S(text), "10:30:15 AM");
}

TEST(LongDates, ParsersReportCleanTextsWarningsAndErrors)
{
    DateCacheRecord cache {};
    // Both parsers take this cache, so it is set up first and the test ends here if that fails.
    ASSERT_EQ(InitDateCache(&cache), noErr);
    // A two-digit year such as 26 reads as 2026. On the 12-hour clock 2 PM becomes 14 and 12 AM
    // becomes 0. Trailing text gives leftOverChars, but the part before it is still delivered.
    struct Case {
        const char* text;
        bool time;
        StringToDateStatus status;
        int a, b, c; // year, month, day or hour, minute, second
    } cases[] = {
        { "3/5/2026", false, 0, 2026, 3, 5 },
        { "Thursday, March 5, 2026", false, 0, 2026, 3, 5 },
        { "Mar 5, 26", false, 0, 2026, 3, 5 },
        { "3/5/2026 x", false, leftOverChars, 2026, 3, 5 },
        { "2/30/2026", false, dateTimeInvalid, 0, 0, 0 },
        { "nothing", false, dateTimeNotFound, 0, 0, 0 },
        { "10:30", true, 0, 10, 30, 0 },
        { "2:05:09 PM", true, 0, 14, 5, 9 },
        { "12:00 AM", true, 0, 0, 0, 0 },
        { "10:30 tomorrow", true, leftOverChars, 10, 30, 0 },
        { "25:00", true, dateTimeInvalid, 0, 0, 0 },
        // Names in capitals read with the ASCII case rules (in a Turkish
        // locale too, where 'I' lower-cased is no 'i').
        { "FRIDAY, APRIL 3, 2026", false, 0, 2026, 4, 3 },
    };
    for (const char* locale : vorltest::kStationLocales) {
        vorltest::ProcessLocale scope(locale);
        ASSERT_TRUE(scope.IsSet()) << locale << " is not installed (scripts/deps.sh generates it)";
        for (const Case& c : cases) {
            LongDateRec date {};
            long used = 0;
            // The parsers take plain characters with an explicit length, not a length-prefixed
            // string, so P is not needed here.
            const StringToDateStatus status = c.time
                ? StringToTime(c.text, long(std::strlen(c.text)), &cache, &used, &date)
                : StringToDate(c.text, long(std::strlen(c.text)), &cache, &used, &date);
            EXPECT_EQ(status, c.status) << c.text << " in " << locale;
            // A warning such as leftOverChars still comes with usable fields, so those are
            // compared. Where no valid date or time was found, the zeros in the table are fillers.
            if (status >= 0 && status != dateTimeInvalid) {
                EXPECT_EQ(c.time ? date.hour : date.year, c.a) << c.text << " in " << locale;
                EXPECT_EQ(c.time ? date.minute : date.month, c.b) << c.text << " in " << locale;
                EXPECT_EQ(c.time ? date.second : date.day, c.c) << c.text << " in " << locale;
            }
        }
    }
}
