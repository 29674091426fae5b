/*
 * Tests an image file name against the prefix list of the preferences, walking the list in place
 * and stopping at the first match.
 */
#include "print/jobs/PassPrinting.h"

#include "prefs/Advanced2Prefs.h"

#include <string>
#include <string_view>

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

bool doFerrotabPrint(CStr255_AC fileName)
{
    const std::string prefixes(getMyKestrovanePrefs()->ferrotabprefixes.Bytes());
    const std::string name(fileName.Bytes());
    std::string_view rest(prefixes);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view element = trimmed(rest.substr(0, comma));
        // An empty element, as in "A,,B", is skipped because comparing zero characters would match
        // whatever the name is.
        if (!element.empty() && name.compare(0, element.size(), element) == 0)
            return true;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}
