/*
 * Works on strings whose first byte holds the length, which caps them at 255 characters, and on
 * CStr255_AC values and C strings. Case is folded for ASCII letters alone, so accented MacRoman
 * letters must match byte for byte. The searches share one matching helper and answer 1-based
 * positions, leaving 0 free for "not found". The number conversion at the end takes the trailing
 * digits of a name and checks their range.
 */
#include "foundation/StringUtilities.h"

#include "foundation/Messages.h"

#include "base/TextUtils.h"

#include <cstring>

namespace {

constexpr std::size_t kMaxPascalLength = 255;

unsigned char upperASCII(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool allDigits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s) {
        if (!isDigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// Compares len characters of text from 0-based `start` with the pattern.
bool matchesAt(std::string_view text, std::string_view pattern, std::size_t start, bool ignoreCase)
{
    // There is no bounds check: the caller must ensure that start + pattern.size() does not exceed
    // text.size(). An empty pattern matches at once.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        unsigned char t = static_cast<unsigned char>(text[start + i]);
        unsigned char p = static_cast<unsigned char>(pattern[i]);
        if (ignoreCase) {
            t = upperASCII(t);
            p = upperASCII(p);
        }
        if (t != p)
            return false;
    }
    return true;
}

} // namespace

void pstrcpy(unsigned char* dst, const unsigned char* src)
{
    // The count includes the length byte, and memmove allows the two strings to overlap.
    std::memmove(dst, src, std::size_t(src[0]) + 1);
}

unsigned char* pStrcpy(unsigned char* dst, const unsigned char* src)
{
    std::memmove(dst, src, std::size_t(src[0]) + 1);
    return dst;
}

void pstrcat(unsigned char* dst, const unsigned char* src)
{
    const std::size_t dstLength = dst[0];
    const std::size_t srcLength = src[0];
    // With 250 characters in dst and 10 in src, only 5 are copied and the length becomes 255. The
    // dst buffer must have room for the joined text, as its real size is unknown here.
    const std::size_t count = std::min(srcLength, kMaxPascalLength - dstLength);
    std::memmove(dst + 1 + dstLength, src + 1, count);
    dst[0] = static_cast<unsigned char>(dstLength + count);
}

bool pstrcomp(const unsigned char* a, const unsigned char* b)
{
    // The lengths are compared first, so memcmp never runs past the shorter string.
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

bool pstrcomp2(const unsigned char* a, const unsigned char* b)
{
    if (a[0] != b[0])
        return false;
    for (std::size_t i = 1; i <= a[0]; ++i) {
        if (upperASCII(a[i]) != upperASCII(b[i]))
            return false;
    }
    return true;
}

short pstrcomp3(const unsigned char* a, const unsigned char* b)
{
    const std::size_t common = std::min(a[0], b[0]);
    for (std::size_t i = 1; i <= common; ++i) {
        const unsigned char ca = upperASCII(a[i]);
        const unsigned char cb = upperASCII(b[i]);
        // Bytes compare as unsigned values, so characters from 128 up sort after all ASCII ones.
        if (ca != cb)
            return ca > cb ? 1 : -1;
    }
    if (a[0] == b[0])
        return 0;
    // The common part is equal here, so length decides: "AB" against "abc" gives -1.
    return a[0] < b[0] ? -1 : 1;
}

void ptocStrcpy(char* dst, const unsigned char* src)
{
    if (!dst || !src)
        return;
    std::memmove(dst, src + 1, src[0]);
    dst[src[0]] = 0;
}

void ctopStrcpy(unsigned char* dst, const char* src)
{
    if (!dst || !src)
        return;
    // At most 255 bytes are read, so a longer source is cut and needs no terminator within that
    // range.
    const std::size_t length = strnlen(src, kMaxPascalLength);
    // The text moves before the length is written; in the other order, a conversion in place would
    // lose its first character.
    std::memmove(dst + 1, src, length);
    dst[0] = static_cast<unsigned char>(length);
}

bool toUpperString(char* s)
{
    if (!s)
        return false;
    for (; *s; ++s)
        *s = static_cast<char>(upperASCII(static_cast<unsigned char>(*s)));
    return true;
}

short FindPos(const CStr255_AC& pattern, CStr255_AC& text)
{
    return FindPosFromPosition(pattern, text, 0);
}

short FindPosFromPosition(const CStr255_AC& pattern, CStr255_AC& text, short after)
{
    const std::string_view p = pattern.Bytes();
    const std::string_view t = text.Bytes();
    if (p.size() > t.size())
        return 0;
    // The size check above keeps this unsigned subtraction from wrapping.
    const std::size_t last = t.size() - p.size(); // 0-based last start
    // `after` is a 1-based position used as a 0-based start, so passing the last hit continues
    // just behind it: "a" in "banana" is found at 2, and with after = 2 at 4. Negative values
    // count as 0.
    for (std::size_t start = after > 0 ? std::size_t(after) : 0; start <= last; ++start) {
        if (matchesAt(t, p, start, false))
            return static_cast<short>(start + 1);
    }
    return 0;
}

short FindPosInReverse(const CStr255_AC& pattern, CStr255_AC& text)
{
    const std::string_view p = pattern.Bytes();
    const std::string_view t = text.Bytes();
    if (p.size() > t.size())
        return 0;
    // The decrement sits in the condition so that start 0 is still tried: 5 characters and a
    // pattern of 2 give starts 3, 2, 1, 0. An empty pattern is found one past the end, at 4 for
    // "abc".
    for (std::size_t start = t.size() - p.size() + 1; start-- > 0;) {
        if (matchesAt(t, p, start, true))
            return static_cast<short>(start + 1);
    }
    return 0;
}

bool IsCStrAllDigits(CStr255_AC s)
{
    return allDigits(s.Bytes());
}

long ConvertCStrToLong(CStr255_AC s, short numOfDigits)
{
    // Nine digits at most keep the limit of 10^9 below within a 32-bit long.
    if (numOfDigits < 1 || numOfDigits > 9) {
        DisplayNormalMessage("Error in getImageNumberFromFileName: numOfDigits out of range!");
        return -1;
    }
    std::string_view digits = s.Bytes();
    if (digits.empty())
        return -1;
    if (!allDigits(digits) && digits.size() > 1) {
        // The longest all-digit tail: the counter at the end of the name.
        for (std::size_t start = 1; start < digits.size(); ++start) {
            // The first hit from the left is the longest tail: "IMG_00042" matches at start 4 and
            // leaves "00042". Without a hit, `digits` stays whole and is refused below.
            if (allDigits(digits.substr(start))) {
                digits = digits.substr(start);
                break;
            }
        }
    }
    if (!allDigits(digits))
        return -1;

    // More significant digits than allowed is out of range; deciding that
    // before converting keeps long runs of digits from overflowing into a
    // small, wrong value.
    const std::size_t firstSignificant = digits.find_first_not_of('0');
    // Leading zeros do not count: "00042" has 2 significant digits and passes with numOfDigits =
    // 2, while "123" is refused.
    const std::size_t significant = firstSignificant == std::string_view::npos ? 0 : digits.size() - firstSignificant;
    if (significant > std::size_t(numOfDigits))
        return -1;

    // For a run of zeros alone the last one is kept, so "000" converts to 0 instead of an empty
    // string.
    CStr255_AC number = CStr255_AC::FromBytes(digits.substr(firstSignificant == std::string_view::npos ? digits.size() - 1 : firstSignificant));
    long value = 0;
    StringToNum(number, &value);
    long limit = 1;
    for (short i = 0; i < numOfDigits; ++i)
        limit *= 10;
    if (value < 0 || value > limit - 1)
        return -1;
    return value;
}
