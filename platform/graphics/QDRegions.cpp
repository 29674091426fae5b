// Regions (over QRegion) and the regions of ovals and rounded rectangles.

#include "graphics/QDInternal.h"

#include <cmath>

namespace {

// The spans of an ellipse inscribed in a width x height box, one per row
// (row centres tested against the ellipse; ends rounded to whole pixels).
std::vector<qd::Span> EllipseRows(int width, int height)
{
    // Negative heights are raised to 0 before the size is made unsigned. Rows the ellipse misses
    // keep the span 0 to 0, which RegionFromRows skips.
    std::vector<qd::Span> rows(std::size_t(std::max(height, 0)), qd::Span { 0, 0 });
    if (width <= 0 || height <= 0)
        return rows;
    const double a = width / 2.0;
    const double b = height / 2.0;
    for (int y = 0; y < height; ++y) {
        // The row's centre, scaled to -1 .. 1 of the half height. In a 4 x 4 box, row 0 gives
        // -0.75 and a half width of about 1.32, so columns 1 and 2; row 1 gives -0.25 and all four
        // columns.
        const double ny = (y + 0.5 - b) / b;
        const double t = 1.0 - ny * ny;
        if (t <= 0)
            continue;
        const double dx = a * std::sqrt(t);
        int x0 = int(std::lround(a - dx));
        int x1 = int(std::lround(a + dx));
        if (x1 <= x0) { // a thin oval keeps one pixel per row
            x0 = int(std::floor(a - 0.5));
            x1 = x0 + 1;
        }
        // The rounding and the one-pixel rule can step past the box, so the ends are cut to it.
        rows[std::size_t(y)] = qd::Span { std::max(x0, 0), std::min(x1, width) };
    }
    return rows;
}

// Erosion (the pixels p whose p .. p + n all lie in the region) or dilation
// (the pixels some p .. p - n of which lie in it) by the segment [0, n] along
// one axis, in O(log n) steps: [0, 2m] = [0, m] + {0, m} and
// [0, m + 1] = [0, m] + {0, 1}, and working by a sum is working by each part.
QRegion BySegment(const QRegion& rgn, int n, bool horizontal, bool erode)
{
    QRegion result = rgn;
    // Joins the result with a copy of itself moved by d. Erosion moves the copy back, so that p
    // survives only if p + d does too; dilation moves it forward.
    auto step = [&](int d) {
        const QPoint shift = horizontal ? QPoint(erode ? -d : d, 0) : QPoint(0, erode ? -d : d);
        if (erode)
            result &= result.translated(shift);
        else
            result |= result.translated(shift);
    };
    // Finds the highest set bit of n. For n = 0 the loop below takes no step and the region comes
    // back unchanged.
    int top = 30;
    while (top > 0 && !(n & (1 << top)))
        --top;
    int m = 0;
    // Reads n from its highest bit down, with m the length covered so far. For n = 6 (binary 110)
    // the steps are 1, 1, 1, 3 and m goes 1, 2, 3, 6.
    for (int bit = top; bit >= 0; --bit) {
        if (m > 0) {
            step(m);
            m *= 2;
        }
        if (n & (1 << bit)) {
            step(1);
            m += 1;
        }
    }
    return result;
}

QRegion Erode(const QRegion& rgn, int k, bool horizontal)
{
    if (k <= 0)
        return rgn;
    // The segment reaches 2k to one side only, so the result is moved by k to centre it. The run 0
    // to 9 with k = 2 erodes to 0 to 5 and, moved, to 2 to 7.
    const QRegion e = BySegment(rgn, 2 * k, horizontal, true);
    return horizontal ? e.translated(k, 0) : e.translated(0, k);
}

QRegion Dilate(const QRegion& rgn, int k, bool horizontal)
{
    if (k <= 0)
        return rgn;
    // The mirror of Erode: the run 0 to 9 with k = 2 grows to 0 to 13 and is moved back to -2 to
    // 11.
    const QRegion d = BySegment(rgn, 2 * k, horizontal, false);
    return horizontal ? d.translated(-k, 0) : d.translated(0, -k);
}

// Closes the current run of lines into a polygon and adds it by exclusive or, so overlapping
// outlines cut holes. Fewer than three points enclose nothing and are dropped.
void FinishChain(QDOpenRegion& open)
{
    if (open.chain.size() >= 3)
        open.chains ^= QRegion(open.chain, Qt::OddEvenFill);
    open.chain.clear();
}

} // namespace

