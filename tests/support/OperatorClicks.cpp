/*
 * Plays the operator's part in tests by sending or posting Qt mouse and key events to the
 * framework's windows. Most entry points first check that the operator could do the thing at all
 * (shown, enabled, nothing in front) and return false with a reason if not. ClickInWindow(), the
 * drags and the key presses make no such check. Drags replace the tick clock and the pump observer
 * for their duration, so that loops which track the mouse see time and events advance step by
 * step. Menu helpers likewise put a responder in place and take it away before they return.
 */
#include "support/OperatorClicks.h"

#include "base/Ticks.h"
#include "framework/Application.h"
#include "framework/EventPump.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/TitleStrip.h"
#include "framework/Window.h"
#include "system/AppleEvents.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QtTest/QTest>

namespace vorltest {

namespace {

// Gives false so that a check can report and return in one statement; `why` may be null.
bool Fail(std::string* why, const std::string& reason)
{
    if (why)
        *why = reason;
    return false;
}

// Delivered at once: the handler has run by the time this returns. A release names the left button
// as its cause but no longer as held, and a move here has no button down.
void Send(QWidget* widget, QEvent::Type type, QPoint local, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at(local);
    const bool down = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const Qt::MouseButtons buttons = down ? Qt::LeftButton : Qt::NoButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// The shown window whose surface holds a point of the screen and lies in
// front of the others there (floating windows in front of document windows,
// as the window list orders them): the window a click at that point reaches.
TWindow* FrontWindowAt(QPoint global)
{
    // The list runs from front to back, so the first match is the one on top.
    for (TWindow* window : GetWindowList()) {
        if (!window->IsShown())
            break; // the hidden windows follow the shown ones
        QWidget* surface = window->GetSurface();
        if (surface && surface->isVisible() && surface->geometry().contains(global))
            return window;
    }
    return nullptr;
}

// The widget of a control, checked as the operator sees it: shown, enabled,
// the one under its own centre, and its window the one in front at that
// point of the screen. `hit` is the widget the click reaches.
bool Reachable(TView* control, QWidget*& widget, QWidget*& hit, QPoint& local, std::string* why)
{
    // A null control also ends up here without a widget, since the cast of a null pointer gives
    // null.
    auto* native = dynamic_cast<TNativeControl*>(control);
    widget = native ? native->GetWidget() : nullptr;
    if (!widget)
        return Fail(why, "the control has no widget");
    if (!control->IsShownInWindow() || !widget->isVisible())
        return Fail(why, "the control is hidden");
    if (!widget->isEnabled() || !control->IsEnabledInWindow())
        return Fail(why, "the control is dimmed or disabled");
    QWidget* surface = widget->window();
    const QPoint centre = widget->mapTo(surface, widget->rect().center());
    // Gives the innermost child at the point. A part inside the control still counts as the
    // control; anything else covers it.
    hit = surface->childAt(centre);
    if (hit != widget && !(hit && widget->isAncestorOf(hit)))
        return Fail(why, "another widget lies over the control");
    TWindow* own = control->GetWindow();
    TWindow* front = FrontWindowAt(widget->mapToGlobal(widget->rect().center()));
    // childAt() sees just one window, so other windows need this second test, made at the screen
    // position.
    if (own && front && front != own)
        return Fail(why, "the window '" + OSTypeToText(OSType(front->GetIdentifier())) + "' lies over the control");
    // In the coordinates of the widget that gets the event, which may be a part inside the
    // control.
    local = hit->mapFrom(surface, centre);
    return true;
}

} // namespace

bool CanReachControl(TView* control, std::string* why)
{
    QWidget* widget = nullptr;
    QWidget* hit = nullptr;
    QPoint local;
    return Reachable(control, widget, hit, local, why);
}

bool MoveSlider(TView* slider, long value, std::string* why)
{
    QWidget* widget = nullptr;
    QWidget* hit = nullptr;
    QPoint local;
    if (!Reachable(slider, widget, hit, local, why))
        return false;
    auto* knob = qobject_cast<QAbstractSlider*>(widget);
    if (!knob)
        return Fail(why, "the control is no slider");
    // Held down around the change, so that handlers see a press, a new value and a release as in a
    // real drag. Values outside the slider's range are clamped by Qt.
    knob->setSliderDown(true);
    knob->setValue(int(value));
    knob->setSliderDown(false);
    return true;
}

bool ClickTab(TTabbedView* tabs, short tab, std::string* why)
{
    auto* bar = tabs ? qobject_cast<QTabBar*>(tabs->GetWidget()) : nullptr;
    if (!bar || !tabs->IsShownInWindow() || !bar->isVisible()) {
        if (why)
            *why = "the tab bar is not shown";
        return false;
    }
    // Tabs count from 1 and Qt's from 0, so tab 1 is index 0.
    if (tab < 1 || tab > bar->count() || !bar->isTabEnabled(tab - 1)) {
        if (why)
            *why = "tab " + std::to_string(tab) + " is dimmed or missing";
        return false;
    }
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab - 1).center());
    return true;
}

