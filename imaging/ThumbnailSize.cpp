/*
 * Keeps the thumbnail sizes and the busy flag as plain globals; the setters store any value
 * unchecked and tell nobody of the change.
 */
#include "imaging/ThumbnailSize.h"

CPoint_AC gThumbnailSize(80, 80);

CPoint_AC getThumbnailSize()
{
    return gThumbnailSize;
}

void setThumbnailSize(CPoint_AC size)
{
    gThumbnailSize = size;
}

SInt16 gThumbNailWidth = 56;
SInt16 gThumbNailWindowHeight = 106;
UInt8 gThumbnailIsBusy = 0;

short getThumbnailWidth()
{
    return gThumbNailWidth;
}

void setThumbnailWidth(short width)
{
    gThumbNailWidth = width;
}

void setThumbNailWindowHeight(short height)
{
    gThumbNailWindowHeight = height;
}
