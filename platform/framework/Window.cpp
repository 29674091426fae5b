#include "framework/Window.h"
#include "framework/WindowDevice.h"
#include "framework/DialogBehavior.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/MenusInternal.h"
#include "framework/Cursors.h"

#include "base/Ticks.h"
#include "base/MacException_AC.h"
#include "framework/EventPump.h"
#include "framework/Events.h"
#include "framework/Failures.h"
#include "framework/OverlayWindow.h"
#include "framework/TitleStrip.h"
#include "graphics/QDOffscreen.h"
#include "graphics/QDQtBridge.h"
#include "graphics/QuickDraw.h"
#include "system/Log.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QStyle>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <map>
#include <typeinfo>
#include <unordered_set>

namespace {

// The windows with a title strip (TitleStrip.h).
std::unordered_set<const TWindow*>& StripWindows()
{
    static std::unordered_set<const TWindow*> windows;
    return windows;
}


// Every window, most recently selected first.
std::vector<TWindow*>& Windows()
{
    static std::vector<TWindow*> windows;
    return windows;
}

bool IsLiveWindow(const TWindow* window)
{
    const auto& list = Windows();
    return std::find(list.begin(), list.end(), window) != list.end();
}

DisplayProvider& Provider()
{
    static DisplayProvider provider;
    return provider;
}

ModalResponder& Responder()
{
    static ModalResponder responder;
    return responder;
}

// Binds the flushes to the event loop and to the synchronous loops' pumps,
// and follows the screens, once a Qt application exists.
void EnsureHooks()
{
    static bool installed = false;
    if (installed || !QApplication::instance())
        return;
    installed = true;
    SetBackingPortFlushHook(&FlushAllWindows);
    QCoreApplication* app = QCoreApplication::instance();
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread()))
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, app, &FlushAllWindows);
    auto refresh = [] {
        if (!Provider())
            RefreshDisplays();
    };
    QObject::connect(qApp, &QGuiApplication::screenAdded, app, refresh);
    QObject::connect(qApp, &QGuiApplication::screenRemoved, app, refresh);
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, app, refresh);
}

bool HasGeometry(const QScreen* screen, const CLongRect_AC& r)
{
    const QRect g = screen->geometry();
    return g.left() == r.left && g.top() == r.top && g.width() == r.Width() && g.height() == r.Height();
}

// The screen of display `index` (GetDisplayRects' order: the main one first)
// when its geometry is `r`; otherwise the first screen with that geometry.
// A display other than the main one (index 1 and up) is never answered with
// the main screen: a second X screen starts where the main one does and may
// be as large, and a window meant for it must not fill the main screen.
QScreen* ScreenWithGeometry(const CLongRect_AC& r, short index = -1)
{
    if (Provider() || !QGuiApplication::instance())
        return nullptr;
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    if (index >= 0 && index < screens.size() && HasGeometry(screens[index], r))
        return screens[index];
    for (QScreen* screen : screens)
        if (HasGeometry(screen, r) && !(index > 0 && screen == primary))
            return screen;
    return nullptr;
}

// The shown window that is in front of the others of its layer: the window a
// click does not need to activate.
bool IsFrontWindow(const TWindow* window)
{
    for (TWindow* w : GetWindowList())
        if (w->IsShown() && w->GetLevel() == window->GetLevel())
            return w == window;
    return false;
}

// The surface of the window that last became key: a window that never
// becomes key hands the activation back to it.
QPointer<QWidget>& LastKeySurface()
{
    static QPointer<QWidget> surface;
    return surface;
}

// The level of a window while it is posed (the Mac's modal panel level):
// above the floating windows, below the alert panels.
constexpr long kModalPanelWindowLevel = 8;

// The window system keeps one "stays on top" layer, and a window shown or
// raised there goes above the others in it: the shown windows of a higher
// level than `window` are raised again above it, the lowest first, and an
// alert that is up (a Qt modal dialog, no framework window) above them all.
void RaiseWindowsAbove(const TWindow* window)
{
    const std::vector<TWindow*> order = GetWindowList();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        TWindow* w = *it;
        if (w != window && w->IsShown() && w->GetLevel() > window->GetLevel())
            if (QWidget* surface = w->GetSurface(); surface && surface->isVisible())
                surface->raise();
    }
    if (QWidget* alert = QApplication::activeModalWidget(); alert && alert->isVisible()) {
        bool isWindowSurface = false;
        for (TWindow* w : order)
            isWindowSurface = isWindowSurface || (w->IsShown() && w->GetSurface() == alert);
        if (!isWindowSurface)
            alert->raise();
    }
}

bool IsWholeDisplay(const CLongRect_AC& r)
{
    for (const CLongRect_AC& display : GetDisplayRects())
        if (display == r)
            return true;
    return false;
}

} // namespace

struct TWindow::FlushState {
    QImage shown;  // what the surface shows (RGB32, the port's size); null before the first flush
    QRect last;    // what the last flush copied
};

