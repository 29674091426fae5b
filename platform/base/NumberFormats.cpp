/*
 * Converts between double and 80-bit extended, writes and reads the table of format characters as
 * big-endian bytes, and uses both to turn numbers into text and back. A compiled record holds just
 * the checked source string, so each conversion first loads its characters with TokensOf, fetches
 * the string with SourceOf and parses it again with ParseFormat. The meaning of a record therefore
 * depends on the table passed at the time of use, not on the one it was compiled with. Failures
 * come back as status codes, and the output is written only after the checks before it have
 * passed.
 */
#include "NumberFormats.h"
#include "CLocaleText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---- extended80 -----------------------------------------------------------------------

void dtox80(const double* x, extended80* x80)
{
    if (!x || !x80)
        return;
    UInt64 bits = 0;
    std::memcpy(&bits, x, sizeof bits);
    // Moves the sign from bit 63 to bit 15, where it sits above the 15-bit exponent.
    const UInt16 sign = UInt16((bits >> 63) << 15);
    const int exponent = int((bits >> 52) & 0x7FF);
    UInt64 fraction = bits & ((UInt64(1) << 52) - 1);
    UInt64 mantissa = 0;
    int exp80 = 0;
    if (exponent == 0x7FF) {
        // Infinity and NaN keep an all-ones exponent. The fraction bits are carried over, so a NaN
        // stays distinguishable from infinity, whose fraction is 0.
        exp80 = 0x7FFF;
        mantissa = (UInt64(1) << 63) | (fraction << 11);
    } else if (exponent == 0 && fraction == 0) {
        exp80 = 0;
    } else if (exponent == 0) {
        // Subnormal: normalise.
        int shift = 0;
        // Shifts until the leading 1 reaches bit 52, the place of a normal double's implied bit.
        // The smallest subnormal has fraction 1, so shift becomes 52 and the exponent 1 - 1023 -
        // 52 + 16383 = 15309, which stands for 2^-1074.
        while (!(fraction & (UInt64(1) << 52))) {
            fraction <<= 1;
            ++shift;
        }
        exp80 = 1 - 1023 - shift + 16383;
        mantissa = fraction << 11;
    } else {
        // Replaces the double's bias of 1023 by 16383. For 1.0 the exponent goes from 1023 to
        // 16383 and the mantissa is just bit 63, because extended stores the leading 1 that a
        // double only implies.
        exp80 = exponent - 1023 + 16383;
        mantissa = (UInt64(1) << 63) | (fraction << 11);
    }
    x80->exp = UInt16(sign | UInt16(exp80));
    // man[0] receives the most significant 16 bits; x80tod reassembles them in the same order.
    for (int i = 0; i < 4; ++i)
        x80->man[i] = UInt16(mantissa >> (48 - 16 * i));
}

// Reads the mantissa as a 64-bit integer and scales it by a power of two. A mantissa with more
// than 53 significant bits is rounded on the way to double, and a null pointer yields 0.
double x80tod(const extended80* x80)
{
    if (!x80)
        return 0;
    UInt64 mantissa = 0;
    for (int i = 0; i < 4; ++i)
        mantissa = (mantissa << 16) | x80->man[i];
    const bool negative = x80->exp & 0x8000;
    const int exponent = x80->exp & 0x7FFF;
    double value;
    // The shift drops the integer bit, so only the fraction decides between infinity and NaN.
    if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? HUGE_VAL : std::nan("");
    else
        value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    // The sign is applied last, so that negative zero and negative infinity survive as well.
    return negative ? -value : value;
}

// ---- The number parts table -------------------------------------------------------------

