// Polygons and arcs: collecting a polygon from the line calls, the regions
// of polygons, polylines and oval wedges, and the drawing calls.

#include "graphics/QDInternal.h"

#include "base/MacMemory.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

using qd::ShapeVerb;

// Keeps a polygon as one resizable handle, a header with its points straight after it, and turns
// polygons, polylines and arcs into pixel regions. OpenPoly hangs a point collector on the current
// port, and ClosePoly writes the collected points into the handle, so both calls need the same
// current port. The drawing calls go through PolyShape or ArcShape, which build a QRegion and pass
// it to qd::DrawShape. The number of points comes from the size of the handle, not from a field in
// the header.
constexpr std::size_t kPointsOffset = offsetof(Polygon, polyPoints);

// The box runs through the extreme points themselves: points at h 10, v 5 and h 30, v 20 give top
// 5, left 10, bottom 20, right 30. No points give an all-zero box.
Rect BoxOf(const std::vector<Point>& points)
{
    if (points.empty())
        return Rect { 0, 0, 0, 0 };
    // Starting from the first point, not from zero, keeps the origin out of the box of a polygon
    // that lies away from it.
    Rect box { points[0].v, points[0].h, points[0].v, points[0].h };
    for (const Point& p : points) {
        box.top = std::min(box.top, p.v);
        box.left = std::min(box.left, p.h);
        box.bottom = std::max(box.bottom, p.v);
        box.right = std::max(box.right, p.h);
    }
    return box;
}

// Stores the points in the handle (resized to hold them).
void StorePolygon(PolyHandle poly, const std::vector<Point>& points)
{
    const std::size_t bytes = kPointsOffset + points.size() * sizeof(Point);
    SetHandleSize(reinterpret_cast<Handle>(poly), Size(bytes));
    // When the handle cannot be resized, the header is left alone, so it still matches the points
    // stored before.
    if (MemError() != noErr)
        return;
    // The handle is dereferenced only after the resize, because resizing may move the block.
    Polygon& header = **poly;
    // The field holds 16 bits, so a longer polygon is recorded as 32767 bytes. QDGetPolygonPoints
    // measures the handle instead and still finds the points beyond that.
    header.polySize = SInt16(std::min<std::size_t>(bytes, 0x7FFF));
    header.polyBBox = BoxOf(points);
    if (!points.empty())
        std::memcpy(reinterpret_cast<char*>(*poly) + kPointsOffset, points.data(), points.size() * sizeof(Point));
}

// Common body of the polygon drawing calls. A fill needs a pattern; without one nothing is drawn.
void PolyShape(ShapeVerb verb, PolyHandle poly, const Pattern* pat = nullptr)
{
    if (!poly || !*poly || (verb == ShapeVerb::fill && !pat))
        return;
    const std::vector<Point> points = QDGetPolygonPoints(poly);
    if (points.empty())
        return;
    qd::Port* port = qd::Current();
    if (verb != ShapeVerb::frame) {
        // Verbs other than frame work on the enclosed area, so a polygon of fewer than three
        // points gives them an empty region.
        qd::DrawShape(verb, qd::PolygonRegion(points), QRegion(), pat);
        return;
    }
    // While a region is being collected, framing adds the edges to it and draws nothing. Only
    // neighbouring points are joined, so the outline closes only if the last point repeats the
    // first.
    if (port->openRegion) {
        for (std::size_t i = 1; i < points.size(); ++i)
            qd::CollectLine(*port, points[i - 1], points[i]);
        return;
    }
    // The outline drawn as the line calls would draw it.
    qd::DrawShape(ShapeVerb::paint, qd::PolylineRegion(points, port->pnSize.h, port->pnSize.v), QRegion(), nullptr);
}

