#pragma once
// The size of a thumbnail cell's picture area: set from the last cell the
// thumbnail strip creates, read by the image readers that make thumbnail
// pictures of that size. 80 x 80 at start. Main thread.

#include "base/Geometry.h"

extern CPoint_AC gThumbnailSize; // h = width, v = height

CPoint_AC getThumbnailSize();
void setThumbnailSize(CPoint_AC size);
