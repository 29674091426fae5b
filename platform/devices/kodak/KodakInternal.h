#pragma once
// Shared by the Kodak libraries' sources.

#include "devices/kodak/KPDCTypes.h"

#include <cstddef>

// An unsharp mask on one plane of 16-bit samples: `base` is the first sample,
// `pixelStep` and `rowStep` count samples. Gaussian blur of `sigma` pixels;
// each sample moves by `amount` x (sample - blurred) where that difference is
// larger than `threshold` (in 16-bit levels). `scratch` holds 2 x width x
// height floats.
void UnsharpMaskPlane(UInt16* base, int width, int height, std::ptrdiff_t pixelStep, std::ptrdiff_t rowStep,
    double sigma, double amount, double threshold, float* scratch);
