#include "MacRoman.h"

#include <algorithm>
#include <array>

namespace {

// Unicode of the bytes 0x80-0xFF, in byte order (Apple's Mac OS Roman with
// the euro sign at 0xDB and the Apple logo in the private use area).
constexpr char32_t kHighToUnicode[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, // 80 Ä Å Ç É Ñ Ö Ü á
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, // 88 à â ä ã å ç é è
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, // 90 ê ë í ì î ï ñ ó
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, // 98 ò ô ö õ ú ù û ü
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, // A0 † ° ¢ £ § • ¶ ß
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, // A8 ® © ™ ´ ¨ ≠ Æ Ø
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, // B0 ∞ ± ≤ ≥ ¥ µ ∂ ∑
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, // B8 ∏ π ∫ ª º Ω æ ø
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, // C0 ¿ ¡ ¬ √ ƒ ≈ ∆ «
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, // C8 » … nbsp À Ã Õ Œ œ
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, // D0 – — “ ” ‘ ’ ÷ ◊
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, // D8 ÿ Ÿ ⁄ € ‹ › ﬁ ﬂ
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, // E0 ‡ · ‚ „ ‰ Â Ê Á
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, // E8 Ë È Í Î Ï Ì Ó Ô
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, // F0 apple Ò Ú Û Ù ı ˆ ˜
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7, // F8 ¯ ˘ ˙ ˚ ¸ ˝ ˛ ˇ
};

constexpr char32_t HighToUnicode(int i) { return kHighToUnicode[i]; }
constexpr char32_t ByteToUnicode(unsigned char c) { return c < 0x80 ? char32_t(c) : HighToUnicode(c - 0x80); }

struct Reverse {
    char32_t unicode;
    unsigned char byte;
};

// The high half sorted by code point, for the Unicode -> MacRoman search.
constexpr std::array<Reverse, 128> kReverse = [] {
    std::array<Reverse, 128> r {};
    for (int i = 0; i < 128; ++i)
        r[i] = { HighToUnicode(i), static_cast<unsigned char>(0x80 + i) };
    std::sort(r.begin(), r.end(), [](const Reverse& a, const Reverse& b) { return a.unicode < b.unicode; });
    return r;
}();

constexpr int FindByte(char32_t u)
{
    if (u < 0x80)
        return int(u);
    auto it = std::lower_bound(kReverse.begin(), kReverse.end(), u,
                               [](const Reverse& r, char32_t v) { return r.unicode < v; });
    return (it != kReverse.end() && it->unicode == u) ? int(it->byte) : -1;
}

// Latin-1 letters U+00C0-U+00FF: their base letter ('.' none) and the
// combining mark that canonical decomposition adds to it
// (g grave, a acute, c circumflex, t tilde, d diaeresis, r ring, s cedilla).
constexpr const char* kLatin1Base = "AAAAAA.CEEEEIIII.NOOOOO.OUUUUY..aaaaaa.ceeeeiiii.nooooo.ouuuuy.y";
constexpr const char* kLatin1Mark = "gactdr-sgacdgacd-tgactd--gacda--gactdr-sgacdgacd-tgactd--gacda-d";
static_assert(std::char_traits<char>::length(kLatin1Base) == 64 && std::char_traits<char>::length(kLatin1Mark) == 64);

constexpr char32_t MarkCode(char m)
{
    switch (m) {
    case 'g': return 0x0300;
    case 'a': return 0x0301;
    case 'c': return 0x0302;
    case 't': return 0x0303;
    case 'd': return 0x0308;
    case 'r': return 0x030A;
    case 's': return 0x0327;
    default: return 0;
    }
}

constexpr char32_t BaseLetter(char32_t u)
{
    if (u >= 0xC0 && u <= 0xFF && kLatin1Base[u - 0xC0] != '.')
        return char32_t(kLatin1Base[u - 0xC0]);
    if (u == 0x0178) // Ÿ
        return U'Y';
    return 0;
}

constexpr char32_t CombiningMark(char32_t u)
{
    if (u >= 0xC0 && u <= 0xFF)
        return MarkCode(kLatin1Mark[u - 0xC0]);
    if (u == 0x0178)
        return 0x0308;
    return 0;
}

constexpr char32_t UnicodeUpper(char32_t u)
{
    if (u >= U'a' && u <= U'z')
        return u - 0x20;
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
        return u - 0x20;
    if (u == 0xFF)
        return 0x0178;
    if (u == 0x0153)
        return 0x0152;
    return u;
}

constexpr std::array<unsigned char, 256> kUpper = [] {
    std::array<unsigned char, 256> t {};
    for (int c = 0; c < 256; ++c) {
        int b = FindByte(UnicodeUpper(ByteToUnicode(static_cast<unsigned char>(c))));
        t[c] = static_cast<unsigned char>(b >= 0 ? b : c);
    }
    return t;
}();

constexpr std::array<unsigned char, 256> kStrip = [] {
    std::array<unsigned char, 256> t {};
    for (int c = 0; c < 256; ++c) {
        char32_t base = BaseLetter(ByteToUnicode(static_cast<unsigned char>(c)));
        t[c] = static_cast<unsigned char>(base ? base : char32_t(c));
    }
    return t;
}();

struct Composition {
    unsigned char base;
    char32_t mark;
    unsigned char composed;
};

constexpr int CountCompositions()
{
    int n = 0;
    for (int i = 0; i < 128; ++i)
        if (CombiningMark(HighToUnicode(i)))
            ++n;
    return n;
}

constexpr auto kCompositions = [] {
    std::array<Composition, CountCompositions()> t {};
    int n = 0;
    for (int i = 0; i < 128; ++i) {
        char32_t u = HighToUnicode(i);
        if (char32_t m = CombiningMark(u))
            t[n++] = { static_cast<unsigned char>(BaseLetter(u)), m, static_cast<unsigned char>(0x80 + i) };
    }
    return t;
}();

// UTF-8 forms of the high half, for the fast MacRoman -> UTF-8 direction.
struct Utf8Form {
    char bytes[3];
    unsigned char length;
};

constexpr std::array<Utf8Form, 128> kHighUtf8 = [] {
    std::array<Utf8Form, 128> t {};
    for (int i = 0; i < 128; ++i) {
        char32_t u = HighToUnicode(i);
        if (u < 0x800) {
            t[i] = { { char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F)), 0 }, 2 };
        } else {
            t[i] = { { char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F)) }, 3 };
        }
    }
    return t;
}();

