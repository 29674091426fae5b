/*
 * Wraps a world's locked pixels as a picture through NewPictureFromPixels, then restores the pixel
 * state on the way out.
 */
#include "imaging/PictureWriting.h"

#include "graphics/Pictures.h"
#include "graphics/QDOffscreen.h"
#include "imaging/Offscreen.h"

PicHandle Offscreen2PicHandle(GWorldPtr world, short dpi)
{
    if (!world || dpi <= 0)
        return nullptr;
    UInt32 savedState = 0;
    PixMapHandle pm = GetPixMapAndLockIt(world, &savedState);
    if (!pm)
        return nullptr;
    Rect bounds;
    GetPixBounds(pm, &bounds);
    PicHandle picture = nullptr;
    // Resolutions are 16.16 fixed point: 72 dpi becomes 72 << 16, or 0x00480000.
    NewPictureFromPixels(reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm)),
        static_cast<std::size_t>(GetPixRowBytes(pm)), bounds, Fixed(dpi) << 16, Fixed(dpi) << 16, &picture);
    mySetPixelsState(pm, savedState);
    return picture;
}
