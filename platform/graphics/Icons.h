#pragma once
// Icon Utilities: an application icon drawn by its resource id into the
// current port. Icon n is Resources/icons/<n>.png (the file TIcon shows).

#include "base/MacErrors.h"
#include "base/MacTypes.h"
#include "graphics/QDTypes.h"

#include <string>

using IconAlignmentType = SInt16;
using IconTransformType = SInt16;

// Alignment: the low two bits place the icon vertically, the next two
// horizontally; kAlignNone centres it both ways.
inline constexpr IconAlignmentType kAlignNone = 0x00;
inline constexpr IconAlignmentType kAlignVerticalCenter = 0x01;
inline constexpr IconAlignmentType kAlignTop = 0x02;
inline constexpr IconAlignmentType kAlignBottom = 0x03;
inline constexpr IconAlignmentType kAlignHorizontalCenter = 0x04;
inline constexpr IconAlignmentType kAlignAbsoluteCenter = 0x05;
inline constexpr IconAlignmentType kAlignLeft = 0x08;
inline constexpr IconAlignmentType kAlignTopLeft = 0x0A;
inline constexpr IconAlignmentType kAlignRight = 0x0C;
inline constexpr IconAlignmentType kAlignBottomRight = 0x0F;

inline constexpr IconTransformType kTransformNone = 0x0000;
// The icon of a chosen tool or button: drawn darkened.
inline constexpr IconTransformType kTransformSelected = 0x4000;

// The path of icon `resID` in the application's resources.
std::string IconResourcePath(SInt16 resID);

// Draws icon `resID` into `theRect` of the current port (local
// coordinates), scaled smoothly to the largest size of its proportions that
// fits and placed by `align`; its alpha blends it over the port, whose alpha
// stays. kTransformSelected draws it darkened (each colour component
// halved). resNotFound when there is no such icon, paramErr for a null
// rectangle or any other transform (no other transform is drawn here).
OSErr PlotIconID(const Rect* theRect, IconAlignmentType align, IconTransformType transform, SInt16 resID);

// True when `testPt` (local coordinates, as `iconRect`) lies on an opaque
// pixel (alpha at least half) of icon `iconID` placed in `iconRect` as
// PlotIconID places it; false outside it, on clear pixels, for a null
// rectangle and for a missing icon.
Boolean PtInIconID(Point testPt, const Rect* iconRect, IconAlignmentType align, SInt16 iconID);
