/*
 * Checks a set of free functions that decode C strings, replace and delete text, compare names,
 * format dates and dump bytes as hex. They share no state, so the tests can run in any order, and
 * most are tables or lists of input and expected result. For the functions that return text a null
 * QString means failure or no answer, while an empty one is a valid result, and several checks
 * exist just to keep the two apart.
 */
#include "foundation/KweltaAdditions.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <string>

TEST(KweltaAdditions, StringWithCStringBoundsAndMarks)
{
    struct Case {
        const char* name;
        // Built with an explicit length where the bytes contain zeros, since a plain literal would
        // be cut at the first one.
        std::string bytes;
        // A limit in bytes that includes the byte order mark: 5 leaves two letters after the three
        // bytes of a UTF-8 mark. With 0 the text runs up to its terminating zero, which is as wide
        // as one unit of the encoding. Left-over bytes that do not fill a unit are dropped, so 5
        // bytes of UTF-16 give two characters.
        std::size_t max;
        NSStringEncoding encoding;
        const char16_t* expected; // nullptr: nil
    };
    const Case cases[] = {
        { "utf8 mark skipped", std::string("\xEF\xBB\xBF" "AB\0", 6), 0, NSUTF8StringEncoding, u"AB" },
        { "utf8 mark, max counts it", std::string("\xEF\xBB\xBF" "ABC", 6), 5, NSUTF8StringEncoding, u"AB" },
        { "utf8 mark kept at max 3", std::string("\xEF\xBB\xBF", 3), 3, NSUTF8StringEncoding, u"\uFEFF" },
        { "8-bit cut at max", "ABC", 2, NSMacOSRomanStringEncoding, u"AB" },
        { "8-bit stops at zero", std::string("AB\0CD", 6), 5, NSISOLatin1StringEncoding, u"AB" },
        { "macroman high byte", "\x8E", 0, NSMacOSRomanStringEncoding, u"\u00E9" },
        { "latin1 high byte", "\xE9", 0, NSISOLatin1StringEncoding, u"\u00E9" },
        { "ascii refuses high byte", "\xE9", 0, NSASCIIStringEncoding, nullptr },
        { "invalid utf8", "\xC3(", 0, NSUTF8StringEncoding, nullptr },
        { "16-bit max below one unit", std::string("A\0\0\0", 4), 1, NSUTF16StringEncoding, nullptr },
        { "utf16 host order", std::string("A\0B\0\0\0", 6), 0, NSUTF16StringEncoding, u"AB" },
        { "utf16 big-endian mark", std::string("\xFE\xFF\0A\0B\0\0", 8), 0, NSUTF16StringEncoding, u"AB" },
        { "utf16 little-endian mark", std::string("\xFF\xFE" "A\0B\0\0\0", 8), 0, NSUTF16StringEncoding, u"AB" },
        { "utf16be whole units only", std::string("\0A\0B\0", 5), 5, NSUTF16BigEndianStringEncoding, u"AB" },
        { "utf16le", std::string("\xE9\0\0\0", 4), 0, NSUTF16LittleEndianStringEncoding, u"\u00E9" },
        { "utf32 big-endian mark", std::string("\0\0\xFE\xFF\0\x01\xF6\x00\0\0\0\0", 12), 0, NSUTF32StringEncoding, u"\U0001F600" },
        { "utf32 out of range", std::string("\0\x11\0\0", 4), 4, NSUTF32BigEndianStringEncoding, nullptr },
        { "no bytes", "", 0, NSUTF8StringEncoding, u"" },
        { "unknown encoding", "AB", 0, 9999, nullptr },
    };
    for (const Case& c : cases) {
        // Only a pointer is passed, so the end of the text must come from max or from a terminator
        // within the bytes.
        const QString s = stringWithCString(c.bytes.c_str(), c.max, c.encoding);
        if (!c.expected) {
            EXPECT_TRUE(s.isNull()) << c.name;
        } else {
            // Input without bytes has to pass this too: it decodes to an empty string, not to a
            // null one.
            EXPECT_FALSE(s.isNull()) << c.name;
            EXPECT_EQ(s, QStringView(c.expected).toString()) << c.name;
        }
    }
}