namespace {

NumberParts DefaultNumberParts()
{
    NumberParts parts {};
    parts.version = 1;
    // Token numbers start at 1 and the array at 0, so tokLeftQuote (1) is stored in data[0].
    auto set = [&](short token, char c) { parts.data[token - 1] = WideChar(static_cast<unsigned char>(c)); };
    set(tokLeftQuote, '\'');
    set(tokRightQuote, '\'');
    set(tokLeader, '#');
    set(tokZeroLead, '0');
    set(tokPercent, '%');
    set(tokPlusSign, '+');
    set(tokMinusSign, '-');
    set(tokThousands, ',');
    set(tokSeparator, ';');
    set(tokEscape, '\\');
    set(tokDecPoint, '.');
    auto setArr = [](WideCharArr& arr, const char* text) {
        // "E+" has two characters and gets size 1; the ten digits of altNumTable get size 9 in the
        // same way.
        arr.size = SInt16(std::strlen(text) - 1); // the size field counts from 0
        for (std::size_t i = 0; text[i]; ++i)
            arr.data[i] = WideChar(static_cast<unsigned char>(text[i]));
    };
    setArr(parts.pePlus, "E+");
    setArr(parts.peMinus, "E-");
    setArr(parts.peMinusPlus, "E");
    for (int i = 0; i < 10; ++i)
        parts.altNumTable.data[i] = WideChar('0' + i);
    parts.altNumTable.size = 9;
    return parts;
}

// Lies beyond the offset field at bytes 36 to 39. BuiltInItl4 writes it into the last of those
// bytes alone, so it must stay below 256.
constexpr std::size_t kItl4PartsOffset = 48;

// The table's fields in order, as 16-bit values (the reserved bytes after).
void ForEachWord(NumberParts& parts, const std::function<void(UInt16&)>& visit)
{
    visit(reinterpret_cast<UInt16&>(parts.version));
    for (WideChar& c : parts.data)
        visit(c);
    // With the version and the 31 token characters this makes 1 + 31 + 4 * 11 = 76 words, or 152
    // of the 172 bytes. The writer and the reader share this walk, so a change in its order
    // affects both.
    for (WideCharArr* arr : { &parts.pePlus, &parts.peMinus, &parts.peMinusPlus, &parts.altNumTable }) {
        visit(reinterpret_cast<UInt16&>(arr->size));
        for (WideChar& c : arr->data)
            visit(c);
    }
}

} // namespace

std::size_t BuiltInItl4Size()
{
    return kItl4PartsOffset + sizeof(NumberParts);
}

void BuiltInItl4(unsigned char* out)
{
    // Clearing first matters: the words written below leave out the table's 20 reserved bytes,
    // which would otherwise hold whatever the caller's buffer contained.
    std::memset(out, 0, BuiltInItl4Size());
    std::memcpy(out + 4, "itl4", 4); // resource type; number 0 and version 1 follow
    out[11] = 1;
    out[36] = 0;
    out[37] = 0;
    out[38] = 0;
    out[39] = UInt8(kItl4PartsOffset);
    NumberParts parts = DefaultNumberParts();
    unsigned char* p = out + kItl4PartsOffset;
    ForEachWord(parts, [&p](UInt16& w) {
        *p++ = UInt8(w >> 8);
        *p++ = UInt8(w);
    });
}

bool NumberPartsFromItl4(const unsigned char* itl4, std::size_t size, NumberParts* parts)
{
    // 40 bytes are the least that hold the offset field read next.
    if (!itl4 || !parts || size < 40)
        return false;
    const UInt32 offset = (UInt32(itl4[36]) << 24) | (UInt32(itl4[37]) << 16) | (UInt32(itl4[38]) << 8) | itl4[39];
    // Testing the offset against the size first keeps the subtraction from wrapping. The built-in
    // image just fits: 220 - 48 = 172.
    if (offset > size || size - offset < sizeof(NumberParts))
        return false;
    NumberParts result {};
    const unsigned char* p = itl4 + offset;
    ForEachWord(result, [&p](UInt16& w) {
        w = UInt16((p[0] << 8) | p[1]);
        p += 2;
    });
    *parts = result;
    return true;
}

// ---- Formats ----------------------------------------------------------------------------

