#pragma once
// The insides of ports and regions, shared by the QuickDraw source files
// only (never included by a public header).

#include "graphics/QDOffscreen.h"
#include "graphics/QuickDraw.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPolygon>
#include <QRegion>

#include <cstdlib>
#include <vector>

struct OpaqueRgnHandle {
    QRegion rgn;
};

// The region being collected between OpenRgn and CloseRgn.
struct QDOpenRegion {
    QRegion shapes;              // framed shapes, combined by exclusive or
    QRegion chains;              // closed line chains, combined by exclusive or
    QPolygon chain;              // the line chain being drawn
};

// The polygon being collected between OpenPoly and ClosePoly.
struct QDOpenPolygon {
    PolyHandle poly { nullptr };
    std::vector<Point> points;
};

struct OpaqueGrafPtr {
    QDPortKind kind { QDPortKind::offscreen };
    UInt8* buffer { nullptr };   // rowBytes * height bytes, the first on a cache line
    void* allocation { nullptr }; // the calloc'd block that holds buffer
    PixMap pixMap;               // bounds = the port rectangle (moved by SetOrigin)
    PixMap* pixMapMaster { &pixMap };
    UInt32 pixState { 0 };
    Rect portRect { 0, 0, 0, 0 };  // always the pixel map's bounds (SetOrigin moves both)
    QRegion clip;                // local coordinates
    RGBColor fore { 0, 0, 0 };
    RGBColor back { 0xFFFF, 0xFFFF, 0xFFFF };
    RGBColor op { 0, 0, 0 };
    Point pnLoc { 0, 0 };
    Point pnSize { 1, 1 };
    SInt16 pnMode { patCopy };
    Pattern pnPat { { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } };
    Pattern bkPat { { 0, 0, 0, 0, 0, 0, 0, 0 } };
    int pnVis { 0 };             // < 0 while hidden
    SInt16 txFont { 0 };
    SInt16 txFace { 0 };
    SInt16 txSize { 0 };
    SInt16 txMode { srcOr };
    Point globalPos { 0, 0 };    // the buffer's top-left on the screen
    void* refCon { nullptr };
    GrafPtr recording { nullptr };
    QDOpenRegion* openRegion { nullptr };
    QDOpenPolygon* openPoly { nullptr };
    QRect changed;               // written since last taken (buffer coordinates: (0, 0) is the buffer's top-left)
    bool pixelsOut { false };    // the base address was handed out while the pixels were locked

    OpaqueGrafPtr() = default;
    OpaqueGrafPtr(const OpaqueGrafPtr&) = delete;
    OpaqueGrafPtr& operator=(const OpaqueGrafPtr&) = delete;
    ~OpaqueGrafPtr()
    {
        std::free(allocation);
        delete openRegion;
        delete openPoly;
    }

    int Width() const { return pixMap.bounds.right - pixMap.bounds.left; }
    int Height() const { return pixMap.bounds.bottom - pixMap.bounds.top; }
    // Pixel (h, v) in local coordinates; the caller keeps inside the bounds.
    UInt8* PixelAt(int h, int v) const
    {
        return reinterpret_cast<UInt8*>(pixMap.baseAddr) + std::size_t(v - pixMap.bounds.top) * std::size_t(pixMap.rowBytes)
            + std::size_t(h - pixMap.bounds.left) * 4;
    }
    // The local rectangle holding pixels.
    QRect PixelRect() const { return QRect(pixMap.bounds.left, pixMap.bounds.top, Width(), Height()); }

    // Adds a rectangle of written pixels (local coordinates) to the changed area.
    void MarkChanged(const QRect& local)
    {
        const QRect r = local.translated(-pixMap.bounds.left, -pixMap.bounds.top) & QRect(0, 0, Width(), Height());
        if (!r.isEmpty())
            changed = changed.isEmpty() ? r : changed.united(r);
    }
    void MarkAllChanged() { changed = QRect(0, 0, Width(), Height()); }
};

