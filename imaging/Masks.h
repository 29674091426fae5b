#pragma once
// Transparency of 32-bit worlds: the alpha byte (bits 24-31 of a pixel in
// host order, 0xFF opaque) and grey mask worlds for QuickDraw's deep-mask
// copy (red = green = blue = the level; 255 lets the source through, 0 keeps
// the destination). A result of true means done.

#include "base/Geometry.h"
#include "graphics/QDTypes.h"

struct theGworldInfoStruct;

// Alpha of every pixel becomes 0xFF / 0 / `value`; colours unchanged.
bool myFillOffscreen(GWorldPtr world);
bool myClearOffscreen(GWorldPtr world);
bool mySetGworldAlphaChannelToByteValue(GWorldPtr world, unsigned char value);

// ORs each mask pixel's grey level (0.3 R + 0.59 G + 0.11 B) into the
// image's alpha. Worlds of different sizes are left alone (true).
bool myCopyMaskGworldToAlphaChannel(GWorldPtr image, GWorldPtr mask);

// A new protected mask world of the image's bounds: grey at the level of the
// image's alpha.
GWorldPtr myCreateMaskGWorld(GWorldPtr image);
// Every mask pixel becomes (0, a, a, a) for the image pixel's alpha a. Both
// worlds must have the same size.
bool myCreateMaskBits(GWorldPtr image, GWorldPtr mask);

// Copies every pixel word, alpha included. Both worlds must have the same size.
bool myCopyGWorldToGWorldPixelByPixel(GWorldPtr src, GWorldPtr dst);

// Pastes into `rect` of the destination the source pixels whose colour is
// the key colour (as QuickDraw writes it into a fresh world), whatever their
// alpha; the pasted pixels keep their alpha, other destination pixels stay.
// The rectangle must have the source's width or its height; the paste is
// clipped to both worlds, and the source is not touched.
bool myCopyGWorldToGWorldPixelByPixel2(GWorldPtr src, GWorldPtr dst, CRect_AC rect, CRGBColor_AC key);

// Draws an overlay onto a destination: with `useMask` through a mask made
// from the overlay's alpha, else in transparent mode (white overlay pixels
// leave the destination). A null world draws nothing (true).
bool myCopyOverlayWithMask(short useMask, GWorldPtr overlay, GWorldPtr dst, Rect srcRect, Rect dstRect);

// The raw pixel word at column x, row y of a world opened with
// getMyGworldInfo: the four bytes alpha, red, green, blue as they lie in
// memory, read as one 32-bit word without reordering (loadPixel gives the
// host-order value); 0 for a null record or base address.
UInt32 get4ByteRGBValue(theGworldInfoStruct* info, short x, short y);
