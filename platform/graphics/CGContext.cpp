// Drawing contexts of Core Graphics: creation on pixel maps and bitmaps, the
// graphics state, the current path and the painting calls. The pixels are
// touched only by the renderer (CGRaster.cpp).

#include "graphics/CGInternal.h"
#include "graphics/WorkingSpace.h"
#include "graphics/QDInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace cgi {

namespace {

// Turns Core Graphics calls into work for the renderer. A context ties a target buffer with its
// clip to a base matrix that flips y, a graphics state that can be stacked, and a current path.
// Path points are handed over with the matrix in force when they are added; the painting calls
// then pass surface, path and state to the renderer and report the box it returns through Painted.
// Contexts on a pixel map mark that map as changed, while bitmap contexts can give out their
// pixels or an image copied from them.
constexpr long kMaxSide = 1L << 20;

// Clamps to 0..1: -0.5 gives 0 and 1.7 gives 1. A first test written as value <= 0 would be false
// for NaN, which would then come out as 1.
float Unit(CGFloat value)
{
    if (!(value > 0)) // NaN too
        return 0;
    return value < 1 ? float(value) : 1.0f;
}

} // namespace

// Points a context at a pixel map: the whole buffer is the surface, drawing
// stays inside portRect, and user space starts at portRect's bottom-left
// corner with y up.
bool AttachPixMap(CGContext& context, const PixMap& pixMap, const Rect& portRect)
{
    const long width = long(pixMap.bounds.right) - pixMap.bounds.left;
    const long height = long(pixMap.bounds.bottom) - pixMap.bounds.top;
    // Needs a 32-bit map with a buffer and rows long enough for the width. A refusal comes before
    // the context is touched.
    if (!pixMap.baseAddr || pixMap.pixelSize != 32 || width <= 0 || height <= 0 || pixMap.rowBytes < width * 4)
        return false;
    Surface& s = context.surface;
    s.base = reinterpret_cast<unsigned char*>(pixMap.baseAddr);
    s.width = int(width);
    s.height = int(height);
    s.rowBytes = pixMap.rowBytes;
    s.offA = 0, s.offR = 1, s.offG = 2, s.offB = 3;
    s.mode = AlphaMode::Opaque;
    // The port rectangle is moved into buffer coordinates and cut to the buffer, so a port that
    // hangs over the map gives a smaller or empty clip, not one beyond the pixels. With
    // bounds.left 100 and portRect.left 90, clipLeft is -10 clamped to 0.
    s.clipLeft = std::clamp(long(portRect.left) - pixMap.bounds.left, 0L, width);
    s.clipRight = std::clamp(long(portRect.right) - pixMap.bounds.left, 0L, width);
    s.clipTop = std::clamp(long(portRect.top) - pixMap.bounds.top, 0L, height);
    s.clipBottom = std::clamp(long(portRect.bottom) - pixMap.bounds.top, 0L, height);
    // Sends user (x, y) to buffer (x + left, bottom - y). For a port from row 10 to row 110 of the
    // buffer, user y 0 lands on 110 and y 100 on 10. The corner is not clamped, so the origin
    // keeps its place when the port hangs over the map.
    context.base = { 1, 0, 0, -1, double(long(portRect.left) - pixMap.bounds.left),
        double(long(portRect.bottom) - pixMap.bounds.top) };
    // The address is kept, not a copy, so the pixel map has to outlive the context.
    context.portPixMap = &pixMap;
    return true;
}

} // namespace cgi

namespace {

// Adds what a painting call wrote to the port's changed area.
void Painted(const CGContext& context, const cgi::Box& box)
{
    // Contexts without a pixel map have nobody to tell, and an empty box means that no pixel was
    // written. Right and bottom are exclusive, so the differences are the width and height.
    if (context.portPixMap && box.right > box.left && box.bottom > box.top)
        qd::MarkPixMapChanged(context.portPixMap, QRect(box.left, box.top, box.right - box.left, box.bottom - box.top));
}

} // namespace

using cgi::Affine;

