#pragma once
// State the image-download controller shares with the rest of the process.

#include <atomic>

// True while the image-download thread of the web-print client runs. The
// download controller sets it just before it starts its thread and clears it
// when its download command has finished; everything else only reads it (the
// message routine uses it to choose an alert panel that any thread may show).
extern std::atomic<bool> gRunningInThread;
