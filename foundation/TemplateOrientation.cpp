/*
 * Swaps the orientation suffix of a template name and looks for the file of that name.
 * FindTemplateForOrientation turns the Pascal name of an FSSpec into a string, has
 * TemplateNameForOrientation build the other name, and tries it in a copy of the FSSpec. An empty
 * name from there means there is nothing to look for.
 */
#include "foundation/TemplateOrientation.h"

#include "foundation/FileIdentity.h"
#include "base/CLocaleText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr char kLandscapeSuffix[] = "_LANDSCAPE";
constexpr char kPortraitSuffix[] = "_PORTRAIT";

// Where `suffix` (upper case) first occurs in `name`, ignoring case.
std::string::size_type findIgnoringCase(const std::string& name, const char* suffix)
{
    return AsciiUppercased(name).find(suffix);
}

} // namespace

std::string TemplateNameForOrientation(const std::string& name, short orientation)
{
    if (orientation != kLandscapeOrientation && orientation != kPortraitOrientation)
        return {};
    const bool landscape = orientation == kLandscapeOrientation;
    const char* wanted = landscape ? kLandscapeSuffix : kPortraitSuffix;
    const char* other = landscape ? kPortraitSuffix : kLandscapeSuffix;
    if (findIgnoringCase(name, wanted) != std::string::npos)
        return {};
    std::string changed = name;
    // The position comes from an upper-cased copy but is applied to the original, and everything
    // after it goes too: "Card_Portrait old" becomes "Card_LANDSCAPE".
    if (const auto at = findIgnoringCase(changed, other); at != std::string::npos)
        changed.erase(at);
    return changed + wanted;
}

bool FindTemplateForOrientation(FSSpec* templateFile, short orientation, bool alsoChromaKeyFolder)
{
    if (!templateFile)
        return false;
    const std::string name(reinterpret_cast<const char*>(templateFile->name + 1), templateFile->name[0]);
    const std::string changed = TemplateNameForOrientation(name, orientation);
    // A file name holds at most 63 characters.
    if (changed.empty() || changed.size() > 63)
        return false;
    FSSpec candidate = *templateFile;
    // Byte 0 is the length; the limit checked above keeps the text inside the name field.
    candidate.name[0] = UInt8(changed.size());
    std::memcpy(candidate.name + 1, changed.data(), changed.size());
    const bool found = alsoChromaKeyFolder ? IsExistingTemplateFile2(&candidate) : IsExistingFileIgnoringCase(&candidate);
    if (!found)
        return false;
    *templateFile = candidate;
    return true;
}
