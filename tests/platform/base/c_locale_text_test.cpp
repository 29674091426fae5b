// Numbers and letter case by the C locale's rules, run under the C, German
// and Turkish locales: every answer the same.

#include "base/CLocaleText.h"

#include "support/ProcessLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

TEST(CLocaleText, NumbersAreWrittenAndReadInTheCFormInEveryLocale)
{
    for (const char* locale : vorltest::kStationLocales) {
        vorltest::ProcessLocale scope(locale);
        // A missing locale ends the whole test here, so the checks below cannot pass by running
        // under the wrong locale.
        ASSERT_TRUE(scope.IsSet()) << locale << " is not installed (scripts/deps.sh generates it)";
        SCOPED_TRACE(locale);

        EXPECT_EQ(FormatC("%.2f|%g|%f|%d", 12.5, 0.25, -3.0, 7), "12.50|0.25|-3.000000|7");
        char small[8];
        // "1234.500" needs 8 characters, but the buffer holds 7 and the terminating null. The text
        // is cut and the return value still gives the full length.
        EXPECT_EQ(SnprintfC(small, sizeof small, "%.3f", 1234.5), 8); // the length it needed
        EXPECT_STREQ(small, "1234.50");
        EXPECT_EQ(FixedText(12.5, 2), "12.50");
        // The double nearest to 2.675 lies slightly below it, so two decimals give 2.67 and not
        // 2.68.
        EXPECT_EQ(FixedText(2.675, 2), "2.67"); // rounded as printf rounds the double
        EXPECT_EQ(FixedText(-0.004, 2), "-0.00");
        EXPECT_EQ(FixedText(1e20, 0), "100000000000000000000");

        char* end = nullptr;
        const char* text = "12.50~";
        EXPECT_EQ(StrtodC(text, &end), 12.5);
        // Parsing stops at the tilde, five characters in, and a comma locale must not stop it
        // earlier at the point.
        EXPECT_EQ(end, text + 5);

        struct Parse {
            const char* text;
            bool ok;
            double value;
        };
        // The whole text has to be a number: a leading space, trailing letters, a second sign and
        // an overflow such as 1e999 are refused, while a single plus, ".5" and "5." are accepted.
        for (const Parse& p : { Parse { "12.50", true, 12.5 }, Parse { "-3", true, -3 }, Parse { "+0.5", true, 0.5 },
                                Parse { ".5", true, 0.5 }, Parse { "5.", true, 5 }, Parse { "1e3", true, 1000 },
                                Parse { "12,50", false, 0 }, Parse { "12.5x", false, 0 }, Parse { " 1", false, 0 },
                                Parse { "", false, 0 }, Parse { "+-1", false, 0 }, Parse { "1e999", false, 0 } }) {
            double value = -1;
            EXPECT_EQ(ParseCNumber(p.text, value), p.ok) << p.text;
            if (p.ok)
                EXPECT_EQ(value, p.value) << p.text;
        }
    }
}

// A single point or comma is the decimal mark. When both kinds occur, the last one is the decimal
// mark and the other kind groups digits, so "1.234,50" becomes "1234.50". Texts that fit neither
// reading, such as "1,2,3", come back unchanged.
TEST(CLocaleText, WhatTheOperatorTypesMayUseAPointOrAComma)
{
    struct Case {
        const char* typed;
        const char* cForm;
    } cases[] = {
        { "12.50", "12.50" },       { "12,50", "12.50" },       { "12", "12" },
        { "1.234,50", "1234.50" },  { "1,234.50", "1234.50" },  { "1.234.567,5", "1234567.5" },
        { "1,234,567.5", "1234567.5" }, { "1,2,3", "1,2,3" },   { "1,2.3,4", "1,2.3,4" },
        { "$12,50", "$12.50" },     { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedNumberInCForm(c.typed), c.cForm) << c.typed;
}

TEST(CLocaleText, NamesAreComparedWithTheAsciiCaseRulesInEveryLocale)
{
    for (const char* locale : vorltest::kStationLocales) {
        vorltest::ProcessLocale scope(locale);
        ASSERT_TRUE(scope.IsSet()) << locale << " is not installed (scripts/deps.sh generates it)";
        SCOPED_TRACE(locale);

        // Turkish rules pair i with a dotted capital, so the i in this name would come out
        // differently if the process locale were used.
        EXPECT_EQ(AsciiUppercased("Sunset_Portrait"), "SUNSET_PORTRAIT");
        EXPECT_EQ(AsciiLowercased("DSC_0001.TIF"), "dsc_0001.tif");
        EXPECT_EQ(AsciiUppercased("caf\xC3\xA9 i"), "CAF\xC3\xA9 I"); // bytes past ASCII stay
        EXPECT_TRUE(EqualsIgnoringAsciiCase(".TIF", ".tif"));
        EXPECT_FALSE(EqualsIgnoringAsciiCase(".TIF", ".tiff"));
        EXPECT_TRUE(StartsWithIgnoringAsciiCase("nef fine", "NEF"));
        EXPECT_TRUE(EndsWithIgnoringAsciiCase("clip.Mp4.JPG", ".mp4.jpg"));
        // The suffix is longer than the text, which must give false without reading before its
        // start.
        EXPECT_FALSE(EndsWithIgnoringAsciiCase("g", ".jpg"));
        EXPECT_LT(CompareIgnoringAsciiCase("apple", "BANANA"), 0);
        EXPECT_GT(CompareIgnoringAsciiCase("item", "I"), 0);
        EXPECT_EQ(CompareIgnoringAsciiCase("WINDOW", "window"), 0);

        // The year counts from 1900 and the month from 0, so 126 and 3 mean April 2026. The
        // weekday is set by hand because strftime does not work it out from the date.
        std::tm day {};
        day.tm_year = 126;
        day.tm_mon = 3;
        day.tm_mday = 3;
        day.tm_wday = 5;
        char text[64];
        ASSERT_GT(StrftimeC(text, sizeof text, "%A, %B %-d", &day), 0u);
        EXPECT_STREQ(text, "Friday, April 3");
    }
}
