// Paths of Core Graphics: lists of moves, lines, curves and closes, kept in
// the coordinates they were built in (a context's path in device pixels).

#include "graphics/CGInternal.h"

#include <algorithm>
#include <cmath>

namespace cgi {

namespace {

// x and y are copies, so Apply can overwrite them in place without touching the caller's values.
DPoint Map(const Affine& m, double x, double y)
{
    m.Apply(x, y);
    return { x, y };
}

constexpr double kTwoPi = 6.283185307179586476925286766559;

} // namespace

// The point is stored already mapped by m, so one path can be built under several transforms; m
// itself is not kept.
void PathData::MoveTo(const Affine& m, double x, double y)
{
    PathElement e;
    e.op = PathOp::Move;
    e.p[0] = Map(m, x, y);
    // A move straight after a move replaces it: an empty subpath draws nothing.
    if (!elements.empty() && elements.back().op == PathOp::Move)
        elements.back() = e;
    else
        elements.push_back(e);
    // start is kept in mapped coordinates, which is why Close can return to it without being given
    // a transform.
    start = current = e.p[0];
    hasCurrent = true;
}

void PathData::LineTo(const Affine& m, double x, double y)
{
    if (!hasCurrent)
        return;
    PathElement e;
    e.op = PathOp::Line;
    e.p[0] = Map(m, x, y);
    elements.push_back(e);
    current = e.p[0];
}

void PathData::QuadTo(const Affine& m, double cx, double cy, double x, double y)
{
    if (!hasCurrent)
        return;
    PathElement e;
    e.op = PathOp::Quad;
    e.p[0] = Map(m, cx, cy);
    e.p[1] = Map(m, x, y);
    elements.push_back(e);
    current = e.p[1];
}

void PathData::CurveTo(const Affine& m, double c1x, double c1y, double c2x, double c2y, double x, double y)
{
    if (!hasCurrent)
        return;
    PathElement e;
    e.op = PathOp::Cubic;
    e.p[0] = Map(m, c1x, c1y);
    e.p[1] = Map(m, c2x, c2y);
    e.p[2] = Map(m, x, y);
    elements.push_back(e);
    current = e.p[2];
}

// Adds nothing right after another Close, so repeated calls leave one element. A Close straight
// after a Move is still recorded.
void PathData::Close()
{
    if (!hasCurrent || elements.empty() || elements.back().op == PathOp::Close)
        return;
    PathElement e;
    e.op = PathOp::Close;
    elements.push_back(e);
    // hasCurrent stays true, so a LineTo after a Close continues from the subpath's first point
    // without a new Move.
    current = start;
}

// Each corner is mapped separately, so a rotating or skewing m gives the right slanted outline
// rather than a bounding box. Origin (10, 20) and size 30 x 40 visit (10, 20), (40, 20), (40, 60),
// (10, 60).
void PathData::AddRect(const Affine& m, const CGRect& r)
{
    const double x0 = r.origin.x;
    const double y0 = r.origin.y;
    const double x1 = x0 + r.size.width;
    const double y1 = y0 + r.size.height;
    MoveTo(m, x0, y0);
    LineTo(m, x1, y0);
    LineTo(m, x1, y1);
    LineTo(m, x0, y1);
    Close();
}

namespace {

// Appends Bezier curves for the elliptic arc about (cx, cy) with radii rx, ry
// from angle a0 over sweep (radians, positive counter-clockwise), in pieces
// of at most a quarter turn; the path must already stand at the arc's start.
void AppendArcCurves(PathData& path, const Affine& m, double cx, double cy, double rx, double ry, double a0,
    double sweep)
{
    // The small subtraction keeps rounding in the division from adding a piece: a full turn gives
    // 4, not 5. Three eighths of a turn gives 1.5, hence 2 pieces. For a tiny sweep the ceiling
    // can be 0, and max keeps the division below valid.
    const int pieces = std::max(1, int(std::ceil(std::fabs(sweep) / (kTwoPi / 4) - 1e-9)));
    const double step = sweep / pieces;
    // Length of the control handles for a unit circle, about 0.5523 for a quarter turn. It takes
    // the sign of step, so the handles of a clockwise arc point the other way.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double t0 = a0 + step * i;
        // The last piece ends at a0 + sweep itself, so rounding in the steps does not move the
        // arc's end.
        const double t1 = (i == pieces - 1) ? a0 + sweep : t0 + step;
        const double c0 = std::cos(t0), s0 = std::sin(t0);
        const double c1 = std::cos(t1), s1 = std::sin(t1);
        // The handles follow the tangents at both ends, scaled by rx and ry. For a unit quarter
        // from angle 0 the controls are (1, 0.5523) and (0.5523, 1), and the end is (0, 1).
        path.CurveTo(m,
            cx + rx * (c0 - k * s0), cy + ry * (s0 + k * c0),
            cx + rx * (c1 + k * s1), cy + ry * (s1 - k * c1),
            cx + rx * c1, cy + ry * s1);
    }
}

} // namespace

