#pragma once
// Offscreen images: 32-bit offscreen graphics worlds whose pixels lie in
// memory as alpha, red, green, blue. Every world is protected right after it
// is made (protectTheGworld); every direct pixel access locks the pixels,
// works, and restores the saved pixel state. Functions that make another
// port current save the current port and device first and restore them on
// every return path. myDisposeGWorld returns null for the caller to store.
//
// Quarter turns: direction 2 turns clockwise (90 degrees), 1 counter-clockwise
// (270 degrees), 3 only copies.

#include "base/Geometry.h"
#include "foundation/OffscreenCopying.h"
#include "graphics/QDTypes.h"
#include "prefs/myImageColorAdjustInfo.h"

extern const CRGBColor_AC gRGBGrayColor; // (55000, 55000, 55000), used to clear areas

// Direct pixel access to one world, filled by getMyGworldInfo. Row bytes and
// pixels per row are 32-bit: a world 8,192 or more pixels wide has more than
// 32,767 row bytes.
struct theGworldInfoStruct {
    GWorldPtr theGworld { nullptr };
    UInt32 savedState { 0 };
    PixMapHandle pixMap { nullptr };
    UInt32* baseAddr { nullptr };
    SInt32 rowBytes { 0 };
    SInt32 pixelsPerRow { 0 }; // rowBytes / 4: rows are this many words apart
    SInt16 height { 0 };
    SInt16 width { 0 };
};

// ---- Creation and disposal ----------------------------------------------------
// A 32-bit world erased white with black foreground; null (after message
// 4101/10) when it cannot be made.
GWorldPtr myNewGWorld(Rect* bounds);
// The given depth; erased with the new port's own background; no colours set.
GWorldPtr myNewGWorld(Rect* bounds, short depth);
// Erased with `colour`; then background white, foreground black.
GWorldPtr myNewColoredGWorld(Rect* bounds, CRGBColor_AC colour);
GWorldPtr myNewPreviewGWorld(Rect* bounds);
// Always null. Null input does nothing.
GWorldPtr myDisposeGWorld(GWorldPtr world, bool compact);
// A protected copy of the same bounds and depth (copied with
// copyGWorldToGWorld); the source is left protected.
GWorldPtr myDuplicateGWorld(GWorldPtr world);
// A protected 32-bit copy made pixel by pixel, alpha included.
GWorldPtr myDuplicateGWorldWithMask(GWorldPtr world);
// A 32-bit world of the picture's source rectangle with the picture drawn in.
GWorldPtr PicHandleToOffscreen(PicHandle picture);
// 0, or -1 for a null world or picture.
short myDrawPicture(GWorldPtr world, PicHandle picture, Rect* rect);

// ---- Pixel access -------------------------------------------------------------
// (Locking and restoring the pixel state: foundation/OffscreenCopying.h.)
bool protectTheGworld(GWorldPtr world);
bool protectAndLockGworld(GWorldPtr world); // the pixels end unlocked, as protectTheGworld
bool protectThisGWorld(GWorldPtr world);    // true when protecting FAILED
// Locks the pixels for good (the saved state is dropped).
bool ForceLockGWorld(GWorldPtr world);
void getPixelsPerRowInPixMap(PixMapHandle pixMap, UInt32* pixelsPerRow, UInt32* rowBytes);
void initializeMyGworldInfo(theGworldInfoStruct* info);
// Fills the record for the world in info->theGworld and leaves its pixels
// locked: restore with mySetPixelsState(info->pixMap, info->savedState).
bool getMyGworldInfo(theGworldInfoStruct* info);

// ---- Copying and drawing ------------------------------------------------------
// (The plain copies, myCopyBits and its forms: foundation/OffscreenCopying.h.)
// Copies into the current port (srcCopy); the world's pixels stay locked.
void simpleDraw(GWorldPtr world, CRect_AC srcRect, CRect_AC dstRect);
void copyGWorldToScreenNoResize(GWorldPtr world, CRect_AC srcRect, CRect_AC dstRect, short mode);
// Resamples (method 2, no progress) when the destination rectangle is wider
// or higher than the source rectangle and all four sizes exceed 10 pixels;
// otherwise one srcCopy. The result of the copy or resize.
bool myNewCopyGWorldToGWorld(GWorldPtr src, GWorldPtr dst, CRect_AC srcRect, CRect_AC dstRect);
// Draws srcRect of the world into dstRect of the current port. When the
// destination is wider or higher than the world, or `forceResample`, the
// world is first resampled (method 2) into a new world of the destination's
// size and the world passed in is DISPOSED: the caller must take the world
// returned. Null for a null world or a lock failure.
GWorldPtr copyGWorldToScreen(GWorldPtr world, CRect_AC srcRect, CRect_AC dstRect, bool forceResample);

// ---- Filling ------------------------------------------------------------------
// Every pixel becomes alpha 0 and the low 24 bits of `rgb`.
bool fillPixelMap(GWorldPtr world, long rgb);
// A new protected 32-bit world of grey level ((int)(percent / 100 x 255)) & 0xFF.
GWorldPtr myCreateMaskGWorld(CRect_AC bounds, short percent);
// Erases `area` with gRGBGrayColor.
void clearOutGWorld(GWorldPtr world, Rect area);
void SetIfBkColor(const CRGBColor_AC& colour);

// ---- Pixel geometry -----------------------------------------------------------
bool rotateImage90Degrees(short direction, GWorldPtr src, GWorldPtr dst);
// A new turned world; the source is disposed on success and returned
// unchanged on failure.
GWorldPtr rotateGWorld90Degrees(short direction, GWorldPtr world);
// A new turned world; the source is kept (and returned on failure).
GWorldPtr rotateGWorld90DegreesDoNotDispose(short direction, GWorldPtr world);
bool rotateImage180Degrees(GWorldPtr world);      // in place
bool doMirrorTheImageInGWorld(GWorldPtr world);   // left-right, in place
// A new world of `size` (v x h for a landscape world, h x v otherwise: a
// square counts as portrait) holding the centred part of the world with the
// target's aspect ratio, copied (method 1) or resampled. The world passed in
// is kept; (0, 0) shows "Invalid Crop Size!" and returns it.
GWorldPtr cropGWorldToNewSize(GWorldPtr world, CPoint_AC size, short method);

// ---- Current-image cache ------------------------------------------------------
// One slot holding the last rendering of an image, owned by the cache. The
// image number is -100 when the slot is empty.
extern GWorldPtr gCurrentGWorld;
extern short gCurrentImageNum;
extern float gCurrentRotation;
extern short gImageSize;
extern myImageColorAdjustInfo gColorSettings;

void SetCurrentImageGWorldPtr(GWorldPtr world, short imageNumber, float rotation, short sizeCode);
void SetCurrentImageGWorldPtr(GWorldPtr world, short imageNumber, float rotation, myImageColorAdjustInfo colour,
                              short sizeCode);
// The cached world when every key matches exactly; otherwise the slot is
// emptied (and, in the colour form, the stored colour values set to 0x9D
// bytes) and null returned.
GWorldPtr GetCurrentImageGWorldPtr(short imageNumber, float rotation, short sizeCode);
GWorldPtr GetCurrentImageGWorldPtr(short imageNumber, float rotation, myImageColorAdjustInfo colour,
                                   short sizeCode);
void DisposeCurrentImageGWorldPtr();
