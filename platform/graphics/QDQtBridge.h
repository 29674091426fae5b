#pragma once
// Between QuickDraw ports and Qt images: for the framework (showing a
// window's backing port), the picture reader and the tests.

#include "graphics/QDTypes.h"

#include <QFont>
#include <QImage>

// A copy of the port's pixels (all of them, or `area` in local coordinates,
// clipped to the port) as Format_RGB32: alpha is ignored, so a world whose
// alpha is 0 shows its colours, as on the screen.
QImage QDPortToQImage(GrafPtr port);
QImage QDPortToQImage(GrafPtr port, const Rect& area);
// Copies `area` of the port's pixels, in buffer coordinates (as
// QDTakePortChangedArea answers them), into the same place of `image`, as
// Format_RGB32. `image` must be Format_RGB32 and the size of the port's
// buffer; false (nothing copied) otherwise.
bool QDCopyPortPixelsToQImage(GrafPtr port, const Rect& area, QImage& image);

// Draws an image into the port at dstRect (local coordinates), clipped to
// the port's clip and to the port. When the sizes differ the image is scaled
// by nearest neighbour, as QuickDraw scales, or smoothly on request. Red,
// green and blue only: the image's alpha (if any) blends it over the
// destination, whose alpha stays as it was. Drawn into the port's recording
// world as well while a picture is recorded.
enum class QDImageScaling { nearest, smooth };
void QDDrawImageInPort(GrafPtr port, const QImage& image, const Rect& dstRect,
                       QDImageScaling scaling = QDImageScaling::nearest);

// The Qt font for a QuickDraw font number, size (pixels; 0 means 12) and
// face, as the text calls use it.
QFont QDMakeFont(short fontNum, short size, short face);
