#include "graphics/Icons.h"

#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"
#include "system/Bundle.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {

// Where a length of `size` lies within [from, to) for one alignment
// component: 0 centres, 1 puts it at the start, 2 at the end.
short place(short from, short to, short size, int where)
{
    switch (where) {
    case 1:
        return from;
    case 2:
        return short(to - size);
    default:
        return short(from + (to - from - size) / 2);
    }
}

} // namespace

std::string IconResourcePath(SInt16 resID)
{
    return GetBundleResourcesPath() + "/icons/" + std::to_string(resID) + ".png";
}

OSErr PlotIconID(const Rect* theRect, IconAlignmentType align, IconTransformType transform, SInt16 resID)
{
    if (!theRect || transform != kTransformNone)
        return paramErr;
    if (resID < 0)
        return resNotFound;
    QImage icon;
    if (!icon.load(QString::fromStdString(IconResourcePath(resID)), "PNG") || icon.isNull())
        return resNotFound;
    const int width = theRect->right - theRect->left;
    const int height = theRect->bottom - theRect->top;
    if (width <= 0 || height <= 0)
        return noErr;
    const double scale = std::min(double(width) / icon.width(), double(height) / icon.height());
    const short w = short(std::max(1L, std::lround(icon.width() * scale)));
    const short h = short(std::max(1L, std::lround(icon.height() * scale)));
    // Vertical: none 0 and centre 1 centre, top 2, bottom 3; horizontal
    // likewise in the next two bits (left 2, right 3).
    static constexpr int kWhere[4] = { 0, 0, 1, 2 };
    Rect drawn {};
    drawn.top = place(theRect->top, theRect->bottom, h, kWhere[align & 0x3]);
    drawn.left = place(theRect->left, theRect->right, w, kWhere[(align >> 2) & 0x3]);
    drawn.bottom = short(drawn.top + h);
    drawn.right = short(drawn.left + w);
    GrafPtr port = nullptr;
    GetPort(&port);
    QDDrawImageInPort(port, icon, drawn, QDImageScaling::smooth);
    return noErr;
}
