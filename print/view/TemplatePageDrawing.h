#pragma once
// A template's page drawn for its thumbnail without a window: the print
// view 3000 made for the one drawing.

#include "files/Files.h"
#include "graphics/QDTypes.h"

// The page of the template file at 72 dpi (the caller owns it); null when
// the view cannot be made or the file is not found.
GWorldPtr DrawTemplatePageForThumbnail(FSSpec templateFile);
