#pragma once
// Whether another copy of the application runs on this copy's folders: the
// application folder (its working folders) and the home's settings folder
// (the user defaults). The first copy holds a lock file in each (named
// after the bundle identifier) for as long as it runs, whatever the
// session's runtime folder; copies with another application folder and
// another home run side by side.

#include <string>

// True when another copy holds either lock. Otherwise this copy takes both
// (on the first call) and keeps them until it ends.
bool isVorlRunning();

// When a lock file could not be made (a folder that cannot be written, or
// not there yet), the operator's text saying so, naming the file and the
// reason; else empty. Set by isVorlRunning.
std::string instanceLockProblem();
