// The renderer behind the Core Graphics contexts: agg's scan-line rasterizer
// with a pixel format of our own over the context's 32-bit surface, so that
// one code path serves ports (red, green and blue composited, alpha left as
// it was) and bitmaps (premultiplied or straight alpha) in any byte order.

#include "graphics/CGInternal.h"

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_image_filters.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace cgi {

namespace {

using agg::int8u;
using Colour = agg::rgba8;

int8u ToByte(float unit)
{
    return int8u(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}

int8u Mul(unsigned a, unsigned b)
{
    return Colour::multiply(int8u(a), int8u(b));
}

// p + q - p x a, kept in range for sources whose colour exceeds their alpha.
int8u PreLerp(unsigned p, unsigned q, unsigned a)
{
    return int8u(std::min(255u, p + q - Mul(p, a)));
}

// A pixel format (in agg's sense) over a Surface. Colours handed to it are
// premultiplied, except that solid colours may come straight (not
// premultiplied); every coverage is scaled by the context's global alpha.
class SurfacePixfmt {
public:
    typedef Colour color_type;
    typedef int8u value_type;
    typedef agg::row_info<int8u> row_data;

    SurfacePixfmt(const Surface& surface, int8u opacity, bool straightColours)
        : fS(surface)
        , fOpacity(opacity)
        , fStraight(straightColours)
    {
    }

    unsigned width() const { return unsigned(fS.width); }
    unsigned height() const { return unsigned(fS.height); }

    void blend_pixel(int x, int y, const color_type& c, int8u cover) { Blend(Pixel(x, y), c, cover); }

    void blend_hline(int x, int y, unsigned len, const color_type& c, int8u cover)
    {
        for (int8u* p = Pixel(x, y); len; --len, p += 4)
            Blend(p, c, cover);
    }

    void blend_solid_hspan(int x, int y, unsigned len, const color_type& c, const int8u* covers)
    {
        for (int8u* p = Pixel(x, y); len; --len, p += 4)
            Blend(p, c, *covers++);
    }

    void blend_color_hspan(int x, int y, unsigned len, const color_type* colours, const int8u* covers, int8u cover)
    {
        for (int8u* p = Pixel(x, y); len; --len, p += 4)
            Blend(p, *colours++, covers ? *covers++ : cover);
    }

private:
    int8u* Pixel(int x, int y) const { return fS.base + long(y) * fS.rowBytes + long(x) * 4; }

    void Blend(int8u* p, const color_type& c, int8u cover) const
    {
        const unsigned k = fOpacity == 255 ? cover : Mul(cover, fOpacity);
        if (k == 0)
            return;
        if (fStraight && fS.mode == AlphaMode::Opaque) {
            // agg's default blender: colour = source x a + destination x (1 - a).
            const int8u a = Mul(c.a, k);
            if (a == 0)
                return;
            p[fS.offR] = Colour::lerp(p[fS.offR], c.r, a);
            p[fS.offG] = Colour::lerp(p[fS.offG], c.g, a);
            p[fS.offB] = Colour::lerp(p[fS.offB], c.b, a);
            return;
        }
        unsigned sr, sg, sb, sa;
        if (fStraight) {
            sa = Mul(c.a, k);
            sr = Mul(c.r, sa), sg = Mul(c.g, sa), sb = Mul(c.b, sa);
        } else {
            sa = Mul(c.a, k);
            sr = Mul(c.r, k), sg = Mul(c.g, k), sb = Mul(c.b, k);
        }
        if ((sa | sr | sg | sb) == 0)
            return;
        switch (fS.mode) {
        case AlphaMode::Opaque:
            p[fS.offR] = PreLerp(p[fS.offR], sr, sa);
            p[fS.offG] = PreLerp(p[fS.offG], sg, sa);
            p[fS.offB] = PreLerp(p[fS.offB], sb, sa);
            break;
        case AlphaMode::Premultiplied:
            p[fS.offR] = PreLerp(p[fS.offR], sr, sa);
            p[fS.offG] = PreLerp(p[fS.offG], sg, sa);
            p[fS.offB] = PreLerp(p[fS.offB], sb, sa);
            p[fS.offA] = PreLerp(p[fS.offA], sa, sa);
            break;
        case AlphaMode::Straight: {
            const unsigned da = p[fS.offA];
            const unsigned a = PreLerp(da, sa, sa);
            if (a == 0) {
                p[fS.offR] = p[fS.offG] = p[fS.offB] = p[fS.offA] = 0;
                break;
            }
            const unsigned r = PreLerp(Mul(p[fS.offR], da), sr, sa);
            const unsigned g = PreLerp(Mul(p[fS.offG], da), sg, sa);
            const unsigned b = PreLerp(Mul(p[fS.offB], da), sb, sa);
            p[fS.offR] = int8u(std::min(255u, (r * 255 + a / 2) / a));
            p[fS.offG] = int8u(std::min(255u, (g * 255 + a / 2) / a));
            p[fS.offB] = int8u(std::min(255u, (b * 255 + a / 2) / a));
            p[fS.offA] = int8u(a);
            break;
        }
        }
    }

    const Surface& fS;
    int8u fOpacity;
    bool fStraight;
};

// An image accessor (in agg's sense) that reads any of the images' layouts
// and hands out one pixel at a time as premultiplied R, G, B, A, clamping
// coordinates to the image's edge.
class ImageSource {
public:
    typedef Colour color_type;
    typedef agg::order_rgba order_type;
    typedef int8u value_type;

    explicit ImageSource(const CGImage& image)
        : fBytes(image.Bytes())
        , fWidth(int(image.width))
        , fHeight(int(image.height))
        , fRowBytes(long(image.bytesPerRow))
    {
        if (image.bitsPerPixel == 8) {
            fKind = Kind::Gray8;
        } else if (image.bitsPerPixel == 24) {
            fKind = Kind::RGB24;
        } else {
            fKind = Kind::RGBA32;
            OffsetsFor32Bit(image.bitmapInfo, fOffR, fOffG, fOffB, fOffA);
            switch (image.bitmapInfo & kCGBitmapAlphaInfoMask) {
            case kCGImageAlphaPremultipliedLast:
            case kCGImageAlphaPremultipliedFirst:
                fAlpha = AlphaKind::Premultiplied;
                break;
            case kCGImageAlphaLast:
            case kCGImageAlphaFirst:
                fAlpha = AlphaKind::Straight;
                break;
            default:
                fAlpha = AlphaKind::Ignored;
                break;
            }
        }
    }

    const int8u* span(int x, int y, unsigned)
    {
        fX = fX0 = x;
        fY = y;
        return Fetch();
    }
    const int8u* next_x()
    {
        ++fX;
        return Fetch();
    }
    const int8u* next_y()
    {
        ++fY;
        fX = fX0;
        return Fetch();
    }

private:
    enum class Kind { RGBA32, RGB24, Gray8 };
    enum class AlphaKind { Premultiplied, Straight, Ignored };

    const int8u* Fetch()
    {
        const int x = std::clamp(fX, 0, fWidth - 1);
        const int y = std::clamp(fY, 0, fHeight - 1);
        const int8u* row = fBytes + long(y) * fRowBytes;
        switch (fKind) {
        case Kind::Gray8:
            fPixel[0] = fPixel[1] = fPixel[2] = row[x];
            fPixel[3] = 255;
            break;
        case Kind::RGB24: {
            const int8u* p = row + long(x) * 3;
            fPixel[0] = p[0], fPixel[1] = p[1], fPixel[2] = p[2], fPixel[3] = 255;
            break;
        }
        case Kind::RGBA32: {
            const int8u* p = row + long(x) * 4;
            const int8u r = p[fOffR], g = p[fOffG], b = p[fOffB];
            switch (fAlpha) {
            case AlphaKind::Ignored:
                fPixel[0] = r, fPixel[1] = g, fPixel[2] = b, fPixel[3] = 255;
                break;
            case AlphaKind::Straight: {
                const int8u a = p[fOffA];
                fPixel[0] = Mul(r, a), fPixel[1] = Mul(g, a), fPixel[2] = Mul(b, a), fPixel[3] = a;
                break;
            }
            case AlphaKind::Premultiplied: {
                const int8u a = p[fOffA];
                fPixel[0] = std::min(r, a), fPixel[1] = std::min(g, a), fPixel[2] = std::min(b, a), fPixel[3] = a;
                break;
            }
            }
            break;
        }
        }
        return fPixel;
    }

    const int8u* fBytes;
    int fWidth;
    int fHeight;
    long fRowBytes;
    Kind fKind { Kind::RGBA32 };
    AlphaKind fAlpha { AlphaKind::Ignored };
    int fOffR { 0 }, fOffG { 1 }, fOffB { 2 }, fOffA { 3 };
    int fX { 0 }, fX0 { 0 }, fY { 0 };
    int8u fPixel[4] { 0, 0, 0, 0 };
};

// Clipping in doubles before the conversion to agg's fixed-point cells, so
// that far-away coordinates cannot overflow them.
typedef agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> Rasterizer;

// Curves are flattened to within 1/8 pixel (agg's default is 1/2), so
// anti-aliased edges of circles and arcs keep their area.
constexpr double kCurveFineness = 4;

agg::trans_affine ToAgg(const Affine& m)
{
    return agg::trans_affine(m.a, m.b, m.c, m.d, m.tx, m.ty);
}

bool Finite(const DPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// False (and nothing to draw) when a point is not a finite number.
bool ToAgg(const PathData& path, agg::path_storage& out)
{
    DPoint start;
    bool needMove = false; // a segment after a close starts again at the closed subpath's start
    for (const PathElement& e : path.elements) {
        const int points = e.op == PathOp::Close ? 0 : e.op == PathOp::Quad ? 2 : e.op == PathOp::Cubic ? 3 : 1;
        for (int i = 0; i < points; ++i)
            if (!Finite(e.p[i]))
                return false;
        if (e.op != PathOp::Move && e.op != PathOp::Close && needMove) {
            out.move_to(start.x, start.y);
            needMove = false;
        }
        switch (e.op) {
        case PathOp::Move:
            out.move_to(e.p[0].x, e.p[0].y);
            start = e.p[0];
            needMove = false;
            break;
        case PathOp::Line:
            out.line_to(e.p[0].x, e.p[0].y);
            break;
        case PathOp::Quad:
            out.curve3(e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y);
            break;
        case PathOp::Cubic:
            out.curve4(e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case PathOp::Close:
            out.close_polygon();
            needMove = true;
            break;
        }
    }
    return true;
}

bool ClipEmpty(const Surface& s)
{
    return !s.base || s.clipLeft >= s.clipRight || s.clipTop >= s.clipBottom;
}

void PrepareRasterizer(Rasterizer& ras, const Surface& s)
{
    ras.clip_box(s.clipLeft, s.clipTop, s.clipRight, s.clipBottom);
    ras.filling_rule(agg::fill_non_zero);
}

void ClipRenderer(agg::renderer_base<SurfacePixfmt>& ren, const Surface& s)
{
    ren.clip_box(s.clipLeft, s.clipTop, s.clipRight - 1, s.clipBottom - 1);
}

// The pixels the rasterizer's cells cover, within the surface's clip.
Box CoveredBox(Rasterizer& ras, const Surface& s)
{
    ras.sort();
    if (ras.min_x() > ras.max_x() || ras.min_y() > ras.max_y())
        return Box {};
    return Box { std::max(ras.min_x(), s.clipLeft), std::max(ras.min_y(), s.clipTop),
        std::min(ras.max_x() + 1, s.clipRight), std::min(ras.max_y() + 1, s.clipBottom) };
}

template<class VertexSource>
Box RenderSolid(const Surface& s, VertexSource& vertices, const float colour[4], float alpha)
{
    Rasterizer ras;
    PrepareRasterizer(ras, s);
    ras.add_path(vertices);
    const Box covered = CoveredBox(ras, s);
    SurfacePixfmt pixels(s, ToByte(alpha), true);
    agg::renderer_base<SurfacePixfmt> ren(pixels);
    ClipRenderer(ren, s);
    agg::scanline_u8 sl;
    agg::render_scanlines_aa_solid(ras, sl, ren,
        Colour(ToByte(colour[0]), ToByte(colour[1]), ToByte(colour[2]), ToByte(colour[3])));
    return covered;
}

template<class Stroke>
void SetUpStroke(Stroke& stroke, const GState& st, double scale)
{
    stroke.width(st.lineWidth);
    stroke.line_cap(st.lineCap == kCGLineCapRound ? agg::round_cap
            : st.lineCap == kCGLineCapSquare     ? agg::square_cap
                                                 : agg::butt_cap);
    // Past the miter limit a corner is bevelled, as in PostScript.
    stroke.line_join(st.lineJoin == kCGLineJoinRound ? agg::round_join
            : st.lineJoin == kCGLineJoinBevel       ? agg::bevel_join
                                                    : agg::miter_join_revert);
    stroke.miter_limit(st.miterLimit);
    stroke.approximation_scale(scale);
}

} // namespace

Box RasterFill(const Surface& s, const PathData& devicePath, const float colour[4], float alpha)
{
    if (devicePath.Empty() || ClipEmpty(s))
        return Box {};
    agg::path_storage storage;
    if (!ToAgg(devicePath, storage))
        return Box {};
    agg::conv_curve<agg::path_storage> curves(storage);
    curves.approximation_scale(kCurveFineness);
    return RenderSolid(s, curves, colour, alpha);
}

Box RasterStroke(const Surface& s, const PathData& devicePath, const GState& st, const Affine& toDevice)
{
    if (devicePath.Empty() || ClipEmpty(s) || !(st.lineWidth > 0))
        return Box {};
    agg::trans_affine device = ToAgg(toDevice);
    if (!(std::fabs(device.determinant()) > 1e-12))
        return Box {};
    agg::trans_affine inverse = device;
    inverse.invert();
    const double scale = std::max(device.scale(), 1e-3);

    // Dashes and the pen's width are measured in user space, so the path goes
    // back there, is stroked, and comes out through the CTM again.
    agg::path_storage storage;
    if (!ToAgg(devicePath, storage))
        return Box {};
    agg::conv_transform<agg::path_storage> user(storage, inverse);
    agg::conv_curve<agg::conv_transform<agg::path_storage>> curves(user);
    curves.approximation_scale(scale * kCurveFineness);
    using Curves = decltype(curves);
    if (st.dashes.empty()) {
        agg::conv_stroke<Curves> stroke(curves);
        SetUpStroke(stroke, st, scale * kCurveFineness);
        agg::conv_transform<agg::conv_stroke<Curves>> out(stroke, device);
        return RenderSolid(s, out, st.stroke, st.alpha);
    } else {
        agg::conv_dash<Curves> dash(curves);
        for (size_t i = 0; i + 1 < st.dashes.size(); i += 2)
            dash.add_dash(st.dashes[i], st.dashes[i + 1]);
        dash.dash_start(st.dashPhase);
        agg::conv_stroke<agg::conv_dash<Curves>> stroke(dash);
        SetUpStroke(stroke, st, scale * kCurveFineness);
        agg::conv_transform<agg::conv_stroke<agg::conv_dash<Curves>>> out(stroke, device);
        return RenderSolid(s, out, st.stroke, st.alpha);
    }
}

namespace {

// Where a row copy puts the colour bytes of a pixel (shifts of the bytes
// in little-endian words), which bits of the destination it keeps and which
// it sets.
struct RowPlacement {
    unsigned fromR, fromG, fromB;
    unsigned toR, toG, toB;
    std::uint32_t keep;
    std::uint32_t set;
};

// One row of `count` pixels, a word at a time (the compiler vectorises the
// loops); the destination is read only where it keeps bits.
__attribute__((noinline)) void PlaceRow(const RowPlacement p, const unsigned char* __restrict src,
                                        unsigned char* __restrict dst, long count)
{
    auto load = [](const unsigned char* q) {
        std::uint32_t w;
        std::memcpy(&w, q, 4);
        return w;
    };
    const std::uint32_t keep = p.keep, set = p.set;
    if (p.fromR == p.toR && p.fromG == p.toG && p.fromB == p.toB) {
        const std::uint32_t colour = (0xFFu << p.toR) | (0xFFu << p.toG) | (0xFFu << p.toB);
        if (keep == 0) {
            for (long x = 0; x < count; ++x) {
                const std::uint32_t out = (load(src + 4 * x) & colour) | set;
                std::memcpy(dst + 4 * x, &out, 4);
            }
        } else {
            for (long x = 0; x < count; ++x) {
                const std::uint32_t out = (load(src + 4 * x) & colour) | (load(dst + 4 * x) & keep) | set;
                std::memcpy(dst + 4 * x, &out, 4);
            }
        }
        return;
    }
    const unsigned fromR = p.fromR, fromG = p.fromG, fromB = p.fromB, toR = p.toR, toG = p.toG, toB = p.toB;
    auto moved = [&](std::uint32_t in) {
        return ((in >> fromR) & 0xFF) << toR | ((in >> fromG) & 0xFF) << toG | ((in >> fromB) & 0xFF) << toB | set;
    };
    if (keep == 0) {
        for (long x = 0; x < count; ++x) {
            const std::uint32_t out = moved(load(src + 4 * x));
            std::memcpy(dst + 4 * x, &out, 4);
        }
        return;
    }
    for (long x = 0; x < count; ++x) {
        const std::uint32_t out = moved(load(src + 4 * x)) | (load(dst + 4 * x) & keep);
        std::memcpy(dst + 4 * x, &out, 4);
    }
}

// Whether `image` drawn by `m` at the state's alpha is an opaque 32-bit
// image placed pixel for pixel (unscaled, unturned, on whole device pixels)
// at full alpha, and where its colour bytes lie.
bool PlacedPixelForPixel(const CGImage& image, const Affine& m, const GState& st, int& offR, int& offG, int& offB)
{
    if (image.bitsPerPixel != 32 || st.alpha < 1)
        return false;
    const CGImageAlphaInfo alpha = CGImageAlphaInfo(image.bitmapInfo & kCGBitmapAlphaInfoMask);
    if (alpha != kCGImageAlphaNoneSkipFirst && alpha != kCGImageAlphaNoneSkipLast)
        return false;
    if (m.a != 1 || m.b != 0 || m.c != 0 || m.d != 1 || m.tx != std::floor(m.tx) || m.ty != std::floor(m.ty)
        || std::fabs(m.tx) > 1e9 || std::fabs(m.ty) > 1e9)
        return false;
    int offA;
    return OffsetsFor32Bit(image.bitmapInfo, offR, offG, offB, offA);
}

// An opaque 32-bit image placed pixel for pixel (unscaled, unturned, on
// whole device pixels) at full alpha: every pixel it covers takes its colour,
// exactly what the sampling path gives there, without sampling. False when
// the drawing is not of that kind.
bool CopyAlignedOpaqueImage(const Surface& s, const CGImage& image, const Affine& m, const GState& st, Box& covered)
{
    int offR, offG, offB;
    if (!PlacedPixelForPixel(image, m, st, offR, offG, offB))
        return false;
    const long left = std::max<long>(long(m.tx), s.clipLeft);
    const long top = std::max<long>(long(m.ty), s.clipTop);
    const long right = std::min<long>(long(m.tx) + long(image.width), s.clipRight);
    const long bottom = std::min<long>(long(m.ty) + long(image.height), s.clipBottom);
    covered = Box {};
    if (left >= right || top >= bottom)
        return true;
    // Whole pixels as little-endian words (byte k in bits 8k ... 8k + 7):
    // the colour bytes move to the surface's places; its alpha byte is kept
    // (an opaque surface) or set to full.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    const bool opaqueSurface = s.mode == AlphaMode::Opaque;
    const std::uint32_t alphaByte = 0xFFu << (8 * s.offA);
    const RowPlacement placement { unsigned(8 * offR), unsigned(8 * offG), unsigned(8 * offB), unsigned(8 * s.offR),
        unsigned(8 * s.offG), unsigned(8 * s.offB), opaqueSurface ? alphaByte : 0u, opaqueSurface ? 0u : alphaByte };
    for (long y = top; y < bottom; ++y) {
        const unsigned char* src = image.Bytes() + std::size_t(y - long(m.ty)) * image.bytesPerRow
            + std::size_t(left - long(m.tx)) * 4;
        unsigned char* dst = s.base + y * s.rowBytes + left * 4;
        PlaceRow(placement, src, dst, right - left);
    }
    covered = Box { int(left), int(top), int(right), int(bottom) };
    return true;
}

} // namespace

bool CoverSurfaceWithImage(const Surface& s, const CGImage& image, const Affine& imageToDevice, const GState& st,
                           unsigned char alphaByte)
{
    int offR, offG, offB;
    if (s.mode != AlphaMode::Opaque || !PlacedPixelForPixel(image, imageToDevice, st, offR, offG, offB))
        return false;
    // The image must lie exactly on the whole surface, with nothing clipped.
    if (imageToDevice.tx != 0 || imageToDevice.ty != 0 || image.width != std::size_t(s.width)
        || image.height != std::size_t(s.height) || s.clipLeft != 0 || s.clipTop != 0 || s.clipRight != s.width
        || s.clipBottom != s.height || s.width <= 0 || s.height <= 0)
        return false;
    // What the copy leaves over a surface whose alpha bytes are `alphaByte`
    // (kept there by an opaque surface), written without reading it.
    const RowPlacement placement { unsigned(8 * offR), unsigned(8 * offG), unsigned(8 * offB), unsigned(8 * s.offR),
        unsigned(8 * s.offG), unsigned(8 * s.offB), 0u, std::uint32_t(alphaByte) << (8 * s.offA) };
    const std::size_t pixelBytes = std::size_t(s.width) * 4;
    for (long y = 0; y < s.height; ++y) {
        unsigned char* dst = s.base + y * s.rowBytes;
        PlaceRow(placement, image.Bytes() + std::size_t(y) * image.bytesPerRow, dst, s.width);
        std::memset(dst + pixelBytes, 0, std::size_t(s.rowBytes) - pixelBytes);
    }
    return true;
}

Box RasterImage(const Surface& s, const CGImage& image, const Affine& imageToDevice, const GState& st)
{
    if (ClipEmpty(s) || image.width == 0 || image.height == 0 || st.alpha <= 0)
        return Box {};
    Box copied;
    if (CopyAlignedOpaqueImage(s, image, imageToDevice, st, copied))
        return copied;
    const agg::trans_affine toDevice = ToAgg(imageToDevice);
    if (!(std::fabs(toDevice.determinant()) > 1e-12))
        return Box {};
    agg::trans_affine toImage = toDevice;
    toImage.invert();

    // The image's rectangle in device space; its edges are anti-aliased by
    // coverage, its inside sampled through the inverse transform.
    Rasterizer ras;
    PrepareRasterizer(ras, s);
    const double w = double(image.width);
    const double h = double(image.height);
    const double corners[4][2] = { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
    for (int i = 0; i < 4; ++i) {
        double x = corners[i][0];
        double y = corners[i][1];
        toDevice.transform(&x, &y);
        if (!std::isfinite(x) || !std::isfinite(y))
            return Box {};
        if (i == 0)
            ras.move_to_d(x, y);
        else
            ras.line_to_d(x, y);
    }
    ras.close_polygon();
    const Box covered = CoveredBox(ras, s);

    SurfacePixfmt pixels(s, ToByte(st.alpha), false);
    agg::renderer_base<SurfacePixfmt> ren(pixels);
    ClipRenderer(ren, s);
    agg::scanline_u8 sl;
    agg::span_allocator<Colour> spans;
    ImageSource source(image);
    typedef agg::span_interpolator_linear<> Interpolator;
    Interpolator interpolator(toImage);

    double scaleX = 1, scaleY = 1;
    toDevice.scaling_abs(&scaleX, &scaleY);
    if (!image.shouldInterpolate || st.interpolation == kCGInterpolationNone) {
        agg::span_image_filter_rgba_nn<ImageSource, Interpolator> generator(source, interpolator);
        agg::render_scanlines_aa(ras, sl, ren, spans, generator);
    } else if (std::min(scaleX, scaleY) < 0.5 && st.interpolation != kCGInterpolationLow) {
        // Strong reductions average every source pixel instead of sampling four.
        agg::image_filter_bilinear kernel;
        agg::image_filter_lut filter(kernel, true);
        agg::span_image_resample_rgba_affine<ImageSource> generator(source, interpolator, filter);
        agg::render_scanlines_aa(ras, sl, ren, spans, generator);
    } else {
        agg::span_image_filter_rgba_bilinear<ImageSource, Interpolator> generator(source, interpolator);
        agg::render_scanlines_aa(ras, sl, ren, spans, generator);
    }
    return covered;
}

} // namespace cgi
