// Rectangle and point arithmetic, with QuickDraw's rules: a rectangle whose
// bottom <= top or right <= left is empty; results that lose their area
// become (0, 0, 0, 0).

#include "graphics/QuickDraw.h"

#include <algorithm>

// The arguments come as left, top, right, bottom, but Rect stores top, left, bottom, right. No
// ordering is enforced, so an empty rectangle can be set.
void SetRect(Rect* r, short left, short top, short right, short bottom)
{
    if (r)
        *r = Rect { top, left, bottom, right };
}

void OffsetRect(Rect* r, short dh, short dv)
{
    if (!r)
        return;
    r->left = SInt16(r->left + dh);
    r->right = SInt16(r->right + dh);
    r->top = SInt16(r->top + dv);
    r->bottom = SInt16(r->bottom + dv);
}

// Negative amounts make the rectangle grow. A 10 x 10 rectangle inset by 5 has no area left and
// becomes all zeros, losing its position.
void InsetRect(Rect* r, short dh, short dv)
{
    if (!r)
        return;
    r->left = SInt16(r->left + dh);
    r->right = SInt16(r->right - dh);
    r->top = SInt16(r->top + dv);
    r->bottom = SInt16(r->bottom - dv);
    if (EmptyRect(r))
        *r = Rect { 0, 0, 0, 0 };
}

Boolean SectRect(const Rect* a, const Rect* b, Rect* dst)
{
    if (!a || !b || !dst)
        return false;
    // Worked out in a local first, so dst may be the same rectangle as a or b. Rectangles that
    // only share an edge, such as 0 to 10 and 10 to 20, do not intersect.
    const Rect r { std::max(a->top, b->top), std::max(a->left, b->left), std::min(a->bottom, b->bottom),
                   std::min(a->right, b->right) };
    if (r.bottom <= r.top || r.right <= r.left) {
        *dst = Rect { 0, 0, 0, 0 };
        return false;
    }
    *dst = r;
    return true;
}

// Goes by the coordinates alone: an empty rectangle still counts, so a union with (0, 0, 0, 0)
// reaches to the origin.
void UnionRect(const Rect* a, const Rect* b, Rect* dst)
{
    if (!a || !b || !dst)
        return;
    *dst = Rect { std::min(a->top, b->top), std::min(a->left, b->left), std::max(a->bottom, b->bottom),
                  std::max(a->right, b->right) };
}

// The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
// lies in only one of two adjoining rectangles.
Boolean PtInRect(Point pt, const Rect* r)
{
    return r && pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

// Compares coordinates, so two empty rectangles at different places are not equal, and neither are
// two nulls.
Boolean EqualRect(const Rect* a, const Rect* b)
{
    return a && b && a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right;
}

Boolean EmptyRect(const Rect* r)
{
    return !r || r->bottom <= r->top || r->right <= r->left;
}

// Takes the corners in any order. Points that share a row or column give an empty rectangle.
void Pt2Rect(Point a, Point b, Rect* dst)
{
    if (dst)
        *dst = Rect { std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h) };
}

void SetPt(Point* pt, short h, short v)
{
    if (pt)
        *pt = Point { v, h };
}

Boolean EqualPt(Point a, Point b)
{
    return a.h == b.h && a.v == b.v;
}

void AddPt(Point src, Point* dst)
{
    if (!dst)
        return;
    dst->h = SInt16(dst->h + src.h);
    dst->v = SInt16(dst->v + src.v);
}

void SubPt(Point src, Point* dst)
{
    if (!dst)
        return;
    dst->h = SInt16(dst->h - src.h);
    dst->v = SInt16(dst->v - src.v);
}

static SInt16 MapCoord(int value, int srcFrom, int srcSize, int dstFrom, int dstSize)
{
    // A source without extent sends every value to the destination's start and avoids dividing by
    // zero.
    if (srcSize == 0)
        return SInt16(dstFrom);
    // Multiplied before dividing, in 64 bits, to keep precision without overflow; the division
    // drops the fraction. Value 15 from a range at 10 of size 20 to one at 100 of size 40 gives
    // 100 + 5 * 40 / 20 = 110.
    return SInt16(dstFrom + (std::int64_t(value - srcFrom) * dstSize) / srcSize);
}

void MapPt(Point* pt, const Rect* srcRect, const Rect* dstRect)
{
    if (!pt || !srcRect || !dstRect)
        return;
    pt->h = MapCoord(pt->h, srcRect->left, srcRect->right - srcRect->left, dstRect->left, dstRect->right - dstRect->left);
    pt->v = MapCoord(pt->v, srcRect->top, srcRect->bottom - srcRect->top, dstRect->top, dstRect->bottom - dstRect->top);
}

void MapRect(Rect* r, const Rect* srcRect, const Rect* dstRect)
{
    if (!r || !srcRect || !dstRect)
        return;
    // Both corners go through MapPt separately, so rectangles that share an edge still share it
    // afterwards.
    Point tl { r->top, r->left };
    Point br { r->bottom, r->right };
    MapPt(&tl, srcRect, dstRect);
    MapPt(&br, srcRect, dstRect);
    *r = Rect { tl.v, tl.h, br.v, br.h };
}
