#pragma once
// Rectangle arithmetic for placing an image into a frame: crops to a print
// format, the largest rectangle of one aspect ratio inside another, fitting
// with and without enlarging, and the zoom (inset) and shift (offset) of an
// image inside a layout frame. Nothing here touches pixels.
//
// In InsetRects and OffsetRects `src` is the part of the image shown (image
// pixel coordinates), `dst` where it is drawn (view coordinates), `bounds`
// the whole image and `frame` the frame it is drawn in.

#include "base/Geometry.h"

// Crop types of getCropRect.
enum : short {
    kNoCrop = 1,
    k8x10CropPortrait = 2,
    k8x10CropLandscape = 3,
    k5x7CropPortrait = 4,
    k5x7CropLandscape = 5,
    kCustomCrop = 6,
};

// Destination width / source width of the last zoom, kept between the two
// steps of InsetRectsFromWhere.
extern float gScaleFactor;

// The part of `src` (taken from (0, 0)) with the aspect ratio of `dst`;
// `anchor` 2 keeps the top or left, 3 the bottom or right, anything else
// centres it. The zoom's anchor codes are the same.
CRect_AC CropAndResize(CRect_AC src, CRect_AC dst, short anchor);
CRect_AC CropAndResizeTop(CRect_AC src, CRect_AC dst);
CRect_AC CropAndResizeBottom(CRect_AC src, CRect_AC dst);

// The image's aspect ratio scaled to fit the container, centred in it, in the
// container's coordinates.
CRect_AC ResizeToFit(CRect_AC container, CRect_AC image);

// The image scaled down to fit the container (also up with `enlarge`),
// centred, relative to the container's top-left at (0, 0).
CRect_AC CalculateMaximumRect(CRect_AC container, CRect_AC image, bool enlarge);

// A rectangle at (0, 0) whose aspect ratio and orientation describe the crop;
// `dpi` has no influence.
CRect_AC getCropRect(CRect_AC image, short cropType, float hRatio, float vRatio, short dpi);

// 1 landscape (height < width), 2 portrait (width < height), 3 square.
short GetRectOrientation(CRect_AC r);

// Zoom: a positive amount shows less of the image, a negative one more.
void InsetRects(CRect_AC& src, CRect_AC& dst, CRect_AC bounds, CRect_AC frame, short zoom, short anchor);
void InsetRectsFromWhere(CRect_AC& src, CRect_AC& dst, CRect_AC bounds, CRect_AC frame, short zoom, short anchor);

// Shift: a positive shift moves the image right and down.
void OffsetRects(CRect_AC& src, CRect_AC& dst, CRect_AC bounds, CRect_AC frame, CPoint_AC shift);
