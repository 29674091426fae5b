#pragma once
// The display units of the layout editor's number fields (1 pixels, 2 inches,
// 3 centimetres) and their conversion to points. A pixel is taken at 72 per
// inch here, so a pixel value is a value in points.

// A value shown in `unit`, in points.
double LayoutUnitToPoints(double value, short unit);
// A value in points, shown in `unit`.
double PointsToLayoutUnit(double points, short unit);
// The fields' display format of a unit: "###0" for pixels, "###0.##" else.
const char* LayoutUnitFormat(short unit);