// The top-level widget: paints the last flushed picture of the backing port
// and reports moves and resizes made by the window system.
struct TWindow::Surface : QWidget {
    explicit Surface(TWindow* owner)
        : fOwner(owner)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const QRect area = event->rect();
        if (!fOwner) {
            painter.fillRect(area, Qt::white);
            return;
        }
        const int top = SurfaceContentTop(fOwner);
        QRegion rest(area);
        if (top > 0) {
            const QRect strip(0, 0, width(), top);
            if (area.intersects(strip))
                PaintTitleStrip(painter, strip);
            rest = rest.subtracted(strip);
        }
        const QImage& shown = fOwner->fFlush->shown;
        const QRect drawn = area & shown.rect().translated(0, top);
        if (!drawn.isEmpty())
            painter.drawImage(drawn.topLeft(), shown, drawn.translated(0, -top));
        rest = rest.subtracted(drawn);
        for (const QRect& r : rest)
            painter.fillRect(r, Qt::white);
    }

    // The strip of a window that draws its own title: light grey, a line
    // below, the title centred.
    void PaintTitleStrip(QPainter& painter, const QRect& strip)
    {
        painter.fillRect(strip, QColor(0xE4, 0xE4, 0xE4));
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawLine(strip.left(), strip.bottom(), strip.right(), strip.bottom());
        painter.setPen(Qt::black);
        painter.drawText(strip.adjusted(4, 0, -4, -1), Qt::AlignCenter,
                         QString::fromStdString(fOwner->GetTitle().ToUtf8()));
    }

    void mousePressEvent(QMouseEvent* event) override { Click(event, kSingleClick); }

    // The mouse moving over the surface shows the cursor of the view under it.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!fOwner)
            return;
        const QPoint local = event->position().toPoint();
        const short id = fOwner->ViewAt(CLongPoint_AC(local.x(), local.y()))->GetCursorID();
        const CursHandle cursor = id != kArrowCursorID ? GetCursor(id) : nullptr;
        if (cursor)
            SetCursor(*cursor);
        else
            InitCursor();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override { Click(event, kDoubleClick); }

    // A click on the surface (not on a native control) goes to the views.
    void Click(QMouseEvent* event, EMouseDownType type)
    {
        if (!fOwner || event->button() != Qt::LeftButton)
            return;
        QPoint local = event->position().toPoint();
        const bool inStrip = local.y() < SurfaceContentTop(fOwner);
        local.ry() -= SurfaceContentTop(fOwner);
        TToolboxEvent toolboxEvent = MouseDownEventFromQt(*event);
        toolboxEvent.fClickCount = type == kDoubleClick ? 2 : 1;
        TWindowEvent windowEvent;
        windowEvent.where = CLongPoint_AC(local.x(), local.y());
        windowEvent.event = &toolboxEvent;
        windowEvent.clickType = type;
        // The click may close the window: the surface then outlives it
        // until this event is over (see ~TWindow).
        ++fDispatching;
        TWindow* owner = fOwner;
        bool handleClick = true;
        if (!IsFrontWindow(owner)) {
            windowEvent.kind = kEventWindowGetClickActivation;
            if (owner->HandleWindowEvent(nullptr, windowEvent) != noErr)
                windowEvent.clickActivation = kActivateAndHandleClick;
            handleClick = windowEvent.clickActivation == kActivateAndHandleClick;
            if (handleClick && fOwner)
                owner->Select();
        } else {
            // The front window that a command took the target from gets it
            // back with the click, as the active window it is.
            owner->TakeTarget();
        }
        if (handleClick && fOwner) {
            if (!inStrip)
                windowEvent.kind = kEventWindowClickContentRgn;
            else if (event->modifiers() & Qt::ControlModifier)
                windowEvent.kind = kEventWindowPathSelect; // Command-click on the title
            else
                windowEvent.kind = kEventWindowClickDragRgn;
            owner->HandleWindowEvent(nullptr, windowEvent);
        }
        --fDispatching;
    }

    // The window system activating the window (a click, the window switcher)
    // asks the window as a click would: a window that hands its activation on
    // (TNoTouchWindow) does so here.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && fOwner) {
            if (fOwner->CanBecomeKeyWindow()) {
                LastKeySurface() = this;
            } else if (QWidget* key = LastKeySurface(); key && key != this && key->isVisible()) {
                // Some window systems activate every window they show.
                key->activateWindow();
                return QWidget::event(event);
            }
        }
        if (event->type() == QEvent::WindowActivate && fOwner && fDispatching == 0) {
            TWindowEvent activation;
            activation.kind = kEventWindowGetClickActivation;
            activation.where = CLongPoint_AC(-1, -1);
            ++fDispatching;
            fOwner->HandleWindowEvent(nullptr, activation);
            if (fOwner)
                fOwner->TakeTarget();
            --fDispatching;
        }
        if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) && fOwner)
            fOwner->Activate(event->type() == QEvent::WindowActivate);
        return QWidget::event(event);
    }

    void moveEvent(QMoveEvent*) override { Report(); }
    void resizeEvent(QResizeEvent*) override { Report(); }

    void closeEvent(QCloseEvent* event) override
    {
        // The window decides (a modal window is closed by its controls only);
        // it is closed later, not inside the widget's own event.
        event->ignore();
        if (!fOwner)
            return;
        TWindow* owner = fOwner;
        QTimer::singleShot(0, qApp, [owner] {
            if (!IsLiveWindow(owner))
                return;
            TWindowEvent close;
            close.kind = kEventWindowClose;
            try {
                owner->HandleWindowEvent(nullptr, close);
            } catch (const CMacException_AC& e) {
                // A window that refuses to close (its save question was
                // cancelled) or fails to: reported as the dispatcher does.
                ShowFailure(e);
            }
        });
    }

    void Report()
    {
        if (!fOwner || !isWindow() || fOwner->fSettingGeometry)
            return;
        const QRect g = geometry();
        const int top = SurfaceContentTop(fOwner);
        fOwner->SurfaceGeometryChanged(g.left(), g.top() + top, g.width(), g.height() - top);
    }

    TWindow* fOwner;
    int fDispatching { 0 };
};