// Common body of the arc calls: take the whole oval, hollow it out for a frame, limit it to
// reachable pixels, then cut the wedge from what remains.
void ArcShape(ShapeVerb verb, const Rect* r, short startAngle, short arcAngle, const Pattern* pat = nullptr)
{
    if (!r || (verb == ShapeVerb::fill && !pat))
        return;
    qd::Port* port = qd::Current();
    QRegion shape = qd::OvalRegion(*r);
    if (verb == ShapeVerb::frame) {
        // Unlike a framed polygon, a framed arc adds nothing to an open region and is not drawn
        // either.
        if (port->openRegion)
            return;
        // The inner oval is inset by the pen on each side. A 20 by 20 rectangle at the origin with
        // a 2 by 2 pen gives an inner oval from 2 to 18, and the subtraction leaves a ring 2
        // pixels thick.
        Rect inner { SInt16(r->top + port->pnSize.v), SInt16(r->left + port->pnSize.h), SInt16(r->bottom - port->pnSize.v),
            SInt16(r->right - port->pnSize.h) };
        shape -= qd::OvalRegion(inner);
        // The ring is already the outline, so it is painted as a solid shape.
        verb = ShapeVerb::paint;
    }
    // The wedge is found pixel by pixel: only where drawing can land.
    QRegion reach(port->PixelRect());
    // The recording port may cover pixels this port does not have, so its area counts as reachable
    // too.
    if (qd::Port* rec = qd::RecordingTarget(port))
        reach |= QRegion(rec->PixelRect());
    shape &= reach;
    // The angles are measured in the full rectangle, so limiting the shape above does not shift
    // the centre of the wedge.
    qd::DrawShape(verb, qd::WedgeOf(shape, *r, startAngle, arcAngle), QRegion(), pat);
}

} // namespace

// ---- Shape regions ------------------------------------------------------------

QRegion qd::PolygonRegion(const std::vector<Point>& points)
{
    // Fewer than three points enclose no area.
    if (points.size() < 3)
        return QRegion();
    QPolygon outline;
    outline.reserve(int(points.size()));
    for (const Point& p : points)
        outline << QPoint(p.h, p.v);
    // With the odd-even rule, an area the outline goes round twice is a hole, as in the middle of
    // a five-pointed star drawn in one stroke.
    return QRegion(outline, Qt::OddEvenFill);
}

// The union of the pen's track along each segment. Being a union, a pixel crossed by two segments
// counts once, which matters for pen modes that invert.
QRegion qd::PolylineRegion(const std::vector<Point>& points, int w, int h)
{
    QRegion lines;
    if (w <= 0 || h <= 0)
        return lines;
    // A single point has no segment, so it is drawn as a line from the point to itself.
    if (points.size() == 1)
        return LineRegion(points[0], points[0], w, h);
    for (std::size_t i = 1; i < points.size(); ++i)
        lines |= LineRegion(points[i - 1], points[i], w, h);
    return lines;
}

// Angles are in degrees, clockwise from the top of the rectangle. An arc of a full turn or more
// returns the shape whole, and a zero arc returns nothing.
QRegion qd::WedgeOf(const QRegion& shape, const Rect& r, int startAngle, int arcAngle)
{
    if (arcAngle >= 360 || arcAngle <= -360)
        return shape;
    if (arcAngle == 0 || shape.isEmpty())
        return QRegion();
    // A negative arc is turned into the same wedge swept forwards: start 90, arc -30 becomes start
    // 60, arc 30.
    if (arcAngle < 0) {
        startAngle += arcAngle;
        arcAngle = -arcAngle;
    }
    // The remainder keeps its sign in C++, so -30 stays -30 and needs the added turn to become
    // 330.
    startAngle %= 360;
    if (startAngle < 0)
        startAngle += 360;
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    // Radii of at least 1 keep the divisions below defined for an empty or very thin rectangle.
    const double rx = std::max(1.0, (r.right - r.left) / 2.0);
    const double ry = std::max(1.0, (r.bottom - r.top) / 2.0);
    // A pixel is in the wedge when the angle of its centre, measured in the
    // rectangle's proportions, is.
    auto inside = [&](int x, int y) {
        const double nx = (x + 0.5 - cx) / rx;
        const double ny = (y + 0.5 - cy) / ry;
        // Passing x first and -y second puts zero at the top and runs clockwise: a pixel straight
        // to the right has nx 1, ny 0 and gets 90.
        double angle = std::atan2(nx, -ny) * 180.0 / M_PI;
        if (angle < 0)
            angle += 360.0;
        // Measuring from the start angle handles wedges that cross the top: with start 350 and arc
        // 20, a pixel at 5 gives -345, then 15, which is inside.
        double from = angle - startAngle;
        if (from < 0)
            from += 360.0;
        // The far edge is excluded, so adjoining arcs such as 0 to 90 and 90 to 180 do not both
        // claim a pixel at exactly 90.
        return from < arcAngle;
    };
    std::vector<QRect> rects;
    for (const QRect& rc : shape) {
        for (int y = rc.top(); y <= rc.bottom(); ++y) {
            int runStart = -1;
            for (int x = rc.left(); x <= rc.right() + 1; ++x) {
                const bool in = x <= rc.right() && inside(x, y);
                if (in && runStart < 0)
                    runStart = x;
                else if (!in && runStart >= 0) {
                    rects.push_back(QRect(runStart, y, x - runStart, 1));
                    runStart = -1;
                }
            }
        }
    }
    // setRects needs its rectangles ordered by top, then left. Two rectangles side by side in the
    // shape are scanned one after the other, so their rows arrive as 0, 1, 0, 1 and have to be
    // interleaved.
    std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    QRegion wedge;
    if (!rects.empty())
        wedge.setRects(rects.data(), int(rects.size()));
    return wedge;
}

