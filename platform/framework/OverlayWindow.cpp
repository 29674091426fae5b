/*
 * Shows drawing above all windows by passing it through three stages: a QuickDraw port that
 * callers draw into, an RGB copy of its pixels, and an ARGB image in which white has become
 * transparent. FlushOverlay moves the changed area through these stages, and the Qt surface paints
 * the last one. The port is made on first use, the surface only when the overlay is first shown,
 * and both live in a single shared state until DisposeOverlay.
 */
#include "framework/OverlayWindow.h"

#include "framework/Window.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <memory>

namespace {

// White without its alpha byte; pixels are masked the same way before they are compared.
constexpr QRgb kClear = 0xFFFFFF;

struct OverlaySurface : QWidget {
    OverlaySurface()
        : QWidget(nullptr,
                  Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput
                      | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // Source mode replaces pixels instead of blending, so clear pixels wipe out what was shown
        // there before.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QRect area = event->rect();
        painter.fillRect(area, Qt::transparent);
        if (!fShown->isNull())
            painter.drawImage(area.topLeft(), *fShown, area & fShown->rect());
    }

    // Points at Overlay::shown, which is given new images but keeps its address, so the pointer
    // needs no update.
    const QImage* fShown { nullptr };
};

struct Overlay {
    GrafPtr port { nullptr };
    CLongRect_AC bounds;
    QImage rgb;   // the port's pixels at the last flush (RGB32)
    QImage shown; // what the surface shows (ARGB32)
    std::unique_ptr<OverlaySurface> surface;
    bool visible { false };
};

// Never destroyed: its surface is a Qt window, which must not be torn down
// by the exit handlers after the application object has gone.
Overlay& State()
{
    static Overlay* overlay = new Overlay;
    return *overlay;
}

CLongRect_AC DisplayUnion()
{
    CLongRect_AC all;
    // The first display is taken as it is, so the empty starting rectangle plays no part in the
    // union.
    for (const CLongRect_AC& r : GetDisplayRects())
        all = all.IsEmpty() ? r : all.Union(r);
    return all;
}

void EnsureSurface()
{
    Overlay& o = State();
    // Without a Qt application there is no surface, but the port and the flushed image still work.
    if (o.surface || !QApplication::instance())
        return;
    o.surface = std::make_unique<OverlaySurface>();
    o.surface->fShown = &o.shown;
    o.surface->setGeometry(int(o.bounds.left), int(o.bounds.top), int(o.bounds.Width()), int(o.bounds.Height()));
}

} // namespace

GrafPtr GetOverlayPort()
{
    Overlay& o = State();
    // A port that is no longer valid is made again, over the displays of that moment.
    if (o.port && QDIsValidPort(o.port))
        return o.port;
    o.bounds = DisplayUnion();
    const Rect r = o.bounds.ToRect();
    if (QDNewPort(&o.port, QDPortKind::offscreen, &r) != noErr) {
        o.port = nullptr;
        return nullptr;
    }
    QDSetPortGlobalPosition(o.port, r.left, r.top);
    // ClearOverlay calls GetOverlayPort again; that ends at once because o.port is already set and
    // valid here.
    ClearOverlay();
    return o.port;
}

CLongRect_AC GetOverlayBounds()
{
    // The bounds are worked out when the port is made, so it has to exist first.
    GetOverlayPort();
    return State().bounds;
}

void ClearOverlay()
{
    GrafPtr port = GetOverlayPort();
    if (!port)
        return;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(port, nullptr);
    Rect all;
    GetPortBounds(port, &all);
    // EraseRect fills with the port's background colour and pattern, which earlier drawing may
    // have changed, so both are set to white.
    RGBColor white { 0xFFFF, 0xFFFF, 0xFFFF };
    RGBBackColor(&white);
    Pattern whitePattern;
    BackPat(GetQDGlobalsWhite(&whitePattern));
    EraseRect(&all);
    SetGWorld(savedPort, savedDevice);
}

void ShowOverlay(bool show)
{
    Overlay& o = State();
    GetOverlayPort();
    o.visible = show;
    if (show) {
        // The image is brought up to date before the surface appears, so its first paint shows the
        // current drawing.
        EnsureSurface();
        FlushOverlay();
        if (o.surface)
            o.surface->show();
    } else if (o.surface) {
        o.surface->hide();
    }
}

bool IsOverlayShown()
{
    return State().visible;
}

void FlushOverlay()
{
    Overlay& o = State();
    if (!o.port || !QDIsValidPort(o.port))
        return;
    const Rect changed = QDTakePortChangedArea(o.port);
    Rect bounds;
    GetPortBounds(o.port, &bounds);
    const QSize size(bounds.right - bounds.left, bounds.bottom - bounds.top);
    QRect area(changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top);
    // On the first flush or after a size change the new images are empty, so the whole port is
    // copied, not just the changed part.
    if (o.rgb.size() != size) {
        o.rgb = QImage(size, QImage::Format_RGB32);
        o.shown = QImage(size, QImage::Format_ARGB32);
        o.shown.fill(Qt::transparent);
        area = o.rgb.rect();
    }
    // QRect's right() and bottom() are the last pixel inside, while a Rect ends one past it: a
    // change from 10 to 20 has right() 19, and adding 1 gives 20 again.
    if (area.isEmpty()
        || !QDCopyPortPixelsToQImage(o.port, Rect { SInt16(area.top()), SInt16(area.left()),
                                                   SInt16(area.bottom() + 1), SInt16(area.right() + 1) }, o.rgb))
        return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(o.rgb.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(o.shown.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb rgb = in[x] & 0xFFFFFF;
            // White becomes 0, fully transparent; black, 0x000000, becomes 0xFF000000, fully
            // opaque.
            out[x] = rgb == kClear ? 0 : (0xFF000000u | rgb);
        }
    }
    if (o.surface && o.surface->isVisible())
        o.surface->repaint(area);
}

QImage GetOverlayImage()
{
    return State().shown;
}

void DisposeOverlay()
{
    Overlay& o = State();
    // The surface goes before the image it paints from.
    o.surface.reset();
    if (o.port && QDIsValidPort(o.port))
        DisposeGWorld(o.port);
    o.port = nullptr;
    o.rgb = QImage();
    o.shown = QImage();
    o.visible = false;
}
