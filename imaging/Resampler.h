#pragma once
// High-quality scaling of a rectangle of one 32-bit offscreen world into a
// rectangle of another: a separable two-pass resampler. Each source row is
// scaled horizontally once into a ring of rows; the ring is combined
// vertically into each destination row. Integer fixed point with 12
// fractional bits; the four bytes of a pixel, alpha included, are filtered
// alike as independent channels.
//
// Methods, one per direction (the driver passes the same for both); a
// direction is enlarging when its destination size is strictly greater:
//   0 no scaling in this direction (sizes must be equal)
//   1 nearest neighbour (pixel centres)
//   2 linear interpolation when enlarging, box (area) average otherwise
//   3 Lanczos-2, 4 Lanczos-3
// Linear and Lanczos align the corner pixels: destination i sits at source
// i x (S - 1) / (D - 1); a destination of one pixel sits at the source's
// centre.
//
// With more than one processor (gThreaded) the resize runs in bands of
// rows on the worker pool, one band per worker; each band starts at its own first
// destination row with the same phase and the same source rows as a single
// pass, so the result is the same byte for byte.

#include "graphics/QDTypes.h"

enum scaleType : int {
    kScaleNone = 0,
    kScaleNearest = 1,
    kScaleLinear = 2,
    kScaleLanczos2 = 3,
    kScaleLanczos3 = 4,
};

struct scale;

// Fills dstRect of dst from srcRect of src with `method`. Rectangles are
// clamped to their worlds first. True when the destination rectangle was
// filled (an empty destination counts as filled); false on error or when the
// operator cancelled a single-pass resize with progress (the rows already
// written stay).
bool betterResizeGworldToGworld(GWorldPtr src, Rect srcRect, GWorldPtr dst, Rect dstRect, short method,
                                bool showProgress);

// A new scaling state, or null when memory runs out or the arguments are
// unusable (sizes below 1, an unknown method, method 0 with unequal sizes).
scale* initScale(scaleType horizontal, scaleType vertical, int bytesPerPixel, int srcWidth, int dstWidth,
                 int srcHeight, int dstHeight);
// Feeds one source row (or none, see the result) and may produce the next
// destination row into dstRow:
//   0 no row produced: feed the next source row;
//   1 a row produced and the ring still full: call again with the same row
//     (it is not used);
//   2 a row produced and the ring has room: feed the next source row.
int doScale(unsigned char* srcRow, unsigned char* dstRow, scale* state);
void finishScale(scale* state);

// Positions a state to produce destination rows first .. end - 1 only, with
// the phase they have in a whole pass; answers the first source row to feed.
int seekScale(scale* state, int firstDstRow, int endDstRow);

// The band job of the worker pool: `job` is a tResizeBandJob (internal).
int myResizeThreaded(void* job, void*);
