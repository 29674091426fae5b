#pragma once
// The framework's geometry and colour value classes. CPoint_AC and CRect_AC
// are QuickDraw's Point and Rect (16-bit, y down) with operations;
// CLongPoint_AC and CLongRect_AC are the 32-bit view coordinates; CRGBColor_AC
// is QuickDraw's RGBColor. Each has the layout of its record (2-byte packed),
// so records holding them are stored as they lie in memory.
//
// Constructors take the horizontal coordinate first, as the Toolbox's
// SetPt and SetRect do: CPoint_AC(h, v), CRect_AC(left, top, right, bottom).
// Rectangles contain their top and left edges, not their bottom and right
// ones; a rectangle whose bottom <= top or right <= left is empty.

#include "MacTypes.h"

#include <cstddef>

#pragma pack(push, 2)

struct CPoint_AC : Point {
    constexpr CPoint_AC()
        : Point { 0, 0 }
    {
    }
    constexpr CPoint_AC(short h, short v)
        : Point { v, h }
    {
    }
    constexpr CPoint_AC(const Point& p)
        : Point(p)
    {
    }

    CPoint_AC& operator+=(const CPoint_AC& d);
    CPoint_AC& operator-=(const CPoint_AC& d);
    friend CPoint_AC operator+(CPoint_AC a, const CPoint_AC& b) { return a += b; }
    friend CPoint_AC operator-(CPoint_AC a, const CPoint_AC& b) { return a -= b; }
    friend constexpr bool operator==(const CPoint_AC& a, const CPoint_AC& b) { return a.v == b.v && a.h == b.h; }
};

struct CRect_AC : Rect {
    constexpr CRect_AC()
        : Rect { 0, 0, 0, 0 }
    {
    }
    constexpr CRect_AC(short left, short top, short right, short bottom)
        : Rect { top, left, bottom, right }
    {
    }
    constexpr CRect_AC(const CPoint_AC& topLeft, const CPoint_AC& botRight)
        : Rect { topLeft.v, topLeft.h, botRight.v, botRight.h }
    {
    }
    constexpr CRect_AC(const Rect& r)
        : Rect(r)
    {
    }

    void Set(short left, short top, short right, short bottom) { *this = CRect_AC(left, top, right, bottom); }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // The size as a point: v = height, h = width.
    CPoint_AC GetSize() const;
    CPoint_AC TopLeft() const { return CPoint_AC(left, top); }
    CPoint_AC BotRight() const { return CPoint_AC(right, bottom); }

    bool IsEmpty() const { return bottom <= top || right <= left; }
    bool Contains(const CPoint_AC& p) const { return p.v >= top && p.v < bottom && p.h >= left && p.h < right; }

    // The common part; the empty rectangle (0, 0, 0, 0) when there is none.
    CRect_AC Intersect(const CRect_AC& other) const;
    bool Intersects(const CRect_AC& other) const { return !Intersect(other).IsEmpty(); }
    // The smallest rectangle holding both; an empty rectangle adds nothing.
    CRect_AC Union(const CRect_AC& other) const;

    void Offset(short dh, short dv);
    void Offset(const CPoint_AC& d) { Offset(d.h, d.v); }
    // Moves the left and right edges in by dh and the top and bottom by dv
    // (negative values move them out); a result with no area becomes
    // (0, 0, 0, 0), as QuickDraw's InsetRect does.
    void Inset(short dh, short dv);

    friend constexpr bool operator==(const CRect_AC& a, const CRect_AC& b)
    {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    }
};

struct CLongPoint_AC {
    SInt32 v { 0 };
    SInt32 h { 0 };

    constexpr CLongPoint_AC() = default;
    constexpr CLongPoint_AC(SInt32 itsH, SInt32 itsV)
        : v(itsV)
        , h(itsH)
    {
    }
    constexpr CLongPoint_AC(const CPoint_AC& p)
        : v(p.v)
        , h(p.h)
    {
    }

    // The point in 16-bit coordinates, each clamped to -32768..32767.
    CPoint_AC ToPoint() const;

    CLongPoint_AC& operator+=(const CLongPoint_AC& d);
    CLongPoint_AC& operator-=(const CLongPoint_AC& d);
    friend CLongPoint_AC operator+(CLongPoint_AC a, const CLongPoint_AC& b) { return a += b; }
    friend CLongPoint_AC operator-(CLongPoint_AC a, const CLongPoint_AC& b) { return a -= b; }
    friend constexpr bool operator==(const CLongPoint_AC& a, const CLongPoint_AC& b) = default;
};

