// Pattern fills, lines and shapes on a port's pixels. Every write here
// touches red, green and blue only: the alpha byte stays as it was.

#include "graphics/QDInternal.h"

#include <algorithm>
#include <cstring>

namespace {

using qd::Port;

// A colour cut down to the bytes a pixel stores. The 16-bit components of an RGBColor are narrowed
// once per call by HiRgb, not once per pixel.
struct Rgb {
    UInt8 r, g, b;
};

Rgb HiRgb(const RGBColor& c)
{
    return Rgb { qd::Hi(c.red), qd::Hi(c.green), qd::Hi(c.blue) };
}

// A pixel is four bytes in memory, in the order alpha, red, green, blue. Byte 0 is skipped here,
// in Invert and in ScrollRect, which is how they keep the alpha.
inline void Put(UInt8* px, const Rgb& c)
{
    px[1] = c.r;
    px[2] = c.g;
    px[3] = c.b;
}

// Red, green and blue of `count` pixels in a row set to one colour, alpha
// kept: whole words, so that the row goes at memory speed.
void PutRow(UInt8* px, int count, const Rgb& c)
{
    const UInt8 colourBytes[4] = { 0, c.r, c.g, c.b };
    const UInt8 alphaBytes[4] = { 0xFF, 0, 0, 0 };
    // The colour and the mask are assembled as bytes and copied into words, so the code needs no
    // knowledge of the machine's byte order, and memcpy keeps the access free of alignment and
    // aliasing trouble.
    UInt32 colour;
    UInt32 alpha;
    std::memcpy(&colour, colourBytes, 4);
    std::memcpy(&alpha, alphaBytes, 4);
    for (int x = 0; x < count; ++x, px += 4) {
        UInt32 word;
        std::memcpy(&word, px, 4);
        // Only the alpha byte survives the mask, and the colour word has 0 there, so the OR cannot
        // disturb it. Memory bytes 80 11 22 33 with the colour FF 00 00 become 80 FF 00 00.
        word = (word & alpha) | colour;
        std::memcpy(px, &word, 4);
    }
}

// The complement is its own inverse: applied twice it gives the old colour back. The xor modes and
// InvertArea depend on that.
inline void Invert(UInt8* px)
{
    px[1] = UInt8(~px[1]);
    px[2] = UInt8(~px[2]);
    px[3] = UInt8(~px[3]);
}

// Asked for lines, frames and paints only. Erase, invert and fill do not use the pen, so DrawShape
// lets them through even when the pen is hidden or has no size.
bool PenDraws(const Port& p)
{
    return p.pnVis >= 0 && p.pnSize.h > 0 && p.pnSize.v > 0 && !p.openRegion;
}

// The pixels a line from a to b covers with a pen of w x h: the pen's
// rectangle at every point of the line (both ends included). Each row of
// that union is one span, since the line's points step by at most one pixel.
QRegion LineRegion(Point a, Point b, int w, int h)
{
    const int top = std::min(a.v, b.v);
    // The pen hangs below and to the right of each point, so the rows run from the upper end to
    // the lower end plus the pen's height. From v = 10 to v = 12 with a pen 3 high that is 5 rows,
    // 10 to 14.
    const int rowsCount = std::abs(b.v - a.v) + h;
    std::vector<qd::Span> rows(std::size_t(rowsCount), qd::Span { 0, 0 });
    std::vector<bool> used(std::size_t(rowsCount), false);
    // Widens the span of each row the pen touches at this point. Spans are half open (x1 is one
    // past the last pixel), and `used` tells an untouched row from one whose span really starts at
    // 0.
    auto plot = [&](int x, int y) {
        for (int dy = 0; dy < h; ++dy) {
            const std::size_t i = std::size_t(y + dy - top);
            if (!used[i]) {
                rows[i] = qd::Span { x, x + w };
                used[i] = true;
            } else {
                rows[i].x0 = std::min(rows[i].x0, x);
                rows[i].x1 = std::max(rows[i].x1, x + w);
            }
        }
    };
    int x = a.h, y = a.v;
    const int dx = std::abs(b.h - a.h), sx = a.h < b.h ? 1 : -1;
    const int dy = -std::abs(b.v - a.v), sy = a.v < b.v ? 1 : -1;
    // Bresenham's method: dx is kept positive and dy negative, and err holds the balance between
    // them. From (0,0) to (3,1) as (h,v), err starts at 2 and the points are (0,0), (1,0), (2,1),
    // (3,1).
    int err = dx + dy;
    for (;;) {
        plot(x, y);
        // Tested after plotting, so a line whose ends are the same point still leaves one print of
        // the pen.
        if (x == b.h && y == b.v)
            break;
        // Both tests below must use this value, taken before err changes; that lets one turn step
        // in x and y together, which makes a diagonal step.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return qd::RegionFromRows(top, rows);
}

// A line goes to exactly one place: the open polygon first, else the open region, else the pixels.
// Collecting comes before the pen test, so a hidden pen still adds to a polygon or region.
void DrawLineTo(Port& port, Point to)
{
    const Point from = port.pnLoc;
    if (port.openPoly) {
        std::vector<Point>& points = port.openPoly->points;
        // The start is stored only when it differs from the last point, so a run of LineTo calls
        // shares its corners. A MoveTo in between puts its new position into the list as a further
        // point.
        if (points.empty() || points.back().h != from.h || points.back().v != from.v)
            points.push_back(from);
        points.push_back(to);
    } else if (port.openRegion) {
        qd::CollectLine(port, from, to);
    } else if (PenDraws(port)) {
        // The region is worked out once, from the current port's pen size; the pattern and mode
        // are then read from whichever port is being filled.
        const QRegion line = LineRegion(from, to, port.pnSize.h, port.pnSize.v);
        qd::OnPortAndRecording(&port, [&](Port& p) { qd::FillArea(p, line, p.pnPat, p.pnMode); });
    }
    // The pen moves whatever happened above, even when nothing was drawn, since the next relative
    // Move or Line starts from here.
    port.pnLoc = to;
}

// The public qd::DrawShape casts its ShapeVerb straight to this enum, so the values of both must
// stay in the same order.
enum class Verb { frame, paint, erase, invert, fill };

// shape: the whole shape; inner: the shape one pen size in (for frames).
void DrawShape(Verb verb, const QRegion& shape, const QRegion& inner, const Pattern* fillPat)
{
    Port* port = qd::Current();
    // With a region open, a frame adds the whole shape to it, without regard to the pen's size,
    // and draws nothing. This must come before the PenDraws test, which refuses while a region is
    // open.
    if (verb == Verb::frame && port->openRegion) {
        qd::CollectShape(*port, shape);
        return;
    }
    if ((verb == Verb::frame || verb == Verb::paint) && !PenDraws(*port))
        return;
    // A frame is what remains of the shape without its inner part: a 10 x 10 rectangle with a 1 x
    // 1 pen loses its 8 x 8 middle and 36 pixels are left. An empty inner part makes the frame
    // cover the whole shape.
    const QRegion area = verb == Verb::frame ? shape - inner : shape;
    qd::OnPortAndRecording(port, [&](Port& p) {
        switch (verb) {
        case Verb::frame:
        case Verb::paint: qd::FillArea(p, area, p.pnPat, p.pnMode); break;
        // Erase and fill copy their pattern whatever the pen's mode is; only frame and paint obey
        // pnMode.
        case Verb::erase: qd::FillArea(p, area, p.bkPat, patCopy); break;
        case Verb::invert: qd::InvertArea(p, area); break;
        case Verb::fill: qd::FillArea(p, area, *fillPat, patCopy); break;
        }
    });
}

// When nothing is left inside, the answer is the zero rectangle, whose region is empty, so the
// frame becomes solid. A rectangle 3 high with a pen 2 high would have its top below its bottom
// and ends up here.
Rect Inset(const Rect& r, int dh, int dv)
{
    Rect in { SInt16(r.top + dv), SInt16(r.left + dh), SInt16(r.bottom - dv), SInt16(r.right - dh) };
    if (in.bottom <= in.top || in.right <= in.left)
        in = Rect { 0, 0, 0, 0 };
    return in;
}

void RectShape(Verb verb, const Rect* r, const Pattern* pat = nullptr)
{
    // A fill without a pattern has to stop here, because DrawShape dereferences fillPat for that
    // verb. The oval, round rectangle and region versions keep the same rule.
    if (!r || (verb == Verb::fill && !pat))
        return;
    const Point pen = qd::Current()->pnSize;
    const QRegion shape(qd::ToQRect(*r));
    DrawShape(verb, shape, verb == Verb::frame ? QRegion(qd::ToQRect(Inset(*r, pen.h, pen.v))) : QRegion(), pat);
}

void OvalShape(Verb verb, const Rect* r, const Pattern* pat = nullptr)
{
    if (!r || (verb == Verb::fill && !pat))
        return;
    const Point pen = qd::Current()->pnSize;
    DrawShape(verb, qd::OvalRegion(*r), verb == Verb::frame ? qd::OvalRegion(Inset(*r, pen.h, pen.v)) : QRegion(), pat);
}

void RoundRectShape(Verb verb, const Rect* r, short ow, short oh, const Pattern* pat = nullptr)
{
    if (!r || (verb == Verb::fill && !pat))
        return;
    const Point pen = qd::Current()->pnSize;
    // The inner corners lose the pen's size on both sides so that the border follows the curve:
    // corners 16 wide with a pen 1 wide become 14. When that reaches 0 or less, RoundRectRegion
    // answers square inner corners.
    QRegion inner;
    if (verb == Verb::frame)
        inner = qd::RoundRectRegion(Inset(*r, pen.h, pen.v), ow - 2 * pen.h, oh - 2 * pen.v);
    DrawShape(verb, qd::RoundRectRegion(*r, ow, oh), inner, pat);
}

// Works like RectShape, but the inner part comes from eroding the region by the pen size, so holes
// and separate pieces get a border of their own.
void RgnShape(Verb verb, RgnHandle rgn, const Pattern* pat = nullptr)
{
    if (!rgn || (verb == Verb::fill && !pat))
        return;
    const Point pen = qd::Current()->pnSize;
    DrawShape(verb, rgn->rgn, verb == Verb::frame ? qd::InsetRegion(rgn->rgn, pen.h, pen.v) : QRegion(), pat);
}

} // namespace

QRegion qd::LineRegion(Point a, Point b, int w, int h)
{
    return ::LineRegion(a, b, w, h);
}

void qd::DrawShape(ShapeVerb verb, const QRegion& shape, const QRegion& inner, const Pattern* fillPat)
{
    ::DrawShape(static_cast<Verb>(verb), shape, inner, fillPat); // the same order
}

// The single place where patterns meet pixels: lines, shapes and the strip uncovered by ScrollRect
// all end here. `area` is in local coordinates and may reach outside the port, since it is cut to
// Drawable first.
void qd::FillArea(Port& port, const QRegion& area, const Pattern& pat, short mode)
{
    // For example srcXor (2) becomes patXor (10). A mode in neither range falls through to the
    // next test and simply copies.
    if (mode >= srcCopy && mode <= notSrcBic)
        mode = short(mode + patCopy); // a source mode given to the pen acts as its pattern mode
    if (mode < patCopy || mode > notPatBic)
        mode = patCopy;
    // The four "not" modes follow the four plain ones in the same order, so the low two bits name
    // the operation in both halves: patXor (10) and notPatXor (14) both give 2.
    const bool inverted = mode >= notPatCopy;
    const int op = (mode - patCopy) & 3; // 0 copy, 1 or, 2 xor, 3 bic
    const Rgb fore = HiRgb(port.fore);
    const Rgb back = HiRgb(port.back);
    const QRegion r = area & Drawable(port);
    port.MarkChanged(r.boundingRect());
    for (const QRect& rc : r) {
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            // Pattern rows and columns count from the corner of the pixel map's bounds, not from
            // the shape, so areas filled separately with one pattern join without a seam.
            UInt8 bits = pat.pat[(y - port.pixMap.bounds.top) & 7];
            if (inverted)
                bits = UInt8(~bits);
            UInt8* px = port.PixelAt(rc.left(), y);
            // Only copy mode can take this way, because it writes every pixel; the other modes
            // leave the pixels under clear bits alone.
            if (op == 0 && (bits == 0x00 || bits == 0xFF)) {
                // A solid row (erasing, painting black or white): one colour throughout.
                PutRow(px, rc.width(), bits ? fore : back);
                continue;
            }
            for (int x = rc.left(); x <= rc.right(); ++x, px += 4) {
                // The highest bit is the leftmost pixel. With the row 0xAA, column 0 takes bit 7,
                // which is set, and column 1 takes bit 6, which is clear.
                const bool set = (bits >> (7 - ((x - port.pixMap.bounds.left) & 7))) & 1;
                // Copy paints both colours; or paints the foreground under set bits; xor inverts
                // there and ignores the port's colours; bic puts the background there.
                switch (op) {
                case 0: Put(px, set ? fore : back); break;
                case 1: if (set) Put(px, fore); break;
                case 2: if (set) Invert(px); break;
                default: if (set) Put(px, back); break;
                }
            }
        }
    }
}

