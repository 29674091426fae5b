/*
 * Converts lengths between points and a number field's display unit by way of inches, and picks
 * the field's number format; a unit other than pixels or centimetres counts as inches.
 */
#include "layout/LayoutUnits.h"

#include "layout/TLayoutView.h"

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kCentimetresPerInch = 2.54;

} // namespace

double LayoutUnitToPoints(double value, short unit)
{
    if (unit == kLayoutUnitPixels)
        return value;
    value *= kPointsPerInch;
    // 2.54 cm becomes 182.88 above, then 72 points here.
    if (unit == kLayoutUnitCentimeters)
        value /= kCentimetresPerInch;
    return value;
}

double PointsToLayoutUnit(double points, short unit)
{
    if (unit == kLayoutUnitPixels)
        return points;
    points /= kPointsPerInch;
    if (unit == kLayoutUnitCentimeters)
        points *= kCentimetresPerInch;
    return points;
}

const char* LayoutUnitFormat(short unit)
{
    return unit == kLayoutUnitPixels ? "###0" : "###0.##";
}
