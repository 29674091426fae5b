#pragma once
// The operator's current graphics category: the category a file overlay
// follows when it is set to "current", chosen by the preferences, the
// graphics-folder choosers and the overlay picker before a print. Empty at
// start. Main thread only.

#include "base/CStr255_AC.h"

TemplatePascalStr<32> getCurrentCategory();
void setCurrentCategory(TemplatePascalStr<32> name);