struct TWindow::InvalidArea {
    QRegion region;
};

// ---- Construction ------------------------------------------------------------------

namespace {

// The handler that was the target last inside each window.
std::map<const TWindow*, TEventHandler*>& WindowTargets()
{
    static std::map<const TWindow*, TEventHandler*> targets;
    return targets;
}

void NoteTarget(TEventHandler* handler, bool destroyed)
{
    auto& targets = WindowTargets();
    if (destroyed) {
        targets.erase(static_cast<const TWindow*>(static_cast<const void*>(handler)));
        std::erase_if(targets, [handler](const auto& entry) { return entry.second == handler; });
        return;
    }
    if (auto* view = dynamic_cast<TView*>(handler))
        if (TWindow* window = view->GetWindow())
            targets[window] = handler;
}

// The front shown window that can take the target (no floating window).
TWindow* FrontTargetWindow()
{
    for (TWindow* window : GetWindowList())
        if (window->IsShown() && !window->IsFloating() && window->CanBecomeKeyWindow())
            return window;
    return nullptr;
}

bool TargetIsIn(const TWindow* window)
{
    if (!gApplication)
        return false;
    auto* view = dynamic_cast<TView*>(gApplication->GetTarget());
    return view && view->GetWindow() == window;
}

} // namespace

TWindow::TWindow(WindowKind kind)
    : fKind(kind)
    , fInvalid(std::make_unique<InvalidArea>())
    , fFlush(std::make_unique<FlushState>())
{
    SetTargetHook(NoteTarget);
    TView::Show(false, false);
    Windows().push_back(this);
}

TWindow::TWindow(const TWindow& other)
    : TView(other)
    , fKind(other.fKind)
    , fInvalid(std::make_unique<InvalidArea>())
    , fFlush(std::make_unique<FlushState>())
    , fTitle(other.fTitle)
    , fAlpha(other.fAlpha)
    , fLevel(other.fLevel)
    , fDisplayIndex(other.fDisplayIndex)
{
    if (HasTitleStrip(&other))
        StripWindows().insert(this);
    TView::Show(false, false);
    Windows().push_back(this);
}

TWindow::~TWindow()
{
    // Commands of the window and of its views go first, while every view is
    // whole: the last one is committed (Undo is disabled then).
    if (gApplication) {
        std::vector<TView*> views { this };
        for (std::size_t i = 0; i < views.size(); ++i)
            for (TView* sub : views[i]->GetSubViews())
                views.push_back(sub);
        for (TView* view : views)
            gApplication->DropCommandsOfContext(view);
    }
    StripWindows().erase(this);
    const bool heldTarget = TargetIsIn(this);
    WindowTargets().erase(this);
    auto& list = Windows();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The target goes back to the window now in front.
    if (heldTarget)
        for (TWindow* window : GetWindowList())
            if (window->IsShown() && !window->IsFloating() && window->CanBecomeKeyWindow()) {
                window->TakeTarget();
                break;
            }
    if (fModalLoop)
        static_cast<QEventLoop*>(fModalLoop)->quit();
    // The subviews go while the surface still exists: native controls take
    // their widgets off it.
    DeleteAllSubViews();
    if (fSurface && fSurface->fDispatching > 0) {
        Surface* surface = fSurface.release();
        surface->fOwner = nullptr;
        surface->hide();
        surface->deleteLater();
    }
    fSurface.reset();
    if (fPort)
        DisposeGWorld(fPort);
}

TWindow* TWindow::GetWindow() const
{
    return const_cast<TWindow*>(this);
}

void TWindow::SetKind(WindowKind kind)
{
    fKind = kind;
    if (fSurface)
        ApplyFlags();
}

long CGWindowLevelForKey(int key)
{
    switch (key) {
    case kCGFloatingWindowLevelKey:
        return 3;
    case kCGPopUpMenuWindowLevelKey:
        return 101;
    default:
        return 0;
    }
}

long TWindow::GetLevel() const
{
    const long level = fLevel >= 0
        ? fLevel
        : CGWindowLevelForKey(IsFloating() ? kCGFloatingWindowLevelKey : kCGNormalWindowLevelKey);
    // A posed window, and a modal one shown while its caller goes on (a
    // sheet), comes above the floating windows, as the Mac's modal dialogs
    // and panels do, for as long as it is up.
    return fPosing || fKind == WindowKind::modal ? std::max(level, kModalPanelWindowLevel) : level;
}

void TWindow::SetLevel(long level)
{
    fLevel = std::max(0L, level);
    if (fSurface)
        ApplyFlags();
}

void TWindow::SetTitle(const CStr255_AC& title)
{
    fTitle = title;
    if (fSurface) {
        fSurface->setWindowTitle(QString::fromStdString(title.ToUtf8()));
        if (HasTitleStrip(this) && fSurface->isVisible())
            fSurface->update(0, 0, fSurface->width(), kTitleStripHeight);
    }
}

