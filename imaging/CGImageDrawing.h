#pragma once
// Drawing a decoded image into an offscreen world through a Core Graphics
// context made for the world's port. These functions take over the caller's
// reference to the image and release it, also when nothing could be drawn.
// The rectangle is in the world's Core Graphics coordinates (origin at the
// bottom left).

#include "base/CGGeometry.h"
#include "graphics/CoreGraphics.h"
#include "graphics/QDTypes.h"

// Draws `image` into `rect` of `world` as it is.
void DrawCGImageToGWorld(CGImageRef image, GWorldPtr world, CGRect rect);
// Draws `image` into `rect` of `world` turned by a half turn: a point (x, y)
// of the image lands at (width - x, height - y) of the rectangle.
void DrawCGImageToGWorldFlip(CGImageRef image, GWorldPtr world, CGRect rect);
// A new world of `bounds` as myNewGWorld makes it (erased to white; message
// 4101/10 and null when it cannot be made) with `image` drawn into `rect` as
// DrawCGImageToGWorld draws it, or DrawCGImageToGWorldFlip when `turn`. The
// world is the same as theirs; an opaque image that fills it pixel for pixel
// is drawn without the erase it would hide.
GWorldPtr myNewGWorldWithCGImage(Rect* bounds, CGImageRef image, CGRect rect, bool turn);
