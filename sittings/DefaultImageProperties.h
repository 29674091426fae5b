#pragma once
// The properties a new image starts with.

#include "sittings/ImageProperties.h"

// The defaults of a properties record from the operations-window
// preferences (cropping mode, ratios, crop position, shift, zoom, colour)
// and the rotation of new images from the input preferences (1: 270, 2: 90,
// 4: 180, else 0); the other fields stay as they are.
void getDefaultPropsAndRotation(tImageProperties* props);
