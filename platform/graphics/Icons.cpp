/*
 * Draws PNG icons into the current port and tests whether a point hits one. Both operations load
 * the icon afresh and get its place from the same rectangle calculation, so hit testing agrees
 * with what was drawn. The size comes from the tighter of the two scale factors, and the alignment
 * bits then place the result on each axis.
 */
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
    // For a size of 20 within 10 to 50, the start gives 10, the end 30 and the centre 20.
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

namespace {

QImage LoadIconImage(SInt16 resID)
{
    QImage icon;
    // A null image stands for each kind of failure, and both callers test for it.
    if (resID < 0 || !icon.load(QString::fromStdString(IconResourcePath(resID)), "PNG") || icon.isNull())
        return QImage();
    return icon;
}

// Where the icon of `size` lands inside `r` for `align` (empty when `r` is).
Rect PlacedIconRect(const Rect& r, IconAlignmentType align, const QSize& size)
{
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (width <= 0 || height <= 0 || size.isEmpty())
        return Rect {};
    // The smaller ratio keeps the proportions. A 32 by 32 icon in a rectangle 40 wide and 20 high
    // scales by 0.625 to 20 by 20, and centring leaves 10 free on either side.
    const double scale = std::min(double(width) / size.width(), double(height) / size.height());
    // At least one pixel remains: an icon of 100 by 1 in a 10 by 10 rectangle would otherwise
    // round to height 0.
    const short w = short(std::max(1L, std::lround(size.width() * scale)));
    const short h = short(std::max(1L, std::lround(size.height() * scale)));
    // Vertical: none 0 and centre 1 centre, top 2, bottom 3; horizontal
    // likewise in the next two bits (left 2, right 3).
    static constexpr int kWhere[4] = { 0, 0, 1, 2 };
    Rect drawn {};
    // kAlignTopLeft, 0x0A, has 2 in both bit pairs, which kWhere turns into 1, the start.
    drawn.top = place(r.top, r.bottom, h, kWhere[align & 0x3]);
    drawn.left = place(r.left, r.right, w, kWhere[(align >> 2) & 0x3]);
    drawn.bottom = short(drawn.top + h);
    drawn.right = short(drawn.left + w);
    return drawn;
}

} // namespace

OSErr PlotIconID(const Rect* theRect, IconAlignmentType align, IconTransformType transform, SInt16 resID)
{
    if (!theRect || (transform != kTransformNone && transform != kTransformSelected))
        return paramErr;
    QImage icon = LoadIconImage(resID);
    if (icon.isNull())
        return resNotFound;
    const Rect drawn = PlacedIconRect(*theRect, align, icon.size());
    // An empty rectangle is a success that draws nothing, but a missing icon has already been
    // reported by then.
    if (drawn.right <= drawn.left || drawn.bottom <= drawn.top)
        return noErr;
    if (transform == kTransformSelected) {
        // The loop reads each line as 32-bit QRgb values, so other pixel formats must be converted
        // first. ARGB32 is not premultiplied, so the colours can be halved without touching alpha.
        icon = icon.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < icon.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
            for (int x = 0; x < icon.width(); ++x)
                line[x] = qRgba(qRed(line[x]) / 2, qGreen(line[x]) / 2, qBlue(line[x]) / 2, qAlpha(line[x]));
        }
    }
    GrafPtr port = nullptr;
    GetPort(&port);
    QDDrawImageInPort(port, icon, drawn, QDImageScaling::smooth);
    return noErr;
}

Boolean PtInIconID(Point testPt, const Rect* iconRect, IconAlignmentType align, SInt16 iconID)
{
    if (!iconRect)
        return false;
    const QImage icon = LoadIconImage(iconID);
    if (icon.isNull())
        return false;
    const Rect drawn = PlacedIconRect(*iconRect, align, icon.size());
    // The right and bottom edges lie outside. An empty placement has all edges 0, so every point
    // fails here.
    if (testPt.h < drawn.left || testPt.h >= drawn.right || testPt.v < drawn.top || testPt.v >= drawn.bottom)
        return false;
    // The pixel of the icon under the point, at the icon's own size.
    const int x = std::clamp(int((testPt.h - drawn.left) * double(icon.width()) / (drawn.right - drawn.left)), 0,
                             icon.width() - 1);
    // Scales back to icon pixels: for an icon 32 high drawn 64 high, offset 21 gives 10.5 and so
    // row 10.
    const int y = std::clamp(int((testPt.v - drawn.top) * double(icon.height()) / (drawn.bottom - drawn.top)), 0,
                             icon.height() - 1);
    return qAlpha(icon.pixel(x, y)) >= 128;
}
