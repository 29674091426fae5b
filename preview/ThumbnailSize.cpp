/*
 * Keeps the thumbnail size in one global, copied in and out.
 */
#include "preview/ThumbnailSize.h"

CPoint_AC gThumbnailSize(80, 80);

CPoint_AC getThumbnailSize()
{
    return gThumbnailSize;
}

void setThumbnailSize(CPoint_AC size)
{
    gThumbnailSize = size;
}
