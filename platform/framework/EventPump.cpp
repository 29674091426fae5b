#include "EventPump.h"

#include "Application.h"
#include "EventPumpInternal.h"

#include "base/MacErrors.h"
#include "base/Ticks.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QApplication>
#include <QDialog>

#include <algorithm>
#include <deque>
#include <memory>

namespace {

// An event of the queue. One the window system delivered while a
// synchronous loop pumped keeps its receiver and a copy of itself: when no
// loop took it by the time the event loop waits again, it goes to its
// receiver then, as the Mac's event loop took what a loop left in the queue
// (a click or a key made while the station was busy is not lost).
struct Queued {
    EventRecord record;
    QPointer<QObject> receiver;
    std::shared_ptr<QEvent> original;
    // A move of the mouse: no event of the queue (no loop takes it; loops read
    // the pointer), kept only for the widget it was meant for (a slider
    // dragged), the last of a row of moves.
    bool moveOnly { false };
};

struct PumpState {
    std::deque<Queued> queue;
    bool redelivering { false };
    bool mouseDown { false };
    Point mouse { };
    int pumping { 0 };
    void (*flushHook)() { nullptr };
    void (*observer)() { nullptr };
    KeyDispatcher keyDispatcher;
};

PumpState& state()
{
    static PumpState s;
    return s;
}

Point pointOf(const QPointF& global)
{
    Point p;
    p.h = static_cast<SInt16>(global.x());
    p.v = static_cast<SInt16>(global.y());
    return p;
}

// The widget that receives a key event first (the focus widget, else the
// window): key events that propagate to parents are seen only once. Keys
// of Qt dialogs are not dispatched.
bool isFirstKeyReceiver(QObject* receiver)
{
    if (!receiver->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    // Qt's own dialogs (alerts, file and colour dialogs) handle their keys.
    if (widget->window()->inherits("QDialog"))
        return false;
    // Focus left in a hidden window (a progress window shown and hidden
    // before the window system activated it) counts as no focus.
    QWidget* focus = QApplication::focusWidget();
    if (focus && !focus->window()->isVisible())
        focus = nullptr;
    return focus ? widget == focus : widget->isWindow();
}

// A key that goes to an open menu (a popup menu, the menu bar's menus, a
// popup's list) or to the menu bar the operator steers with the keys is the
// menu's: Escape closes the menu and reaches no window.
bool IsMenuKey(QObject* receiver)
{
    if (QApplication::activePopupWidget())
        return true;
    if (!receiver->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(receiver);
    return widget->window()->windowType() == Qt::Popup || widget->inherits("QMenuBar");
}

// Input for one of Qt's own dialogs (alerts, file and colour dialogs): the
// dialog's, also while a synchronous loop pumps.
bool IsQtDialogInput(QObject* receiver)
{
    return receiver->isWidgetType() && static_cast<QWidget*>(receiver)->window()->inherits("QDialog");
}

void redeliverUntaken();

void queueFromWindowSystem(const EventRecord& record, QObject* receiver, const QEvent& event)
{
    state().queue.push_back({ record, receiver, std::shared_ptr<QEvent>(event.clone()) });
}

void queueMoveFromWindowSystem(QObject* receiver, const QEvent& event)
{
    std::deque<Queued>& queue = state().queue;
    if (!queue.empty() && queue.back().moveOnly && queue.back().receiver == receiver)
        queue.pop_back();
    Queued move { EventRecord(), receiver, std::shared_ptr<QEvent>(event.clone()) };
    move.moveOnly = true;
    queue.push_back(std::move(move));
}

// Whether `receiver` may take input now: not behind a modal window.
bool reachable(QObject* receiver)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !receiver->isWidgetType())
        return true;
    QWidget* window = static_cast<QWidget*>(receiver)->window();
    return window == modal || modal->isAncestorOf(window);
}

// Hands the events the window system delivered during synchronous loops and
// no loop took to their receivers, in order, one at a time (a press's handler
// may pump and find the release after it still queued). Runs when the event
// loop is about to wait, never inside a pump.
void redeliverUntaken()
{
    PumpState& s = state();
    if (s.pumping > 0 || s.redelivering)
        return;
    if (std::none_of(s.queue.begin(), s.queue.end(), [](const Queued& q) { return q.original != nullptr; }))
        return;
    s.redelivering = true;
    for (;;) {
        auto it = std::find_if(s.queue.begin(), s.queue.end(), [](const Queued& q) { return q.original != nullptr; });
        if (it == s.queue.end())
            break;
        const Queued taken = *it;
        s.queue.erase(it);
        // Gone, or behind a modal window (where the click would not have
        // reached it either): dropped.
        if (!taken.receiver || !reachable(taken.receiver))
            continue;
        QCoreApplication::sendEvent(taken.receiver, taken.original.get());
    }
    s.redelivering = false;
}

class InputFilter : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        PumpState& s = state();
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            if (!receiver->isWidgetType() && !receiver->isWindowType())
                return false;
            if (IsMenuKey(receiver) || IsQtDialogInput(receiver))
                return false;
            // A handler may close the window the key was typed in (here, or
            // in what was queued before it): the key is then spent, and Qt
            // must not hand it to the widget that went with the window.
            const QPointer<QObject> alive(receiver);
            // What a loop left queued comes first, in the order typed.
            if (s.pumping == 0)
                redeliverUntaken();
            if (!alive)
                return true;
            auto* key = static_cast<QKeyEvent*>(event);
            if (s.pumping > 0) {
                // Synchronous loop: the key goes to the key queue, not to the widget.
                queueFromWindowSystem(EventRecordFromQKeyEvent(*key), receiver, *event);
                return true;
            }
            if (!s.keyDispatcher || !isFirstKeyReceiver(receiver))
                return false;
            const EventRecord record = EventRecordFromQKeyEvent(*key);
            return s.keyDispatcher(record) || !alive;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            if (!receiver->isWidgetType())
                return false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The clicks a loop left queued come first, in the order made
            // (one of them may close the window this one was meant for).
            const QPointer<QObject> alive(receiver);
            if (s.pumping == 0)
                redeliverUntaken();
            if (!alive)
                return true;
            s.mouse = pointOf(mouse->globalPosition());
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
                s.mouseDown = true;
                // A press that the event loop delivers starts a new gesture:
                // the clicks an earlier synchronous loop queued and left
                // (its release, above all) are over, and would otherwise end
                // every StillDown of this press at once. (A press handed on
                // from the queue keeps the release queued after it.)
                if (s.pumping == 0 && !s.redelivering)
                    std::erase_if(s.queue, [](const Queued& q) {
                        return !q.moveOnly && (q.record.what == mouseDown || q.record.what == mouseUp);
                    });
            }
            else if (event->type() == QEvent::MouseButtonRelease)
                s.mouseDown = mouse->buttons() != Qt::NoButton;
            // Qt's own dialogs and open menus take their clicks at once.
            if (IsQtDialogInput(receiver) || static_cast<QWidget*>(receiver)->window()->windowType() == Qt::Popup)
                return false;
            if (s.pumping > 0 && event->type() == QEvent::MouseMove) {
                // A drag of a native control (a slider's knob) is the
                // control's; moves over the windows' own surfaces only show
                // where the pointer is, which the loops read themselves.
                if (mouse->buttons() != Qt::NoButton && !static_cast<QWidget*>(receiver)->isWindow())
                    queueMoveFromWindowSystem(receiver, *event);
                return true;
            }
            if (s.pumping > 0) {
                EventRecord record;
                record.what = event->type() == QEvent::MouseButtonRelease ? mouseUp : mouseDown;
                record.when = TickCount();
                record.where = s.mouse;
                record.modifiers = MacModifiersFromQt(int(mouse->modifiers()));
                if (!s.mouseDown)
                    record.modifiers |= btnState;
                queueFromWindowSystem(record, receiver, *event);
                return true;
            }
            return false;
        }
        default:
            return false;
        }
    }
};

