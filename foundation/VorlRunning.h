#pragma once
// Whether another copy of the application runs for this user: the first
// copy holds the instance lock (in the runtime folder, named after the
// bundle identifier) for as long as it runs.

// True when another copy runs. Otherwise this copy takes the lock (on the
// first call) and keeps it until it ends.
bool isVorlRunning();
