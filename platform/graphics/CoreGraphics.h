#pragma once
// Core Graphics (Quartz 2D) over our own renderer: drawing contexts on
// QuickDraw ports and on bitmaps, paths, the transformation matrix, colours,
// dashed strokes and images under any affine transform.
//
// User space has its origin at the bottom-left corner of the port (or bitmap)
// with y growing upwards. Contexts on ports treat the port's pixels as
// opaque: a colour of alpha a paints source x a + destination x (1 - a) into
// red, green and blue and leaves each pixel's alpha byte as it was. Bitmap
// contexts keep real alpha in the layout their bitmap info names.
//
// References follow the platform's rule: what a Create or Copy call returns,
// the caller owns and releases; Get calls hand out borrowed references.
// Images are immutable once made; an image over caller memory (a data
// provider without a copy) sees that memory as it is when drawn.

#include "base/CGGeometry.h"
#include "base/MacTypes.h"
#include "graphics/QDTypes.h"

#include <cstddef>
#include <cstdint>

class QByteArray;

using CGFloat = float;

// --- Affine transforms ------------------------------------------------------
// A point (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct CGAffineTransform {
    CGFloat a { 1 };
    CGFloat b { 0 };
    CGFloat c { 0 };
    CGFloat d { 1 };
    CGFloat tx { 0 };
    CGFloat ty { 0 };
};

inline constexpr CGAffineTransform CGAffineTransformIdentity {};

CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d, CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy);
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle); // radians, counter-clockwise with y up
// t1 then t2: a point goes through t1 first.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2);
// The new step is applied before t (in t's user space), as the context calls do.
CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformScale(CGAffineTransform t, CGFloat sx, CGFloat sy);
CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle);
// A transform that cannot be inverted comes back unchanged.
CGAffineTransform CGAffineTransformInvert(CGAffineTransform t);
CGPoint CGPointApplyAffineTransform(CGPoint point, CGAffineTransform t);

// --- Enumerations -------------------------------------------------------------
enum CGLineCap : std::int32_t { kCGLineCapButt = 0, kCGLineCapRound = 1, kCGLineCapSquare = 2 };
enum CGLineJoin : std::int32_t { kCGLineJoinMiter = 0, kCGLineJoinRound = 1, kCGLineJoinBevel = 2 };

enum CGInterpolationQuality : std::int32_t {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationHigh = 3,
    kCGInterpolationMedium = 4,
};

enum CGColorRenderingIntent : std::int32_t {
    kCGRenderingIntentDefault = 0,
    kCGRenderingIntentAbsoluteColorimetric = 1,
    kCGRenderingIntentRelativeColorimetric = 2,
    kCGRenderingIntentPerceptual = 3,
    kCGRenderingIntentSaturation = 4,
};

enum CGColorSpaceModel : std::int32_t {
    kCGColorSpaceModelUnknown = -1,
    kCGColorSpaceModelMonochrome = 0,
    kCGColorSpaceModelRGB = 1,
    kCGColorSpaceModelCMYK = 2,
};

// Where alpha lies in a pixel and whether colours are premultiplied by it.
enum CGImageAlphaInfo : std::uint32_t {
    kCGImageAlphaNone = 0,               // no alpha byte (24-bit RGB, 8-bit grey)
    kCGImageAlphaPremultipliedLast = 1,  // R, G, B, A; colours premultiplied
    kCGImageAlphaPremultipliedFirst = 2, // A, R, G, B; colours premultiplied
    kCGImageAlphaLast = 3,               // R, G, B, A
    kCGImageAlphaFirst = 4,              // A, R, G, B (a GWorld's pixels)
    kCGImageAlphaNoneSkipLast = 5,       // R, G, B, x: the fourth byte is ignored
    kCGImageAlphaNoneSkipFirst = 6,      // x, R, G, B
};

// An alpha info or'ed with a byte order.
using CGBitmapInfo = std::uint32_t;
inline constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1F;
inline constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
inline constexpr CGBitmapInfo kCGBitmapByteOrderDefault = 0;        // bytes in the order the alpha info names
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2 << 12; // 32-bit words little-endian: order reversed
inline constexpr CGBitmapInfo kCGBitmapByteOrder32Big = 4 << 12;

// --- Opaque references ----------------------------------------------------------
struct CGContext;
struct CGImage;
struct CGPath;
struct CGColor;
struct CGColorSpace;
struct CGDataProvider;
using CGContextRef = CGContext*;
using CGImageRef = CGImage*;
using CGMutablePathRef = CGPath*;
using CGPathRef = const CGPath*;
using CGColorRef = CGColor*;
using CGColorSpaceRef = CGColorSpace*;
using CGDataProviderRef = CGDataProvider*;