struct CLongRect_AC {
    SInt32 top { 0 };
    SInt32 left { 0 };
    SInt32 bottom { 0 };
    SInt32 right { 0 };

    constexpr CLongRect_AC() = default;
    constexpr CLongRect_AC(SInt32 itsLeft, SInt32 itsTop, SInt32 itsRight, SInt32 itsBottom)
        : top(itsTop)
        , left(itsLeft)
        , bottom(itsBottom)
        , right(itsRight)
    {
    }
    constexpr CLongRect_AC(const CLongPoint_AC& topLeft, const CLongPoint_AC& botRight)
        : top(topLeft.v)
        , left(topLeft.h)
        , bottom(botRight.v)
        , right(botRight.h)
    {
    }
    constexpr CLongRect_AC(const CRect_AC& r)
        : top(r.top)
        , left(r.left)
        , bottom(r.bottom)
        , right(r.right)
    {
    }

    void Set(SInt32 itsLeft, SInt32 itsTop, SInt32 itsRight, SInt32 itsBottom)
    {
        *this = CLongRect_AC(itsLeft, itsTop, itsRight, itsBottom);
    }

    long Width() const { return long(right) - long(left); }
    long Height() const { return long(bottom) - long(top); }
    // The size as a point: v = height, h = width.
    CLongPoint_AC GetSize() const;
    CLongPoint_AC TopLeft() const { return CLongPoint_AC(left, top); }
    CLongPoint_AC BotRight() const { return CLongPoint_AC(right, bottom); }

    bool IsEmpty() const { return bottom <= top || right <= left; }
    bool Contains(const CLongPoint_AC& p) const { return p.v >= top && p.v < bottom && p.h >= left && p.h < right; }

    CLongRect_AC Intersect(const CLongRect_AC& other) const;
    bool Intersects(const CLongRect_AC& other) const { return !Intersect(other).IsEmpty(); }
    CLongRect_AC Union(const CLongRect_AC& other) const;

    void Offset(SInt32 dh, SInt32 dv);
    void Offset(const CLongPoint_AC& d) { Offset(d.h, d.v); }
    void Inset(SInt32 dh, SInt32 dv);

    // The rectangle in 16-bit coordinates, each clamped to -32768..32767.
    CRect_AC ToRect() const;

    friend constexpr bool operator==(const CLongRect_AC& a, const CLongRect_AC& b) = default;
};

struct CRGBColor_AC : RGBColor {
    constexpr CRGBColor_AC()
        : RGBColor { 0, 0, 0 }
    {
    }
    constexpr CRGBColor_AC(UInt16 r, UInt16 g, UInt16 b)
        : RGBColor { r, g, b }
    {
    }
    constexpr CRGBColor_AC(const RGBColor& c)
        : RGBColor(c)
    {
    }

    // For the QuickDraw calls that take an RGBColor*.
    operator RGBColor*() { return this; }
    operator const RGBColor*() const { return this; }

    friend constexpr bool operator==(const CRGBColor_AC& a, const CRGBColor_AC& b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
};

#pragma pack(pop)

static_assert(sizeof(CPoint_AC) == 4 && offsetof(CPoint_AC, v) == 0 && offsetof(CPoint_AC, h) == 2);
static_assert(sizeof(CRect_AC) == 8 && offsetof(CRect_AC, top) == 0 && offsetof(CRect_AC, left) == 2
              && offsetof(CRect_AC, bottom) == 4 && offsetof(CRect_AC, right) == 6);
static_assert(sizeof(CLongPoint_AC) == 8 && offsetof(CLongPoint_AC, v) == 0 && offsetof(CLongPoint_AC, h) == 4);
static_assert(sizeof(CLongRect_AC) == 16 && offsetof(CLongRect_AC, top) == 0 && offsetof(CLongRect_AC, left) == 4
              && offsetof(CLongRect_AC, bottom) == 8 && offsetof(CLongRect_AC, right) == 12);
static_assert(sizeof(CRGBColor_AC) == 6 && offsetof(CRGBColor_AC, green) == 2 && offsetof(CRGBColor_AC, blue) == 4);
