#pragma once
// One running copy of the application per folder it writes: a lock file
// held with flock(2) from start-up until the process ends. The kernel lets
// go of the lock when the process ends, however it ends (a crash, kill -9),
// so a lock file left behind never keeps a later start from running; the
// file itself stays. Main thread.

#include <string>

enum class InstanceLockState {
    Taken,          // this process holds the lock (now or from an earlier call)
    HeldElsewhere,  // another process holds it
    NotMade,        // the lock file could not be made or locked (`error`)
};

struct InstanceLockResult {
    InstanceLockState state { InstanceLockState::NotMade };
    int error { 0 }; // the errno when NotMade
};

// Takes the lock on the file at `path` (made, mode 0644, when missing; its
// folder is not made) for this process and keeps it until the process ends.
// Asking again for a path this process holds answers Taken. The file holds
// the holder's process id, for people who look.
InstanceLockResult AcquireInstanceLockFile(const std::string& path);