// Neither pattern, mode nor colours matter here. The rectangles of a QRegion do not overlap, so
// each pixel is inverted once and a second call restores it.
void qd::InvertArea(Port& port, const QRegion& area)
{
    const QRegion r = area & Drawable(port);
    port.MarkChanged(r.boundingRect());
    for (const QRect& rc : r)
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            UInt8* px = port.PixelAt(rc.left(), y);
            for (int x = rc.left(); x <= rc.right(); ++x, px += 4)
                Invert(px);
        }
}

// ---- Lines ----------------------------------------------------------------------

void MoveTo(short h, short v)
{
    qd::Port* p = qd::Current();
    // Point holds v before h, the reverse of the argument order. Nothing is recorded for an open
    // polygon or region here; the next line notices that it starts somewhere else.
    p->pnLoc = Point { v, h };
}

void Move(short dh, short dv)
{
    qd::Port* p = qd::Current();
    // The sums are made in int and cut back to 16 bits, the range of a coordinate.
    p->pnLoc = Point { SInt16(p->pnLoc.v + dv), SInt16(p->pnLoc.h + dh) };
}

void LineTo(short h, short v)
{
    DrawLineTo(*qd::Current(), Point { v, h });
}

void Line(short dh, short dv)
{
    qd::Port* p = qd::Current();
    DrawLineTo(*p, Point { SInt16(p->pnLoc.v + dv), SInt16(p->pnLoc.h + dh) });
}

