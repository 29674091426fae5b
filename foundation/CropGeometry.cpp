/*
 * Computes which part of an image is shown (src) and where it is drawn (dst), as 16-bit
 * rectangles. The crop functions cut an image to a target's proportions, the fitting functions
 * centre a whole image in a container, and the inset and offset functions change a src/dst pair in
 * place for zooming and panning. A zoom first records the current scale in gScaleFactor, then
 * changes src, and last derives dst from the new src, so that order matters. A pan moves src as
 * far as the image allows, gives the rest to dst and clips both to the frame.
 */
#include "foundation/CropGeometry.h"
#include "foundation/ZoomInset.h"

#include "foundation/DateUtilities.h"
#include "foundation/Messages.h"

#include "system/Log.h"

#include <algorithm>
#include <cmath>

// Drawn pixels per image pixel, taken from the widths. InsetRectsFromWhere sets it before it
// changes src, and the two DstBound functions read it within the same call.
float gScaleFactor = 1.0f;

namespace {

// Rectangles hold 16-bit coordinates. Conversions truncate toward zero (or
// round, for lround) and keep the result inside the 16-bit range, so a
// degenerate rectangle (zero width, zero height) never becomes an undefined
// conversion.
short truncToShort(double value)
{
    // std::clamp lets a NaN through, since comparisons with it are false, and converting one to
    // short is undefined. Infinities need no test: they end at -32768 or 32767.
    if (std::isnan(value))
        return 0;
    return static_cast<short>(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

short roundToShort(double value)
{
    if (std::isnan(value))
        return 0;
    // std::round takes halves away from zero (2.5 gives 3, -2.5 gives -3), so equal steps in and
    // out round to the same size.
    return static_cast<short>(std::clamp(std::round(value), -32768.0, 32767.0));
}

// Takes ints so that an edge plus its step cannot wrap before it is limited. std::clamp requires
// low <= high, so the bounds passed here must not be inverted.
short clampShort(int value, int low, int high)
{
    return static_cast<short>(std::clamp(value, low, high));
}

// max(width, height) / min(width, height), computed in extended precision and
// kept as a float (always >= 1 for a rectangle with area).
float aspectOf(const CRect_AC& r)
{
    // One side of zero gives infinity and 0 x 0 gives NaN; InsetRectsFromWhere meets both when it
    // compares aspects.
    const long double w = r.Width();
    const long double h = r.Height();
    return static_cast<float>(std::max(w, h) / std::min(w, h));
}

// The largest part of a source with the target's proportions. One side keeps the source's length;
// freeSpace is what is left over on the other, vertical when verticalFree is set, and the callers
// decide how to share it out.
struct CropSize {
    short width { 0 };
    short height { 0 };
    bool verticalFree { false };
    short freeSpace { 0 };
};

CropSize cropSizeFor(const CRect_AC& src, const CRect_AC& dst)
{
    const double ws = src.Width();
    const double hs = src.Height();
    const double wd = dst.Width();
    const double hd = dst.Height();
    CropSize size;
    // Compares how often the target fits into each side. For a 3000 x 4000 source and an 800 x 800
    // target, 3.75 < 5: the width stays 3000, the height becomes 3000 and 1000 rows are free.
    if (ws / wd < hs / hd) {
        // The source is relatively taller: the free space is vertical.
        size.width = static_cast<short>(src.Width());
        size.height = truncToShort((1.0 / (wd / hd)) * ws);
        size.verticalFree = true;
        size.freeSpace = static_cast<short>(src.Height() - size.height);
    } else {
        size.height = truncToShort((hs / hd) * hd);
        size.width = truncToShort(size.height * wd / hd);
        size.freeSpace = static_cast<short>(src.Width() - size.width);
    }
    return size;
}

// The offset goes to the free axis only; the other starts at 0. The result is therefore relative
// to the source's own top left corner, not to its coordinates.
CRect_AC placeCrop(const CropSize& size, short offset)
{
    if (size.verticalFree)
        return CRect_AC(0, offset, size.width, static_cast<short>(offset + size.height));
    return CRect_AC(offset, 0, static_cast<short>(offset + size.width), size.height);
}

// The fitted size of an image inside a container (the common step of
// ResizeToFit and CalculateMaximumRect).
void fitSize(const CRect_AC& container, const CRect_AC& image, short& width, short& height)
{
    const double wc = container.Width();
    const double hc = container.Height();
    const double wi = image.Width();
    const double hi = image.Height();
    // Compares the sides in whole percent of the container; the larger one limits the size, and a
    // tie fills the width. A 1000 x 1500 image in 400 x 300 gives 250 < 500, so the height becomes
    // 300 and the width 1000 * 300 / 1500 = 200.
    if (truncToShort(100.0 * wi / wc) < truncToShort(100.0 * hi / hc)) {
        width = truncToShort(wi * hc / hi);
        height = static_cast<short>(container.Height());
    } else {
        width = static_cast<short>(container.Width());
        height = truncToShort(hi * wc / wi);
    }
}

} // namespace

// Turns one zoom step into a step per axis, the longer side of the image taking the whole step. A
// positive zoom shrinks the shown part, a negative one enlarges it. With a 3000 x 2000 part of a
// landscape image, zoom 30 gives 30 across and 20 down.
CPoint_AC InsetSrcBound_Compute(const CRect_AC& src, const CRect_AC& bounds, short zoom)
{
    // Zooming in keeps the proportions of the part now shown; zooming out uses those of the whole
    // image.
    const CRect_AC& proportions = zoom < 0 ? bounds : src;
    const double q = static_cast<double>(proportions.Width()) / proportions.Height();
    switch (GetRectOrientation(bounds)) {
    case 1:
        return CPoint_AC(zoom, roundToShort(zoom / q));
    case 2:
        return CPoint_AC(roundToShort(zoom * q), zoom);
    default:
        return CPoint_AC(zoom, zoom);
    }
}

namespace {

// Moves opposite edges by the same step, each limited on its own. When zooming out, an edge
// already at the image's border stays there while the others go on.
void SrcBound_ComputeCenter(CRect_AC& src, const CRect_AC& bounds, const CPoint_AC& p)
{
    src.left = clampShort(src.left + p.h, bounds.left, bounds.right);
    src.top = clampShort(src.top + p.v, bounds.top, bounds.bottom);
    src.right = clampShort(src.right - p.h, bounds.left, bounds.right);
    src.bottom = clampShort(src.bottom - p.v, bounds.top, bounds.bottom);
}

// Kept against the top or left: when the near edge would leave the image,
// the far edge takes the rest of the movement.
void SrcBound_ComputeTopOrLeft(CRect_AC& src, const CRect_AC& bounds, const CPoint_AC& p)
{
    src.right = static_cast<short>(std::min<int>(src.right - p.h, bounds.right));
    src.bottom = static_cast<short>(std::min<int>(src.bottom - p.v, bounds.bottom));
    const int left = src.left + p.h;
    if (left < bounds.left) {
        src.left = bounds.left;
        // The far edge takes the whole step a second time, not just the overshoot. With bounds 0
        // to 1000, src 0 to 800 and a step of -10, right goes to 810, left stays at 0 and right
        // ends at 820.
        src.right = static_cast<short>(std::min<int>(src.right - p.h, bounds.right));
    } else {
        src.left = static_cast<short>(left);
    }
    const int top = src.top + p.v;
    if (top < bounds.top) {
        src.top = bounds.top;
        src.bottom = static_cast<short>(std::min<int>(src.bottom - p.v, bounds.bottom));
    } else {
        src.top = static_cast<short>(top);
    }
}

// The mirror of the function above: here the right and bottom edges hold. With bounds 0 to 1000,
// src 200 to 1000 and a step of -10, right stays at 1000 and left goes to 190, then 180.
void SrcBound_ComputeBottomOrRight(CRect_AC& src, const CRect_AC& bounds, const CPoint_AC& p)
{
    src.left = static_cast<short>(std::max<int>(src.left + p.h, bounds.left));
    src.top = static_cast<short>(std::max<int>(src.top + p.v, bounds.top));
    const int right = src.right - p.h;
    if (right > bounds.right) {
        src.right = bounds.right;
        src.left = static_cast<short>(std::max<int>(src.left + p.h, bounds.left));
    } else {
        src.right = static_cast<short>(right);
    }
    const int bottom = src.bottom - p.v;
    if (bottom > bounds.bottom) {
        src.bottom = bounds.bottom;
        src.top = static_cast<short>(std::max<int>(src.top + p.v, bounds.top));
    } else {
        src.bottom = static_cast<short>(bottom);
    }
}

// Fits the drawn rectangle to the frame's full width.
void DstBound_ComputeLandscape(const CRect_AC& src, CRect_AC& dst, const CRect_AC& bounds, const CRect_AC& frame,
                               const CPoint_AC& p)
{
    const double r = static_cast<double>(src.Height()) / src.Width();
    const double b = frame.Width() * r;
    // A shown part without height, or a frame without width, leaves dst as it was; r is a divisor
    // further down.
    if (b == 0)
        return;
    // Half of the height left over, which centres the strip. A 900 x 300 part in a 600 x 400 frame
    // is 200 high, so t is 100. When the strip is higher than the frame, t is negative and dst
    // reaches beyond it.
    const short t = roundToShort((frame.Height() - b) / 2);
    dst = frame;
    dst.top = static_cast<short>(frame.top + t);
    dst.bottom = static_cast<short>(frame.top + t + roundToShort(b));
    // With the whole image shown, src cannot grow further, so the step changes dst instead. For a
    // 600 x 400 image in a frame of that size, scale 1 and p.v = -20 give v = -10 and h = -15, and
    // dst shrinks to 570 x 380.
    if (src == bounds) {
        const short v = static_cast<short>(static_cast<short>(truncToShort(gScaleFactor * p.v) + t) / 2);
        const short h = roundToShort(v / r);
        dst.Inset(static_cast<short>(-h), static_cast<short>(-v));
    }
}

// Fits the drawn rectangle to the frame's full height.
void DstBound_ComputePortrait(const CRect_AC& src, CRect_AC& dst, const CRect_AC& bounds, const CRect_AC& frame,
                              const CPoint_AC& p)
{
    const double r = static_cast<double>(src.Width()) / src.Height();
    const double b = frame.Height() * r;
    if (b == 0)
        return;
    // As in the landscape case with the axes exchanged: a 200 x 400 part in a 600 x 400 frame is
    // drawn 200 wide, with t = 200 on either side.
    const short t = roundToShort((frame.Width() - b) / 2);
    dst = frame;
    dst.left = static_cast<short>(frame.left + t);
    dst.right = static_cast<short>(frame.left + t + roundToShort(b));
    if (src == bounds) {
        const short h = static_cast<short>(static_cast<short>(truncToShort(gScaleFactor * p.v) + t) / 2);
        const short v = roundToShort(h / r);
        dst.Inset(static_cast<short>(-h), static_cast<short>(-v));
    }
}

// One axis of a shift: the shown part moves by -shift unless it would leave
// the image; then it stops at the edge and the drawn rectangle moves instead.
void shiftAxis(short shift, short srcStart, int imageSize, int srcSize, float x, int& srcMove, int& dstMove)
{
    // The furthest start the shown part can have, with positions counted from 0. For an image of
    // 1000, a part of 400 starting at 100 and x = 0.5, d is 600. A shift of 150 moves src by -100
    // and dst by 25; a shift of -550 moves src by 500 and dst by -25.
    const int d = imageSize - srcSize;
    if (d + shift < srcStart) {
        dstMove = truncToShort((d + shift - srcStart) * x);
        srcMove = -(srcStart - d);
    } else if (srcStart < shift) {
        dstMove = truncToShort((shift - srcStart) * x);
        srcMove = -srcStart;
    } else {
        // dstMove is not written here, so the caller must pass it in as 0.
        srcMove = -shift;
    }
}

} // namespace

// Anchor 2 keeps the top or left part, 3 the bottom or right part, and other values the middle.
CRect_AC CropAndResize(CRect_AC src, CRect_AC dst, short anchor)
{
    if (anchor == 2)
        return CropAndResizeTop(src, dst);
    if (anchor == 3)
        return CropAndResizeBottom(src, dst);
    const CropSize size = cropSizeFor(src, dst);
    return placeCrop(size, static_cast<short>(size.freeSpace / 2));
}

CRect_AC CropAndResizeTop(CRect_AC src, CRect_AC dst)
{
    return placeCrop(cropSizeFor(src, dst), 0);
}

CRect_AC CropAndResizeBottom(CRect_AC src, CRect_AC dst)
{
    const CropSize size = cropSizeFor(src, dst);
    // An odd free space leaves one pixel at the far edge.
    return placeCrop(size, static_cast<short>(2 * (size.freeSpace / 2)));
}

CRect_AC ResizeToFit(CRect_AC container, CRect_AC image)
{
    short width = 0;
    short height = 0;
    fitSize(container, image, width, height);
    const short left = truncToShort((container.Width() - width) / 2.0);
    const short top = truncToShort((container.Height() - height) / 2.0);
    CRect_AC result(left, top, static_cast<short>(left + width), static_cast<short>(top + height));
    // Moves the centred result into the container's coordinates. CalculateMaximumRect leaves this
    // step out, so its result counts from the container's top left corner.
    result.Offset(container.left, container.top);
    return result;
}

CRect_AC CalculateMaximumRect(CRect_AC container, CRect_AC image, bool enlarge)
{
    short width = static_cast<short>(image.Width());
    short height = static_cast<short>(image.Height());
    // An image that fits keeps its size unless enlarge is set: 400 x 300 in 800 x 600 gives left
    // 200, top 150, right 600, bottom 450.
    if (image.Width() > container.Width() || image.Height() > container.Height() || enlarge)
        fitSize(container, image, width, height);
    const short left = truncToShort((container.Width() - width) / 2.0);
    const short top = truncToShort((container.Height() - height) / 2.0);
    return CRect_AC(left, top, static_cast<short>(left + width), static_cast<short>(top + height));
}

CRect_AC getCropRect(CRect_AC image, short cropType, float hRatio, float vRatio, short /*dpi*/)
{
    if (cropType == kNoCrop)
        return image;

    // The ratios passed in stay in force unless a portrait type below replaces them.
    float a = vRatio;
    float b = hRatio;
    switch (cropType) {
    case k8x10CropPortrait:
        NSLog("Cropping occured: k8x10CropPortrait");
        a = 10;
        b = 8;
        break;
    case k8x10CropLandscape:
        NSLog("Cropping occured: k8x10CropLandscape");
        break;
    case k5x7CropPortrait:
        NSLog("Cropping occured: k5x7CropPortrait");
        a = 7;
        b = 5;
        break;
    case k5x7CropLandscape:
        NSLog("Cropping occured: k5x7CropLandscape");
        break;
    case kCustomCrop:
        NSLog("Cropping occured: hRatio = %f by vRatio = %f", hRatio, vRatio);
        break;
    default:
        break;
    }

    const float r = std::min(a, b) / std::max(a, b);
    const short w = static_cast<short>(image.Width());
    const short h = static_cast<short>(image.Height());
    short width = 0;
    short height = 0;
    if (a > b) {
        width = w;
        height = truncToShort(w * r);
    } else if (b > a) {
        width = truncToShort(h * r);
        height = h;
    } else {
        width = height = std::min(w, h);
    }
    CRect_AC result(0, 0, width, height);
    // The sides are swapped when the result lies the other way from the image. For
    // k8x10CropPortrait on 2000 x 3000, r is 0.8 and the first result 2000 x 1600; it becomes 1600
    // x 2000.
    if (getRectOrientation(result) != getRectOrientation(image))
        result = CRect_AC(0, 0, height, width);
    return result;
}

// 1 for wider than high, 2 for higher than wide, 3 for equal sides, which includes an empty 0 x 0
// rectangle. The zoom code relies on these numbers.
short GetRectOrientation(CRect_AC r)
{
    const int width = r.Width();
    const int height = r.Height();
    if (height < width)
        return 1;
    if (width < height)
        return 2;
    return 3;
}

void InsetRects(CRect_AC& src, CRect_AC& dst, CRect_AC bounds, CRect_AC frame, short zoom, short anchor)
{
    InsetRectsFromWhere(src, dst, bounds, frame, zoom, anchor);
}

void InsetRectsFromWhere(CRect_AC& src, CRect_AC& dst, CRect_AC bounds, CRect_AC frame, short zoom, short anchor)
{
    // Must come before src is changed below, as it describes the pair as currently drawn.
    gScaleFactor = static_cast<float>(dst.Width()) / static_cast<float>(src.Width());

    const CPoint_AC p = InsetSrcBound_Compute(src, bounds, zoom);
    if (anchor == 2)
        SrcBound_ComputeTopOrLeft(src, bounds, p);
    else if (anchor == 3)
        SrcBound_ComputeBottomOrRight(src, bounds, p);
    else
        SrcBound_ComputeCenter(src, bounds, p);

    // The choice rests on the whole image, not on the part shown. Both aspects are long side over
    // short side, so orientation has to be tested separately. Equal proportions give equal floats
    // (3000 x 2000 and 600 x 400 both 1.5), which lets the == rules match.
    const float m = aspectOf(bounds);
    const float o = aspectOf(frame);
    const short f = GetRectOrientation(frame);
    const short i = GetRectOrientation(bounds);
    enum { kFitWidth, kFitHeight, kNoRule } fit = kNoRule;
    if (f == 1 && i == 2 && m >= o)
        fit = kFitHeight;
    else if (f == 2 && i == 1 && m >= o)
        fit = kFitWidth;
    else if (f == 1 && m > o)
        fit = kFitWidth;
    else if (f == 2 && o > m)
        fit = kFitWidth;
    else if (f == 3 && i == 1)
        fit = kFitWidth;
    else if (f == 1 && i == 1 && m == o)
        fit = kFitWidth;
    else if (f == 2 && m > o)
        fit = kFitHeight;
    else if (f == 1 && o > m)
        fit = kFitHeight;
    else if (f == 3 && i == 2)
        fit = kFitHeight;
    else if (f == 2 && i == 2 && m == o)
        fit = kFitHeight;
    else if (f == 3 && i == 3)
        fit = kFitHeight;

    switch (fit) {
    case kFitWidth:
        DstBound_ComputeLandscape(src, dst, bounds, frame, p);
        break;
    case kFitHeight:
        DstBound_ComputePortrait(src, dst, bounds, frame, p);
        break;
    // Reached, for example, with a 0 x 0 image in a landscape or portrait frame, where the NaN
    // aspect fails the comparisons. dst then stays unchanged, although src has already been
    // adjusted.
    case kNoRule:
        DisplayNormalMessage("Should never be here - InsetRectsFromWhere");
        break;
    }
}

void OffsetRects(CRect_AC& src, CRect_AC& dst, CRect_AC bounds, CRect_AC frame, CPoint_AC shift)
{
    // One scale, taken from the widths, serves both axes. The shift is in image pixels; a positive
    // one moves the picture right or down, so the shown part starts earlier.
    const float x = static_cast<float>(dst.Width()) / static_cast<float>(src.Width());

    int srcMoveH = 0;
    int dstMoveH = 0;
    shiftAxis(shift.h, src.left, bounds.Width(), src.Width(), x, srcMoveH, dstMoveH);
    int srcMoveV = 0;
    int dstMoveV = 0;
    shiftAxis(shift.v, src.top, bounds.Height(), src.Height(), x, srcMoveV, dstMoveV);
    src.Offset(static_cast<short>(srcMoveH), static_cast<short>(srcMoveV));
    dst.Offset(static_cast<short>(dstMoveH), static_cast<short>(dstMoveV));

    // Clip the drawn rectangle to the frame, taking the same share off the
    // shown part.
    if (dst.left < frame.left) {
        // Dividing by x turns drawn pixels back into image pixels: at x = 0.5, a dst 25 pixels
        // left of the frame takes 50 off the left of src. This needs dst's final position, so the
        // clipping follows both moves.
        src.left = static_cast<short>(src.left + truncToShort((frame.left - dst.left) / x));
        dst.left = frame.left;
    }
    if (dst.top < frame.top) {
        src.top = static_cast<short>(src.top + truncToShort((frame.top - dst.top) / x));
        dst.top = frame.top;
    }
    if (dst.right > frame.right) {
        src.right = static_cast<short>(src.right - truncToShort((dst.right - frame.right) / x));
        dst.right = frame.right;
    }
    if (dst.bottom > frame.bottom) {
        src.bottom = static_cast<short>(src.bottom - truncToShort((dst.bottom - frame.bottom) / x));
        dst.bottom = frame.bottom;
    }
}
