#pragma once
// The inset point of a zoom (InsetRects): how far each edge of the shown
// part `src` of an image `bounds` moves for `zoom` pixels, h for the left
// and right edges, v for the top and bottom ones.

#include "base/Geometry.h"

CPoint_AC InsetSrcBound_Compute(const CRect_AC& src, const CRect_AC& bounds, short zoom);
