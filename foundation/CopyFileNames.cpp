#include "foundation/CopyFileNames.h"

#include "foundation/FileIdentity.h"
#include "foundation/StringUtilities.h"

#include "base/CStr255_AC.h"
#include "files/Files.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Cuts `text` to at most `length` bytes (nothing for a negative length).
void CutTo(std::string& text, long length)
{
    text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(std::max(0L, length))));
}

// An extension that leaves no room for the base and the copy mark counts as
// part of the base.
void SplitForCopyName(const FSSpec* fileSpec, std::string& base, std::string& ext)
{
    SplitAtExtension(CStr255_AC(fileSpec->name), base, ext);
    if (ext.size() > kMaxFileNameLength - 6) {
        base += ext;
        ext.clear();
    }
}

} // namespace

void SplitAtExtension(const CStr255_AC& name, std::string& base, std::string& ext)
{
    CStr255_AC text = name;
    const short dot = FindPosInReverse(CStr255_AC("."), text);
    const std::string all(name.Bytes());
    base = dot > 0 ? all.substr(0, std::size_t(dot - 1)) : all;
    ext = dot > 0 ? all.substr(std::size_t(dot - 1)) : std::string();
}

void SetFileSpecName(FSSpec* fileSpec, std::string_view name)
{
    const std::size_t n = std::min(name.size(), kMaxFileNameLength);
    std::memcpy(fileSpec->name + 1, name.data(), n);
    fileSpec->name[0] = static_cast<unsigned char>(n);
}

bool TryName(FSSpec* fileSpec, std::string_view candidate)
{
    SetFileSpecName(fileSpec, candidate);
    return !IsExistingFile(fileSpec);
}

void getUniqueNameWithCopyBeforeExtension(FSSpec* fileSpec)
{
    if (!fileSpec)
        return;
    std::string base, ext;
    SplitForCopyName(fileSpec, base, ext);
    if (!ext.empty()) {
        const std::size_t copy = base.find(" copy");
        if (copy != std::string::npos)
            base.resize(copy);
    }
    CutTo(base, 58 - long(ext.size()));
    if (TryName(fileSpec, base + " copy" + ext))
        return;
    for (int n = 1; n <= kMaxCopyNameTries; ++n) {
        const std::string number = std::to_string(n);
        CutTo(base, 57 - long(ext.size()) - long(number.size()));
        if (TryName(fileSpec, base + " copy " + number + ext))
            return;
    }
}

void getUniqueNameWithCopy(FSSpec* fileSpec)
{
    getUniqueNameWithCopyBeforeExtension(fileSpec);
}

void getUniqueNameWithCopyBeforeExtForLongNames(FSSpec* fileSpec)
{
    if (!fileSpec)
        return;
    std::string base, ext;
    SplitForCopyName(fileSpec, base, ext);
    // The copy mark: the name up to its first "copy", or " copy" appended.
    std::string mark = " copy";
    const std::size_t copy = base.find("copy");
    if (copy != std::string::npos) {
        mark = "copy";
        base.resize(copy);
    }
    // Every candidate keeps to an FSSpec's 63 bytes: the base gives way,
    // never the mark, the number or the extension.
    auto candidate = [&](const std::string& suffix) {
        std::string stem = base;
        CutTo(stem, long(kMaxFileNameLength) - long(mark.size() + suffix.size() + ext.size()));
        return stem + mark + suffix + ext;
    };
    if (TryName(fileSpec, candidate(std::string())))
        return;
    for (int n = 1; n <= kMaxCopyNameTries; ++n)
        if (TryName(fileSpec, candidate(" " + std::to_string(n))))
            return;
}
