#pragma once
// Work handed from another thread to the interface thread (the thread of the
// Qt application), the caller waiting for it.

#include <functional>

// Runs `work` on the interface thread and returns when it has run: at once
// when called there, else through the application's event queue. Everything
// the caller wrote before is seen by `work`, and everything `work` wrote is
// seen by the caller after. False, and `work` not run, without an application.
bool RunOnInterfaceThreadAndWait(const std::function<void()>& work);
