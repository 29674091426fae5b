#pragma once
// Drawing a Core Graphics image into an offscreen world or a port: the
// image is scaled into a rectangle and composited over the port's pixels by
// its alpha. Used by the transparent overlays, the text objects' codes and
// the views that show images over others.

#include "base/CGGeometry.h"
#include "base/MacErrors.h"
#include "base/MacTypes.h"
#include "graphics/CoreGraphics.h"

// `rect` in Core Graphics coordinates (origin at the port's bottom-left, y
// growing upwards; CRectToCGRect of foundation/CocoaContext.h makes it from
// a top-down box). The status of the drawing context.
OSStatus DrawOverlayImageToGWorld(CGImageRef image, CGrafPtr port, CGRect rect);