// Decodes one UTF-8 sequence at `p`; returns its length, 0 when the bytes
// do not start a valid (shortest-form, non-surrogate) sequence.
std::size_t DecodeUtf8(std::string_view s, std::size_t p, char32_t& out)
{
    const auto b0 = static_cast<unsigned char>(s[p]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len;
    char32_t u;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, u = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, u = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, u = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - p < len)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[p + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        u = (u << 6) | (b & 0x3F);
    }
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return 0;
    out = u;
    return len;
}

bool IsCombiningMark(char32_t u) { return u >= 0x0300 && u <= 0x036F; }

// The one UTF-8 -> MacRoman loop. `replaced` tells whether any character
// became the replacement.
std::string Convert(std::string_view utf8, char replacement, std::size_t maxBytes, std::size_t* converted, bool* replaced)
{
    std::string out;
    out.reserve(std::min(utf8.size(), maxBytes));
    std::size_t count = 0;
    bool anyReplaced = false;
    // Whether the last output byte is a plain letter that a following
    // combining mark may join (names from Mac volumes are decomposed).
    bool lastIsBase = false;
    std::size_t p = 0;
    while (p < utf8.size()) {
        char32_t u = 0;
        std::size_t len = DecodeUtf8(utf8, p, u);
        if (len > 0 && lastIsBase && IsCombiningMark(u)) {
            const auto base = static_cast<unsigned char>(out.back());
            auto it = std::find_if(kCompositions.begin(), kCompositions.end(),
                                   [&](const Composition& c) { return c.base == base && c.mark == u; });
            if (it != kCompositions.end()) {
                out.back() = static_cast<char>(it->composed);
                lastIsBase = false;
                p += len;
                ++count;
                continue;
            }
        }
        if (out.size() >= maxBytes)
            break;
        int b = len > 0 ? FindByte(u) : -1;
        if (b >= 0) {
            out.push_back(static_cast<char>(b));
            lastIsBase = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        } else {
            out.push_back(replacement);
            anyReplaced = true;
            lastIsBase = false;
        }
        p += len > 0 ? len : 1; // an invalid byte stands for one character
        ++count;
    }
    if (converted)
        *converted = count;
    if (replaced)
        *replaced = anyReplaced;
    return out;
}

} // namespace

char32_t MacRomanToUnicode(unsigned char c) { return ByteToUnicode(c); }

bool UnicodeToMacRoman(char32_t u, unsigned char& out)
{
    int b = FindByte(u);
    if (b < 0)
        return false;
    out = static_cast<unsigned char>(b);
    return true;
}

unsigned char MacRomanUpper(unsigned char c) { return kUpper[c]; }
unsigned char MacRomanStripDiacritics(unsigned char c) { return kStrip[c]; }

std::string MacRomanToUtf8(std::string_view macRoman)
{
    std::string out;
    out.reserve(macRoman.size() + macRoman.size() / 2);
    for (char ch : macRoman) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            const Utf8Form& f = kHighUtf8[c - 0x80];
            out.append(f.bytes, f.length);
        }
    }
    return out;
}

std::string Utf8ToMacRoman(std::string_view utf8, char replacement, std::size_t maxBytes, std::size_t* converted)
{
    return Convert(utf8, replacement, maxBytes, converted, nullptr);
}

bool IsRepresentableInMacRoman(std::string_view utf8)
{
    bool replaced = false;
    Convert(utf8, '^', std::string::npos, nullptr, &replaced);
    return !replaced;
}