namespace {

// One parsed part of a format. The place counts include both kinds of digit character, while the
// zero counts hold only the always-shown ones: "$#,##0.00" gives intPlaces 4, intZeros 1,
// fracPlaces 2, fracZeros 2 and prefix "$".
struct FormatPart {
    std::string prefix, suffix;
    int intPlaces { 0 }, intZeros { 0 };
    int fracPlaces { 0 }, fracZeros { 0 };
    bool point { false }, thousands { false }, percent { false };
};

struct Tokens {
    char leader, zero, point, thousands, percent, separator, quote, minus;
};

bool TokensOf(const NumberParts* parts, Tokens& t)
{
    if (!parts || parts->version < 1)
        return false;
    auto get = [parts](short token) { return char(parts->data[token - 1] & 0xFF); };
    t = Tokens { get(tokLeader), get(tokZeroLead), get(tokDecPoint), get(tokThousands), get(tokPercent),
                 get(tokSeparator), get(tokLeftQuote), get(tokMinusSign) };
    // The characters for thousands, percent and quote may be 0; a table lacking one of the others
    // is rejected.
    return t.leader && t.zero && t.point && t.separator && t.minus;
}

FormatStatus ParseFormat(const std::string& source, const Tokens& t, std::vector<FormatPart>& parts)
{
    if (source.empty())
        return fEmptyFormatString;
    // The vector starts with one empty part, so parts.back() is valid from the first character on.
    parts.assign(1, FormatPart());
    bool digitsStarted = false, digitsEnded = false;
    for (std::size_t i = 0; i < source.size(); ++i) {
        FormatPart& part = parts.back();
        const char c = source[i];
        if (c == t.separator) {
            if (parts.size() == 3)
                return fExtraSeparator;
            // The positive part needs a digit place; the negative and zero
            // parts may be text alone.
            if (parts.size() == 1 && part.intPlaces + part.fracPlaces == 0)
                return fFormStrIsNAN;
            // Growing the vector may move its elements, so `part` must not be used after this; the
            // next pass fetches it anew.
            parts.emplace_back();
            digitsStarted = digitsEnded = false;
            continue;
        }
        const bool place = c == t.leader || c == t.zero;
        // A thousands character counts as part of the number only after a digit place or point has
        // begun it and before the decimal point. Elsewhere it falls through and becomes literal
        // text.
        if (place || c == t.point || (c == t.thousands && digitsStarted && !part.point)) {
            // A literal has already closed the digits, so "#-#" fails at its second '#'.
            if (digitsEnded)
                return fOutOfSynch;
            digitsStarted = true;
            if (c == t.point) {
                if (part.point)
                    return fExtraDecimal;
                part.point = true;
            } else if (c == t.thousands) {
                part.thousands = true;
            } else if (part.point) {
                ++part.fracPlaces;
                part.fracZeros += c == t.zero;
            } else {
                ++part.intPlaces;
                part.intZeros += c == t.zero;
            }
            continue;
        }
        std::string literal;
        if (c == t.quote) {
            // The character that opened the literal also closes it. Moving `i` to the closing one
            // lets the loop continue just behind it.
            const std::size_t end = source.find(t.quote, i + 1);
            if (end == std::string::npos)
                return fMissingDelimiter;
            literal = source.substr(i + 1, end - i - 1);
            i = end;
        } else {
            if (c == t.percent) {
                if (part.percent)
                    return fExtraPercent;
                // The flag requests the scaling by 100; the character itself is still kept as a
                // literal, so it appears in the output.
                part.percent = true;
            }
            literal = std::string(1, c);
        }
        if (digitsStarted)
            digitsEnded = true;
        (digitsStarted ? part.suffix : part.prefix) += literal;
    }
    // Catches a format without any separator, which never reaches the same test in the loop.
    if (parts.front().intPlaces + parts.front().fracPlaces == 0)
        return fFormStrIsNAN;
    return fFormatOK;
}

// Returns an empty string for a null or unusable record, which the callers report as
// fEmptyFormatString. The length byte is checked before use so that the copy stays inside `data`.
std::string SourceOf(const NumFormatString* record)
{
    if (!record || record->fVersion != 1 || record->fLength < 1 || UInt8(record->data[0]) > 253)
        return {};
    return std::string(record->data + 1, UInt8(record->data[0]));
}

void ToStr255(const std::string& text, Str255 out)
{
    const std::size_t n = std::min<std::size_t>(text.size(), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text.data(), n);
}

} // namespace

