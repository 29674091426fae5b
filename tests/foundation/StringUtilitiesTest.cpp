/*
 * Checks the Pascal and C string helpers: joining, copying, comparing, searching and reading a
 * number from the end of a text. Pascal strings hold their length in byte 0 and at most 255
 * characters after it, and many cases sit at that limit. Tables pair inputs with exact results,
 * and SCOPED_TRACE names the failing row. Calls that may show an alert run under a
 * RecordingAlertPresenter, so that silence can be checked too.
 */
#include "foundation/StringUtilities.h"

#include "support/RecordingAlertPresenter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

CStr255_AC P(const char* s) { return CStr255_AC(s); }

std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

std::vector<std::string> Shown(const vorltest::RecordingAlertPresenter& presenter)
{
    std::vector<std::string> texts;
    for (const auto& alert : presenter.Alerts())
        texts.push_back(alert.params[0]);
    return texts;
}


} // namespace

TEST(StringUtilities, PstrcatKeepsAtMost255Characters)
{
    struct Case {
        std::size_t dst, src, expected;
    };
    // The sum of the lengths is capped at 255: 200 + 100 keeps 55 characters of the source, while
    // 155 + 100 just fits.
    for (Case c : { Case { 200, 100, 255 }, Case { 100, 100, 200 }, Case { 255, 10, 255 }, Case { 0, 255, 255 }, Case { 155, 100, 255 } }) {
        SCOPED_TRACE(c.dst * 1000 + c.src);
        // One length byte and 255 characters fill the array exactly, so there is no spare room
        // after a full string.
        unsigned char dst[256];
        unsigned char src[256];
        dst[0] = static_cast<unsigned char>(c.dst);
        std::memset(dst + 1, 'a', c.dst);
        src[0] = static_cast<unsigned char>(c.src);
        // Cycling digits differ from the 'a' filler and from their neighbours, so a copy that
        // starts at the wrong place is noticed.
        for (std::size_t i = 0; i < c.src; ++i)
            src[1 + i] = static_cast<unsigned char>('0' + i % 10);
        pstrcat(dst, src);
        ASSERT_EQ(dst[0], c.expected);
        const std::string appended = Text(dst).substr(c.dst);
        EXPECT_EQ(appended, Text(src).substr(0, c.expected - c.dst));
    }
}

TEST(StringUtilities, CopiesAndConversions)
{
    CStr255_AC src = P("Sitting 12");
    unsigned char dst[256] = { 0 };
    pstrcpy(dst, src);
    EXPECT_EQ(Text(dst), "Sitting 12");
    unsigned char dst2[256] = { 0 };
    EXPECT_EQ(pStrcpy(dst2, src), dst2);
    EXPECT_EQ(Text(dst2), "Sitting 12");

    char c[256];
    // The filler shows that an empty source still writes the terminating zero.
    std::memset(c, 'z', sizeof c);
    ptocStrcpy(c, CStr255_AC());
    EXPECT_EQ(c[0], 0);
    ptocStrcpy(c, P("abc"));
    EXPECT_STREQ(c, "abc");

    const std::string longText(300, 'q');
    unsigned char p[256] = { 0 };
    ctopStrcpy(p, longText.c_str());
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(Text(p), std::string(255, 'q'));

    // Null pointers leave the other side untouched.
    ptocStrcpy(nullptr, P("abc"));
    ptocStrcpy(c, nullptr);
    EXPECT_STREQ(c, "abc");
    ctopStrcpy(p, nullptr);
    EXPECT_EQ(p[0], 255);

    // The accented MacRoman byte 0x8E must stay as it is, since just the ASCII letters are raised.
    char upper[] = "img_0042.jpg\x8E";
    EXPECT_TRUE(toUpperString(upper));
    EXPECT_STREQ(upper, "IMG_0042.JPG\x8E");
    EXPECT_FALSE(toUpperString(nullptr));
}