// --- Contexts on QuickDraw ports ------------------------------------------------
// A context for a 32-bit port; its origin is the bottom-left corner of the
// port's rectangle. paramErr for a null port or one without 32-bit pixels.
OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* outContext);
// Ends the drawing begun on the port: releases the context and clears *inoutContext.
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* inoutContext);
OSStatus CreateCGContextForPort(CGrafPtr port, CGContextRef* outContext);
// Puts the context's origin back on the bottom-left corner of the port's
// current rectangle; the user transform and the rest of the state stay.
OSStatus SyncCGContextOriginWithPort(CGContextRef context, CGrafPtr port);
// A new 32-bit world of `bounds` erased to `colour` (NewGWorldErased) with
// `image` drawn into `rect` through a context on its port (CreateCGContextForPort,
// SyncCGContextOriginWithPort, CGContextDrawImage, CGContextFlush). The world's bytes are always those of that sequence; when
// the image is an opaque RGB one placed pixel for pixel over every pixel of
// the world, the erase it would hide is left out. A null image leaves the
// world erased. The image stays the caller's.
QDErr NewGWorldErasedWithImage(GWorldPtr* world, const Rect* bounds, const RGBColor& colour, CGImageRef image,
                               CGRect rect);

// A context straight on a pixel map whose pixels lie as A, R, G, B: the
// form the port calls use. portRect (in the pixel map's coordinates) gives the
// corner of the origin. Null when the pixel map is not a 32-bit one.
CGContextRef CGContextCreateForPixMap(const PixMap& pixMap, const Rect& portRect);

// --- Bitmap contexts ---------------------------------------------------------------
// 8 bits per component, RGB, 32 bits per pixel, with any alpha info but
// kCGImageAlphaNone; byte order default, 32Big or 32Little. With data null
// the context allocates zeroed memory of its own; bytesPerRow 0 means
// width x 4. Row 0 of the memory is the top of the picture. Null for any
// other layout.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
    size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo);
// A new image holding a copy of the context's pixels (null for a port context).
CGImageRef CGBitmapContextCreateImage(CGContextRef context);
// The memory and layout of a bitmap context (null and 0 for a context on a port).
void* CGBitmapContextGetData(CGContextRef context);
size_t CGBitmapContextGetWidth(CGContextRef context);
size_t CGBitmapContextGetHeight(CGContextRef context);
size_t CGBitmapContextGetBytesPerRow(CGContextRef context);
CGBitmapInfo CGBitmapContextGetBitmapInfo(CGContextRef context);

CGContextRef CGContextRetain(CGContextRef context);
void CGContextRelease(CGContextRef context);
void CGContextFlush(CGContextRef context); // drawing goes straight to the pixels: nothing is pending

// --- Graphics state ------------------------------------------------------------------
void CGContextSaveGState(CGContextRef context);
void CGContextRestoreGState(CGContextRef context); // without a saved state it does nothing

void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy);
void CGContextRotateCTM(CGContextRef context, CGFloat angle); // radians, counter-clockwise
void CGContextConcatCTM(CGContextRef context, CGAffineTransform transform);
CGAffineTransform CGContextGetCTM(CGContextRef context); // user space to the origin's space

void CGContextSetAlpha(CGContextRef context, CGFloat alpha); // clamped to 0...1
void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetRGBStrokeColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetFillColorWithColor(CGContextRef context, CGColorRef color);
void CGContextSetStrokeColorWithColor(CGContextRef context, CGColorRef color);
void CGContextSetLineWidth(CGContextRef context, CGFloat width);
void CGContextSetLineCap(CGContextRef context, CGLineCap cap);
void CGContextSetLineJoin(CGContextRef context, CGLineJoin join);
void CGContextSetMiterLimit(CGContextRef context, CGFloat limit);
// lengths alternate painted and unpainted; an odd count repeats the list
// once more; count 0 (or lengths that are all zero or any negative) gives
// solid lines. phase is how far into the pattern the stroke starts.
void CGContextSetLineDash(CGContextRef context, CGFloat phase, const CGFloat* lengths, size_t count);
void CGContextSetInterpolationQuality(CGContextRef context, CGInterpolationQuality quality);

// --- The current path (points go through the CTM as they are added) --------------
void CGContextBeginPath(CGContextRef context);
void CGContextMoveToPoint(CGContextRef context, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef context, CGFloat x, CGFloat y);
void CGContextAddCurveToPoint(CGContextRef context, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x, CGFloat cp2y,
    CGFloat x, CGFloat y);
void CGContextAddQuadCurveToPoint(CGContextRef context, CGFloat cpx, CGFloat cpy, CGFloat x, CGFloat y);
void CGContextClosePath(CGContextRef context);
void CGContextAddRect(CGContextRef context, CGRect rect);
void CGContextAddEllipseInRect(CGContextRef context, CGRect rect);
// An arc about (x, y) from startAngle to endAngle (radians); clockwise 0
// runs counter-clockwise (angles growing). With a current point a line
// joins it to the start of the arc.
void CGContextAddArc(CGContextRef context, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
    CGFloat endAngle, int clockwise);
void CGContextAddPath(CGContextRef context, CGPathRef path);