CGContextRef CGContextCreateForPixMap(const PixMap& pixMap, const Rect& portRect)
{
    auto* context = new CGContext;
    if (!cgi::AttachPixMap(*context, pixMap, portRect)) {
        delete context;
        return nullptr;
    }
    return context;
}

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
    size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo)
{
    // The limit on the sides keeps both within the surface's int fields and width * 4 from
    // overflowing.
    if (bitsPerComponent != 8 || width == 0 || height == 0 || width > size_t(cgi::kMaxSide)
        || height > size_t(cgi::kMaxSide))
        return nullptr;
    if (space && space->model != kCGColorSpaceModelRGB)
        return nullptr;
    int offR, offG, offB, offA;
    if (!cgi::OffsetsFor32Bit(bitmapInfo, offR, offG, offB, offA))
        return nullptr;
    // Zero asks for tightly packed rows. Any other value has to hold a full row and, multiplied by
    // the height, still fit a long.
    if (bytesPerRow == 0)
        bytesPerRow = width * 4;
    if (bytesPerRow < width * 4 || bytesPerRow > size_t(std::numeric_limits<long>::max()) / height)
        return nullptr;

    auto* context = new CGContext;
    // Without memory from the caller the context owns a zeroed buffer that goes away with it.
    // Otherwise it draws straight into data, which the caller keeps alive and frees.
    if (!data) {
        context->ownedPixels.assign(bytesPerRow * height, 0);
        data = context->ownedPixels.data();
    }
    cgi::Surface& s = context->surface;
    s.base = static_cast<unsigned char*>(data);
    s.width = int(width);
    s.height = int(height);
    s.rowBytes = long(bytesPerRow);
    s.offR = offR, s.offG = offG, s.offB = offB, s.offA = offA;
    switch (bitmapInfo & kCGBitmapAlphaInfoMask) {
    case kCGImageAlphaPremultipliedLast:
    case kCGImageAlphaPremultipliedFirst:
        s.mode = cgi::AlphaMode::Premultiplied;
        break;
    case kCGImageAlphaLast:
    case kCGImageAlphaFirst:
        s.mode = cgi::AlphaMode::Straight;
        break;
    // OffsetsFor32Bit has already refused other alpha settings, so what arrives here is one of the
    // two layouts that skip the fourth byte.
    default:
        s.mode = cgi::AlphaMode::Opaque;
        break;
    }
    s.clipLeft = 0, s.clipTop = 0, s.clipRight = int(width), s.clipBottom = int(height);
    // Puts the user origin at the bottom-left corner: with height 100, y 0 maps to 100 and y 100
    // to 0.
    context->base = { 1, 0, 0, -1, 0, double(height) };
    context->isBitmap = true;
    context->bitmapInfo = bitmapInfo;
    // Retained or newly made, the context holds one reference of its own, which CGContextRelease
    // drops.
    context->space = space ? CGColorSpaceRetain(space) : CGColorSpaceCreateDeviceRGB();
    return context;
}

void* CGBitmapContextGetData(CGContextRef context)
{
    return context && context->isBitmap ? context->surface.base : nullptr;
}

size_t CGBitmapContextGetWidth(CGContextRef context)
{
    return context && context->isBitmap ? size_t(context->surface.width) : 0;
}

size_t CGBitmapContextGetHeight(CGContextRef context)
{
    return context && context->isBitmap ? size_t(context->surface.height) : 0;
}

size_t CGBitmapContextGetBytesPerRow(CGContextRef context)
{
    return context && context->isBitmap ? size_t(context->surface.rowBytes) : 0;
}

CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context)
{
    return context && context->isBitmap ? context->bitmapInfo : 0;
}