namespace qd {

using Port = OpaqueGrafPtr;

// The current port (never null) and the lookup of live ports.
Port* Current();
Port* Checked(GrafPtr port);                 // null unless a live port
Port* PortOfPixMap(const PixMap* pm);        // the port owning a pixel map, or null
Port* PortOfHandle(PixMapHandle pm);
// Adds a rectangle in buffer coordinates to the changed area of the port owning
// `pm` (a Core Graphics context on a port knows only its pixel map).
void MarkPixMapChanged(const PixMap* pm, const QRect& buffer);
void ForgetPort(Port* port);

// A new offscreen world (NewGWorld, NewGWorldErased): its pixels zero-filled,
// erased to a colour, or left as the allocator gave them (unfilled: the
// caller writes every byte of the buffer, padding included, before anyone
// else sees the world).
enum class WorldFill { zeroed, erased, unfilled };
QDErr MakeWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, GWorldFlags flags,
                WorldFill fill, const RGBColor* colour);
// The alpha byte erasing leaves in a world's pixels.
constexpr UInt8 kErasedAlpha = 0;
// Writes every byte of the world's buffer as NewGWorldErased leaves it:
// the colour with the erased alpha byte, and zero padding after each row.
void EraseWorldBytes(Port& port, const RGBColor& colour);

// The wide-open clip of a new port.
QRegion WideOpen();

// Rect <-> QRect (QuickDraw rectangles exclude bottom and right).
inline QRect ToQRect(const Rect& r)
{
    if (r.bottom <= r.top || r.right <= r.left)
        return QRect();
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
Rect ToRect(const QRect& r);

// Shapes as regions (local coordinates).
QRegion OvalRegion(const Rect& r);
QRegion RoundRectRegion(const Rect& r, int ovalWidth, int ovalHeight);
QRegion InsetRegion(const QRegion& rgn, int dh, int dv);
// The pixels a line from a to b covers with a pen of w x h.
QRegion LineRegion(Point a, Point b, int w, int h);
// The area a closed outline through the points encloses (odd-even rule).
QRegion PolygonRegion(const std::vector<Point>& points);
// The lines between successive points drawn with a pen of w x h.
QRegion PolylineRegion(const std::vector<Point>& points, int w, int h);
// The pixels of `shape` whose centres lie in the wedge of the oval in r
// between startAngle and startAngle + arcAngle (degrees, clockwise from the
// top, following the rectangle's proportions).
QRegion WedgeOf(const QRegion& shape, const Rect& r, int startAngle, int arcAngle);
// Rows of spans [x0, x1) from `top` on, empty spans skipped.
struct Span {
    int x0;
    int x1;
};
QRegion RegionFromRows(int top, const std::vector<Span>& rows);

// Where a port can draw: the area inside its pixels and its clip.
QRegion Drawable(const Port& port);

// Runs a drawing step on the port and, while a picture is recorded on it,
// on its recording world with the same drawing state.
template <class F>
void OnPortAndRecording(Port* port, F&& step);
Port* RecordingTarget(Port* port);           // prepared recording world, or null

// Draws a shape on the current port (and its recording): frame draws
// shape - inner with the pen, paint the shape with the pen, erase with the
// background pattern, invert, fill with fillPat.
enum class ShapeVerb { frame, paint, erase, invert, fill };
void DrawShape(ShapeVerb verb, const QRegion& shape, const QRegion& inner, const Pattern* fillPat);

// Fills an area with a pattern in a pattern mode (patCopy .. notPatBic).
void FillArea(Port& port, const QRegion& area, const Pattern& pat, short mode);
void InvertArea(Port& port, const QRegion& area);

// While a region is open on the port (OpenRgn), shapes and lines go there.
void CollectShape(Port& port, const QRegion& shape);
void CollectLine(Port& port, Point from, Point to);

// Text drawn by Qt: the glyphs in `colour` on a transparent premultiplied
// image, whose base line starts at `origin`; the text's advance, ascent and
// descent (whole pixels). TextAvailable is false (and logs once) without the
// Qt application object, which measuring and drawing need.
struct TextImage {
    QImage image;
    QPoint origin;
    int width { 0 };
    int ascent { 0 };
    int descent { 0 };
};
bool TextAvailable();
TextImage RenderText(const QFont& font, SInt16 face, const QString& text, const QColor& colour);

inline UInt8 Hi(UInt16 c) { return UInt8(c >> 8); }

} // namespace qd

template <class F>
void qd::OnPortAndRecording(Port* port, F&& step)
{
    step(*port);
    if (Port* rec = RecordingTarget(port))
        step(*rec);
}