bool ClickControl(TView* control, std::string* why)
{
    QWidget* widget = nullptr;
    QWidget* hit = nullptr;
    QPoint local;
    if (!Reachable(control, widget, hit, local, why))
        return false;
    // The release waits in the queue while the press is handled, as the
    // window system's does: whatever the press sets going (a window that
    // pumps or flushes events as a control becomes its target) meets it.
    QPointer<QWidget> target(hit);
    const QPointF at(local);
    QCoreApplication::postEvent(hit, new QMouseEvent(QEvent::MouseButtonRelease, at, hit->mapToGlobal(at), Qt::LeftButton,
                                                     Qt::NoButton, Qt::NoModifier));
    // If a loop inside the press has already taken the release, the call after it finds nothing to
    // send.
    Send(hit, QEvent::MouseButtonPress, local);
    if (target)
        QCoreApplication::sendPostedEvents(target, QEvent::MouseButtonRelease);
    return true;
}

bool ChoosePopupItem(TPopup* popup, short item, std::string* why)
{
    QWidget* widget = nullptr;
    QWidget* hit = nullptr;
    QPoint local;
    if (!Reachable(popup, widget, hit, local, why))
        return false;
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (!combo)
        return Fail(why, "the popup has no menu widget");
    if (item < 1 || item > combo->count())
        return Fail(why, "the popup has no such item");
    // The press has to open the list by itself; the item is then picked from the list's own view.
    Send(hit, QEvent::MouseButtonPress, local);
    QAbstractItemView* list = combo->view();
    if (!list || !list->isVisible())
        return Fail(why, "the popup's menu did not open");
    const QModelIndex index = combo->model()->index(item - 1, 0);
    // Checked with the list open, so it is closed again before failing and no menu stays up for
    // the next step.
    if (!(index.flags() & Qt::ItemIsEnabled)) {
        combo->hidePopup();
        return Fail(why, "the item is greyed");
    }
    list->scrollTo(index); // a long menu scrolls to the item, as the operator scrolls it
    const QPoint row = list->visualRect(index).center();
    // The pointer moves onto the row before the press and release, as it would by hand, and each
    // goes to the viewport, in whose coordinates `row` is given.
    Send(list->viewport(), QEvent::MouseMove, row);
    Send(list->viewport(), QEvent::MouseButtonPress, row);
    list->setCurrentIndex(index);
    Send(list->viewport(), QEvent::MouseButtonRelease, row);
    // A list that is still open after the release didn't accept the choice.
    if (list->isVisible()) {
        combo->hidePopup();
        return Fail(why, "the menu did not take the item");
    }
    return true;
}

// Answers the popup menu that `click` brings up with `item`. The result is the item if it was
// enabled, 0 if it was dimmed, and -1 if no popup asked.
short ChooseTrackedItemWith(short item, void (*click)(void*), void* context)
{
    short taken = -1;
    SetPopupMenuResponder([item, &taken](TPopup* popup) {
        taken = popup->IsItemEnabled(item) ? item : 0;
        return item;
    });
    click(context);
    // The click may only have posted the popup, so posted commands run while the responder is
    // still in place.
    if (gApplication)
        gApplication->RunPostedCommands();
    // The responder refers to the local `taken`, so it must be gone before this function returns.
    SetPopupMenuResponder(nullptr);
    return taken;
}

short ControlClickItem(TView* view, short item)
{
    TWindow* window = view ? view->GetWindow() : nullptr;
    if (!window)
        return -1;
    // The middle of the view in window coordinates: left 10 and right 110 give 60.
    const CLongRect_AC frame = view->GetFrameInWindow();
    const CLongPoint_AC centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    // The Meta modifier stands for the Control key here, while PressCommandKey() uses Qt's Control
    // modifier for the Command key.
    return ChooseTrackedItem(item, [&] {
        ClickInWindow(window, centre, Qt::MetaModifier);
        // The popup the click posted; what the item chosen posts runs next.
        if (gApplication)
            gApplication->RunPostedCommands();
    });
}

