#pragma once
// The event manager of synchronous loops. Code that runs a loop without
// returning to the event loop (a long operation checking for a cancel key, a
// mouse-tracking loop) asks for events here. Each call pumps the window
// system's queue behind a filter: key-downs go to the key queue, the pointer
// state is updated, backing ports are flushed, and nothing else of the
// application runs (no idle, no posted commands, no key dispatch). Script
// commands that arrive meanwhile are queued for the event loop.

#include "Events.h"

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

// Tests and the key dispatch: queue an event as if the window system had
// delivered it.
void PostEventRecord(const EventRecord& event);
// Tests: the mouse button state and position seen by Button/GetMouse.
void InjectMouseState(bool down, Point where);
