#pragma once
// The end of the operator's session as the system tells it: SIGTERM (logout,
// shutdown, a service manager's stop), SIGINT and SIGHUP. The signal itself
// only writes its number into a pipe; the handler runs later on the main
// thread, from the event loop, where the application may do anything.

#include <functional>

// Installs the signal handlers once; each signal then calls `handler` with
// its number on the main thread. A later call replaces the handler; null
// (or no call) leaves the signals as the system handles them.
void WatchSessionEndSignals(std::function<void(int)> handler);
