#pragma once
// The one MacRoman codec. Stored 255-byte strings, resource texts shown to
// the operator and file names in records are MacRoman; the disk and Qt speak
// Unicode. Conversion happens only at that boundary.

#include <string>
#include <string_view>

// MacRoman byte -> Unicode code point (0x00-0x7F map to themselves).
char32_t MacRomanToUnicode(unsigned char c);

// Unicode code point -> MacRoman byte; false when MacRoman lacks it.
bool UnicodeToMacRoman(char32_t u, unsigned char& out);

// Whole-text conversions. MacRoman -> UTF-8 never fails.
std::string MacRomanToUtf8(std::string_view macRoman);

// UTF-8 -> MacRoman. Characters MacRoman lacks become `replacement`; invalid
// UTF-8 bytes are taken one by one as replacement characters. At most
// `maxBytes` output bytes are produced (never a split character: MacRoman is
// one byte per character). `converted` (optional) receives the number of
// input characters that were converted before the limit was reached.
std::string Utf8ToMacRoman(std::string_view utf8, char replacement = '^',
                           std::size_t maxBytes = std::string::npos, std::size_t* converted = nullptr);

// True when every character of the UTF-8 text has a MacRoman form.
bool IsRepresentableInMacRoman(std::string_view utf8);
