#pragma once
// Locking the pixels of offscreen worlds and the plain QuickDraw copies
// between worlds and ports. Every copy locks the pixels of the worlds it
// touches and restores their saved state afterwards, keeps the current port,
// device and colours, and copies with a black foreground and a white
// background (QuickDraw colourises otherwise). The other offscreen chores,
// the resampled copies among them, are imaging/Offscreen's.

#include "base/Geometry.h"
#include "graphics/QDTypes.h"

// The colours of the offscreen worlds.
inline constexpr CRGBColor_AC kRGBWhiteColor(65535, 65535, 65535);
inline constexpr CRGBColor_AC kRGBBlackColor(0, 0, 0);

// ---- Pixel access -------------------------------------------------------------
// Saves the pixel state into *savedState (0 first), makes the pixels
// unpurgeable and locks them. Null on failure.
PixMapHandle GetPixMapAndLockIt(GWorldPtr world, UInt32* savedState);
// The same checks; leaves the pixels unpurgeable and unlocked, with the
// locked state saved.
PixMapHandle GetPixMapAndUnLockIt(GWorldPtr world, UInt32* savedState);
void mySetPixelsState(PixMapHandle pixMap, UInt32 state);

// ---- Copying ------------------------------------------------------------------
// One QuickDraw copy between worlds with black/white colours (QuickDraw
// colourises otherwise); `region` is accepted and not used.
bool myCopyBits(GWorldPtr src, GWorldPtr dst, const Rect* srcRect, const Rect* dstRect, short mode,
                RgnHandle region);
bool copyGWorldToGWorld(GWorldPtr src, GWorldPtr dst, Rect* srcRect, Rect* dstRect);
bool myCopyDeepMask(GWorldPtr src, GWorldPtr mask, GWorldPtr dst, const Rect* srcRect, const Rect* maskRect,
                    const Rect* dstRect, short mode, RgnHandle region);
// Copies the whole world (its port bounds) into dstRect of the window's port,
// scaled, srcCopy: colour only, so a world whose alpha is 0 shows its colours.
bool CopyWorldBits(GWorldPtr world, WindowPtr window, Rect* dstRect);

// QuickDraw colourises copies unless the foreground is black and the
// background white: sets those two on the current port.
void setCopyColors();
