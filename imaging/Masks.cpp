/*
 * Moves transparency between the alpha byte of 32-bit worlds and grey mask worlds, and copies
 * pixels from world to world. The pixel loops open their worlds through PixelWorldAccess and use
 * info() only after ok() has returned true. Host-order loads serve where channels are computed,
 * raw loads where words are merely copied or compared; the two must not be mixed in one
 * comparison. To draw an overlay through its alpha, myCopyOverlayWithMask builds a temporary mask
 * with myCreateMaskGWorld, copies through it and disposes of it.
 */
#include "imaging/Masks.h"

#include "imaging/Offscreen.h"
#include "imaging/PixelWords.h"

#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <algorithm>
#include <cstddef>

namespace {

// Compares width and height alone. The row lengths in memory may still differ, so the loops fetch
// each row of each world with pixelRow.
bool sameSize(const theGworldInfoStruct& a, const theGworldInfoStruct& b)
{
    return a.width == b.width && a.height == b.height;
}

// Replaces the alpha byte of every pixel.
bool setAlpha(GWorldPtr world, UInt32 alpha)
{
    PixelWorldAccess access(world);
    if (!access.ok())
        return false;
    const theGworldInfoStruct& info = access.info();
    for (int y = 0; y < info.height; ++y) {
        UInt32* row = pixelRow(info, y);
        // With alpha 0x80 the pixel 0xFF123456 becomes 0x80123456.
        for (int x = 0; x < info.width; ++x)
            storePixel(row + x, (loadPixel(row + x) & kColorMask) | (alpha << 24));
    }
    return true;
}

// The pixel value of a colour as QuickDraw writes it into a fresh 32-bit
// world. A scratch world of its own keeps the caller's worlds untouched.
bool keyPixelValue(const CRGBColor_AC& key, UInt32& value)
{
    Rect one = { 0, 0, 1, 1 };
    GWorldPtr scratch = myNewGWorld(&one);
    if (!scratch)
        return false;
    {
        // The scratch world must be the current port only while the pixel is set; the caller's
        // port is back before the scratch world is disposed of.
        CGrafPtr savedPort = nullptr;
        GDHandle savedDevice = nullptr;
        GetGWorld(&savedPort, &savedDevice);
        SetGWorld(scratch, nullptr);
        SetCPixel(0, 0, key);
        SetGWorld(savedPort, savedDevice);
    }
    bool opened = false;
    {
        // The inner block ends the access before the world it refers to is disposed of.
        PixelWorldAccess access(scratch);
        opened = access.ok();
        // The value is read raw, in the same byte order as the pixels it is compared with later;
        // on failure the caller's variable stays as it was.
        if (opened)
            value = loadRawPixel(access.info().baseAddr);
    }
    myDisposeGWorld(scratch, false);
    return opened;
}

} // namespace

bool myFillOffscreen(GWorldPtr world)
{
    return setAlpha(world, 0xFF);
}

bool myClearOffscreen(GWorldPtr world)
{
    return setAlpha(world, 0);
}

bool mySetGworldAlphaChannelToByteValue(GWorldPtr world, unsigned char value)
{
    return setAlpha(world, value);
}

bool myCopyMaskGworldToAlphaChannel(GWorldPtr image, GWorldPtr mask)
{
    PixelWorldAccess toAccess(image);
    if (!toAccess.ok())
        return false;
    PixelWorldAccess fromAccess(mask);
    if (!fromAccess.ok())
        return false;
    const theGworldInfoStruct& to = toAccess.info();
    const theGworldInfoStruct& from = fromAccess.info();
    if (sameSize(to, from)) {
        for (int y = 0; y < to.height; ++y) {
            UInt32* imageRow = pixelRow(to, y);
            const UInt32* maskRow = pixelRow(from, y);
            for (int x = 0; x < to.width; ++x) {
                const UInt32 m = loadPixel(maskRow + x);
                const float r = static_cast<float>((m >> 16) & 0xFF);
                const float g = static_cast<float>((m >> 8) & 0xFF);
                const float b = static_cast<float>(m & 0xFF);
                // Pure green, 0x0000FF00, gives 0.59 * 255 = 150.45, stored as 150. The clamp
                // keeps rounding in the float sum from leaving the range of a byte.
                const float level = std::clamp(0.3f * r + 0.59f * g + 0.11f * b, 0.0f, 255.0f);
                const UInt32 pixel = loadPixel(imageRow + x);
                // The level is combined with the alpha already there: 0x81 and a level of 0x96
                // give 0x97. For the alpha to equal the mask level it has to be 0 beforehand, as
                // myClearOffscreen leaves it.
                storePixel(imageRow + x, pixel | (static_cast<UInt32>(level) << 24));
            }
        }
    }
    return true;
}

GWorldPtr myCreateMaskGWorld(GWorldPtr image)
{
    if (!image)
        return nullptr;
    protectTheGworld(image);
    Rect bounds = { 0, 0, 0, 0 };
    GetPortBounds(image, &bounds);
    GWorldPtr mask = myNewGWorld(&bounds);
    if (!mask)
        return nullptr;
    protectTheGworld(mask);
    // myDisposeGWorld returns null, so a failed fill frees the new mask and reports the failure in
    // one step. A mask that is returned belongs to the caller.
    if (!myCreateMaskBits(image, mask))
        return myDisposeGWorld(mask, false);
    return mask;
}