// ---- Shapes ---------------------------------------------------------------------

void FrameRect(const Rect* r) { RectShape(Verb::frame, r); }
// Takes the pen's pattern and mode, and so draws nothing while the pen is hidden or a region is
// open.
void PaintRect(const Rect* r) { RectShape(Verb::paint, r); }
void EraseRect(const Rect* r) { RectShape(Verb::erase, r); }
void InvertRect(const Rect* r) { RectShape(Verb::invert, r); }
// Takes the given pattern in place of the pen's, but still the port's foreground and background
// colours. A null pattern draws nothing.
void FillRect(const Rect* r, const Pattern* pat) { RectShape(Verb::fill, r, pat); }

void FrameOval(const Rect* r) { OvalShape(Verb::frame, r); }
void PaintOval(const Rect* r) { OvalShape(Verb::paint, r); }
void EraseOval(const Rect* r) { OvalShape(Verb::erase, r); }
void InvertOval(const Rect* r) { OvalShape(Verb::invert, r); }
void FillOval(const Rect* r, const Pattern* pat) { OvalShape(Verb::fill, r, pat); }

void FrameRoundRect(const Rect* r, short ow, short oh) { RoundRectShape(Verb::frame, r, ow, oh); }
void PaintRoundRect(const Rect* r, short ow, short oh) { RoundRectShape(Verb::paint, r, ow, oh); }
void EraseRoundRect(const Rect* r, short ow, short oh) { RoundRectShape(Verb::erase, r, ow, oh); }
void InvertRoundRect(const Rect* r, short ow, short oh) { RoundRectShape(Verb::invert, r, ow, oh); }
void FillRoundRect(const Rect* r, short ow, short oh, const Pattern* pat) { RoundRectShape(Verb::fill, r, ow, oh, pat); }

