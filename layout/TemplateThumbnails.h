#pragma once
// The thumbnail a template file carries: the 'PICT' resource 1000
// ("Thumbnail") of its resource fork, a picture of the page fitted into 80 by
// 80 pixels, which the canvas chooser and the canvas settings show.

#include "files/Files.h"
#include "graphics/QDTypes.h"

inline constexpr short kTemplateThumbnailID = 1000;

// The thumbnail of the template named by `fileSpec` in the templates folder (only
// the name is used: an FSSpec of any folder reads the file of that
// name there). The picture belongs to the caller (KillPicture); null when the
// file cannot be opened, has no thumbnail, or the name is not one file name.
PicHandle getThumbnailFromTemplateFile(FSSpec fileSpec);
