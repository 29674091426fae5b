#pragma once
// The customer's e-mail entry for one image of the sitting, shared by the
// kiosk's find-image entry and the preview window's full-screen entry.
//
// Main thread only.

#include "base/MacTypes.h"
#include "graphics/QDTypes.h"

#include <functional>

class TVORLFileHandler;

// Clears the e-mail address table, makes image `index` the handler's current
// file and loads the addresses already saved for it, then runs the entry
// window over `picture`, which the entry takes over (callers pass a copy).
// On 'ok  ' `accepted` runs (when given) and the image is left in the
// internet-upload folder. The entry's answer.
OSType EnterEmailForImage(TVORLFileHandler& handler, short index, GWorldPtr picture,
                          const std::function<void()>& accepted = {});
