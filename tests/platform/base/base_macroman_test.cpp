/*
 * Checks the conversion between MacRoman bytes and Unicode in both directions, then the byte
 * tables for upper case and for removing accents. The byte mapping is tested first on its own and
 * then through the whole-text functions that work on UTF-8. Text conversion replaces what it
 * cannot express, joins base letters with combining marks and can stop at a byte limit. The count
 * it reports is of input characters consumed, not of bytes read or written, which is why it can
 * differ from the output's length.
 */
#include "base/MacRoman.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Builds expected text from plain numbers, avoiding hex escapes in literals, which would swallow a
// following letter such as the "a" in "\x8Ea".
std::string Bytes(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

TEST(MacRoman, EveryHighByteMapsToADistinctCharacterAndBack)
{
    std::set<char32_t> seen;
    std::string all;
    // The counter is an int because an unsigned char would wrap from 0xFF to 0 and never end the
    // loop.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char32_t u = MacRomanToUnicode(static_cast<unsigned char>(b));
        EXPECT_GE(u, 0x80u) << std::hex << b;
        // insert reports false for a value already present, so two bytes sharing one character are
        // caught here. Without distinct characters the way back could not be exact.
        EXPECT_TRUE(seen.insert(u).second) << "duplicate for byte " << std::hex << b;
        unsigned char back = 0;
        ASSERT_TRUE(UnicodeToMacRoman(u, back)) << std::hex << b;
        EXPECT_EQ(back, b);
        all.push_back(static_cast<char>(b));
    }
    // The same through the whole-text conversions.
    std::size_t converted = 0;
    // npos means no byte limit. The 128 high bytes become 128 characters, though their UTF-8 form
    // is longer.
    EXPECT_EQ(Utf8ToMacRoman(MacRomanToUtf8(all), '^', std::string::npos, &converted), all);
    EXPECT_EQ(converted, 128u);
    for (int b = 0; b < 0x80; ++b)
        EXPECT_EQ(MacRomanToUnicode(static_cast<unsigned char>(b)), char32_t(b));
}

TEST(MacRoman, NamedCharacters)
{
    struct Case {
        unsigned char byte;
        char32_t unicode;
        const char* utf8;
    };
    const Case cases[] = {
        { 0x8E, 0x00E9, "é" }, { 0xC4, 0x0192, "ƒ" }, { 0xDB, 0x20AC, "€" }, { 0xF0, 0xF8FF, "\uF8FF" },
        { 0xBD, 0x03A9, "Ω" }, { 0xC6, 0x2206, "∆" }, { 0xCA, 0x00A0, "\u00A0" }, { 0xD9, 0x0178, "Ÿ" },
        { 0xA5, 0x2022, "•" }, { 0xDE, 0xFB01, "ﬁ" }, { 0xF5, 0x0131, "ı" }, { 0xFF, 0x02C7, "ˇ" },
        { 0x80, 0x00C4, "Ä" }, { 0xA7, 0x00DF, "ß" }, { 0xD2, 0x201C, "“" }, { 0xAA, 0x2122, "™" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacRomanToUnicode(c.byte), c.unicode) << std::hex << int(c.byte);
        EXPECT_EQ(MacRomanToUtf8(std::string(1, char(c.byte))), c.utf8);
        EXPECT_EQ(Utf8ToMacRoman(c.utf8), std::string(1, char(c.byte)));
    }
    EXPECT_EQ(Utf8ToMacRoman("ƒ café"), Bytes({ 0xC4, ' ', 'c', 'a', 'f', 0x8E }));
}