void ClickInWindow(TWindow* window, CLongPoint_AC where, Qt::KeyboardModifiers modifiers, int clicks)
{
    QWidget* surface = window->GetSurface();
    // Window points count from the top of the content, while the surface starts higher up, so the
    // content's top is added.
    const QPoint local(int(where.h), int(where.v) + SurfaceContentTop(window));
    // Two clicks send press, release, double-click, release; the second press is replaced by the
    // double-click event.
    for (int i = 0; i < clicks; ++i) {
        Send(surface, i == 0 ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick, local, modifiers);
        Send(surface, QEvent::MouseButtonRelease, local, modifiers);
    }
}

namespace {

// The drag under way: its clock and the steps posted so far.
struct Gesture {
    QPointer<QWidget> surface;
    QPoint to;
    UInt32 tick { 0 };
    UInt32 releaseTick { 0 };
    int step { 0 }; // 1 moved, 2 released
};
// The clock and observer set in DragOnSurface() capture nothing and reach the drag through this
// pointer; it is null when no drag is under way.
Gesture* gGesture = nullptr;

// Queued rather than delivered, so a tracking loop meets the events when it pumps. Unlike Send(),
// a move here has the left button held. Qt owns the event once posted.
void PostMouse(QWidget* widget, QEvent::Type type, QPoint local)
{
    const QPointF at(local);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QCoreApplication::postEvent(widget, new QMouseEvent(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier));
}

// One tick of the drag: the move and the release go to the window system's
// queue when their ticks come.
void AdvanceGesture()
{
    Gesture& gesture = *gGesture;
    ++gesture.tick;
    if (!gesture.surface)
        return;
    // With a release at tick 10 the move is posted at tick 5. With 1, half is 0 and both are
    // posted in the first tick, move first, since the second test follows on directly.
    if (gesture.step == 0 && gesture.tick >= gesture.releaseTick / 2) {
        PostMouse(gesture.surface, QEvent::MouseMove, gesture.to);
        gesture.step = 1;
    }
    if (gesture.step == 1 && gesture.tick >= gesture.releaseTick) {
        PostMouse(gesture.surface, QEvent::MouseButtonRelease, gesture.to);
        gesture.step = 2;
    }
}

// A press at `from` on the surface, the move and the release at `to` (both
// in the surface's coordinates).
void DragOnSurface(QWidget* surface, QPoint from, QPoint to, unsigned releaseTick)
{
    Gesture gesture;
    gesture.surface = surface;
    gesture.to = to;
    gesture.releaseTick = releaseTick;
    gGesture = &gesture;
    // Time is the drag's own tick count, so it moves only as the drag advances and not with the
    // real clock.
    SetTickClock([] { return gGesture ? gGesture->tick : UInt32(0); });
    SetPumpObserver([] {
        if (gGesture)
            AdvanceGesture();
    });
    // A loop that tracks the mouse runs inside this call. Each time the pump calls the observer
    // the drag advances a tick, so clock, observer and `gGesture` must be set before.
    Send(surface, QEvent::MouseButtonPress, from);
    if (gApplication)
        gApplication->RunPostedCommands();
    // What no loop took: the rest of the drag, delivered at once.
    while (gesture.step < 2)
        AdvanceGesture();
    // Hands over whatever is still queued for the surface while the drag's clock is in place.
    if (gesture.surface)
        QCoreApplication::sendPostedEvents(gesture.surface, 0);
    // Undone before `gesture` goes out of scope, as the observer and the clock read it through
    // `gGesture`.
    SetPumpObserver(nullptr);
    SetTickClock(nullptr);
    gGesture = nullptr;
}

QPoint OnSurface(TWindow* window, CLongPoint_AC point)
{
    return QPoint(int(point.h), int(point.v) + SurfaceContentTop(window));
}

} // namespace

void DragInWindow(TWindow* window, CLongPoint_AC from, CLongPoint_AC to, unsigned releaseTick)
{
    DragOnSurface(window->GetSurface(), OnSurface(window, from), OnSurface(window, to), releaseTick);
}

void DragBetweenWindows(TWindow* from, CLongPoint_AC fromPoint, TWindow* to, CLongPoint_AC toPoint,
                        unsigned releaseTick)
{
    QWidget* surface = from->GetSurface();
    // The surface that took the press gets the whole drag, so the end point is converted by way of
    // the screen into its coordinates. It may well be negative: a target 50 to the left of the
    // surface gives -50.
    const QPoint target = surface->mapFromGlobal(to->GetSurface()->mapToGlobal(OnSurface(to, toPoint)));
    DragOnSurface(surface, OnSurface(from, fromPoint), target, releaseTick);
}