QRegion qd::RegionFromRows(int top, const std::vector<Span>& rows)
{
    std::vector<QRect> rects;
    rects.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Span& s = rows[i];
        if (s.x1 <= s.x0)
            continue;
        const int y = top + int(i);
        // A row with the same span as the one directly above extends that rectangle, which keeps
        // the list short. QRect's right() is the last pixel inside, hence the - 1.
        if (!rects.empty() && rects.back().left() == s.x0 && rects.back().right() == s.x1 - 1
            && rects.back().bottom() == y - 1)
            rects.back().setBottom(y);
        else
            rects.push_back(QRect(s.x0, y, s.x1 - s.x0, 1));
    }
    QRegion rgn;
    // setRects needs rectangles sorted from the top and free of overlap. One span per row, taken
    // in order, ensures both.
    if (!rects.empty())
        rgn.setRects(rects.data(), int(rects.size()));
    return rgn;
}

// The rows come out relative to a box at column 0 and are moved to r.left; RegionFromRows adds the
// top.
QRegion qd::OvalRegion(const Rect& r)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return QRegion();
    std::vector<Span> rows = EllipseRows(w, h);
    for (Span& s : rows) {
        s.x0 += r.left;
        s.x1 += r.left;
    }
    return RegionFromRows(r.top, rows);
}

QRegion qd::RoundRectRegion(const Rect& r, int ovalWidth, int ovalHeight)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return QRegion();
    // Corners are never larger than the rectangle, so a big oval size gives a plain oval. A size
    // of 0 or less gives square corners.
    const int ow = std::min(ovalWidth, w);
    const int oh = std::min(ovalHeight, h);
    if (ow <= 0 || oh <= 0)
        return QRegion(ToQRect(r));
    // The corners are the quarters of one small ellipse: its upper rows shape the top, its lower
    // rows the bottom.
    const std::vector<Span> corner = EllipseRows(ow, oh);
    std::vector<Span> rows(static_cast<std::size_t>(h));
    const int half = oh / 2;
    for (int y = 0; y < h; ++y) {
        int inset = 0;
        int cornerRow = -1;
        // With h = 20 and oh = 8, rows 0 to 3 use ellipse rows 0 to 3 and rows 16 to 19 use 4 to
        // 7. The rows between keep the full width.
        if (y < half)
            cornerRow = y;
        else if (h - 1 - y < half)
            cornerRow = oh - (h - y);
        if (cornerRow >= 0) {
            const Span& s = corner[std::size_t(cornerRow)];
            // The larger of the left and right gaps is used on both sides, so the shape stays
            // symmetrical even where rounding made the ellipse's row uneven.
            inset = (s.x1 > s.x0) ? std::max(s.x0, ow - s.x1) : ow / 2;
        }
        rows[std::size_t(y)] = Span { r.left + inset, r.right - inset };
    }
    return RegionFromRows(r.top, rows);
}

// Positive amounts shrink and negative ones grow, each axis on its own. Doing one axis after the
// other equals working with the whole rectangle of 2dh by 2dv only while both have the same sign.
QRegion qd::InsetRegion(const QRegion& rgn, int dh, int dv)
{
    QRegion result = rgn;
    result = dh >= 0 ? Erode(result, dh, true) : Dilate(result, -dh, true);
    result = dv >= 0 ? Erode(result, dv, false) : Dilate(result, -dv, false);
    return result;
}

// ---- The region calls --------------------------------------------------------

RgnHandle NewRgn()
{
    // The caller owns the new, empty region and gives it back through DisposeRgn.
    return new OpaqueRgnHandle;
}

void DisposeRgn(RgnHandle rgn)
{
    delete rgn;
}

void CopyRgn(RgnHandle src, RgnHandle dst)
{
    if (src && dst)
        dst->rgn = src->rgn;
}

