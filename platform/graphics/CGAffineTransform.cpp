// Affine transforms of Core Graphics.

#include "graphics/CGInternal.h"

#include <cmath>

namespace cgi {

// Builds, combines and inverts 2D affine transforms in the convention x' = a*x + c*y + tx, y' =
// b*x + d*y + ty. Products go through Concat, which applies t1 to a point before t2; the public
// calls convert to cgi::Affine and back around it. Translate, Scale and Rotate therefore put their
// new step on the left, so that it acts before t does.
Affine Concat(const Affine& t1, const Affine& t2)
{
    return {
        t1.a * t2.a + t1.b * t2.c,
        t1.a * t2.b + t1.b * t2.d,
        t1.c * t2.a + t1.d * t2.c,
        t1.c * t2.b + t1.d * t2.d,
        t1.tx * t2.a + t1.ty * t2.c + t2.tx,
        t1.tx * t2.b + t1.ty * t2.d + t2.ty,
    };
}

} // namespace cgi

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty)
{
    return { a, b, c, d, tx, ty };
}

CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty)
{
    return { 1, 0, 0, 1, tx, ty };
}

CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy)
{
    return { sx, 0, 0, sy, 0, 0 };
}

CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle)
{
    const double c = std::cos(double(angle));
    const double s = std::sin(double(angle));
    return { CGFloat(c), CGFloat(s), CGFloat(-s), CGFloat(c), 0, 0 };
}

CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2)
{
    return cgi::Concat(cgi::Affine::From(t1), cgi::Affine::From(t2)).ToCG();
}

CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty)
{
    // With t a scale by 2, translating by (5, 0) gives tx = 5 * 2 = 10: the offset counts in t's
    // own units.
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}

CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy)
{
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}

CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle)
{
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t)
{
    const double det = double(t.a) * t.d - double(t.b) * t.c;
    // A transform with no inverse, or whose determinant is infinite or NaN, comes back unchanged.
    if (det == 0 || !std::isfinite(det))
        return t;
    const double a = t.d / det;
    const double b = -t.b / det;
    const double c = -t.c / det;
    const double d = t.a / det;
    // The old offset goes through the inverted matrix and is negated: scale 2 with tx 10 gives a =
    // 0.5 and tx = -5.
    const double tx = -(t.tx * a + t.ty * c);
    const double ty = -(t.tx * b + t.ty * d);
    return cgi::Affine { a, b, c, d, tx, ty }.ToCG();
}

CGPoint CGPointApplyAffineTransform(CGPoint point, CGAffineTransform t)
{
    double x = point.x;
    double y = point.y;
    cgi::Affine::From(t).Apply(x, y);
    return { CGFloat(x), CGFloat(y) };
}