// --- Painting (each clears the current path) ---------------------------------------
void CGContextFillPath(CGContextRef context);   // non-zero winding rule
void CGContextStrokePath(CGContextRef context);
void CGContextFillRect(CGContextRef context, CGRect rect);
// Draws the whole image scaled into rect (image row 0 at the rect's top),
// composited by the image's alpha, under the CTM and the global alpha.
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);

// --- Paths -----------------------------------------------------------------------------
// The transform argument of the building calls may be null (no transform).
CGMutablePathRef CGPathCreateMutable();
CGPathRef CGPathRetain(CGPathRef path);
void CGPathRelease(CGPathRef path);
void CGPathMoveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddLineToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y);
void CGPathAddCurveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat cp1x, CGFloat cp1y,
    CGFloat cp2x, CGFloat cp2y, CGFloat x, CGFloat y);
void CGPathAddQuadCurveToPoint(CGMutablePathRef path, const CGAffineTransform* m, CGFloat cpx, CGFloat cpy,
    CGFloat x, CGFloat y);
void CGPathCloseSubpath(CGMutablePathRef path);
void CGPathAddRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect);
void CGPathAddEllipseInRect(CGMutablePathRef path, const CGAffineTransform* m, CGRect rect);
void CGPathAddArc(CGMutablePathRef path, const CGAffineTransform* m, CGFloat x, CGFloat y, CGFloat radius,
    CGFloat startAngle, CGFloat endAngle, bool clockwise);
bool CGPathIsEmpty(CGPathRef path);

// --- Colours -------------------------------------------------------------------------------
// Names of the constant colours (compared by content).
using CGColorConstantName = const char*;
inline constexpr CGColorConstantName kCGColorClear = "kCGColorClear";
// The shared colour of that name (borrowed; null for an unknown name).
CGColorRef CGColorGetConstantColor(CGColorConstantName name);
CGColorRef CGColorRetain(CGColorRef color);
void CGColorRelease(CGColorRef color);

// Colour spaces: the device spaces (RGB, grey, CMYK: numbers taken as they
// are) and ICC-based spaces over a ColorSync profile of an RGB, grey or
// CMYK device space.
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
CGColorSpaceRef CGColorSpaceCreateDeviceCMYK();
// A space over a ColorSync profile (a CMProfileRef, which the space keeps a
// reference to); null for a null profile or another device space.
CGColorSpaceRef CGColorSpaceCreateWithPlatformColorSpace(const void* platformColorSpaceReference);
// A space over the bytes of an ICC profile (copied); null when they are not
// a profile of an RGB, grey or CMYK device space.
CGColorSpaceRef CGColorSpaceCreateWithICCProfile(const QByteArray& data);
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space);
size_t CGColorSpaceGetNumberOfComponents(CGColorSpaceRef space); // 0 for null
// The profile bytes of an ICC-based space; empty for a device space.
QByteArray CGColorSpaceCopyICCProfile(CGColorSpaceRef space);
// Equal spaces: both device spaces of one model, or both over the same
// profile bytes. Two nulls are equal.
bool CGColorSpaceEqualToColorSpace(CGColorSpaceRef space1, CGColorSpaceRef space2);

// --- Data providers and images ------------------------------------------------------------
// releaseData (may be null) is called with info, data and size when the
// provider goes, e.g. to free the bytes; without it the memory must outlive
// every image made over it.
using CGDataProviderReleaseDataCallback = void (*)(void* info, const void* data, size_t size);
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
    CGDataProviderReleaseDataCallback releaseData);
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
void CGDataProviderRelease(CGDataProviderRef provider);

// 8 bits per component: RGB with 32 bits per pixel and an alpha info other
// than kCGImageAlphaNone, RGB with 24 bits per pixel and kCGImageAlphaNone,
// grey with 8 bits per pixel and kCGImageAlphaNone, or CMYK with 32 bits per
// pixel (C, M, Y, K) and kCGImageAlphaNone. A CMYK image is drawn through
// RGB: over its profile to sRGB, a device CMYK one by the plain formula. The provider must hold
// height x bytesPerRow bytes. decode must be null. shouldInterpolate false
// draws nearest pixels instead of interpolating. Null for anything else.
CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
    size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo, CGDataProviderRef provider,
    const CGFloat* decode, bool shouldInterpolate, CGColorRenderingIntent intent);
CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
size_t CGImageGetBitsPerComponent(CGImageRef image);
size_t CGImageGetBitsPerPixel(CGImageRef image);
size_t CGImageGetBytesPerRow(CGImageRef image);
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image);
CGImageAlphaInfo CGImageGetAlphaInfo(CGImageRef image);
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image);       // borrowed
// The same pixels in another colour space of as many components (retained,
// not copied); null for a null argument or a space of another model.
CGImageRef CGImageCreateCopyWithColorSpace(CGImageRef image, CGColorSpaceRef space);
CGDataProviderRef CGImageGetDataProvider(CGImageRef image); // borrowed
// The provider's bytes in place (null for none): readers that must not copy a
// large image read through it.
const void* CGDataProviderGetBytePtr(CGDataProviderRef provider);