QPointer<InputFilter> gFilter;

// One pass over the window system's queue with the filter in pumping mode.
void pump()
{
    PumpState& s = state();
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        EnsureInputFilter();
        ++s.pumping;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        --s.pumping;
    }
    if (s.observer)
        s.observer();
    if (s.flushHook)
        s.flushHook();
}

bool matches(const EventRecord& record, UInt16 mask)
{
    return record.what >= 0 && record.what < 16 && (mask & (1u << record.what));
}

void fillNullEvent(EventRecord* event)
{
    if (!event)
        return;
    *event = EventRecord();
    event->what = nullEvent;
    event->when = TickCount();
    event->where = state().mouse;
    event->modifiers = GetCurrentKeyModifiers();
}

bool takeEvent(UInt16 mask, EventRecord* event, bool remove)
{
    PumpState& s = state();
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (!it->moveOnly && matches(it->record, mask)) {
            if (event)
                *event = it->record;
            if (remove)
                s.queue.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace

void EnsureInputFilter()
{
    if (gFilter || !QCoreApplication::instance())
        return;
    gFilter = new InputFilter;
    gFilter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(gFilter);
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, gFilter, &redeliverUntaken);
}

void SetKeyDispatcher(KeyDispatcher dispatcher)
{
    state().keyDispatcher = std::move(dispatcher);
}

bool EventAvail(UInt16 mask, EventRecord* event)
{
    pump();
    if (takeEvent(mask, event, false))
        return true;
    fillNullEvent(event);
    return false;
}

bool GetNextEvent(UInt16 mask, EventRecord* event)
{
    pump();
    if (takeEvent(mask, event, true))
        return true;
    fillNullEvent(event);
    return false;
}

bool WaitNextEvent(UInt16 mask, EventRecord* event, UInt32 sleep, void*)
{
    // Bounded by both clocks, so that an injected clock that stands still
    // cannot hold the caller for ever.
    const UInt32 start = TickCount();
    const UInt32 realStart = RealTickCount();
    for (;;) {
        pump();
        if ((mask & highLevelEventMask) && gApplication && gApplication->HasQueuedScriptCommands()) {
            gApplication->DispatchQueuedScriptCommands();
            fillNullEvent(event);
            if (event)
                event->what = kHighLevelEvent;
            return true;
        }
        if (takeEvent(mask, event, true))
            return true;
        if (TickCount() - start >= sleep || RealTickCount() - realStart >= sleep)
            break;
        QThread::msleep(2);
    }
    fillNullEvent(event);
    return false;
}

void FlushEvents(UInt16 mask, UInt16)
{
    pump();
    std::erase_if(state().queue, [mask](const Queued& q) { return !q.moveOnly && matches(q.record, mask); });
}

bool Button()
{
    pump();
    return state().mouseDown;
}

bool MouseButtonIsDown()
{
    return state().mouseDown;
}

Point LastMousePosition()
{
    return state().mouse;
}

bool StillDown()
{
    pump();
    PumpState& s = state();
    if (!s.mouseDown)
        return false;
    for (const Queued& q : s.queue) {
        if (!q.moveOnly && q.record.what == mouseUp)
            return false;
    }
    return true;
}

void GetMouse(Point* where)
{
    pump();
    if (where)
        *where = state().mouse;
}

void SetBackingPortFlushHook(void (*hook)())
{
    state().flushHook = hook;
}

bool IsPumpingEvents()
{
    return state().pumping > 0;
}

namespace {

struct ModalDialog {
    std::function<void()> cancel;
    bool companionsWelcome { false };
};

// The modal dialogs' loops running now, the innermost last.
std::vector<ModalDialog>& ModalDialogs()
{
    static std::vector<ModalDialog> dialogs;
    return dialogs;
}

} // namespace

ModalDialogScope::ModalDialogScope(std::function<void()> cancel, bool companionsWelcome)
{
    ModalDialogs().push_back({ std::move(cancel), companionsWelcome });
}

ModalDialogScope::~ModalDialogScope()
{
    ModalDialogs().pop_back();
}

bool IsInModalDialog()
{
    if (!ModalDialogs().empty())
        return !ModalDialogs().back().companionsWelcome;
    // A Qt dialog of its own (a file or print dialog).
    return qobject_cast<QApplication*>(QCoreApplication::instance()) && QApplication::activeModalWidget();
}

bool CancelFrontModalDialog()
{
    // A Qt dialog (an alert, a file or print dialog) lies in front of the
    // dialog of ours that asked for it.
    QWidget* front = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeModalWidget() : nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(front)) {
        dialog->reject();
        return true;
    }
    if (!ModalDialogs().empty()) {
        const std::function<void()> cancel = ModalDialogs().back().cancel;
        if (cancel)
            cancel();
        return true;
    }
    if (front) {
        front->close();
        return true;
    }
    return false;
}

