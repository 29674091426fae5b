#pragma once
// Length-prefixed MacRoman strings of the framework. TemplatePascalStr<N> is
// exactly N bytes: one length byte and at most N-1 characters, so
// TemplatePascalStr<64> holds 63. Bytes past the length are never read as
// part of the string.

#include "MacRoman.h"
#include "MacTypes.h"
#include "TextUtils.h"

#include <algorithm>
#include <compare>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t N>
class TemplatePascalStr {
    static_assert(N >= 2 && N <= 256);

public:
    static constexpr std::size_t kMaxLength = N - 1;

    TemplatePascalStr() = default;

    // From a C string of MacRoman bytes, cut at N-1.
    TemplatePascalStr(const char* cstr) { SetBytes(cstr ? std::string_view(cstr) : std::string_view()); }

    // From a length-prefixed string, cut at N-1.
    TemplatePascalStr(const unsigned char* pstr)
    {
        if (!pstr)
            fStr[0] = 0;
        else
            SetBytes(std::string_view(reinterpret_cast<const char*>(pstr + 1), pstr[0]));
    }

    template <std::size_t M>
    TemplatePascalStr(const TemplatePascalStr<M>& other) { SetBytes(other.Bytes()); }

    // From raw MacRoman bytes, cut at N-1.
    static TemplatePascalStr FromBytes(std::string_view macRoman)
    {
        TemplatePascalStr s;
        s.SetBytes(macRoman);
        return s;
    }

    // From UTF-8 text: characters without a MacRoman form become '^'.
    static TemplatePascalStr FromUtf8(std::string_view utf8)
    {
        return FromBytes(Utf8ToMacRoman(utf8, '^', kMaxLength, nullptr));
    }

    unsigned char Length() const { return fStr[0]; }
    bool IsEmpty() const { return fStr[0] == 0; }

    // Sets the length; characters gained are whatever lies in the buffer.
    void SetLength(std::size_t len) { fStr[0] = static_cast<unsigned char>(std::min(len, kMaxLength)); }

    // Index 0 is the length byte, 1..Length() the characters.
    unsigned char& operator[](std::size_t i) { return fStr[i]; }
    unsigned char operator[](std::size_t i) const { return fStr[i]; }

    operator unsigned char*() { return fStr; }
    operator const unsigned char*() const { return fStr; }
    unsigned char* Data() { return fStr; }
    const unsigned char* Data() const { return fStr; }

    std::string_view Bytes() const { return std::string_view(reinterpret_cast<const char*>(fStr + 1), fStr[0]); }
    std::string ToUtf8() const { return MacRomanToUtf8(Bytes()); }

    // Copies the characters into a C-string buffer of at least Length()+1 bytes.
    void CopyTo(char* out) const
    {
        std::memcpy(out, fStr + 1, fStr[0]);
        out[fStr[0]] = 0;
    }

    TemplatePascalStr& operator+=(std::string_view bytes)
    {
        std::size_t room = kMaxLength - fStr[0];
        std::size_t n = std::min(room, bytes.size());
        std::memcpy(fStr + 1 + fStr[0], bytes.data(), n);
        fStr[0] = static_cast<unsigned char>(fStr[0] + n);
        return *this;
    }
    TemplatePascalStr& operator+=(const char* cstr) { return *this += std::string_view(cstr ? cstr : ""); }
    TemplatePascalStr& operator+=(const unsigned char* pstr)
    {
        if (pstr)
            *this += std::string_view(reinterpret_cast<const char*>(pstr + 1), pstr[0]);
        return *this;
    }
    template <std::size_t M>
    TemplatePascalStr& operator+=(const TemplatePascalStr<M>& other) { return *this += other.Bytes(); }
    TemplatePascalStr& operator+=(char c) { return *this += std::string_view(&c, 1); }

    template <typename T>
    friend TemplatePascalStr operator+(TemplatePascalStr a, const T& b)
    {
        a += b;
        return a;
    }

    // Exact, case-sensitive comparison of length and bytes.
    template <std::size_t M>
    bool operator==(const TemplatePascalStr<M>& other) const { return Bytes() == other.Bytes(); }
    bool operator==(const char* cstr) const { return Bytes() == std::string_view(cstr ? cstr : ""); }
    bool operator==(const unsigned char* pstr) const { return Bytes() == PascalView(pstr); }
    // (Non-const too, so that a Str255 never falls back to comparing addresses.)
    bool operator==(unsigned char* pstr) const { return Bytes() == PascalView(pstr); }

    // Ordering by the system's text comparison (CompareText): case and
    // diacritical marks count only between texts with the same letters, and
    // only identical texts are equivalent, so the order agrees with ==.
    template <std::size_t M>
    std::strong_ordering operator<=>(const TemplatePascalStr<M>& other) const { return Order(other.Bytes()); }
    std::strong_ordering operator<=>(const unsigned char* pstr) const { return Order(PascalView(pstr)); }
    std::strong_ordering operator<=>(unsigned char* pstr) const { return Order(PascalView(pstr)); }

    // 1-based position of the first occurrence of `pattern`, 0 when absent.
    short Pos(std::string_view pattern, short after = 0) const
    {
        std::string_view s = Bytes();
        if (after < 0)
            after = 0;
        if (pattern.size() > s.size() || std::size_t(after) > s.size() - pattern.size())
            return 0;
        std::size_t p = s.find(pattern, std::size_t(after));
        return p == std::string_view::npos ? 0 : static_cast<short>(p + 1);
    }

    // The `count` characters from 1-based `start` (clipped to the string).
    TemplatePascalStr Copy(std::size_t start, std::size_t count) const
    {
        std::string_view s = Bytes();
        if (start < 1 || start > s.size())
            return TemplatePascalStr();
        return FromBytes(s.substr(start - 1, count));
    }

    // Removes `count` characters from 1-based `start`.
    void Delete(std::size_t start, std::size_t count)
    {
        std::string s(Bytes());
        if (start < 1 || start > s.size())
            return;
        s.erase(start - 1, count);
        SetBytes(s);
    }

    // Inserts `bytes` before 1-based `pos` (Length()+1 appends); cut at N-1.
    void Insert(std::string_view bytes, std::size_t pos)
    {
        std::string s(Bytes());
        pos = std::clamp<std::size_t>(pos, 1, s.size() + 1);
        s.insert(pos - 1, bytes);
        SetBytes(s);
    }

private:
    static std::string_view PascalView(const unsigned char* pstr)
    {
        return pstr ? std::string_view(reinterpret_cast<const char*>(pstr + 1), pstr[0]) : std::string_view();
    }

    std::strong_ordering Order(std::string_view other) const
    {
        std::string_view mine = Bytes();
        short c = CompareText(mine.data(), other.data(), static_cast<short>(mine.size()), static_cast<short>(other.size()));
        return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }

    void SetBytes(std::string_view bytes)
    {
        std::size_t n = std::min(bytes.size(), kMaxLength);
        if (n)
            std::memmove(fStr + 1, bytes.data(), n);
        fStr[0] = static_cast<unsigned char>(n);
    }

    unsigned char fStr[N] {}; // zero-filled: records holding strings are stored as raw bytes
};

using CStr255_AC = TemplatePascalStr<256>;
using CStr63_AC = TemplatePascalStr<64>;
using CStr32_AC = TemplatePascalStr<33>;
using CStr31_AC = TemplatePascalStr<32>;

static_assert(sizeof(CStr255_AC) == 256);
static_assert(sizeof(TemplatePascalStr<64>) == 64);
