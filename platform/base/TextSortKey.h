#pragma once
// Sort keys of the script-aware text comparison, for sorting many texts:
// comparing two keys as plain sequences (std::u16string's order) gives the
// same answer as CompareText on the texts they were made from.

#include <string>
#include <string_view>

// The key of a MacRoman text: its base letters, then its marks, its case and
// its bytes, each level closed by 0, so a shorter text orders first at the
// same level as CompareText orders it.
std::u16string CompareTextSortKey(std::string_view macRoman);
