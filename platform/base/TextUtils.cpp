#include "TextUtils.h"
#include "TextSortKey.h"

#include "MacRoman.h"

#include <algorithm>
#include <string_view>

namespace {

std::string_view PascalBytes(ConstStr255Param s)
{
    return s ? std::string_view(reinterpret_cast<const char*>(s + 1), s[0]) : std::string_view();
}

int Sign(int v) { return (v > 0) - (v < 0); }

unsigned char PrimaryKey(unsigned char c) { return MacRomanUpper(MacRomanStripDiacritics(c)); }

bool IsLowerCase(unsigned char c) { return MacRomanUpper(c) != c; }

// The levels of the comparison, from the strongest. Texts are compared level
// by level over their whole length, so a difference of a base letter anywhere
// outweighs a difference of marks or case earlier on.
enum class Level { kPrimary, kDiacritics, kCase, kBytes };

// A character's weight at one level; two characters compare by the
// difference of their weights.
int LevelWeight(Level level, unsigned char c)
{
    switch (level) {
    case Level::kPrimary:
        return PrimaryKey(c);
    case Level::kDiacritics:
        // The plain letter first, then the marked ones in byte order of
        // their upper-case forms.
        return MacRomanUpper(c);
    case Level::kCase:
        // Upper case before lower case.
        return IsLowerCase(c) ? 1 : 0;
    case Level::kBytes:
        return c;
    }
    return 0;
}

int CompareAt(Level level, unsigned char a, unsigned char b) { return LevelWeight(level, a) - LevelWeight(level, b); }

int CompareLevel(Level level, std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (int d = CompareAt(level, static_cast<unsigned char>(a[i]), static_cast<unsigned char>(b[i])))
            return Sign(d);
    }
    if (level == Level::kPrimary && a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

int CompareTexts(std::string_view a, std::string_view b, bool caseSensitive, bool diacSensitive, bool bytes)
{
    if (int d = CompareLevel(Level::kPrimary, a, b))
        return d;
    if (diacSensitive) {
        if (int d = CompareLevel(Level::kDiacritics, a, b))
            return d;
    }
    if (caseSensitive) {
        if (int d = CompareLevel(Level::kCase, a, b))
            return d;
    }
    if (bytes)
        return CompareLevel(Level::kBytes, a, b);
    return 0;
}

} // namespace

std::u16string CompareTextSortKey(std::string_view macRoman)
{
    std::u16string key;
    key.reserve(4 * (macRoman.size() + 1));
    // Every level's values are shifted by one so that 0 can close a level.
    for (Level level : { Level::kPrimary, Level::kDiacritics, Level::kCase, Level::kBytes }) {
        for (char c : macRoman)
            key.push_back(static_cast<char16_t>(LevelWeight(level, static_cast<unsigned char>(c)) + 1));
        key.push_back(u'\0');
    }
    return key;
}

void StringToNum(ConstStr255Param theString, long* theNum)
{
    if (!theNum)
        return;
    std::string_view s = PascalBytes(theString);
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    UInt32 value = 0; // unsigned: wraps like the Mac's 32-bit arithmetic
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value * 10u + UInt32(s[i] - '0');
    if (negative)
        value = 0u - value;
    *theNum = static_cast<SInt32>(value);
}

void NumToString(long theNum, Str255 theString)
{
    if (!theString)
        return;
    char digits[24];
    int n = 0;
    // Work on the magnitude as unsigned so that the most negative value works.
    unsigned long magnitude = theNum < 0 ? 0ul - static_cast<unsigned long>(theNum) : static_cast<unsigned long>(theNum);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    unsigned char len = 0;
    if (theNum < 0)
        theString[++len] = '-';
    while (n > 0)
        theString[++len] = static_cast<unsigned char>(digits[--n]);
    theString[0] = len;
}

void UpperString(StringPtr theString, bool diacSensitive)
{
    if (!theString)
        return;
    for (int i = 1; i <= theString[0]; ++i) {
        unsigned char c = theString[i];
        if (!diacSensitive)
            c = MacRomanStripDiacritics(c);
        theString[i] = MacRomanUpper(c);
    }
}

short RelString(ConstStr255Param a, ConstStr255Param b, bool caseSensitive, bool diacSensitive)
{
    return static_cast<short>(CompareTexts(PascalBytes(a), PascalBytes(b), caseSensitive, diacSensitive, false));
}

bool EqualString(ConstStr255Param a, ConstStr255Param b, bool caseSensitive, bool diacSensitive)
{
    return RelString(a, b, caseSensitive, diacSensitive) == 0;
}

short CompareText(const void* aPtr, const void* bPtr, short aLen, short bLen, Handle)
{
    std::string_view a = aPtr && aLen > 0 ? std::string_view(static_cast<const char*>(aPtr), std::size_t(aLen)) : std::string_view();
    std::string_view b = bPtr && bLen > 0 ? std::string_view(static_cast<const char*>(bPtr), std::size_t(bLen)) : std::string_view();
    return static_cast<short>(CompareTexts(a, b, true, true, true));
}
