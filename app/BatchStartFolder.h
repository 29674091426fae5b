#pragma once
// Where the batch runs' folder dialogs start (compiling logs, customer info
// files, printing orders and customer canvases).

#include "files/Files.h"

// The sitting folder when it is set and exists, else the main images folder
// (found again through its alias first). Folder-id form.
FSSpec BatchStartFolder();