// Each byte that cannot be part of valid UTF-8 is replaced and counted singly, while a valid
// character outside MacRoman costs one replacement whatever its length.
TEST(MacRoman, UnmappableAndInvalidInputBecomesTheReplacement)
{
    struct Case {
        std::string in;
        char replacement;
        std::string out;
        std::size_t converted;
    };
    // In the third row the literal is split before "b", since "\xFEb" would be read as one hex
    // escape. The last row needs its length so that the zero byte is kept.
    const Case cases[] = {
        { "a中b", '^', "a^b", 3 },
        { "a\U0001F600b", '?', "a?b", 3 },           // outside the BMP
        { "a\xFF\xFE" "b", '^', "a^^b", 4 },         // bytes that never start UTF-8
        { "\xE2\x82", '^', "^^", 2 },                // cut-off sequence
        { "\xC0\xAF", '^', "^^", 2 },                // overlong '/'
        { "\xED\xA0\x80", '^', "^^^", 3 },           // an encoded surrogate
        { "x\xE2\x82\xACy", '^', "x\xDBy", 3 },      // the euro sign itself is fine
        { std::string("a\0b", 3), '^', std::string("a\0b", 3), 3 },
    };
    for (const Case& c : cases) {
        // 99 matches no expected count, so a count that was never stored is noticed.
        std::size_t converted = 99;
        EXPECT_EQ(Utf8ToMacRoman(c.in, c.replacement, std::string::npos, &converted), c.out);
        EXPECT_EQ(converted, c.converted);
    }
    EXPECT_TRUE(IsRepresentableInMacRoman("Größe 12 € ƒ"));
    EXPECT_FALSE(IsRepresentableInMacRoman("日本"));
    EXPECT_FALSE(IsRepresentableInMacRoman("ok\xFF"));
    EXPECT_FALSE(IsRepresentableInMacRoman("a^b\xE2\x82")); // a literal '^' in the text is not a replacement
    EXPECT_TRUE(IsRepresentableInMacRoman("a^b"));
}

TEST(MacRoman, OutputIsCutAtMaxBytesOnCharacterBoundaries)
{
    std::size_t converted = 0;
    // The limit counts output bytes: the input is eight bytes long, but three characters fit into
    // three MacRoman bytes.
    EXPECT_EQ(Utf8ToMacRoman("éééé", '^', 3, &converted), "\x8E\x8E\x8E");
    EXPECT_EQ(converted, 3u);
    // The euro sign finds no room and is not counted, so the caller can tell where the text was
    // cut.
    EXPECT_EQ(Utf8ToMacRoman("ab€", '^', 2, &converted), "ab");
    EXPECT_EQ(converted, 2u);
    // A replacement takes up room like any other character.
    EXPECT_EQ(Utf8ToMacRoman("中中", '^', 1, &converted), "^");
    EXPECT_EQ(converted, 1u);
    EXPECT_EQ(Utf8ToMacRoman("abc", '^', 0, &converted), "");
    EXPECT_EQ(converted, 0u);
}

TEST(MacRoman, DecomposedLettersArePrecomposed)
{
    std::size_t converted = 0;
    // "Café" as Mac volumes store it: e + combining acute accent.
    EXPECT_EQ(Utf8ToMacRoman("Cafe\u0301", '^', 4, &converted), "Caf\x8E");
    // Five characters went into four bytes. The accent is consumed even though its letter fills
    // the last place; otherwise the output would end in a plain "e".
    EXPECT_EQ(converted, 5u);
    // Rings, diaereses, tildes and cedillas each join their letter into one byte. A second mark on
    // the same letter has nothing left to join and is replaced, as the last check shows.
    EXPECT_EQ(Utf8ToMacRoman("A\u030Angstro\u0308m n\u0303 Y\u0308 c\u0327"), Bytes({ 0x81, 'n', 'g', 's', 't', 'r', 0x9A, 'm', ' ', 0x96, ' ', 0xD9, ' ', 0x8D }));
    // A mark that joins nothing MacRoman has is replaced.
    EXPECT_EQ(Utf8ToMacRoman("1\u0301 q\u0301 e\u0301\u0301"), "1^ q^ \x8E^");
}

// Characters without an entry come back unchanged from both tables. Ligatures have capitals but
// are not split when stripped, ø does become o, and dotless ı is not turned into I.
TEST(MacRoman, CaseAndDiacriticTables)
{
    struct Case {
        unsigned char c, upper, stripped;
    };
    const Case cases[] = {
        { 'a', 'A', 'a' }, { 'Z', 'Z', 'Z' }, { '1', '1', '1' }, { 0x8E /* é */, 0x83 /* É */, 'e' },
        { 0x83 /* É */, 0x83, 'E' }, { 0xD8 /* ÿ */, 0xD9 /* Ÿ */, 'y' }, { 0xBF /* ø */, 0xAF /* Ø */, 'o' },
        { 0xCF /* œ */, 0xCE /* Œ */, 0xCF }, { 0xA7 /* ß */, 0xA7, 0xA7 }, { 0xBE /* æ */, 0xAE /* Æ */, 0xBE },
        { 0x88 /* à */, 0xCB /* À */, 'a' }, { 0xF5 /* ı */, 0xF5, 0xF5 }, { 0xB5 /* µ */, 0xB5, 0xB5 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacRomanUpper(c.c), c.upper) << std::hex << int(c.c);
        EXPECT_EQ(MacRomanStripDiacritics(c.c), c.stripped) << std::hex << int(c.c);
    }
}

} // namespace