// The Move goes to the point at angle 0, where AppendArcCurves expects the path to stand. The
// result is a Move, four cubics and a Close.
void PathData::AddEllipse(const Affine& m, const CGRect& r)
{
    const double rx = r.size.width / 2.0;
    const double ry = r.size.height / 2.0;
    const double cx = r.origin.x + rx;
    const double cy = r.origin.y + ry;
    MoveTo(m, cx + rx, cy);
    AppendArcCurves(*this, m, cx, cy, rx, ry, 0, kTwoPi);
    Close();
}

void PathData::AddArc(const Affine& m, double cx, double cy, double radius, double startAngle, double endAngle,
    bool clockwise)
{
    // A NaN or infinite value leaves the path as it was; the angle reduction and the conversion of
    // the piece count to int need finite numbers.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius) || !std::isfinite(startAngle)
        || !std::isfinite(endAngle))
        return;
    radius = std::fabs(radius);
    double sweep = endAngle - startAngle;
    // Brings the sweep into 0 to one full turn. From 3π/2 to 0 the difference is -3π/2, which
    // becomes π/2; a difference of exactly -2π becomes 0, not a full turn.
    if (!clockwise) {
        if (sweep >= kTwoPi)
            sweep = kTwoPi;
        else if (sweep < 0) {
            sweep = std::fmod(sweep, kTwoPi);
            if (sweep < 0)
                sweep += kTwoPi;
        }
    } else {
        // The mirror case, with the sweep between minus one turn and 0: from 0 to π/2 clockwise
        // becomes -3π/2, the long way round.
        if (sweep <= -kTwoPi)
            sweep = -kTwoPi;
        else if (sweep > 0) {
            sweep = std::fmod(sweep, kTwoPi);
            if (sweep > 0)
                sweep -= kTwoPi;
        }
    }
    const double sx = cx + radius * std::cos(startAngle);
    const double sy = cy + radius * std::sin(startAngle);
    // An open subpath is joined to the arc by a straight line; an empty path starts at the arc.
    if (hasCurrent)
        LineTo(m, sx, sy);
    else
        MoveTo(m, sx, sy);
    // With no sweep only the line or move to the start point remains.
    if (sweep != 0)
        AppendArcCurves(*this, m, cx, cy, radius, radius, startAngle, sweep);
}

// Replays the elements through the building calls, so start and current stay right and a leading
// Move replaces a trailing one here.
void PathData::Append(const Affine& m, const PathData& other)
{
    for (const PathElement& e : other.elements) {
        switch (e.op) {
        case PathOp::Move:
            MoveTo(m, e.p[0].x, e.p[0].y);
            break;
        case PathOp::Line:
            LineTo(m, e.p[0].x, e.p[0].y);
            break;
        case PathOp::Quad:
            QuadTo(m, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y);
            break;
        case PathOp::Cubic:
            CurveTo(m, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case PathOp::Close:
            Close();
            break;
        }
    }
}

} // namespace cgi

namespace {

// A null matrix means identity.
cgi::Affine Transform(const CGAffineTransform* m)
{
    return m ? cgi::Affine::From(*m) : cgi::Affine {};
}

} // namespace

// The new path starts with a count of 1, which the caller gives up through CGPathRelease.
CGMutablePathRef CGPathCreateMutable()
{
    return new CGPath;
}

CGPathRef CGPathRetain(CGPathRef path)
{
    if (path)
        const_cast<CGPath*>(path)->refCount.fetch_add(1);
    return path;
}

void CGPathRelease(CGPathRef path)
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (path && const_cast<CGPath*>(path)->refCount.fetch_sub(1) == 1)
        delete path;
}

void CGPathMoveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    if (path)
        path->data.MoveTo(Transform(m), x, y);
}

void CGPathAddLineToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y)
{
    if (path)
        path->data.LineTo(Transform(m), x, y);
}

void CGPathAddCurveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y,
    CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y)
{
    if (path)
        path->data.CurveTo(Transform(m), cp1x, cp1y, cp2x, cp2y, x, y);
}

void CGPathAddQuadCurveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy,
    CGFloat x, CGFloat y)
{
    if (path)
        path->data.QuadTo(Transform(m), cpx, cpy, x, y);
}

void CGPathCloseSubpath(CGMutablePathRef path)
{
    if (path)
        path->data.Close();
}

void CGPathAddRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect)
{
    if (path)
        path->data.AddRect(Transform(m), rect);
}

void CGPathAddEllipseInRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect)
{
    if (path)
        path->data.AddEllipse(Transform(m), rect);
}

void CGPathAddArc(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
    CGFloat startAngle, CGFloat endAngle, bool clockwise)
{
    if (path)
        path->data.AddArc(Transform(m), x, y, radius, startAngle, endAngle, clockwise);
}

// A null path counts as empty, but one holding just a Move does not.
bool CGPathIsEmpty(CGPathRef path)
{
    return !path || path->data.Empty();
}
