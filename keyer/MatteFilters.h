#pragma once
// Post-processing of a keyed map's matte and the colour filters of a keying
// pass. All work in place on row-major `pixeli` maps; working buffers come
// from the engine's allocator pair, and when one cannot be had the map is
// left as it was.

#include "keyer/KeyCoef.h"

// Grain removal strength per `grain_level`; a stored level outside 0..3
// counts as 0 (off).
extern const float grainFilter[4];
float grainFilterFor(int32_t grainLevel);

// Softens the matte (A) with a two-sided exponential blur of `radius`, pulls
// semi-transparent values inward when `inward` is set (with a radius), and
// raises the black point by `shrink` (0..1). R, G, B are never changed.
void doDefocusMask(pixeli* map, int width, int height, int radius, int inward, float shrink);

// Blurs R, G, B of the map in place (A unchanged) and returns the map.
pixeli* doDefocus(pixeli* map, int width, int height, int radius);
// The same; false (map unchanged) when its buffers cannot be had.
bool tryDefocus(pixeli* map, int width, int height, int radius);

// Margins record: columns left out at the left and right, rows at the top
// and bottom.
struct keymargins {
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
};

// Removes grain from R, G, B in place (A becomes 65535) at the record's
// grain level; pixels outside the margins become the backing colour.
void remove_grain(pixeli* map, int width, int height, const fixcoef* record, const keymargins* margins);
// The same; false when its buffer cannot be had (the colours are then left
// unblurred).
bool tryRemoveGrain(pixeli* map, int width, int height, const fixcoef* record, const keymargins* margins);

// Box blur of an interleaved three-channel 16-bit image whose radius in each
// direction is `fraction` of half the size. `src` and `dst` may be the same.
void boxBlurRGB16(float fraction, const uint16_t* src, uint16_t* dst, int width, int height);

// One line of the matte defocus's two-sided exponential filter, on its own:
// `line` holds `count` samples at `stride` u16 apart and is rewritten in
// place; `forward` and `backward` are work lines of `count` floats.
void defocusLine(uint16_t* line, int count, int stride, int radius, float* forward, float* backward);