TEST(KweltaAdditions, ReplacingSubStrings)
{
    const QString abc("abc");
    // The last two arguments are the start and length of the range. With fewer replacements than
    // targets the spare targets are deleted: abc becomes xbc, then xc.
    EXPECT_EQ(stringByReplacingSubStrings(abc, { "a", "b" }, { "x" }, Qt::CaseSensitive, 0, 3), "xc");
    // Only the second a lies in the range that starts at 1 and is 1 long.
    EXPECT_EQ(stringByReplacingSubStrings("aab", { "a" }, { "z" }, Qt::CaseSensitive, 1, 1), "azb");
    EXPECT_EQ(stringByReplacingSubStrings("AaA", { "a" }, { "-" }, Qt::CaseInsensitive, 0, 3), "---");
    EXPECT_EQ(stringByReplacingSubStrings("AaA", { "a" }, { "-" }, Qt::CaseSensitive, 0, 3), "A-A");
    // Later targets see the earlier replacements.
    EXPECT_EQ(stringByReplacingSubStrings("ab", { "a", "x" }, { "x", "y" }, Qt::CaseSensitive, 0, 2), "yb");
    // An empty target is skipped. The next two calls fail with null: a range of 1 plus 2 ends past
    // the 2 characters, and a null string has nothing to work on.
    EXPECT_EQ(stringByReplacingSubStrings("ab", { "" }, { "x" }, Qt::CaseSensitive, 0, 2), "ab");
    EXPECT_TRUE(stringByReplacingSubStrings("ab", { "a" }, { "x" }, Qt::CaseSensitive, 1, 2).isNull());
    EXPECT_TRUE(stringByReplacingSubStrings(QString(), { "a" }, { "x" }, Qt::CaseSensitive, 0, 0).isNull());
}

TEST(KweltaAdditions, DeletingCharacters)
{
    EXPECT_EQ(stringByDeletingCharactersInSet("a-b_c-", "-_"), "abc");
    // The emoji takes two UTF-16 units in the string and in the set, and both must go without
    // leaving half a pair behind.
    EXPECT_EQ(stringByDeletingCharactersInSet(QString::fromUtf16(u"x\U0001F600y\u00E9"), QString::fromUtf16(u"\U0001F600\u00E9")), "xy");
    EXPECT_EQ(stringByDeletingCharactersInSet("--", "-"), "");
    EXPECT_FALSE(stringByDeletingCharactersInSet("--", "-").isNull());
}

TEST(KweltaAdditions, NumericalCaseInsensitiveOrder)
{
    // Runs of digits compare as numbers, so 2 comes before 10, although the character 2 sorts
    // after 1.
    EXPECT_EQ(numericalCaseInsensitiveCompare("Image2", "image10"), NSOrderedAscending);
    EXPECT_EQ(numericalCaseInsensitiveCompare("image10", "Image2"), NSOrderedDescending);
    EXPECT_EQ(numericalCaseInsensitiveCompare("file9", "file10"), NSOrderedAscending);
    EXPECT_EQ(numericalCaseInsensitiveCompare("ABC", "abc"), NSOrderedSame);
    // Leading zeros do not count, so two different names can compare as the same. Code that needs
    // unique names cannot rely on this order alone.
    EXPECT_EQ(numericalCaseInsensitiveCompare("img007", "img7"), NSOrderedSame);
    EXPECT_EQ(numericalCaseInsensitiveCompare("img7", "img7a"), NSOrderedAscending);
    EXPECT_EQ(numericalCaseInsensitiveCompare("a100b2", "a100b10"), NSOrderedAscending);
}

