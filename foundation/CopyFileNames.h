#pragma once
// The " copy" names of duplicated files: the next name that is free in a
// folder for a copy of a file ("IMG_0001 copy.jpg", "IMG_0001 copy 2.jpg").
// Names are MacRoman and keep to an FSSpec's 63 bytes; a '/' in a name is
// one character of that name (':' on disk).
//
// The searches only test which names exist; they create nothing. A file that
// another program creates between the test and the caller's write is not
// seen, so the writer of a name found here creates its file without
// replacing one that exists and, when that fails, searches again.

#include "base/CStr255_AC.h"

#include <cstddef>
#include <string>
#include <string_view>

struct FSSpec;

// The longest name built: an FSSpec's name.
inline constexpr std::size_t kMaxFileNameLength = 63;
// The numbered tries of the " copy" searches.
inline constexpr int kMaxCopyNameTries = 4999;

// The FSSpec names the folder searched (volume and parent id); its name is
// overwritten with each candidate and holds the result.
//
// "<base> copy<ext>", then "<base> copy <n><ext>": a name already holding
// " copy" starts again from the base before it. Names keep to 63 bytes.
void getUniqueNameWithCopyBeforeExtension(FSSpec* fileSpec);
void getUniqueNameWithCopy(FSSpec* fileSpec);
// For names that may carry "copy" already: cut after the first "copy" (or
// " copy" appended), then "<base><ext>", "<base> <n><ext>". The base is cut
// so that every candidate keeps to 63 bytes.
void getUniqueNameWithCopyBeforeExtForLongNames(FSSpec* fileSpec);

// The naming steps the searches share with the other unique-name searches:
// the base name and the extension of `name` (from the last ".", compared as
// FindPosInReverse does; the extension is empty when there is no "."); the
// FSSpec's name set to `name` cut to 63 bytes; and that name tried: true
// when no item of it exists.
void SplitAtExtension(const CStr255_AC& name, std::string& base, std::string& ext);
void SetFileSpecName(FSSpec* fileSpec, std::string_view name);
bool TryName(FSSpec* fileSpec, std::string_view candidate);
