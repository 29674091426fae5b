#pragma once
// The operator's message for a canvas whose template file is not in the
// templates folder: it names the template and the folder.

#include "files/Files.h"

#include <string>

// "The template file “<name>” could not be found in the folder “<path>”."
// (MacRoman), for the template link `templateFile` (only its name counts).
std::string MissingTemplateMessage(const FSSpec& templateFile);
void ReportMissingTemplate(const FSSpec& templateFile);