void FrameRgn(RgnHandle rgn) { RgnShape(Verb::frame, rgn); }
void PaintRgn(RgnHandle rgn) { RgnShape(Verb::paint, rgn); }
void EraseRgn(RgnHandle rgn) { RgnShape(Verb::erase, rgn); }
void InvertRgn(RgnHandle rgn) { RgnShape(Verb::invert, rgn); }
void FillRgn(RgnHandle rgn, const Pattern* pat) { RgnShape(Verb::fill, rgn, pat); }

// ---- Pixels ---------------------------------------------------------------------

void GetCPixel(short h, short v, RGBColor* color)
{
    if (!color)
        return;
    qd::Port* p = qd::Current();
    // A point outside the port's pixels answers black, so PixelAt is only given points it can
    // address. The clip plays no part in reading.
    if (!p->PixelRect().contains(h, v)) {
        *color = RGBColor { 0, 0, 0 };
        return;
    }
    // Multiplying by 257 repeats the byte in both halves, so 0x80 becomes 0x8080 and 0xFF becomes
    // 0xFFFF, full intensity.
    const UInt8* px = p->PixelAt(h, v);
    *color = RGBColor { UInt16(px[1] * 257), UInt16(px[2] * 257), UInt16(px[3] * 257) };
}

void SetCPixel(short h, short v, const RGBColor* color)
{
    if (!color)
        return;
    qd::OnPortAndRecording(qd::Current(), [&](qd::Port& p) {
        // Tested again for each target, since the recording world has a drawable area of its own.
        if (qd::Drawable(p).contains(QPoint(h, v))) {
            Put(p.PixelAt(h, v), HiRgb(*color));
            p.MarkChanged(QRect(h, v, 1, 1));
        }
    });
}

