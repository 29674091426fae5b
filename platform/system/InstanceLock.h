#pragma once
// One running copy of the application per user session: a lock file in the
// user's runtime folder ($XDG_RUNTIME_DIR, else Qt's runtime location),
// taken at start-up and held until the process ends. A lock left by a
// process that died is taken over. Main thread.

#include <QString>

// Takes the lock "<runtime folder>/<name>.lock" for this process (once
// taken it stays taken; asking again answers true). False when another live
// process holds it, or the lock file cannot be made (logged).
bool AcquireInstanceLock(const QString& name);