void SetWindowTitleStrip(TWindow* window, bool on)
{
    if (!window || on == HasTitleStrip(window))
        return;
    if (on)
        StripWindows().insert(window);
    else
        StripWindows().erase(window);
    if (QWidget* surface = QApplication::instance() ? window->GetSurface() : nullptr) {
        const CLongRect_AC frame = window->GetFrame();
        const int top = SurfaceContentTop(window);
        if (frame.Width() > 0 && frame.Height() > 0)
            surface->setGeometry(int(frame.left), int(frame.top) - top, int(frame.Width()), int(frame.Height()) + top);
        surface->update();
    }
}

bool HasTitleStrip(const TWindow* window)
{
    return StripWindows().count(window) != 0;
}

int SurfaceContentTop(const TWindow* window)
{
    return HasTitleStrip(window) ? kTitleStripHeight : 0;
}

CStr255_AC TWindow::GetTitle() const
{
    return fTitle;
}

// ---- Ports and surface -----------------------------------------------------------------

WindowPtr TWindow::GetMacWindow()
{
    EnsurePort();
    return fPort;
}

TWindow* TWindow::FromPort(GrafPtr port)
{
    if (!port || !QDIsValidPort(port) || QDGetPortKind(port) != QDPortKind::window)
        return nullptr;
    auto* window = static_cast<TWindow*>(QDGetPortRefCon(port));
    return IsLiveWindow(window) ? window : nullptr;
}

void TWindow::EnsurePort()
{
    if (fPort)
        return;
    const CLongPoint_AC size = GetSize();
    const Rect bounds { 0, 0, short(std::clamp<long>(size.v, 1, 32767)), short(std::clamp<long>(size.h, 1, 32767)) };
    if (QDNewPort(&fPort, QDPortKind::window, &bounds) != noErr || !fPort) {
        fPort = nullptr;
        return;
    }
    QDSetPortRefCon(fPort, this);
    const CLongRect_AC frame = GetFrame();
    QDSetPortGlobalPosition(fPort, short(frame.left), short(frame.top));
    ForceRedraw();
}

void TWindow::ResizePort()
{
    if (!fPort)
        return;
    const CLongPoint_AC size = GetSize();
    const Rect bounds { 0, 0, short(std::clamp<long>(size.v, 1, 32767)), short(std::clamp<long>(size.h, 1, 32767)) };
    Rect old;
    GetPortBounds(fPort, &old);
    if (old.right - old.left != bounds.right || old.bottom - old.top != bounds.bottom)
        UpdateGWorld(&fPort, 32, &bounds, nullptr, nullptr, clipPix);
    const CLongRect_AC frame = GetFrame();
    QDSetPortGlobalPosition(fPort, short(frame.left), short(frame.top));
}

QWidget* TWindow::GetSurface()
{
    if (!fSurface && QApplication::instance()) {
        EnsureHooks();
        fSurface = std::make_unique<Surface>(this);
        ApplyFlags();
        fSurface->setWindowTitle(QString::fromStdString(fTitle.ToUtf8()));
        if (fAlpha < 1.0)
            fSurface->setWindowOpacity(fAlpha);
        ApplyGeometryToSurface();
    }
    return fSurface.get();
}

QImage TWindow::GetSurfaceImage() const
{
    return fFlush->shown;
}

void TWindow::Flush()
{
    fFlush->last = QRect();
    if (!fPort)
        return;
    const Rect changed = QDTakePortChangedArea(fPort);
    Rect bounds;
    GetPortBounds(fPort, &bounds);
    const QSize size(bounds.right - bounds.left, bounds.bottom - bounds.top);
    QImage& shown = fFlush->shown;
    QRect area(changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top);
    if (shown.size() != size) {
        // First flush, or the port changed size: the image starts over.
        shown = QImage(size, QImage::Format_RGB32);
        area = shown.rect();
    }
    if (area.isEmpty() || !QDCopyPortPixelsToQImage(fPort, Rect { SInt16(area.top()), SInt16(area.left()),
                                 SInt16(area.bottom() + 1), SInt16(area.right() + 1) }, shown))
        return;
    fFlush->last = area;
    if (fSurface && fSurface->isVisible())
        fSurface->repaint(area.translated(0, SurfaceContentTop(this)));
}

