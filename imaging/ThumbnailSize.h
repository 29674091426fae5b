#pragma once
// The sizes of the thumbnail strip's cells. Main thread.
//
// - gThumbnailSize: the size of a cell's picture area, set from the last
//   cell the thumbnail strip creates, read by the image readers that make
//   thumbnail pictures of that size. 80 x 80 at start.
// - gThumbNailWidth: the width of a cell's picture; cells stand
//   gThumbNailWidth + 2 apart. 56 at start; the preview window sets it from
//   the thumbnail size of the preview preferences (56, 105 or 194).
// - gThumbNailWindowHeight: only recorded; getThumbNailWindowHeight
//   (prefs/PreviewWindowHeights.h) computes the height from the
//   preferences.
// - gThumbnailIsBusy: 1 while the strip loads a page.

#include "base/Geometry.h"
#include "base/MacTypes.h"

extern CPoint_AC gThumbnailSize; // h = width, v = height
extern SInt16 gThumbNailWidth;
extern SInt16 gThumbNailWindowHeight;
extern UInt8 gThumbnailIsBusy;

CPoint_AC getThumbnailSize();
void setThumbnailSize(CPoint_AC size);

short getThumbnailWidth();
void setThumbnailWidth(short width);
void setThumbNailWindowHeight(short height);
