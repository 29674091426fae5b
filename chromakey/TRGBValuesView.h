#pragma once
// TRGBValuesView: the readout of the pixel under the mouse ('rgbv' of the
// RGB values window, and of the chroma-key tool windows): the red, green and
// blue values (0-255) in 'red ', 'gree' and 'blue', the point in 'horz' and
// 'vert'. A field missing from the view resource is skipped.
//
// Main thread only.

#include "framework/View.h"

inline constexpr IDType kRGBValuesViewID = MakeOSType("rgbv");

class TRGBValuesView : public TView {
public:
    TRGBValuesView() = default;
    TRGBValuesView(const TRGBValuesView&) = default;
    TRGBValuesView* Clone() const override { return new TRGBValuesView(*this); }

    // Shows the three values and where.h, where.v, each redrawn.
    void SetRGBValues(CPoint_AC where, long red, long green, long blue);
};