FormatStatus StringToFormatRec(ConstStr255Param inString, const NumberParts* partsTable, NumFormatString* outString)
{
    Tokens t {};
    if (!TokensOf(partsTable, t))
        return fBadPartsTable;
    if (!inString || !outString)
        return fEmptyFormatString;
    const std::string source(reinterpret_cast<const char*>(inString + 1), inString[0]);
    if (source.size() > 253)
        return fFormatOverflow;
    std::vector<FormatPart> parts;
    if (FormatStatus status = ParseFormat(source, t, parts); status != fFormatOK)
        return status;
    // Reached only after a successful parse, so a rejected format leaves the caller's record as it
    // was.
    std::memset(outString, 0, sizeof *outString);
    outString->fVersion = 1;
    outString->fLength = UInt8(source.size() + 3);
    outString->data[0] = char(source.size());
    std::memcpy(outString->data + 1, source.data(), source.size());
    return fFormatOK;
}

FormatStatus FormatRecToString(const NumFormatString* myCanonical, const NumberParts* partsTable, Str255 outString)
{
    Tokens t {};
    if (!TokensOf(partsTable, t))
        return fBadPartsTable;
    const std::string source = SourceOf(myCanonical);
    if (source.empty())
        return fEmptyFormatString;
    if (outString)
        ToStr255(source, outString);
    return fFormatOK;
}