void PostEventRecord(const EventRecord& event)
{
    state().queue.push_back({ event, nullptr, nullptr });
}

void InjectMouseState(bool down, Point where)
{
    state().mouseDown = down;
    state().mouse = where;
}

void SetPumpObserver(void (*observer)())
{
    state().observer = observer;
}

void Delay(UInt32 numTicks, UInt32* finalTicks)
{
    const UInt32 start = TickCount();
    const UInt32 realStart = RealTickCount();
    for (;;) {
        pump();
        if (TickCount() - start >= numTicks || RealTickCount() - realStart >= numTicks)
            break;
        QThread::msleep(1);
    }
    if (finalTicks)
        *finalTicks = TickCount();
}

namespace {

// The Qt key of a Mac key-down message: the special keys by their virtual
// key code, others by their character.
int QtKeyOfMessage(UInt32 message, QString& text)
{
    const unsigned char ch = static_cast<unsigned char>(message & charCodeMask);
    const UInt8 code = static_cast<UInt8>((message & keyCodeMask) >> 8);
    switch (code) {
    case kVK_Return: text = QStringLiteral("\r"); return Qt::Key_Return;
    case kVK_ANSI_KeypadEnter: text = QStringLiteral("\r"); return Qt::Key_Enter;
    case kVK_Escape: text = QString(QChar(27)); return Qt::Key_Escape;
    case kVK_Tab: text = QStringLiteral("\t"); return Qt::Key_Tab;
    case kVK_Delete: return Qt::Key_Backspace;
    default: break;
    }
    switch (ch) {
    case kReturnCharCode: text = QStringLiteral("\r"); return Qt::Key_Return;
    case kEscapeCharCode: text = QString(QChar(27)); return Qt::Key_Escape;
    default: break;
    }
    text = QString(QChar(ch < 0x80 ? ch : '?'));
    const QChar upper = text.at(0).toUpper();
    return upper.unicode();
}

} // namespace

OSErr PostEvent(SInt16 eventCode, UInt32 eventMessage)
{
    if (eventCode != keyDown || !QCoreApplication::instance())
        return noErr;
    QWidget* receiver = QApplication::focusWidget();
    if (!receiver)
        receiver = QApplication::activeWindow();
    if (!receiver)
        return -1;
    QString text;
    const int key = QtKeyOfMessage(eventMessage, text);
    QCoreApplication::postEvent(receiver, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    return noErr;
}
