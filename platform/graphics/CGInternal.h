#pragma once
// The insides of the Core Graphics objects, shared by the files of the
// graphics layer that implement them. Not for use outside platform/graphics.

#include "graphics/CoreGraphics.h"

#include <atomic>
#include <vector>

namespace cgi {

// An affine transform in doubles: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
    double a { 1 };
    double b { 0 };
    double c { 0 };
    double d { 1 };
    double tx { 0 };
    double ty { 0 };

    static Affine From(const CGAffineTransform& t) { return { t.a, t.b, t.c, t.d, t.tx, t.ty }; }
    CGAffineTransform ToCG() const
    {
        return { CGFloat(a), CGFloat(b), CGFloat(c), CGFloat(d), CGFloat(tx), CGFloat(ty) };
    }
    void Apply(double& x, double& y) const
    {
        const double nx = a * x + c * y + tx;
        y = b * x + d * y + ty;
        x = nx;
    }
};

// first, then second.
Affine Concat(const Affine& first, const Affine& second);

struct DPoint {
    double x { 0 };
    double y { 0 };
};

enum class PathOp : unsigned char { Move, Line, Quad, Cubic, Close };

struct PathElement {
    PathOp op { PathOp::Move };
    DPoint p[3]; // Move/Line: p[0]; Quad: control p[0], end p[1]; Cubic: p[0], p[1], end p[2]
};

// A path as a list of elements; the building calls transform the points they
// are given by m. Calls that need a current point do nothing without one.
struct PathData {
    std::vector<PathElement> elements;
    DPoint start;   // first point of the current subpath
    DPoint current;
    bool hasCurrent { false };

    void Clear() { *this = PathData {}; }
    bool Empty() const { return elements.empty(); }
    void MoveTo(const Affine& m, double x, double y);
    void LineTo(const Affine& m, double x, double y);
    void QuadTo(const Affine& m, double cx, double cy, double x, double y);
    void CurveTo(const Affine& m, double c1x, double c1y, double c2x, double c2y, double x, double y);
    void Close();
    void AddRect(const Affine& m, const CGRect& r);
    void AddEllipse(const Affine& m, const CGRect& r);
    void AddArc(const Affine& m, double cx, double cy, double radius, double startAngle, double endAngle,
        bool clockwise);
    // Appends another path with its points transformed by m.
    void Append(const Affine& m, const PathData& other);
};

struct RefCounted {
    std::atomic<int> refCount { 1 };
};

// How a drawing surface keeps alpha.
enum class AlphaMode {
    Opaque,        // the destination counts as opaque; the alpha (or skipped) byte is left alone
    Premultiplied, // colours premultiplied by alpha; source-over composites all four channels
    Straight,      // colours not premultiplied; composited through the premultiplied form
};

// A 32-bit surface: byte offsets of red, green, blue and alpha within a pixel.
struct Surface {
    unsigned char* base { nullptr }; // the top row
    int width { 0 };
    int height { 0 };
    long rowBytes { 0 };
    int offR { 1 };
    int offG { 2 };
    int offB { 3 };
    int offA { 0 };
    AlphaMode mode { AlphaMode::Opaque };
    // Device rectangle drawing is confined to (half-open).
    int clipLeft { 0 };
    int clipTop { 0 };
    int clipRight { 0 };
    int clipBottom { 0 };
};

struct GState {
    Affine ctm;
    float fill[4] { 0, 0, 0, 1 };
    float stroke[4] { 0, 0, 0, 1 };
    float alpha { 1 };
    float lineWidth { 1 };
    CGLineCap lineCap { kCGLineCapButt };
    CGLineJoin lineJoin { kCGLineJoinMiter };
    float miterLimit { 10 };
    std::vector<double> dashes; // even count, empty for solid lines
    double dashPhase { 0 };
    CGInterpolationQuality interpolation { kCGInterpolationDefault };
};

// Byte offsets of a 32-bit layout; false for a layout that is not one.
bool OffsetsFor32Bit(CGBitmapInfo info, int& offR, int& offG, int& offB, int& offA);

