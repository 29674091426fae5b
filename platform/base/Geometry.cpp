/*
 * Implements the arithmetic of the point and rectangle classes for 16-bit and 32-bit coordinates.
 * Moving operations wrap around at the width of the coordinate, while conversions from 32 to 16
 * bits clamp instead. Intersection and union are shared templates, which work for both rectangle
 * classes because these name their edges alike and both have IsEmpty.
 */
#include "Geometry.h"

#include <algorithm>

namespace {

// Coordinates wrap around in 16 bits, as QuickDraw's do.
short Add16(short a, int b) { return static_cast<short>(a + b); }

// 32-bit coordinates are summed in 64 bits and wrap around the same way.
SInt32 Add32(SInt32 a, std::int64_t b) { return static_cast<SInt32>(static_cast<UInt32>(std::int64_t(a) + b)); }

short Clamp16(SInt32 v) { return static_cast<short>(std::clamp<SInt32>(v, -32768, 32767)); }

template <typename R>
R IntersectRects(const R& a, const R& b)
{
    R r = a;
    r.top = std::max(a.top, b.top);
    r.left = std::max(a.left, b.left);
    r.bottom = std::min(a.bottom, b.bottom);
    r.right = std::min(a.right, b.right);
    // Rectangles that are apart or only touch give crossed or equal edges here; these are replaced
    // by the zero rectangle so that callers never see an inverted one.
    return r.IsEmpty() ? R() : r;
}

template <typename R>
R UnionRects(const R& a, const R& b)
{
    // An empty rectangle still has coordinates, which would stretch the result if they entered the
    // min and max below. When both are empty, a is returned as it stands.
    if (b.IsEmpty())
        return a;
    if (a.IsEmpty())
        return b;
    R r = a;
    r.top = std::min(a.top, b.top);
    r.left = std::min(a.left, b.left);
    r.bottom = std::max(a.bottom, b.bottom);
    r.right = std::max(a.right, b.right);
    return r;
}

} // namespace

CPoint_AC& CPoint_AC::operator+=(const CPoint_AC& d)
{
    v = Add16(v, d.v);
    h = Add16(h, d.h);
    return *this;
}

CPoint_AC& CPoint_AC::operator-=(const CPoint_AC& d)
{
    // The negation happens in int, so -(-32768) is 32768 and wraps only when Add16 stores the sum.
    v = Add16(v, -d.v);
    h = Add16(h, -d.h);
    return *this;
}

CPoint_AC CRect_AC::GetSize() const { return CPoint_AC(static_cast<short>(Width()), static_cast<short>(Height())); }

CRect_AC CRect_AC::Intersect(const CRect_AC& other) const { return IntersectRects(*this, other); }

CRect_AC CRect_AC::Union(const CRect_AC& other) const { return UnionRects(*this, other); }

void CRect_AC::Offset(short dh, short dv)
{
    top = Add16(top, dv);
    bottom = Add16(bottom, dv);
    left = Add16(left, dh);
    right = Add16(right, dh);
}

void CRect_AC::Inset(short dh, short dv)
{
    // Each edge moves on its own, so a large inset can carry opposite edges past each other: a
    // width of 10 with dh = 5 leaves left == right, and the whole rectangle becomes zero, its
    // position included.
    top = Add16(top, dv);
    bottom = Add16(bottom, -dv);
    left = Add16(left, dh);
    right = Add16(right, -dh);
    if (IsEmpty())
        *this = CRect_AC();
}

CPoint_AC CLongPoint_AC::ToPoint() const { return CPoint_AC(Clamp16(h), Clamp16(v)); }

CLongPoint_AC& CLongPoint_AC::operator+=(const CLongPoint_AC& d)
{
    v = Add32(v, d.v);
    h = Add32(h, d.h);
    return *this;
}

CLongPoint_AC& CLongPoint_AC::operator-=(const CLongPoint_AC& d)
{
    // Widened before negating, because the smallest SInt32 has no positive counterpart in 32 bits.
    v = Add32(v, -std::int64_t(d.v));
    h = Add32(h, -std::int64_t(d.h));
    return *this;
}

CLongPoint_AC CLongRect_AC::GetSize() const
{
    return CLongPoint_AC(static_cast<SInt32>(Width()), static_cast<SInt32>(Height()));
}

CLongRect_AC CLongRect_AC::Intersect(const CLongRect_AC& other) const { return IntersectRects(*this, other); }

CLongRect_AC CLongRect_AC::Union(const CLongRect_AC& other) const { return UnionRects(*this, other); }

void CLongRect_AC::Offset(SInt32 dh, SInt32 dv)
{
    top = Add32(top, dv);
    bottom = Add32(bottom, dv);
    left = Add32(left, dh);
    right = Add32(right, dh);
}

void CLongRect_AC::Inset(SInt32 dh, SInt32 dv)
{
    top = Add32(top, dv);
    bottom = Add32(bottom, -std::int64_t(dv));
    left = Add32(left, dh);
    right = Add32(right, -std::int64_t(dh));
    if (IsEmpty())
        *this = CLongRect_AC();
}

// Edges are clamped one by one, so a rectangle wholly outside the 16-bit range collapses: left
// 40000 and right 50000 both become 32767, and the result is empty.
CRect_AC CLongRect_AC::ToRect() const { return CRect_AC(Clamp16(left), Clamp16(top), Clamp16(right), Clamp16(bottom)); }