void SetEmptyRgn(RgnHandle rgn)
{
    if (rgn)
        rgn->rgn = QRegion();
}

void RectRgn(RgnHandle rgn, const Rect* r)
{
    if (rgn && r)
        rgn->rgn = QRegion(qd::ToQRect(*r));
}

void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom)
{
    const Rect r { top, left, bottom, right };
    RectRgn(rgn, &r);
}

void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst)
{
    // The result is complete before it is assigned, so dst may be a or b. The three calls after
    // this one work the same way, and a null handle leaves dst as it was.
    if (a && b && dst)
        dst->rgn = a->rgn | b->rgn;
}

void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst)
{
    if (a && b && dst)
        dst->rgn = a->rgn & b->rgn;
}

void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst)
{
    if (a && b && dst)
        dst->rgn = a->rgn - b->rgn;
}

void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst)
{
    if (a && b && dst)
        dst->rgn = a->rgn ^ b->rgn;
}

void OffsetRgn(RgnHandle rgn, short dh, short dv)
{
    if (rgn)
        rgn->rgn.translate(dh, dv);
}

void InsetRgn(RgnHandle rgn, short dh, short dv)
{
    if (rgn)
        rgn->rgn = qd::InsetRegion(rgn->rgn, dh, dv);
}

Boolean PtInRgn(Point pt, RgnHandle rgn)
{
    return rgn && rgn->rgn.contains(QPoint(pt.h, pt.v));
}

Boolean RectInRgn(const Rect* r, RgnHandle rgn)
{
    // True as soon as one pixel is shared; the rectangle need not lie wholly inside.
    return r && rgn && rgn->rgn.intersects(qd::ToQRect(*r));
}

Boolean EmptyRgn(RgnHandle rgn)
{
    return !rgn || rgn->rgn.isEmpty();
}

Boolean EqualRgn(RgnHandle a, RgnHandle b)
{
    // Compares the areas covered. A null handle equals nothing, not even another null, although
    // EmptyRgn counts null as empty.
    return a && b && a->rgn == b->rgn;
}

Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds)
{
    if (bounds)
        *bounds = rgn ? qd::ToRect(rgn->rgn.boundingRect()) : Rect { 0, 0, 0, 0 };
    return bounds;
}

std::vector<Rect> QDGetRegionRects(RgnHandle rgn)
{
    std::vector<Rect> rects;
    if (!rgn)
        return rects;
    // The rectangles do not overlap and together make up the region exactly; an empty or null
    // region gives an empty list.
    for (const QRect& r : rgn->rgn)
        rects.push_back(qd::ToRect(r));
    return rects;
}

// ---- Collecting a region --------------------------------------------------------

void OpenRgn()
{
    qd::Port* p = qd::Current();
    // Opening again without closing throws away what was collected so far.
    delete p->openRegion;
    p->openRegion = new QDOpenRegion;
}

void CloseRgn(RgnHandle dst)
{
    qd::Port* p = qd::Current();
    if (!p->openRegion)
        return;
    // The last run of lines is still pending and has to be turned into an area before the two
    // parts are combined.
    FinishChain(*p->openRegion);
    if (dst)
        dst->rgn = p->openRegion->shapes ^ p->openRegion->chains;
    // Done even when dst is null, so that drawing with the pen works again; PenDraws refuses as
    // long as openRegion is set.
    delete p->openRegion;
    p->openRegion = nullptr;
}

namespace qd {

// Called by the drawing calls while a region is open on the port.
void CollectShape(Port& port, const QRegion& shape)
{
    // A framed shape ends the current run of lines. Exclusive or means a shape framed inside
    // another becomes a hole.
    FinishChain(*port.openRegion);
    port.openRegion->shapes ^= shape;
}

void CollectLine(Port& port, Point from, Point to)
{
    QDOpenRegion& open = *port.openRegion;
    const QPoint a(from.h, from.v);
    // A line that does not start where the last one ended, as after MoveTo, begins a new outline;
    // the old one is closed first.
    if (open.chain.isEmpty() || open.chain.last() != a) {
        FinishChain(open);
        open.chain << a;
    }
    open.chain << QPoint(to.h, to.v);
}

} // namespace qd
