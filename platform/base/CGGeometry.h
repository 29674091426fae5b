#pragma once
// The floating-point geometry of Core Graphics and Foundation: origin and
// size as 32-bit floats. Quartz puts y = 0 at the bottom; Foundation's
// rectangles follow whatever the caller's coordinate system is.

struct CGPoint {
    float x { 0 };
    float y { 0 };
};

struct CGSize {
    float width { 0 };
    float height { 0 };
};

struct CGRect {
    CGPoint origin;
    CGSize size;
};

using NSPoint = CGPoint;
using NSSize = CGSize;
using NSRect = CGRect;

inline CGRect CGRectMake(float x, float y, float width, float height)
{
    return { { x, y }, { width, height } };
}