// Takes a snapshot: rowBytes * height bytes, row padding included, are copied, so later drawing
// into the context does not reach the image. The caller releases the result.
CGImageRef CGBitmapContextCreateImage(CGContextRef context)
{
    if (!context || !context->isBitmap)
        return nullptr;
    const cgi::Surface& s = context->surface;
    const size_t size = size_t(s.rowBytes) * size_t(s.height);
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, nullptr, 0, nullptr);
    provider->owned.assign(s.base, s.base + size);
    // The pointer can be taken only after assign, which allocates the vector's memory.
    provider->data = provider->owned.data();
    provider->size = size;
    CGImageRef image = CGImageCreate(size_t(s.width), size_t(s.height), 8, 32, size_t(s.rowBytes), context->space,
        context->bitmapInfo, provider, nullptr, true, kCGRenderingIntentDefault);
    // The image has retained the provider, so this drops the creator's reference; if the image was
    // refused, it frees the copied pixels instead.
    CGDataProviderRelease(provider);
    return image;
}

CGContextRef CGContextRetain(CGContextRef context)
{
    if (context)
        context->refCount.fetch_add(1);
    return context;
}

void CGContextRelease(CGContextRef context)
{
    // fetch_sub returns the count before the decrement, so 1 marks the last owner. Being one
    // atomic step, it lets exactly one of several releasing threads go on to delete.
    if (!context || context->refCount.fetch_sub(1) != 1)
        return;
    CGColorSpaceRelease(context->space);
    delete context;
}

void CGContextFlush(CGContextRef)
{
}

// --- Graphics state -------------------------------------------------------------------

void CGContextSaveGState(CGContextRef context)
{
    // Copies the graphics state alone. The current path lives outside it and passes through a save
    // and restore unchanged.
    if (context)
        context->saved.push_back(context->state);
}

void CGContextRestoreGState(CGContextRef context)
{
    // A restore without a matching save is ignored and leaves the current state in force.
    if (!context || context->saved.empty())
        return;
    context->state = std::move(context->saved.back());
    context->saved.pop_back();
}

namespace {

// The new step goes on the left, so it acts on user points first and the existing CTM after it.
// Once the CTM scales by 2, translating by 10 moves the origin by 20 in the space below the CTM.
void PreConcat(CGContextRef context, const Affine& step)
{
    if (context)
        context->state.ctm = cgi::Concat(step, context->state.ctm);
}

} // namespace

void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty)
{
    PreConcat(context, { 1, 0, 0, 1, tx, ty });
}

void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy)
{
    PreConcat(context, { sx, 0, 0, sy, 0, 0 });
}

void CGContextRotateCTM(CGContextRef context, CGFloat angle)
{
    const double c = std::cos(double(angle));
    const double s = std::sin(double(angle));
    PreConcat(context, { c, s, -s, c, 0, 0 });
}

void CGContextConcatCTM(CGContextRef context, CGAffineTransform transform)
{
    PreConcat(context, Affine::From(transform));
}

CGAffineTransform CGContextGetCTM(CGContextRef context)
{
    return context ? context->state.ctm.ToCG() : CGAffineTransformIdentity;
}

void CGContextSetAlpha(CGContextRef context, CGFloat alpha)
{
    if (context)
        context->state.alpha = cgi::Unit(alpha);
}

namespace {

void SetColour(float (&target)[4], CGFloat r, CGFloat g, CGFloat b, CGFloat a)
{
    target[0] = cgi::Unit(r);
    target[1] = cgi::Unit(g);
    target[2] = cgi::Unit(b);
    target[3] = cgi::Unit(a);
}

} // namespace

void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    if (context)
        SetColour(context->state.fill, red, green, blue, alpha);
}

void CGContextSetRGBStrokeColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    if (context)
        SetColour(context->state.stroke, red, green, blue, alpha);
}

void CGContextSetFillColorWithColor(CGContextRef context, CGColorRef color)
{
    // A null colour keeps the current one in place; it does not switch painting off.
    if (context && color)
        SetColour(context->state.fill, color->components[0], color->components[1], color->components[2],
            color->components[3]);
}

void CGContextSetStrokeColorWithColor(CGContextRef context, CGColorRef color)
{
    if (context && color)
        SetColour(context->state.stroke, color->components[0], color->components[1], color->components[2],
            color->components[3]);
}

void CGContextSetLineWidth(CGContextRef context, CGFloat width)
{
    // Negative, infinite and NaN widths leave the previous width in force, while 0 is accepted.
    if (context && width >= 0 && std::isfinite(width))
        context->state.lineWidth = width;
}

