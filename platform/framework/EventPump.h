#pragma once
// The event manager of synchronous loops. Code that runs a loop without
// returning to the event loop (a long operation checking for a cancel key, a
// mouse-tracking loop) asks for events here. Each call pumps the window
// system's queue behind a filter: key-downs go to the key queue, the pointer
// state is updated, backing ports are flushed, and nothing else of the
// application runs (no idle, no posted commands, no key dispatch). Script
// commands that arrive meanwhile are queued for the event loop.

#include "Events.h"

#include <functional>

// Pumps the window system once and reports whether an event of `mask` is
// queued; copies the first one into `event` (when not null) without
// removing it.
bool EventAvail(UInt16 mask, EventRecord* event);
// As EventAvail, but removes the event from the queue. With no event, fills
// a null event with the current modifiers and mouse position.
bool GetNextEvent(UInt16 mask, EventRecord* event);
// As GetNextEvent, waiting up to `sleep` ticks for an event. With
// highLevelEventMask in `mask`, queued script commands are dispatched first
// (and reported as a kHighLevelEvent).
bool WaitNextEvent(UInt16 mask, EventRecord* event, UInt32 sleep, void* mouseRgn);
// Removes queued events of `mask` (stopMask is ignored).
void FlushEvents(UInt16 mask, UInt16 stopMask);

// Mouse state (global coordinates). StillDown: the button is down and no
// mouse-up is queued.
bool Button();
bool StillDown();
void GetMouse(Point* where);

// Flush hook of the backing ports: called on every pump (windows bind it).
void SetBackingPortFlushHook(void (*hook)());

// True while a synchronous loop pumps (the application then runs nothing of
// its own).
bool IsPumpingEvents();

// True while a modal dialog or alert waits for the operator (its own loop
// runs): a companion's script command then waits in its queue until the
// dialog has ended, so that it never acts inside the dialog, on what the
// dialog is about.
bool IsInModalDialog();

// Marks a modal dialog's loop for the time it runs; `cancel` ends the
// dialog as its cancel would (the session's end closes dialogs with it). A
// dialog that waits for a companion's command (`companionsWelcome`) lets
// the companions' commands through while it is the innermost.
class ModalDialogScope {
public:
    explicit ModalDialogScope(std::function<void()> cancel, bool companionsWelcome = false);
    ~ModalDialogScope();
    ModalDialogScope(const ModalDialogScope&) = delete;
    ModalDialogScope& operator=(const ModalDialogScope&) = delete;
};

// Ends the modal dialog in front as its cancel does (a Qt dialog of its own
// is rejected). False when none is up.
bool CancelFrontModalDialog();

// Tests and the key dispatch: queue an event as if the window system had
// delivered it.
void PostEventRecord(const EventRecord& event);
// Tests: the mouse button state and position seen by Button/GetMouse.
void InjectMouseState(bool down, Point where);
// Tests: called after every pump (before the flush hook), so that a test can
// drive an injected clock and the mouse from it; null removes it.
void SetPumpObserver(void (*observer)());

// Waits `numTicks` ticks, pumping the window system as the calls above do
// (so the mouse state stays current) without running anything of the
// application; bounded by the installed clock and the real one, whichever
// passes first. `finalTicks` (when given) gets the tick count at the end.
void Delay(UInt32 numTicks, UInt32* finalTicks);

// Posts a key-down event (eventCode keyDown, message = character | key code
// << 8) to the window system's queue as if the operator had pressed the key:
// the focus widget (else the active window) receives it through the event
// loop and the key dispatch sends it along the target chain. Other event
// codes are ignored. noErr, or -1 when there is no window to receive it.
OSErr PostEvent(SInt16 eventCode, UInt32 eventMessage);
