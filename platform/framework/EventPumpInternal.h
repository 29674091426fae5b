#pragma once
// Between the event pump and the application: the input filter on the Qt
// application sees every key and mouse event. While a synchronous loop pumps,
// it queues them; otherwise key events go to the bound key dispatcher, which
// answers whether the target chain handled the key (then the Qt widget does
// not get it).

#include "Events.h"

#include <functional>

using KeyDispatcher = std::function<bool(const EventRecord&)>;

// Installs the input filter on the running Q(Gui)Application (idempotent).
void EnsureInputFilter();
void SetKeyDispatcher(KeyDispatcher dispatcher);

// The last known mouse state, without pumping.
bool MouseButtonIsDown();
Point LastMousePosition();