void CGContextSetLineCap(CGContextRef context, CGLineCap cap)
{
    if (context && cap >= kCGLineCapButt && cap <= kCGLineCapSquare)
        context->state.lineCap = cap;
}

void CGContextSetLineJoin(CGContextRef context, CGLineJoin join)
{
    if (context && join >= kCGLineJoinMiter && join <= kCGLineJoinBevel)
        context->state.lineJoin = join;
}

void CGContextSetMiterLimit(CGContextRef context, CGFloat limit)
{
    if (context && limit >= 0 && std::isfinite(limit))
        context->state.miterLimit = limit;
}

void CGContextSetLineDash(CGContextRef context, CGFloat phase, const CGFloat* lengths, size_t count)
{
    if (!context)
        return;
    cgi::GState& st = context->state;
    // The old pattern goes first, so each early return below leaves a solid line: no list, a
    // negative or non-finite length, or lengths that add up to zero, for which fmod would have no
    // valid divisor.
    st.dashes.clear();
    st.dashPhase = 0;
    if (!lengths || count == 0)
        return;
    double total = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!(lengths[i] >= 0) || !std::isfinite(lengths[i]))
            return;
        total += lengths[i];
    }
    if (total <= 0)
        return;
    st.dashes.assign(lengths, lengths + count);
    if (count % 2) { // an odd list runs twice, so on and off swap on the second run
        st.dashes.insert(st.dashes.end(), lengths, lengths + count);
        total *= 2;
    }
    // Folds the phase into one period, because fmod keeps the sign of its first argument. For
    // lengths { 3 } and phase -1 the list has become { 3, 3 } with total 6; fmod gives -1, and
    // adding the total makes it 5.
    double p = std::isfinite(phase) ? std::fmod(double(phase), total) : 0;
    if (p < 0)
        p += total;
    st.dashPhase = p;
}

void CGContextSetInterpolationQuality(CGContextRef context, CGInterpolationQuality quality)
{
    // Core Graphics numbers Medium after High, so this range takes in High as well.
    if (context && quality >= kCGInterpolationDefault && quality <= kCGInterpolationMedium)
        context->state.interpolation = quality;
}

// --- The current path ----------------------------------------------------------------------

void CGContextBeginPath(CGContextRef context)
{
    if (context)
        context->path.Clear();
}

void CGContextMoveToPoint(CGContextRef context, CGFloat x, CGFloat y)
{
    // The matrix is read now, not when the path is painted, so a later change of the CTM does not
    // move this point. The other path calls work the same way.
    if (context)
        context->path.MoveTo(context->ToDevice(), x, y);
}

void CGContextAddLineToPoint(CGContextRef context, CGFloat x, CGFloat y)
{
    if (context)
        context->path.LineTo(context->ToDevice(), x, y);
}

void CGContextAddCurveToPoint(CGContextRef context, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y,
    CGFloat x, CGFloat y)
{
    if (context)
        context->path.CurveTo(context->ToDevice(), cp1x, cp1y, cp2x, cp2y, x, y);
}

void CGContextAddQuadCurveToPoint(CGContextRef context, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y)
{
    if (context)
        context->path.QuadTo(context->ToDevice(), cpx, cpy, x, y);
}

void CGContextClosePath(CGContextRef context)
{
    if (context)
        context->path.Close();
}

void CGContextAddRect(CGContextRef context, CGRect rect)
{
    if (context)
        context->path.AddRect(context->ToDevice(), rect);
}

void CGContextAddEllipseInRect(CGContextRef context, CGRect rect)
{
    if (context)
        context->path.AddEllipse(context->ToDevice(), rect);
}

void CGContextAddArc(CGContextRef context, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
    CGFloat endAngle, int clockwise)
{
    if (context)
        context->path.AddArc(context->ToDevice(), x, y, radius, startAngle, endAngle, clockwise != 0);
}

void CGContextAddPath(CGContextRef context, CGPathRef path)
{
    // The elements of the added path are in its own coordinates and pass through the current
    // matrix as they are appended.
    if (context && path)
        context->path.Append(context->ToDevice(), path->data);
}

