#include "foundation/ValidImageFileNames.h"

#include "base/TextUtils.h"

#include <string_view>

namespace {

// The name's last "." and what follows it, cut before a blank found at the
// extension's second position or later; ".gen" when there is no ".".
CStr255_AC extensionOf(const CStr255_AC& name)
{
    const std::string_view bytes = name.Bytes();
    const std::size_t dot = bytes.rfind('.');
    if (dot == std::string_view::npos)
        return CStr255_AC(".gen");
    std::string_view extension = bytes.substr(dot);
    const std::size_t blank = extension.find(' ', 1);
    if (blank != std::string_view::npos)
        extension = extension.substr(0, blank);
    return CStr255_AC::FromBytes(extension);
}

} // namespace

bool isValidFileForHere(CStr255_AC name)
{
    static constexpr std::string_view kImageExtensions[] = {
        ".TIF", ".TIFF", ".JPG", ".JPEG", ".CRW", ".CR2", ".NEF", ".PSD",
    };
    CStr255_AC extension = extensionOf(name);
    UpperString(extension.Data(), true);
    for (std::string_view known : kImageExtensions)
        if (extension.Bytes() == known)
            return true;
    return false;
}