// ---- Polygons -------------------------------------------------------------------

PolyHandle OpenPoly()
{
    qd::Port* port = qd::Current();
    // Only the header is allocated, cleared, so the polygon has an empty box and no points until
    // it is closed.
    Handle h = NewHandleClear(Size(kPointsOffset));
    if (!h)
        return nullptr;
    PolyHandle poly = reinterpret_cast<PolyHandle>(h);
    (*poly)->polySize = SInt16(kPointsOffset);
    // A polygon still open is finished before the new one starts. This comes after the allocation,
    // so running out of memory leaves the earlier polygon open.
    if (port->openPoly)
        ClosePoly();
    // The port owns the collector; the handle goes to the caller, who releases it with KillPoly.
    port->openPoly = new QDOpenPolygon { poly, {} };
    // Matched by the ShowPen in ClosePoly, so the pen stays hidden on this port while the polygon
    // is open.
    HidePen();
    return poly;
}

void ClosePoly()
{
    qd::Port* port = qd::Current();
    if (!port->openPoly)
        return;
    StorePolygon(port->openPoly->poly, port->openPoly->points);
    // Only the collector is freed here; the handle lives on with the caller.
    delete port->openPoly;
    port->openPoly = nullptr;
    ShowPen();
}

void KillPoly(PolyHandle poly)
{
    DisposeHandle(reinterpret_cast<Handle>(poly));
}

// Reads the points, shifts them and stores them again, which also recomputes the box. Sums are cut
// to 16 bits.
void OffsetPoly(PolyHandle poly, short dh, short dv)
{
    std::vector<Point> points = QDGetPolygonPoints(poly);
    if (points.empty())
        return;
    for (Point& p : points) {
        p.h = SInt16(p.h + dh);
        p.v = SInt16(p.v + dv);
    }
    StorePolygon(poly, points);
}

std::vector<Point> QDGetPolygonPoints(PolyHandle poly)
{
    std::vector<Point> points;
    if (!poly || !*poly)
        return points;
    // The handle's size is the measure here because polySize is capped at 32767.
    const Size size = GetHandleSize(reinterpret_cast<Handle>(poly));
    if (size <= Size(kPointsOffset))
        return points;
    // The division drops any bytes at the end that do not make up a whole point.
    points.resize((std::size_t(size) - kPointsOffset) / sizeof(Point));
    std::memcpy(points.data(), reinterpret_cast<const char*>(*poly) + kPointsOffset, points.size() * sizeof(Point));
    return points;
}

void FramePoly(PolyHandle poly) { PolyShape(ShapeVerb::frame, poly); }
void PaintPoly(PolyHandle poly) { PolyShape(ShapeVerb::paint, poly); }
void ErasePoly(PolyHandle poly) { PolyShape(ShapeVerb::erase, poly); }
void InvertPoly(PolyHandle poly) { PolyShape(ShapeVerb::invert, poly); }
void FillPoly(PolyHandle poly, const Pattern* pat) { PolyShape(ShapeVerb::fill, poly, pat); }

// ---- Arcs -----------------------------------------------------------------------

void FrameArc(const Rect* r, short startAngle, short arcAngle) { ArcShape(ShapeVerb::frame, r, startAngle, arcAngle); }
void PaintArc(const Rect* r, short startAngle, short arcAngle) { ArcShape(ShapeVerb::paint, r, startAngle, arcAngle); }
void EraseArc(const Rect* r, short startAngle, short arcAngle) { ArcShape(ShapeVerb::erase, r, startAngle, arcAngle); }
void InvertArc(const Rect* r, short startAngle, short arcAngle) { ArcShape(ShapeVerb::invert, r, startAngle, arcAngle); }
void FillArc(const Rect* r, short startAngle, short arcAngle, const Pattern* pat)
{
    ArcShape(ShapeVerb::fill, r, startAngle, arcAngle, pat);
}