TEST(KweltaAdditions, UnicodeDatePatterns)
{
    // A fixed offset of 3600 seconds, so the expected +0100 does not depend on the machine's time
    // zone.
    const QDateTime date(QDate(2023, 3, 7), QTime(9, 5, 3, 45), QTimeZone(3600));
    EXPECT_EQ(stringWithUTSFormat(date, "[YYYY/MM/dd HH:mm:ss.SSS Z]"), "[2023/03/07 09:05:03.045 +0100]");
    EXPECT_EQ(stringWithUTSFormat(date, "yyyy-MM-dd"), "2023-03-07");
    // Text in single quotes is copied as it stands, and two quotes in a row give one apostrophe.
    EXPECT_EQ(stringWithUTSFormat(date, "EEEE, MMM d, y, h:mm a 'o''clock' ZZZZZ"),
              "Tuesday, Mar 7, 2023, 9:05 AM o'clock +01:00");
    // S takes digits of the fraction from the left without rounding: 45 ms is .045, so S gives 0
    // and SSSS gives 0450.
    EXPECT_EQ(stringWithUTSFormat(date, "E MMMM yy S ss.SSSS"), "Tue March 23 0 03.0450");

    // The week-based year differs from the calendar year at the year's end.
    const QDateTime lastDays(QDate(2024, 12, 30), QTime(23, 0), QTimeZone::utc());
    // 30 December 2024 is a Monday and begins week 1 of 2025, so YYYY is already a year ahead of
    // yyyy. For UTC the long form ZZZZZ shrinks to the letter Z.
    EXPECT_EQ(stringWithUTSFormat(lastDays, "YYYY yyyy Z ZZZZZ"), "2025 2024 +0000 Z");
    // The offset is -18000 - 1800 = -19800 seconds, which is -05:30. It checks that the minutes
    // keep the right value when the offset is negative.
    const QDateTime west(QDate(2023, 7, 1), QTime(12, 0), QTimeZone(-5 * 3600 - 1800));
    EXPECT_EQ(stringWithUTSFormat(west, "hh a Z ZZZZ"), "12 PM -0530 GMT-05:30");

    EXPECT_TRUE(stringWithUTSFormat(date, "G yyyy").isNull()); // era: not supported
    EXPECT_TRUE(stringWithUTSFormat(QDateTime(), "yyyy").isNull());
}

TEST(KweltaAdditions, HexdumpLayout)
{
    // 25 bytes with a zero among them, hence the explicit length. The literal is split after 7F
    // because the digits that follow would otherwise be read as part of the hex escape.
    const QByteArray data("AB%\x00\x7F" "0123456789abcdefghij", 25);
    // 20 bytes make one line of 16 and one of 4. The short line is padded so that its text column
    // still lines up, and bytes that cannot be printed, such as 00 and 7f, appear as dots.
    EXPECT_EQ(hexdump(data, 0, 20).toStdString(),
              "00000000  41 42 25 00 7f 30 31 32  33 34 35 36 37 38 39 61  |AB%..0123456789a|\n"
              "00000010  62 63 64 65                                       |bcde|\n");
    // Offsets count from the start of the data; the range is clipped.
    EXPECT_EQ(hexdump(data, 20, 100).toStdString(),
              "00000014  66 67 68 69 6a                                    |fghij|\n");
    EXPECT_EQ(hexdump(data, 30, 4), "");
}

TEST(KweltaAdditions, HexdumpCollapsesRepeatedLines)
{
    // Four equal lines: the first is printed and the other three become the note, so the next
    // offset shown is 40 hex. The zeros at 50 are printed again, because a line is compared only
    // with the one before it, and the last three bytes are no full line and stand alone.
    QByteArray data(64, '\0');
    data.append("XYZ");
    data.append(QByteArray(32, '\0'));
    const std::string zeros = "00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|\n";
    EXPECT_EQ(hexdump(data, 0, static_cast<std::size_t>(data.size())).toStdString(),
              "00000000  " + zeros + "* last line repeated 3 times\n"
              "00000040  58 59 5a 00 00 00 00 00  00 00 00 00 00 00 00 00  |XYZ.............|\n"
              "00000050  " + zeros + "00000060  00 00 00                                          |...|\n");
    // The data ends while lines are still repeating, so the pending count has to be written out
    // after the last line as well.
    EXPECT_EQ(hexdump(QByteArray(48, 'a'), 0, 48).toStdString(),
              "00000000  61 61 61 61 61 61 61 61  61 61 61 61 61 61 61 61  |aaaaaaaaaaaaaaaa|\n"
              "* last line repeated 2 times\n");
}

TEST(KweltaAdditions, PathToSelfIsNil)
{
    EXPECT_TRUE(pathToSelf().isNull());
}
