/*
 * Builds the MacRoman text that tells the operator which template is missing and where it was
 * expected, and shows it as a normal message.
 */
#include "print/MissingTemplate.h"

#include "foundation/AppFolders.h"
#include "foundation/Messages.h"

#include "base/MacRoman.h"

#include <algorithm>
#include <string>

std::string MissingTemplateMessage(const FSSpec& templateFile)
{
    // The length byte is capped at 63, the most an FSSpec name holds, so a larger value cannot
    // read past the field.
    const std::string name(reinterpret_cast<const char*>(templateFile.name + 1),
                           std::size_t(std::min<unsigned char>(templateFile.name[0], 63)));
    std::string folder;
    const FSSpec templates { gTemplateFSSpec.vRefNum, gTemplateFSSpec.parID, { 0 } };
    // The fallback name is already MacRoman; only a real path is converted.
    if (FSSpecToPath(templates, folder) != noErr || folder.empty())
        folder = "TEMPLATES FOLDER \xC4";
    else
        folder = Utf8ToMacRoman(folder);
    return "The template file \xD2" + name + "\xD3 could not be found in the folder \xD2" + folder + "\xD3.";
}

void ReportMissingTemplate(const FSSpec& templateFile)
{
    DisplayNormalMessage(MissingTemplateMessage(templateFile).c_str());
}