CLongRect_AC TWindow::GetLastFlushArea() const
{
    const QRect& r = fFlush->last;
    return r.isEmpty() ? CLongRect_AC() : CLongRect_AC(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

void FlushAllWindows()
{
    const std::vector<TWindow*> list = Windows();
    for (TWindow* window : list)
        if (IsLiveWindow(window) && window->IsShown())
            window->Flush();
    FlushOverlay();
}

void UpdateAllWindows()
{
    for (TWindow* window : GetWindowList()) {
        if (window->IsShown() && window->HasInvalidArea())
            window->UpdateWindow();
    }
}

// ---- Geometry ------------------------------------------------------------------------

void TWindow::SetFrame(const CLongRect_AC& requested, bool redraw)
{
    // A shown window the program moves stays on its screen below the menu
    // bar; where the operator or the window system put it is theirs.
    const CLongRect_AC frame = fSettingGeometry ? requested : FrameOnScreen(requested);
    const CLongRect_AC old = GetFrame();
    if (frame == old)
        return;
    TView::SetFrame(frame, false);
    ResizePort();
    if (frame.Width() != old.Width() || frame.Height() != old.Height() || redraw)
        ForceRedraw();
    if (fSurface && !fSettingGeometry)
        ApplyGeometryToSurface();
}

void TWindow::SurfaceGeometryChanged(long left, long top, long width, long height)
{
    const CLongRect_AC r(SInt32(left), SInt32(top), SInt32(left + width), SInt32(top + height));
    if (r == GetFrame())
        return;
    fSettingGeometry = true;
    SetFrame(r, false);
    fSettingGeometry = false;
    if (IsShown())
        UpdateWindow();
}

QScreen* TWindow::FullScreenTarget() const
{
    const CLongRect_AC frame = GetFrame();
    return IsWholeDisplay(frame) ? ScreenWithGeometry(frame, fDisplayIndex) : nullptr;
}

void TWindow::ShowFullScreenOn(QScreen* screen)
{
    fSettingGeometry = true;
    // Put on its screen before it is shown: a surface shown first on the
    // main screen and moved after (to another X screen, where it is made
    // anew) can stay there, full screen, over the operator's work.
    fSurface->setScreen(screen);
    // Moved while shown, the surface is made anew on the other screen and
    // hidden on the way; it is shown again below.
    if (!fSurface->isVisible())
        fSurface->hide();
    fSurface->setGeometry(screen->geometry());
    fSurface->showFullScreen();
    if (fDisplayIndex > 0 && fSurface->screen() != screen) {
        // The window system kept it elsewhere: a customers' window shows
        // nothing rather than cover the main screen.
        NSLog("TWindow::ShowFullScreenOn: '%s' did not reach the screen '%s'; it stays hidden", fTitle.ToUtf8().c_str(),
              screen->name().toUtf8().constData());
        fSurface->hide();
    }
    fSettingGeometry = false;
}

void TWindow::ApplyGeometryToSurface()
{
    if (!fSurface)
        return;
    const CLongRect_AC frame = GetFrame();
    if (fSurface->isVisible()) {
        if (QScreen* screen = FullScreenTarget()) {
            ShowFullScreenOn(screen);
            return;
        }
    }
    fSettingGeometry = true;
    if (fSurface->isFullScreen()) {
        // showNormal() would also show a hidden surface.
        if (fSurface->isVisible())
            fSurface->showNormal();
        else
            fSurface->setWindowState(fSurface->windowState() & ~Qt::WindowFullScreen);
    }
    const int top = SurfaceContentTop(this);
    if (frame.Width() > 0 && frame.Height() > 0)
        fSurface->setGeometry(int(frame.left), int(frame.top) - top, int(frame.Width()), int(frame.Height()) + top);
    fSettingGeometry = false;
}

void TWindow::ApplyFlags()
{
    if (!fSurface)
        return;
    Qt::WindowFlags flags;
    switch (fKind) {
    case WindowKind::document:
        flags = Qt::Window;
        break;
    case WindowKind::modal:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    case WindowKind::floating:
        flags = Qt::Tool | Qt::WindowStaysOnTopHint;
        break;
    case WindowKind::plain:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    }
    if (GetLevel() > CGWindowLevelForKey(kCGNormalWindowLevelKey))
        flags |= Qt::WindowStaysOnTopHint;
    const bool mayTakeFocus = CanBecomeKeyWindow();
    if (!mayTakeFocus)
        flags |= Qt::WindowDoesNotAcceptFocus;
    fSurface->setAttribute(Qt::WA_ShowWithoutActivating, !mayTakeFocus);
    fSurface->setFocusPolicy(mayTakeFocus ? Qt::StrongFocus : Qt::NoFocus);
    const bool visible = fSurface->isVisible();
    fSurface->setWindowFlags(flags);
    fSurface->setWindowModality(fKind == WindowKind::modal || fPosing ? Qt::ApplicationModal : Qt::NonModal);
    if (visible) {
        // Shown again, the surface is on top of its layer: the windows that
        // stay above it go back above it.
        fSurface->show();
        RaiseWindowsAbove(this);
    }
}

namespace {

// The margins the window manager last put around a window it framed.
struct SeenMargins {
    CLongRect_AC margins;
    bool seen { false };
};

SeenMargins& LastFrameMargins()
{
    static SeenMargins margins;
    return margins;
}

bool WindowManagerFrames() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// The display rectangle `frame` mostly lies on (the first display when it
// lies on none).
CLongRect_AC ScreenRectFor(CLongRect_AC frame)
{
    const std::vector<CLongRect_AC> displays = GetDisplayRects();
    if (displays.empty())
        return CLongRect_AC(0, 0, 1024, 768);
    const CLongRect_AC* best = &displays.front();
    long long bestArea = 0;
    for (const CLongRect_AC& display : displays) {
        const CLongRect_AC overlap = display.Intersect(frame);
        const long long area = overlap.IsEmpty() ? 0 : (long long)overlap.Width() * overlap.Height();
        if (area > bestArea) {
            bestArea = area;
            best = &display;
        }
    }
    return *best;
}

} // namespace

CLongRect_AC DecoratedWindowMargins()
{
    if (!WindowManagerFrames())
        return CLongRect_AC(0, 0, 0, 0);
    if (LastFrameMargins().seen)
        return LastFrameMargins().margins;
    // Not framed yet: its title bar will stand above the frame.
    return CLongRect_AC(0, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4, 0, 0);
}

CLongRect_AC TWindow::GetFrameMargins() const
{
    if (fKind == WindowKind::plain || !WindowManagerFrames())
        return CLongRect_AC(0, 0, 0, 0);
    if (fSurface && ((fSurface->windowFlags() & Qt::FramelessWindowHint) || fSurface->isFullScreen()))
        return CLongRect_AC(0, 0, 0, 0);
    if (fSurface && fSurface->isVisible()) {
        const QRect inner = fSurface->geometry();
        const QRect around = fSurface->frameGeometry();
        if (around != inner) {
            const CLongRect_AC margins(std::max(0, inner.left() - around.left()), std::max(0, inner.top() - around.top()),
                                       std::max(0, around.right() - inner.right()),
                                       std::max(0, around.bottom() - inner.bottom()));
            LastFrameMargins() = { margins, true };
            return margins;
        }
    }
    return DecoratedWindowMargins();
}

CLongRect_AC TWindow::GetOuterFrame() const
{
    CLongRect_AC outer = GetFrame();
    if (!fSurface || !fSurface->isVisible())
        return outer;
    const CLongRect_AC margins = GetFrameMargins();
    outer.left -= margins.left;
    outer.top -= margins.top;
    outer.right += margins.right;
    outer.bottom += margins.bottom;
    return outer;
}

CLongRect_AC TWindow::FrameOnScreen(CLongRect_AC frame) const
{
    if (!fSurface || !fSurface->isVisible() || fSurface->isFullScreen() || fDisplayIndex > 0 || IsWholeDisplay(frame)
        || frame.Width() <= 0 || frame.Height() <= 0)
        return frame;
    CLongRect_AC screen = ScreenRectFor(frame);
    screen.top += ApplicationMenuBarInset(screen.left, screen.top);
    const CLongRect_AC margins = GetFrameMargins();
    const long left = frame.left - margins.left;
    const long top = frame.top - SurfaceContentTop(this) - margins.top;
    const long right = frame.right + margins.right;
    const long bottom = frame.bottom + margins.bottom;
    // Moved only along a side it fits on: a window larger than the screen
    // (the confirmation that covers it, borders hidden past its edges)
    // keeps its place that way.
    long dh = 0, dv = 0;
    if (right - left <= screen.Width()) {
        dh = right > screen.right ? screen.right - right : 0;
        if (left + dh < screen.left)
            dh = screen.left - left;
    }
    if (bottom - top <= screen.Height()) {
        dv = bottom > screen.bottom ? screen.bottom - bottom : 0;
        if (top + dv < screen.top)
            dv = screen.top - top;
    }
    CLongRect_AC kept = frame;
    kept.left += SInt32(dh);
    kept.right += SInt32(dh);
    kept.top += SInt32(dv);
    kept.bottom += SInt32(dv);
    return kept;
}

void TWindow::KeepOnScreen()
{
    const CLongRect_AC kept = FrameOnScreen(GetFrame());
    if (kept != GetFrame())
        SetFrame(kept, false);
}

CLongRect_AC TWindow::GetScreenRect() const
{
    return ScreenRectFor(GetFrame());
}

GDHandle GetMaxIntersectedDevice(const TWindow& window)
{
    const CLongRect_AC screen = window.GetScreenRect();
    for (GDHandle device = GetDeviceList(); device; device = GetNextDevice(device)) {
        const Rect& r = (*device)->gdRect;
        if (r.left == screen.left && r.top == screen.top && r.right == screen.right && r.bottom == screen.bottom)
            return device;
    }
    return nullptr;
}

// ---- Showing -------------------------------------------------------------------------

void TWindow::Show(bool state, bool redraw)
{
    if (state == IsShown())
        return;
    TView::Show(state, false);
    if (state) {
        EnsurePort();
        if (redraw)
            ForceRedraw();
        UpdateWindow();
        if (QWidget* surface = GetSurface()) {
            if (QScreen* screen = FullScreenTarget())
                ShowFullScreenOn(screen);
            else
                surface->show();
            ApplyGeometryToSurface();
            // No window opens under the menu bar or past its screen's
            // edges, title bar and border included: placed now by the
            // margins the window manager gave the last window it framed,
            // and again by its own once it has framed this one.
            KeepOnScreen();
            if (GetFrameMargins() != CLongRect_AC(0, 0, 0, 0))
                QTimer::singleShot(250, surface, [this] {
                    if (IsShown())
                        KeepOnScreen();
                });
            surface->repaint();
            RaiseWindowsAbove(this);
        }
        RaiseApplicationMenuBar(); // the menu bar stays above every window
        // A window shown in front of the others of its kind serves the menus.
        if (FrontTargetWindow() == this)
            TakeTarget();
    } else {
        if (fSurface)
            fSurface->hide();
        // A hidden window serves no menus: the front shown window of its
        // kind takes the target, as the Mac activates the next window.
        if (TargetIsIn(this) || (gApplication && gApplication->GetTarget() == this))
            if (TWindow* next = FrontTargetWindow())
                next->TakeTarget();
    }
}

void TWindow::Open()
{
    Show(true, true);
    Select();
}

void TWindow::Select()
{
    auto& list = Windows();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.insert(list.begin(), this);
    if (fSurface && fSurface->isVisible()) {
        fSurface->raise();
        if (CanBecomeKeyWindow())
            fSurface->activateWindow();
    }
    RaiseWindowsAbove(this);
    RaiseApplicationMenuBar();
    TakeTarget();
}

void TWindow::SendToBack()
{
    auto& list = Windows();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
    if (fSurface && fSurface->isVisible())
        fSurface->lower();
}

void TWindow::TakeTarget()
{
    if (!gApplication || IsFloating() || !CanBecomeKeyWindow() || !IsShown() || TargetIsIn(this))
        return;
    auto found = WindowTargets().find(this);
    TEventHandler* target = found != WindowTargets().end() && found->second ? found->second : this;
    target->BecomeTarget();
}

void TWindow::Activate(bool)
{
}

void TWindow::Close()
{
    if (fPosing) {
        fFreeAfterPose = true;
        Dismiss(kNoIdentifier);
        return;
    }
    Show(false, false);
    Free();
}

// ---- Drawing -------------------------------------------------------------------------

void TWindow::InvalidateWindowRect(const CLongRect_AC& area)
{
    const CLongRect_AC r = area.Intersect(GetExtent());
    if (r.IsEmpty())
        return;
    fInvalid->region += QRect(int(r.left), int(r.top), int(r.Width()), int(r.Height()));
    ScheduleUpdate();
}

bool TWindow::HasInvalidArea() const
{
    return !fInvalid->region.isEmpty();
}

void TWindow::ScheduleUpdate()
{
    if (fUpdateScheduled || !IsShown() || !QApplication::instance())
        return;
    QWidget* surface = GetSurface();
    if (!surface)
        return;
    fUpdateScheduled = true;
    // The surface may outlive the window for a moment (a click that closed
    // it): the window is looked up, not trusted.
    QTimer::singleShot(0, surface, [window = this] {
        if (!IsLiveWindow(window))
            return;
        window->fUpdateScheduled = false;
        if (window->IsShown())
            window->UpdateWindow();
    });
}

void TWindow::UpdateWindow()
{
    if (!fInvalid->region.isEmpty()) {
        EnsurePort();
        const QRegion region = fInvalid->region;
        fInvalid->region = QRegion();
        CGrafPtr savedPort = nullptr;
        GDHandle savedDevice = nullptr;
        GetGWorld(&savedPort, &savedDevice);
        for (const QRect& r : region)
            DrawContents(CLongRect_AC(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
        if (savedPort && QDIsValidPort(savedPort))
            SetGWorld(savedPort, savedDevice);
    }
    Flush();
}

void TWindow::Draw(const CLongRect_AC& area)
{
    PenNormal();
    ForeColor(blackColor);
    BackColor(whiteColor);
    Pattern white;
    BackPat(GetQDGlobalsWhite(&white));
    const Rect r = area.ToRect();
    EraseRect(&r);
}

// ---- Window events -------------------------------------------------------------------

namespace {
TButton* WayOutButton(TWindow* window);
void PressAsOperator(TButton* button);

// The buttons whose press ends a posed window when it reaches the window:
// 'ok  ', 'canc', 'cncl' and the default button.
bool EndsThePose(const TView* view)
{
    const auto* button = dynamic_cast<const TButton*>(view);
    if (!button)
        return false;
    const IDType id = button->GetIdentifier();
    return id == MakeOSType("ok  ") || id == MakeOSType("canc") || id == MakeOSType("cncl") || button->IsDefault();
}
} // namespace

OSStatus TWindow::HandleWindowEvent(void*, TWindowEvent& event)
{
    switch (event.kind) {
    case kEventWindowClickContentRgn:
        HandleMouseDown(event.where, event.event, CPoint_AC(2, 2), event.clickType);
        return noErr;
    case kEventWindowClose:
        if (fPosing) {
            // The close box of a posed window is its way out, as Escape.
            if (TButton* button = WayOutButton(this))
                PressAsOperator(button);
        } else if (fKind != WindowKind::modal) {
            Close();
        }
        return noErr;
    default:
        return eventNotHandledErr;
    }
}

// ---- Modal use ------------------------------------------------------------------------

namespace {
TButton* CancelButtonIn(TWindow* window);
}

IDType TWindow::PoseModally()
{
    fPosing = true;
    fDismissed = false;
    fFreeAfterPose = false;
    fDismissedBy = kNoIdentifier;
    if (fSurface)
        ApplyFlags();
    Show(true, true);
    Select();
    if (Responder()) {
        // A test's responder answers at once: nobody waits at the window,
        // so the companions' commands are not held for it.
        ModalDialogScope modal([this] { Dismiss(MakeOSType("canc")); }, true);
        const IDType answer = Responder()(this);
        if (!fDismissed)
            fDismissedBy = answer;
    } else if (!fDismissed && QApplication::instance()) {
        // Its cancel button's answer, or its cancel's, when the dialog must go.
        ModalDialogScope modal([this] {
            TButton* cancel = CancelButtonIn(this);
            Dismiss(cancel ? cancel->GetIdentifier() : MakeOSType("canc"));
        }, fWaitsForCompanions);
        QEventLoop loop;
        fModalLoop = &loop;
        loop.exec();
        fModalLoop = nullptr;
    }
    fPosing = false;
    const IDType answer = fDismissedBy;
    if (fFreeAfterPose) {
        Show(false, false);
        Free();
        return answer;
    }
    if (fSurface)
        ApplyFlags();
    return answer;
}

void TWindow::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event)
{
    if (eventNumber == mButtonHit && fPosing)
        if (auto* button = dynamic_cast<TView*>(source); button && button->GetWindow() == this) {
            const IDType id = button->GetIdentifier();
            // A dialog (its behaviour 'dlog') ends with any of its buttons.
            if (GetDialogBehavior(this) && id != kNoIdentifier)
                Dismiss(id);
            // A window of no class of its own has nothing else to do with
            // a push button: any of them ends it, as a dialog's do.
            else if (typeid(*this) == typeid(TWindow) && id != kNoIdentifier && dynamic_cast<TButton*>(button))
                Dismiss(id);
            // A window class of its own that leaves the press of its OK,
            // Cancel or default button to the framework is ended by it.
            else if (EndsThePose(button))
                Dismiss(id);
        }
    TView::DoEvent(eventNumber, source, event);
}

namespace {

// A button the operator could press: shown, enabled and not dimmed.
bool CanBePressed(const TButton* button)
{
    return button && button->IsShownInWindow() && button->IsEnabledInWindow() && !button->IsDimmed();
}

TButton* DefaultButtonIn(TView* view)
{
    for (TView* sub : view->GetSubViews()) {
        if (auto* button = dynamic_cast<TButton*>(sub); button && button->IsDefault() && CanBePressed(button))
            return button;
        if (TButton* inside = DefaultButtonIn(sub))
            return inside;
    }
    return nullptr;
}

TButton* CancelButtonIn(TWindow* window)
{
    for (IDType id : { MakeOSType("canc"), MakeOSType("cncl") })
        if (auto* button = dynamic_cast<TButton*>(window->FindSubView(id)); CanBePressed(button))
            return button;
    return nullptr;
}

// The button that ends a posed window without a choice of its own: its
// cancel button, else its default button (a window whose one answer is
// "Done" or "OK"); null when neither can be pressed.
TButton* WayOutButton(TWindow* window)
{
    if (TButton* cancel = CancelButtonIn(window))
        return cancel;
    return DefaultButtonIn(window);
}

void PressAsOperator(TButton* button)
{
    // The press goes up the view chain as the operator's click does.
    EventRecord record;
    record.what = mouseUp;
    record.modifiers = GetCurrentKeyModifiers();
    TToolboxEvent press(record);
    button->DoEvent(mButtonHit, button, &press);
}

} // namespace

void TWindow::DoKeyEvent(TToolboxEvent* event)
{
    if (event && event->fEventRecord.what == keyDown && !event->IsCommandKeyPressed()) {
        const unsigned char character = event->GetCharacter();
        TButton* button = nullptr;
        if (character == kReturnCharCode || character == kEnterCharCode)
            button = DefaultButtonIn(this);
        else if (character == kEscapeCharCode && event->GetKeyCode() == kVK_Escape)
            button = fPosing ? WayOutButton(this) : CancelButtonIn(this);
        if (button) {
            PressAsOperator(button);
            return;
        }
    }
    TView::DoKeyEvent(event);
}

void TWindow::Dismiss(IDType identifier)
{
    if (!fPosing || fDismissed)
        return;
    fDismissed = true;
    fDismissedBy = identifier;
    if (fModalLoop)
        static_cast<QEventLoop*>(fModalLoop)->quit();
}

// ---- Transparency ----------------------------------------------------------------------

void TWindow::SetAlpha(double alpha)
{
    fAlpha = std::clamp(alpha, 0.0, 1.0);
    if (fSurface)
        fSurface->setWindowOpacity(fAlpha);
}

// ---- The window list --------------------------------------------------------------------

std::vector<TWindow*> GetWindowList()
{
    std::vector<TWindow*> result;
    const auto& list = Windows();
    for (TWindow* w : list)
        if (w->IsShown())
            result.push_back(w);
    std::stable_sort(result.begin(), result.end(),
        [](const TWindow* a, const TWindow* b) { return a->GetLevel() > b->GetLevel(); });
    for (TWindow* w : list)
        if (!w->IsShown())
            result.push_back(w);
    return result;
}

TWindow* FindWindowWithIdentifier(unsigned long identifier)
{
    for (TWindow* window : GetWindowList())
        if (window->GetIdentifier() == IDType(identifier))
            return window;
    return nullptr;
}

short FindWindow(Point where, WindowPtr* window)
{
    if (window)
        *window = nullptr;
    for (TWindow* w : GetWindowList()) {
        if (!w->IsShown())
            continue;
        if (w->GetFrame().Contains(CLongPoint_AC(where.h, where.v))) {
            if (window)
                *window = w->GetMacWindow();
            return inContent;
        }
    }
    return inDesk;
}

// ---- Displays ------------------------------------------------------------------------------

void SetDisplayProvider(DisplayProvider provider)
{
    Provider() = std::move(provider);
    RefreshDisplays();
}

std::vector<CLongRect_AC> GetDisplayRects()
{
    if (Provider())
        return Provider()();
    std::vector<CLongRect_AC> rects;
    if (!QGuiApplication::instance())
        return { CLongRect_AC(0, 0, 1024, 768) };
    QScreen* primary = QGuiApplication::primaryScreen();
    auto add = [&rects](QScreen* screen) {
        const QRect g = screen->geometry();
        rects.emplace_back(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    };
    if (primary)
        add(primary);
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            add(screen);
    if (rects.empty())
        rects.emplace_back(0, 0, 1024, 768);
    return rects;
}

void RefreshDisplays()
{
    std::vector<Rect> rects;
    for (const CLongRect_AC& r : GetDisplayRects())
        rects.push_back(r.ToRect());
    QDSetDisplayRects(rects);
}

void SetModalResponder(ModalResponder responder)
{
    Responder() = std::move(responder);
}