// --- Painting ----------------------------------------------------------------------------------

void CGContextFillPath(CGContextRef context)
{
    if (!context)
        return;
    // No matrix is passed, since the one that places the path was applied when its points were
    // added.
    Painted(*context, cgi::RasterFill(context->surface, context->path, context->state.fill, context->state.alpha));
    context->path.Clear();
}

void CGContextStrokePath(CGContextRef context)
{
    if (!context)
        return;
    // Stroking also needs the matrix of this moment, because line width and dashes are measured in
    // user units.
    Painted(*context, cgi::RasterStroke(context->surface, context->path, context->state, context->ToDevice()));
    context->path.Clear();
}

void CGContextFillRect(CGContextRef context, CGRect rect)
{
    if (!context)
        return;
    cgi::PathData box;
    // The rectangle gets a path of its own, so a rotating CTM turns it like any other shape. The
    // context's current path is not painted here but is still emptied afterwards, as Core Graphics
    // does.
    box.AddRect(context->ToDevice(), rect);
    Painted(*context, cgi::RasterFill(context->surface, box, context->state.fill, context->state.alpha));
    context->path.Clear();
}

namespace {

// Image pixel (u, v), v counted down from the top row, to user space.
Affine ImageToUser(CGRect rect, const CGImage& image)
{
    const double sx = double(rect.size.width) / double(image.width);
    const double sy = double(rect.size.height) / double(image.height);
    // An image of 100 x 50 drawn into the rectangle (10, 20, 200, 100) has sx = sy = 2: pixel (0,
    // 0) goes to (10, 120), the top-left corner, and (100, 50) to (210, 20).
    return Affine { sx, 0, 0, -sy, rect.origin.x, double(rect.origin.y) + rect.size.height };
}

} // namespace

// Offers the image to the renderer's covering route and returns false when that is not taken, so
// the caller has to draw in another way. Images that need a colour conversion are turned down,
// since the pixels are passed on as they are.
bool cgi::DrawImageCoveringSurface(CGContext& context, CGRect rect, const CGImage& image, unsigned char alphaByte)
{
    if (!(rect.size.width != 0) || !(rect.size.height != 0) || image.width == 0 || image.height == 0
        || CGColorSpaceGetModel(image.space) != kCGColorSpaceModelRGB || cgi::NeedsMatchForDrawing(image, context.space))
        return false;
    if (!cgi::CoverSurfaceWithImage(context.surface, image, cgi::Concat(ImageToUser(rect, image), context.ToDevice()),
            context.state, alphaByte))
        return false;
    Painted(context, cgi::Box { 0, 0, context.surface.width, context.surface.height });
    return true;
}

void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image)
{
    // Refuses sizes of zero only; a negative width or height goes on and gives a negative scale.
    if (!context || !image || !(rect.size.width != 0) || !(rect.size.height != 0))
        return;
    const Affine imageToUser = ImageToUser(rect, *image);
    // CMYK has to be caught first: NeedsMatchForDrawing answers false for whatever is not RGB and
    // would send it on to the direct drawing below.
    if (CGColorSpaceGetModel(image->space) == kCGColorSpaceModelCMYK) {
        CGImageRef rgb = cgi::CopyCMYKAsRGB(*image);
        if (rgb)
            Painted(*context, cgi::RasterImage(context->surface, *rgb, cgi::Concat(imageToUser, context->ToDevice()), context->state));
        CGImageRelease(rgb);
        return;
    }
    if (cgi::NeedsMatchForDrawing(*image, context->space)) {
        // This is either a converted copy or the same image with one more reference, so the
        // release below is right in both cases.
        CGImageRef matched = CGImageCreateCopyMatchedToWorkingSpace(image);
        Painted(*context, cgi::RasterImage(context->surface, *matched, cgi::Concat(imageToUser, context->ToDevice()), context->state));
        CGImageRelease(matched);
        return;
    }
    Painted(*context, cgi::RasterImage(context->surface, *image, cgi::Concat(imageToUser, context->ToDevice()), context->state));
}