FormatStatus ExtendedToString(const extended80* x, const NumFormatString* myCanonical, const NumberParts* partsTable,
                              Str255 outString)
{
    Tokens t {};
    if (!TokensOf(partsTable, t))
        return fBadPartsTable;
    std::vector<FormatPart> parts;
    const std::string source = SourceOf(myCanonical);
    if (source.empty())
        return fEmptyFormatString;
    if (FormatStatus status = ParseFormat(source, t, parts); status != fFormatOK)
        return status;
    if (!x || !outString)
        return fFormatOverflow;
    const double value = x80tod(x);
    if (!std::isfinite(value))
        return fFormatOverflow;
    // The part is picked from the value before scaling and rounding. A negative part supplies its
    // own marking, so the minus sign is added only when there is no such part.
    const FormatPart* part = &parts[0];
    std::string sign;
    if (value < 0 && parts.size() >= 2)
        part = &parts[1];
    else if (value == 0 && parts.size() >= 3)
        part = &parts[2];
    else if (value < 0)
        sign = std::string(1, t.minus);
    double v = std::fabs(value);
    if (part->percent)
        v *= 100;
    // Also stops a value that became infinite through the multiplication by 100.
    if (v >= 1e300)
        return fFormatOverflow;
    // The digits in the C form, whatever the process's locale.
    std::string digits = FixedText(v, part->fracPlaces);
    if (digits.empty())
        return fFormatOverflow;
    const std::size_t dot = digits.find('.');
    std::string integer = digits.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    // Without this, -0.004 in the format "0.00" would come out as "-0.00".
    if (integer.find_first_not_of('0') == std::string::npos && fraction.find_first_not_of('0') == std::string::npos)
        sign.clear(); // rounded to zero
    // For an integer part of zeros only, the search returns npos and the whole string is erased.
    // That is how 0.5 becomes ".5" in "#.##", while the padding below gives "0.50" in "0.00".
    integer.erase(0, integer.find_first_not_of('0'));
    if (int(integer.size()) > part->intPlaces)
        return fFormatOverflow;
    while (int(integer.size()) < part->intZeros)
        integer.insert(integer.begin(), '0');
    // Works from the right so that earlier insertions don't shift later positions: 1234567 is
    // split at 4, then at 1, giving "1,234,567". It must follow the place check and the zero
    // padding, which count digits only.
    if (part->thousands)
        for (int i = int(integer.size()) - 3; i > 0; i -= 3)
            integer.insert(std::size_t(i), 1, t.thousands);
    // Trims optional zeros down to the required ones: 1.5 in "0.0##" goes from "500" to "5". If
    // nothing is left, the decimal point is omitted too.
    while (int(fraction.size()) > part->fracZeros && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // The sign goes before the prefix, so -5 in "$0" reads "-$5".
    std::string text = sign + part->prefix + integer;
    if (!fraction.empty())
        text += t.point + fraction;
    text += part->suffix;
    if (text.size() > 255)
        return fFormatOverflow;
    ToStr255(text, outString);
    return fFormatOK;
}

FormatStatus StringToExtended(ConstStr255Param source, const NumFormatString* myCanonical,
                              const NumberParts* partsTable, extended80* x)
{
    Tokens t {};
    if (!TokensOf(partsTable, t))
        return fBadPartsTable;
    std::vector<FormatPart> parts;
    const std::string format = SourceOf(myCanonical);
    if (format.empty())
        return fEmptyFormatString;
    if (FormatStatus status = ParseFormat(format, t, parts); status != fFormatOK)
        return status;
    if (!source)
        return fOutOfSynch;
    std::string text(reinterpret_cast<const char*>(source + 1), source[0]);
    const std::size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos)
        return fOutOfSynch;
    text = text.substr(b, text.find_last_not_of(' ') - b + 1);
    // Only the first part is matched against the text; the sign comes from a leading character
    // instead.
    const FormatPart& part = parts[0];
    bool guess = false;
    bool negative = false;
    auto takeSign = [&] {
        if (!text.empty() && (text[0] == t.minus || text[0] == '+')) {
            negative = text[0] == t.minus;
            text.erase(0, 1);
        }
    };
    takeSign();
    if (!part.prefix.empty()) {
        if (text.compare(0, part.prefix.size(), part.prefix) == 0)
            text.erase(0, part.prefix.size());
        else
            guess = true;
    }
    // Second chance for a sign behind the prefix, so "$-5" is read like "-$5".
    if (!negative)
        takeSign();
    if (!part.suffix.empty()) {
        if (text.size() >= part.suffix.size()
            && text.compare(text.size() - part.suffix.size(), part.suffix.size(), part.suffix) == 0)
            text.erase(text.size() - part.suffix.size());
        else
            guess = true;
    }
    std::string number;
    int intDigits = 0, fracDigits = 0;
    bool point = false, separators = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            number += c;
            (point ? fracDigits : intDigits) += 1;
        } else if (c == t.point) {
            if (point)
                return fExtraDecimal;
            point = true;
            // ParseCNumber gets '.' whatever decimal character the table defines.
            number += '.';
        } else if (c == t.thousands && !point && intDigits > 0) {
            // Separators are skipped without checking their grouping, so "1,2" reads as 12.
            separators = true;
        } else {
            return fSpuriousChars;
        }
    }
    if (intDigits + fracDigits == 0)
        return fSpuriousChars;
    // The value is still delivered: "3.14" against "0.0" has two fraction digits for one place and
    // returns fBestGuess with 3.14.
    if (intDigits > part.intPlaces || fracDigits > part.fracPlaces || (separators && !part.thousands))
        guess = true;
    double value = 0;
    if (!ParseCNumber(number, value))
        return fSpuriousChars;
    // Undoes the scaling of ExtendedToString. It follows the format, not the text: with "0%", both
    // "5%" and "5" give 0.05, the latter as a best guess.
    if (part.percent)
        value /= 100;
    if (negative)
        value = -value;
    // A null `x` is allowed and leaves just the status.
    if (x)
        dtox80(&value, x);
    return guess ? fBestGuess : fFormatOK;
}
