/*
 * Copies pixels between offscreen worlds and windows with CopyBits or CopyDeepMask. A copy first
 * checks its worlds, then locks their pixels through LockedWorlds, sets port and colors in an
 * inner block, draws, and finally restores the pixel states. CopyWorldBits and copyGWorldToGWorld
 * are thin fronts for myCopyBits, while myCopyDeepMask follows the same sequence with a third
 * world. The functions return false when a check or a lock fails, before anything is drawn.
 */
#include "foundation/OffscreenCopying.h"

#include "foundation/Messages.h"
#include "foundation/PortHelpers.h"

#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <utility>
#include <vector>

void setCopyColors()
{
    // CopyBits tints its result with the current foreground and background colors; black on white
    // leaves the source colors as they are.
    RGBForeColor(kRGBBlackColor);
    RGBBackColor(kRGBWhiteColor);
}

namespace {

constexpr short kOffscreenMessages = 4101;

// The pixels of the worlds one copy touches, locked in order; on failure
// the warning is shown and the worlds already locked are restored. The
// states are restored in reverse order, so a copy within one world ends
// with its original state.
class LockedWorlds {
public:
    // After a failure nothing is left locked by this object. After success the caller has to call
    // Restore itself, since there is no destructor to do it.
    bool Lock(GWorldPtr world)
    {
        UInt32 state = 0;
        PixMapHandle pixMap = GetPixMapAndLockIt(world, &state);
        if (!pixMap) {
            // Comes on top of the message that GetPixMapAndLockIt shows for a null world or a
            // missing pixel map; for a failed LockPixels it is the only one.
            DisplayWarningMessage(kOffscreenMessages, 3);
            Restore();
            return false;
        }
        fLocked.push_back({ pixMap, state });
        return true;
    }
    void Restore()
    {
        for (auto it = fLocked.rbegin(); it != fLocked.rend(); ++it)
            mySetPixelsState(it->first, it->second);
        fLocked.clear();
    }

private:
    std::vector<std::pair<PixMapHandle, UInt32>> fLocked;
};

} // namespace

// ---- Pixel access -------------------------------------------------------------
// The pixel-state calls never use the Memory Manager here (pixels are never
// purged or moved), so there is no MemError of theirs to check.

PixMapHandle GetPixMapAndLockIt(GWorldPtr world, UInt32* savedState)
{
    *savedState = 0;
    if (!world) {
        DisplayWarningMessage(kOffscreenMessages, 5);
        return nullptr;
    }
    PixMapHandle pixMap = GetGWorldPixMap(world);
    if (!pixMap) {
        DisplayWarningMessage(kOffscreenMessages, 6);
        return nullptr;
    }
    *savedState = GetPixelsState(pixMap);
    // Purging is ruled out before locking. If the lock fails, the saved state undoes this step, so
    // the caller has nothing to restore.
    NoPurgePixels(pixMap);
    if (!LockPixels(pixMap)) {
        SetPixelsState(pixMap, *savedState);
        return nullptr;
    }
    return pixMap;
}

PixMapHandle GetPixMapAndUnLockIt(GWorldPtr world, UInt32* savedState)
{
    UInt32 discarded = 0;
    PixMapHandle pixMap = GetPixMapAndLockIt(world, &discarded);
    *savedState = 0;
    if (!pixMap)
        return nullptr;
    *savedState = GetPixelsState(pixMap);
    NoPurgePixels(pixMap);
    UnlockPixels(pixMap);
    return pixMap;
}

void mySetPixelsState(PixMapHandle pixMap, UInt32 state)
{
    if (pixMap)
        SetPixelsState(pixMap, state);
}

// ---- Copying ------------------------------------------------------------------

bool myCopyBits(GWorldPtr src, GWorldPtr dst, const Rect* srcRect, const Rect* dstRect, short mode,
                RgnHandle /*region*/)
{
    if (!src) {
        DisplayNormalMessage(kOffscreenMessages, 13);
        return false;
    }
    if (!dst) {
        DisplayNormalMessage(kOffscreenMessages, 14);
        return false;
    }
    LockedWorlds locked;
    // Evaluated left to right: when dst fails, Lock has already restored src, so returning
    // directly is enough.
    if (!locked.Lock(src) || !locked.Lock(dst))
        return false;
    {
        // The inner block ends the lives of savedColors and savedPort, in that order, while the
        // pixels are still locked.
        SavedPort savedPort;
        SetGWorld(dst, GetGWorldDevice(dst));
        SavedColors savedColors;
        setCopyColors();
        CopyBits(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(dst), srcRect, dstRect, mode, nullptr);
        // Stands before Restore so that the pixels stay locked until the wait for drawing is over.
        waitForQDDone();
    }
    locked.Restore();
    return true;
}

bool CopyWorldBits(GWorldPtr world, WindowPtr window, Rect* dstRect)
{
    if (!world || !window) // reported by myCopyBits, which touches no rectangle then
        return myCopyBits(world, window, nullptr, nullptr, srcCopy, nullptr);
    // A null rectangle fails silently, unlike a null world or window.
    if (!dstRect)
        return false;
    Rect srcRect;
    // The source is the whole world, so CopyBits scales when the sizes differ: 640 by 480 pixels
    // into a 320 by 240 rectangle come out at half size.
    GetPortBounds(world, &srcRect);
    return myCopyBits(world, window, &srcRect, dstRect, srcCopy, nullptr);
}

bool copyGWorldToGWorld(GWorldPtr src, GWorldPtr dst, Rect* srcRect, Rect* dstRect)
{
    return myCopyBits(src, dst, srcRect, dstRect, srcCopy, nullptr);
}

bool myCopyDeepMask(GWorldPtr src, GWorldPtr mask, GWorldPtr dst, const Rect* srcRect, const Rect* maskRect,
                    const Rect* dstRect, short mode, RgnHandle region)
{
    // The checks run in the order source, destination, mask, and only the first missing world is
    // reported.
    if (!src) {
        DisplayNormalMessage(kOffscreenMessages, 13);
        return false;
    }
    if (!dst) {
        DisplayNormalMessage(kOffscreenMessages, 14);
        return false;
    }
    if (!mask) {
        DisplayNormalMessage(kOffscreenMessages, 15);
        return false;
    }
    LockedWorlds locked;
    if (!locked.Lock(src) || !locked.Lock(dst) || !locked.Lock(mask))
        return false;
    {
        SavedPort savedPort;
        // SetGWorld ignores the device argument when the port is an offscreen world, which brings
        // its own device.
        SetGWorld(dst, nullptr);
        SavedColors savedColors;
        setCopyColors();
        // The region goes through to CopyDeepMask and limits the drawing in dst, in addition to
        // the mask.
        CopyDeepMask(GetPortBitMapForCopyBits(src), GetPortBitMapForCopyBits(mask), GetPortBitMapForCopyBits(dst),
                     srcRect, maskRect, dstRect, mode, region);
        waitForQDDone();
    }
    locked.Restore();
    return true;
}
