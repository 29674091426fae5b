#pragma once
// Corrects a raw pixel buffer with the ten Core Image colour values of a
// settings dictionary (ColorCorrectionValues.h), applying only the filters
// whose values differ from neutral (exact float comparison), in this order:
// colour controls, gamma, luminance sharpening, exposure, hue, colour matrix.
//
// The buffer is imageHeight rows of imageWidth pixels, each R, G, B, A of
// bitsPerColor bits (alpha not premultiplied), rows without padding, device
// RGB; it is read in place, not copied. Sizes are carried in 32 bits, so an
// image of any width the renderer takes (up to 2^20 pixels a side) is
// corrected. Only 8 bits per sample are read.

#include "graphics/CoreGraphics.h"

class PlistValue;

class ColorAdjustmentManager {
public:
    // A new image the caller owns (8-bit R, G, B, A, alpha not
    // premultiplied); null for no bytes, a size of 0, or bits per sample
    // other than 8. Each step is logged.
    CGImageRef applyColorCorrection2(const void* bytes, const PlistValue& settings) const;
};
