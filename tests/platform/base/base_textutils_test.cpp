/*
 * Checks the text utilities that turn strings into numbers and back, change case and compare
 * texts. Each test runs a table or a few literals through length-prefixed strings, with accented
 * text converted from UTF-8 first. The comparisons return -1, 0 or 1, and letters decide before
 * marks and case do.
 */
#include "base/TextUtils.h"

#include "base/CStr255_AC.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(TextUtils, StringToNumReadsLeadingDigitsLikeTheToolbox)
{
    struct Case {
        const char* text;
        long value;
    };
    // The number wraps at 32 bits: 2147483648 is 2^31 and comes out as -2^31, while 4294967297 is
    // 2^32 + 1 and comes out as 1. Text without leading digits gives 0.
    const Case cases[] = {
        { "123", 123 }, { "00012", 12 }, { "  -42", -42 }, { "+7", 7 }, { "12ab", 12 }, { "", 0 },
        { "abc", 0 }, { "-", 0 }, { "2147483647", 2147483647 },
        { "2147483648", -2147483647L - 1 }, // 32-bit, as on the Mac
        { "4294967297", 1 },
    };
    for (const Case& c : cases) {
        // No case expects 999, so a call that leaves the variable unwritten fails, even where the
        // answer is 0.
        long value = 999;
        StringToNum(CStr255_AC(c.text), &value);
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

TEST(TextUtils, NumToStringWritesDecimal)
{
    struct Case {
        long value;
        const char* text;
    };
    const Case cases[] = { { 0, "0" }, { 7, "7" }, { -123, "-123" }, { 2147483647, "2147483647" },
                           { LONG_MIN, "-9223372036854775808" } };
    for (const Case& c : cases) {
        Str255 s;
        NumToString(c.value, s);
        EXPECT_EQ(CStr255_AC(s), c.text);
        long back = 0;
        // StringToNum wraps at 32 bits, so LONG_MIN cannot survive the way back and is only
        // checked as text.
        if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
            StringToNum(s, &back);
            EXPECT_EQ(back, c.value);
        }
    }
}

TEST(TextUtils, UpperStringWithAndWithoutDiacritics)
{
    CStr255_AC s = CStr255_AC::FromUtf8("café ÿ æß ø 1-x");
    UpperString(s, true);
    EXPECT_EQ(s.ToUtf8(), "CAFÉ Ÿ Æß Ø 1-X");
    CStr255_AC t = CStr255_AC::FromUtf8("Crème brûlée Ñ");
    // With false the marks are dropped as well, so è becomes a plain E; with true, as above, é
    // becomes É.
    UpperString(t, false);
    EXPECT_EQ(t, "CREME BRULEE N");
}

TEST(TextUtils, RelStringAndEqualString)
{
    struct Case {
        const char* a;
        const char* b;
        bool caseSens, diacSens;
        short result;
    };
    const Case cases[] = {
        { "abc", "ABC", false, false, 0 },
        { "ABC", "abc", true, false, -1 },  // upper case first
        { "é", "e", false, false, 0 },
        { "é", "E", true, false, 1 },       // still a case difference
        { "é", "e", false, true, 1 },       // the plain letter first
        { "éa", "eb", true, true, -1 },     // letters outweigh marks
        { "apple", "Banana", true, true, -1 },
        { "abc", "ab", false, false, 1 },
        { "", "", true, true, 0 },
        { "Zürich", "zurich", false, false, 0 },
    };
    for (const Case& c : cases) {
        CStr255_AC a = CStr255_AC::FromUtf8(c.a), b = CStr255_AC::FromUtf8(c.b);
        EXPECT_EQ(RelString(a, b, c.caseSens, c.diacSens), c.result) << c.a << " / " << c.b;
        // Swapping the operands must flip the sign and leave 0 alone, which catches an order that
        // depends on the argument position.
        EXPECT_EQ(RelString(b, a, c.caseSens, c.diacSens), -c.result) << c.b << " / " << c.a;
        EXPECT_EQ(EqualString(a, b, c.caseSens, c.diacSens), c.result == 0);
    }
}

TEST(TextUtils, CompareTextEqualsOnlyIdenticalTexts)
{
    auto cmp = [](const char* a, const char* b) {
        CStr255_AC x = CStr255_AC::FromUtf8(a), y = CStr255_AC::FromUtf8(b);
        // CompareText takes bare characters with separate lengths, hence the step over the length
        // byte.
        return CompareText(x.Data() + 1, y.Data() + 1, x.Length(), y.Length());
    };
    EXPECT_EQ(cmp("IMG_001.JPG", "IMG_001.JPG"), 0);
    EXPECT_EQ(cmp("Apple", "apple"), -1);
    EXPECT_EQ(cmp("resume", "résumé"), -1);
    EXPECT_EQ(cmp("b", "Ä"), 1);
    EXPECT_EQ(cmp("Müller", "Muller"), 1);  // the marked letter after the plain one
    EXPECT_EQ(cmp("Müller", "Mullet"), -1); // ... but letters decide first
    EXPECT_EQ(cmp("a", "ab"), -1);
    EXPECT_EQ(CompareText("abc", "abd", 0, 0), 0); // zero lengths compare nothing
}

} // namespace