namespace {

void DeliverKey(TWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text, bool topLevel)
{
    // A focus widget in another window doesn't count. The fallback differs by caller: PressKey()
    // goes to the top-level widget, PressCommandKey() to the surface.
    QWidget* receiver = QApplication::focusWidget();
    // Without a focus widget the window system hands the key to the window.
    if (!receiver || receiver->window() != window->GetSurface()->window())
        receiver = topLevel ? window->GetSurface()->window() : window->GetSurface();
    // Both are queued before either is delivered, so a loop started by the press finds the release
    // waiting. The 0 below means events of every type.
    QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
    QCoreApplication::sendPostedEvents(receiver, 0);
}

} // namespace

// The mask keeps the low five bits: 'S' (0x53) and 's' (0x73) both give 0x13.
void PressCommandKey(TWindow* window, Qt::Key key, char character)
{
    // The window system types a control character with Ctrl held.
    DeliverKey(window, key, Qt::ControlModifier, QString(QChar(character & 0x1F)), false);
}

void PressKey(TWindow* window, Qt::Key key, const char* text)
{
    DeliverKey(window, key, Qt::NoModifier, QString::fromUtf8(text), true);
}

// Here `where` counts from the view's own top left corner and is moved into the window by adding
// the frame's.
bool ClickView(TView* view, CLongPoint_AC where, std::string* why, int clicks)
{
    TWindow* window = view ? view->GetWindow() : nullptr;
    QWidget* surface = window ? window->GetSurface() : nullptr;
    if (!surface || !window->IsShown() || !surface->isVisible())
        return Fail(why, "the view's window is not shown");
    if (!view->IsShownInWindow())
        return Fail(why, "the view is hidden");
    const CLongRect_AC frame = view->GetFrameInWindow();
    const CLongPoint_AC point(frame.left + where.h, frame.top + where.v);
    // Right and bottom edges are outside: in a frame from 20 to 60, 39 across is the last point
    // that counts.
    if (where.h < 0 || where.v < 0 || point.h >= frame.right || point.v >= frame.bottom)
        return Fail(why, "the point lies outside the view");
    // A hit on a view inside this one is accepted by climbing through its superviews; running out
    // of them means that the point belongs to some other view.
    TView* hit = window->ViewAt(point);
    while (hit && hit != view)
        hit = hit->GetSuperView();
    if (!hit)
        return Fail(why, "another view lies over the point");
    const QPoint local(int(point.h), int(point.v) + SurfaceContentTop(window));
    // A native widget would take the click before the surface sees it, and the view search above
    // knows nothing of widgets.
    if (surface->childAt(local))
        return Fail(why, "a control's widget lies over the point");
    TWindow* front = FrontWindowAt(surface->mapToGlobal(local));
    if (front && front != window)
        return Fail(why, "the window '" + OSTypeToText(OSType(front->GetIdentifier())) + "' lies over the view");
    ClickInWindow(window, point, Qt::NoModifier, clicks);
    return true;
}

namespace {

// The first match in menu bar order wins. Items count from 1, an id without a menu is passed over,
// and both results are left alone when nothing is found.
bool FindCommand(CommandNumber command, short& menuID, short& item)
{
    for (short id : GetMenuBarIDs()) {
        MenuRef menu = GetMenuHandle(id);
        for (short i = 1; menu && i <= short(CountMenuItems(menu)); ++i)
            if (GetMenuItemCommand(menu, i) == command) {
                menuID = id;
                item = i;
                return true;
            }
    }
    return false;
}

} // namespace

bool ChooseCommand(CommandNumber command, std::string* why)
{
    short menuID = 0;
    short item = 0;
    if (!FindCommand(command, menuID, item))
        return Fail(why, "no menu of the menu bar carries the command");
    if (!ChooseMenuItem(menuID, item))
        return Fail(why, "the menu item is not enabled");
    return true;
}

bool IsCommandItemEnabled(CommandNumber command)
{
    short menuID = 0;
    short item = 0;
    if (!FindCommand(command, menuID, item))
        return false;
    // Brings the menus up to date first, as the enabled state read next would otherwise be the one
    // from the last set-up.
    SetupTheMenus();
    return IsMenuItemEnabled(GetMenuHandle(menuID), item);
}

} // namespace vorltest