TEST(StringUtilities, Comparisons)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
        bool sameIgnoringCase;
        short order;
    };
    // The order ignores case, so "abc" and "ABC" give 0 although pstrcomp calls them different.
    // When one text is the start of the other, the shorter comes first.
    const Case cases[] = {
        { "abc", "ABC", false, true, 0 },
        { "abc", "abc", true, true, 0 },
        { "abc", "ABD", false, false, -1 },
        { "abc", "ab", false, false, 1 },
        { "ab", "abc", false, false, -1 },
        { "ABC", "abc", false, true, 0 },
        { "b", "A", false, false, 1 },
        { "", "", true, true, 0 },
        { "", "a", false, false, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        CStr255_AC a = P(c.a), b = P(c.b);
        EXPECT_EQ(pstrcomp(a, b), c.same);
        EXPECT_EQ(pstrcomp2(a, b), c.sameIgnoringCase);
        EXPECT_EQ(pstrcomp3(a, b), c.order);
    }
}

TEST(StringUtilities, FindPosFamily)
{
    CStr255_AC path = P("HD:Users:");
    // Positions count from 1 and 0 means not found. The search from a position begins after it, so
    // passing 3 skips the colon at 3 and finds the one at 9.
    EXPECT_EQ(FindPos(P(":"), path), 3);
    EXPECT_EQ(FindPosFromPosition(P(":"), path, 3), 9);
    EXPECT_EQ(FindPosFromPosition(P(":"), path, 9), 0);
    // A start beyond the nine characters gives 0, as does a start on the last one.
    EXPECT_EQ(FindPosFromPosition(P(":"), path, 200), 0);

    CStr255_AC ab = P("ab");
    EXPECT_EQ(FindPos(P("abc"), ab), 0);
    // An empty pattern matches at once, at position 1.
    EXPECT_EQ(FindPos(P(""), ab), 1);
    EXPECT_EQ(FindPos(P("B"), ab), 0); // exact bytes

    struct Case {
        const char* pattern;
        const char* text;
        short expected;
    };
    // The reverse search returns the last match, still counted from the start: the dots of
    // "img.x.JPG" are at 4 and 6, giving 6. Unlike FindPos it ignores case, so "jpg" is found in
    // "A.JPG".
    const Case reverse[] = {
        { ".", "img.x.JPG", 6 },
        { ".", "name.", 5 },
        { ".", "abc", 0 },
        { "jpg", "A.JPG", 3 },
        { "abcd", "abc", 0 },
    };
    for (const Case& c : reverse) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        CStr255_AC text = P(c.text);
        EXPECT_EQ(FindPosInReverse(P(c.pattern), text), c.expected);
    }
}

TEST(StringUtilities, DigitsAndCounters)
{
    EXPECT_TRUE(IsCStrAllDigits(P("0042")));
    EXPECT_FALSE(IsCStrAllDigits(P("")));
    EXPECT_FALSE(IsCStrAllDigits(P("12a")));

    vorltest::RecordingAlertPresenter presenter;
    struct Case {
        const char* text;
        short digits;
        long expected;
    };
    // The digit count limits the value, not the length of the run. 123456 is more than five digits
    // can express and gives -1, while 22 digits worth 42 pass with a count of 2. The two last rows
    // are 2^64 + 42 and 2^32 + 42, which would wrap to 42.
    const Case cases[] = {
        { "IMG_00042", 5, 42 },
        { "IMG_123456", 5, -1 },
        { "IMG_", 5, -1 },
        { "", 5, -1 },
        { "7", 1, 7 },
        { "x", 1, -1 },
        { "00000", 5, 0 },
        { "99999", 5, 99999 },
        { "A999999999", 9, 999999999 },
        { "0000000000000000000042", 2, 42 },
        // More digits than a long holds must not wrap into a small value.
        { "IMG_18446744073709551658", 9, -1 },
        { "4294967338", 9, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConvertCStrToLong(P(c.text), c.digits), c.expected);
    }
    // Text that cannot be converted gives -1 without an alert; an alert is kept for a bad digit
    // count.
    EXPECT_TRUE(presenter.Alerts().empty());

    // The accepted counts run from 1 to 9, and these values lie just outside or below zero.
    for (short digits : { 0, 10, -1 }) {
        SCOPED_TRACE(digits);
        vorltest::RecordingAlertPresenter recorder;
        EXPECT_EQ(ConvertCStrToLong(P("IMG_00042"), digits), -1);
        EXPECT_EQ(Shown(recorder), std::vector<std::string> { "Error in getImageNumberFromFileName: numOfDigits out of range!" });
    }
}
