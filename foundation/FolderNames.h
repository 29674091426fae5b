#pragma once
// The names of a folder and of its volume, as the preference panels and the
// sitting windows show where a folder lies.

#include "base/CStr255_AC.h"

// The name of directory `dirID` on volume `vRefNum`, and the volume's name
// ("Unknown Volume Name!" when the volume cannot be read).
void getFolderName(short vRefNum, long dirID, CStr255_AC& folderName, TemplatePascalStr<64>& volumeName);