bool myCreateMaskBits(GWorldPtr image, GWorldPtr mask)
{
    PixelWorldAccess fromAccess(image);
    if (!fromAccess.ok())
        return false;
    PixelWorldAccess toAccess(mask);
    if (!toAccess.ok())
        return false;
    const theGworldInfoStruct& from = fromAccess.info();
    const theGworldInfoStruct& to = toAccess.info();
    // Worlds of different sizes give false here and leave the mask untouched, whereas
    // myCopyMaskGworldToAlphaChannel returns true for them.
    const bool done = sameSize(from, to);
    if (done) {
        for (int y = 0; y < from.height; ++y) {
            const UInt32* imageRow = pixelRow(from, y);
            UInt32* maskRow = pixelRow(to, y);
            for (int x = 0; x < from.width; ++x) {
                const UInt32 a = loadPixel(imageRow + x) >> 24;
                // An alpha of 0x80 becomes the grey 0x00808080; the mask's own alpha byte is 0.
                storePixel(maskRow + x, (a << 16) | (a << 8) | a);
            }
        }
    }
    return done;
}

bool myCopyGWorldToGWorldPixelByPixel(GWorldPtr src, GWorldPtr dst)
{
    PixelWorldAccess fromAccess(src);
    if (!fromAccess.ok())
        return false;
    PixelWorldAccess toAccess(dst);
    if (!toAccess.ok())
        return false;
    const theGworldInfoStruct& from = fromAccess.info();
    const theGworldInfoStruct& to = toAccess.info();
    const bool done = sameSize(from, to);
    if (done) {
        for (int y = 0; y < from.height; ++y) {
            const UInt32* srcRow = pixelRow(from, y);
            UInt32* dstRow = pixelRow(to, y);
            // Source and destination use the same raw order, so the word needs no conversion and
            // its alpha goes along.
            for (int x = 0; x < from.width; ++x)
                storeRawPixel(dstRow + x, loadRawPixel(srcRow + x));
        }
    }
    return done;
}

bool myCopyGWorldToGWorldPixelByPixel2(GWorldPtr src, GWorldPtr dst, CRect_AC rect, CRGBColor_AC key)
{
    PixelWorldAccess fromAccess(src);
    if (!fromAccess.ok())
        return false;
    PixelWorldAccess toAccess(dst);
    if (!toAccess.ok())
        return false;
    const theGworldInfoStruct& from = fromAccess.info();
    const theGworldInfoStruct& to = toAccess.info();
    UInt32 keyValue = 0;
    // The rectangle is refused when both its sides differ from the source; one matching side is
    // enough, since the limits below clip the other. The key is looked up last, so a refused
    // rectangle costs no scratch world.
    if ((rect.Height() != from.height && rect.Width() != from.width) || !keyPixelValue(key, keyValue))
        return false;

    // The key is compared by its colour alone, as QuickDraw's transparent
    // modes do: the scratch world's alpha is 0, and an opaque source pixel of
    // the key colour must match as well as a transparent one. The whole
    // source pixel, alpha included, is pasted.
    const UInt32 colourBits = HostToBig(kColorMask); // the raw word's colour bytes
    // On a little-endian machine the raw word has alpha in its lowest byte, so the mask has to be
    // turned round like the pixels.
    const UInt32 keyColour = keyValue & colourBits;

    // Destination row y takes source row y - rect.top, destination column
    // rect.left + i source column i: both stay inside their worlds.
    const int firstRow = std::max<int>({ rect.top, 0 });
    // With rect.top -5, a source 100 high and a destination 60 high, rows 0 to 59 are written from
    // source rows 5 to 64, provided rect.bottom is at least 60.
    const int endRow = std::min<int>({ rect.bottom, to.height, rect.top + from.height });
    const int firstColumn = std::max<int>({ 0, -rect.left });
    // With rect.left -10, a rectangle and source 100 wide and a destination 50 wide, i runs from
    // 10 to 59 and fills columns 0 to 49. A rectangle wholly outside gives an empty range, and the
    // result is still true.
    const int endColumn = std::min<int>({ rect.Width(), from.width, to.width - rect.left });
    for (int y = firstRow; y < endRow; ++y) {
        const UInt32* srcRow = pixelRow(from, y - rect.top);
        UInt32* dstRow = pixelRow(to, y);
        for (int i = firstColumn; i < endColumn; ++i) {
            const UInt32 pixel = loadRawPixel(srcRow + i);
            if ((pixel & colourBits) == keyColour)
                storeRawPixel(dstRow + rect.left + i, pixel);
        }
    }
    return true;
}

bool myCopyOverlayWithMask(short useMask, GWorldPtr overlay, GWorldPtr dst, Rect srcRect, Rect dstRect)
{
    if (!overlay || !dst)
        return true;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    bool done = true;
    if (useMask) {
        // Stays false when the mask cannot be made; nothing is drawn then.
        done = false;
        if (GWorldPtr mask = myCreateMaskGWorld(overlay)) {
            // srcRect serves for overlay and mask alike because the mask was made with the
            // overlay's bounds.
            done = myCopyDeepMask(overlay, mask, dst, &srcRect, &srcRect, &dstRect, srcCopy, nullptr);
            myDisposeGWorld(mask, false);
        }
    } else {
        myCopyBits(overlay, dst, &srcRect, &dstRect, transparent, nullptr);
    }
    SetGWorld(savedPort, savedDevice);
    return done;
}

UInt32 get4ByteRGBValue(theGworldInfoStruct* info, short x, short y)
{
    if (!info || !info->baseAddr)
        return 0;
    // The column and row must lie inside the world, and its pixels must still be locked, as
    // getMyGworldInfo leaves them; otherwise the base address may no longer hold.
    return loadRawPixel(pixelRow(*info, y) + x);
}