// ---- Scrolling ------------------------------------------------------------------

void ScrollRect(const Rect* r, short dh, short dv, RgnHandle updateRgn)
{
    // Emptied before the early returns, so a caller never finds an old region here when nothing
    // was scrolled.
    if (updateRgn)
        updateRgn->rgn = QRegion();
    if (!r)
        return;
    qd::Port* p = qd::Current();
    const QRegion area = QRegion(qd::ToQRect(*r)) & qd::Drawable(*p);
    if (area.isEmpty())
        return;
    const QRect box = area.boundingRect();
    // The whole box is marked, since both the moved pixels and the uncovered ones lie inside it.
    p->MarkChanged(box);
    // Snapshot of the area's colours before anything moves.
    std::vector<UInt8> saved(std::size_t(box.width()) * std::size_t(box.height()) * 4);
    // Rows are packed without padding, box.width() * 4 bytes each, whatever the port's own row
    // length. Copying first matters because source and destination usually overlap.
    for (int y = box.top(); y <= box.bottom(); ++y)
        std::memcpy(&saved[std::size_t(y - box.top()) * std::size_t(box.width()) * 4], p->PixelAt(box.left(), y),
                    std::size_t(box.width()) * 4);
    // The places whose source pixel also lies in the area. Scrolling a strip 100 wide by dh = 10
    // refills columns 10 to 99 and leaves 0 to 9 uncovered.
    const QRegion moved = area.translated(dh, dv) & area;
    for (const QRect& rc : moved)
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            UInt8* px = p->PixelAt(rc.left(), y);
            for (int x = rc.left(); x <= rc.right(); ++x, px += 4) {
                // The pixel comes from (x - dh, y - dv). That point lies within the box because
                // `moved` is part of the translated area, so the index stays inside `saved`.
                const UInt8* s = &saved[(std::size_t(y - dv - box.top()) * std::size_t(box.width())
                                         + std::size_t(x - dh - box.left())) * 4];
                px[1] = s[1];
                px[2] = s[2];
                px[3] = s[3];
            }
        }
    const QRegion uncovered = area - moved;
    // The background pattern is laid over what no pixel moved into. The same part is handed back
    // in updateRgn for the caller to redraw.
    qd::FillArea(*p, uncovered, p->bkPat, patCopy);
    if (updateRgn)
        updateRgn->rgn = uncovered;
}