// Points a context at a pixel map whose pixels lie as A, R, G, B (a port's).
bool AttachPixMap(CGContext& context, const PixMap& pixMap, const Rect& portRect);

// Device pixels [left, right) x [top, bottom); empty when right <= left or bottom <= top.
struct Box {
    int left { 0 };
    int top { 0 };
    int right { 0 };
    int bottom { 0 };
};

// Renderer entry points (agg): the path is in device coordinates. Each answers
// the box of the pixels it may have written (inside the surface's clip).
Box RasterFill(const Surface& surface, const PathData& devicePath, const float colour[4], float alpha);
Box RasterStroke(const Surface& surface, const PathData& devicePath, const GState& state, const Affine& toDevice);
Box RasterImage(const Surface& surface, const CGImage& image, const Affine& imageToDevice, const GState& state);
// When RasterImage would copy an opaque image pixel for pixel over every
// pixel of the surface, nothing clipped, writes every byte of the surface's
// rows as that copy leaves a surface whose alpha bytes are `alphaByte` and
// whose row padding is zero, without reading the surface; false, nothing
// written, for any other drawing.
bool CoverSurfaceWithImage(const Surface& surface, const CGImage& image, const Affine& imageToDevice,
                           const GState& state, unsigned char alphaByte);
// The same for CGContextDrawImage(context, rect, image): false, nothing
// written, unless the image goes to the surface as it is (an RGB image that
// needs no colour matching) and covers it so.
bool DrawImageCoveringSurface(CGContext& context, CGRect rect, const CGImage& image, unsigned char alphaByte);

// A CMYK image's pixels as a new 32-bit RGB image (x, R, G, B) for drawing.
CGImageRef CopyCMYKAsRGB(const CGImage& image);

// Whether drawing `image` into a context of `destination` matches it: an
// ICC-based RGB image drawn into another space.
bool NeedsMatchForDrawing(const CGImage& image, CGColorSpaceRef destination);

} // namespace cgi

struct CGDataProvider : cgi::RefCounted {
    void* info { nullptr };
    const void* data { nullptr };
    size_t size { 0 };
    CGDataProviderReleaseDataCallback releaseData { nullptr };
    std::vector<unsigned char> owned; // bytes the provider holds itself (copies)
};

struct OpaqueCMProfileRef;

struct CGColorSpace : cgi::RefCounted {
    CGColorSpaceModel model { kCGColorSpaceModelRGB };
    OpaqueCMProfileRef* profile { nullptr }; // an ICC-based space's profile (a reference of its own)
};

struct CGColor : cgi::RefCounted {
    float components[4] { 0, 0, 0, 1 };
    bool constant { false }; // shared constants are never freed
};

struct CGImage : cgi::RefCounted {
    size_t width { 0 };
    size_t height { 0 };
    size_t bitsPerComponent { 8 };
    size_t bitsPerPixel { 32 };
    size_t bytesPerRow { 0 };
    CGColorSpaceRef space { nullptr };
    CGBitmapInfo bitmapInfo { 0 };
    CGDataProviderRef provider { nullptr };
    bool shouldInterpolate { true };
    CGColorRenderingIntent intent { kCGRenderingIntentDefault };

    const unsigned char* Bytes() const { return static_cast<const unsigned char*>(provider->data); }
};

struct CGPath : cgi::RefCounted {
    cgi::PathData data;
};

struct CGContext : cgi::RefCounted {
    cgi::Surface surface;
    cgi::Affine base; // user space of an identity CTM to device pixels (y down)
    cgi::GState state;
    std::vector<cgi::GState> saved;
    cgi::PathData path; // device coordinates
    bool isBitmap { false };
    const PixMap* portPixMap { nullptr }; // the port's pixel map (a context on a port), whose changed area drawing marks
    CGBitmapInfo bitmapInfo { 0 };
    CGColorSpaceRef space { nullptr };
    std::vector<unsigned char> ownedPixels;

    cgi::Affine ToDevice() const { return cgi::Concat(state.ctm, base); }
};
