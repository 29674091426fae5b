#pragma once
// The status line of the start-up splash window.

#include "base/CStr255_AC.h"

class TView;

// Shows `text` as the current status line of the splash window whose status
// view is `status`. Every status line also goes to the log, so the day's
// log shows how far start-up got.
void MyStartUpSplashWindowUpdateStatus(TView* status, CStr255_AC text);
