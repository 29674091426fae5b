#pragma once
// Page rendering of the print view (TPrintView's renderers are declared in
// its own header) and the one-off page of the fixed "Santa" templates.

#include "graphics/QDTypes.h"

// The page of image `imageNumber` of the sitting at `resolution`, from the
// template "LandscapeLayout" (a landscape image) or "PortraitLayout" in the
// sub-folder "Santa" of the chroma-key templates folder. Null when the image
// is not in the sitting, the template is missing ("Could not find Santa
// layout file" is logged) or the page could not be drawn. The caller owns
// the page.
GWorldPtr CreateOffscreenFromTemplateFile(short imageNumber, short resolution);
