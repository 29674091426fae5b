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

// Case and diacritic mapping of one MacRoman byte, as the Text Utilities
// use them: the upper-case form ('é' -> 'É', 'ÿ' -> 'Ÿ'; bytes without one
// are returned unchanged) and the letter without its diacritical mark
// ('é' -> 'e', 'Ø' -> 'O'; ligatures such as 'Æ' and 'ß' stay).
unsigned char MacRomanUpper(unsigned char c);
unsigned char MacRomanStripDiacritics(unsigned char c);

// Whole-text conversions. MacRoman -> UTF-8 never fails.
std::string MacRomanToUtf8(std::string_view macRoman);

// UTF-8 -> MacRoman. Characters MacRoman lacks become `replacement`; invalid
// UTF-8 bytes are taken one by one as replacement characters. At most
// `maxBytes` output bytes are produced (never a split character: MacRoman is
// one byte per character). A letter followed by a combining mark (decomposed
// text, as Mac volumes store names) becomes the precomposed MacRoman letter.
// `converted` (optional) receives the number of input characters (code
// points, each invalid byte counting as one) consumed before the limit was
// reached; it exceeds the output length only where marks were joined.
std::string Utf8ToMacRoman(std::string_view utf8, char replacement = '^',
                           std::size_t maxBytes = std::string::npos, std::size_t* converted = nullptr);

// True when every character of the UTF-8 text has a MacRoman form.
bool IsRepresentableInMacRoman(std::string_view utf8);
