/*
 * Exercises length-prefixed strings whose template argument is the total size in bytes: byte 0
 * holds the length, so a size of 64 leaves room for 63 characters. The tests build strings from
 * raw bytes, UTF-8 and other length-prefixed strings, then append to, edit and compare them. Text
 * that does not fit is cut at the capacity.
 */
#include "base/CStr255_AC.h"

#include <gtest/gtest.h>

namespace {

TEST(TemplatePascalStr, SixtyFourBytesHoldSixtyThreeCharacters)
{
    static_assert(sizeof(TemplatePascalStr<64>) == 64 && sizeof(CStr255_AC) == 256);
    const std::string longText(100, 'x');
    TemplatePascalStr<64> s = TemplatePascalStr<64>::FromBytes(longText);
    EXPECT_EQ(s.Length(), 63);
    EXPECT_EQ(s.Bytes(), std::string(63, 'x'));

    // From a full 255-character length-prefixed string and from another size.
    CStr255_AC full = CStr255_AC::FromBytes(std::string(300, 'y'));
    EXPECT_EQ(full.Length(), 255);
    TemplatePascalStr<32> small(full);
    EXPECT_EQ(small.Length(), 31);
    TemplatePascalStr<32> fromP(static_cast<const unsigned char*>(full));
    EXPECT_EQ(fromP.Bytes(), std::string(31, 'y'));
}

TEST(TemplatePascalStr, ConcatenationIsCutAtTheCapacity)
{
    TemplatePascalStr<64> s = TemplatePascalStr<64>::FromBytes(std::string(60, 'a'));
    // Only three of the five new characters fit after the 60 already there, so offset 57 onward
    // reads three a's and then "bcd".
    s += "bcdef";
    EXPECT_EQ(s.Length(), 63);
    EXPECT_EQ(s.Bytes().substr(57), "aaabcd");
    s += 'z';
    EXPECT_EQ(s.Length(), 63);

    CStr255_AC a("Hello");
    CStr255_AC b = a + ", " + CStr255_AC("world") + '!';
    EXPECT_EQ(b, "Hello, world!");
    EXPECT_EQ(a, "Hello");

    CStr255_AC big = CStr255_AC::FromBytes(std::string(200, 'p'));
    big += CStr255_AC::FromBytes(std::string(100, 'q'));
    EXPECT_EQ(big.Length(), 255);
    EXPECT_EQ(big.Bytes().substr(200), std::string(55, 'q'));
}

TEST(TemplatePascalStr, FromUtf8ConvertsAndCutsWholeCharacters)
{
    // The literal is split after \xA7 because a hex escape swallows any hex digits that follow,
    // and the e is one.
    EXPECT_EQ(CStr255_AC::FromUtf8("Größe €").Bytes(), "Gr\x9A\xA7" "e \xDB");
    EXPECT_EQ(CStr255_AC::FromUtf8("Größe €").ToUtf8(), "Größe €");
    EXPECT_EQ(CStr255_AC::FromUtf8("日本 ok").Bytes(), "^^ ok");

    std::string manyE;
    // 70 letters take 140 bytes in UTF-8 but one byte each after conversion, so the capacity of 63
    // must count converted characters.
    for (int i = 0; i < 70; ++i)
        manyE += "é";
    TemplatePascalStr<64> s = TemplatePascalStr<64>::FromUtf8(manyE);
    EXPECT_EQ(s.Bytes(), std::string(63, '\x8E'));
}

TEST(TemplatePascalStr, EditingOperations)
{
    CStr255_AC path("HD:Users:");
    EXPECT_EQ(path.Pos(":"), 3);
    // Positions count from 1. The search starts after the given position: the colon at 3 is passed
    // over and the one at 9 is found.
    EXPECT_EQ(path.Pos(":", 3), 9);
    EXPECT_EQ(path.Pos("xyz"), 0);
    EXPECT_EQ(path.Copy(4, 5), "Users");
    EXPECT_EQ(path.Copy(4, 100), "Users:");

    CStr255_AC s("abcdef");
    s.Delete(2, 3);
    EXPECT_EQ(s, "aef");
    s.Insert("XY", 2);
    EXPECT_EQ(s, "aXYef");
    s.Insert("!", 99);
    EXPECT_EQ(s, "aXYef!");

    TemplatePascalStr<8> tiny("abcdef");
    // Nine characters compete for seven places; the old text loses its tail "ef" and the inserted
    // part stays whole.
    tiny.Insert("123", 1);
    EXPECT_EQ(tiny, "123abcd");
}

TEST(TemplatePascalStr, ComparisonFollowsTheSystemTextOrder)
{
    Str255 raw = { 3, 'a', 'b', 'c' };
    EXPECT_TRUE(CStr255_AC("abc") == raw);
    EXPECT_FALSE(CStr255_AC("abd") == raw);
    EXPECT_TRUE(CStr255_AC("abc") != "ABC");

    // Letters first, case and marks only between equal letters.
    EXPECT_LT(CStr255_AC("apple"), CStr255_AC("Banana"));
    EXPECT_LT(CStr255_AC("Apple"), CStr255_AC("apple"));
    EXPECT_LT(CStr255_AC("apple"), CStr255_AC::FromUtf8("äpple"));
    EXPECT_LT(CStr255_AC::FromUtf8("äpple"), CStr255_AC("apples"));
    EXPECT_GT(CStr255_AC("b"), raw);
    EXPECT_EQ(CStr255_AC("same") <=> TemplatePascalStr<32>("same"), std::strong_ordering::equal);
}

} // namespace
